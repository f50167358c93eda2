#pragma once
// The puzzle's progression: every pack (a "game mode" in the field names) with its levels, the
// move counter of the running level, the star rating of a won level, best move counts, star
// totals and the opening of packs and levels.
//
// Stored per pack: "Mode_{id}" (highest open level, from 1) and "TotalStar_{id}"; per level:
// "Star_{id}_{stage}" and "Move_{id}_{stage}" (Level's own keys).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/instance_slot.h"
#include "puzzle/model/level_format.h"

namespace eng {
class GameObject;
class Text;
}  // namespace eng
namespace puzzle {
struct PackFile;
}

// A stored record the manager reads when it is created; nothing in the puzzle uses it further.
struct DataInGame {
  int32_t starInGame = 0;
  int32_t goldInGame = 100;
  int32_t sound = 1;
  int32_t music = 1;
  int32_t currentBeginnerLevel = 0;
  int32_t currentMediumLevel = 0;
  int32_t currentAdvanceLevel = 0;
  int32_t currentExpertLevel = 0;
  int32_t currentMasterLevel = 0;
  // Reads the JSON text of the fields; an empty text gives the defaults. A text that is not
  // such a record leaves the defaults and returns false, and says why in `error` (when given).
  static bool FromJson(const std::string& text, DataInGame* out, std::string* error = nullptr);
};

// One pack.
struct GameModeInfor {
  std::string nameGameMode;
  int32_t idGameMode = 0;
  std::string bannerGameMode;
  int32_t starRequest = 1;
  int32_t totalStarInMode = 0;
  int32_t currentLevel = 1;
  std::vector<std::string> datas;
  std::vector<std::string> hintsData;
  // Per level: why it cannot be played, empty when it can (the pack loader's verdict).
  std::vector<std::string> unplayable;

  void SaveLevel() const;
  void LoadLevel();
  void SaveTotalStar() const;
  void LoadTotalStar();
  int LevelCount() const { return static_cast<int>(datas.size()); }
};

class RedevudIziGameManager : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<RedevudIziGameManager> instance;
  static std::string GAME_MODE;
  static int totalLevelsss;
  static constexpr int gridWidth = 6;
  static constexpr int gridHeight = 6;
  static constexpr int totalLevelInPage = 7;

  std::vector<GameModeInfor> gameModeInfors;
  std::map<int, std::vector<Level>> AllLevels;
  eng::Text* levelText = nullptr;
  eng::Text* packText = nullptr;
  eng::Text* moveText = nullptr;
  eng::Text* bestMoveText = nullptr;
  std::vector<eng::GameObject*> CP_Btn;
  eng::GameObject* scoreObj = nullptr;
  int32_t move = 0;
  int32_t bestMove = 0;
  int32_t totalStarEarnAllMode = 0;
  int32_t totalStarAllMode = 0;
  Level* CurrentLevel = nullptr;
  GameModeInfor* CurrentGameMode = nullptr;
  int levelGameMode = 0;
  std::vector<Level>* CurrentLevelsInGameMode = nullptr;
  bool testMode = false;
  DataInGame dataInGame;

  // Packs from a loaded pack file (the scene's content), with every level's verdict.
  static std::vector<GameModeInfor> PacksFrom(const puzzle::PackFile& file);
  // Loads the pack file at `path`; every problem is logged with the file, pack and level.
  static std::vector<GameModeInfor> LoadPacks(const std::string& path);
  // Once per pack layout ("PuzzleLayout", 1 until then): the saved stars, best moves and open
  // levels of every level that carries its earlier place go to its place in `file`, and the
  // packs' star totals and open levels follow, so that a new layout loses no progress.
  static void MoveSavedProgress(const puzzle::PackFile& file);

  void SelectedGameMode(int position);
  const std::vector<GameModeInfor>& GetAllGameMode() const { return gameModeInfors; }
  std::vector<Level>* GetLevelGameMode(int position);
  int GetLevelCompleteMode(int position) const;
  int GetTotalLevels() const;
  std::vector<Level*> GetListLevelPage(int page);
  int GetTotalPageMode() const;
  std::vector<Level*> GetListLevelss(int page);
  std::string TotalStarInGameMode(int position) const;
  std::string TotalStarInAllMode() const;
  std::string TotalStarEarnAllMode() const;
  int GetTotalStarEarnAllMode() const { return totalStarEarnAllMode; }
  void ScoreObjOnOff(bool on);

  void PlayGame();
  void UpdateMove();
  void SetBestMove();
  int CaculatorStarLevel() const;
  static int StarsFor(int moves, int hintSteps);
  void WinGame();
  void NextLevel();
  void ShowRectBanner();

  // Whether a level can be played (its texts parsed and its layout is sound).
  bool IsPlayable(const Level& level) const;
  std::string UnplayableReason(const Level& level) const;

 protected:
  void Awake() override;
  void Start() override;

 private:
  void Build();
  // Opens level `next` of pack `p` and, past it, any unplayable levels that would block the
  // way (they cannot be solved).
  void OpenLevel(GameModeInfor& pack, int next);
};
