// Progression: star rating from the move count, best moves, star totals, opening of levels and
// packs, the rewarded unlock of a locked level, the next-level step and unplayable levels, and
// the saved game record read from absent or broken text.
#include <gtest/gtest.h>

#include <string>

#include "platform/analytics_sdk.h"
#include "puzzle/game/level_list_item.h"
#include "puzzle/game/level_prefs.h"
#include "puzzle_play_support.h"

namespace {

using puzzle_test::LevelFromBoard;
using puzzle_test::Pack;
using puzzle_test::PuzzleGame;

// Won by dragging the main block out: the row is clear. Block 1 is free to make moves with.
puzzle::PackLevel Trivial(std::vector<HintInfor> hints = {{0, 4}}) {
  // The hints are passed on as given and never solved for, so a test picks the solution length,
  // and with it the star limits, through the size of this list.
  return puzzle_test::TrivialLevel(std::move(hints));
}

// A level that cannot be played: both blocks are two wide in row 3, at columns 0 and 1, so they
// overlap in column 1. It is written as raw text, not made through LevelFromBoard, which needs a
// board that parses.
puzzle::PackLevel Broken() {
  puzzle::PackLevel l;
  l.data =
      R"({"private_ad":[{"x":0,"y":3,"width":2,"height":1},{"x":1,"y":3,"width":2,"height":1},{}]})";
  l.hintData = R"({"private_ad":[{"blockIndex":0,"numberMove":4}]})";
  return l;
}

class ProgressTest : public ::testing::Test {
 protected:
  // Writes the packs to a file and starts the game on it. A failed ASSERT leaves only this helper,
  // not the test that called it.
  void Launch(std::vector<puzzle::PackRecord> packs) {
    game.UsePacks(packs);
    ASSERT_EQ(game.Launch(), "");
    game.Wait(0.5f);
  }
  // Makes `moves` counted moves with block 1, then wins with the main block.
  void Solve(int moves) {
    // Block 1 starts at the left edge, so the first drag goes right to column 1 and the next one
    // back to column 0. Each drag thus has room to move and counts; two drags left in a row would
    // hit the edge.
    for (int i = 0; i < moves; ++i) ASSERT_EQ(game.Drag("Block_1", i % 2 == 0 ? 1.0f : -1.0f), "");
    // This last drag is not part of the stored count: after Solve(6) the tests expect a best of 6.
    ASSERT_EQ(game.Drag("Block_0", 4.0f), "");
    game.Wait(1.1f);
    ASSERT_NE(game.Active("win"), nullptr);
  }
  int Events(const std::string& name) { return platform::AnalyticsSdk::CountSinceLaunch(name); }
  // False asks for a store that is not in memory, so saved values outlive a restart. The tests
  // that launch twice depend on it.
  PuzzleGame game{false};
};

TEST(StarRating, FiveHintStepsGiveStarsByMoves) {
  struct Case {
    int moves, stars;
  } cases[] = {{4, 3}, {6, 3}, {7, 2}, {9, 2}, {10, 1}, {30, 1}};
  // The cases sit on both sides of each limit for a five-step solution: up to 6 moves give 3
  // stars, 7 to 9 give 2, and 10 or more give 1.
  for (auto& c : cases) EXPECT_EQ(RedevudIziGameManager::StarsFor(c.moves, 5), c.stars) << c.moves;
}

TEST_F(ProgressTest, AWinRatesTheLevelByItsHintStepsAndStoresStarsAndBestMoves) {
  struct Case {
    int moves, stars;
  } cases[] = {{6, 3}, {7, 2}, {9, 2}, {10, 1}};
  std::vector<puzzle::PackLevel> levels;
  // These five steps do not solve the board. Only their number matters here, as it sets the star
  // limits and the "/5" in the label.
  for (size_t i = 0; i < std::size(cases); ++i)
    levels.push_back(Trivial(std::vector<HintInfor>(5, {1, 1})));
  Launch({Pack("Stars", 0, levels)});
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].moves);
    // Only the first level is opened from the lists. The later ones are reached from the win
    // popup, so each win must also have opened the following level.
    if (i == 0) {
      game.OpenLevel(0, 1);
    } else {
      ASSERT_EQ(game.Click("NextLevel"), "");
      game.WaitForInput();
    }
    EXPECT_EQ(game.Text("bestMoveText"), "--/5");
    Solve(cases[i].moves);
    const int stage = static_cast<int>(i) + 1;
    // In the saved keys the pack counts from 0 and the stage from 1, so the first level is
    // Star_0_1, while AllLevels holds it at [0][0].
    EXPECT_EQ(game.Pref("Star_0_" + std::to_string(stage)), cases[i].stars);
    EXPECT_EQ(game.Pref("Move_0_" + std::to_string(stage)), cases[i].moves);
    EXPECT_EQ(game.Text("winMoveText"), std::to_string(cases[i].moves));
  }
  EXPECT_EQ(game.Pref("TotalStar_0"), 3 + 2 + 2 + 1);
  // Played again: the label shows the best count over the solution's length.
  ASSERT_EQ(game.Click("win/Back:levels"), "");
  game.Wait(0.6f);
  ASSERT_EQ(game.Click("Level_2"), "");
  game.WaitForInput();
  // Level 2 was the second case, solved in 7 moves.
  EXPECT_EQ(game.Text("bestMoveText"), "7/5");
}

TEST_F(ProgressTest, SolvingTheCurrentLevelOpensTheNextAndOlderLevelsOpenNothing) {
  Launch({Pack("Run", 0, {Trivial(), Trivial(), Trivial(), Trivial()})});
  game.OpenLevel(0, 1);
  for (int stage = 1; stage <= 3; ++stage) {
    SCOPED_TRACE(stage);
    if (stage > 1) {
      ASSERT_EQ(game.Click("NextLevel"), "");
      game.WaitForInput();
    }
    EXPECT_EQ(game.Progress()->CurrentLevel->levelStage, stage);
    Solve(0);
    // Four levels are needed for three rounds: a win on the last level of a pack opens nothing, so
    // stage 3 must still have one after it.
    EXPECT_EQ(game.Pref("Mode_0"), stage + 1);
  }
  // Level 2 again: the pack's open level stays 4.
  ASSERT_EQ(game.Click("win/Back:levels"), "");
  game.Wait(0.6f);
  ASSERT_EQ(game.Click("Level_2"), "");
  game.WaitForInput();
  Solve(0);
  // Storing stage + 1 without comparing would put this back to 3 and shut level 4 again.
  EXPECT_EQ(game.Pref("Mode_0"), 4);
  EXPECT_EQ(game.Progress()->gameModeInfors[0].currentLevel, 4);
}

TEST_F(ProgressTest, ALowerRatingKeepsTheBestStarsAndTotalsAlsoAfterARestart) {
  Launch({Pack("Keep", 0, {Trivial({{0, 4}}), Trivial()})});
  game.OpenLevel(0, 1);
  Solve(0);  // 0 moves, one hint step: 3 stars
  ASSERT_EQ(game.Pref("Star_0_1"), 3);
  ASSERT_EQ(game.Pref("TotalStar_0"), 3);
  ASSERT_EQ(game.Progress()->totalStarEarnAllMode, 3);

  ASSERT_EQ(game.Click("win/Back:levels"), "");
  game.Wait(0.6f);
  ASSERT_EQ(game.Click("Level_1"), "");
  game.WaitForInput();
  // With a single hint step, 3 moves are worth one star less than the first win. The total must
  // stay 3: adding the new rating would give 5, replacing the old one would give 2.
  Solve(3);  // 3 moves: 2 stars
  // This is the gain over the stars already held, not the rating of this play, so a worse result
  // adds 0.
  EXPECT_EQ(game.Progress()->CurrentLevel->valueAddTotalStar, 0);
  EXPECT_EQ(game.Pref("Star_0_1"), 3);
  EXPECT_EQ(game.Pref("TotalStar_0"), 3);
  EXPECT_EQ(game.Progress()->totalStarEarnAllMode, 3);

  game.Restart();
  game.Wait(0.5f);
  EXPECT_EQ(game.Pref("Star_0_1"), 3);
  EXPECT_EQ(game.Progress()->totalStarEarnAllMode, 3);
  EXPECT_EQ(game.Progress()->AllLevels[0][0].star, 3);
  Level& level = game.Progress()->AllLevels[0][0];
  // The same rule without playing: 2 is below the stored 3, so nothing is gained or overwritten.
  // The unplayed second level further down has no stars yet, so its whole 3 is gain.
  LevelPrefs::SaveStar(level, 2);
  EXPECT_EQ(level.valueAddTotalStar, 0);
  EXPECT_EQ(game.Pref("Star_0_1"), 3);
  LevelPrefs::SaveStar(game.Progress()->AllLevels[0][1], 3);
  EXPECT_EQ(game.Progress()->AllLevels[0][1].valueAddTotalStar, 3);
}

TEST_F(ProgressTest, ALevelOpenedByARewardedAdEarnsStarsButOpensNothing) {
  // PuzzleGame turns rewarded ads off in its constructor, so a test that needs one must turn them
  // on after that and before the click.
  platform::Settings::SetNumber("ads.rewarded.fill", 1);
  platform::Settings::SetNumber("ads.rewarded.duration", 0.5);
  Launch({Pack("Ad", 0, {Trivial(), Trivial(), Trivial()})});
  ASSERT_EQ(game.Click("Pack_0"), "");
  game.Wait(0.6f);
  ASSERT_EQ(game.Click("Level_2"), "");  // locked: the ad opens it for one play
  // The click alone does not open the level; the half-second ad has to run first. The wait that
  // follows covers both the ad and the change of screen.
  EXPECT_EQ(game.Screens()->CurrentScreenId(), "levels");
  game.Wait(1.5f);
  // The flag is static, shared by all list items, and stays set for the whole play of the
  // ad-opened level. It is what must be cleared again on the way back to the list.
  EXPECT_TRUE(LevelListItem::islocked);
  EXPECT_EQ(game.Screens()->CurrentScreenId(), "game");
  game.WaitForInput();
  EXPECT_EQ(game.Progress()->CurrentLevel->levelStage, 2);
  Solve(0);
  EXPECT_EQ(game.Pref("Star_0_2"), 3);
  EXPECT_EQ(game.Pref("Mode_0"), 0);  // never written: level 1 is still the open one
  EXPECT_EQ(game.Progress()->gameModeInfors[0].currentLevel, 1);
  EXPECT_EQ(game.Pref("TotalStar_0"), 3);
  // "Next" leads back to the level list, not to a level after the ad-opened one.
  ASSERT_EQ(game.Click("NextLevel"), "");
  game.Wait(0.6f);
  EXPECT_FALSE(LevelListItem::islocked);
  EXPECT_EQ(game.Screens()->CurrentScreenId(), "levels");
  EXPECT_EQ(game.Progress()->CurrentLevel->levelStage, 2);
  EXPECT_TRUE(game.Active("Level_3")->GetComponent<LevelListItem>()->locked);
}

TEST_F(ProgressTest, ALockedLevelWithoutAnAdStaysShut) {
  // No ad can be filled here, since the constructor's setting of 0 is left as it is.
  Launch({Pack("Ad", 0, {Trivial(), Trivial()})});
  ASSERT_EQ(game.Click("Pack_0"), "");
  game.Wait(0.6f);
  ASSERT_EQ(game.Click("Level_2"), "");
  game.Wait(1.0f);
  EXPECT_EQ(game.Screens()->CurrentScreenId(), "levels");
  EXPECT_FALSE(LevelListItem::islocked);
  EXPECT_EQ(game.Active("notAvailable"), nullptr);
}

TEST_F(ProgressTest, APackOpensAtItsStarRequirement) {
  // One win at 3 stars is enough for the second pack: 0 is below its requirement of 2, and 3 is
  // above it.
  Launch({Pack("Open", 0, {Trivial()}), Pack("Shut", 2, {Trivial()})});
  ASSERT_EQ(game.Click("Pack_1"), "");
  game.Wait(0.4f);
  EXPECT_NE(game.Active("lock"), nullptr);
  EXPECT_EQ(game.Text("starHaveText"), "0");
  EXPECT_EQ(game.Screens()->CurrentScreenId(), "main");
  EXPECT_NE(game.Active("Pack_1/locked"), nullptr);
  ASSERT_EQ(game.Click("lock/Close"), "");
  game.Wait(0.4f);

  ASSERT_EQ(game.Click("Pack_0"), "");
  // Counts of exactly 1 also catch an event sent twice. The names carry the pack's own name, so
  // renaming the pack in this test changes them.
  EXPECT_EQ(Events("TJM_Open_M_Clicked"), 1);
  game.Wait(0.6f);
  ASSERT_EQ(game.Click("Level_1"), "");
  EXPECT_EQ(Events("TJM_Open_L_1_Started"), 1);
  EXPECT_EQ(Events("Started:TrafficJamMode:1"), 1);
  game.WaitForInput();
  Solve(0);
  EXPECT_EQ(Events("TJM_Open_L_1_Completed"), 1);
  EXPECT_EQ(Events("Completed:TrafficJamMode:1"), 1);
  ASSERT_EQ(game.Click("win/Back:levels"), "");
  game.Wait(0.6f);
  ASSERT_EQ(game.Click("Back:main"), "");
  game.Wait(0.6f);
  // Three stars now: the second pack is open.
  EXPECT_EQ(game.Active("Pack_1/locked"), nullptr);
  // Two packs of one level each, at 3 stars a level, make the 6.
  EXPECT_EQ(game.Text("starAllModeText"), "3/6");
  ASSERT_EQ(game.Click("Pack_1"), "");
  game.Wait(0.6f);
  EXPECT_EQ(game.Screens()->CurrentScreenId(), "levels");
  EXPECT_EQ(RedevudIziGameManager::GAME_MODE, "Shut");
}

TEST_F(ProgressTest, NextAfterAPacksLastLevelGoesToTheNextPackWithoutChangingTheChosenOne) {
  Launch({Pack("First", 0, {Trivial()}), Pack("Second", 0, {Trivial(), Trivial()})});
  game.OpenLevel(0, 1);
  Solve(0);
  EXPECT_EQ(game.Pref("Mode_0"), 0);  // the pack's last level opens nothing
  ASSERT_EQ(game.Click("NextLevel"), "");
  EXPECT_EQ(Events("TJM_First_L_0_Next_btn_click"), 1);
  game.WaitForInput();
  EXPECT_EQ(game.Progress()->CurrentLevel->gameMode, 1);
  EXPECT_EQ(game.Progress()->CurrentLevel->levelStage, 1);
  // The first pack has one level, so stage 1 of the second is number 1 + 1.
  EXPECT_EQ(game.Text("Info/levelText"), "2");  // counted through all packs
  // Next moves only the current level into the second pack. The chosen pack changes when its
  // button is clicked, so name and index still point to the first.
  EXPECT_EQ(RedevudIziGameManager::GAME_MODE, "First");
  EXPECT_EQ(game.Progress()->levelGameMode, 0);
}

TEST_F(ProgressTest, AnUnplayableLevelIsShownAsSuchAndTheGameGoesOn) {
  // Cleared before the launch, so the message checked below must come from reading these packs.
  eng::Log::ClearRecent();
  Launch({Pack("Mixed", 0, {Trivial(), Broken(), Trivial()})});
  EXPECT_TRUE(eng::Log::RecentContains("pack \"Mixed\" (0), level 2"));
  ASSERT_EQ(game.Click("Pack_0"), "");
  game.Wait(0.6f);
  EXPECT_NE(game.Active("Level_2/unplayableText"), nullptr);
  EXPECT_FALSE(game.Button("Level_2")->interactable);
  EXPECT_EQ(game.Active("Level_1/unplayableText"), nullptr);
  ASSERT_EQ(game.Click("Level_1"), "");
  game.WaitForInput();
  Solve(0);
  // The broken level cannot be solved: level 3 opens with level 2.
  EXPECT_EQ(game.Pref("Mode_0"), 3);
  ASSERT_EQ(game.Click("NextLevel"), "");
  game.WaitForInput();
  EXPECT_EQ(game.Progress()->CurrentLevel->levelStage, 3);
  EXPECT_EQ(game.Board()->blockObjsInGame.size(), 2u);
}

TEST_F(ProgressTest, StoredValuesOutOfRangeAreReadSafely) {
  // The first launch sets up the store; the odd values are then written into it and take effect
  // when the restart reads them.
  Launch({Pack("Odd", 0, {Trivial(), Trivial()})});
  eng::PlayerPrefs::SetInt("Star_0_1", 7);
  eng::PlayerPrefs::SetInt("Mode_0", -4);
  eng::PlayerPrefs::SetInt("Hint", -3);
  eng::PlayerPrefs::SetInt("TotalStar_0", -20);
  eng::Log::ClearRecent();
  game.Restart();
  game.Wait(0.5f);
  // Each value goes to the nearest allowed one: 7 stars become 3, open level -4 becomes 1, and -3
  // hints become 0.
  EXPECT_EQ(game.Progress()->AllLevels[0][0].star, 3);
  EXPECT_EQ(game.Progress()->gameModeInfors[0].currentLevel, 1);
  EXPECT_EQ(game.Boosters()->hintNumber, 0);
  // The store is corrected too, not just the value in memory.
  EXPECT_EQ(game.Pref("Hint"), 0);
  EXPECT_GE(game.Progress()->gameModeInfors[0].totalStarInMode, 0);
  EXPECT_TRUE(eng::Log::RecentContains("\"Hint\" holds -3"));
  EXPECT_TRUE(eng::Log::RecentContains("\"TotalStar_0\" holds -20"));
  ASSERT_EQ(game.Click("Pack_0"), "");
  game.Wait(0.6f);
  EXPECT_TRUE(game.Button("Level_1")->interactable);
  ASSERT_EQ(game.Click("Level_1"), "");
  game.WaitForInput();
  EXPECT_EQ(game.Screens()->CurrentScreenId(), "game");
}

// A new pack layout takes every kept level's stars, best moves and open state to its new place
// once: the totals stay, the places of new levels start afresh, and a second start changes
// nothing.
TEST_F(ProgressTest, ANewPackLayoutMovesTheSavedProgressOnce) {
  Launch({Pack("A", 0, {Trivial(), Trivial(), Trivial()}), Pack("B", 0, {Trivial(), Trivial()})});
  // Progress under the old layout: pack A has 3 + 2 stars with level 3 open, pack B has 1 star
  // with level 2 open.
  const std::pair<const char*, int> before[] = {
      {"Star_0_1", 3},    {"Move_0_1", 5}, {"Star_0_2", 2}, {"Move_0_2", 4}, {"Mode_0", 3},
      {"TotalStar_0", 5}, {"Star_1_1", 1}, {"Move_1_1", 9}, {"Mode_1", 2},   {"TotalStar_1", 1}};
  for (const auto& [key, value] : before) eng::PlayerPrefs::SetInt(key, value);
  // Marks a level with its old place, pack from 0 and stage from 1, which tells the move whose
  // saved values it takes. A plain Trivial() has no such mark and counts as new.
  auto kept = [](int pack, int stage) {
    puzzle::PackLevel l = Trivial();
    l.savedPack = pack;
    l.savedStage = stage;
    return l;
  };
  // X: A2, a new level, B1; Y: A1, A3 (open, unsolved), B2 (open, unsolved); Z: new.
  game.UsePacks({Pack("X", 0, {kept(0, 2), Trivial(), kept(1, 1)}),
                 Pack("Y", 0, {kept(0, 1), kept(0, 3), kept(1, 2)}), Pack("Z", 0, {Trivial()})},
                2);
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "first start" : "second start");
    ASSERT_EQ(game.Launch(), "");
    game.Wait(0.5f);
    // X gets A2's 2 stars and B1's 1, making 3; Y gets A1's 3. Y opens up to stage 3 because B2,
    // open before, now stands there. Moving twice would mix these up, as the old and new keys
    // overlap.
    const std::pair<const char*, int> after[] = {
        {"Star_0_1", 2},    {"Move_0_1", 4},    {"Star_0_2", 0}, {"Move_0_2", 0},
        {"Star_0_3", 1},    {"Move_0_3", 9},    {"Mode_0", 3},   {"TotalStar_0", 3},
        {"Star_1_1", 3},    {"Move_1_1", 5},    {"Star_1_2", 0}, {"Star_1_3", 0},
        {"Mode_1", 3},      {"TotalStar_1", 3}, {"Mode_2", 1},   {"TotalStar_2", 0},
        {"PuzzleLayout", 2}};
    for (const auto& [key, value] : after) EXPECT_EQ(game.Pref(key), value) << key;
    // The same 5 + 1 stars as before the move.
    EXPECT_EQ(game.Progress()->totalStarEarnAllMode, 6);
    EXPECT_EQ(game.Progress()->AllLevels[1][0].star, 3);
  }
  // A player new to the puzzle: only the layout is noted, and nothing opens.
  PuzzleGame fresh{false};
  fresh.UsePacks({Pack("X", 0, {kept(0, 2), Trivial(), kept(1, 1)})}, 2);
  ASSERT_EQ(fresh.Launch(), "");
  fresh.Wait(0.5f);
  EXPECT_EQ(fresh.Pref("PuzzleLayout"), 2);
  // HasKey is needed here because Pref gives 0 for an absent key as well as for a stored 0.
  EXPECT_FALSE(eng::PlayerPrefs::HasKey("Mode_0"));
  EXPECT_FALSE(eng::PlayerPrefs::HasKey("Star_0_2"));
  EXPECT_EQ(fresh.Progress()->gameModeInfors[0].currentLevel, 1);
}

TEST(DataInGameTest, AnAbsentOrBrokenRecordGivesTheDefaults) {
  using namespace std::string_literals;
  // Empty text counts as a valid record with defaults, while broken text fails but gives the same
  // defaults. 4294967303 is 2^32 + 7 and would wrap to a believable 7 if cut to 32 bits. The s
  // suffix keeps the NUL inside the string; without it the text would end there and pass as a good
  // record.
  struct Case {
    std::string text;
    bool ok;
    int gold, sound, music, star;
  } cases[] = {
      {"", true, 100, 1, 1, 0},
      {"[1, 2]", false, 100, 1, 1, 0},
      {"{\"goldInGame\": \"lots\"}", false, 100, 1, 1, 0},
      {"{\"goldInGame\": 7, \"starInGame\": 4}", true, 7, 1, 1, 4},
      // A stored record someone edited: too large for the field, a NUL and a second record,
      // trailing bytes.
      {"{\"goldInGame\": 4294967303}", false, 100, 1, 1, 0},
      {"{\"goldInGame\": -2147483649}", false, 100, 1, 1, 0},
      {"{\"goldInGame\": 7}\0{\"goldInGame\": 9}"s, false, 100, 1, 1, 0},
      {"{\"goldInGame\": 7} 8", false, 100, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DataInGame d;
    // Starting from a value that no case expects proves that a failed read also resets the record,
    // not only a good one.
    d.goldInGame = -1;
    EXPECT_EQ(DataInGame::FromJson(c.text, &d), c.ok);
    EXPECT_EQ(d.goldInGame, c.gold);
    EXPECT_EQ(d.sound, c.sound);
    EXPECT_EQ(d.music, c.music);
    EXPECT_EQ(d.starInGame, c.star);
    EXPECT_EQ(d.currentMasterLevel, 0);
  }
  std::string why;
  DataInGame d;
  // 1e3 equals 1000 but is still refused, because of the way it is written.
  EXPECT_FALSE(DataInGame::FromJson("{\"sound\": 1e3}", &d, &why));
  EXPECT_EQ(why, "\"sound\" is not a 32-bit integer");
  EXPECT_FALSE(DataInGame::FromJson("{\n\"sound\" 1}", &d, &why));
  // Lines and columns count from 1: on the second line the quoted name takes columns 1 to 7 and
  // the space 8, so the 1 found in place of a colon is at 9. Only the start of the message is
  // compared.
  EXPECT_EQ(why.rfind("not valid JSON: line 2, column 9", 0), 0u) << why;
}

}  // namespace
