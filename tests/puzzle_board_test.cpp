/*
 * Checks the puzzle board: its 36-character text form, the limits of a move, the grid, the win
 * test and hint replay. Apart from the refusal test, the tests parse a text picture through one
 * small helper and then name blocks by index, which follows the letters, so A is 0 and B is 1.
 * Rows count from 0 at the bottom, and a block's position is its leftmost or lowest cell. The
 * board holds both block positions and a grid of cell owners, which must agree after a move. Move
 * refuses an illegal step, while SetAlong jumps without a check.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "puzzle/model/board.h"

namespace {

using puzzle::Board;
using puzzle::ParseBoardString;

// A text that does not parse records a failure and gives a default board, so the calling test runs
// on. ASSERT would not compile here, as it cannot return a value.
Board Parse(const char* text) {
  std::string error;
  auto board = ParseBoardString(text, &error);
  EXPECT_TRUE(board) << text << ": " << error;
  return board ? *board : Board();
}

// Rows are written from the top (y = 5) down; the exit row y = 3 is the third line.
TEST(PuzzleBoard, BoardStringsRunFromTheTop) {
  Board b = Parse(
      "Boooo."
      "BooCCC"
      "AAoooo"
      "oooooD"
      "EEoooD"
      "oooooo");
  ASSERT_EQ(b.BlockCount(), 5);
  EXPECT_EQ(b.Block(0), (puzzle::PlacedBlock{0, 3, puzzle::BlockKind::kMain}));
  EXPECT_EQ(b.Block(1), (puzzle::PlacedBlock{0, 4, puzzle::BlockKind::kVertical2}));
  EXPECT_EQ(b.Block(2), (puzzle::PlacedBlock{3, 4, puzzle::BlockKind::kHorizontal3}));
  EXPECT_EQ(b.Block(3), (puzzle::PlacedBlock{5, 1, puzzle::BlockKind::kVertical2}));
  EXPECT_EQ(b.Block(4), (puzzle::PlacedBlock{0, 1, puzzle::BlockKind::kHorizontal2}));
  EXPECT_EQ(b.At(0, 5), 1);
  EXPECT_EQ(b.At(4, 4), 2);
  EXPECT_EQ(b.At(1, 1), 4);
  EXPECT_EQ(b.At(2, 2), -1);
  EXPECT_EQ(b.At(6, 3), -1);
  // The dot in the first row was read as an empty cell and is written back as o.
  EXPECT_EQ(b.ToBoardString(), "BoooooBooCCCAAoooooooooDEEoooDoooooo");
  // Through the block records and back.
  auto again = Board::Place(b.ToRecords());
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, b);
}

TEST(PuzzleBoard, RefusesBadBoardStrings) {
  struct Case {
    const char* text;
    const char* fragment;
  } cases[] = {
      {"ooooooooooooAAoooo", "has 18"},
      {"ooooooooooooAAooooooooooooooooooooox", "wall at column 5, line 6"},
      {"ooooooooooooAAooooooooooooooooooooo#", "unexpected character '#'"},
      {"oooooooooooooooooooooooooooooooooooo", "no main block A"},
      {"ooooooooooooAAoooooooooooooBoooooooo", "block B has 1 cell"},
      {"ooooooooooooAAoooooooooooooBBBBooooo", "block B has 4 cells"},
      {"ooooooooooooAAoBoooooooooooooBoooooo", "block B is not one straight line"},
      {"ooooooooooooAAoooooooooBoooooooooooB", "block B is not one straight line"},
      {"AAooooooooooooooooooooooooooooooooo.", "the main block A must be"},
      {"ooooooooooooAAAooooooooooooooooooooo", "the main block A must be"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseBoardString(c.text, &error)) << c.text;
    EXPECT_NE(error.find(c.fragment), std::string::npos) << c.text << " -> " << error;
  }
}

TEST(PuzzleBoard, ReachableRangeAlongTheAxis) {
  // A 2-cell block at column 0 of an empty row reaches column 4; a 3-cell one column 3.
  Board b = Parse(
      "BBoooo"
      "CCCooo"
      "AAoooo"
      "ooDooo"
      "ooDooo"
      "ooEEoo");
  // The answer is the furthest position of the block's first cell, not a distance; true asks
  // towards higher columns or rows, false towards lower ones.
  EXPECT_EQ(b.PointCanMoveInLine(1, true), 4);
  EXPECT_EQ(b.PointCanMoveInLine(1, false), 0);
  EXPECT_EQ(b.PointCanMoveInLine(2, true), 3);
  EXPECT_EQ(b.PointCanMoveInLine(0, true), 4);
  // D (column 2, rows 1-2) rests on E below and stops under C above.
  EXPECT_EQ(b.PointCanMoveInLine(3, false), 1);
  // At position 2 D covers rows 2 and 3; position 3 would need row 4, where C lies.
  EXPECT_EQ(b.PointCanMoveInLine(3, true), 2);
  EXPECT_EQ(b.Clamp(3, 5), 2);
  EXPECT_EQ(b.Clamp(3, -3), 1);
  EXPECT_TRUE(b.CanMove(3, 1));
  EXPECT_FALSE(b.CanMove(3, 2));
  EXPECT_FALSE(b.CanMove(3, -1));
  EXPECT_FALSE(b.CanMove(3, 0));
  EXPECT_FALSE(b.CanMove(9, 1));
}

// A step from a pack file may hold any int; a block off column 0 must not overflow its sum.
TEST(PuzzleBoard, AnyStepSizeIsAnsweredWithoutOverflow) {
  Board b = Parse(
      "oooooo"
      "oooooo"
      "oAAooo"
      "oooBoo"
      "oooBoo"
      "oooooo");
  ASSERT_EQ(b.Block(0).Along(), 1);
  ASSERT_EQ(b.Block(1).Along(), 1);
  // Both blocks stand at 1, so adding INT32_MAX would leave the int range, while 1 + 2^30 fits and
  // is merely far off the board.
  for (int delta : {INT32_MAX, INT32_MAX - 1, INT32_MIN, INT32_MIN + 1, 1 << 30, -(1 << 30)}) {
    for (int block : {0, 1}) {
      EXPECT_FALSE(b.CanMove(block, delta)) << block << " by " << delta;
      EXPECT_FALSE(b.Move(block, delta)) << block << " by " << delta;
    }
  }
  EXPECT_EQ(b.Block(0).Along(), 1);
  EXPECT_TRUE(b.CanMove(0, 3));
  EXPECT_TRUE(b.CanMove(1, -1));
  std::string why;
  Board replay = b;
  EXPECT_FALSE(puzzle::ReplayHints(&replay, {{1, INT32_MAX}}, &why));
  // The message gives steps, not positions: B stands at 1 and can reach 0 to 4, so 0 - 1 = -1 and
  // 4 - 1 = 3.
  EXPECT_EQ(why, "step 1 of 1 moves block 1 by 2147483647 but it can move only from -1 to 3");
}

TEST(PuzzleBoard, VerticalBlockBelowAnotherCannotMoveUp) {
  Board c = Parse(
      "ooBooo"
      "ooBooo"
      "AACooo"
      "ooCooo"
      "oooooo"
      "oooooo");
  EXPECT_EQ(c.PointCanMoveInLine(2, true), 2) << "its upper limit is its own row";
  EXPECT_EQ(c.PointCanMoveInLine(2, false), 0);
  EXPECT_EQ(c.PointCanMoveInLine(0, true), 0) << "the main block is stuck behind C";
}

TEST(PuzzleBoard, MovesUpdateTheGrid) {
  Board b = Parse(
      "oooooo"
      "ooBooo"
      "AABooo"
      "oooooo"
      "oooooo"
      "oooooo");
  EXPECT_FALSE(b.Move(0, 1));
  ASSERT_TRUE(b.Move(1, -2));
  EXPECT_EQ(b.Block(1).y, 1);
  EXPECT_EQ(b.At(2, 3), -1);
  EXPECT_EQ(b.At(2, 1), 1);
  EXPECT_EQ(b.Range(0).max, 4);
  EXPECT_FALSE(b.Move(0, 5));
  ASSERT_TRUE(b.Move(0, 4));
  EXPECT_TRUE(b.Solved());
  b.SetAlong(0, 1);  // undo jumps straight back
  EXPECT_EQ(b.At(2, 3), 0);
  EXPECT_EQ(b.At(0, 3), -1);
}

TEST(PuzzleBoard, WinTestLooksAtTheExitCells) {
  struct Case {
    const char* name;
    const char* text;
    int block;
    bool wins;
  } cases[] = {
      {"column 2, exit cells clear", "ooooooooooooooAAoooooooooooooooooooo", 0, true},
      {"column 3, column 5 clear", "oooooooooooooooAAooooooooooooooooooo", 0, true},
      {"column 4 covers both exit cells", "ooooooooooooooooAAoooooooooooooooooo", 0, false},
      {"column 1 is too far back", "oooooooooooooAAooooooooooooooooooooo", 0, false},
      {"column 5 taken", "oooooooooooBooAAoBoooooooooooooooooo", 0, false},
      {"column 4 taken", "ooooooooooBoooAABooooooooooooooooooo", 0, false},
      {"only the main block wins", "BBooooooooooooAAoooooooooooooooooooo", 1, false},
  };
  for (const Case& c : cases) {
    // In these cases the main block wins from column 2 or 3 with the way out clear. Column 4 gives
    // false, although Solved is true for a main block there. At column 3 the block's own cell in
    // column 4 does not count against it.
    EXPECT_EQ(Parse(c.text).CheckWin(c.block), c.wins) << c.name;
  }
}

// A dragged main block keeps the cells it had at touch-down until it settles; the test takes its
// column from the drag.
TEST(PuzzleBoard, WinTestOfADraggedBlockTakesItsColumn) {
  Board atExit = Parse(
      "oooooo"
      "oooooo"
      "ooooAA"
      "oooooo"
      "oooooo"
      "oooooo");
  EXPECT_FALSE(atExit.CheckWin(0, 3)) << "the exit cells are still its own, column 5 too";
  Board open = Parse(
      "oooooo"
      "oooooo"
      "AAoooo"
      "oooooo"
      "oooooo"
      "BBoooo");
  EXPECT_FALSE(open.CheckWin(0));
  EXPECT_FALSE(open.CheckWin(0, 1));
  // The column passed in stands in for the block's own, but the grid is read as it is: A still
  // lies in columns 0 and 1, and columns 4 and 5 are clear.
  EXPECT_TRUE(open.CheckWin(0, 2));
  EXPECT_FALSE(open.CheckWin(1, 2)) << "only the main block wins";
  EXPECT_FALSE(open.CheckWin(2, 2)) << "no such block";
  EXPECT_FALSE(open.CheckWin(-1, 2));
}

// Every cell as a rebuild of the grid from the blocks would have it.
void ExpectGridAsRebuilt(const Board& b) {
  Board rebuilt = b;
  // Setting the main block to the place it already has changes no position, so a difference
  // afterwards can only come from the grid being laid out anew.
  rebuilt.SetAlong(0, rebuilt.Block(0).Along());
  for (int y = 0; y < puzzle::kGridHeight; ++y)
    for (int x = 0; x < puzzle::kGridWidth; ++x)
      EXPECT_EQ(b.At(x, y), rebuilt.At(x, y)) << "column " << x << ", row " << y;
}

TEST(PuzzleBoard, AMoveLeavesTheGridAsARebuildWould) {
  Board b = Parse(
      "ooDooo"
      "ooDooE"
      "AAooCE"
      "BBBoCo"
      "oooooo"
      "oooooo");
  struct Step {
    int block, delta;
  } steps[] = {{2, 1}, {2, -1}, {1, -1}, {4, 1}, {3, -2}, {1, 1}, {0, 2}, {2, -2}, {4, -1}};
  for (const Step& s : steps) {
    SCOPED_TRACE("block " + std::to_string(s.block) + " by " + std::to_string(s.delta));
    ASSERT_TRUE(b.Move(s.block, s.delta));
    ExpectGridAsRebuilt(b);
  }
  // An unchecked jump onto another block's cell: the later block shows there, and when it
  // moves away the cell is the earlier block's again.
  Board o = Parse(
      "oooooo"
      "ooBooo"
      "AABooo"
      "oooooo"
      "oooooo"
      "oooooo");
  // A now covers columns 1 and 2 of row 3, where B already holds column 2. B's step up to rows 4
  // and 5 is still legal, and the shared cell must then show A, not empty.
  o.SetAlong(0, 1);
  EXPECT_EQ(o.At(2, 3), 1);
  ASSERT_TRUE(o.Move(1, 1));
  EXPECT_EQ(o.At(2, 3), 0);
  ExpectGridAsRebuilt(o);
}

TEST(PuzzleBoard, ReplayingHints) {
  Board start = Parse(
      "oooooo"
      "ooBooo"
      "AABooo"
      "ooBooo"
      "oooooo"
      "oooooo");
  Board b = start;
  std::string error;
  EXPECT_TRUE(puzzle::ReplayHints(&b, {{1, -2}, {0, 4}}, &error)) << error;
  EXPECT_TRUE(b.Solved());
  struct Case {
    std::vector<HintInfor> hints;
    const char* fragment;
  } cases[] = {
      {{{0, 4}}, "step 1 of 1 moves block 0 by 4 but it can move only from 0 to 0"},
      {{{1, -1}, {1, -3}}, "step 2 of 2 moves block 1 by -3"},
      {{{2, 1}}, "names block 2"},
      {{{1, 0}}, "by 0 cells"},
      {{{1, 2}}, "it can move only from -2 to 1"},
  };
  for (const Case& c : cases) {
    // Replay plays on the board it is given, so each case gets a fresh copy. In the last case B
    // stands at 2 and can reach 0 to 3, hence the limits -2 and 1.
    Board copy = start;
    EXPECT_FALSE(puzzle::ReplayHints(&copy, c.hints, &error));
    EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
  }
}

}  // namespace
