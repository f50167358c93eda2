#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "puzzle/model/generator.h"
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

}  // namespace
