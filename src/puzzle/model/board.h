#pragma once
// The puzzle board without any engine: a 6 x 6 grid of cells, the blocks on it, the range a
// block can slide along its axis, moves in whole cells and the win test.
//
// Coordinates: column x from 0 (left) to 5, row y from 0 to 5; a horizontal block slides
// along its row, a vertical one along its column. A block's first cell is its lowest column
// (horizontal) or lowest row (vertical). The exit is past column 5 in row 3 (kExitRow); the
// main block is always block 0, horizontal, two cells long, in that row.
//
// In the 36-character board string (ToBoardString / ParseBoardString) the text runs row by
// row from the TOP, so its first six characters are row y = 5 and the exit row y = 3 is the
// third line; a vertical block's positive moves go toward the top of the text.
//
// Typical use:
//   std::string error;
//   auto board = puzzle::Board::Place(level.levelData.blockInfors, &error);
//   if (!board) { log error; mark the level unplayable }
//   auto [lo, hi] = board->MoveRange(3);         // where block 3 may go
//   board->Move(3, 2);                            // slide it two cells up / right
//   if (board->CheckWin(0)) ...                   // the main block can leave

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "puzzle/model/level_format.h"

namespace puzzle {

inline constexpr int kGridWidth = 6;
inline constexpr int kGridHeight = 6;
inline constexpr int kExitRow = 3;
// The main block's first column once it has slid out through the exit.
inline constexpr int kMainExitColumn = 4;
// Enough blocks for any layout of two-cell blocks on 36 cells.
inline constexpr int kMaxBlocks = 18;

// The five block kinds of the board's artwork. The kind fixes orientation and cell count.
enum class BlockKind : int {
  kHorizontal2 = 0,  // not main, horizontal, length other than 3
  kHorizontal3 = 1,  // not main, horizontal, length 3
  kVertical2 = 2,    // not main, vertical, length 2
  kVertical3 = 3,    // not main, vertical, length other than 2
  kMain = 4,         // the main block: horizontal, 2 cells
};

// The kind a record is placed as: `isPortrait` = horizontal, `length` = larger extent.
BlockKind GetBlockType(bool isPortrait, int length, bool blockMain);
BlockKind GetBlockType(const BlockInfor& record);
bool KindIsHorizontal(BlockKind kind);
int KindLength(BlockKind kind);

// One block on the board.
struct PlacedBlock {
  int x = 0;  // first cell
  int y = 0;
  BlockKind kind = BlockKind::kHorizontal2;

  bool horizontal() const { return KindIsHorizontal(kind); }
  int length() const { return KindLength(kind); }
  bool main() const { return kind == BlockKind::kMain; }
  // The coordinate along the block's axis (x when horizontal, y when vertical).
  int Along() const { return horizontal() ? x : y; }
  bool operator==(const PlacedBlock&) const = default;
};

// The lowest and highest first-cell coordinate a block can reach along its axis in one move.
struct MoveRange {
  int min = 0;
  int max = 0;
};

class Board {
 public:
  Board() { grid_.fill(-1); }

  // Places elements 0 to n - 2 of a level's block list (the trailing element is never read)
  // as the game board does: element 0 is the main block whatever it says, x and y above 5 are
  // placed at 5, and the kind comes from the record's orientation and length. Returns nothing
  // and sets `error` when the layout cannot be played: no block, a negative coordinate, a cell
  // off the board, two blocks on one cell, or the main block outside the exit row.
  static std::optional<Board> Place(const std::vector<BlockInfor>& records,
                                    std::string* error = nullptr);
  // The same checks for a list of placed blocks (block 0 must be the main block).
  static std::optional<Board> FromBlocks(const std::vector<PlacedBlock>& blocks,
                                         std::string* error = nullptr);

  // The board's own changes to the records, made in place as the game does when it places a
  // level: element 0 gets blockMain = true, x and y above 5 become 5.
  static void ApplyPlacementRules(std::vector<BlockInfor>* records);

  int BlockCount() const { return static_cast<int>(blocks_.size()); }
  const PlacedBlock& Block(int index) const { return blocks_[index]; }
  const std::vector<PlacedBlock>& Blocks() const { return blocks_; }

  // The block covering cell (x, y), or -1 when the cell is empty or off the board.
  int At(int x, int y) const;
  bool Occupied(int x, int y) const { return At(x, y) >= 0; }

  // The reachable limit of a block's first cell toward higher (max true) or lower coordinates,
  // from the current grid. The block's own cells never stop it.
  int PointCanMoveInLine(int index, bool max) const;
  MoveRange Range(int index) const {
    return {PointCanMoveInLine(index, false), PointCanMoveInLine(index, true)};
  }
  // `along` limited to the block's range.
  int Clamp(int index, int along) const;

  // Whether block `index` can slide `delta` cells (non-zero) along its axis through free cells.
  bool CanMove(int index, int delta) const;
  // Slides block `index` by `delta` cells when CanMove; returns whether it moved.
  bool Move(int index, int delta);
  // Puts block `index` at first cell `along` of its axis without any check (undo jumps a block
  // straight back), then rebuilds the grid in block order.
  void SetAlong(int index, int along);

  // The game's win test for block `index`: only the main block wins, its first column is 2 or
  // more, and cells (4, 3) and (5, 3) are empty, or (4, 3) is the main block and (5, 3) empty.
  bool CheckWin(int index) const;
  // The same test with the block's first column taken as `firstColumn` and the grid as it
  // stands: a block being dragged still holds the cells it had at touch-down until it settles.
  bool CheckWin(int index, int firstColumn) const;
  // True when the main block stands at the exit column, as the last hint step leaves it.
  bool Solved() const { return !blocks_.empty() && blocks_[0].x == kMainExitColumn; }

  // The 36-character board string (row y = 5 first): "o" for an empty cell, "A" for the main
  // block, and B, C, ... (skipping O and X) for the other blocks in reading order.
  std::string ToBoardString() const;
  // The board's blocks as block records, with the trailing element when `withTrailing`.
  std::vector<BlockInfor> ToRecords(bool withTrailing = true) const;

  bool operator==(const Board& other) const { return blocks_ == other.blocks_; }

 private:
  void RebuildGrid();
  // Writes `owner` into the cells of block `index` that are on the board.
  void FillCells(int index, int8_t owner);
  // `records`, when given, are the block records the blocks came from; messages quote them.
  bool Check(std::string* error, const std::vector<BlockInfor>* records = nullptr);

  std::vector<PlacedBlock> blocks_;
  std::array<int8_t, kGridWidth * kGridHeight> grid_;  // owner per cell, row-major by y
  // Two blocks share a cell (SetAlong does not check): the grid then shows the later block, and
  // a move rebuilds it whole.
  bool overlapping_ = false;
};

// Parses a 36-character board string (whitespace is skipped): "o" or "." is an empty cell,
// "A" the main block, other capital letters the other blocks (each letter one straight block
// of 2 or 3 cells). Blocks are numbered A first, then in order of first appearance. A wall
// ("x"), any other character, a bent or broken block or a bad main block is refused with a
// message naming the cell or the letter. `letters`, when given, receives each block's letter.
std::optional<Board> ParseBoardString(std::string_view text, std::string* error = nullptr,
                                      std::string* letters = nullptr);

// Replays a hint list on a board, step by step, as the hint demonstration asks the player to.
// Fails with a message naming the step when a step names no block, moves no cell or goes
// through or beyond an occupied or off-board cell.
bool ReplayHints(Board* board, const std::vector<HintInfor>& hints, std::string* error = nullptr);

}  // namespace puzzle
