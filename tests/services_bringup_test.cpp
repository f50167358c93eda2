// The run-long services as a direct launch brings them up: before the start scene loads, with
// the remote fetch applied, kept across scene loads, and the play-script verbs on top.
#include <gtest/gtest.h>

#include <string>

#include "app/game_app.h"
#include "app/play/play_api.h"
#include "app/wiring.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "services/ads_manager_wrapper.h"
#include "services/fb_analytics.h"
#include "services/services_bring_up.h"
#include "services/veldrin_ads_helper_class.h"
#include "services/sound_manager.h"
#include "state/quillon_data_manager.h"
#include "support/services_test_support.h"

namespace {

// What the start scene found when it woke.
struct Seen {
  // The starting values are ones that no good launch leaves behind, so a probe that never woke
  // fails the checks. The record is global because the scene builder creates the probe and the
  // test holds no pointer to it.
  bool remoteApplied = false;
  int noh = -1;
  bool analytics = false;
  bool ads = false;
  bool sound = false;
  // Zero is the expected result, so the field starts at -1 to tell "woke at time 0" from "never
  // woke".
  float time = -1.0f;
} g_seen;

class Probe : public eng::Behaviour {
 protected:
  // Takes its snapshot in Awake, the earliest point at which scene code could use a service. Each
  // instance is tested for null before use, so a missing service is recorded as false and does not
  // crash the launch.
  void Awake() override {
    g_seen.remoteApplied = QuillonDataManager::Instance && QuillonDataManager::Instance->applied();
    g_seen.noh = QuillonDataManager::Data().NOH;
    g_seen.analytics = FbAnalytics::Instance && FbAnalytics::Instance->firebaseInitialized;
    g_seen.ads = AdsManagerWrapper::Instance && AdsManagerWrapper::Instance->InitSucceded;
    g_seen.sound = SoundManager::instance != nullptr;
    g_seen.time = eng::Time::time();
  }
};
void BuildProbe(eng::Scene& s) {
  s.CreateObject("Probe")->AddComponent<Probe>();
}

// A scene that holds the services as the consent scene does (a second visit makes copies).
void BuildHolder(eng::Scene&) {
  services::CreatePersistentObjects();
}

// Counts live root objects of that name in all loaded scenes and the persistent one. Children are
// not searched, and objects already marked destroyed are left out.
int CountNamed(const char* name) {
  int n = 0;
  // Index -1 stands for the persistent scene, which GetSceneAt does not cover; real scenes start
  // at 0.
  for (int i = -1; i < eng::SceneManager::sceneCount(); ++i) {
    eng::Scene* s = i < 0 ? eng::SceneManager::Persistent() : eng::SceneManager::GetSceneAt(i);
    for (auto* r : s->roots())
      if (r->name == name && !r->destroyed()) ++n;
  }
  return n;
}

class BringUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scripts below launch the probe scene by name and the tests load both scenes by number,
    // so both must be registered before any launch.
    eng::SceneManager::Register(192, "ServicesProbe", &BuildProbe);
    eng::SceneManager::Register(193, "ServicesHolder", &BuildHolder);
  }
  app::GameOptions Options(const char* scene) {
    app::GameOptions o;
    o.dataDir = dir.path;
    o.startScene = scene;
    o.memoryStore = true;
    return o;
  }
  svctest::SettingsGuard settings;
  svctest::TempDir dir;
};

TEST_F(BringUpTest, ADirectLaunchHasTheServicesUpBeforeTheSceneWakes) {
  // Other tests launch the same scene and fill the same global, so it is reset to its failing
  // values first.
  g_seen = {};
  // Set before Launch, because the fetch happens during the bring-up. The value 3 differs from the
  // 6 that NOH has when the remote text does not mention it, so seeing 3 proves that the text was
  // applied.
  platform::Settings::Set("remote.text", R"({"NOH":3})");
  app::GameApp app(Options("ServicesProbe"));
  // Launch returns an error text, and an empty one means success.
  ASSERT_EQ(app.Launch(), "");
  EXPECT_TRUE(g_seen.remoteApplied);
  EXPECT_EQ(g_seen.noh, 3);
  EXPECT_TRUE(g_seen.analytics);
  EXPECT_TRUE(g_seen.ads);
  EXPECT_TRUE(g_seen.sound);
  EXPECT_EQ(g_seen.time, 0.0f);  // the bring-up takes no game time
}

TEST_F(BringUpTest, OnlyADirectLaunchBringsThemUp) {
  auto engine = svctest::MakeEngine(dir.path);
  // With false the call must create no services. It runs before the true call, as the instances
  // would exist from then on.
  app::BeforeStart(false);
  EXPECT_EQ(QuillonDataManager::Instance, nullptr);
  EXPECT_EQ(AdsManagerWrapper::Instance, nullptr);
  app::BeforeStart(true);
  EXPECT_NE(QuillonDataManager::Instance, nullptr);
  EXPECT_NE(FbAnalytics::Instance, nullptr);
  // A second bring-up finds them up and adds nothing.
  EXPECT_EQ(services::BringUpForDirectLaunch(), "");
  svctest::Frames(*engine, 1);
  EXPECT_EQ(CountNamed("QuillonDataManager"), 1);
}

TEST_F(BringUpTest, TheServicesLiveAcrossSceneLoadsAndLaterCopiesDestroyThemselves) {
  app::GameApp app(Options("ServicesProbe"));
  ASSERT_EQ(app.Launch(), "");
  // The pointers are kept from before the loads, so the checks compare identity: a service
  // replaced by a fresh copy would fail even though one still exists.
  QuillonDataManager* qdm = QuillonDataManager::Instance;
  AdsManagerWrapper* ads = AdsManagerWrapper::Instance;
  FbAnalytics* fa = FbAnalytics::Instance;
  SoundManager* sm = SoundManager::instance;
  for (int visit = 0; visit < 2; ++visit) {
    ASSERT_TRUE(eng::SceneManager::LoadScene(193));
    // The steps give the copies made by the holder scene time to wake and destroy themselves
    // before they are counted.
    app.Step();
    app.Step();
    // The copies made by the holder scene have gone; the first services remain.
    EXPECT_EQ(QuillonDataManager::Instance, qdm);
    EXPECT_EQ(AdsManagerWrapper::Instance, ads);
    EXPECT_EQ(FbAnalytics::Instance, fa);
    EXPECT_EQ(SoundManager::instance, sm);
    // QuillonDataManager is left out of this list because its copy is inactive and so has not yet
    // removed itself.
    for (const char* name : {"FbAnalytics", "AdsManagerWrapper", "SoundManager"})
      EXPECT_EQ(CountNamed(name), 1) << name;
  }
  // The inactive manager copy of the holder scene stays asleep until someone activates it.
  EXPECT_LE(CountNamed("QuillonDataManager"), 2);
  // Leaving the holder scene takes its sleeping manager copy with it, so the count falls from at
  // most 2 to exactly 1.
  ASSERT_TRUE(eng::SceneManager::LoadScene(192));
  app.Step();
  EXPECT_EQ(CountNamed("QuillonDataManager"), 1);
}

// The game's verbs and one of this test: whether a rewarded ad is available now (1 or 0).
const play::VerbTable& TestVerbs() {
  // Built once, on the first call, from a copy of the game's table. Being static, it outlives each
  // script run that is given its address.
  static const play::VerbTable verbs = [] {
    play::VerbTable t = app::GameVerbs();
    t.Add("expect test-rewarded", [](play::Context&, const play::Line& l) {
      std::string have = VeldrinAdsHelperClass::isRewardedAvailable() ? "1" : "0";
      // A verb reports success with an empty string and failure with the text to show. The size
      // test comes first, so args[0] is not read when the script gave no argument.
      return l.args.size() == 1 && l.args[0] == have ? std::string() : "found " + have;
    });
    return t;
  }();
  return verbs;
}

std::string RunScript(const std::string& script, int* rc = nullptr) {
  // Each script gets its own directory, removed on return, so files cannot pass from one script to
  // the next. Restarts inside one script share it.
  svctest::TempDir dir;
  std::string out;
  int code = play::RunScriptText(script, dir.path, dir.path, &out, &TestVerbs());
  if (rc) *rc = code;
  return out;
}

TEST_F(BringUpTest, ScriptsSetTheRemoteTextAndReadTheLiveRecordAcrossRelaunches) {
  int rc = -1;
  // Six expectations are counted. After "remote fail" and a restart, ShowBanner still reads 1 from
  // the earlier text; after text that is not JSON it reads 0. "Two words" shows that a value may
  // contain spaces.
  std::string out = RunScript(
      "remote {\"ShowBanner\":1,\"ObjPanel_Close\":3.5,\"AdLoadingText\":\"Two words\"}\n"
      "launch ServicesProbe\n"
      "expect remote ShowBanner 1\n"
      "expect remote ObjPanel_Close 3.5\n"
      "expect remote AdLoadingText Two words\n"
      "expect remote NOH 6\n"
      "remote fail\n"
      "restart\n"
      "expect remote ShowBanner 1\n"
      "remote not json\n"
      "restart\n"
      "expect remote ShowBanner 0\n",
      &rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("6 passed, 0 failed"), std::string::npos) << out;
}

TEST_F(BringUpTest, FailedExpectationsSayWhatWasFound) {
  // Starts at 0, the opposite of the result wanted, so a code that was never filled in could not
  // pass.
  int rc = 0;
  // Only the last of the five expectations holds, which gives 1 passed and 4 failed. The script
  // has to go on after a failure for the later messages to appear at all.
  std::string out = RunScript(
      "launch ServicesProbe\n"
      "expect remote NOH 5\n"
      "expect remote NoSuchField 1\n"
      "expect event MM_Open\n"
      "expect count MM_Open 2\n"
      "expect no-event MM_Open\n",
      &rc);
  EXPECT_NE(rc, 0);
  EXPECT_NE(out.find("expected remote NOH 5, found 6"), std::string::npos) << out;
  EXPECT_NE(out.find("no such field"), std::string::npos) << out;
  EXPECT_NE(out.find("expected event 'MM_Open' since launch, found none"), std::string::npos)
      << out;
  EXPECT_NE(out.find("expected 2 x 'MM_Open' since launch, found 0"), std::string::npos) << out;
  EXPECT_NE(out.find("1 passed, 4 failed"), std::string::npos) << out;
}

TEST_F(BringUpTest, TheAdsVerbSetsAvailabilityAtOnceAndForLaterLaunches) {
  int rc = -1;
  // No wait follows the ads lines, so the change must act at once. After the restart the script
  // waits 3 seconds, twice the time that was enough for an ad in the first launch, so the final 0
  // comes from the kept setting and not from a slow load.
  std::string out = RunScript(
      "launch ServicesProbe\n"
      "wait 1.5\n"
      "expect test-rewarded 1\n"
      "ads rewarded none\n"
      "expect test-rewarded 0\n"
      "ads rewarded ready\n"
      "expect test-rewarded 1\n"
      "ads rewarded none\n"
      "restart\n"
      "wait 3\n"
      "expect test-rewarded 0\n",
      &rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("4 passed, 0 failed"), std::string::npos) << out;
}

TEST_F(BringUpTest, TheServiceVerbsRefuseWhatTheyDoNotKnow) {
  int rc = -1;
  // The scripts here launch nothing: the refusal comes from the verb's own arguments, an ad kind
  // it does not know and then a missing text.
  std::string out = RunScript("ads video ready\n", &rc);
  EXPECT_NE(rc, 0);
  EXPECT_NE(out.find("usage: ads"), std::string::npos) << out;
  out = RunScript("remote\n", &rc);
  EXPECT_NE(rc, 0);
  EXPECT_NE(out.find("usage: remote"), std::string::npos) << out;
}

}  // namespace
