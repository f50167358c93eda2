// Which level file a driving scene reads: the shipped one, the run's --levels file, or the
// file a play script chose with `levels FILE`, each only for the scene the file declares.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "driving/driving_play_verbs.h"
#include "driving/level_source.h"
#include "driving/model/level_file.h"
#include "engine/play_verbs.h"
#include "platform/settings.h"

namespace {

namespace fs = std::filesystem;

class LevelSource : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tightspot-levels-src-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    driving::SetLevelsFile("");
    platform::Settings::Erase(driving::kLevelsSetting);
    fs::remove_all(dir_);
  }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream((dir_ / name).string()) << text;
    return (dir_ / name).string();
  }
  fs::path dir_;
};

TEST_F(LevelSource, ShippedFilesByDefault) {
  EXPECT_EQ(driving::LevelFilePathFor(7), driving::DefaultLevelFilePath(7));
  EXPECT_EQ(driving::LevelFilePathFor(9), driving::DefaultLevelFilePath(9));
  EXPECT_EQ(driving::LevelFilePathFor(10), "");
}

TEST_F(LevelSource, RunFileServesOnlyTheSceneItDeclares) {
  const std::string tricky = Write("mine.json", R"({"scene": 9, "world": [], "modes": {}})");
  driving::SetLevelsFile(tricky);
  EXPECT_EQ(driving::LevelFilePathFor(9), tricky);
  EXPECT_EQ(driving::LevelFilePathFor(7), driving::DefaultLevelFilePath(7));
  // A file that does not say which scene it is for is read, so its errors show.
  const std::string broken = Write("broken.json", "{\"scene\": ");
  driving::SetLevelsFile(broken);
  EXPECT_EQ(driving::LevelFilePathFor(8), broken);
}

TEST_F(LevelSource, VerbChoosesAFileRelativeToTheScriptAndWinsOverTheRunFile) {
  const std::string classic = Write("classic.json", R"({"scene": 8})");
  const std::string run = Write("run.json", R"({"scene": 8})");
  driving::SetLevelsFile(run);
  play::VerbTable table;
  driving::AddPlayVerbs(table);
  const play::VerbTable::Entry* verb = table.Find("levels");
  ASSERT_NE(verb, nullptr);
  play::Context c;
  c.scriptDir = dir_.string();
  play::Line line;
  line.verb = "levels";
  line.usage = verb->usage;
  line.args = {"classic.json"};
  EXPECT_EQ(verb->fn(c, line), "");
  EXPECT_EQ(driving::LevelFilePathFor(8), fs::path(classic).lexically_normal().string());
  line.args = {"missing.json"};
  EXPECT_EQ(verb->fn(c, line), "no level file " + (dir_ / "missing.json").string());
  line.args = {};
  EXPECT_EQ(verb->fn(c, line), "usage: levels FILE");
  // The script's settings end with it; the run's file is what is left.
  platform::Settings::Erase(driving::kLevelsSetting);
  EXPECT_EQ(driving::LevelFilePathFor(8), run);
}

}  // namespace
