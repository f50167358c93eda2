// Analytics texts of the level list and the home button, and the stored game record's defaults.
#include <gtest/gtest.h>

#include <string>

#include "platform/analytics_sdk.h"
#include "puzzle_play_support.h"

namespace {

using puzzle_test::LevelFromBoard;
using puzzle_test::Pack;
using puzzle_test::PuzzleGame;

puzzle::PackLevel Trivial() {
  return puzzle_test::TrivialLevel();
}

class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game.UsePacks({Pack("P", 0, {Trivial(), Trivial(), Trivial()})});
    ASSERT_EQ(game.Launch(), "");
    game.Wait(0.5f);
  }
  int Events(const std::string& name) { return platform::AnalyticsSdk::CountSinceLaunch(name); }
  PuzzleGame game{false};
};

// A click on a locked entry names the level that was current before it, and sends nothing
// while no level has been current yet.
TEST_F(EventsTest, AStartedEventNamesTheCurrentLevelEvenForALockedEntry) {
  ASSERT_EQ(game.Click("Pack_0"), "");
  game.Wait(0.6f);
  ASSERT_EQ(game.Click("Level_3"), "");  // locked, no ad to be had
  EXPECT_EQ(Events("TJM_P_L_3_Started"), 0);
  EXPECT_EQ(Events("TJM_P_L_1_Started"), 0);
  ASSERT_EQ(game.Click("Level_1"), "");
  EXPECT_EQ(Events("TJM_P_L_1_Started"), 1);
  game.WaitForInput();
  game.Screens()->Back("levels");
  game.Wait(0.6f);
  ASSERT_EQ(game.Click("Level_3"), "");
  EXPECT_EQ(game.Screens()->CurrentScreenId(), "levels");
  EXPECT_EQ(Events("TJM_P_L_3_Started"), 0);
  EXPECT_EQ(Events("TJM_P_L_1_Started"), 2);
}

TEST_F(EventsTest, TheHomeButtonNamesThePackAndTheLevelLastPlayed) {
  game.OpenLevel(0, 1);
  game.Screens()->Back("levels");
  game.Wait(0.6f);
  game.Screens()->Back("main");
  game.Wait(0.6f);
  ASSERT_EQ(game.Click("BackToHome"), "");
  EXPECT_EQ(Events("TJM_P_L_1_Home_btn_click"), 1);
}

TEST(DataInGameTest, AnAbsentOrBrokenRecordGivesTheDefaults) {
  using namespace std::string_literals;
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
  EXPECT_FALSE(DataInGame::FromJson("{\"sound\": 1e3}", &d, &why));
  EXPECT_EQ(why, "\"sound\" is not a 32-bit integer");
  EXPECT_FALSE(DataInGame::FromJson("{\n\"sound\" 1}", &d, &why));
  EXPECT_EQ(why.rfind("not valid JSON: line 2, column 9", 0), 0u) << why;
}

}  // namespace
