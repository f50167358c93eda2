// The menus through what a play script cannot see: the mode flags a choice leaves for the rest
// of the run, the remote button order, the reward-car count rule, the true-progress bar frame by
// frame, the fake overlay's late scene choice, and the steering images of the settings panel.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/play/play_api.h"
#include "app/wiring.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/play_verbs.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "frontend/loading.h"
#include "frontend/menu_manager.h"
#include "frontend/mode_selection.h"
#include "platform/settings.h"
#include "services/ads_manager_wrapper.h"
#include "state/selection.h"
#include "support/temp_dir.h"

namespace {

// Runs `script` on the game's verbs plus `extra`; the statics it leaves stay for the caller.
std::string RunMenus(const std::string& script, int* rc,
                     void (*extra)(play::VerbTable&) = nullptr) {
  play::VerbTable verbs = app::GameVerbs();
  if (extra) extra(verbs);
  std::string out;
  *rc = play::RunScriptText(script, TIGHTSPOT_TEST_DIR "/play", "", &out, &verbs);
  return out;
}

struct Flags {
  bool pro, classic, plaza, crane, tricky, puzzle;
  int modeCount, totalLevels;
};
Flags Now() {
  return {ModeSelection::isProPlazaMode, ModeSelection::isClassicMode,
          ModeSelection::isPlazaMode,    ModeSelection::isCraneMode,
          ModeSelection::isTrickyMode,   ModeSelection::isTrafficJamMode,
          ModeSelection::ModeCount,      ModeSelection::totalLevels};
}

const char* kAllOpen =
    "ads interstitial none\npref ProMode int 1\npref ClassicMode int 1\npref PlazaMode int 1\n"
    "pref CraneMode int 1\npref TrickyMode int 1\npref TrafficJamMode int 1\n";

TEST(ModeSelectionScreen, EachChoiceLeavesOnlyItsOwnMainFlag) {
  struct Case {
    const char* first;
    const char* then;
    Flags want;
  };
  const Case cases[] = {
      {"crane", "plaza", {false, false, true, false, false, false, 2, 10}},
      {"plaza", "crane", {false, false, false, true, false, false, 3, 10}},
      {"crane", "proPlaza", {true, false, false, false, false, false, 0, 10}},
      {"proPlaza", "classic", {false, true, false, false, false, false, 1, 10}},
      {"classic", "tricky", {false, false, false, false, true, false, 4, 50}},
      {"tricky", "trafficJamMode", {false, false, false, false, false, true, 8, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.then);
    int rc = 0;
    const std::string out = RunMenus(
        std::string(kAllOpen) + "launch ModeSelection\nwait 0.5\nclick SelectMode:" + c.first +
            "\nwait 6\nlaunch ModeSelection\nwait 0.5\nclick SelectMode:" + c.then + "\n",
        &rc);
    ASSERT_EQ(rc, 0) << out;
    const Flags f = Now();
    EXPECT_EQ(f.pro, c.want.pro);
    EXPECT_EQ(f.classic, c.want.classic);
    EXPECT_EQ(f.plaza, c.want.plaza);
    EXPECT_EQ(f.crane, c.want.crane);
    EXPECT_EQ(f.tricky, c.want.tricky);
    EXPECT_EQ(f.puzzle, c.want.puzzle);
    EXPECT_EQ(f.modeCount, c.want.modeCount);
    EXPECT_EQ(f.totalLevels, c.want.totalLevels);
  }
}

TEST(ModeSelectionScreen, ClassicEntriesAddTheirFlagAndTheScreenClearsTwoOfThemAtStart) {
  int rc = 0;
  std::string out = RunMenus(
      "pref CNormalMode int 1\npref CRushMode int 1\npref CTrafficMode int 1\n"
      "launch ClassicGroup\nwait 0.5\nclick SelectMode:normal\nclick SelectMode:rushHour\n",
      &rc);
  ASSERT_EQ(rc, 0) << out;
  EXPECT_TRUE(ModeSelection::isNormal);
  EXPECT_TRUE(ModeSelection::isRushHour);
  EXPECT_FALSE(ModeSelection::isTrafficJam);
  EXPECT_EQ(ModeSelection::ModeCount, 6);
  EXPECT_EQ(ModeSelection::totalLevels, 0);  // unchanged by an entry of the group
  // Back on the screen in the same run: rush hour and traffic are cleared, normal stays. (Crane
  // with its vehicle screen skipped goes to level selection, whose back leads to the classic
  // screen, and the classic screen's back leads to mode selection.)
  out = RunMenus(
      "ads interstitial none\nremote {\"VS_Skip_Crane\":0}\npref CraneMode int 1\n"
      "pref CNormalMode int 1\npref CRushMode int 1\npref CTrafficMode int 1\n"
      "launch ModeSelection\nwait 0.5\nclick SelectMode:crane\nwait 6\nexpect scene "
      "LevelSelection\nclick Back\nwait 9\n"
      "expect scene ClassicGroup\nclick SelectMode:normal\nclick SelectMode:trafficJam\n"
      "click BackButton\nwait 6.5\nexpect scene ModeSelection\nclick SwitchScene:5\nwait 6.5\n"
      "expect scene ClassicGroup\n",
      &rc);
  ASSERT_EQ(rc, 0) << out;
  EXPECT_TRUE(ModeSelection::isNormal);
  EXPECT_FALSE(ModeSelection::isTrafficJam);
  EXPECT_FALSE(ModeSelection::isRushHour);
  EXPECT_TRUE(ModeSelection::isCraneMode);
}

// The direct start wins over a mode chosen earlier in the run.
TEST(ModeSelectionScreen, ADirectStartAfterACraneChoicePlaysProPlaza) {
  int rc = 0;
  const std::string out = RunMenus(
      "ads interstitial none\nremote {\"ST_Play_DL\":1}\npref CraneMode int 1\n"
      "pref FIRST_TIME_REWARD int 1\n"
      "launch ModeSelection\nwait 0.5\nclick SelectMode:crane\nwait 6\nexpect scene "
      "VehicleSelection\nlaunch MainMenu\nwait 0.5\nclick Play\nwait 6.5\nexpect scene GamePlay\n"
      "expect active ProPlazaMode\nexpect inactive CraneMode\n",
      &rc);
  ASSERT_EQ(rc, 0) << out;
  EXPECT_TRUE(ModeSelection::isProPlazaMode);
  EXPECT_FALSE(ModeSelection::isCraneMode);
  EXPECT_EQ(LevelSelection::levelNumber, 0);
  EXPECT_EQ(ModeSelection::totalLevels, 10);
}

// `expect order PARENT NAME...`: the children of PARENT, in order.
std::string ExpectOrder(play::Context& ctx, const play::Line& l) {
  if (l.args.size() < 2 || !ctx.engine) return play::Usage(l);
  auto parents = play::FindObjects(l.args[0]);
  if (parents.size() != 1) return "expected one " + l.args[0];
  std::string found;
  for (eng::GameObject* c : parents.front()->children()) found += " " + c->name;
  std::string want;
  for (size_t i = 1; i < l.args.size(); ++i) want += " " + l.args[i];
  return found == want ? std::string{} : "expected" + want + ", found" + found;
}
void AddOrderVerb(play::VerbTable& t) {
  t.Add("expect order", &ExpectOrder, "PARENT NAME...");
}

TEST(ModeOrder, PlacesTheButtonsOneAfterTheOtherInTheRemoteOrder) {
  int rc = 0;
  // Built in: Pro 1, Classic 6, Plaza 3, Crane 4, Tricky 5, Traffic jam 2, applied in that
  // order, so each later placement pushes the earlier ones along.
  std::string out = RunMenus(
      "launch ModeSelection\nwait 0.5\nexpect order MainModes SelectMode:proPlaza "
      "SelectMode:plaza SelectMode:trafficJamMode SelectMode:crane SelectMode:classic "
      "SelectMode:tricky\nexpect event Started:GameFlow:TrafficSelection\n",
      &rc, &AddOrderVerb);
  EXPECT_EQ(rc, 0) << out;
  out = RunMenus(
      "remote {\"ProModeOrder\":5,\"ClassicModeOrder\":0,\"PlazaModeOrder\":1,"
      "\"CraneModeOrder\":2,\"TrickyModeOrder\":3,\"TrafficJamModeOrder\":4}\n"
      "launch ModeSelection\nwait 0.5\nexpect order MainModes SelectMode:classic "
      "SelectMode:plaza SelectMode:crane SelectMode:tricky SelectMode:trafficJamMode "
      "SelectMode:proPlaza\n"
      // Out of range and negative positions clamp to the ends.
      "remote {\"C_NormalModeOrder\":-4,\"C_RushModeOrder\":99,\"C_TrafficJamModeOrder\":0}\n"
      "launch ClassicGroup\nwait 0.5\nexpect order ClassicModes SelectMode:trafficJam "
      "SelectMode:normal SelectMode:rushHour\n",
      &rc, &AddOrderVerb);
  EXPECT_EQ(rc, 0) << out;
}

TEST(ModeSelectionScreen, RewardCarCountRule) {
  struct Case {
    bool pro;
    int proCounter, plazaCounter;
    std::optional<int> want;
  };
  const Case cases[] = {
      {true, 1, 0, 1},  {true, 2, 2, 2},
      {true, 3, 0, 0},  {true, 1, 3, std::nullopt},
      {false, 0, 2, 2}, {false, 3, 1, std::nullopt},
      {false, 2, 0, 0}, {false, 0, -1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ModeSelectionScreen::RewardCarCount(c.pro, c.proCounter, c.plazaCounter), c.want)
        << c.pro << " " << c.proCounter << " " << c.plazaCounter;
}

// --- the overlays on a bare engine ---

class OverlayTest : public ::testing::Test {
 protected:
  void SetUp() override { eng::SceneManager::ClearRegistry(); }
  void TearDown() override {
    engine.reset();
    eng::SceneManager::ClearRegistry();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Step(1.0f / 60.0f);
  }
  std::string Active() const {
    auto* s = eng::SceneManager::GetActiveScene();
    return s ? s->name() : "";
  }
  std::unique_ptr<eng::Engine> engine;
};

eng::Slider* MakeSlider(eng::GameObject* parent, const char* name) {
  auto* go = eng::GameObject::Create(name, parent);
  go->AddComponent<eng::RectTransform>();
  return go->AddComponent<eng::Slider>();
}

TEST_F(OverlayTest, TheTrueProgressBarFollowsTheLoadAndLetsItActivateAtTheEnd) {
  static Loading* loader = nullptr;
  eng::SceneManager::Register(1, "Menu", [](eng::Scene& s) {
    auto* go = s.CreateObject("Overlay");
    loader = go->AddComponent<Loading>();
    auto* ui = eng::GameObject::Create("LoaderUI", go);
    ui->SetActive(false);
    loader->LoaderUI = ui;
    loader->progressSlider = MakeSlider(go, "ProgressSlider");
  });
  // A scene of 120 build steps, one a frame: its progress (0.9 / 121 a frame) runs behind the
  // bar's crawl (1/60 a frame), so the bar has to wait for the load.
  eng::SceneManager::Register(2, "Big", [](eng::Scene& s) {
    for (int i = 0; i < 120; ++i) s.AddBuildStep([](eng::Scene& sc) { sc.CreateObject("Part"); });
  });
  engine = std::make_unique<eng::Engine>();
  eng::SceneManager::LoadScene(1);
  Frames(1);
  ASSERT_TRUE(loader);
  EXPECT_FALSE(loader->LoadScene(42));  // not in the build: refused, nothing shown
  EXPECT_EQ(LoadingRecord::lastRequestedScene, 42);
  ASSERT_TRUE(loader->LoaderUI.get());
  EXPECT_FALSE(loader->LoaderUI->activeSelf());
  ASSERT_TRUE(loader->LoadScene(2));
  EXPECT_TRUE(loader->LoaderUI->activeSelf());
  int frames = 0;
  while (Active() != "Big" && frames < 400) {
    Frames(1);
    ++frames;
  }
  ASSERT_EQ(Active(), "Big");
  const auto& trace = LoadingRecord::lastProgress;
  ASSERT_GE(trace.size(), 3u);
  EXPECT_EQ(LoadingRecord::lastProgressScene, 2);
  float last = 0.0f;
  bool waitedForTheLoad = false;
  for (size_t i = 0; i + 1 < trace.size(); ++i) {
    EXPECT_LE(trace[i].shown, trace[i].progress + 1e-6f) << i;  // never ahead of the load
    EXPECT_GE(trace[i].shown, last) << i;
    EXPECT_LE(trace[i].shown - last, 1.0f / 60.0f + 1e-5f) << i;  // at most a frame's time
    waitedForTheLoad |= trace[i].shown == trace[i].progress && trace[i].shown > 0.0f;
    last = trace[i].shown;
  }
  EXPECT_TRUE(waitedForTheLoad);
  EXPECT_FLOAT_EQ(trace.back().shown, 1.0f);
  EXPECT_FLOAT_EQ(trace.back().progress, 0.9f);  // built and held until the bar was full
  // The builder and 120 steps take 121 frames; then the full bar, the activation.
  EXPECT_GE(frames, 121);
  EXPECT_LE(frames, 125);
}

TEST_F(OverlayTest, TheFakeOverlayLoadsTheSceneSetLastAndStaysOffForAMissingOne) {
  static FakeLoading* fake = nullptr;
  eng::SceneManager::Register(1, "Menu", [](eng::Scene& s) {
    auto* go = s.CreateObject("Overlay");
    go->SetActive(false);
    fake = go->AddComponent<FakeLoading>();
    fake->LoadingSlider = MakeSlider(go, "LoadingSlider");
  });
  eng::SceneManager::Register(3, "Target", [](eng::Scene& s) { s.CreateObject("T"); });
  engine = std::make_unique<eng::Engine>();
  eng::SceneManager::LoadScene(1);
  Frames(1);
  ASSERT_TRUE(fake);
  fake->slidingTime = 2.0f;
  fake->nextSceneLoad = true;
  fake->sceneIndex = 42;
  fake->gameObject()->SetActive(true);
  Frames(60);  // 1 s: half full
  EXPECT_NEAR(fake->LoadingSlider->value(), 0.5f, 0.02f);
  fake->sceneIndex = 3;  // the screen changes its mind within the wait
  Frames(62);
  EXPECT_EQ(LoadingRecord::lastRequestedScene, 3);
  Frames(3);
  EXPECT_EQ(Active(), "Target");

  // A scene not in the build: one line in the log, the overlay goes, the menu stays.
  eng::SceneManager::LoadScene(1);
  Frames(1);
  eng::Log::ClearRecent();
  fake->slidingTime = 0.5f;
  fake->nextSceneLoad = true;
  fake->sceneIndex = 6;
  fake->gameObject()->SetActive(true);
  Frames(40);
  EXPECT_EQ(Active(), "Menu");
  EXPECT_EQ(LoadingRecord::lastRequestedScene, 6);
  EXPECT_FALSE(fake->gameObject()->activeSelf());
  EXPECT_TRUE(eng::Log::RecentContains("scene 6 is not in this build"));
}

TEST_F(OverlayTest, SteerChoiceLightsItsImageInTheOrderOneZeroTwo) {
  static MenuManager* menu = nullptr;
  eng::SceneManager::Register(1, "Settings", [](eng::Scene& s) {
    auto* go = s.CreateObject("Settings");
    auto* steer = eng::GameObject::Create("SteerOption", go);
    for (const char* n : {"SteerValue:1", "SteerValue:0", "SteerValue:2"})
      eng::GameObject::Create(n, steer)->AddComponent<eng::Image>();
    menu = go->AddComponent<MenuManager>();
    menu->SteerOption = steer;
    menu->SteerSprite = {glm::vec4(1, 0, 0, 1), glm::vec4(0, 1, 0, 1), glm::vec4(0, 0, 1, 1)};
    menu->SteerImages = {glm::vec4(0.1f), glm::vec4(0.2f), glm::vec4(0.3f)};
  });
  engine = std::make_unique<eng::Engine>();
  eng::SceneManager::LoadScene(1);
  Frames(2);
  ASSERT_TRUE(menu);
  auto color = [](const char* name) {
    return eng::GameObject::Find(name)->GetComponent<eng::Image>()->color;
  };
  // Never chosen: "steer" becomes 1 at start, the first image lit.
  EXPECT_EQ(eng::PlayerPrefs::GetInt("steer"), 1);
  EXPECT_EQ(color("SteerValue:1"), glm::vec4(0, 1, 0, 1));
  EXPECT_EQ(color("SteerValue:0"), glm::vec4(0.1f));
  menu->SteerValue(2);
  EXPECT_EQ(color("SteerValue:2"), glm::vec4(0, 0, 1, 1));
  EXPECT_EQ(color("SteerValue:1"), glm::vec4(0.2f));
  EXPECT_EQ(eng::PlayerPrefs::GetInt("SteerValue"), 2);
  // Not an option: stored as asked, the images and the car's steering stay as they were.
  menu->SteerValue(7);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("steer"), 7);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("SteerValue"), 2);
  EXPECT_EQ(color("SteerValue:2"), glm::vec4(0, 0, 1, 1));
  EXPECT_EQ(menu->OptionImage(3), nullptr);
}

}  // namespace

namespace {

// `expect app-open-due 0|1`: the ad wrapper's app-open flag of the run.
std::string ExpectAppOpenDue(play::Context&, const play::Line& l) {
  auto* ads = AdsManagerWrapper::Instance.get();
  if (!ads || l.args.size() != 1) return "expected an ad wrapper";
  const bool want = l.args[0] == "1";
  return ads->isAppOpenTrue == want ? std::string{}
                                    : std::string("expected app-open due ") + l.args[0];
}
void AddAppOpenVerb(play::VerbTable& t) {
  t.Add("expect app-open-due", &ExpectAppOpenDue, "0|1");
}

// The run's app-open ad shows at the first main menu only, and only while the remote allows it.
TEST(MainMenu, TheAppOpenAdShowsOnceAtTheFirstMenuOfARun) {
  platform::Settings::SetNumber("ads.appopen.latency", 0);
  int rc = 0;
  std::string out = RunMenus(
      "ads interstitial none\nads appopen ready\nlaunch MainMenu\nexpect app-open-due 0\n"
      "wait 3\nexpect count ad_impression 1\nclick Close\nclick Settings\nclick PlayBtn\nwait 3\n"
      "expect scene MainMenu\nexpect count ad_impression 1\n"
      // Switched off remotely: the flag stays due and nothing shows.
      "remote {\"AppOpen_Ad\":0}\nlaunch MainMenu\nexpect app-open-due 1\nwait 3\n"
      "expect no-event ad_impression\n",
      &rc, &AddAppOpenVerb);
  EXPECT_EQ(rc, 0) << out;
}

}  // namespace

namespace {

// Layout files in a temporary dir: the shipped ones, with the named file replaced.
class MenuLayoutTest : public ::testing::Test {
 protected:
  void Use(const std::string& name, const std::string& text) {
    for (const auto& e : std::filesystem::directory_iterator(TIGHTSPOT_CONTENT_DIR "/ui"))
      std::filesystem::copy_file(e.path(), dir.File(e.path().filename().string()));
    dir.Write(name, text);
    eng::SetUiLayoutDir(dir.path);
  }
  void TearDown() override { eng::SetUiLayoutDir(""); }
  test_support::TempDir dir;
};

TEST_F(MenuLayoutTest, AMenuLayoutThatLostAWidgetIsRefusedByNameAndTheGameGoesOn) {
  std::ifstream in(TIGHTSPOT_CONTENT_DIR "/ui/main_menu.json");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const auto at = text.find("\"ProgressSlider\"");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 16, "\"ProgressBar\"");
  Use("main_menu.json", text);
  eng::Log::ClearRecent();
  int rc = 0;
  const std::string out = RunMenus(
      "launch MainMenu\nwait 1\nexpect scene MainMenu\nexpect active LayoutError\n"
      "launch ModeSelection\nwait 0.5\nexpect active SelectMode:proPlaza\n",
      &rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_TRUE(eng::Log::RecentContains("main_menu.json"));
  EXPECT_TRUE(eng::Log::RecentContains("ProgressSlider"));
}

TEST_F(MenuLayoutTest, AButtonWithABadSceneArgumentIsNamedAndChangesNothing) {
  std::ifstream in(TIGHTSPOT_CONTENT_DIR "/ui/mode_selection.json");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const auto at = text.find("\"SwitchScene:5\"");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 15, "\"SwitchScene:five\"");
  Use("mode_selection.json", text);
  eng::Log::ClearRecent();
  int rc = 0;
  const std::string out = RunMenus(
      "launch ModeSelection\nwait 0.5\nclick SwitchScene:five\nwait 0.1\n"
      "expect inactive Loading\nexpect scene ModeSelection\n",
      &rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_TRUE(eng::Log::RecentContains("\"SwitchScene:five\" does not name a scene index"));
}

}  // namespace

namespace {

TEST(MenuVerbs, ProgressAndSliderExpectationsSayWhatTheyFound) {
  int rc = 0;
  std::string out = RunMenus(
      "ads interstitial none\nlaunch MainMenu\nexpect progress 3\nwait 1\nclick Close\n"
      "click Settings\nwait 0.1\nexpect slider MusicSlider 0.5 0.01\nexpect slider Nope 1 0\n"
      "click CrossBtn:setting\nclick Play\nwait 6.5\nexpect progress 7\n",
      &rc);
  EXPECT_NE(rc, 0);
  EXPECT_NE(out.find("expected a progress bar loading scene 3, found none"), std::string::npos)
      << out;
  EXPECT_NE(out.find("expected 0.5 (within 0.01), found 1.000"), std::string::npos) << out;
  EXPECT_NE(out.find("found 0 active sliders named 'Nope'"), std::string::npos) << out;
  EXPECT_NE(out.find("found one loading scene 3"), std::string::npos) << out;
  EXPECT_NE(out.find("0 passed, 4 failed"), std::string::npos) << out;
}

}  // namespace

namespace {

TEST_F(OverlayTest, ALoadWhoseBarIsHiddenStillReachesItsScene) {
  static Loading* loader = nullptr;
  eng::SceneManager::Register(1, "Menu", [](eng::Scene& s) {
    auto* go = s.CreateObject("Overlay");
    loader = go->AddComponent<Loading>();
    loader->progressSlider = MakeSlider(go, "ProgressSlider");
  });
  eng::SceneManager::Register(2, "Next", [](eng::Scene& s) { s.CreateObject("N"); });
  engine = std::make_unique<eng::Engine>();
  eng::SceneManager::LoadScene(1);
  Frames(1);
  ASSERT_TRUE(loader->LoadScene(2));
  Frames(5);
  EXPECT_EQ(Active(), "Menu");  // the bar is still filling
  loader->gameObject()->SetActive(false);
  Frames(3);
  EXPECT_EQ(Active(), "Next");
}

}  // namespace
