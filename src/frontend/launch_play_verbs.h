#pragma once
// The launch screens' play-script verbs (setting, expect requested, expect opened, click-link);
// see launch_play_verbs.cpp.

namespace play {
class VerbTable;
}

namespace frontend {

void AddLaunchPlayVerbs(play::VerbTable& table);

}  // namespace frontend
