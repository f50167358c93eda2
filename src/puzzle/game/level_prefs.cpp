/*
 * Stores and reads a level's stars and move count in the player preferences. The keys join pack
 * and stage, so stage 12 of pack 1 has its stars under "Star_1_12", and changing the format would
 * orphan saved progress.
 */
#include "puzzle/game/level_prefs.h"

#include "engine/log.h"
#include "engine/prefs.h"
#include "puzzle/model/level_format.h"

namespace LevelPrefs {

std::string StarKey(const Level& level) {
  return "Star_" + std::to_string(level.gameMode) + "_" + std::to_string(level.levelStage);
}

std::string MoveKey(const Level& level) {
  return "Move_" + std::to_string(level.gameMode) + "_" + std::to_string(level.levelStage);
}

int32_t GetStar(const Level& level) {
  const std::string key = StarKey(level);
  int32_t v = eng::PlayerPrefs::GetInt(key, 0);
  if (v < 0 || v > 3) {
    int32_t fixed = v < 0 ? 0 : 3;
    eng::Log::Warn("[RedevudIziGameManager] preference \"{}\" holds {}, not 0 to 3; reading {}",
                   key, v, fixed);
    return fixed;
  }
  return v;
}

void SaveStar(Level& level, int32_t starEarn) {
  // Cleared first, so a replay that earns no more stars reports a rise of 0. Going from 1 star to
  // 3 reports 2.
  level.valueAddTotalStar = 0;
  int32_t best = GetStar(level);
  if (best >= starEarn) return;
  level.star = starEarn;
  level.valueAddTotalStar = starEarn - best;
  eng::PlayerPrefs::SetInt(StarKey(level), starEarn);
}

// Overwrites the stored value without comparing, so the caller must decide whether the new count
// is better.
void SaveBestMove(const Level& level, int32_t bestMove) {
  eng::PlayerPrefs::SetInt(MoveKey(level), bestMove);
}

int32_t LoadBestMove(const Level& level) {
  return eng::PlayerPrefs::GetInt(MoveKey(level), 0);
}

}  // namespace LevelPrefs
