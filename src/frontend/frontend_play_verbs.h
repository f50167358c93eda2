#pragma once
// The front end's play-script verbs (clock, expect loading); see frontend_play_verbs.cpp.

namespace play {
class VerbTable;
}

namespace frontend {

void AddPlayVerbs(play::VerbTable& table);

}  // namespace frontend
