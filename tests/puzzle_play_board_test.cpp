// Board play: placing a level, the reachable range, drags and flicks, snapping, the move count
// and the win, all driven through the UI's pointer path as a player's finger would.
#include <gtest/gtest.h>

#include "puzzle_play_support.h"

namespace {

using puzzle_test::LevelFromBoard;
using puzzle_test::Pack;
using puzzle_test::PuzzleGame;

// Board strings run from the top row (y = 5) down; the exit row y = 3 is the third line.
const char* kOpenRow =  // main block alone; a 2-cell block on the empty bottom row
    "oooooo"
    "oooooo"
    "AAoooo"
    "oooooo"
    "oooooo"
    "BBoooo";

class BoardTest : public ::testing::Test {
 protected:
  // Launches on a pack of these levels and opens level 1.
  void Start(const std::vector<puzzle::PackLevel>& levels) {
    game.UsePacks({Pack("Test", 0, levels)});
    ASSERT_EQ(game.Launch(), "");
    game.Wait(0.5f);
    game.OpenLevel(0, 1);
  }
  // Starts level `stage` of the pack on the board, as the next-level step does after a win
  // (which has switched the blocks off).
  void Play(int stage) {
    game.Board()->HideAllBlock();
    auto* gm = game.Progress();
    gm->CurrentLevel = &gm->AllLevels[0][stage - 1];
    gm->CurrentLevel->Load();
    gm->PlayGame();
    game.Board()->PlayGame(0.06f);
    game.WaitForInput();
  }
  int Moves() { return game.Progress()->move; }
  PuzzleGame game;
};

TEST_F(BoardTest, PlacesEveryElementButTheLastAndClampsCoordinatesInTheRecord) {
  // Element 0 says it is not the main block, and the 2-cell block says y 9.
  std::string data = R"({"private_ad":[{"blockMain":false,"x":0,"y":3,"width":2,"height":1},)"
                     R"({"x":4,"y":9,"width":2,"height":1},{"x":1,"y":0,"width":1,"height":2}]})";
  puzzle::PackLevel level;
  level.data = data;
  level.hintData = R"({"private_ad":[{"blockIndex":0,"numberMove":4}]})";
  Start({level});
  auto* pm = game.Board();
  ASSERT_EQ(pm->blockObjsInGame.size(), 2u);
  EXPECT_TRUE(pm->blockObjsInGame[0]->blockSpecial);
  EXPECT_EQ(game.At("Block_1"), glm::vec2(4, 5));
  auto& records = game.Progress()->CurrentLevel->levelData.blockInfors;
  EXPECT_TRUE(records[0].blockMain);
  EXPECT_EQ(records[1].y, 5);
  EXPECT_EQ(game.Active("Block_2"), nullptr);
  // The element count (3) sets the start delay: 3 / 1.7 x 0.45 s.
  EXPECT_NEAR(PlayingManager::StartDelay(3), 0.794f, 0.001f);
  EXPECT_NEAR(PlayingManager::StartDelay(9), 2.382f, 0.001f);
}

TEST_F(BoardTest, ReachableRangeFollowsTheGridAtTouchDown) {
  struct Case {
    const char* board;
    const char* block;
    int min, max;
  } cases[] = {
      // A horizontal 2-cell block at column 0 of an empty row reaches column 4, a 3-cell one 3.
      {kOpenRow, "Block_1", 0, 4},
      {"oooooo"
       "oooooo"
       "AAoooo"
       "oooooo"
       "oooooo"
       "BBBooo",
       "Block_1", 0, 3},
      // A vertical block right below another cannot move up: its upper limit is its own row.
      {"oooooo"
       "ooooCo"
       "AAooCo"
       "ooooBo"
       "ooooBo"
       "oooooo",
       "Block_2", 0, 1},
      {"oooooo"
       "ooooCo"
       "AAooCo"
       "ooooBo"
       "ooooBo"
       "oooooo",
       "Block_1", 3, 4},
      // Against the right edge; and the main block stopped by a block in the exit row.
      {"oooooo"
       "oooooo"
       "AAoooo"
       "oooooo"
       "oooooo"
       "ooooBB",
       "Block_1", 0, 4},
      {"oooooo"
       "oooooo"
       "oAAooB"
       "oooooB"
       "oooooo"
       "oooooo",
       "Block_0", 0, 3},
  };
  std::vector<puzzle::PackLevel> levels;
  for (auto& c : cases) levels.push_back(LevelFromBoard(c.board, {{0, 1}}));
  Start(levels);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    if (i > 0) Play(static_cast<int>(i) + 1);
    BlockObj* b = game.Block(cases[i].block);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->PointCanMoveInLine(false), cases[i].min);
    EXPECT_EQ(b->PointCanMoveInLine(true), cases[i].max);
  }
}

TEST_F(BoardTest, ReleaseTimingDecidesBetweenSettlingAndAFlick) {
  struct Case {
    float cells, seconds;
    bool flick;
    float x;  // where the block ends
    int moves;
  } cases[] = {
      {0.4f, 0.05f, false, 0.0f, 0},  // let go at once: snaps back, nothing counted
      {0.4f, 0.2f, true, 1.0f, 1},    // a flick: 0.4 + 0.4 = 0.8, rounded to 1
      {3.0f, 0.2f, true, 4.0f, 1},    // a flick past the free range stops at its end
      {2.4f, 0.5f, false, 2.0f, 1},   // a slow drag settles where it is let go
  };
  Start({LevelFromBoard(kOpenRow, {{0, 1}})});
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    if (i > 0) Play(1);
    const Case& c = cases[i];
    ASSERT_EQ(game.Drag("Block_1", c.cells, c.seconds), "");
    auto* pm = game.Board();
    EXPECT_EQ(pm->triggerAutoMoveBlock, c.flick);
    EXPECT_EQ(game.Block("Block_1")->gliding(), c.flick);
    if (!c.flick) {
      EXPECT_EQ(pm->selectedBlock, nullptr);
      EXPECT_EQ(game.At("Block_1").x, c.x);
    }
    game.Wait(0.35f);  // the 0.3 s glide, then the settling frame
    EXPECT_FALSE(pm->triggerAutoMoveBlock);
    EXPECT_EQ(game.At("Block_1"), glm::vec2(c.x, 0.0f));
    EXPECT_EQ(Moves(), c.moves);
    EXPECT_EQ(game.Text("moveText"), std::to_string(c.moves));
  }
}

TEST_F(BoardTest, TruncationCountsAndRoundingPlaces) {
  struct Case {
    const char* board;
    float cells;
    float x;
    int moves;
  } cases[] = {
      // 0.6 to the right: lands one cell over, but its truncated cell did not change.
      {kOpenRow, 0.6f, 1.0f, 0},
      // 0.3 to the left from column 1: counts a move and lands back on its start cell.
      {"oooooo"
       "oooooo"
       "AAoooo"
       "oooooo"
       "oooooo"
       "oBBooo",
       -0.3f, 1.0f, 1},
      {kOpenRow, 2.5f, 2.0f, 1},  // halves go to the even neighbour
      {kOpenRow, 3.5f, 4.0f, 1},
  };
  std::vector<puzzle::PackLevel> levels;
  for (auto& c : cases) levels.push_back(LevelFromBoard(c.board, {{0, 1}}));
  Start(levels);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    if (i > 0) Play(static_cast<int>(i) + 1);
    ASSERT_EQ(game.Drag("Block_1", cases[i].cells, 0.5f), "");
    game.Frames(2);
    EXPECT_EQ(game.At("Block_1").x, cases[i].x);
    EXPECT_EQ(Moves(), cases[i].moves);
    EXPECT_EQ(game.Board()->undoActions.size(), static_cast<size_t>(cases[i].moves));
  }
}

TEST_F(BoardTest, AWinningDragWinsAtColumnTwoAndCountsNoMove) {
  Start({LevelFromBoard(kOpenRow, {{0, 4}})});
  auto* pm = game.Board();
  // Half a drag: the main block passes column 2 on a clear row and wins at once.
  ASSERT_EQ(game.Drag("Block_0", 2.2f, 0.5f), "");
  EXPECT_TRUE(pm->isWinGame);
  EXPECT_EQ(pm->selectedBlock, nullptr);
  EXPECT_EQ(Moves(), 0);
  EXPECT_EQ(game.Text("moveText"), "0");
  EXPECT_FALSE(pm->arrowImage->activeSelf());
  // The main block glides out toward (8, 3); a second later the win flow starts.
  game.Wait(0.5f);
  EXPECT_GT(pm->blockObjsInGame[0]->position().x, 4.0f);
  EXPECT_EQ(game.Active("win"), nullptr);
  game.Wait(0.6f);
  EXPECT_NE(game.Active("win"), nullptr);
  EXPECT_FALSE(pm->blockObjsInGame[0]->gameObject()->activeSelf());
  for (eng::Button* b : pm->buttonsInGame) EXPECT_FALSE(b->interactable);
}

TEST_F(BoardTest, DropsAtColumnFourAndThree) {
  // The main block starts on the exit cells themselves, so no drag wins on the way.
  const char* atExit =
      "oooooo"
      "oooooo"
      "ooooAA"
      "oooooo"
      "oooooo"
      "oooooo";
  struct Case {
    float cells;
    bool wins;
    int moves;
  } cases[] = {
      {0.0f, false, 0},   // left at column 4, covering both exit cells: no win
      {-1.0f, true, 1},   // dropped at column 3 with column 5 free: wins after the move counts
      {-2.0f, true, 1},   // dropped at column 2: both exit cells free
      {-3.0f, false, 1},  // column 1 is short of the exit
  };
  Start({LevelFromBoard(atExit, {{0, -1}}, false)});
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    if (i > 0) Play(1);
    ASSERT_EQ(game.Drag("Block_0", cases[i].cells, 0.5f), "");
    game.Frames(1);
    EXPECT_EQ(game.Board()->isWinGame, cases[i].wins);
    EXPECT_EQ(Moves(), cases[i].moves);
    game.Wait(1.2f);
    EXPECT_EQ(game.Active("win") != nullptr, cases[i].wins);
    if (auto* pm = PopupManager::Instance()) pm->HideAllPopup();
    game.Wait(0.4f);
  }
}

TEST_F(BoardTest, AMainBlockLeftClearWinsTheNextTimeItIsTouched) {
  // Main at column 2, its way out blocked by a vertical block in column 4.
  const char* board =
      "oooooo"
      "ooooBo"
      "ooAABo"
      "oooooo"
      "oooooo"
      "oooooo";
  Start({LevelFromBoard(board, {{1, 1}, {0, 2}}, false)});
  ASSERT_EQ(game.Drag("Block_1", 1.0f), "");
  game.Frames(1);
  EXPECT_FALSE(game.Board()->isWinGame);
  EXPECT_EQ(Moves(), 1);
  ASSERT_EQ(game.Drag("Block_0", 0.0f, 0.05f), "");  // a touch without a move
  EXPECT_TRUE(game.Board()->isWinGame);
  EXPECT_EQ(Moves(), 1);
}

TEST_F(BoardTest, TheNextLevelStartsOnAnEmptyGrid) {
  // Level 1 fills cells (2, 0) and (3, 0); level 2 has them empty.
  Start({LevelFromBoard("oooooo"
                        "oooooo"
                        "AAoooo"
                        "oooooo"
                        "oooooo"
                        "ooBBoo",
                        {{0, 4}}),
         LevelFromBoard(kOpenRow, {{0, 4}})});
  ASSERT_EQ(game.Drag("Block_0", 4.0f), "");
  game.Wait(1.2f);
  ASSERT_NE(game.Active("win"), nullptr);
  ASSERT_EQ(game.Click("NextLevel"), "");
  game.WaitForInput();
  EXPECT_EQ(game.Progress()->CurrentLevel->levelStage, 2);
  EXPECT_EQ(game.Block("Block_1")->PointCanMoveInLine(true), 4);
  ASSERT_EQ(game.Drag("Block_1", 3.0f), "");
  game.Frames(1);
  EXPECT_EQ(game.At("Block_1"), glm::vec2(3, 0));
  EXPECT_EQ(Moves(), 1);
}

TEST_F(BoardTest, InputWaitsForTheStartDelayAndThePause) {
  Start({LevelFromBoard(kOpenRow, {{0, 4}})});
  auto* pm = game.Board();
  ASSERT_EQ(game.Click("OnEventReplay"), "");
  EXPECT_FALSE(pm->isMoveBeginGame);
  EXPECT_FALSE(game.Button("OnEventHint")->interactable);
  ASSERT_EQ(game.Drag("Block_1", 2.0f), "");
  EXPECT_EQ(game.At("Block_1"), glm::vec2(0, 0));  // not taken
  game.WaitForInput();
  EXPECT_TRUE(game.Button("OnEventHint")->interactable);

  ASSERT_EQ(game.Click("OnEventPause:true"), "");
  EXPECT_TRUE(pm->isPause);
  game.Wait(0.5f);
  EXPECT_NE(game.Drag("Block_1", 2.0f), "");  // the pause popup covers the board
  // A press that reaches the board all the same is ignored while paused.
  BlockObj* b = game.Block("Block_1");
  pm->PointerDown(b, b->boxs[0]->GetComponent<eng::RectTransform>()->WorldRect().center());
  game.Frames(1);
  EXPECT_EQ(pm->selectedBlock, nullptr);
  ASSERT_EQ(game.Click("OnEventPause:false"), "");
  EXPECT_FALSE(pm->isPause);
  game.Wait(0.5f);
  ASSERT_EQ(game.Drag("Block_1", 2.0f), "");
  game.Frames(1);
  EXPECT_EQ(game.At("Block_1"), glm::vec2(2, 0));
}

TEST_F(BoardTest, BlockObjectsArePooledPerKind) {
  Start({LevelFromBoard(kOpenRow, {{0, 4}}), LevelFromBoard(kOpenRow, {{0, 4}})});
  auto* pm = game.Board();
  BlockObj* main = pm->blockObjsInGame[0];
  BlockObj* other = pm->blockObjsInGame[1];
  ASSERT_EQ(game.Drag("Block_0", 4.0f), "");
  game.Wait(1.2f);
  ASSERT_EQ(game.Click("NextLevel"), "");
  game.WaitForInput();
  EXPECT_EQ(pm->blockObjsInGame[0], main);
  EXPECT_EQ(pm->blockObjsInGame[1], other);
  EXPECT_EQ(pm->blockObjsWidth2.size(), 1u);
  EXPECT_TRUE(pm->blockObjsWidth3.empty());
}

}  // namespace
