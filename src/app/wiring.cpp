#include "app/wiring.h"

#include "driving/autopilot_play_verbs.h"
#include "driving/driving_play_verbs.h"
#include "engine/physics.h"
#include "frontend/frontend_play_verbs.h"
#include "frontend/launch_play_verbs.h"
#include "frontend/selection_play_verbs.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "platform/ad_network.h"
#include "platform/main_thread.h"
#include "platform/remote_config.h"
#include "puzzle/game/puzzle_play_verbs.h"
#include "services/services_bring_up.h"
#include "services/services_play_verbs.h"

namespace app {

const eng::SystemList& GameSystems() {
  // The frame: input, BeginFrame, fixed steps (FixedStep after the components' FixedUpdate),
  // Start, Update, invokes, AfterUpdate, routines, LateUpdate, render, end-of-frame routines,
  // EndFrame, destroys, scene activation, prefs commit (engine/engine.h).
  static const eng::SystemList list = {
      // BeginFrame: what the SDKs posted back runs before the frame reads anything.
      &platform::MakeMainThreadSystem,
      // AfterUpdate: tweens move what Update left, before routines and LateUpdate see it.
      &eng::MakeSystem<eng::TweenSystem>,
      // BeginFrame: layout, then the pointer events; LateUpdate: layout for the render;
      // EndFrame: events pushed during the frame.
      &eng::MakeSystem<eng::UISystem>,
      // Holds the run's remote-config service; no frame hooks.
      &platform::MakeRemoteConfigSystem,
      // BeginFrame: interpolation on frames without a fixed step; FixedStep: the worlds step
      // and their callbacks run.
      &eng::MakeSystem<eng::PhysicsSystem>,
      // EndFrame: the ad network's answers (loads, rewards) after the frame's UI work.
      &platform::MakeAdNetworkSystem,
  };
  return list;
}

void InstallGameSystems() {
  eng::Engine::SetDefaultSystems(GameSystems());
}

void AddGameVerbs(play::VerbTable& table) {
  services::AddPlayVerbs(table);  // remote, ads, expect event / no-event / count / remote
  puzzle::AddPlayVerbs(table);    // drag, packs, expect block
  // drive, place, hold, expect interactable / not-interactable / near, levels
  driving::AddPlayVerbs(table);
  driving::AddAutopilotPlayVerbs(table);  // autopilot, expect parked / autopilot
  frontend::AddPlayVerbs(table);          // clock, expect loading / progress / slider
  // setting, expect requested / opened, click-link
  frontend::AddLaunchPlayVerbs(table);
  // type, expect car, rewards-store
  frontend::AddSelectionPlayVerbs(table);
  // The window build adds the front end's verbs (desktop::AddPlayVerbs: screenshot) on top of
  // these where it runs a script; the headless core cannot link them.
}

const play::VerbTable& GameVerbs() {
  static const play::VerbTable table = [] {
    play::VerbTable t;
    AddGameVerbs(t);
    return t;
  }();
  return table;
}

void BeforeStart(bool directLaunch) {
  // Scene 0 brings the services up itself, over its loading routine.
  if (directLaunch) services::BringUpForDirectLaunch();
}

}  // namespace app
