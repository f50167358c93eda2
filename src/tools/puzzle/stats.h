#pragma once
// tightspot-puzzle stats: the difficulty curve of a pack file.

#include <string>

namespace puzzle_tool {

// Solves every level of the pack file at `path` and prints a table per pack (levels, optimal
// moves from the easiest to the hardest, the stars needed to open the pack against the stars
// the earlier packs can give). With `plotPath`, also draws every level's optimal move count,
// pack by pack, with the star requests, as a PNG. Returns the exit status.
int Stats(const std::string& path, const std::string& plotPath);

}  // namespace puzzle_tool
