#pragma once
// The puzzle's automation: pressing a block by name and moving the pointer along its axis, as
// the play verb `drag NAME CELLS [SECONDS]` does (tests call DragBlock directly), and the
// puzzle's play verbs (drag, packs, expect block).

#include <string>

namespace eng {
class Engine;
}
namespace play {
class VerbTable;
}

namespace puzzle {

// Presses block `name` at the middle of its first cell, moves the pointer `cells` cells along
// the block's axis over `seconds` (one pointer event per frame) and releases it, stepping the
// running engine frame by frame. Returns an empty text, or why the drag could not be made.
std::string DragBlock(eng::Engine& engine, const std::string& name, float cells, float seconds);

// Hands the puzzle's play verbs to the table (app/wiring.cpp calls it).
void AddPlayVerbs(play::VerbTable& table);

}  // namespace puzzle
