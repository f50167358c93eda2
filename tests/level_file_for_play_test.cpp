// The game's load of a level file: a damaged level is refused on its own, as an empty placeholder
// that keeps every other level's index, while a problem outside the levels refuses the file.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "driving/model/car_catalog.h"
#include "driving/model/level_file.h"
#include "util/json_read.h"
#include "support/test_files.h"

namespace {

using driving::LevelFile;
using driving::ModeRoot;
using nlohmann::json;

const std::string kFixtures = std::string(TIGHTSPOT_TEST_DIR) + "/play/fixtures/";

using test_support::ReadFile;

json Doc(const std::string& name) {
  std::string err;
  json j = util::ParseJson(ReadFile(kFixtures + name), &err);
  EXPECT_TRUE(err.empty()) << err;
  return j;
}

using test_support::Cars;

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

TEST(LevelFileForPlay, DamagedLevelIsRefusedAloneAndTheOthersKeepTheirIndex) {
  const std::string path = kFixtures + "classic_bad_level.json";
  LevelFile strict;
  std::vector<std::string> strictErrors;
  ASSERT_FALSE(driving::LoadLevelFile(path, Cars(), &strict, &strictErrors));

  LevelFile file;
  std::vector<std::string> problems;
  ASSERT_TRUE(driving::LoadLevelFileForPlay(path, Cars(), &file, &problems)) << Joined(problems);
  EXPECT_EQ(file.source, path);
  const driving::ModeLevels* m = file.Mode(ModeRoot::ClassicMode);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->levels.size(), 3u);

  // The refused level carries its lines (file, level, field): the strict load's very lines.
  const driving::LevelGroup& bad = m->levels[0];
  ASSERT_EQ(bad.refused.size(), 2u) << Joined(bad.refused);
  EXPECT_EQ(bad.refused, strictErrors);
  EXPECT_EQ(bad.refused[0], path +
                                ": modes.ClassicMode.levels[0].timer: -5 is out of range "
                                "(1..36000)");
  EXPECT_NE(bad.refused[1].find("modes.ClassicMode.levels[0].tasks[0].vehiclePos: no object "
                                "named \"Start_Nowhere\""),
            std::string::npos);
  EXPECT_TRUE(bad.details.tasks.empty());
  EXPECT_TRUE(bad.bays.empty());
  EXPECT_EQ(problems, bad.refused);

  // The good levels load as from the undamaged file, at the same indices.
  LevelFile good;
  ASSERT_TRUE(
      driving::LoadLevelFileForPlay(kFixtures + "rules_classic.json", Cars(), &good, &problems));
  EXPECT_TRUE(problems.empty()) << Joined(problems);
  const driving::ModeLevels* g = good.Mode(ModeRoot::ClassicMode);
  ASSERT_NE(g, nullptr);
  for (size_t i = 1; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(m->levels[i].refused.empty());
    EXPECT_EQ(m->levels[i].name, g->levels[i].name);
    EXPECT_EQ(m->levels[i].details.tasks.size(), g->levels[i].details.tasks.size());
    ASSERT_EQ(m->levels[i].bays.size(), g->levels[i].bays.size());
    for (size_t b = 0; b < g->levels[i].bays.size(); ++b)
      EXPECT_EQ(m->levels[i].bays[b].name, g->levels[i].bays[b].name);
  }
  for (const auto& lg : g->levels) EXPECT_TRUE(lg.refused.empty());
}

// More damaged levels than the problem list keeps (20 lines): every one is found and refused,
// each with its own lines (up to 20, then the count of the rest).
TEST(LevelFileForPlay, EveryDamagedLevelIsFoundBeyondTheKeptLines) {
  json doc = Doc("rules_classic.json");
  auto& levels = doc["modes"]["ClassicMode"]["levels"];
  for (size_t i = 0; i < levels.size(); ++i)
    for (int k = 0; k < (i == 0 ? 25 : 9); ++k) levels[i]["misspelt" + std::to_string(k)] = 1;
  LevelFile file;
  std::vector<std::string> problems;
  ASSERT_TRUE(driving::LoadLevelTextForPlay(doc.dump(), "t.json", Cars(), &file, &problems))
      << Joined(problems);
  EXPECT_EQ(problems.size(), 21u + 9u + 9u);
  const driving::ModeLevels* m = file.Mode(ModeRoot::ClassicMode);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->levels.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    std::vector<std::string> lines = m->levels[i].refused;
    ASSERT_EQ(lines.size(), i == 0 ? 21u : 9u);
    if (i == 0) {
      EXPECT_EQ(lines.back(), "t.json: ... and 5 more problems");
      lines.pop_back();
    }
    for (const auto& line : lines)
      EXPECT_EQ(line.rfind("t.json: modes.ClassicMode.levels[" + std::to_string(i) + "]", 0), 0u)
          << line;
  }
}

// Crane group 0 also holds the tasks crane levels 2 and 6 play; refused, it adds no problem of
// its own, and the crane table's groups 0, 2, 5, 8 stay where they are.
TEST(LevelFileForPlay, RefusedCraneGroupZeroKeepsTheCraneTable) {
  json doc = Doc("gameplay_quick.json");
  doc["modes"]["CraneMode"]["levels"][0]["tasks"][0]["vehiclePos"] = "Start_Nowhere";
  LevelFile file;
  std::vector<std::string> problems;
  ASSERT_TRUE(driving::LoadLevelTextForPlay(doc.dump(), "t.json", Cars(), &file, &problems))
      << Joined(problems);
  const driving::ModeLevels* m = file.Mode(ModeRoot::CraneMode);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->levels.size(), 9u);
  ASSERT_EQ(m->levels[0].refused.size(), 1u);
  EXPECT_NE(m->levels[0].refused[0].find("levels[0].tasks[0].vehiclePos"), std::string::npos);
  for (size_t i = 1; i < 9; ++i) EXPECT_TRUE(m->levels[i].refused.empty()) << i;
  EXPECT_EQ(problems, m->levels[0].refused);
  ASSERT_NE(file.Mode(ModeRoot::PlazaMode), nullptr);
}

// A problem outside the level groups refuses the whole file, with the strict load's lines, even
// when a level is damaged too.
TEST(LevelFileForPlay, ProblemOutsideTheLevelsRefusesTheFile) {
  struct Case {
    const char* what;
    std::function<void(json&)> damage;
  };
  const std::vector<Case> cases = {
      {"world prop", [](json& d) { d["world"][0]["material"] = "plasma"; }},
      {"mode field", [](json& d) { d["modes"]["ClassicMode"]["useCheckpoints"] = "yes"; }},
      {"level list", [](json& d) { d["modes"]["ClassicMode"]["levels"] = 3; }},
      {"mode root", [](json& d) { d["modes"]["NoSuchMode"] = json::object(); }},
      {"scene", [](json& d) { d["scene"] = 7; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json doc = Doc("classic_bad_level.json");
    c.damage(doc);
    LevelFile strict, file;
    std::vector<std::string> strictErrors, problems;
    ASSERT_FALSE(driving::LoadLevelText(doc.dump(), "t.json", Cars(), &strict, &strictErrors));
    EXPECT_FALSE(driving::LoadLevelTextForPlay(doc.dump(), "t.json", Cars(), &file, &problems));
    EXPECT_EQ(problems, strictErrors);
    EXPECT_TRUE(file.modes.empty());
    EXPECT_TRUE(file.world.empty());
  }
  LevelFile file;
  std::vector<std::string> problems;
  EXPECT_FALSE(driving::LoadLevelTextForPlay("{\"scene\": 8,", "t.json", Cars(), &file, &problems));
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems[0].rfind("t.json: ", 0), 0u) << problems[0];
}

}  // namespace
