// Analytics: the event file the stand-in service writes, the wrapper's start-up and
// dependency check, the naming scheme, progression events, and one wrapper per run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/scene.h"
#include "platform/analytics_sdk.h"
#include "platform/attribution.h"
#include "services/analytics_names.h"
#include "services/fb_analytics.h"
#include "support/services_test_support.h"

namespace {

using platform::AnalyticsSdk;
using svctest::Frames;

// Parsing is strict: nlohmann's parse throws on a malformed line, so a test that reads the file
// this way also checks that each line is whole JSON. A file that can't be opened gives an empty
// vector, because getline fails at once.
std::vector<nlohmann::json> FileLines(const std::string& path) {
  std::vector<nlohmann::json> out;
  std::ifstream f(path);
  for (std::string line; std::getline(f, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

class AnalyticsTest : public ::testing::Test {
 protected:
  // RecentContains searches messages kept outside the fixture, so they are cleared here; otherwise
  // a line logged by an earlier test could satisfy a later check.
  void SetUp() override { eng::Log::ClearRecent(); }
  // An engine with the wrapper created and its check answered.
  FbAnalytics* Start() {
    // On a second call in one test the new engine would be built before the assignment releases
    // the old one. A test that launches twice therefore calls engine.reset() first.
    engine = svctest::MakeEngine(dir.path);
    auto* go = eng::GameObject::Create("FbAnalytics");
    go->AddComponent<FbAnalytics>();
    // Two frames are the least that will do: in the first the wrapper's Start asks for the
    // dependency check, in the second the answer arrives.
    Frames(*engine, 2);
    // The result is the registered instance and not the component just added, so it is null if the
    // wrapper did not register itself.
    return FbAnalytics::Instance;
  }
  // Gives the event names of the current launch in the order they were logged, which lets a test
  // compare the whole sequence at once and catch extra events too.
  std::vector<std::string> Names() {
    std::vector<std::string> v;
    for (const auto& e : AnalyticsSdk::EventsSinceLaunch()) v.push_back(e.name);
    return v;
  }

  // Members are destroyed in reverse order: the engine goes first, while its directory still
  // exists, then the directory, then the settings guard. Keep the engine declared last.
  svctest::SettingsGuard settings;
  svctest::TempDir dir;
  std::unique_ptr<eng::Engine> engine;
};

TEST_F(AnalyticsTest, EachEventIsOneJsonLineWithTimeNameAndParameters) {
  FbAnalytics* fa = Start();
  ASSERT_TRUE(fa && fa->firebaseInitialized);
  EXPECT_EQ(fa->dependencyStatus, platform::DependencyStatus::Available);
  fa->LogEvent("MM_Open");
  fa->LogEvent("RateUs", "stars", 4);
  auto lines = FileLines(dir.File("analytics.jsonl"));
  // Exactly two lines also shows that starting the wrapper writes no event of its own.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["name"], "MM_Open");
  EXPECT_EQ(lines[0]["service"], "analytics");
  // An event logged without parameters still carries an empty object. A missing key would read as
  // null here and fail is_object.
  EXPECT_TRUE(lines[0]["parameters"].is_object() && lines[0]["parameters"].empty());
  std::string time = lines[0]["time"];
  // The 24 characters are 10 for the date, 1 for the T, 12 for the time with milliseconds and 1
  // for the Z.
  EXPECT_EQ(time.size(), 24u) << time;  // 2024-05-01T10:00:00.123Z
  EXPECT_EQ(time.back(), 'Z');
  EXPECT_EQ(lines[1]["parameters"]["stars"], 4);
}

TEST_F(AnalyticsTest, AnEmptyNameAndEventsBeforeTheCheckAnswerSendNothing) {
  engine = svctest::MakeEngine(dir.path);
  auto* go = eng::GameObject::Create("FbAnalytics");
  FbAnalytics* fa = go->AddComponent<FbAnalytics>();
  // Early events are dropped and not queued: the final list holds only OnTime, although two names
  // were logged before the answer came.
  fa->LogEvent("TooEarly");
  Frames(*engine, 1);  // Start asks; the answer comes at the next frame
  fa->LogEvent("StillEarly");
  Frames(*engine, 1);
  // This has to hold before the empty name is tried, or the event would be dropped for being early
  // and the name check would go untested.
  ASSERT_TRUE(fa->firebaseInitialized);
  fa->LogEvent("");
  fa->LogEvent("OnTime");
  EXPECT_EQ(Names(), std::vector<std::string>{"OnTime"});
}

TEST_F(AnalyticsTest, AFailedDependencyCheckLeavesAnalyticsOffForTheRun) {
  // The setting must be in place before Start(), because the check is asked and answered within
  // the frames that Start() runs.
  platform::Settings::Set("analytics.dependencies", "update-required");
  FbAnalytics* fa = Start();
  ASSERT_NE(fa, nullptr);
  EXPECT_TRUE(fa->dependencyCheckAnswered());
  EXPECT_FALSE(fa->firebaseInitialized);
  EXPECT_EQ(fa->dependencyStatus, platform::DependencyStatus::UnavailableUpdaterequired);
  EXPECT_TRUE(eng::Log::RecentContains(
      "Could not resolve all Firebase dependencies: UnavailableUpdaterequired"));
  fa->LogEvent("MM_Open");
  fa->AnalyticsLogin();
  // The long wait shows that the off state is final: no later frame brings another answer that
  // would let MM_Close through.
  Frames(*engine, 60);
  fa->LogEvent("MM_Close");
  EXPECT_TRUE(Names().empty());
}

TEST_F(AnalyticsTest, TheSampleEventsCarryTheServicesStandardNames) {
  FbAnalytics* fa = Start();
  fa->AnalyticsLogin();
  fa->AnalyticsScore();
  fa->AnalyticsLevelUp();
  fa->AnalyticsGroupJoin();
  fa->TestNotification();
  auto lines = FileLines(dir.File("analytics.jsonl"));
  // Five calls give four lines, since TestNotification logs no event. It subscribes to a topic and
  // asks for a token, which are checked separately below.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["name"], "login");
  EXPECT_EQ(lines[1]["parameters"]["score"], 42);
  EXPECT_EQ(lines[2]["name"], "level_up");
  EXPECT_EQ(lines[2]["parameters"]["character"], "mrspoon");
  EXPECT_DOUBLE_EQ(lines[2]["parameters"]["hit_accuracy"].get<double>(), 3.14);
  EXPECT_EQ(lines[3]["parameters"]["group_id"], "spoon_welders");
  EXPECT_EQ(AnalyticsSdk::subscribedTopics(), std::vector<std::string>{"/Push/This is test"});
  Frames(*engine, 1);  // the token comes on the main thread
  EXPECT_TRUE(eng::Log::RecentContains("Received Registration Token: "));
}

TEST_F(AnalyticsTest, EventsSinceLaunchCountOnlyTheCurrentLaunch) {
  FbAnalytics* fa = Start();
  fa->LogEvent("MM_Open");
  fa->LogEvent("MM_Open");
  EXPECT_EQ(AnalyticsSdk::CountSinceLaunch("MM_Open"), 2);
  // Ending the engine does not empty the launch's event list; the next launch does. That is why
  // the count is still 2 here and 0 after the second Start().
  engine.reset();
  EXPECT_EQ(AnalyticsSdk::CountSinceLaunch("MM_Open"), 2);  // still readable after the run
  Start()->LogEvent("MM_Close");
  EXPECT_EQ(AnalyticsSdk::CountSinceLaunch("MM_Open"), 0);
  EXPECT_EQ(Names(), std::vector<std::string>{"MM_Close"});
  // Both launches use the same directory and the second appends to the file: two MM_Open lines and
  // one MM_Close make 3.
  EXPECT_EQ(FileLines(dir.File("analytics.jsonl")).size(), 3u);  // the file keeps all
}

// The event and attribution files are the game's own, but read back they are outside input: a
// line cut by a kill, edited by hand or of another shape is passed over, never thrown on.
TEST_F(AnalyticsTest, LinesReadBackThatAreCutOrOfAnotherShapeArePassedOver) {
  using namespace std::string_literals;
  FbAnalytics* fa = Start();
  fa->LogEvent("MM_Open");
  platform::AttributionReport report;
  report.network = "Net";
  report.revenue = 0.5;
  platform::Attribution::LogAdRevenue(report);
  // Only the first of these is a whole JSON object on its own line, so each file gains one blank
  // record from the five. The fourth needs the s suffix: built from a plain char pointer, the
  // string would end at the NUL and become a valid object.
  const std::string odd[] = {
      R"({"time":5,"service":[1],"name":{"a":1},"network":7,"revenue":"x","currency":null})",
      R"({"name":"cut)",
      std::string(1000, '[') + std::string(1000, ']'),
      "{\"name\":\"A\"}\0{\"name\":\"B\"}"s,
      R"({"name":"Z"} trailing)",
  };
  // The odd lines are appended after the good record, so the reader has to keep what came before
  // them. Binary mode writes the bytes unchanged.
  for (const std::string& path : {dir.File("analytics.jsonl"), platform::Attribution::FilePath()}) {
    std::ofstream f(path, std::ios::binary | std::ios::app);
    for (const std::string& line : odd) f << line << "\n";
  }
  // The object of other kinds reads as an event with nothing known about it.
  EXPECT_EQ(Names(), (std::vector<std::string>{"MM_Open", ""}));
  auto reports = platform::Attribution::ReportsSinceLaunch();
  // Two reports are the one logged above and the object with wrong types, whose network 7 reads as
  // an empty string and whose revenue "x" reads as 0.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].network, "Net");
  EXPECT_EQ(reports[1].network, "");
  EXPECT_EQ(reports[1].revenue, 0.0);
}

TEST_F(AnalyticsTest, ProgressionEventsGoToTheSameFileOnceInitialised) {
  // Starting the wrapper is not enough for progression events. They wait for their own Initialize,
  // so the Started event is dropped and only Completed reaches the file.
  Start();
  platform::ProgressionSdk::NewProgressionEvent(platform::ProgressionStatus::Started, "GameFlow",
                                                "UserConsent");
  platform::ProgressionSdk::Initialize();
  platform::ProgressionSdk::NewProgressionEvent(platform::ProgressionStatus::Completed, "GameFlow",
                                                "UserConsent");
  auto lines = FileLines(dir.File("analytics.jsonl"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["service"], "progression");
  // The name joins status, group and progression with colons; the last two are also stored as
  // separate parameters.
  EXPECT_EQ(lines[0]["name"], "Completed:GameFlow:UserConsent");
  EXPECT_EQ(lines[0]["parameters"]["group"], "GameFlow");
  EXPECT_EQ(lines[0]["parameters"]["progression"], "UserConsent");
}

TEST_F(AnalyticsTest, OneWrapperLivesAcrossSceneLoadsAndALaterCopyDestroysItself) {
  // The builder adds a wrapper each time the scene loads, so the two loads below make two late
  // copies, each of which must give way to the first.
  eng::SceneManager::Register(180, "AnalyticsCopy", [](eng::Scene& s) {
    s.CreateObject("FbAnalytics")->AddComponent<FbAnalytics>();
  });
  FbAnalytics* first = Start();
  ASSERT_TRUE(eng::SceneManager::LoadScene(180));
  Frames(*engine, 2);
  ASSERT_TRUE(eng::SceneManager::LoadScene(180));
  Frames(*engine, 2);
  EXPECT_EQ(FbAnalytics::Instance, first);
  int copies = 0;
  // This walks the loaded scenes only. The persistent scene is not among them and is checked by
  // itself below, where the surviving wrapper must be.
  for (int i = 0; i < eng::SceneManager::sceneCount(); ++i)
    if (eng::SceneManager::GetSceneAt(i)->FindDeep("FbAnalytics")) ++copies;
  EXPECT_EQ(copies, 0);
  EXPECT_EQ(eng::SceneManager::Persistent()->FindDeep("FbAnalytics"), first->gameObject());
  // The end of the run must clear Instance, or the next run would take a dead object for the
  // living wrapper.
  engine.reset();
  EXPECT_EQ(FbAnalytics::Instance, nullptr);
}

// One side is a std::string, so EXPECT_EQ compares the text and not the pointers.
struct Named {
  std::string got;
  const char* want;
};

TEST(AnalyticsNames, TheModePrefixScheme) {
  using namespace AnalyticsNames;
  // LevelEvent takes a level counted from 0 and prints it one higher: mode 2, level 0 gives
  // plaza_L1. BossLevelStarted and PuzzleLevelEvent print the number as given. LevelEvent and
  // ModeEvent number their prefixes differently: 3 is crane in the first and CM in the second.
  // Modes 5, 6 and 7 share CM and are told apart by NL, RL and TL.
  const Named cases[] = {
      {LevelEvent(2, 0, kStarted), "plaza_L1_Started"},
      {LevelEvent(0, 4, kCompleted), "proPlaza_L5_Completed"},
      {LevelEvent(1, 9, kFailedByTime), "DSM_L10_Failed_By_Time"},
      {LevelEvent(3, 1, kRestartBtnClick), "crane_L2_Restart_btn_click"},
      {LevelEvent(4, 0, kObjPanelOpen), "TPM_L1_Obj_Panel_Open"},
      {LevelEvent(5, 2, kRevive), "CM_NL3_Revive"},
      {LevelEvent(6, 0, kRwdCar1POpen), "CM_RL1_RwdCar1_P_Open"},
      {LevelEvent(7, 0, kHomeBtnClick), "CM_TL1_Home_btn_click"},
      {ModeEvent(3, kSelect), "CM_Select"},
      {ModeEvent(3, kOpen), "CM_Open"},
      {ModeEvent(8, kSelect), "TJM_Select"},
      {ModeEvent(0, kClose), "PPM_Close"},
      {CheckpointEvent(2, 2, 4), "plaza_L3_CP_4_collect"},
      {GodModeEvent(0, 1, false), "PPM_GM_L2_UnlockbtnClick"},
      {GodModeEvent(0, 1, true), "PPM_GM_L2_RD"},
      {BossLevelStarted(3), "BossLevel_3_Started"},
      {PuzzlePackClicked("Beginner"), "TJM_Beginner_M_Clicked"},
      {PuzzleLevelEvent("Beginner", 12, kCompleted), "TJM_Beginner_L_12_Completed"},
      // No level prefix for the puzzle and no prefix outside the table: nothing is sent.
      {LevelEvent(8, 0, kStarted), ""},
      {LevelEvent(9, 0, kStarted), ""},
      {ModeEvent(-1, kSelect), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
