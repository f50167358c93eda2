// Runs the built tightspot-levels binary: check's exit code and messages on good and bad files
// (fields, missing objects, layout, clocks), map's and stats' PNGs, stats' table, and prove.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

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

std::string LevelFixture(const char* name) {
  return std::string(TIGHTSPOT_TEST_DIR) + "/fixtures/levels/" + name;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class LevelsTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(Tool())) GTEST_FAIL() << "build tightspot-levels: " << Tool();
  }
  std::string Write(const std::string& name, const std::string& text) {
    return dir_.Write(name, text);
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
  EXPECT_NE(run.output.find(bad + ": ClassicMode/0: tasks[0].vehiclePos: no object "
                                  "named \"Start_7\""),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("1 of 2 files refused"), std::string::npos) << run.output;
  // A prop that wears a model the game does not have: named by file, level and field.
  text = ss.str();
  const std::string tasks = "\"tasks\"";
  ASSERT_NE(text.find(tasks), std::string::npos);
  text.insert(text.find(tasks),
              R"("objects": [{"name": "Cone_9", "shape": "cylinder", "size": [0.45, 0.75, 0.45],
                  "position": [30, 0, 30], "color": "#F97316", "model": "traffic_cone"}], )");
  const std::string badModel = Write("bad_model.json", text);
  run = RunTool("check '" + badModel + "'");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find(badModel +
                            ": ClassicMode/0: objects[0].model: \"traffic_cone\" is not a prop "
                            "model (barrier, "),
            std::string::npos)
      << run.output;
  // A bad car file is refused, and the levels are not checked against it.
  const std::string cars = Write("cars.json", R"({"cars": []})");
  run = RunTool("--cars '" + cars + "' check '" + Fixture() + "'");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find(cars + ": cars: holds 0 entries"), std::string::npos) << run.output;
}

// Each layout fault is named with the file, the level as MODE/INDEX, the field and the object
// in the way; the clean level of the fixture is not named.
TEST_F(LevelsTool, CheckNamesEveryLayoutFault) {
  const std::string file = LevelFixture("layout_faults.json");
  ToolRun run = RunTool("check '" + file + "'");
  EXPECT_EQ(run.status, 1) << run.output;
  const char* faults[] = {
      "ClassicMode/0: bays[0] \"Bay_0\": overlaps the solid prop \"Cone_0\"",
      "ClassicMode/1: startPoints[0] \"Start_1\": puts its vehicle into the solid prop "
      "\"Block_1\"",
      "ClassicMode/2: checkPoints[0] \"CP_2\".points[1]: is off the drivable area: not over the "
      "ground",
      "ClassicMode/2: checkPoints[0] \"CP_2\".points[2]: lies inside the solid prop \"Wall\"",
      "ClassicMode/3: bays[0] \"Bay_3\": is a reverse bay without 5.00 m of open ground in front, "
      "because of the solid prop \"Wall\"",
  };
  for (const char* f : faults)
    EXPECT_EQ(CountOf(run.output, file + ": " + f), 1) << f << "\n" << run.output;
  EXPECT_EQ(CountOf(run.output, file + ": ClassicMode/"), 5) << run.output;
  EXPECT_NE(run.output.find("1 of 1 files refused"), std::string::npos) << run.output;
}

// A task without the objects it needs: the loader's refusal, named by level and field.
TEST_F(LevelsTool, CheckNamesATaskWithoutItsObjects) {
  const std::string file = LevelFixture("missing_objects.json");
  ToolRun run = RunTool("check '" + file + "'");
  EXPECT_EQ(run.status, 1) << run.output;
  const char* faults[] = {
      "ClassicMode/0: tasks[0].vehiclePos: is missing: a driven task needs its start point",
      "ClassicMode/1: tasks[0].segment: is missing",
      "ClassicMode/1: tasks[0].fixedCam: is missing",
      ("ClassicMode/2: tasks[0].ParkingObject: is missing: every task shows its bay when the "
       "mode uses no check points"),
  };
  for (const char* f : faults)
    EXPECT_NE(run.output.find(file + ": " + f), std::string::npos) << f << "\n" << run.output;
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

// small.json's one level: its bay lies 16.75 m from the wall (27..33 against 49.75), 3 m wide
// for the widest player car, and the route runs from Start_0 over both check points to the bay.
TEST_F(LevelsTool, StatsPrintsEachModesMeasuresAndPlotsThem) {
  const std::string plot = dir_.File("stats.png");
  ToolRun run = RunTool("stats '" + Fixture() + "' --plot '" + plot + "'");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("ClassicMode ("), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("  1     0     60     16.75    0.96     2       60      0      0      "
                            "0..1"),
            std::string::npos)
      << run.output;
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(PngSize(plot, &w, &h)) << run.output;
  EXPECT_GT(w, 100u);
  EXPECT_GT(h, 100u);
  // The shipped content: one table a mode root with levels.
  run = RunTool("stats");
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* mode : {"PlazaMode (", "ProPlazaMode (", "CraneMode (", "BossMode (",
                           "ClassicMode (", "TrickyMode ("})
    EXPECT_NE(run.output.find(mode), std::string::npos) << mode << "\n" << run.output;
  // A file that does not load is named and makes the exit code 1.
  run = RunTool("stats '" + LevelFixture("missing_objects.json") + "'");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("tasks[0].vehiclePos: is missing"), std::string::npos) << run.output;
  EXPECT_EQ(RunTool("stats --help").status, 0);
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

// Every shipped level can be finished by driving it through the player's inputs, with a fifth
// of the autopilot's time to spare on the clock (a player drives less straight).
// One case a scene, so that the three run side by side (the sanitizer build plays them slowly).
class LevelsToolProveScene : public LevelsToolProve,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(LevelsToolProveScene, EveryShippedLevelIsFinishedInTime) {
  ToolRun run = RunTool(std::string("prove --margin 20 ") + GetParam());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("NOT FINISHED"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("WITHOUT MARGIN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("levels finished in time with a 20.0% margin"), std::string::npos)
      << run.output;
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelsToolProveScene, ::testing::Values("7", "8", "9"));

// A level finished within its clock but with less than the asked margin: prove and check
// --prove refuse it, naming the time the timer needs; a smaller margin lets it pass. The timer
// is set from the autopilot's own time, 10% over it. The file holds that one level only, since
// check --prove plays every level of a file.
TEST_F(LevelsToolProve, ATimerWithoutTheMarginIsRefused) {
  nlohmann::json doc = nlohmann::json::parse(ReadAll(PlayFixture("gameplay_quick.json")));
  doc["modes"] = nlohmann::json{{"ProPlazaMode", doc["modes"]["ProPlazaMode"]}};
  const std::string quick = Write("quick.json", doc.dump(1));
  ToolRun run = RunTool("prove --levels '" + quick + "' 7 ProPlazaMode/0");
  ASSERT_EQ(run.status, 0) << run.output;
  const auto at = run.output.find(": finished, ");
  ASSERT_NE(at, std::string::npos) << run.output;
  const float seconds = std::stof(run.output.substr(at + 12));
  ASSERT_GT(seconds, 1.0f) << run.output;
  doc["modes"]["ProPlazaMode"]["levels"][0]["timer"] = std::round(seconds * 11.0f) / 10.0f;
  const std::string tight = Write("tight.json", doc.dump(1));

  run = RunTool("prove --levels '" + tight + "' 7 ProPlazaMode/0 --margin 20");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("ProPlazaMode level 1 ("), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(": finished WITHOUT MARGIN, "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("for a 20.0% margin"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("0 of 1 levels finished in time with a 20.0% margin"),
            std::string::npos)
      << run.output;
  for (const char* pass : {"", " --margin 5"}) {
    run = RunTool("prove --levels '" + tight + "' 7 ProPlazaMode/0" + pass);
    EXPECT_EQ(run.status, 0) << pass << "\n" << run.output;
  }

  run = RunTool("check --prove '" + tight + "'");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find(tight + ": ProPlazaMode/0: timer: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("plus 20.0%"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("(level 1)"), std::string::npos) << run.output;
  run = RunTool("check --prove --margin 5 '" + tight + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("ProPlazaMode/0: timer: "), std::string::npos) << run.output;
  // Without --prove the clock is not looked at.
  run = RunTool("check '" + tight + "'");
  EXPECT_EQ(run.status, 0) << run.output;
}

// stats --prove shows the autopilot's time against the timer.
TEST_F(LevelsToolProve, StatsWithProveShowsTheAutopilotsTime) {
  ToolRun run = RunTool("stats --prove '" + Fixture() + "'");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("autopilot"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("% of the timer)"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("NOT FINISHED"), std::string::npos) << run.output;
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
