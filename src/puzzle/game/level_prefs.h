#pragma once
// A level's stored progress: its best stars under "Star_{pack}_{stage}" and its fewest moves
// under "Move_{pack}_{stage}" (0 = never solved).

#include <cstdint>
#include <string>

struct Level;

namespace LevelPrefs {

std::string StarKey(const Level& level);
std::string MoveKey(const Level& level);
// The stored best stars (0 to 3; a stored value outside that range is reported and read as the
// nearest sound value, so it can neither light a fourth star nor inflate the totals).
int32_t GetStar(const Level& level);
// Raises the stored best to `starEarn` when it is higher; `valueAddTotalStar` gets the rise.
void SaveStar(Level& level, int32_t starEarn);
void SaveBestMove(const Level& level, int32_t bestMove);
int32_t LoadBestMove(const Level& level);

}  // namespace LevelPrefs
