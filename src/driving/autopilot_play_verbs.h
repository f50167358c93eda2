#pragma once
// The autopilot's play-script verbs (autopilot, expect parked, expect autopilot); see
// autopilot_play_verbs.cpp for what each one does.

namespace play {
class VerbTable;
}

namespace driving {

void AddAutopilotPlayVerbs(play::VerbTable& table);

}  // namespace driving
