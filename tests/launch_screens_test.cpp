// The first scene's screens outside the play scripts: the second terms screen on scene 0 and
// elsewhere, and the consent screen's publisher links.
#include <gtest/gtest.h>

#include <string>

#include "app/game_app.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "frontend/scene_request.h"
#include "frontend/user_consent.h"
#include "platform/browser.h"
#include "platform/notifications.h"
#include "platform/settings.h"
#include "support/temp_dir.h"

namespace {

// The builder is registered as a bare function that returns nothing, so it leaves its objects
// here. Each build overwrites all four pointers; read them only after the test's own launch.
UserConsentManager* g_manager = nullptr;
eng::GameObject *g_terms = nullptr, *g_privacy = nullptr, *g_background = nullptr;

void BuildTermsScreen(eng::Scene& scene) {
  eng::GameObject* root = scene.CreateObject("TermsScreen");
  g_terms = scene.CreateObject("TermsPanel", root);
  g_privacy = scene.CreateObject("PrivacyButton", root);
  g_background = scene.CreateObject("Background", root);
  // Both panels start hidden and the background starts shown, so a later change in either is the
  // component's doing.
  g_terms->SetActive(false);
  g_privacy->SetActive(false);
  g_manager = root->AddComponent<UserConsentManager>();
  g_manager->TermsPanel = g_terms;
  g_manager->PrivacyButton = g_privacy;
  g_manager->Background = g_background;
}
void BuildEmpty(eng::Scene& scene) {
  scene.CreateObject("Nothing");
}

// The terms screen as scene 0 (and as scene 5), scene 1 an empty scene to move on to.
class TermsScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::SceneManager::ClearRegistry();
    eng::SceneManager::Register(0, "TermsZero", &BuildTermsScreen);
    eng::SceneManager::Register(1, "AfterTerms", &BuildEmpty);
    eng::SceneManager::Register(5, "TermsElsewhere", &BuildTermsScreen);
    eng::Log::ClearRecent();
  }
  // The game goes first, while the scenes and settings it ran with are still in place.
  void TearDown() override {
    game.reset();
    // The game's own scenes come back with the next launch.
    eng::SceneManager::ClearRegistry();
    platform::Settings::Clear();
    platform::Browser::Clear();
  }
  // A value below 0 leaves its key unwritten, as for a player who has not answered yet; 0 or above
  // is stored as given.
  void Launch(const std::string& scene, int termsShown = -1, int consent = -1) {
    app::GameOptions o;
    o.memoryStore = true;
    o.startScene = scene;
    game = std::make_unique<app::GameApp>(o);
    ASSERT_EQ(game->Launch([&](eng::Engine&) {
      if (termsShown >= 0) eng::PlayerPrefs::SetInt("TermsShown", termsShown);
      if (consent >= 0) eng::PlayerPrefs::SetInt("userConsent", consent);
    }),
              "");
  }
  void Run(float seconds) {
    // Adding 0.5 rounds to the nearest whole frame: 1.8 s gives 108 steps even if the float
    // product falls just under 108.
    for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) game->Step(1.0f / 60.0f);
  }
  int ActiveIndex() { return eng::SceneManager::GetActiveScene()->buildIndex(); }
  std::unique_ptr<app::GameApp> game;
};

TEST_F(TermsScreen, OnSceneZeroTheFirstTimeItAsksAndEitherAnswerMovesOnHalfASecondLater) {
  // The second pass expects the question again, so a launch with memoryStore must not carry over
  // the first pass's answer.
  for (bool yes : {true, false}) {
    Launch("0");
    Run(0.1f);
    EXPECT_TRUE(g_terms->activeSelf());
    EXPECT_FALSE(g_privacy->activeSelf());
    if (yes)
      g_manager->OnClickYes();
    else
      g_manager->OnClickNo();
    // No frame runs between the click and these checks: the click itself must store the answer and
    // hide the panel.
    EXPECT_EQ(eng::PlayerPrefs::GetInt("userConsent"), yes ? 1 : 0);
    EXPECT_EQ(eng::PlayerPrefs::GetInt("TermsShown"), 1);
    EXPECT_EQ(g_manager->userConsent, yes);
    EXPECT_FALSE(g_terms->activeSelf());
    EXPECT_TRUE(eng::Log::RecentContains(std::string("***** Setting User Consent For Revoroz: ") +
                                         (yes ? "true" : "false") + " *****"));
    // After 24 frames the scene is still 0; 12 more make 0.6 s, so the move has to fall between
    // the two checks.
    Run(0.4f);
    EXPECT_EQ(ActiveIndex(), 0);
    Run(0.2f);
    EXPECT_EQ(ActiveIndex(), 1);
  }
}

TEST_F(TermsScreen, OnSceneZeroOnceAnsweredItTakesTheStoredAnswerAndMovesOnTwoSecondsLater) {
  Launch("0", /*termsShown=*/1, /*consent=*/1);
  Run(0.1f);
  EXPECT_FALSE(g_terms->activeSelf());
  EXPECT_TRUE(g_manager->userConsent);
  EXPECT_TRUE(eng::Log::RecentContains("Revoroz: true"));
  // With the first 0.1 s this makes 1.9 s, just short of the delay; the next 0.2 s reaches 2.1 s.
  Run(1.8f);
  EXPECT_EQ(ActiveIndex(), 0);
  Run(0.2f);
  EXPECT_EQ(ActiveIndex(), 1);
  EXPECT_EQ(frontend::LastSceneRequest().index, 1);
}

TEST_F(TermsScreen, ElsewhereItOnlyShowsThePrivacyButtonAndAnAnswerStaysOnTheScene) {
  Launch("5");
  Run(0.1f);
  EXPECT_FALSE(g_background->activeSelf());
  EXPECT_TRUE(g_privacy->activeSelf());
  EXPECT_FALSE(g_terms->activeSelf());
  g_manager->OnClickYes();
  EXPECT_EQ(eng::PlayerPrefs::GetInt("TermsShown"), 1);
  // Three seconds outlast both delays of scene 0, so a move started by the answer would show here.
  Run(3.0f);
  EXPECT_EQ(ActiveIndex(), 5);
  EXPECT_EQ(frontend::LastSceneRequest().index, -1);
}

TEST(ConsentLinks, PublisherPagesComeFromSettingsAndAnIndexPastTheListOpensNothing) {
  platform::Browser::Clear();
  platform::Settings::Set("links.publisher.0", "https://publisher.example/privacy");
  platform::Settings::Set("links.publisher.5", "https://publisher5.example/privacy");
  app::GameOptions o;
  o.memoryStore = true;
  o.startScene = "Consent";
  app::GameApp game(o);
  ASSERT_EQ(game.Launch(), "");
  UserConsent* c = UserConsent::Instance.get();
  ASSERT_NE(c, nullptr);
  c->OpenLinks(0);
  c->OpenLinks(5);
  // Index 5 has just opened a page and 6 finds an empty address, so the list ends at 5. Clearing
  // the log ties the message to the next call.
  eng::Log::ClearRecent();
  c->OpenLinks(6);
  EXPECT_TRUE(eng::Log::RecentContains("the address is empty"));
  c->OpenLinks(-1);
  c->OpenLinks(3);  // no address set for it
  EXPECT_TRUE(eng::Log::RecentContains("no address is set for 'links.publisher.3'"));
  // Comparing the whole list also shows that 6, -1 and 3 opened nothing.
  EXPECT_EQ(platform::Browser::Opened(),
            (std::vector<std::string>{"https://publisher.example/privacy",
                                      "https://publisher5.example/privacy"}));
  platform::Settings::Clear();
  platform::Browser::Clear();
}

TEST(ConsentNotifications, AskedAtEachLaunchUntilGrantedThenNoMore) {
  using platform::NotificationPermission;
  // One data folder outlives all four launches, so what one launch saves is there for the next; a
  // memory store would not do here.
  test_support::TempDir dir;
  auto launches = [&](const char* answer) {
    platform::Settings::Set("notifications.answer", answer);
    app::GameOptions o;
    o.dataDir = dir.path;
    o.startScene = "Consent";
    app::GameApp game(o);
    // The counter is static and runs on across launches, so only the difference tells what this
    // launch asked.
    const int before = NotificationPermission::requestCount();
    EXPECT_EQ(game.Launch(), "");
    game.Step();  // the screen starts with the first frame
    return NotificationPermission::requestCount() - before;
  };
  EXPECT_EQ(launches("deny"), 1);
  EXPECT_EQ(launches("deny"), 1);  // a refusal is asked again next time
  // The third launch still asks, after two refusals, and gets its grant; the fourth finds the
  // grant and asks nothing.
  EXPECT_EQ(launches("grant"), 1);
  EXPECT_EQ(launches("grant"), 0);
  EXPECT_TRUE(NotificationPermission::IsGranted(NotificationPermission::kPostNotifications));
  platform::Settings::Clear();
}

TEST(SceneRequestTest, ARequestForASceneNotInTheBuildIsKeptAndLoggedOnce) {
  app::GameOptions o;
  o.memoryStore = true;
  o.startScene = "Consent";
  app::GameApp game(o);
  ASSERT_EQ(game.Launch(), "");
  eng::Log::ClearRecent();
  frontend::RequestScene("NoSuchScene");
  EXPECT_EQ(frontend::LastSceneRequest().name, "NoSuchScene");
  // A name outside the build has no index, hence -1, and nothing starts loading, yet the request
  // is still recorded.
  EXPECT_EQ(frontend::LastSceneRequest().index, -1);
  EXPECT_FALSE(frontend::LastSceneRequest().loading);
  int lines = 0;
  for (const std::string& l : eng::Log::Recent())
    lines += l.find("NoSuchScene") != std::string::npos;
  EXPECT_EQ(lines, 1);
  // Asked for by number, the scene is recorded under its name, and loading is set at once, before
  // any frame has run.
  frontend::RequestScene(1);
  EXPECT_EQ(frontend::LastSceneRequest().name, "Cutscene");
  EXPECT_TRUE(frontend::LastSceneRequest().loading);
  // A background load: the scene is active within a few frames.
  for (int i = 0; i < 10 && eng::SceneManager::GetActiveScene()->name() != "Cutscene"; ++i)
    game.Step();
  EXPECT_EQ(eng::SceneManager::GetActiveScene()->name(), "Cutscene");
}

}  // namespace
