#pragma once
// Play-script verbs of the menus before gameplay (see selection_play_verbs.cpp).

namespace play {
class VerbTable;
}

namespace frontend {

void AddSelectionPlayVerbs(play::VerbTable& table);

}  // namespace frontend
