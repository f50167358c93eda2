// Runs the built tightspot-puzzle binary.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace {

using test_support::ToolRun;

std::string Tool() {
  return std::string(TIGHTSPOT_BIN_DIR) + "/tightspot-puzzle";
}

ToolRun RunTool(const std::string& args, bool withErrors = true) {
  return test_support::RunTool(Tool(), args, withErrors);
}

class PuzzleTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(Tool())) GTEST_FAIL() << "build tightspot-puzzle: " << Tool();
  }

  std::string Write(const std::string& name, const std::string& text) {
    return dir_.Write(name, text);
  }

  test_support::TempDir dir_;
};

TEST_F(PuzzleTool, SolvesABoardString) {
  ToolRun run = RunTool(
      "solve "
      "oooooo"
      "oooooo"
      "AABooo"
      "ooBCCC"
      "ooDooo"
      "ooDooo");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("blocks: A=0 B=1 C=2 D=3\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(R"(hints: {"private_ad":[{"blockIndex":1,"numberMove":2},)"
                            R"({"blockIndex":0,"numberMove":4}]})"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("moves: 2\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("states: "), std::string::npos) << run.output;
}

TEST_F(PuzzleTool, SolvesABlockText) {
  ToolRun run = RunTool(R"('{"private_ad":[{"blockMain":true,"x":0,"y":3,"width":2,"height":1},)"
                        R"({"blockMain":false,"x":2,"y":1,"width":1,"height":3},{}]}')");
  ASSERT_NE(run.status, 0) << "no subcommand is an error: " << run.output;
  run = RunTool(R"(solve '{"private_ad":[{"blockMain":true,"x":0,"y":3,"width":2,"height":1},)"
                R"({"blockMain":false,"x":2,"y":1,"width":1,"height":3},{}]}')");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find(R"(hints: {"private_ad":[{"blockIndex":1,"numberMove":-1},)"
                            R"({"blockIndex":0,"numberMove":4}]})"),
            std::string::npos)
      << run.output;
}

TEST_F(PuzzleTool, SolvesManyBoardsInOrder) {
  std::string boards =
      "ooBBooooCoooAACoooooooooooooooooDDoo\n"
      "ooooooooooooAAoBBooooooooooooooooooo\n"  // a block in the exit row: no solution
      "\n"
      "ooooooooooooAAoooooooooooooooooooooo\n";
  std::string path = Write("boards.txt", boards);
  const std::string expected =
      "2 {\"private_ad\":[{\"blockIndex\":2,\"numberMove\":-2},"
      "{\"blockIndex\":0,\"numberMove\":4}]}\n"
      "-1 {\"private_ad\":[]}\n"
      "1 {\"private_ad\":[{\"blockIndex\":0,\"numberMove\":4}]}\n";
  ToolRun run = RunTool("solve --boards '" + path + "'", false);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.output, expected);
  run = RunTool("solve --boards - < '" + path + "'", false);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.output, expected);
}

TEST_F(PuzzleTool, RefusesBadBoards) {
  struct Case {
    std::string args;
    const char* fragment;
  } cases[] = {
      {"solve ooooooooooooAAooooooooooooooooooooox", "walls are not supported"},
      {"solve ooooooooooooAAoooooooooBoooooooooooB", "block B is not one straight line"},
      {"solve oooooooooooo", "has 12"},
      {R"(solve '{"private_ad":[{"y":2},{}]}')", "not in the exit row"},
      {"solve", "no board given"},
      {"solve --boards '" + Write("bad.txt", "ooooooooooooAAoooooooooooooooooooooo\nAAoo\n") + "'",
       "line 2: board string: a board string has 36 cells"},
      {"solve --boards /nonexistent/boards.txt", "cannot read /nonexistent/boards.txt"},
      {"verify /nonexistent/packs.json", "cannot be read"},
      {"generate --pack Bad:5:2:0", "the move range is empty"},
      {"frobnicate", "frobnicate"},
  };
  for (const Case& c : cases) {
    ToolRun run = RunTool(c.args);
    EXPECT_NE(run.status, 0) << c.args;
    EXPECT_NE(run.output.find(c.fragment), std::string::npos) << c.args << ": " << run.output;
  }
}

TEST_F(PuzzleTool, VerifyFindsALongHintList) {
  const char* level =
      R"({"data":"{\"private_ad\":[{\"blockMain\":true,\"x\":0,\"y\":3,\"width\":2,\"height\":1},{\"blockMain\":false,\"x\":2,\"y\":1,\"width\":1,\"height\":3},{}]}",)";
  std::string good =
      std::string(level) +
      R"("hintData":"{\"private_ad\":[{\"blockIndex\":1,\"numberMove\":-1},{\"blockIndex\":0,\"numberMove\":4}]}"})";
  std::string longer =
      std::string(level) +
      R"("hintData":"{\"private_ad\":[{\"blockIndex\":1,\"numberMove\":2},{\"blockIndex\":1,\"numberMove\":-3},{\"blockIndex\":0,\"numberMove\":4}]}"})";
  auto pack = [](const std::string& levels) {
    return R"({"packs":[{"nameGameMode":"T","idGameMode":0,"starRequest":0,"levels":[)" + levels +
           "]}]}";
  };
  ToolRun run = RunTool("verify '" + Write("good.json", pack(good)) + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("1 levels in 1 packs are sound"), std::string::npos) << run.output;

  run = RunTool("verify '" + Write("long.json", pack(good + "," + longer)) + "'");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("pack \"T\" (0), level 2: the hints take 3 moves but the level can "
                            "be solved in 2"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("same start position"), std::string::npos) << run.output;

  run = RunTool("verify '" + Write("twice.json", pack(good + "," + good)) + "'");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("level 2: the same start position as an earlier level"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("reachable"), std::string::npos) << run.output;

  // The first level with its blocking block already slid down: the same puzzle one move on.
  const std::string moved =
      R"({"data":"{\"private_ad\":[{\"blockMain\":true,\"x\":0,\"y\":3,\"width\":2,\"height\":1},{\"blockMain\":false,\"x\":2,\"y\":0,\"width\":1,\"height\":3},{}]}",)"
      R"("hintData":"{\"private_ad\":[{\"blockIndex\":0,\"numberMove\":4}]}"})";
  run = RunTool("verify '" + Write("near.json", pack(moved + "," + good)) + "'");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("pack \"T\" (0), level 2: reachable by moves from pack \"T\" (0), "
                            "level 1, the same puzzle"),
            std::string::npos)
      << run.output;
}

TEST_F(PuzzleTool, VerifyRefusesWhatHidesBehindANulOrOverflowsAStep) {
  using namespace std::string_literals;
  const char* level =
      R"({"data":"{\"private_ad\":[{\"blockMain\":true,\"x\":1,\"y\":3,\"width\":2,\"height\":1},{\"blockMain\":false,\"x\":3,\"y\":1,\"width\":1,\"height\":2},{}]}",)"
      R"("hintData":"{\"private_ad\":[{\"blockIndex\":1,\"numberMove\":2147483647}]}"})";
  struct Case {
    std::string text;
    const char* says;
  } cases[] = {
      {"{\"packs\":[]}\0{{{{"s, "not valid JSON: line 1, column 13: a NUL byte"},
      {R"({"packs":[{"nameGameMode":"T","levels":[)" + std::string(level) + "]}]}",
       "level 1: hint text: step 0 moves 2147483647 cells, more than the 4 a block can move"},
  };
  for (const Case& c : cases) {
    ToolRun run = RunTool("verify '" + Write("f.json", c.text) + "'");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
  }
}

TEST_F(PuzzleTool, VerifyQuotesAHugePackNameShortened) {
  const char* level =
      R"({"data":"{\"private_ad\":[{\"blockMain\":true,\"x\":0,\"y\":3,\"width\":2,\"height\":1},{}]}",)"
      R"("hintData":"{\"private_ad\":[{\"blockIndex\":0,\"numberMove\":1}]}"})";
  std::string levels;
  for (int i = 0; i < 20; ++i) levels += std::string(i ? "," : "") + level;
  std::string text = R"({"packs":[{"nameGameMode":")" + std::string(1 << 20, 'N') +
                     R"(","levels":[)" + levels + "]}]}";
  ToolRun run = RunTool("verify '" + Write("big.json", text) + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_LT(run.output.size(), 20u * 300u) << run.output.substr(0, 400);
  EXPECT_NE(run.output.find("level 20: the hints end with the main block at column 1"),
            std::string::npos)
      << run.output.substr(0, 400);
}

TEST_F(PuzzleTool, EveryCommandHasHelp) {
  for (const char* command : {"solve", "generate", "verify", "stats"}) {
    ToolRun run = RunTool(std::string(command) + " --help");
    EXPECT_EQ(run.status, 0) << command;
    EXPECT_NE(run.output.find("Usage"), std::string::npos) << command << ": " << run.output;
  }
}

// The width and height of a PNG file from its header, {0, 0} when it is not one.
std::pair<int, int> PngSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(24, '\0');
  if (!in.read(head.data(), 24) || head.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  auto word = [&](int at) {
    int v = 0;
    for (int i = 0; i < 4; ++i) v = v * 256 + static_cast<unsigned char>(head[at + i]);
    return v;
  };
  return {word(16), word(20)};
}

TEST_F(PuzzleTool, StatsOfTheShippedPacks) {
  std::string png = dir_.File("curve.png");
  ToolRun run = RunTool("stats '" + std::string(TIGHTSPOT_CONTENT_DIR) +
                        "/puzzle/packs.json' --plot '" + png + "'");
  ASSERT_EQ(run.status, 0) << run.output;
  // Each pack's row: levels, easiest, median, hardest, mean, stars to open, stars before.
  for (const char* row : {"Beginner           50     2", "Medium             50    12",
                          "Grandmaster        50    43"}) {
    EXPECT_NE(run.output.find(row), std::string::npos) << row << "\n" << run.output;
  }
  EXPECT_NE(run.output.find("240           600\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Beginner: 2 2 "), std::string::npos) << run.output;
  auto [w, h] = PngSize(png);
  EXPECT_GT(w, 250);
  EXPECT_GT(h, 100);
}

TEST_F(PuzzleTool, StatsNamesALevelItCannotSolve) {
  const char* good =
      R"({"data":"{\"private_ad\":[{\"blockMain\":true,\"x\":0,\"y\":3,\"width\":2,\"height\":1},{}]}",)"
      R"("hintData":"{\"private_ad\":[{\"blockIndex\":0,\"numberMove\":4}]}"})";
  const char* blocked =
      R"({"data":"{\"private_ad\":[{\"blockMain\":true,\"x\":0,\"y\":3,\"width\":2,\"height\":1},{\"blockMain\":false,\"x\":3,\"y\":3,\"width\":2,\"height\":1},{}]}",)"
      R"("hintData":"{\"private_ad\":[]}"})";
  std::string text = R"({"packs":[{"nameGameMode":"T","idGameMode":0,"starRequest":5,"levels":[)" +
                     std::string(good) + "," + blocked + "]}]}";
  std::string png = dir_.File("t.png");
  ToolRun run = RunTool("stats '" + Write("t.json", text) + "' --plot '" + png + "'");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("pack \"T\" (0), level 2: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("T: 1 ?\n"), std::string::npos) << run.output;
  EXPECT_GT(PngSize(png).first, 0) << "the picture is drawn all the same";

  run = RunTool("stats /nonexistent/packs.json");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("/nonexistent/packs.json"), std::string::npos) << run.output;
  run = RunTool(
      "stats '" +
      Write("g.json", R"({"packs":[{"nameGameMode":"G","levels":[)" + std::string(good) + "]}]}") +
      "' --plot /nonexistent/dir/out.png");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("cannot write /nonexistent/dir/out.png"), std::string::npos)
      << run.output;
}

TEST_F(PuzzleTool, GeneratesAVerifiedPack) {
  std::string path = dir_.File("small.json");
  ToolRun run = RunTool(
      "generate --pack Tiny:3:5:0 --levels 4 --seed 7 --threads 2 --quiet --out '" + path + "'");
  ASSERT_EQ(run.status, 0) << run.output;
  run = RunTool("verify '" + path + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Tiny: 4 levels, 3 to 5 moves, 0 stars to open"), std::string::npos)
      << run.output;
  // The same seed gives the same file.
  std::string again = dir_.File("again.json");
  ASSERT_EQ(RunTool("generate --pack Tiny:3:5:0 --levels 4 --seed 7 --threads 1 --quiet --out '" +
                    again + "'")
                .status,
            0);
  std::ifstream a(path), b(again);
  std::string ta((std::istreambuf_iterator<char>(a)), {}),
      tb((std::istreambuf_iterator<char>(b)), {});
  EXPECT_EQ(ta, tb);
}

}  // namespace
