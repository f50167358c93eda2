#pragma once
// The puzzle scene run for tests: a pack file written for the test, the game launched straight
// into scene 10 on a fresh store, and the moves a player makes (clicks, drags, waits).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "app/game_app.h"
#include "app/play/play_api.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/ui.h"
#include "platform/settings.h"
#include "puzzle/game/block_obj.h"
#include "puzzle/model/board.h"
#include "puzzle/game/booster_manager.h"
#include "puzzle/model/level_format.h"
#include "puzzle/model/pack_file.h"
#include "puzzle/game/playing_manager.h"
#include "puzzle/game/popup_manager.h"
#include "puzzle/game/puzzle_play_verbs.h"
#include "puzzle/game/redevud_izi_game_manager.h"
#include "puzzle/game/screen_manager.h"
#include "puzzle/model/solver.h"

namespace puzzle_test {

namespace fs = std::filesystem;

// A level from a 36-character board string (row y = 5 first) and a hint list; with no hints
// given, the solver's optimal solution.
inline puzzle::PackLevel LevelFromBoard(const std::string& board, std::vector<HintInfor> hints = {},
                                        bool solve = true) {
  std::string error;
  auto b = puzzle::ParseBoardString(board, &error);
  EXPECT_TRUE(b.has_value()) << board << ": " << error;
  puzzle::PackLevel level;
  if (!b) return level;
  if (hints.empty() && solve) hints = puzzle::Solve(*b).hints;
  level.data = JsonHelper::ToJson(b->ToRecords(true));
  level.hintData = JsonHelper::ToJson(hints);
  return level;
}

// The smallest level: the main block alone in the exit row with a free block below it. The
// default hint takes the main block straight out.
inline puzzle::PackLevel TrivialLevel(std::vector<HintInfor> hints = {{0, 4}}) {
  return LevelFromBoard(
      "oooooo"
      "oooooo"
      "AAoooo"
      "oooooo"
      "oooooo"
      "BBoooo",
      std::move(hints), false);
}

inline puzzle::PackRecord Pack(const std::string& name, int starRequest,
                               std::vector<puzzle::PackLevel> levels) {
  puzzle::PackRecord p;
  p.nameGameMode = name;
  p.starRequest = starRequest;
  p.levels = std::move(levels);
  return p;
}

inline std::string FixturePacks() {
  return std::string(TIGHTSPOT_TEST_DIR) + "/fixtures/puzzle_small_packs.json";
}

class PuzzleGame {
 public:
  explicit PuzzleGame(bool memoryStore = true) {
    dir = temp_.path;
    platform::Settings::Clear();
    // No interstitials unless a test asks: they cover the screens for seconds.
    platform::Settings::SetNumber("ads.interstitial.fill", 0);
    platform::Settings::SetNumber("ads.rewarded.fill", 0);
    options.dataDir = dir + "/data";
    options.startScene = "10";
    options.memoryStore = memoryStore;
  }
  ~PuzzleGame() {
    app.reset();
    platform::Settings::Clear();
  }

  void UsePacks(const std::vector<puzzle::PackRecord>& packs, int32_t layout = 1) {
    puzzle::PackFile file;
    file.layout = layout;
    for (size_t i = 0; i < packs.size(); ++i) {
      file.packs.push_back(packs[i]);
      file.packs.back().idGameMode = static_cast<int32_t>(i);
    }
    options.packsFile = dir + "/packs.json";
    std::ofstream(options.packsFile) << puzzle::WritePackText(file);
  }
  void UsePackFile(const std::string& path) { options.packsFile = path; }

  // Launches (again, on the same store when it is not in memory).
  std::string Launch() {
    if (app) app->Quit();
    app = std::make_unique<app::GameApp>(options);
    return app->Launch();
  }
  void Restart() {
    app->Quit();
    ASSERT_EQ(app->Launch(), "");
  }

  void Wait(float seconds) { app->engine().Advance(seconds); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) app->Step(1.0f / 60.0f);
  }
  std::string Click(const std::string& name) {
    std::string r = eng::UI::ClickByName(name);
    Frames(1);
    return r;
  }
  std::string Drag(const std::string& name, float cells, float seconds = 0.5f) {
    if (!app->launched()) return "no game is running (launch first)";
    return puzzle::DragBlock(app->engine(), name, cells, seconds);
  }

  // From the pack list to a level of the pack, ready for input.
  void OpenLevel(int pack, int level) {
    ASSERT_EQ(Click("Pack_" + std::to_string(pack)), "");
    Wait(0.6f);
    ASSERT_EQ(Click("Level_" + std::to_string(level)), "");
    WaitForInput();
  }
  // Until the board takes input (the start delay after a level is placed).
  void WaitForInput() {
    Wait(0.15f);
    app->engine().Advance(10.0f, false, [this] { return Board()->isMoveBeginGame; });
    Frames(1);
  }

  PlayingManager* Board() { return PlayingManager::instance; }
  RedevudIziGameManager* Progress() { return RedevudIziGameManager::instance; }
  BoosterManager* Boosters() { return BoosterManager::instance; }
  ScreenManager* Screens() { return ScreenManager::Instance(); }

  eng::GameObject* Active(const std::string& name) {
    for (eng::GameObject* go : play::FindObjects(name))
      if (go->activeInHierarchy()) return go;
    return nullptr;
  }
  BlockObj* Block(const std::string& name) {
    eng::GameObject* go = Active(name);
    return go ? go->GetComponent<BlockObj>() : nullptr;
  }
  glm::vec2 At(const std::string& name) {
    BlockObj* b = Block(name);
    return b ? glm::vec2(b->position()) : glm::vec2(-99.0f);
  }
  std::string Text(const std::string& name) {
    eng::GameObject* go = Active(name);
    auto* t = go ? go->GetComponent<eng::Text>() : nullptr;
    return t ? t->text : "<no text " + name + ">";
  }
  eng::Button* Button(const std::string& name) {
    eng::GameObject* go = Active(name);
    return go ? go->GetComponent<eng::Button>() : nullptr;
  }
  int Pref(const std::string& key) { return eng::PlayerPrefs::GetInt(key); }

  test_support::TempDir temp_;  // before `dir`: made first, removed last
  std::string dir;
  app::GameOptions options;
  std::unique_ptr<app::GameApp> app;
};

}  // namespace puzzle_test
