// One run of the game: the start scene, the store in the data dir, quit against kill, the
// bring-up before the start scene, the headless runner and the command line.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"
#include "app/game_app.h"
#include "app/play/headless.h"
#include "app/play/play_api.h"
#include "app/wiring.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "services/fb_analytics.h"
#include "state/quillon_data_manager.h"

namespace {

namespace fs = std::filesystem;

using test_support::TempDir;

// Tests that pass an empty directory turn memoryStore on as well, and the app then makes a
// temporary directory of its own.
app::GameOptions Options(const std::string& dir, const std::string& scene = "Demo") {
  app::GameOptions o;
  o.dataDir = dir;
  o.startScene = scene;
  return o;
}

TEST(GameApp, LaunchStartsAtTheSceneGivenByNameOrIndex) {
  // "100" is Demo's build index, so both spellings must lead to the same scene.
  for (const char* scene : {"Demo", "100"}) {
    app::GameApp app(Options("", scene));
    app.nextOptions().memoryStore = true;
    ASSERT_EQ(app.Launch(), "") << scene;
    eng::Scene* s = eng::SceneManager::GetActiveScene();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name(), "Demo");
    EXPECT_EQ(app.startIndex(), 100);
    // An object made by Demo's builder, which shows that the scene was built and not just named.
    EXPECT_NE(eng::GameObject::Find("Count"), nullptr);
  }
}

TEST(GameApp, UnknownSceneNamesItAndTheKnownScenes) {
  // "4242" reads as a number but is no listed index, so it must fail in the same way as an unknown
  // name.
  for (const char* scene : {"Nowhere", "4242"}) {
    app::GameApp app(Options("", scene));
    app.nextOptions().memoryStore = true;
    std::string err = app.Launch();
    EXPECT_NE(err.find(std::string("unknown scene '") + scene + "'"), std::string::npos) << err;
    EXPECT_NE(err.find("100 Demo"), std::string::npos) << err;
    EXPECT_FALSE(app.launched());
  }
}

TEST(GameApp, QuitFlushesAndKillLosesTheWritesOfTheFrame) {
  struct Case {
    bool kill;
    int expected;
  };
  // K is 1 when the frame ends and is committed, then 2 in memory only. Quit writes the 2 out.
  // Kill drops it, so the next launch reads 1.
  for (Case c : {Case{false, 2}, Case{true, 1}}) {
    TempDir dir;
    app::GameApp app(Options(dir.path));
    ASSERT_EQ(app.Launch(), "");
    eng::PlayerPrefs::SetInt("K", 1);
    app.Step();  // committed at the end of this frame
    eng::PlayerPrefs::SetInt("K", 2);
    if (c.kill) {
      app.Kill();
    } else {
      app.Quit();
    }
    EXPECT_FALSE(app.launched());
    // The same app launches again on the same directory, so the value can only have come from the
    // store on disk.
    ASSERT_EQ(app.Launch(), "");
    EXPECT_EQ(eng::PlayerPrefs::GetInt("K"), c.expected) << (c.kill ? "kill" : "quit");
    EXPECT_TRUE(fs::exists(fs::path(dir.path) / app::kPrefsFile));
  }
}

TEST(GameApp, ADirectLaunchBringsTheServicesUpAndSceneZeroIsLeftToDoItItself) {
  {
    app::GameApp app(Options("", "Demo"));
    app.nextOptions().memoryStore = true;
    ASSERT_EQ(app.Launch(), "");
    EXPECT_NE(QuillonDataManager::Instance, nullptr);
    EXPECT_NE(FbAnalytics::Instance, nullptr);
    // A stand-in for scene 0 that brings nothing up: the launch itself must not either.
    eng::SceneManager::Register(0, "BringUpTestStart", [](eng::Scene&) {});
    // An empty start scene means index 0. The second launch also ends the first run, so the
    // service instances checked below cannot be left over from it.
    app.nextOptions().startScene = "";
    ASSERT_EQ(app.Launch(), "");
    EXPECT_EQ(eng::SceneManager::GetActiveScene()->buildIndex(), 0);
    EXPECT_EQ(QuillonDataManager::Instance, nullptr);
    EXPECT_EQ(FbAnalytics::Instance, nullptr);
  }
  // Put the game's scenes back as the list has them.
  eng::SceneManager::ClearRegistry();
  // Called for its side effect: with the registry empty it registers the game's scenes again.
  // Later tests in the same process depend on that.
  app::GameApp::SceneList();
  EXPECT_EQ(eng::SceneManager::NameOf(0), "Consent");
}

TEST(GameApp, ADataDirThatCannotBeMadeIsReported) {
  TempDir dir;
  // An ordinary file stands where the directory should be, so making the directory fails whatever
  // rights the user has.
  std::string file = dir.path + "/not-a-dir";
  std::ofstream(file) << "x";
  app::GameApp app(Options(file));
  std::string err = app.Launch();
  EXPECT_NE(err.find(file), std::string::npos) << err;
  EXPECT_FALSE(app.launched());
}

TEST(GameApp, AMemoryRunKeepsItsFilesInATemporaryDirThatGoesWithIt) {
  std::string dir;
  {
    app::GameApp app(Options("", "Demo"));
    app.nextOptions().memoryStore = true;
    ASSERT_EQ(app.Launch(), "");
    // Copied out because the path is needed after the app, and the directory with it, is gone.
    dir = app.dataDir();
    EXPECT_EQ(app.engine().dataDir(), dir);
    EXPECT_TRUE(fs::is_directory(dir));
  }
  EXPECT_FALSE(fs::exists(dir));
}

// Quits the game from game code after a second of game time.
class QuitAfterASecond : public eng::Behaviour {
 protected:
  // Runs every frame and asks to quit from the first one at or past one second. The run length
  // must therefore be limited by the game and not by the runner.
  void Update() override {
    if (eng::Time::time() >= 1.0f) eng::Engine::Current()->Quit();
  }
};
void BuildQuitter(eng::Scene& s) {
  s.CreateObject("Q")->AddComponent<QuitAfterASecond>();
}

TEST(Headless, RunsTheGivenSecondsAndSummarises) {
  app::GameOptions o = Options("", "Demo");
  o.memoryStore = true;
  std::string summary;
  EXPECT_EQ(app::RunHeadless(o, 2.0, &summary), 0);
  // Services coming up for a direct launch may run frames of their own before the scene.
  EXPECT_EQ(summary.rfind("ran 120 frames (", 0), 0u) << summary;
  // The game time stands right after the bracket. It is compared as a lower bound because frames
  // run during bring-up add to it.
  double gameTime = std::stod(summary.substr(summary.find('(') + 1));
  EXPECT_GE(gameTime, 2.0) << summary;
  EXPECT_NE(summary.find("scene 100 'Demo'"), std::string::npos) << summary;
}

TEST(Headless, TheGameQuittingEndsTheRun) {
  // Added to the registry under a free index so that the launch can find it by name.
  eng::SceneManager::Register(191, "QuitAfterASecond", &BuildQuitter);
  app::GameOptions o = Options("", "QuitAfterASecond");
  o.memoryStore = true;
  std::string summary;
  EXPECT_EQ(app::RunHeadless(o, 30.0, &summary), 0);
  EXPECT_NE(summary.find("; the game quit"), std::string::npos) << summary;
  // Skips the four characters of "ran " and reads the number that follows.
  int frames = std::stoi(summary.substr(4));
  EXPECT_GT(frames, 0) << summary;
  // One second is 60 frames. The extra one allows for summed float steps that fall just short of
  // 1.0 on the 60th.
  EXPECT_LE(frames, 61) << summary;  // a second at most, not thirty
}

// The command line, through the built program.
struct Proc {
  // Stays -1 when the program could not be started or did not exit by itself, so it cannot be
  // mistaken for an exit code.
  int rc = -1;
  std::string out;
};
Proc RunTightspot(const std::string& args) {
  std::string bin = std::string(TIGHTSPOT_BIN_DIR) + "/tightspot";
  Proc p;
  if (!fs::exists(bin)) {
    ADD_FAILURE() << bin << " is not built";
    return p;
  }
  // Error output is merged in, so messages from either stream can be searched. The arguments go
  // through the shell as they are, and whatever needs quoting must arrive quoted.
  FILE* f = popen((bin + " " + args + " 2>&1").c_str(), "r");
  if (!f) return p;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, f)) p.out.append(buf, n);
  // The output has been read to its end before this waits for the program, so it cannot hang on a
  // full pipe.
  int status = pclose(f);
  p.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return p;
}

TEST(CommandLine, HeadlessSecondsRunsAndPrintsASummary) {
  TempDir dir;
  Proc p = RunTightspot("--headless --scene Demo --seconds 1 --data-dir " + dir.path);
  EXPECT_EQ(p.rc, 0) << p.out;
  EXPECT_NE(p.out.find("ran 60 frames"), std::string::npos) << p.out;
  EXPECT_TRUE(fs::exists(fs::path(dir.path) / app::kPrefsFile));
}

TEST(CommandLine, BadOptionsAreRefusedClearly) {
  struct Case {
    const char* args;
    const char* says;
  };
  const Case cases[] = {
      {"--headless --scene Nowhere --seconds 1", "unknown scene 'Nowhere'"},
      {"--headless --seconds 1 --size 12", "--size"},
      {"--play x.play --scene Demo", "--scene is not used with --play"},
      {"--headless --screenshot shot.png", "--screenshot needs the window"},
  };
  // The exit code alone could hide the wrong reason for a refusal, so the message must name the
  // option or scene at fault too.
  for (const Case& c : cases) {
    TempDir dir;
    Proc p = RunTightspot(std::string(c.args) + " --data-dir " + dir.path);
    EXPECT_NE(p.rc, 0) << c.args;
    EXPECT_NE(p.out.find(c.says), std::string::npos) << c.args << "\n" << p.out;
  }
}

TEST(CommandLine, HelpListsTheOptionsAndTheScenes) {
  Proc p = RunTightspot("--help");
  EXPECT_EQ(p.rc, 0);
  for (const char* s : {"--headless", "--play", "--data-dir", "--settings", "--packs", "--scene",
                        "--seconds", "--screenshot", "--after", "--size"})
    EXPECT_NE(p.out.find(s), std::string::npos) << s;
  // Read from the list itself, so a new scene is checked without touching this test.
  for (const auto& s : scenes::List())
    EXPECT_NE(p.out.find(std::to_string(s.index) + " " + s.name), std::string::npos) << s.name;
}

TEST(CommandLine, HelpVerbsListsEveryVerbOfTheGame) {
  Proc p = RunTightspot("--help-verbs");
  EXPECT_EQ(p.rc, 0) << p.out;
  // The built-in verbs and the game's table, line by line (a window build adds its own).
  std::string want = play::VerbHelp(&app::GameVerbs());
  // Goes through the text one newline at a time. VerbHelp has to end its last line with a newline:
  // otherwise end would be npos, end + 1 would wrap to 0 and the loop would start over.
  for (size_t at = 0; at < want.size();) {
    size_t end = want.find('\n', at);
    std::string line = want.substr(at, end - at);
    // Verbs marked this way may be listed differently by a build with a window, so their lines are
    // not compared.
    if (line.find("(not available yet)") == std::string::npos) {
      EXPECT_NE(p.out.find(line + "\n"), std::string::npos) << line << "\n" << p.out;
    }
    at = end + 1;
  }
}

TEST(CommandLine, APlayScriptRunsAndItsResultIsTheExitCode) {
  TempDir dir;
  std::string ok = dir.path + "/ok.play", bad = dir.path + "/bad.play";
  std::ofstream(ok) << "launch Demo\nexpect scene Demo\n";
  // Demo has index 100, so the second line of this script must fail. The message is then expected
  // to give the line number, the step, and both the wanted and the found scene.
  std::ofstream(bad) << "launch Demo\nexpect scene 3\n";
  Proc p = RunTightspot("--headless --play " + ok);
  EXPECT_EQ(p.rc, 0) << p.out;
  EXPECT_NE(p.out.find("1 passed, 0 failed"), std::string::npos) << p.out;
  p = RunTightspot("--play " + bad);
  EXPECT_EQ(p.rc, 1) << p.out;
  EXPECT_NE(p.out.find("line 2: expect scene 3: expected 3, found 100 Demo"), std::string::npos)
      << p.out;
}

}  // namespace
