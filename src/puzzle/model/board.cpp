/*
 * Models the sliding-block board: it builds a position from level records, placed blocks or text,
 * answers how far a block can slide, moves it, tests for the win and replays hint steps. All three
 * ways of building end in Check, so a board they return has its blocks inside the grid, without
 * overlaps, and the main block in the exit row. blocks_ holds the positions and grid_ the index of
 * the block on each cell, or -1; whatever changes a position must bring the grid up to date too.
 * Block 0 is the main block, x grows to the right and y grows upwards.
 */
#include "puzzle/model/board.h"

#include <algorithm>
#include <map>

namespace puzzle {

namespace {

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// Prints the record's own numbers, before any limiting to the board, so that a message matches the
// level data it complains about.
std::string Describe(int index, const BlockInfor& b) {
  return "block " + std::to_string(index) + " (x " + std::to_string(b.x) + ", y " +
         std::to_string(b.y) + ", width " + std::to_string(b.width) + ", height " +
         std::to_string(b.height) + ")";
}

std::string Describe(int index, const PlacedBlock& b) {
  return "block " + std::to_string(index) + " (x " + std::to_string(b.x) + ", y " +
         std::to_string(b.y) + ", " + (b.horizontal() ? "horizontal " : "vertical ") +
         std::to_string(b.length()) + " cells)";
}

// Labels of the non-main blocks in a board string: capitals without A, O and X.
constexpr std::string_view kLabels = "BCDEFGHIJKLMNPQRSTUVWYZ";

}  // namespace

// A true isPortrait gives a horizontal kind here. Odd lengths fall to different sides: a
// horizontal block is 2 cells unless its length is 3, while a vertical one is 3 cells unless its
// length is 2, so length 1 becomes 2 cells lying and 3 standing. The main flag overrides both
// arguments.
BlockKind GetBlockType(bool isPortrait, int length, bool blockMain) {
  if (blockMain) return BlockKind::kMain;
  if (isPortrait) return length == 3 ? BlockKind::kHorizontal3 : BlockKind::kHorizontal2;
  return length == 2 ? BlockKind::kVertical2 : BlockKind::kVertical3;
}

BlockKind GetBlockType(const BlockInfor& record) {
  return GetBlockType(record.IsPortrait(), record.GetMax(), record.blockMain);
}

bool KindIsHorizontal(BlockKind kind) {
  return kind == BlockKind::kHorizontal2 || kind == BlockKind::kHorizontal3 ||
         kind == BlockKind::kMain;
}

int KindLength(BlockKind kind) {
  return kind == BlockKind::kHorizontal3 || kind == BlockKind::kVertical3 ? 3 : 2;
}

// Edits the records in place with the same limits that Place applies to its own copies. The last
// element is the trailing one and stays untouched, and negative coordinates are left for Place to
// reject.
void Board::ApplyPlacementRules(std::vector<BlockInfor>* records) {
  if (records->size() < 2) return;
  for (size_t k = 0; k + 1 < records->size(); ++k) {
    BlockInfor& b = (*records)[k];
    if (k == 0) b.blockMain = true;
    if (b.y > 5) b.y = 5;
    if (b.x > 5) b.x = 5;
  }
}

// Builds blocks from all records but the last. Coordinates above 5 are pulled back to 5, which can
// still fail later: a horizontal 2-cell block at x = 7 becomes x = 5, ends in column 6 and is
// refused by Check.
std::optional<Board> Board::Place(const std::vector<BlockInfor>& records, std::string* error) {
  if (records.size() < 2) {
    SetError(error, records.empty() ? "no blocks: the list is empty"
                                    : "no blocks: the only element is the trailing one");
    return std::nullopt;
  }
  Board board;
  for (size_t k = 0; k + 1 < records.size(); ++k) {
    const BlockInfor& r = records[k];
    int index = static_cast<int>(k);
    if (k > 0 && r.blockMain) {
      SetError(error, Describe(index, r) + " is marked as the main block; only block 0 can be");
      return std::nullopt;
    }
    if (r.x < 0 || r.y < 0) {
      SetError(error, Describe(index, r) + " has a negative coordinate");
      return std::nullopt;
    }
    PlacedBlock p;
    p.x = std::min(r.x, 5);
    p.y = std::min(r.y, 5);
    // Position in the list decides the main block, so record 0 becomes main even when its flag is
    // not set.
    p.kind = GetBlockType(r.IsPortrait(), r.GetMax(), k == 0);
    board.blocks_.push_back(p);
  }
  if (!board.Check(error, &records)) return std::nullopt;
  return board;
}

// Takes positions as they are, without limiting them, so a coordinate of 6 is an error here where
// Place would turn it into 5.
std::optional<Board> Board::FromBlocks(const std::vector<PlacedBlock>& blocks, std::string* error) {
  Board board;
  board.blocks_ = blocks;
  if (blocks.empty()) {
    SetError(error, "no blocks");
    return std::nullopt;
  }
  if (!blocks[0].main()) {
    SetError(error, "block 0 is not the main block");
    return std::nullopt;
  }
  for (size_t k = 1; k < blocks.size(); ++k) {
    if (blocks[k].main()) {
      SetError(error, Describe(static_cast<int>(k), blocks[k]) +
                          " is marked as the main block; only block 0 can be");
      return std::nullopt;
    }
  }
  if (!board.Check(error)) return std::nullopt;
  return board;
}

// Stops at the first problem and leaves grid_ alone until every test has passed. Callers must have
// put at least one block in blocks_, since the exit row test reads blocks_[0]. When `records` is
// given, its element i must describe block i.
bool Board::Check(std::string* error, const std::vector<BlockInfor>* records) {
  if (static_cast<int>(blocks_.size()) > kMaxBlocks) {
    SetError(error, "too many blocks (" + std::to_string(blocks_.size()) + ")");
    return false;
  }
  // A separate map from grid_, so that an overlap message can name the block that took the cell
  // first.
  std::array<int, kGridWidth * kGridHeight> owner;
  owner.fill(-1);
  for (size_t k = 0; k < blocks_.size(); ++k) {
    const PlacedBlock& b = blocks_[k];
    int index = static_cast<int>(k);
    // Hides the free functions of the same name, which is why the calls inside are qualified with
    // puzzle::.
    auto Describe = [&](int i, const PlacedBlock& placed) {
      return records ? puzzle::Describe(i, (*records)[i]) : puzzle::Describe(i, placed);
    };
    if (b.x < 0 || b.y < 0 || b.x > 5 || b.y > 5) {
      SetError(error, Describe(index, b) + " is off the board");
      return false;
    }
    // Last cell covered, inclusive: a horizontal block of 3 at x = 3 ends at column 5 and fits,
    // while at x = 4 it would end at 6. These tests must come before the loop below, which indexes
    // owner without checking.
    int endX = b.horizontal() ? b.x + b.length() - 1 : b.x;
    int endY = b.horizontal() ? b.y : b.y + b.length() - 1;
    if (endX > 5) {
      SetError(error, Describe(index, b) + " reaches past column 5");
      return false;
    }
    if (endY > 5) {
      SetError(error, Describe(index, b) + " reaches past row 5");
      return false;
    }
    for (int i = 0; i < b.length(); ++i) {
      int cx = b.horizontal() ? b.x + i : b.x;
      int cy = b.horizontal() ? b.y : b.y + i;
      int& slot = owner[cy * kGridWidth + cx];
      if (slot >= 0) {
        SetError(error, Describe(index, b) + " overlaps block " + std::to_string(slot) +
                            " at column " + std::to_string(cx) + ", row " + std::to_string(cy));
        return false;
      }
      slot = index;
    }
  }
  if (blocks_[0].y != kExitRow) {
    SetError(error, "the main block is in row " + std::to_string(blocks_[0].y) +
                        ", not in the exit row " + std::to_string(kExitRow));
    return false;
  }
  RebuildGrid();
  return true;
}

// Where blocks share a cell, the later one in the list owns it and overlapping_ is raised, which
// sends Move down its slower path. Cells off the board are skipped, because SetAlong accepts
// positions that Check would refuse.
void Board::RebuildGrid() {
  grid_.fill(-1);
  overlapping_ = false;
  for (size_t k = 0; k < blocks_.size(); ++k) {
    const PlacedBlock& b = blocks_[k];
    for (int i = 0; i < b.length(); ++i) {
      int cx = b.horizontal() ? b.x + i : b.x;
      int cy = b.horizontal() ? b.y : b.y + i;
      if (cx >= 0 && cx < kGridWidth && cy >= 0 && cy < kGridHeight) {
        int8_t& slot = grid_[cy * kGridWidth + cx];
        if (slot >= 0) overlapping_ = true;
        slot = static_cast<int8_t>(k);
      }
    }
  }
}

// Overwrites the cells without looking at who holds them, so it is correct only while no two
// blocks overlap.
void Board::FillCells(int index, int8_t owner) {
  const PlacedBlock& b = blocks_[index];
  for (int i = 0; i < b.length(); ++i) {
    int cx = b.horizontal() ? b.x + i : b.x;
    int cy = b.horizontal() ? b.y : b.y + i;
    if (cx >= 0 && cx < kGridWidth && cy >= 0 && cy < kGridHeight)
      grid_[cy * kGridWidth + cx] = owner;
  }
}

// Outside the board gives -1, the same answer as an empty cell, so callers that care about the
// edge must test it themselves.
int Board::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= kGridWidth || y >= kGridHeight) return -1;
  return grid_[y * kGridWidth + x];
}

// Returns the first cell the block would have at the far end of its slide, not a distance. A
// horizontal 2-cell block at x = 1 with column 5 taken gets 3 as its maximum, covering 3 and 4;
// with the row clear it gets 1 + (6 - 3) = 4.
int Board::PointCanMoveInLine(int index, bool max) const {
  const PlacedBlock& b = blocks_[index];
  const bool h = b.horizontal();
  const int along = h ? b.x : b.y;
  auto occupied = [&](int c) { return h ? Occupied(c, b.y) : Occupied(b.x, c); };
  if (!max) {
    for (int c = along - 1; c >= 0; --c) {
      if (occupied(c)) return c + 1;
    }
    return 0;
  }
  const int e = along + b.length();
  // No room beyond the block. The loop below also depends on this return, as it stops only when e
  // + j equals 6 and an e of 7 would step past that.
  if (e > 5) return along;
  for (int j = 0; e + j != 6; ++j) {
    if (occupied(e + j)) return along + j;
  }
  return along + (6 - e);
}

int Board::Clamp(int index, int along) const {
  MoveRange r = Range(index);
  return std::clamp(along, r.min, r.max);
}

// A move by 0 is refused, so a true result means that the position will change.
bool Board::CanMove(int index, int delta) const {
  if (index < 0 || index >= BlockCount() || delta == 0) return false;
  MoveRange r = Range(index);
  // In 64 bits: a step from outside input may be any int, and along + delta must not overflow.
  const int64_t target = int64_t{blocks_[index].Along()} + delta;
  return target >= r.min && target <= r.max;
}

// A refused move leaves the board as it was.
bool Board::Move(int index, int delta) {
  if (!CanMove(index, delta)) return false;
  // With shared cells, clearing this block's cells could wipe out another block's mark, so the
  // whole grid is rebuilt; that also lowers the flag once the overlap is gone.
  if (overlapping_) {
    SetAlong(index, blocks_[index].Along() + delta);
    return true;
  }
  // No two blocks share a cell: the cells the block leaves were its own alone, and the ones it
  // enters were free, so only its own cells change.
  FillCells(index, -1);
  // The position has to change between the two fills, because FillCells reads it: the first call
  // clears the old cells, the second marks the new ones.
  PlacedBlock& b = blocks_[index];
  (b.horizontal() ? b.x : b.y) += delta;
  FillCells(index, static_cast<int8_t>(index));
  return true;
}

// Sets the position without testing the edge or other blocks, unlike Move; this is how a checked
// board can come to overlap.
void Board::SetAlong(int index, int along) {
  PlacedBlock& b = blocks_[index];
  (b.horizontal() ? b.x : b.y) = along;
  RebuildGrid();
}

bool Board::CheckWin(int index) const {
  if (index < 0 || index >= BlockCount()) return false;
  return CheckWin(index, blocks_[index].x);
}

// Tests for a clear way out, not for having left. With the main block at x = 2, columns 4 and 5
// must both be empty; at x = 3 it covers column 4 itself and only 5 must be empty. firstColumn
// comes from the caller, while the cells are read from the grid.
bool Board::CheckWin(int index, int firstColumn) const {
  if (index < 0 || index >= BlockCount()) return false;
  if (!blocks_[index].main() || firstColumn < 2) return false;
  int c4 = At(4, kExitRow);
  int c5 = At(5, kExitRow);
  return (c4 < 0 && c5 < 0) || (c4 == index && c5 < 0);
}

// Writes the top line first and hands out letters in reading order. Parsing the text again
// therefore keeps the layout, but may number the blocks other than the main one differently.
std::string Board::ToBoardString() const {
  std::string out(kGridWidth * kGridHeight, 'o');
  std::vector<char> label(blocks_.size(), 0);
  size_t next = 0;
  for (int row = 0; row < kGridHeight; ++row) {
    int y = kGridHeight - 1 - row;
    for (int x = 0; x < kGridWidth; ++x) {
      int k = At(x, y);
      if (k < 0) continue;
      // A zero label means not lettered yet. The index stops at the last letter, so it cannot run
      // off the end of kLabels.
      if (!label[k]) label[k] = k == 0 ? 'A' : kLabels[std::min(next++, kLabels.size() - 1)];
      out[row * kGridWidth + x] = label[k];
    }
  }
  return out;
}

std::vector<BlockInfor> Board::ToRecords(bool withTrailing) const {
  std::vector<BlockInfor> out;
  for (const PlacedBlock& b : blocks_) {
    BlockInfor r;
    r.blockMain = b.main();
    r.x = b.x;
    r.y = b.y;
    r.width = b.horizontal() ? b.length() : 1;
    r.height = b.horizontal() ? 1 : b.length();
    out.push_back(r);
  }
  // Place ignores the last record, so a list meant for it needs this element; without it a real
  // block would be dropped.
  if (withTrailing) out.push_back(TrailingElement());
  return out;
}

// White space is skipped, so the 36 cells may come as six lines or as one. Each letter must form a
// single straight block, and the finished list still goes through Board::FromBlocks.
std::optional<Board> ParseBoardString(std::string_view text, std::string* error,
                                      std::string* letters) {
  std::string cells;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    cells += c;
  }
  if (cells.size() != 36) {
    SetError(error, "a board string has 36 cells, this one has " + std::to_string(cells.size()));
    return std::nullopt;
  }
  // Cells of each letter, in reading order; the order of first appearance numbers the blocks.
  std::map<char, std::vector<std::pair<int, int>>> cellsOf;
  std::string order;
  for (int i = 0; i < 36; ++i) {
    char c = cells[i];
    // Text runs from the top while y runs from the bottom: cell 13 is row 2, x = 1, y = 3.
    int row = i / 6, x = i % 6, y = 5 - row;
    std::string where =
        "column " + std::to_string(x) + ", line " + std::to_string(row + 1) + " from the top";
    if (c == 'o' || c == '.') continue;
    if (c == 'x') {
      SetError(error, "wall at " + where + ": walls are not supported");
      return std::nullopt;
    }
    if (c < 'A' || c > 'Z') {
      SetError(error, std::string("unexpected character '") + c + "' at " + where +
                          " (use o or . for empty cells, A for the main block, other capitals "
                          "for the other blocks)");
      return std::nullopt;
    }
    if (!cellsOf.count(c)) order += c;
    cellsOf[c].push_back({x, y});
  }
  if (!cellsOf.count('A')) {
    SetError(error, "no main block A");
    return std::nullopt;
  }
  // FromBlocks wants the main block first, so A moves to the front and the rest keep their order:
  // letters met as C, A, B become A, C, B, and block 1 is C.
  std::string numbered = "A";
  for (char c : order) {
    if (c != 'A') numbered += c;
  }
  std::vector<PlacedBlock> blocks;
  for (char c : numbered) {
    const auto& cs = cellsOf[c];
    std::string name = std::string("block ") + c;
    int n = static_cast<int>(cs.size());
    bool sameRow =
        std::all_of(cs.begin(), cs.end(), [&](auto p) { return p.second == cs[0].second; });
    bool sameCol =
        std::all_of(cs.begin(), cs.end(), [&](auto p) { return p.first == cs[0].first; });
    if (n < 2 || n > 3) {
      SetError(error, name + " has " + std::to_string(n) + " cells; blocks have 2 or 3");
      return std::nullopt;
    }
    int minX = 5, minY = 5, maxX = 0, maxY = 0;
    for (auto [x, y] : cs) {
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    // The cells are distinct, so n of them in one line are adjacent exactly when their span is n -
    // 1. Two cells at x = 0 and x = 2 span 2, not 1, and are refused; an L shape fails both line
    // tests.
    bool straight = (sameRow && maxX - minX == n - 1) || (sameCol && maxY - minY == n - 1);
    if (!straight) {
      SetError(error, name + " is not one straight line of cells");
      return std::nullopt;
    }
    PlacedBlock p;
    // The lowest x and y are the block's anchor, from which its length is counted right or up. A
    // vertical block on the top two lines has y = 4.
    p.x = minX;
    p.y = minY;
    if (c == 'A') {
      if (!sameRow || n != 2 || minY != kExitRow) {
        SetError(error,
                 "the main block A must be two cells side by side in the exit row (the third "
                 "line from the top)");
        return std::nullopt;
      }
      p.kind = BlockKind::kMain;
    } else if (sameRow) {
      p.kind = n == 3 ? BlockKind::kHorizontal3 : BlockKind::kHorizontal2;
    } else {
      p.kind = n == 2 ? BlockKind::kVertical2 : BlockKind::kVertical3;
    }
    blocks.push_back(p);
  }
  auto board = Board::FromBlocks(blocks, error);
  // Character i of `letters` names block i; on failure the string is left untouched.
  if (board && letters) *letters = numbered;
  return board;
}

// Plays the steps on the caller's board itself. On failure the steps before the bad one stay
// applied, and success means only that every step was possible, not that the level is won.
bool ReplayHints(Board* board, const std::vector<HintInfor>& hints, std::string* error) {
  for (size_t i = 0; i < hints.size(); ++i) {
    const HintInfor& h = hints[i];
    std::string step = "step " + std::to_string(i + 1) + " of " + std::to_string(hints.size());
    if (h.blockIndex < 0 || h.blockIndex >= board->BlockCount()) {
      SetError(error, step + " names block " + std::to_string(h.blockIndex) +
                          ", which the level does not have");
      return false;
    }
    // Tested apart from Move, which refuses 0 as well, because the range message below would make
    // no sense for a distance of 0.
    if (h.numberMove == 0) {
      SetError(error, step + " moves block " + std::to_string(h.blockIndex) + " by 0 cells");
      return false;
    }
    if (!board->Move(h.blockIndex, h.numberMove)) {
      // The refused move changed nothing, so the range is still that of the position before it. It
      // is reported as distances: at 2 with a range of 1 to 4, the message says from -1 to 2.
      MoveRange r = board->Range(h.blockIndex);
      int along = board->Block(h.blockIndex).Along();
      SetError(error, step + " moves block " + std::to_string(h.blockIndex) + " by " +
                          std::to_string(h.numberMove) + " but it can move only from " +
                          std::to_string(r.min - along) + " to " + std::to_string(r.max - along));
      return false;
    }
  }
  return true;
}

}  // namespace puzzle
