// The play-script interpreter: what it prints, what it counts and how it ends.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "app/game_app.h"
#include "app/play/play_api.h"
#include "app/wiring.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/time.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file through the stream buffer. A missing file gives an empty string and a
// non-fatal failure, so the calling test still goes on, with an empty script.
std::string Fixture(const std::string& name) {
  std::ifstream f(std::string(TIGHTSPOT_TEST_DIR) + "/play/fixtures/" + name);
  std::stringstream ss;
  ss << f.rdbuf();
  EXPECT_FALSE(ss.str().empty()) << "missing fixture " << name;
  return ss.str();
}

// getline takes the newline as a terminator, so output that ends in one gives no extra empty
// entry: "a\nb\n" yields two lines. The exact line counts asserted below rely on this. Empty lines
// in the middle are kept.
std::vector<std::string> Lines(const std::string& out) {
  std::vector<std::string> v;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// Used for the summary, which a run prints last. Output with no lines gives an empty string, since
// back() on an empty vector is undefined.
std::string LastLine(const std::string& out) {
  auto v = Lines(out);
  return v.empty() ? std::string() : v.back();
}

// A scene whose game quits by itself after a second of game time, with a write in that frame.
class QuitSoon : public eng::Behaviour {
 protected:
  void Update() override {
    // Update can be called again after the second has passed, so the flag makes the write and the
    // quit happen once.
    if (eng::Time::time() < 1.0f || done_) return;
    done_ = true;
    // The write comes before Quit in the same Update, so it is still pending when the game is told
    // to end and can show whether the shutdown flushes.
    eng::PlayerPrefs::SetInt("QuitSoonWrote", 1);
    eng::Engine::Current()->Quit();
  }
  bool done_ = false;
};
void BuildQuitSoon(eng::Scene& s) {
  s.CreateObject("Quitter")->AddComponent<QuitSoon>();
}
// Put into the engine's registry by the tests that launch it.
void RegisterQuitSoon() {
  eng::SceneManager::Register(190, "QuitSoon", &BuildQuitSoon);
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // Keeps only the pointer to the name, so the name must outlive the object; the tests pass string
  // literals.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may no longer be valid once the variable is changed.
    if (const char* old = getenv(name)) old_ = old, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // had_ tells a variable that was set to an empty string from one that was not set at all; old_
    // is empty in both cases.
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

using test_support::TempDir;

// Runs a script held in memory and collects what it prints in out. With dataDir left empty the run
// works in a temporary directory of its own, so the store of one test does not reach the next.
int RunPlay(const std::string& text, std::string* out, const std::string& dataDir = "") {
  return play::RunScriptText(text, TIGHTSPOT_TEST_DIR "/play", dataDir, out);
}

TEST(PlayRunner, FailedExpectationsArePrintedWithWhatWasFoundAndTheRunGoesOn) {
  std::string out;
  int rc = RunPlay(Fixture("failing_expect.play"), &out);
  EXPECT_NE(rc, 0);
  auto lines = Lines(out);
  // Fatal on purpose: the checks below index into lines, which would be out of bounds if fewer
  // were printed. The other tests guard their indexing the same way.
  ASSERT_EQ(lines.size(), 4u) << out;
  EXPECT_EQ(lines[0], "line 4: expect text DemoCountText 7: expected '7', found '0'");
  EXPECT_EQ(lines[1], "line 6: expect pref DemoCount 5: expected 5, found 1");
  EXPECT_EQ(lines[2],
            "line 8: expect active NoSuchThing: expected active, found no object named "
            "'NoSuchThing'");
  // Passing expectations print nothing, so the three that passed show up only in this count.
  EXPECT_EQ(lines[3], "3 passed, 3 failed");
}

TEST(PlayRunner, AScriptThatPassesExitsZero) {
  std::string out;
  // The comment and the blank line are skipped, and launch is no expectation, so only the two
  // expect lines are counted.
  int rc = RunPlay("# nothing but passes\nlaunch Demo\n\nexpect scene Demo\nexpect text Timer 0\n",
                   &out);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_EQ(out, "2 passed, 0 failed\n");
}

TEST(PlayRunner, UnknownVerbStopsTheScriptNamingTheLine) {
  std::string out;
  int rc = RunPlay(Fixture("unknown_verb.play"), &out);
  EXPECT_NE(rc, 0);
  auto lines = Lines(out);
  ASSERT_EQ(lines.size(), 3u) << out;
  EXPECT_EQ(lines[0], "line 3: frobnicate 3: unknown verb 'frobnicate'");
  EXPECT_EQ(lines[1], "script stopped at line 3");
  EXPECT_EQ(lines[2], "1 passed, 0 failed");  // line 4 never ran
}

TEST(PlayRunner, MalformedLinesStopTheScriptWithTheUsage) {
  struct Case {
    const char* line;
    const char* says;
  };
  // Each line is paired with a part of the message it must give. Several sit just past a limit:
  // 2147483648 is one more than the largest 32-bit int, 3600.5 is just over the longest wait, and
  // 1e39 is beyond the largest float, about 3.4e38.
  const Case cases[] = {
      {"wait soon", "usage: wait SECONDS"},
      {"wait -1", "usage: wait SECONDS"},
      {"wait-real", "usage: wait-real SECONDS"},
      {"click", "usage: click NAME"},
      {"click Count Twice", "usage: click NAME"},
      {"slide Steer left", "usage: slide NAME VALUE"},
      {"pref Coins int 1.5", "an int VALUE"},
      {"pref Coins bool 1", "kind 'bool'"},
      {"pref Volume float loud", "a float VALUE"},
      {"select flying 1", "MODE 'flying'"},
      {"select pro -1", "LEVEL"},
      {"select pro 1 12", "CAR"},
      {"launch Demo Demo", "usage: launch [SCENE]"},
      {"expect scene", "usage: expect scene N|NAME"},
      {"expect pref Coins", "usage: expect pref NAME VALUE"},
      {"restart now", "usage: restart"},
      {"expect", "unknown verb 'expect'"},
      // Longer than the engine advances in one go: refused, not cut short without a word.
      {"wait 100000", "usage: wait SECONDS (SECONDS: a number from 0 to 3600)"},
      {"wait-real 3600.5", "a number from 0 to 3600"},
      // One strict number grammar for every verb.
      {"pref Coins int +-5", "an int VALUE"},
      {"pref Coins int -+5", "an int VALUE"},
      {"pref Coins int 5x", "an int VALUE"},
      {"pref Coins int 2147483648", "an int VALUE"},
      {"pref Volume float +-1", "a float VALUE"},
      {"pref Volume float 0x10", "a float VALUE"},
      {"pref Volume float nan", "a float VALUE"},
      {"pref Volume float 1e39", "a float VALUE"},
      {"select pro +-1", "LEVEL"},
      {"wait 1e", "usage: wait SECONDS"},
      {"expect count Start +-1", "usage: expect count NAME N"},
  };
  for (const Case& c : cases) {
    std::string out;
    int rc = RunPlay(std::string("expect pref Nothing 0\n") + c.line + "\nexpect pref Nothing 0\n",
                     &out);
    EXPECT_NE(rc, 0) << c.line;
    auto lines = Lines(out);
    ASSERT_EQ(lines.size(), 3u) << c.line << "\n" << out;
    // rfind with position 0 can match only at the start, so this is a prefix test: the message
    // must open with the line number and the line as written.
    EXPECT_EQ(lines[0].rfind(std::string("line 2: ") + c.line + ": ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
    EXPECT_EQ(lines[2], "1 passed, 0 failed") << c.line;
  }
}

TEST(PlayRunner, AHugeLineIsQuotedShortened) {
  std::string out;
  // One line of 1048576 characters. The message must still name the verb, but in fewer than 400
  // characters.
  EXPECT_NE(RunPlay(std::string(1 << 20, 'v') + "\n", &out), 0);
  auto lines = Lines(out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_LT(lines[0].size(), 400u);
  EXPECT_NE(lines[0].find("unknown verb 'vvv"), std::string::npos) << lines[0];
}

TEST(PlayRunner, NumbersHaveOneStrictGrammar) {
  struct Case {
    const char* text;
    bool isInt;
    bool isNumber;
    double value;
  } cases[] = {
      {"5", true, true, 5},
      {"+5", true, true, 5},
      {"-5", true, true, -5},
      {"007", true, true, 7},
      {"1.5", false, true, 1.5},
      {"-.5", false, true, -0.5},
      {"5.", false, true, 5},
      {"2e3", false, true, 2000},
      {"2E-1", false, true, 0.2},
      {"+-5", false, false, 0},
      {"-+5", false, false, 0},
      {"--5", false, false, 0},
      {"", false, false, 0},
      {"+", false, false, 0},
      {".", false, false, 0},
      {"5x", false, false, 0},
      {"0x10", false, false, 0},
      {"inf", false, false, 0},
      {"nan", false, false, 0},
      {"1e", false, false, 0},
      {"e5", false, false, 0},
      {"1e999", false, false, 0},
      {"\f5", false, false, 0},
      {"5 ", false, false, 0},
      {"1,5", false, false, 0},
      {"2147483647", true, true, 2147483647},
      {"2147483648", false, true, 2147483648.0},
  };
  for (const Case& c : cases) {
    // -99 is a marker that no row uses as its value, so a parser that writes to its output before
    // refusing the text is caught.
    int i = -99;
    double d = -99;
    EXPECT_EQ(play::ParseInt(c.text, &i), c.isInt) << "'" << c.text << "'";
    EXPECT_EQ(play::ParseNumber(c.text, &d), c.isNumber) << "'" << c.text << "'";
    // The cast is evaluated only for rows marked as ints. 2147483648.0 does not fit an int, and
    // converting it would be undefined.
    EXPECT_EQ(i, c.isInt ? static_cast<int>(c.value) : -99) << "left alone on refusal: " << c.text;
    EXPECT_DOUBLE_EQ(d, c.isNumber ? c.value : -99) << c.text;
  }
  float f = 0.0f;
  EXPECT_FALSE(play::ParseFloat("1e39", &f));  // a number, but not a float
  EXPECT_TRUE(play::ParseFloat("-3.25", &f));
  // Exact comparison is fine here because -3.25 has an exact binary form.
  EXPECT_EQ(f, -3.25f);
}

TEST(PlayRunner, ABadSettingsFileIsReportedAndTheScriptRunsWithoutIt) {
  TempDir dir;
  const std::string settings = dir.File("settings.json"), script = dir.File("s.play");
  // The comma after the 5 promises another key, but the closing brace follows. It is the 23rd
  // character, hence the "column 23" expected below. The unnamed stream is destroyed at the end of
  // the statement, so the file is written and closed before the run reads it.
  std::ofstream(settings) << "{\"remote\": {\"text\": 5,}}";
  std::ofstream(script) << "launch Demo\nexpect scene Demo\n";
  ::testing::internal::CaptureStdout();
  // Unlike RunScriptText this takes no output string, so the test captures stdout to see the
  // report.
  int rc = play::RunScriptFile(script, "", settings, "");
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, 1);
  auto lines = Lines(out);
  ASSERT_EQ(lines.size(), 2u) << out;
  EXPECT_EQ(lines[0], "settings file " + settings +
                          ": line 1, column 23: syntax error while parsing object key - "
                          "unexpected '}'; expected string literal; the script runs with the "
                          "built-in settings (counted as failed)");
  // The script's own expectation passes; the one failure is the settings file, which alone makes
  // the exit code 1.
  EXPECT_EQ(lines[1], "1 passed, 1 failed");
}

TEST(PlayRunner, AContractVerbThatNoSubsystemProvidesIsAnError) {
  std::string missing;
  // Looks for the first verb that is promised but has no implementation. Which one it is, or
  // whether there is one, depends on what has been registered.
  for (const std::string& v : play::ContractVerbs())
    if (!play::HasVerb(v)) {
      missing = v;
      break;
    }
  if (missing.empty()) {
    // Every subsystem verb has landed; each must then be runnable (no "not available").
    for (const std::string& v : play::ContractVerbs()) EXPECT_TRUE(play::HasVerb(v)) << v;
    return;
  }
  std::string out;
  int rc = RunPlay(missing + " something\nexpect pref Nothing 0\n", &out);
  EXPECT_NE(rc, 0);
  auto lines = Lines(out);
  ASSERT_EQ(lines.size(), 3u) << out;
  EXPECT_EQ(lines[0], "line 1: " + missing + " something: '" + missing + "' is not available yet");
  EXPECT_EQ(lines[2], "0 passed, 0 failed");
}

TEST(PlayRunner, RegisteredVerbsRunAndExpectVerbsCount) {
  // Static, so that the lambda can change it without a capture. It keeps its value between runs of
  // the test in one process, which is why it is set back to 0 before the script starts.
  static int calls = 0;
  // Starts from the game's own table, so that launch works next to the verbs added here.
  play::VerbTable verbs = app::GameVerbs();
  verbs.Add(
      "probe-verb",
      [](play::Context& c, const play::Line& l) -> std::string {
        ++calls;
        if (!c.engine) return "no game";
        if (l.args.size() != 1) return play::Usage(l);
        return c.advance(0.5f, false);
      },
      "SECONDS");
  // A verb answers with an empty string for success and with a message otherwise. The "expect"
  // prefix in the name makes a message a counted failure that lets the script go on, while one
  // from probe-verb stops it.
  verbs.Add("expect probe", [](play::Context&, const play::Line& l) -> std::string {
    return l.args.size() == 1 && l.args[0] == "yes" ? "" : "expected yes, found " + l.rest;
  });
  calls = 0;
  std::string out;
  int rc = play::RunScriptText(
      "launch Demo\nprobe-verb x\nexpect probe yes\nexpect probe no\nprobe-verb\n",
      TIGHTSPOT_TEST_DIR "/play", "", &out, &verbs);
  EXPECT_NE(rc, 0);
  auto lines = Lines(out);
  ASSERT_EQ(lines.size(), 4u) << out;
  EXPECT_EQ(lines[0], "line 4: expect probe no: expected yes, found no");
  EXPECT_EQ(lines[1], "line 5: probe-verb: usage: probe-verb SECONDS");
  EXPECT_EQ(lines[3], "1 passed, 1 failed");
  EXPECT_EQ(calls, 2);
}

TEST(PlayRunner, ExpectPrefComparesAsTheStoredKind) {
  struct Case {
    const char* expect;
    bool passes;
  };
  // The stored kind decides how the expected text is read. For the int, "3.0" is refused though it
  // equals 3; for the float, 0.10001 is near enough to 0.1 but 0.11 is not; a text must match
  // whole, spaces included. An absent key matches both 0 and the empty text.
  const Case cases[] = {
      {"expect pref I 3", true},         {"expect pref I 3.0", false},
      {"expect pref I 4", false},        {"expect pref F 0.1", true},
      {"expect pref F 0.10001", true},   {"expect pref F 0.11", false},
      {"expect pref T two words", true}, {"expect pref T two", false},
      {"expect pref E \"\"", true},      {"expect pref Absent 0", true},
      {"expect pref Absent \"\"", true}, {"expect pref Absent 1", false},
      {"expect pref I three", false},
  };
  for (const Case& c : cases) {
    std::string out;
    int rc = RunPlay(std::string("pref I int 3\npref F float 0.1\npref T text two words\n"
                                 "pref E text \"\"\n") +
                         c.expect + "\n",
                     &out);
    EXPECT_EQ(rc == 0, c.passes) << c.expect << "\n" << out;
    EXPECT_EQ(LastLine(out), c.passes ? "1 passed, 0 failed" : "0 passed, 1 failed") << c.expect;
  }
}

TEST(PlayRunner, PrefBeforeLaunchIsSeenByTheGame) {
  std::string out;
  // The label showing 41 proves that the game read the value set before launch, and the click then
  // raises the stored value to 42.
  int rc = RunPlay(
      "pref DemoCount int 41\nlaunch Demo\nexpect text DemoCountText 41\nclick Count\n"
      "expect pref DemoCount 42\n",
      &out);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_EQ(LastLine(out), "2 passed, 0 failed");
}

TEST(PlayRunner, ExpectTextNeedsTheTextShown) {
  std::string out;
  // Status is built inactive with an empty text.
  int rc = RunPlay("launch Demo\nexpect text Status \"\"\n", &out);
  // The expected text equals what the label holds, so the failure can come only from the label
  // being inactive.
  EXPECT_NE(rc, 0);
  EXPECT_NE(out.find("not shown"), std::string::npos) << out;
}

TEST(PlayRunner, UnknownSceneIsAnErrorThatListsTheScenes) {
  std::string out;
  int rc = RunPlay("launch NoSuchScene\nexpect scene Demo\n", &out);
  EXPECT_NE(rc, 0);
  auto lines = Lines(out);
  ASSERT_GE(lines.size(), 1u);
  EXPECT_NE(lines[0].find("unknown scene 'NoSuchScene'"), std::string::npos) << out;
  EXPECT_NE(lines[0].find("100 Demo"), std::string::npos) << out;
  EXPECT_EQ(LastLine(out), "0 passed, 0 failed");
}

TEST(PlayRunner, TheGameQuittingEndsTheRunWithAFlush) {
  RegisterQuitSoon();
  std::string out;
  int rc = RunPlay(Fixture("quit_midway.play"), &out);
  EXPECT_NE(rc, 0);
  auto lines = Lines(out);
  ASSERT_EQ(lines.size(), 2u) << out;
  // After the quit an expectation is still evaluated and reported as failed, and the summary still
  // follows.
  EXPECT_EQ(lines[0], "line 4: expect scene QuitSoon: expected QuitSoon, found no running game");
  EXPECT_EQ(lines[1], "1 passed, 1 failed");  // the write of the last frame reached the store
}

TEST(PlayRunner, APlayRunWorksInATemporaryDirAndLeavesTheHomeAlone) {
  // Declared before the ScopedEnv objects and so destroyed after them: the environment is restored
  // before the directories it points to go away.
  TempDir home, tmp;
  ScopedEnv xdg("XDG_DATA_HOME", home.path);
  ScopedEnv tmpdir("TMPDIR", tmp.path);
  // Set explicitly, so that a value in the developer's own shell cannot make this run keep its
  // directory.
  ScopedEnv keep("TIGHTSPOT_KEEP_DATA", "0");
  std::string out;
  int rc = RunPlay("launch Demo\nclick Count\nwait 0.1\nrestart\nexpect pref DemoCount 1\n", &out);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_TRUE(fs::is_empty(home.path)) << "the play run wrote into XDG_DATA_HOME";
  EXPECT_TRUE(fs::is_empty(tmp.path)) << "the run's temporary data dir was left behind";
}

TEST(PlayRunner, KeepDataLeavesTheRunsStoreForInspection) {
  TempDir home, tmp;
  ScopedEnv xdg("XDG_DATA_HOME", home.path);
  ScopedEnv tmpdir("TMPDIR", tmp.path);
  ScopedEnv keep("TIGHTSPOT_KEEP_DATA", "1");
  std::string out;
  ASSERT_EQ(RunPlay("pref Coins int 9\n", &out), 0) << out;
  std::vector<fs::path> runs;
  for (auto& e : fs::directory_iterator(tmp.path)) runs.push_back(e.path());
  // The temporary directory started empty, so a single entry means that the run made one directory
  // and left nothing beside it.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].filename().string().rfind("tightspot-run-", 0), 0u);
  EXPECT_TRUE(fs::exists(runs[0] / app::kPrefsFile));
  EXPECT_TRUE(fs::is_empty(home.path));
}

TEST(PlayRunner, AGivenDataDirIsUsedAndKept) {
  TempDir dir;
  std::string out;
  // Leaves DemoCount at 1 in the given directory. The second script must find that value first,
  // then 0 after fresh, both in the store and in the newly launched game.
  ASSERT_EQ(RunPlay("launch Demo\nclick Count\n", &out, dir.path), 0) << out;
  // A second script on the same dir sees the first one's store (flushed at the end).
  ASSERT_EQ(RunPlay("expect pref DemoCount 1\nfresh\nexpect pref DemoCount 0\nlaunch Demo\n"
                    "expect text DemoCountText 0\n",
                    &out, dir.path),
            0)
      << out;
  EXPECT_TRUE(fs::exists(fs::path(dir.path) / app::kPrefsFile));
}

}  // namespace
