#pragma once
// Puzzle content made by walking the graph of clusters.
//
// A cluster is every position reachable from one another by moves, with the same blocks. One
// breadth-first search out of a cluster's solved positions gives every position's optimal move
// count, so one cluster search yields a level for every move count up to the cluster's hardest.
// The walk starts from seed boards (the levels already shipped), and in every round expands the
// hardest clusters not yet expanded: from the hardest positions of each it derives boards with
// one block added, removed or put elsewhere in its lane, and explores their clusters. The
// clusters it meets go into a pool, which the next rounds expand in turn. At the end every
// level is taken from its own cluster: the hardest clusters give their farthest positions, the
// rest fill the easier move counts, and the levels are sorted by move count and cut into packs,
// so that difficulty rises inside each pack and from pack to pack.
//
// Rounds are merged in task order, so the same seed boards and options give the same packs
// whatever the thread count; with a progress file a stopped run goes on from its last round.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "puzzle/model/board.h"
#include "puzzle/model/generator.h"

namespace puzzle {

struct WalkPlan {
  std::vector<std::string> names;  // one per pack, in pack order
  std::vector<int> starRequests;   // the same length as names
  int levelsPerPack = 50;
  int minMoves = 2;  // the easiest level's move count
};

// The designers' twenty packs, their names and star requests.
WalkPlan DefaultWalkPlan();

// Stars needed to open each of `packs` packs of `levelsPerPack` levels: the share of the
// earlier packs' stars rises from a fifth to three fifths, as the first five packs ask.
std::vector<int> StarPace(int packs, int levelsPerPack);

struct WalkOptions {
  int threads = 0;             // 0: one per hardware thread
  int rounds = 600;            // rounds of expansions
  int expandPerRound = 128;    // clusters expanded per round
  int statesPerCluster = 6;    // positions of an expanded cluster whose neighbours are derived
  int keepPerMoveCount = 400;  // pool clusters kept per hardest-move count below kKeepAllFrom
  std::string progressFile;
  std::function<void(const std::string&)> progress;
  std::function<bool()> keepGoing;
};

// A level that must be shipped as it is (a level players may have played).
struct SeedLevel {
  Board board;
  int moves = 0;
};

struct WalkLevel {
  GeneratedLevel level;
  int seed = -1;  // index into the seed levels, or -1 for a new level
};

struct WalkPack {
  std::string name;
  int starRequest = 0;
  std::vector<WalkLevel> levels;  // easier first
};

struct WalkStats {
  int64_t clustersSearched = 0;
  int64_t poolSize = 0;
  int rounds = 0;
  std::vector<int64_t> poolByMoves;  // pool clusters per hardest-move count (index = moves)
};

// Makes the packs of `plan` around `seeds` (every seed level is shipped, from its own cluster).
// Fails when the pool does not hold enough distinct clusters.
bool WalkClusters(const WalkPlan& plan, const std::vector<SeedLevel>& seeds,
                  const WalkOptions& options, std::vector<WalkPack>* out,
                  WalkStats* stats = nullptr, std::string* error = nullptr);

// The cluster's identity: the same for every position of a cluster, whatever the block
// numbering; distinct clusters give distinct ids (up to a 64-bit hash of the canonical least
// position).
uint64_t ClusterHash(const Board& board);

// The boards of `boards` that lie in the cluster of an earlier one, as (earlier, later) index
// pairs. Blocks never leave their lanes, so only boards with the same blocks in the same lanes
// are searched: a set of distinct levels costs next to nothing.
std::vector<std::pair<size_t, size_t>> SharedClusters(const std::vector<Board>& boards);

}  // namespace puzzle
