// Runs the built tightspot-levels binary: check's exit code on good and bad files, and map's
// PNG.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace {

using test_support::ToolRun;

std::string Tool() {
  return std::string(TIGHTSPOT_BIN_DIR) + "/tightspot-levels";
}

ToolRun RunTool(const std::string& args, bool withErrors = true) {
  return test_support::RunTool(Tool(), args, withErrors);
}

std::string Fixture() {
  return std::string(TIGHTSPOT_TEST_DIR) + "/data/levels/small.json";
}

class LevelsTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(Tool())) GTEST_FAIL() << "build tightspot-levels: " << Tool();
  }
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = dir_.File(name);
    std::ofstream(path) << text;
    return path;
  }
  test_support::TempDir dir_;
};

TEST_F(LevelsTool, CheckPassesTheShippedFiles) {
  ToolRun run = RunTool("check");
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char* f :
       {"cars.json: ok", "gameplay.json: ok", "classic.json: ok", "tricky.json: ok"})
    EXPECT_NE(run.output.find(f), std::string::npos) << f << "\n" << run.output;
  run = RunTool("check '" + Fixture() + "'");
  EXPECT_EQ(run.status, 0) << run.output;
}

TEST_F(LevelsTool, CheckRefusesABadFileAndNamesEveryProblem) {
  std::ifstream in(Fixture());
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  const std::string from = "\"vehiclePos\": \"Start_0\"";
  ASSERT_NE(text.find(from), std::string::npos);
  text.replace(text.find(from), from.size(), "\"vehiclePos\": \"Start_7\"");
  const std::string bad = Write("bad.json", text);
  ToolRun run = RunTool("check '" + Fixture() + "' '" + bad + "'");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find(bad + ": modes.ClassicMode.levels[0].tasks[0].vehiclePos: no object "
                                  "named \"Start_7\""),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("1 of 2 files refused"), std::string::npos) << run.output;
  // A bad car file is refused, and the levels are not checked against it.
  const std::string cars = Write("cars.json", R"({"cars": []})");
  run = RunTool("--cars '" + cars + "' check '" + Fixture() + "'");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find(cars + ": cars: holds 0 entries"), std::string::npos) << run.output;
}

// Width and height from a PNG's IHDR chunk.
bool PngSize(const std::string& path, uint32_t* w, uint32_t* h) {
  std::ifstream in(path, std::ios::binary);
  unsigned char b[24] = {};
  if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return false;
  const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!std::equal(sig, sig + 8, b) || std::string(reinterpret_cast<char*>(b + 12), 4) != "IHDR")
    return false;
  *w = (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19];
  *h = (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23];
  return true;
}

TEST_F(LevelsTool, MapWritesAPngOfTheRequestedSize) {
  const std::string out = dir_.File("map.png");
  ToolRun run = RunTool("map '" + Fixture() + "' 0 --out '" + out + "' --size 300");
  ASSERT_EQ(run.status, 0) << run.output;
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(PngSize(out, &w, &h));
  EXPECT_EQ(w, 300u);
  EXPECT_EQ(h, 300u);
  const std::string crane = dir_.File("crane.png");
  run = RunTool("map " + std::string(TIGHTSPOT_TEST_DIR) +
                "/../content/levels/gameplay.json CraneMode/0 --whole --out '" + crane + "'");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(PngSize(crane, &w, &h));
  EXPECT_EQ(w, 1024u);
}

TEST_F(LevelsTool, MapRefusesAGroupThatIsNotThere) {
  const std::string out = dir_.File("none.png");
  ToolRun run = RunTool("map '" + Fixture() + "' 4 --out '" + out + "'");
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_NE(run.output.find("ClassicMode has levels 0..0, not '4'"), std::string::npos)
      << run.output;
  run = RunTool("map " + std::string(TIGHTSPOT_TEST_DIR) +
                "/../content/levels/gameplay.json 0 --out '" + out + "'");
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_NE(run.output.find("MODE/INDEX"), std::string::npos) << run.output;
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(RunTool("map --help").status, 0);
}

}  // namespace

// prove: the autopilot plays levels of a file; the exit code is 0 only when every level played
// was finished within its clock, and a level with no way in is named with the reason.
class LevelsToolProve : public LevelsTool {
 protected:
  static std::string PlayFixture(const char* name) {
    return std::string(TIGHTSPOT_TEST_DIR) + "/play/fixtures/" + name;
  }
};

TEST_F(LevelsToolProve, ACraneSliderLevelIsFinishedInTime) {
  ToolRun run =
      RunTool("prove --levels '" + PlayFixture("gameplay_quick.json") + "' 7 CraneMode/0");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("CraneMode level 1"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(": finished, "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("1 of 1 levels finished in time"), std::string::npos) << run.output;
}

// Every shipped level can be finished in its time by driving it through the player's inputs.
TEST_F(LevelsToolProve, EveryShippedLevelIsFinishedInTime) {
  ToolRun run = RunTool("prove");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("NOT FINISHED"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("levels finished in time"), std::string::npos) << run.output;
}

// Boss levels are played as the menus reach them (boss mode on, the level number of the
// pro-plaza level before): the fixture's first boss level is too short for its 40 m.
TEST_F(LevelsToolProve, BossLevelsArePlayedAndATooShortClockIsNamed) {
  ToolRun run = RunTool("prove --levels '" + PlayFixture("boss_levels.json") + "' 7 BossMode");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("BossMode level 1 ("), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("NOT FINISHED (failed), 8.0 s of its 8 s"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("BossMode level 5 ("), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("4 of 5 levels finished in time"), std::string::npos) << run.output;
  run = RunTool("prove --levels '" + PlayFixture("boss_levels.json") + "' 7 BossMode/2");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("BossMode level 3 ("), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("1 of 1 levels finished in time"), std::string::npos) << run.output;
}

TEST_F(LevelsToolProve, AWalledInBayFailsWithTheLevelNamed) {
  ToolRun run =
      RunTool("prove --levels '" + PlayFixture("autopilot_bays.json") + "' 9 TrickyMode/2");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("TrickyMode level 3"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("NOT FINISHED"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("no path to Bay_Walled"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("0 of 1 levels finished in time"), std::string::npos) << run.output;
}

TEST_F(LevelsToolProve, BadArgumentsAreRefused) {
  struct Case {
    const char* args;
    const char* says;
  };
  const Case cases[] = {
      {"prove 5", "SCENE is 7, 8 or 9"},
      {"prove 9 TrickyMode/x", "GROUP is MODE, MODE/LEVEL or LEVEL"},
      {"prove 9 NoSuchMode", "no level to play"},
  };
  for (const Case& c : cases) {
    ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.status, 2) << c.args << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.args << "\n" << run.output;
  }
  ToolRun help = RunTool("prove --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("--levels"), std::string::npos) << help.output;
}
