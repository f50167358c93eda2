#include <gtest/gtest.h>

#include <map>
#include <queue>
#include <random>

#include "puzzle/model/board.h"
#include "puzzle/model/solver.h"

namespace {

// A plain reference search over board strings: a grid of 36 letters, blocks found by their
// letters, every slide of every block by every free distance, breadth-first until the main
// block's right cell is in the last column of the exit line. Returns -1 when none is found and
// 0 when the search passed `cap` positions (too big to check).
int ReferenceMoves(const std::string& start, size_t cap) {
  auto solved = [](const std::string& s) { return s[2 * 6 + 5] == 'A' && s[2 * 6 + 4] == 'A'; };
  std::map<std::string, int> depth{{start, 0}};
  std::queue<std::string> open;
  open.push(start);
  while (!open.empty()) {
    std::string s = open.front();
    open.pop();
    if (solved(s)) return depth[s];
    if (depth.size() > cap) return 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      std::vector<int> cells;
      for (int i = 0; i < 36; ++i) {
        if (s[i] == letter) cells.push_back(i);
      }
      if (cells.empty()) continue;
      const bool across = cells.size() > 1 && cells[1] == cells[0] + 1;
      const int step = across ? 1 : 6;
      for (int dir : {-1, 1}) {
        std::string t = s;
        for (;;) {
          // The cell the block would enter next.
          int lead = dir > 0 ? cells.back() + step : cells.front() - step;
          if (lead < 0 || lead >= 36) break;
          if (across && lead / 6 != cells.front() / 6) break;
          if (t[lead] != 'o') break;
          int tail = dir > 0 ? cells.front() : cells.back();
          t[lead] = letter;
          t[tail] = 'o';
          for (int& c : cells) c += dir * step;
          if (!depth.count(t)) {
            depth[t] = depth[s] + 1;
            open.push(t);
          }
        }
        // Put the cells back for the other direction.
        cells.clear();
        for (int i = 0; i < 36; ++i) {
          if (s[i] == letter) cells.push_back(i);
        }
      }
    }
  }
  return -1;
}

// Random boards drawn straight as strings, without the board model.
std::string RandomBoardString(std::mt19937& rng, int blocks) {
  std::string s(36, 'o');
  int mainX = static_cast<int>(rng() % 4);
  s[12 + mainX] = s[12 + mainX + 1] = 'A';
  char letter = 'B';
  for (int tries = 0; tries < 100 && letter < 'B' + blocks - 1; ++tries) {
    bool across = rng() % 2;
    int len = rng() % 3 == 0 ? 3 : 2;
    int lane = static_cast<int>(rng() % 6);
    int along = static_cast<int>(rng() % (7 - len));
    std::vector<int> cells;
    for (int i = 0; i < len; ++i) {
      cells.push_back(across ? lane * 6 + along + i : (along + i) * 6 + lane);
    }
    bool free = true;
    for (int c : cells) free = free && s[c] == 'o';
    if (!free) continue;
    for (int c : cells) s[c] = letter;
    ++letter;
  }
  return s;
}

TEST(PuzzleSolver, AgreesWithAReferenceSearchOnRandomPositions) {
  std::mt19937 rng(12345);
  int checked = 0, unsolvable = 0;
  for (int round = 0; round < 1500 && checked < 400; ++round) {
    std::string text = RandomBoardString(rng, 3 + round % 6);
    std::string error;
    auto board = puzzle::ParseBoardString(text, &error);
    ASSERT_TRUE(board) << text << ": " << error;
    int expected = ReferenceMoves(text, 4000);
    if (expected == 0) continue;  // too big for the reference, or already solved
    ++checked;
    puzzle::SolveResult r = puzzle::Solve(*board);
    ASSERT_EQ(r.moves, expected) << text;
    ASSERT_EQ(r.solvable, expected > 0);
    if (expected < 0) {
      ++unsolvable;
      EXPECT_TRUE(r.hints.empty());
      continue;
    }
    // The hints replay on the board model and end at the exit.
    puzzle::Board replay = *board;
    ASSERT_TRUE(puzzle::ReplayHints(&replay, r.hints, &error)) << text << ": " << error;
    EXPECT_TRUE(replay.Solved()) << text;
    EXPECT_GT(r.statesExplored, 0);
  }
  EXPECT_GE(checked, 300);
  EXPECT_GT(unsolvable, 0) << "the random boards should include unsolvable ones";
}

TEST(PuzzleSolver, EdgePositions) {
  struct Case {
    const char* name;
    const char* board;
    int moves;
  } cases[] = {
      {"already at the exit", "ooooooooooooooooAAoooooooooooooooooo", 0},
      {"clear row", "ooooooooooooAAoooooooooooooooooooooo", 1},
      {"blocked by a block in the exit row", "ooooooooooooAAoBBooooooooooooooooooo", -1},
      {"a truck that must go down", "ooBoooooBoooAABooooooooooooooooooooo", 2},
      {"full column", "ooBoooooBoooAABoooooCoooooCoooooCooo", -1},
      // The most blocks a board holds: every key bit in use.
      {"a full board of 18 blocks", "BBCCDDEEFFGGAAHHIIJJKKLLMMNNOOPPQQRR", -1},
      {"a full board of 18 blocks at the exit", "BBCCDDEEFFGGHHIIAAJJKKLLMMNNOOPPQQRR", 0},
      {"the 15th block steps aside", "BBCCDDEEFFGGAAooOoHHIIOoJJKKooLLMMNN", 2},
  };
  for (const Case& c : cases) {
    std::string error;
    auto board = puzzle::ParseBoardString(c.board, &error);
    ASSERT_TRUE(board) << c.name << ": " << error;
    puzzle::SolveResult r = puzzle::Solve(*board);
    EXPECT_EQ(r.moves, c.moves) << c.name;
    EXPECT_EQ(static_cast<int>(r.hints.size()), std::max(c.moves, 0)) << c.name;
  }
}

// Hint directions follow the block's axis: a vertical block's positive move goes to higher
// rows, which is up in a board string.
TEST(PuzzleSolver, HintsUseBoardCoordinates) {
  auto board = puzzle::ParseBoardString(
      "oooooo"
      "oooooo"
      "AABooo"
      "ooBooo"
      "ooCooo"
      "ooCooo");
  ASSERT_TRUE(board);
  puzzle::SolveResult r = puzzle::Solve(*board);
  ASSERT_EQ(r.moves, 2);
  EXPECT_EQ(r.hints, (std::vector<HintInfor>{{1, 2}, {0, 4}}));
}

TEST(PuzzleSolver, ClusterDistancesMatchTheSolver) {
  auto board = puzzle::ParseBoardString(
      "BBBCoo"
      "DooCoE"
      "DAAooE"
      "FFGooo"
      "ooGHHo"
      "oooooo");
  ASSERT_TRUE(board);
  puzzle::ClusterSearch search;
  const puzzle::ClusterResult& cluster = search.Analyze(*board);
  ASSERT_TRUE(cluster.complete);
  ASSERT_GT(cluster.keys.size(), 10u);
  puzzle::Solver solver;
  for (size_t i = 0; i < cluster.keys.size(); i += cluster.keys.size() / 10) {
    puzzle::Board at = search.Layout().BoardAt(cluster.keys[i], *board);
    EXPECT_EQ(solver.Solve(at).moves, cluster.distance[i]) << at.ToBoardString();
  }
  puzzle::Board hardest = search.Layout().BoardAt(cluster.keys[cluster.hardest], *board);
  EXPECT_EQ(solver.Solve(hardest).moves, cluster.maxDistance);
}

// Every position of whole clusters, hard ones included: the solver's forward search from the
// position must agree with the cluster search's distances, which come from a search backward
// out of all solved positions, and its hints must replay and end at the exit.
TEST(PuzzleSolver, AgreesWithClusterDistancesOnEveryPositionOfRandomClusters) {
  std::mt19937 rng(777);
  puzzle::ClusterSearch search;
  puzzle::Solver solver;
  int clusters = 0, deepest = 0;
  size_t positions = 0;
  for (int round = 0; round < 400 && clusters < 40; ++round) {
    auto board = puzzle::ParseBoardString(RandomBoardString(rng, 9 + round % 6));
    ASSERT_TRUE(board);
    const puzzle::ClusterResult& cluster = search.Analyze(*board, 6000);
    if (!cluster.complete || cluster.maxDistance < 6) continue;
    ++clusters;
    deepest = std::max(deepest, cluster.maxDistance);
    for (size_t i = 0; i < cluster.keys.size(); ++i) {
      puzzle::Board at = search.Layout().BoardAt(cluster.keys[i], *board);
      puzzle::SolveResult r = solver.Solve(at);
      ASSERT_EQ(r.moves, cluster.distance[i]) << at.ToBoardString();
      ASSERT_EQ(static_cast<int>(r.hints.size()), std::max(r.moves, 0)) << at.ToBoardString();
      std::string error;
      ASSERT_TRUE(puzzle::ReplayHints(&at, r.hints, &error)) << error;
      if (r.moves >= 0) {
        ASSERT_TRUE(at.Solved());
      }
      ++positions;
    }
  }
  EXPECT_GE(clusters, 30);
  EXPECT_GE(deepest, 20) << "the clusters should include hard positions";
  EXPECT_GT(positions, 10000u);
}

// A start whose way out is already free, and starts one slide from it in either direction.
TEST(PuzzleSolver, AFreeWayOutIsOneMoveAndTheLastMoveIsTheMainBlocks) {
  struct Case {
    const char* board;
    std::vector<HintInfor> hints;
  } cases[] = {
      {"oooooooooooooAAooooooooooooooooooooo", {{0, 3}}},
      {"ooooooooooooooAAoooooooooooooooooooo", {{0, 2}}},
      {"oooooooooooooooAAooooooooooooooooooo", {{0, 1}}},
      {"ooooooooooooAAooBoooooBoooooCoooooCo", {{1, 2}, {0, 4}}},
  };
  for (const Case& c : cases) {
    auto board = puzzle::ParseBoardString(c.board);
    ASSERT_TRUE(board) << c.board;
    puzzle::SolveResult r = puzzle::Solve(*board);
    EXPECT_EQ(r.hints, c.hints) << c.board;
    EXPECT_EQ(r.moves, static_cast<int>(c.hints.size())) << c.board;
  }
}

}  // namespace
