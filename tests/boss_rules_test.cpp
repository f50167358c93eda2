// The boss levels' and the revive offer's rules, and the boss records of the level file.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "driving/model/boss_rules.h"
#include "driving/model/car_catalog.h"
#include "driving/model/level_file.h"
#include "support/test_files.h"

namespace {

using nlohmann::json;

// Level numbers 2 to 10 go in pairs, and current counts only outside that range: 4 plays boss
// level 1 whatever it was, while 11 with current 2 stays at 2.
TEST(BossRules, TheLevelNumberPicksTheBossLevel) {
  struct Row {
    int levelNumber, current, want;
  };
  // 1 or less and above 10 keep the manager's own value; 2 plays 0, 3 and 4 play 1, ...
  const Row rows[] = {{-3, 0, 0}, {0, 0, 0}, {1, 0, 0},  {1, 3, 3},  {2, 3, 0},
                      {3, 0, 1},  {4, 0, 1}, {5, 0, 2},  {6, 0, 2},  {7, 0, 3},
                      {8, 0, 3},  {9, 0, 4}, {10, 0, 4}, {11, 2, 2}, {40, 1, 1}};
  for (const Row& r : rows)
    EXPECT_EQ(driving::BossLevelFor(r.levelNumber, r.current), r.want)
        << "levelNumber " << r.levelNumber << ", current " << r.current;
  // The level number the pro-plaza level before each boss level leaves: it picks that boss.
  for (int boss = 0; boss < driving::kBossLevels; ++boss) {
    // Two level numbers lead to each later boss level, 3 and 4 to boss level 1 for instance, and
    // the odd one must come back. Boss level 0 gets its number from the range that keeps the
    // current value, so the round trip below holds for it because current is passed as 0.
    const int n = driving::LevelNumberForBossLevel(boss);
    EXPECT_EQ(n % 2, 1) << boss;
    EXPECT_EQ(driving::BossLevelFor(n, 0), boss) << boss;
  }
}

TEST(BossRules, ProgressRisesOnlyForTheLevelReachedAndNotPastTheLast) {
  struct Row {
    int stored, completed, want;
  };
  // Progress goes up by one when completed equals stored and the result is still a valid index.
  // With 5 levels the last index is 4, so 4 completed at 4 stays 4 instead of becoming 5.
  const Row rows[] = {
      {0, 0, 1},  // the first boss level
      {2, 2, 3},  // the one reached
      {3, 1, 3},  // an earlier one played again
      {2, 3, 2},  // a later one (picked by level number) raises nothing
      {4, 4, 4},  // the last one
  };
  for (const Row& r : rows)
    EXPECT_EQ(driving::RaisedBossProgress(r.stored, r.completed, 5), r.want)
        << r.stored << " " << r.completed;
}

TEST(BossRules, PanelsAndEventNames) {
  // Boss levels 0 to 3 share one completion panel; the last one has its own.
  for (int b = 0; b < 4; ++b) EXPECT_EQ(driving::BossCompletionPanel(b), 2) << b;
  EXPECT_EQ(driving::BossCompletionPanel(4), 5);
  // Event names count from 1 while the code's indices count from 0, so index 0 is reported as 1
  // and index 4 as 5.
  EXPECT_EQ(driving::BossEventName(0, "_Completed"), "1_Completed");
  EXPECT_EQ(driving::BossEventName(4, "_Next_btn_click"), "5_Next_btn_click");
  // The flag chooses the source of the name: true uses the boss index alone (2 gives 3), false
  // uses the prefix with the other index (7 gives proPlaza_L8).
  EXPECT_EQ(driving::ReviveEventName(true, 2, "proPlaza_L", 7, "_Revive"), "3_Revive");
  EXPECT_EQ(driving::ReviveEventName(false, 2, "proPlaza_L", 7, "_Failed_By_Health"),
            "proPlaza_L8_Failed_By_Health");
  EXPECT_EQ(driving::ReviveEventName(false, 0, "", 0, "_Revive"), "");
}

TEST(BossRules, InterstitialsNeedBothSwitchesAndAReadyAd) {
  struct Row {
    int master, own;
    bool ready, show;
  };
  // A switch is on only at exactly 1. The rows with a 2 would fail if the rule tested for any
  // non-zero value.
  const Row rows[] = {{1, 1, true, true},   {0, 1, true, false}, {1, 0, true, false},
                      {1, 1, false, false}, {2, 1, true, false}, {1, 2, true, false}};
  for (const Row& r : rows) {
    const auto done = driving::BossCompletionInterstitial(r.master, r.own, 4.0f, r.ready);
    EXPECT_EQ(done.show, r.show) << r.master << r.own << r.ready;
    // The configured 4 seconds get 0.1 added after a completion and 0.15 after a declined revive.
    // A plan that shows nothing has a delay of 0.
    EXPECT_FLOAT_EQ(done.delay, r.show ? 4.1f : 0.0f);
    const auto decline = driving::ReviveDeclinePlan(r.master, r.own, 4.0f, r.ready);
    EXPECT_EQ(decline.show, r.show) << r.master << r.own << r.ready;
    EXPECT_FLOAT_EQ(decline.delay, r.show ? 4.15f : 0.0f);
  }
}

// ---------------------------------------------------------------- the level file

using test_support::ReadFile;

using test_support::Cars;

// Parses the file anew on each call, so an edit made by one case never reaches the next.
json Fixture() {
  return json::parse(ReadFile(std::string(TIGHTSPOT_TEST_DIR) + "/play/fixtures/boss_levels.json"));
}

// Goes through text so that an edited document takes the loader's whole parsing path. The name
// b.json is what the expected messages begin with. Errors come back joined, one to a line, so a
// clean load gives an empty string.
std::string Load(const json& j, driving::LevelFile* out) {
  std::vector<std::string> errors;
  driving::LoadLevelText(j.dump(), "b.json", Cars(), out, &errors);
  std::string s;
  for (const auto& e : errors) s += e + "\n";
  return s;
}

TEST(BossLevelFile, BossLevelsLoadWithTheirRespawnPointsAndPanelFill) {
  driving::LevelFile f;
  ASSERT_EQ(Load(Fixture(), &f), "");
  const driving::ModeLevels* boss = f.Mode(driving::ModeRoot::BossMode);
  // These two checks assert rather than expect, because the lines after them dereference the
  // pointer and index into the levels.
  ASSERT_NE(boss, nullptr);
  ASSERT_EQ(boss->levels.size(), 5u);
  EXPECT_FLOAT_EQ(boss->fillDuration, 0.5f);
  EXPECT_FLOAT_EQ(boss->levels[0].details.timer, 8.0f);
  EXPECT_EQ(boss->levels[2].details.tasks[0].ReSpawnPos, "B3_Respawn");
  // The shipped file has its five boss levels too.
  driving::LevelFile shipped;
  std::vector<std::string> errors;
  ASSERT_TRUE(driving::LoadLevelFile(driving::DefaultLevelFilePath(7), Cars(), &shipped, &errors))
      << (errors.empty() ? "" : errors[0]);
  ASSERT_NE(shipped.Mode(driving::ModeRoot::BossMode), nullptr);
  EXPECT_EQ(shipped.Mode(driving::ModeRoot::BossMode)->levels.size(), 5u);
}

// Each case breaks one thing in a fresh copy of the fixture, then looks for the message and for an
// empty result.
TEST(BossLevelFile, BadBossRecordsAreRefusedWithPathAndReason) {
  const std::string B = "b.json: modes.BossMode";
  struct Case {
    const char* what;
    std::function<void(json&)> edit;
    // Matched as a part of the error text, so a case may give only the path, as the fillDuration
    // one does, and leave the reason open.
    std::string says;
  };
  // The explicit reference return matters: with a deduced type the lambda would return a copy, and
  // the edits would never reach the document being loaded.
  auto task = [](json& j, int level) -> json& {
    return j["modes"]["BossMode"]["levels"][level]["tasks"][0];
  };
  const std::vector<Case> cases = {
      {"a driven boss task without its respawn point",
       [&](json& j) { task(j, 1).erase("ReSpawnPos"); },
       B + ".levels[1].tasks[0].ReSpawnPos: is missing: the respawn button of a boss level puts "
           "it there"},
      {"a respawn point that is a bay", [&](json& j) { task(j, 0)["ReSpawnPos"] = "B1_Bay"; },
       B + ".levels[0].tasks[0].ReSpawnPos: \"B1_Bay\" is a bay, not a start point"},
      {"a respawn point nobody names", [&](json& j) { task(j, 3)["ReSpawnPos"] = "Nowhere"; },
       B + ".levels[3].tasks[0].ReSpawnPos: no object named \"Nowhere\""},
      {"a respawn point outside the boss levels",
       [](json& j) {
         // Replaces the whole task list with a single task, so the misplaced respawn point is at
         // index 0, as the expected path says.
         j["modes"]["ProPlazaMode"]["levels"][0]["tasks"] =
             json::array({{{"isParking", false}, {"ReSpawnPos", "X"}, {"objective", ""}}});
       },
       "b.json: modes.ProPlazaMode.levels[0].tasks[0].ReSpawnPos: only a boss level's task "
       "(BossMode) has a respawn point"},
      {"a boss panel on another root",
       [](json& j) { j["modes"]["ProPlazaMode"]["fillDuration"] = 1; },
       "b.json: modes.ProPlazaMode.fillDuration: only the BossMode root has a boss panel"},
      {"a fill that is no duration", [](json& j) { j["modes"]["BossMode"]["fillDuration"] = 0; },
       B + ".fillDuration: "},
      {"too few boss levels", [](json& j) { j["modes"]["BossMode"]["levels"].erase(4); },
       B + ".levels: holds 4 boss levels; the boss table plays boss levels 0..4 (after pro-plaza "
           "levels 1, 3, 5, 7 and 9), so BossMode holds none or 5"},
  };
  for (const Case& c : cases) {
    json j = Fixture();
    c.edit(j);
    driving::LevelFile f;
    const std::string errors = Load(j, &f);
    EXPECT_NE(errors.find(c.says), std::string::npos) << c.what << "\n" << errors;
    // One bad record discards the whole file: the modes that were fine are not kept either.
    EXPECT_TRUE(f.modes.empty()) << c.what;
  }
  // No boss levels at all is a scene without boss levels, not a fault.
  json none = Fixture();
  // The count may be 0 or 5 and nothing between, which is why the case above with 4 is refused and
  // this one loads.
  none["modes"]["BossMode"]["levels"] = json::array();
  driving::LevelFile f;
  EXPECT_EQ(Load(none, &f), "");
}

}  // namespace
