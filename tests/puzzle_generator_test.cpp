#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "puzzle/model/cluster_walk.h"
#include "puzzle/model/generator.h"
#include "puzzle/model/solver.h"
#include "support/temp_dir.h"

namespace {

// A closed pack and an open one (two rounds of runs), small enough for a test.
std::vector<puzzle::PackPlan> SmallPlans() {
  return {{"Easy", 2, 5, 0, 4, 9, 12}, {"Open", 4, 0, 10, 2, 10, 13}};
}

puzzle::GeneratorOptions SmallOptions() {
  puzzle::GeneratorOptions o;
  o.seed = 5;
  o.threads = 2;
  o.openRuns = 32;
  o.runBudget = 40;
  return o;
}

// Every level as its board and hints, pack by pack.
std::vector<std::string> Describe(const std::vector<puzzle::GeneratedPack>& packs) {
  std::vector<std::string> out;
  for (const auto& pack : packs) {
    for (const auto& level : pack.levels) {
      std::string s = pack.plan.name + " " + level.board.ToBoardString() + " " +
                      std::to_string(level.moves) + ":";
      for (const HintInfor& h : level.hints) {
        s += " " + std::to_string(h.blockIndex) + "/" + std::to_string(h.numberMove);
      }
      out.push_back(s);
    }
  }
  return out;
}

// A run stopped after every round and started again from its progress file makes the same
// packs as a run that was never stopped, and a finished progress file gives them at once.
TEST(PuzzleGenerator, AStoppedRunGoesOnFromItsProgressFile) {
  std::vector<puzzle::GeneratedPack> reference;
  std::string error;
  ASSERT_TRUE(puzzle::GeneratePacks(SmallPlans(), SmallOptions(), &reference, &error)) << error;
  ASSERT_EQ(reference.size(), 2u);

  test_support::TempDir dir;
  puzzle::GeneratorOptions o = SmallOptions();
  o.threads = 3;  // the thread count does not change the result
  o.progressFile = dir.File("progress.json");
  o.keepGoing = [] { return false; };
  std::vector<puzzle::GeneratedPack> packs;
  int stops = 0;
  while (!puzzle::GeneratePacks(SmallPlans(), o, &packs, &error)) {
    ASSERT_NE(error.find("stopped after round"), std::string::npos) << error;
    ASSERT_NE(error.find(o.progressFile), std::string::npos) << error;
    ASSERT_LT(++stops, 50) << "the run does not get on";
  }
  EXPECT_GE(stops, 2) << "the open pack alone has two rounds";
  EXPECT_EQ(Describe(packs), Describe(reference));

  o.keepGoing = nullptr;
  packs.clear();
  ASSERT_TRUE(puzzle::GeneratePacks(SmallPlans(), o, &packs, &error)) << error;
  EXPECT_EQ(Describe(packs), Describe(reference));
}

TEST(PuzzleGenerator, RefusesAProgressFileItDidNotWrite) {
  test_support::TempDir dir;
  puzzle::GeneratorOptions o = SmallOptions();
  o.progressFile = dir.File("progress.json");
  o.keepGoing = [] { return false; };
  std::vector<puzzle::GeneratedPack> packs;
  std::string error;
  ASSERT_FALSE(puzzle::GeneratePacks(SmallPlans(), o, &packs, &error));
  ASSERT_TRUE(std::filesystem::exists(o.progressFile));
  const std::string written = [&] {
    std::ifstream in(o.progressFile);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }();

  struct Case {
    const char* name;
    std::string text;  // empty: the file as written, used with another seed
    std::string says;
  } cases[] = {
      {"another seed", "", "another seed, other packs or other options"},
      {"not JSON", "{\"round\":", "progress file " + o.progressFile + ": line 1"},
      {"not a progress file", "[1,2,3]", "not a progress file of the puzzle generator"},
      {"a bad board",
       written.substr(0, written.find("\"packs\"")) + "\"packs\":[[[3,\"AA\"]]],\"round\":0}",
       "a finished pack's levels cannot be read"},
  };
  for (const Case& c : cases) {
    std::ofstream(o.progressFile, std::ios::trunc) << (c.text.empty() ? written : c.text);
    puzzle::GeneratorOptions other = o;
    if (c.text.empty()) other.seed = 6;
    other.keepGoing = nullptr;
    error.clear();
    EXPECT_FALSE(puzzle::GeneratePacks(SmallPlans(), other, &packs, &error)) << c.name;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
  }
}

// ---------------------------------------------------------------- the cluster walk

// Two seed levels (a 9-move and a 2-move one) and a plan of two small packs.
std::vector<puzzle::SeedLevel> WalkSeeds() {
  std::vector<puzzle::SeedLevel> seeds;
  for (const char* text :
       {"BBoCDoooECDoAAECooFFFoGoHIIIGoHoJJGo", "ooooooooBoooAABoooooCCoooooooooooooo"}) {
    puzzle::Board board = *puzzle::ParseBoardString(text);
    seeds.push_back({board, puzzle::Solve(board).moves});
  }
  return seeds;
}

puzzle::WalkPlan SmallWalkPlan() {
  puzzle::WalkPlan plan;
  plan.names = {"One", "Two"};
  plan.starRequests = {0, 5};
  plan.levelsPerPack = 5;
  return plan;
}

puzzle::WalkOptions SmallWalkOptions(int threads) {
  puzzle::WalkOptions o;
  o.threads = threads;
  o.rounds = 3;
  o.expandPerRound = 1;
  o.statesPerCluster = 1;
  return o;
}

std::vector<std::string> Describe(const std::vector<puzzle::WalkPack>& packs) {
  std::vector<std::string> out;
  for (const auto& pack : packs) {
    for (const auto& l : pack.levels) {
      std::string s = pack.name + " " + l.level.board.ToBoardString() + " " +
                      std::to_string(l.level.moves) + " seed " + std::to_string(l.seed) + ":";
      for (const HintInfor& h : l.level.hints) {
        s += " " + std::to_string(h.blockIndex) + "/" + std::to_string(h.numberMove);
      }
      out.push_back(s);
    }
  }
  return out;
}

// The walk keeps every seed level, takes every other level from a cluster of its own, gives
// optimal hints, and sorts the levels by moves through the packs; the thread count changes
// nothing.
TEST(PuzzleClusterWalk, MakesSortedLevelsOfDistinctClustersAroundTheSeeds) {
  std::vector<puzzle::WalkPack> packs, again;
  std::string error;
  ASSERT_TRUE(puzzle::WalkClusters(SmallWalkPlan(), WalkSeeds(), SmallWalkOptions(1), &packs,
                                   nullptr, &error))
      << error;
  ASSERT_EQ(packs.size(), 2u);
  EXPECT_EQ(packs[0].name, "One");
  EXPECT_EQ(packs[1].starRequest, 5);
  std::set<uint64_t> clusters;
  std::set<int> seedsSeen;
  int previous = 0;
  puzzle::Solver solver;
  for (const auto& pack : packs) {
    ASSERT_EQ(pack.levels.size(), 5u);
    for (const auto& l : pack.levels) {
      SCOPED_TRACE(l.level.board.ToBoardString());
      EXPECT_GE(l.level.moves, previous) << "easier levels first, pack after pack";
      previous = l.level.moves;
      EXPECT_GE(l.level.moves, 2);
      EXPECT_TRUE(clusters.insert(puzzle::ClusterHash(l.level.board)).second)
          << "two levels of one cluster";
      if (l.seed >= 0) seedsSeen.insert(l.seed);
      EXPECT_EQ(solver.Solve(l.level.board).moves, l.level.moves);
      puzzle::Board b = l.level.board;
      ASSERT_TRUE(puzzle::ReplayHints(&b, l.level.hints, &error)) << error;
      EXPECT_TRUE(b.Solved());
      EXPECT_EQ(static_cast<int>(l.level.hints.size()), l.level.moves);
    }
  }
  EXPECT_EQ(seedsSeen, (std::set<int>{0, 1}));
  ASSERT_TRUE(puzzle::WalkClusters(SmallWalkPlan(), WalkSeeds(), SmallWalkOptions(3), &again,
                                   nullptr, &error))
      << error;
  EXPECT_EQ(Describe(again), Describe(packs));
}

// A walk stopped after each round goes on from its progress file to the same packs, also when
// it is given more rounds to finish with; a file of other options is refused, and a walk that
// cannot fill its packs says so.
TEST(PuzzleClusterWalk, GoesOnFromItsProgressFileAndRefusesAnother) {
  std::vector<puzzle::WalkPack> reference, packs;
  std::string error;
  ASSERT_TRUE(puzzle::WalkClusters(SmallWalkPlan(), WalkSeeds(), SmallWalkOptions(2), &reference,
                                   nullptr, &error))
      << error;
  test_support::TempDir dir;
  puzzle::WalkOptions o = SmallWalkOptions(2);
  o.progressFile = dir.File("walk.progress");
  o.keepGoing = [] { return false; };
  int stops = 0;
  while (!puzzle::WalkClusters(SmallWalkPlan(), WalkSeeds(), o, &packs, nullptr, &error)) {
    ASSERT_NE(error.find("stopped after round"), std::string::npos) << error;
    ASSERT_LT(++stops, 10);
  }
  EXPECT_EQ(stops, 2);
  EXPECT_EQ(Describe(packs), Describe(reference));
  // Finished with one round more: as a walk of four rounds that never stopped.
  std::vector<puzzle::WalkPack> four, fourAfterStops;
  puzzle::WalkOptions longer = SmallWalkOptions(2);
  longer.rounds = 4;
  ASSERT_TRUE(puzzle::WalkClusters(SmallWalkPlan(), WalkSeeds(), longer, &four, nullptr, &error));
  longer.progressFile = o.progressFile;
  ASSERT_TRUE(
      puzzle::WalkClusters(SmallWalkPlan(), WalkSeeds(), longer, &fourAfterStops, nullptr, &error))
      << error;
  EXPECT_EQ(Describe(fourAfterStops), Describe(four));

  puzzle::WalkOptions other = SmallWalkOptions(2);
  other.progressFile = o.progressFile;
  other.expandPerRound = 3;
  EXPECT_FALSE(puzzle::WalkClusters(SmallWalkPlan(), WalkSeeds(), other, &packs, nullptr, &error));
  EXPECT_NE(error.find("other seeds or options"), std::string::npos) << error;
  std::ofstream(o.progressFile, std::ios::trunc) << "walk1 nothing\n";
  EXPECT_FALSE(puzzle::WalkClusters(SmallWalkPlan(), WalkSeeds(), o, &packs, nullptr, &error));

  puzzle::WalkPlan big = SmallWalkPlan();
  big.levelsPerPack = 5000;
  puzzle::WalkOptions one = SmallWalkOptions(2);
  one.rounds = 1;
  EXPECT_FALSE(puzzle::WalkClusters(big, WalkSeeds(), one, &packs, nullptr, &error));
  EXPECT_NE(error.find("found only"), std::string::npos) << error;
}

// The designers' star requests: none for the first pack, today's 30, 80, 150, 240 for the next
// four, then rising, and never more than the packs before can give.
TEST(PuzzleClusterWalk, StarPaceKeepsTheFirstPacksAndStaysReachable) {
  const std::vector<int> stars = puzzle::StarPace(20, 50);
  ASSERT_EQ(stars.size(), 20u);
  EXPECT_EQ(std::vector<int>(stars.begin(), stars.begin() + 5),
            (std::vector<int>{0, 30, 80, 150, 240}));
  for (size_t p = 1; p < stars.size(); ++p) {
    EXPECT_GT(stars[p], stars[p - 1]);
    EXPECT_LE(stars[p], static_cast<int>(p) * 150 * 2 / 3);
  }
}

}  // namespace
