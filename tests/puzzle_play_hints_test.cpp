// Hints, boosters and undo: the hint stock and its ad refill, the demonstration with its shadow
// and hand, rejected moves, undo counting as a move, and replay.
#include <gtest/gtest.h>

#include "puzzle/game/hand_move.h"
#include "puzzle_play_support.h"

namespace {

using puzzle_test::LevelFromBoard;
using puzzle_test::Pack;
using puzzle_test::PuzzleGame;

// The two-block level: the vertical block in column 2 (rows 1 to 3) stands in the main block's
// way; the solution moves it down one row, then the main block out.
puzzle::PackLevel TwoStepLevel() {
  puzzle::PackLevel l;
  l.data = R"({"private_ad":[{"blockMain":true,"x":0,"y":3,"width":2,"height":1},)"
           R"({"blockMain":false,"x":2,"y":1,"width":1,"height":3},)"
           R"({"blockMain":false,"x":0,"y":0,"width":1,"height":1}]})";
  l.hintData =
      R"({"private_ad":[{"blockIndex":1,"numberMove":-1},{"blockIndex":0,"numberMove":4}]})";
  return l;
}

// A free 2-cell block on the bottom row and a hint list that only moves it (so the
// demonstration runs to its end instead of ending in a win).
puzzle::PackLevel SlideLevel() {
  return puzzle_test::TrivialLevel({{1, 1}, {1, 2}});
}

class HintTest : public ::testing::Test {
 protected:
  void Start(puzzle::PackLevel level) {
    game.UsePacks({Pack("Test", 0, {std::move(level)})});
    ASSERT_EQ(game.Launch(), "");
    game.Wait(0.5f);
    game.OpenLevel(0, 1);
  }
  bool Dimmed(const std::string& block) {
    BlockObj* b = game.Block(block);
    return b && b->fadeObj->activeSelf() && !b->boxsObj->activeSelf();
  }
  PuzzleGame game;
};

TEST_F(HintTest, TheStockStartsAtTwoAndAnAdRefillsItWithoutADemonstration) {
  platform::Settings::SetNumber("ads.rewarded.fill", 1);
  platform::Settings::SetNumber("ads.rewarded.duration", 0.5);
  Start(TwoStepLevel());
  EXPECT_EQ(game.Text("hintText"), "2");
  ASSERT_EQ(game.Click("OnEventHint"), "");
  EXPECT_EQ(game.Text("hintText"), "1");
  EXPECT_TRUE(game.Board()->isHint);
  ASSERT_EQ(game.Click("OnEventHint"), "");
  EXPECT_EQ(game.Text("hintText"), "AD");
  EXPECT_EQ(game.Pref("Hint"), 0);

  // Let the demonstration go; then the empty stock asks for an ad.
  game.Board()->FinishHintGame();
  game.WaitForInput();
  ASSERT_EQ(game.Click("OnEventHint"), "");
  game.Wait(2.0f);
  EXPECT_EQ(game.Text("hintText"), "2");
  EXPECT_EQ(game.Pref("Hint"), 2);
  EXPECT_FALSE(game.Board()->isHint);
  EXPECT_EQ(game.Active("notAvailable"), nullptr);
}

TEST_F(HintTest, AnEmptyStockWithoutAnAdShowsNotAvailable) {
  Start(TwoStepLevel());
  game.Boosters()->AddHint(-2);
  EXPECT_EQ(game.Text("hintText"), "AD");
  ASSERT_EQ(game.Click("OnEventHint"), "");
  game.Frames(3);
  EXPECT_NE(game.Active("notAvailable"), nullptr);
  EXPECT_EQ(game.Boosters()->hintNumber, 0);
  EXPECT_FALSE(game.Board()->isHint);
}

TEST_F(HintTest, AHintReplaysTheLevelAndShowsTheFirstStep) {
  Start(TwoStepLevel());
  ASSERT_EQ(game.Drag("Block_1", 2.0f), "");  // up two rows
  game.Frames(1);
  ASSERT_EQ(game.Progress()->move, 1);
  ASSERT_EQ(game.Click("OnEventHint"), "");
  auto* pm = game.Board();
  EXPECT_EQ(game.At("Block_1"), glm::vec2(2, 1));
  EXPECT_EQ(game.Text("moveText"), "0");
  EXPECT_TRUE(pm->undoActions.empty());
  EXPECT_TRUE(pm->isHint);
  EXPECT_EQ(pm->countHint, 0);
  // Only the hinted block can be touched; its shadow marks where the step ends.
  EXPECT_TRUE(Dimmed("Block_0"));
  EXPECT_FALSE(Dimmed("Block_1"));
  BlockObj* shadow = game.Block("Block_Shadow_Block_1");
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(glm::vec2(shadow->position()), glm::vec2(2, 0));
  EXPECT_TRUE(shadow->hintObj->activeSelf());
  EXPECT_FALSE(shadow->boxsObj->activeSelf());
  EXPECT_FALSE(shadow->image->gameObject()->activeSelf());
  // Replay and undo are off; input stays on.
  EXPECT_FALSE(pm->buttonsInGame[1]->interactable);
  EXPECT_FALSE(pm->buttonsInGame[2]->interactable);
  EXPECT_TRUE(pm->isMoveBeginGame);
  // The hand runs from the block toward the shadow, and back to the block.
  ASSERT_NE(HandMove::instance, nullptr);
  EXPECT_TRUE(HandMove::instance->isUpdate);
  EXPECT_EQ(HandMove::instance->from, glm::vec3(2, 1, 0));
  EXPECT_EQ(HandMove::instance->to, glm::vec3(2, 0, 0));
  float lowest = 9.0f;
  for (int i = 0; i < 240; ++i) {
    game.Frames(1);
    lowest = std::min(lowest, HandMove::instance->position().y);
  }
  EXPECT_LE(lowest, 0.5f + 0.1f);
  EXPECT_GE(HandMove::instance->position().y, 0.5f);
}

TEST_F(HintTest, AMoveOffTheShadowIsTakenBackButStillCounted) {
  Start(TwoStepLevel());
  ASSERT_EQ(game.Click("OnEventHint"), "");
  auto* pm = game.Board();
  ASSERT_EQ(game.Drag("Block_1", 1.0f), "");  // up instead of down
  game.Frames(1);
  EXPECT_EQ(game.At("Block_1"), glm::vec2(2, 1));
  EXPECT_EQ(game.Text("moveText"), "1");
  EXPECT_EQ(pm->undoActions.size(), 1u);
  EXPECT_FALSE(pm->buttonsInGame[2]->interactable);  // no undo during a demonstration
  EXPECT_EQ(pm->countHint, 0);
  EXPECT_NE(game.Block("Block_Shadow_Block_1"), nullptr);

  // The shown move advances to step 1: the main block, whose shadow is four cells on.
  ASSERT_EQ(game.Drag("Block_1", -1.0f), "");
  game.Frames(1);
  EXPECT_EQ(pm->countHint, 1);
  EXPECT_EQ(game.Text("moveText"), "2");
  EXPECT_FALSE(Dimmed("Block_0"));
  EXPECT_TRUE(Dimmed("Block_1"));
  EXPECT_EQ(glm::vec2(game.Block("Block_Shadow_Block_0")->position()), glm::vec2(4, 3));
  EXPECT_EQ(game.Active("Block_Shadow_Block_1"), nullptr);
}

TEST_F(HintTest, AFlickLengthTapDuringADemonstrationSettlesAtOnce) {
  Start(TwoStepLevel());
  ASSERT_EQ(game.Click("OnEventHint"), "");
  ASSERT_EQ(game.Drag("Block_1", -0.4f, 0.2f), "");
  auto* pm = game.Board();
  EXPECT_FALSE(pm->triggerAutoMoveBlock);
  EXPECT_FALSE(game.Block("Block_1")->gliding());
  EXPECT_EQ(pm->selectedBlock, nullptr);
  // 0.4 cells down from row 1: truncated row 0 counts a move, rounded row 1 is off the shadow.
  EXPECT_EQ(game.At("Block_1"), glm::vec2(2, 1));
  EXPECT_EQ(game.Progress()->move, 1);
}

TEST_F(HintTest, ADemonstrationRunsToItsEnd) {
  Start(SlideLevel());
  ASSERT_EQ(game.Click("OnEventHint"), "");
  auto* pm = game.Board();
  ASSERT_EQ(game.Drag("Block_1", 1.0f), "");
  game.Frames(1);
  EXPECT_EQ(pm->countHint, 1);
  EXPECT_EQ(glm::vec2(game.Block("Block_Shadow_Block_1")->position()), glm::vec2(3, 0));
  ASSERT_EQ(game.Drag("Block_1", 2.0f), "");
  game.Frames(1);
  EXPECT_FALSE(pm->isHint);
  EXPECT_FALSE(Dimmed("Block_0"));
  EXPECT_FALSE(Dimmed("Block_1"));
  for (eng::Button* b : pm->buttonsInGame) EXPECT_TRUE(b->interactable);
  EXPECT_EQ(game.Active("Block_Shadow_Block_1"), nullptr);
  EXPECT_FALSE(HandMove::instance->isUpdate);
  EXPECT_EQ(HandMove::instance->position().x, HandMove::kParked);
  EXPECT_EQ(game.At("Block_1"), glm::vec2(3, 0));
  EXPECT_EQ(game.Progress()->move, 2);
}

TEST_F(HintTest, AnotherHintDuringADemonstrationCostsAHintAndStartsOver) {
  Start(SlideLevel());
  ASSERT_EQ(game.Click("OnEventHint"), "");
  ASSERT_EQ(game.Drag("Block_1", 1.0f), "");
  game.Frames(1);
  ASSERT_EQ(game.Board()->countHint, 1);
  ASSERT_EQ(game.Click("OnEventHint"), "");
  EXPECT_EQ(game.Text("hintText"), "AD");
  EXPECT_EQ(game.Board()->countHint, 0);
  EXPECT_EQ(game.At("Block_1"), glm::vec2(0, 0));
  EXPECT_EQ(game.Text("moveText"), "0");
  EXPECT_EQ(glm::vec2(game.Block("Block_Shadow_Block_1")->position()), glm::vec2(1, 0));
}

TEST_F(HintTest, UndoTakesBackEachMoveAndCountsAsOne) {
  Start(SlideLevel());
  auto* pm = game.Board();
  ASSERT_EQ(game.Drag("Block_1", 1.0f), "");
  ASSERT_EQ(game.Drag("Block_1", 2.0f), "");
  ASSERT_EQ(game.Drag("Block_0", 1.0f), "");
  game.Frames(1);
  EXPECT_EQ(game.At("Block_1"), glm::vec2(3, 0));
  EXPECT_EQ(game.At("Block_0"), glm::vec2(1, 3));
  EXPECT_TRUE(game.Button("OnEventUndo")->interactable);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(game.Click("OnEventUndo"), "") << i;
  EXPECT_EQ(game.At("Block_1"), glm::vec2(0, 0));
  EXPECT_EQ(game.At("Block_0"), glm::vec2(0, 3));
  EXPECT_EQ(game.Text("moveText"), "6");
  EXPECT_FALSE(game.Button("OnEventUndo")->interactable);
  EXPECT_TRUE(pm->undoActions.empty());
  // Undo with nothing to take back changes nothing.
  pm->UndoGame();
  EXPECT_EQ(game.Progress()->move, 6);
  // The grid follows the undone blocks: the bottom row is free again up to column 4.
  EXPECT_EQ(game.Block("Block_1")->PointCanMoveInLine(true), 4);
}

TEST_F(HintTest, ReplayPutsTheLevelBackAndRestartsTheCount) {
  Start(SlideLevel());
  ASSERT_EQ(game.Drag("Block_1", 3.0f), "");
  game.Frames(1);
  ASSERT_EQ(game.Progress()->move, 1);
  ASSERT_EQ(game.Click("OnEventReplay"), "");
  EXPECT_EQ(game.At("Block_1"), glm::vec2(0, 0));
  EXPECT_EQ(game.Text("moveText"), "0");
  EXPECT_TRUE(game.Board()->undoActions.empty());
  EXPECT_FALSE(game.Board()->isMoveBeginGame);
  game.WaitForInput();
  // The start delay switches every button on again, the undo button too.
  for (eng::Button* b : game.Board()->buttonsInGame) EXPECT_TRUE(b->interactable);
}

}  // namespace
