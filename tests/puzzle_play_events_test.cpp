// Analytics events of the puzzle's level list and home button: which level each one names.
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

}  // namespace
