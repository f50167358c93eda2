#pragma once
// The puzzle's automation: pressing a block by name and moving the pointer along its axis, as
// the play verb `drag NAME CELLS [SECONDS]` does. Tests call it directly.

#include <string>

namespace app {
class GameApp;
}

namespace puzzle {

// Presses block `name` at the middle of its first cell, moves the pointer `cells` cells along
// the block's axis over `seconds` (one pointer event per frame) and releases it, stepping the
// game frame by frame. Returns an empty text, or why the drag could not be made.
std::string DragBlock(app::GameApp& app, const std::string& name, float cells, float seconds);

}  // namespace puzzle
