// Board play: placing a level, the reachable range, drags and flicks, snapping, the move count
// and the win, all driven through the UI's pointer path as a player's finger would.
#include <gtest/gtest.h>

#include <cfenv>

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

// Launches on a pack of these levels and opens level 1.
void Start(PuzzleGame& game, const std::vector<puzzle::PackLevel>& levels) {
  game.UsePacks({Pack("Test", 0, levels)});
  ASSERT_EQ(game.Launch(), "");
  game.Wait(0.5f);
  game.OpenLevel(0, 1);
}

class BoardTest : public ::testing::Test {
 protected:
  void Start(const std::vector<puzzle::PackLevel>& levels) { ::Start(game, levels); }
  int Moves() { return game.Progress()->move; }
  PuzzleGame game;
};

// A table test whose every row plays on its own launched game, so that a row fails alone.
template <class Row>
class BoardRowTest : public ::testing::TestWithParam<Row> {
 protected:
  void Start(const std::vector<puzzle::PackLevel>& levels) { ::Start(game, levels); }
  int Moves() { return game.Progress()->move; }
  PuzzleGame game;
};

// A row prints as its name.
template <class Row>
requires requires(const Row& r) {
  r.name;
}
void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

// Row names for INSTANTIATE_TEST_SUITE_P: each row's `name`.
template <class Row>
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  return info.param.name;
}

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

struct RangeRow {
  const char* name;
  const char* board;
  const char* block;
  int min, max;
};
class ReachableRange : public BoardRowTest<RangeRow> {};

TEST_P(ReachableRange, FollowsTheGridAtTouchDown) {
  const RangeRow& c = GetParam();
  Start({LevelFromBoard(c.board, {{0, 1}})});
  BlockObj* b = game.Block(c.block);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->PointCanMoveInLine(false), c.min);
  EXPECT_EQ(b->PointCanMoveInLine(true), c.max);
}

INSTANTIATE_TEST_SUITE_P(
    Board, ReachableRange,
    ::testing::Values(
        // A horizontal 2-cell block at column 0 of an empty row reaches column 4, a 3-cell one 3.
        RangeRow{"TwoCellsOnAnEmptyRow", kOpenRow, "Block_1", 0, 4},
        RangeRow{"ThreeCellsOnAnEmptyRow",
                 "oooooo"
                 "oooooo"
                 "AAoooo"
                 "oooooo"
                 "oooooo"
                 "BBBooo",
                 "Block_1", 0, 3},
        // A vertical block right below another cannot move up: its upper limit is its own row.
        RangeRow{"BelowAnotherItCannotRise",
                 "oooooo"
                 "ooooCo"
                 "AAooCo"
                 "ooooBo"
                 "ooooBo"
                 "oooooo",
                 "Block_2", 0, 1},
        RangeRow{"AboveAnotherItCannotDrop",
                 "oooooo"
                 "ooooCo"
                 "AAooCo"
                 "ooooBo"
                 "ooooBo"
                 "oooooo",
                 "Block_1", 3, 4},
        // Against the right edge; and the main block stopped by a block in the exit row.
        RangeRow{"AgainstTheRightEdge",
                 "oooooo"
                 "oooooo"
                 "AAoooo"
                 "oooooo"
                 "oooooo"
                 "ooooBB",
                 "Block_1", 0, 4},
        RangeRow{"TheMainBlockStoppedInTheExitRow",
                 "oooooo"
                 "oooooo"
                 "oAAooB"
                 "oooooB"
                 "oooooo"
                 "oooooo",
                 "Block_0", 0, 3}),
    RowName<RangeRow>);

struct ReleaseRow {
  const char* name;
  float cells, seconds;
  bool flick;
  float x;  // where the block ends
  int moves;
};
class ReleaseTiming : public BoardRowTest<ReleaseRow> {};

TEST_P(ReleaseTiming, DecidesBetweenSettlingAndAFlick) {
  const ReleaseRow& c = GetParam();
  Start({LevelFromBoard(kOpenRow, {{0, 1}})});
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

INSTANTIATE_TEST_SUITE_P(Board, ReleaseTiming,
                         ::testing::Values(
                             // Let go at once: snaps back, nothing counted.
                             ReleaseRow{"LetGoAtOnceSnapsBack", 0.4f, 0.05f, false, 0.0f, 0},
                             // A flick: 0.4 + 0.4 = 0.8, rounded to 1.
                             ReleaseRow{"AFlickGoesOnByItsLength", 0.4f, 0.2f, true, 1.0f, 1},
                             // A flick past the free range stops at its end.
                             ReleaseRow{"AFlickStopsAtTheEndOfTheRange", 3.0f, 0.2f, true, 4.0f, 1},
                             // A slow drag settles where it is let go.
                             ReleaseRow{"ASlowDragSettlesWhereLetGo", 2.4f, 0.5f, false, 2.0f, 1}),
                         RowName<ReleaseRow>);

struct SnapRow {
  const char* name;
  const char* board;
  float cells;
  float x;
  int moves;
};
class TruncationCountsAndRoundingPlaces : public BoardRowTest<SnapRow> {};

TEST_P(TruncationCountsAndRoundingPlaces, AfterASlowDrag) {
  const SnapRow& c = GetParam();
  Start({LevelFromBoard(c.board, {{0, 1}})});
  ASSERT_EQ(game.Drag("Block_1", c.cells, 0.5f), "");
  game.Frames(2);
  EXPECT_EQ(game.At("Block_1").x, c.x);
  EXPECT_EQ(Moves(), c.moves);
  EXPECT_EQ(game.Board()->undoActions.size(), static_cast<size_t>(c.moves));
}

INSTANTIATE_TEST_SUITE_P(
    Board, TruncationCountsAndRoundingPlaces,
    ::testing::Values(
        // 0.6 to the right: lands one cell over, but its truncated cell did not change.
        SnapRow{"RightIntoTheNextCellCountsNothing", kOpenRow, 0.6f, 1.0f, 0},
        // 0.3 to the left from column 1: counts a move and lands back on its start cell.
        SnapRow{"LeftWithinTheCellCountsAMove",
                "oooooo"
                "oooooo"
                "AAoooo"
                "oooooo"
                "oooooo"
                "oBBooo",
                -0.3f, 1.0f, 1},
        // Halves go to the even neighbour.
        SnapRow{"TwoAndAHalfGoesToTwo", kOpenRow, 2.5f, 2.0f, 1},
        SnapRow{"ThreeAndAHalfGoesToFour", kOpenRow, 3.5f, 4.0f, 1}),
    RowName<SnapRow>);

// The snap rounds halves to the even neighbour by itself, whatever rounding mode the thread
// is in, and leaves that mode alone.
TEST(BoardSnap, RoundsHalvesToEvenWithoutTheRoundingMode) {
  struct Case {
    float v;
    int rounded;
  } cases[] = {
      {0.0f, 0},
      {0.5f, 0},
      {1.5f, 2},
      {2.5f, 2},
      {3.5f, 4},
      {2.4f, 2},
      {2.6f, 3},
      {0.49999997f, 0},
      {-0.5f, 0},
      {-1.5f, -2},
      {-2.5f, -2},
      {-0.6f, -1},
      {8388609.0f, 8388609},
      {-8388609.0f, -8388609},
  };
  const int saved = std::fegetround();
  for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    for (const Case& c : cases) EXPECT_EQ(puzzle::RoundHalfEven(c.v), c.rounded) << c.v;
    EXPECT_EQ(std::fegetround(), mode) << "the snap changed the thread's rounding mode";
  }
  std::fesetround(saved);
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

struct DropRow {
  const char* name;
  float cells;
  bool wins;
  int moves;
};
class DropsAtColumnFourAndThree : public BoardRowTest<DropRow> {};

TEST_P(DropsAtColumnFourAndThree, WinOnlyWithTheLastExitCellFree) {
  // The main block starts on the exit cells themselves, so no drag wins on the way.
  const char* atExit =
      "oooooo"
      "oooooo"
      "ooooAA"
      "oooooo"
      "oooooo"
      "oooooo";
  const DropRow& c = GetParam();
  Start({LevelFromBoard(atExit, {{0, -1}}, false)});
  ASSERT_EQ(game.Drag("Block_0", c.cells, 0.5f), "");
  game.Frames(1);
  EXPECT_EQ(game.Board()->isWinGame, c.wins);
  EXPECT_EQ(Moves(), c.moves);
  game.Wait(1.2f);
  EXPECT_EQ(game.Active("win") != nullptr, c.wins);
}

INSTANTIATE_TEST_SUITE_P(Board, DropsAtColumnFourAndThree,
                         ::testing::Values(
                             // Left at column 4, covering both exit cells: no win.
                             DropRow{"LeftAtColumnFour", 0.0f, false, 0},
                             // Dropped at column 3 with column 5 free: wins after the move counts.
                             DropRow{"DroppedAtColumnThree", -1.0f, true, 1},
                             // Dropped at column 2: both exit cells free.
                             DropRow{"DroppedAtColumnTwo", -2.0f, true, 1},
                             // Column 1 is short of the exit.
                             DropRow{"DroppedAtColumnOne", -3.0f, false, 1}),
                         RowName<DropRow>);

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
