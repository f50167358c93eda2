#pragma once
// The driving game's play-script verbs: `levels FILE` makes the driving scenes read a level
// file (relative to the script) instead of the shipped one of the scene it declares.

namespace play {
class VerbTable;
}

namespace driving {

// Hands the driving play verbs to the table (app/wiring.cpp calls it).
void AddPlayVerbs(play::VerbTable& table);

}  // namespace driving
