#pragma once
// The driving game's play-script verbs (drive, place, hold, expect interactable /
// not-interactable, expect near, levels); see driving_play_verbs.cpp for what each one does.

namespace play {
class VerbTable;
}

namespace driving {

void AddPlayVerbs(play::VerbTable& table);

}  // namespace driving
