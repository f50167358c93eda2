/*
 * Turns the pack file into playable levels and carries the player's progress through them.
 * LoadPacks reads the file, moves old progress to the new pack layout and returns the packs;
 * Build, run after gameModeInfors is filled, reads the preferences and makes AllLevels.
 * SelectedGameMode picks a pack, PlayGame starts CurrentLevel at zero moves, UpdateMove counts,
 * WinGame saves the result and opens the next level, and NextLevel goes on to it. The page lists
 * are plain pointers into AllLevels, so they must be fetched again after a new Build.
 */
#include "puzzle/game/redevud_izi_game_manager.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/fresh_run.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/ui.h"
#include "puzzle/game/level_list_item.h"
#include "puzzle/game/level_prefs.h"
#include "puzzle/model/pack_file.h"
#include "puzzle/game/playing_manager.h"
#include "puzzle/game/popup_manager.h"
#include "puzzle/game/popup_win.h"
#include "puzzle/game/puzzle_services.h"
#include "puzzle/game/screen_manager.h"
#include "util/json_read.h"

std::string RedevudIziGameManager::GAME_MODE;
int RedevudIziGameManager::totalLevelsss = 15;
// Repeats the initial values of the two statics above; change both places together.
static eng::FreshRun reset_([] {
  RedevudIziGameManager::GAME_MODE.clear();
  RedevudIziGameManager::totalLevelsss = 15;
});

namespace {
const char* kProgressionGroup = "TrafficJamMode";
}

// ---------------------------------------------------------------- DataInGame

bool DataInGame::FromJson(const std::string& text, DataInGame* out, std::string* error) {
  *out = DataInGame{};
  if (text.empty()) return true;
  std::string why;
  auto doc = util::ParseJson(text, &why);
  if (doc.is_discarded()) {
    if (error) *error = "not valid JSON: " + why;
    return false;
  }
  if (!doc.is_object()) {
    if (error) *error = "not a JSON object";
    return false;
  }
  // Filled apart from *out, so a record with one bad field leaves *out at the defaults instead of
  // half read.
  DataInGame d;
  std::string bad;
  // A missing name keeps the default, and after the first bad field the rest are skipped, so the
  // error names that first one. Unsigned numbers are tested apart because a huge one would turn
  // negative in int64_t; 2147483648 and 3.5 are both refused.
  auto read = [&](const char* name, int32_t* field) {
    auto it = doc.find(name);
    if (it == doc.end() || !bad.empty()) return;
    // A whole number that fits; get<int32_t> alone would wrap a larger one silently.
    bool fits = it->is_number_unsigned() ? it->get<uint64_t>() <= INT32_MAX
                : it->is_number_integer()
                    ? it->get<int64_t>() >= INT32_MIN && it->get<int64_t>() <= INT32_MAX
                    : false;
    if (!fits) {
      bad = std::string("\"") + name + "\" is not a 32-bit integer";
      return;
    }
    *field = static_cast<int32_t>(it->get<int64_t>());
  };
  read("starInGame", &d.starInGame);
  read("goldInGame", &d.goldInGame);
  read("sound", &d.sound);
  read("music", &d.music);
  read("currentBeginnerLevel", &d.currentBeginnerLevel);
  read("currentMediumLevel", &d.currentMediumLevel);
  read("currentAdvanceLevel", &d.currentAdvanceLevel);
  read("currentExpertLevel", &d.currentExpertLevel);
  read("currentMasterLevel", &d.currentMasterLevel);
  if (!bad.empty()) {
    if (error) *error = bad;
    return false;
  }
  *out = d;
  return true;
}

// ---------------------------------------------------------------- GameModeInfor

void GameModeInfor::SaveLevel() const {
  eng::PlayerPrefs::SetInt("Mode_" + std::to_string(idGameMode), currentLevel);
}

void GameModeInfor::LoadLevel() {
  const std::string key = "Mode_" + std::to_string(idGameMode);
  currentLevel = eng::PlayerPrefs::GetInt(key, 1);
  // Corrected in memory only; the stored value stays until the next SaveLevel.
  if (currentLevel < 1) {
    // Level 1 of a pack is always open.
    eng::Log::Warn("[RedevudIziGameManager] preference \"{}\" holds {}, below 1; reading 1", key,
                   currentLevel);
    currentLevel = 1;
  }
}

void GameModeInfor::SaveTotalStar() const {
  eng::PlayerPrefs::SetInt("TotalStar_" + std::to_string(idGameMode), totalStarInMode);
}

void GameModeInfor::LoadTotalStar() {
  const std::string key = "TotalStar_" + std::to_string(idGameMode);
  totalStarInMode = eng::PlayerPrefs::GetInt(key, 0);
  if (totalStarInMode < 0) {
    eng::Log::Warn("[RedevudIziGameManager] preference \"{}\" holds {}, below 0; reading 0", key,
                   totalStarInMode);
    totalStarInMode = 0;
  }
}

// ---------------------------------------------------------------- packs

std::vector<GameModeInfor> RedevudIziGameManager::PacksFrom(const puzzle::PackFile& file) {
  std::vector<GameModeInfor> out;
  for (size_t p = 0; p < file.packs.size(); ++p) {
    const puzzle::PackRecord& rec = file.packs[p];
    GameModeInfor info;
    info.nameGameMode = rec.nameGameMode;
    // The position in the file becomes the id in the preference keys, so reordering packs hands
    // their keys to other packs unless a higher layout number carries the progress over.
    info.idGameMode = static_cast<int32_t>(p);
    info.starRequest = rec.starRequest;
    // The three lists grow together: index stage - 1 finds a level's data, hint and reason.
    for (const puzzle::PackLevel& l : rec.levels) {
      info.datas.push_back(l.data);
      info.hintsData.push_back(l.hintData);
      // An empty text means playable, so an unplayable level without an error gets a general
      // reason.
      info.unplayable.push_back(l.playable ? std::string()
                                           : (l.error.empty() ? "unplayable" : l.error));
    }
    out.push_back(std::move(info));
  }
  return out;
}

std::vector<GameModeInfor> RedevudIziGameManager::LoadPacks(const std::string& path) {
  puzzle::PackFile file;
  std::vector<std::string> messages;
  bool ok = puzzle::LoadPackFile(path, &file, &messages);
  for (const std::string& m : messages) eng::Log::Error("[RedevudIziGameManager] {}", m);
  if (!ok) {
    eng::Log::Error("[RedevudIziGameManager] no puzzle packs: {} could not be loaded", path);
    return {};
  }
  eng::Log::Info("[RedevudIziGameManager] {} puzzle packs from {}", file.packs.size(), path);
  // Must come before Build reads the preferences, or old values would land on the wrong levels.
  MoveSavedProgress(file);
  return PacksFrom(file);
}

// Carries stars, best moves and open levels from each level's earlier pack and stage to its
// present place, in three passes: read, clear, write. A save without a layout number counts as
// layout 1, so a file at layout 2 moves it once and later starts return at the first test.
void RedevudIziGameManager::MoveSavedProgress(const puzzle::PackFile& file) {
  const int32_t stored = eng::PlayerPrefs::GetInt("PuzzleLayout", 1);
  if (file.layout <= 1 || stored >= file.layout) return;
  auto key = [](const char* what, int pack, int stage) {
    return std::string(what) + std::to_string(pack) + "_" + std::to_string(stage);
  };
  auto packKey = [](const char* what, int pack) { return what + std::to_string(pack); };
  // Everything is read before anything is written: the new places reuse the old keys.
  struct Saved {
    int32_t star = 0, move = 0;
    bool open = false;
  };
  std::map<int, int32_t> oldOpen;  // "Mode_" of every earlier pack
  std::vector<std::vector<Saved>> saved(file.packs.size());
  for (size_t p = 0; p < file.packs.size(); ++p) {
    for (const puzzle::PackLevel& l : file.packs[p].levels) {
      Saved s;
      // A negative savedPack marks a level with no earlier place; it keeps zeros and is not open
      // by itself.
      if (l.savedPack >= 0) {
        if (!oldOpen.count(l.savedPack))
          oldOpen[l.savedPack] = eng::PlayerPrefs::GetInt(packKey("Mode_", l.savedPack), 1);
        s.star =
            std::clamp(eng::PlayerPrefs::GetInt(key("Star_", l.savedPack, l.savedStage), 0), 0, 3);
        s.move = std::max(0, eng::PlayerPrefs::GetInt(key("Move_", l.savedPack, l.savedStage), 0));
        // With 8 as the earlier open level, saved stages 1 to 8 count as open.
        s.open = l.savedStage <= oldOpen[l.savedPack];
      }
      saved[p].push_back(s);
    }
  }
  // A first start has nothing to move: the layout is only noted.
  bool anything = false;
  // A Mode_ or TotalStar_ key shows earlier play even where no level has a star or a move.
  for (const auto& [pack, open] : oldOpen) {
    anything = anything || eng::PlayerPrefs::HasKey(packKey("Mode_", pack)) ||
               eng::PlayerPrefs::HasKey(packKey("TotalStar_", pack));
  }
  for (const auto& pack : saved)
    for (const Saved& s : pack) anything = anything || s.star || s.move;
  if (!anything) {
    eng::PlayerPrefs::SetInt("PuzzleLayout", file.layout);
    eng::PlayerPrefs::Save();
    return;
  }
  // The earlier places are cleared, then every level and pack gets its own values.
  for (size_t p = 0; p < file.packs.size(); ++p) {
    for (const puzzle::PackLevel& l : file.packs[p].levels) {
      if (l.savedPack < 0) continue;
      // Zero reads the same as a missing key here, and levels that move away leave nothing behind
      // for the level taking their place.
      eng::PlayerPrefs::SetInt(key("Star_", l.savedPack, l.savedStage), 0);
      eng::PlayerPrefs::SetInt(key("Move_", l.savedPack, l.savedStage), 0);
    }
  }
  for (const auto& [pack, open] : oldOpen) {
    eng::PlayerPrefs::SetInt(packKey("Mode_", pack), 1);
    eng::PlayerPrefs::SetInt(packKey("TotalStar_", pack), 0);
  }
  int moved = 0;
  for (size_t p = 0; p < file.packs.size(); ++p) {
    const int id = static_cast<int>(p);
    int32_t stars = 0, open = 1;
    for (size_t i = 0; i < saved[p].size(); ++i) {
      const Saved& s = saved[p][i];
      const int stage = static_cast<int>(i) + 1;
      // The pack total is summed anew from its levels, since these may come from several earlier
      // packs.
      stars += s.star;
      // A level open before stays open, and so do the levels before it in its new pack.
      if (s.open) open = std::max(open, stage);
      if (s.star) eng::PlayerPrefs::SetInt(key("Star_", id, stage), s.star);
      if (s.move) eng::PlayerPrefs::SetInt(key("Move_", id, stage), s.move);
      moved += s.star || s.move ? 1 : 0;
    }
    eng::PlayerPrefs::SetInt(packKey("TotalStar_", id), stars);
    eng::PlayerPrefs::SetInt(packKey("Mode_", id), open);
  }
  // Saved along with the values. Without it the next start would take the moved values for old
  // ones and move them again.
  eng::PlayerPrefs::SetInt("PuzzleLayout", file.layout);
  eng::PlayerPrefs::Save();
  eng::Log::Info("[RedevudIziGameManager] puzzle progress moved to pack layout {}: {} levels",
                 file.layout, moved);
}

// ---------------------------------------------------------------- lifecycle

void RedevudIziGameManager::Awake() {
  Build();
}

void RedevudIziGameManager::Build() {
  instance.Register(this);
  totalStarAllMode = 0;
  totalStarEarnAllMode = 0;
  AllLevels.clear();
  int s = 0;
  for (size_t p = 0; p < gameModeInfors.size(); ++p) {
    // A reference, so the stars and open level loaded below stay in gameModeInfors.
    GameModeInfor& pack = gameModeInfors[p];
    pack.LoadTotalStar();
    totalStarAllMode += 3 * pack.LevelCount();
    totalStarEarnAllMode += pack.totalStarInMode;
    std::vector<Level>& levels = AllLevels[static_cast<int>(p)];
    // s counts the levels of the packs before this one: after packs of 20 and 30 levels, level 1
    // of the third shows 51.
    if (p > 0) s += gameModeInfors[p - 1].LevelCount();
    pack.LoadLevel();
    for (int i = 1; i <= pack.LevelCount(); ++i) {
      Level level;
      level.data = pack.datas[i - 1];
      level.hintData = i - 1 < static_cast<int>(pack.hintsData.size()) ? pack.hintsData[i - 1] : "";
      level.levelStage = i;
      level.levelShowStage = s + i;
      level.gameMode = pack.idGameMode;
      level.star = LevelPrefs::GetStar(level);
      levels.push_back(std::move(level));
    }
  }
  if (testMode) totalStarEarnAllMode = 1000;
  std::string stored = eng::PlayerPrefs::GetString("DataInGame");
  std::string why;
  if (!DataInGame::FromJson(stored, &dataInGame, &why))
    eng::Log::Warn(
        "[RedevudIziGameManager] preference \"DataInGame\" is not a game record ({}); "
        "using the defaults",
        why);
}

void RedevudIziGameManager::Start() {
  if (puzzle::services::CP_OnOff() != 0) return;
  for (eng::GameObject* b : CP_Btn)
    if (b && b->activeSelf()) b->SetActive(false);
}

// ---------------------------------------------------------------- queries

void RedevudIziGameManager::SelectedGameMode(int position) {
  // A bad position keeps the earlier selection. Build has made a list for each valid position, so
  // AllLevels[position] adds nothing.
  if (position < 0 || position >= static_cast<int>(gameModeInfors.size())) return;
  CurrentGameMode = &gameModeInfors[position];
  levelGameMode = position;
  CurrentLevelsInGameMode = &AllLevels[position];
}

std::vector<Level>* RedevudIziGameManager::GetLevelGameMode(int position) {
  // find instead of [], which would add an empty pack for an unknown position.
  auto it = AllLevels.find(position);
  return it == AllLevels.end() ? nullptr : &it->second;
}

int RedevudIziGameManager::GetLevelCompleteMode(int position) const {
  if (position < 0 || position >= static_cast<int>(gameModeInfors.size())) return 0;
  return gameModeInfors[position].currentLevel;
}

int RedevudIziGameManager::GetTotalLevels() const {
  return CurrentLevelsInGameMode ? static_cast<int>(CurrentLevelsInGameMode->size()) : 0;
}

namespace {
// Gives pointers to the levels themselves, so changes through them reach AllLevels. The last page
// may be short: from 40 with count 20 in 45 levels gives 5, and a start past the end gives none.
std::vector<Level*> Slice(std::vector<Level>* levels, int from, int count) {
  std::vector<Level*> out;
  if (!levels || from < 0) return out;
  for (int i = from; i < from + count && i < static_cast<int>(levels->size()); ++i)
    out.push_back(&(*levels)[i]);
  return out;
}
}  // namespace

std::vector<Level*> RedevudIziGameManager::GetListLevelPage(int page) {
  return Slice(CurrentLevelsInGameMode, page * totalLevelInPage, totalLevelInPage);
}

int RedevudIziGameManager::GetTotalPageMode() const {
  int n = GetTotalLevels();
  // Rounds up: with 20 to a page, 40 levels make 2 pages and 41 make 3. totalLevelInPage must not
  // be 0.
  return (n + totalLevelInPage - 1) / totalLevelInPage;
}

std::vector<Level*> RedevudIziGameManager::GetListLevelss(int page) {
  return Slice(CurrentLevelsInGameMode, page * totalLevelsss, totalLevelsss);
}

std::string RedevudIziGameManager::TotalStarInGameMode(int position) const {
  if (position < 0 || position >= static_cast<int>(gameModeInfors.size())) return "0/0";
  const GameModeInfor& p = gameModeInfors[position];
  return std::to_string(p.totalStarInMode) + "/" + std::to_string(3 * p.LevelCount());
}

std::string RedevudIziGameManager::TotalStarInAllMode() const {
  return std::to_string(totalStarEarnAllMode) + "/" + std::to_string(totalStarAllMode);
}

std::string RedevudIziGameManager::TotalStarEarnAllMode() const {
  return std::to_string(totalStarEarnAllMode);
}

void RedevudIziGameManager::ScoreObjOnOff(bool on) {
  if (scoreObj) scoreObj->SetActive(on);
}

bool RedevudIziGameManager::IsPlayable(const Level& level) const {
  return UnplayableReason(level).empty();
}

std::string RedevudIziGameManager::UnplayableReason(const Level& level) const {
  if (level.gameMode < 0 || level.gameMode >= static_cast<int>(gameModeInfors.size()))
    return "no such pack";
  const GameModeInfor& p = gameModeInfors[level.gameMode];
  int i = level.levelStage - 1;
  if (i < 0 || i >= static_cast<int>(p.unplayable.size())) return {};
  return p.unplayable[i];
}

// ---------------------------------------------------------------- the running level

void RedevudIziGameManager::PlayGame() {
  if (!CurrentLevel) return;
  Level& level = *CurrentLevel;
  level.Load();
  if (levelText) levelText->text = std::to_string(level.levelShowStage);
  if (packText) packText->text = GAME_MODE;
  if (moveText) moveText->text = "0";
  move = 0;
  bestMove = LevelPrefs::LoadBestMove(level);
  // 0 means no record yet and shows as "--"; with 12 hint steps the text is "--/12".
  if (bestMoveText)
    bestMoveText->text = (bestMove == 0 ? std::string("--") : std::to_string(bestMove)) + "/" +
                         std::to_string(level.hintContainer.hints.size());
  puzzle::services::HideRectBanner();
  puzzle::services::ProgressionStarted(kProgressionGroup, std::to_string(level.levelShowStage));
}

void RedevudIziGameManager::UpdateMove() {
  ++move;
  if (moveText) moveText->text = std::to_string(move);
}

void RedevudIziGameManager::SetBestMove() {
  if (!CurrentLevel) return;
  // 0 stands for no record, so a first win is stored whatever its move count; an equal count
  // writes nothing.
  if (bestMove == 0 || move < bestMove) {
    bestMove = move;
    LevelPrefs::SaveBestMove(*CurrentLevel, bestMove);
  }
}

// With 10 hint steps, up to 11 moves earn 3 stars, 12 to 14 earn 2 and 15 or more earn 1; the
// result is never 0.
int RedevudIziGameManager::StarsFor(int moves, int hintSteps) {
  if (moves <= hintSteps + 1) return 3;
  if (moves <= hintSteps + 4) return 2;
  return 1;
}

int RedevudIziGameManager::CaculatorStarLevel() const {
  int h = CurrentLevel ? static_cast<int>(CurrentLevel->hintContainer.hints.size()) : 0;
  return StarsFor(move, h);
}

// next is a 1-based stage and must be at least 1, as the test below reads unplayable at next - 1.
// If levels 4 and 5 of 10 are bad, opening 4 stores 6. The loop stops at the last level even if
// that one is unplayable.
void RedevudIziGameManager::OpenLevel(GameModeInfor& pack, int next) {
  pack.currentLevel = next;
  // A level that cannot be played cannot be solved either: open past it, so a bad level text
  // never closes the rest of its pack.
  while (pack.currentLevel < pack.LevelCount() &&
         !pack.unplayable[static_cast<size_t>(pack.currentLevel - 1)].empty()) {
    eng::Log::Warn(
        "[RedevudIziGameManager] level {} of pack \"{}\" is unplayable; opening level {}",
        pack.currentLevel, pack.nameGameMode, pack.currentLevel + 1);
    ++pack.currentLevel;
  }
  pack.SaveLevel();
}

void RedevudIziGameManager::WinGame() {
  if (!CurrentLevel) return;
  Level& level = *CurrentLevel;
  // Runs before the popup is shown, since the popup gets the updated bestMove.
  SetBestMove();
  int stars = CaculatorStarLevel();
  if (PopupManager* pm = PopupManager::Instance())
    pm->Show("win", PopupWin::Data{stars, move, bestMove});
  LevelPrefs::SaveStar(level, stars);
  // Read after SaveStar and added to the pack and to the grand total alike, so the two stay in
  // step.
  int d = level.valueAddTotalStar;
  if (level.gameMode >= 0 && level.gameMode < static_cast<int>(gameModeInfors.size())) {
    GameModeInfor& pack = gameModeInfors[level.gameMode];
    pack.totalStarInMode += d;
    totalStarEarnAllMode += d;
    pack.SaveTotalStar();
    int next = level.levelStage + 1;
    // Replaying stage 3 with stage 8 open changes nothing, as 4 is below 8. The last level of a
    // pack opens nothing, and islocked keeps the next one shut.
    if (level.levelStage < pack.LevelCount() && pack.currentLevel < next &&
        !LevelListItem::islocked)
      OpenLevel(pack, next);
  }
  ShowRectBanner();
  puzzle::services::ProgressionCompleted(kProgressionGroup, std::to_string(level.levelShowStage));
}

void RedevudIziGameManager::NextLevel() {
  if (LevelListItem::islocked) {
    // The flag is used up here: the player goes back to the level list and CurrentLevel stays.
    LevelListItem::islocked = false;
    if (ScreenManager* sm = ScreenManager::Instance()) sm->Show("levels");
  } else if (CurrentLevel) {
    // The level after this one, skipping levels that cannot be played.
    int pack = CurrentLevel->gameMode;
    int index = CurrentLevel->levelStage;  // 0-based index of the next level in its pack
    Level* next = nullptr;
    const int packs = static_cast<int>(gameModeInfors.size());
    // Walks on through the packs and wraps to the first. After stage 20 of a 20-level pack, index
    // 20 is past the end, so the search goes to index 0 of the next pack. Meeting CurrentLevel
    // again means a full circle without a playable level; guard bounds the loop should that
    // meeting not happen.
    for (int guard = 0; guard < 100000 && packs > 0; ++guard) {
      auto& levels = AllLevels[pack];
      if (index >= static_cast<int>(levels.size())) {
        pack = (pack + 1) % packs;
        index = 0;
        continue;
      }
      Level* candidate = &levels[index];
      if (candidate == CurrentLevel) break;
      if (IsPlayable(*candidate)) {
        next = candidate;
        break;
      }
      eng::Log::Warn("[RedevudIziGameManager] skipping unplayable level {} of pack {}",
                     candidate->levelStage, candidate->gameMode);
      ++index;
    }
    if (!next) {
      if (ScreenManager* sm = ScreenManager::Instance()) sm->Show("levels");
    } else {
      CurrentLevel = next;
      CurrentLevel->Load();
      PlayGame();
      if (PlayingManager::instance) PlayingManager::instance->PlayGame(0.06f);
    }
  }
  if (CurrentLevel)
    puzzle::services::LogEvent("TJM_" + GAME_MODE + "_L_" +
                               std::to_string(CurrentLevel->levelStage - 1) + "_Next_btn_click");
}

void RedevudIziGameManager::ShowRectBanner() {
  if (puzzle::services::RectBanner_OnOff() != 1) return;
  // The two banners are up together only when ShowDoublebanner is 1; otherwise the other one is
  // hidden before this one is shown.
  if (puzzle::services::ShowDoublebanner() != 1) puzzle::services::HideBanner();
  puzzle::services::ShowRectBanner();
}
