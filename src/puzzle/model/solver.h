#pragma once
// Optimal solving of a board: the fewest moves, where one move slides one block any number of
// cells, that bring the main block to the exit column (kMainExitColumn).
//
// The search packs a position into one 64-bit key (3 bits per block: its first cell along its
// axis) and runs a breadth-first search with an open-addressing table of seen keys, which holds
// only the last three layers of the search (moves can be taken back, so a new position can
// only be one of those) and so stays small enough for the cache. Each
// position carries its occupancy with one byte per row and per column, updated by the move
// that reached it; a block's moves come from one table look-up on its row's or column's byte, and
// the block that has just moved is not tried again (its moves lead back to known positions). The
// search ends at the first position whose way out is free for the main block. Buffers are kept
// between calls, so a Solver that is reused allocates nothing once warmed up. A Solver is not
// thread-safe; use one per thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "puzzle/model/board.h"
#include "puzzle/model/level_format.h"

namespace puzzle {

struct SolveResult {
  bool solvable = false;
  int moves = -1;                // optimal move count, -1 when there is no solution
  std::vector<HintInfor> hints;  // one optimal solution, empty when none (or when 0 moves)
  int64_t statesExplored = 0;    // distinct positions the search reached, the start included
};

// The blocks of a board in the form the search uses. Positions are keys: bits 3i..3i+2 hold
// block i's first cell along its axis.
struct SearchLayout {
  int count = 0;
  bool horizontal[kMaxBlocks] = {};
  int length[kMaxBlocks] = {};
  int lane[kMaxBlocks] = {};  // row of a horizontal block, column of a vertical one
  int maxAlong[kMaxBlocks] = {};
  // The cells a block covers at each first cell, one byte per line (16 bytes: row y in byte y,
  // bit x; column x in byte 8 + x, bit y).
  uint64_t cover[kMaxBlocks][6][2] = {};
  uint8_t lineByte[kMaxBlocks] = {};  // the byte of its row (y) or column (8 + x)

  static SearchLayout Of(const Board& board);
  static uint64_t KeyOf(const Board& board);
  // The board at a key (the block kinds are the layout's).
  Board BoardAt(uint64_t key, const Board& like) const;
  int Along(uint64_t key, int block) const { return static_cast<int>((key >> (3 * block)) & 7); }
};

// A position written without block numbers: where horizontal and vertical blocks start, which
// are three cells long, and where the main block is. Equal for equal boards however their
// blocks are numbered.
struct Canon {
  uint64_t h = 0, v = 0, l3 = 0;
  auto operator<=>(const Canon&) const = default;
};

Canon CanonOf(const SearchLayout& L, uint64_t key);

class Solver {
 public:
  Solver();
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  SolveResult Solve(const Board& board);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Solves with a solver kept per thread.
SolveResult Solve(const Board& board);

// The whole set of positions reachable from a board (its cluster), with every position's
// optimal move count. Used by the level generator.
struct ClusterResult {
  bool complete = true;          // false when the cluster was larger than the cap
  std::vector<uint64_t> keys;    // every position, in search order (the start first)
  std::vector<int8_t> distance;  // optimal moves of each position, -1 when it cannot be solved
  int maxDistance = -1;          // the hardest position's moves, -1 when none can be solved
  size_t hardest = 0;            // index of a hardest position (the first found)
};

class ClusterSearch {
 public:
  ClusterSearch();
  ~ClusterSearch();
  ClusterSearch(const ClusterSearch&) = delete;
  ClusterSearch& operator=(const ClusterSearch&) = delete;

  // Explores the cluster of `board`, giving up (complete = false) past `cap` positions.
  const ClusterResult& Analyze(const Board& board, size_t cap = 1 << 20);
  const SearchLayout& Layout() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace puzzle
