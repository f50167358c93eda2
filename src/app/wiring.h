#pragma once
// How the game is put together, in one place: the engine systems in frame order, the play verbs
// the game's parts provide, and what runs on a new engine before the start scene loads. The
// scenes are listed in scenes/scene_list.h.

#include "engine/engine.h"
#include "engine/play_verbs.h"

namespace app {

// The game's engine systems, in frame order (each phase runs their hooks in this order).
const eng::SystemList& GameSystems();
// Makes GameSystems the list of every Engine made without one: tests, benchmarks and tools that
// build an Engine directly call it once at start. The game's own launches pass the list.
void InstallGameSystems();

// Hands the game's play verbs to `table`, part by part, in the order --help-verbs names their
// sources. The interpreter's own verbs (launch, wait, click ...) are built into it.
void AddGameVerbs(play::VerbTable& table);
// The table the interpreter runs scripts on unless it is given another: AddGameVerbs, once.
const play::VerbTable& GameVerbs();

// Runs on the new engine of every launch, before the start scene is asked for. A direct launch
// (any start scene but 0) brings the services up as scene 0 would.
void BeforeStart(bool directLaunch);

}  // namespace app
