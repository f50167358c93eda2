// The launch screens' platform stand-ins: the browser (what it refuses, how it opens), the
// review service, the notification permission and the vibration; and the rich-text links that
// feed the browser.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/ui.h"
#include "frontend/user_consent.h"
#include "platform/browser.h"
#include "platform/notifications.h"
#include "platform/review.h"
#include "platform/settings.h"
#include "platform/vibration.h"
#include "support/temp_dir.h"
#include "ui_test_support.h"

namespace {

using platform::Browser;
using platform::Settings;

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Browser::Clear();
    eng::Log::ClearRecent();
  }
  void TearDown() override {
    Settings::Clear();
    Browser::Clear();
  }
};

TEST_F(BrowserTest, RefusesEverythingButPlainWebAddressesWithALogLine) {
  struct Case {
    const char* url;
    const char* why;  // part of the refusal
  };
  const Case refused[] = {
      {"file:///etc/passwd", "scheme 'file'"},
      {"javascript:alert(1)", "'('"},
      {"javascript:void", "scheme 'javascript'"},
      {"ftp://host/file", "scheme 'ftp'"},
      {"https://player:secret@tightspot.example/privacy", "user info"},
      {"https://tightspot.example@evil.example/", "user info"},
      {"https://tightspot.example/privacy;rm", "';'"},
      {"https://tightspot.example/$(reboot)", "'$'"},
      {"https://tightspot.example/`id`", "'`'"},
      {"https://tightspot.example/a|b", "'|'"},
      {"https://tightspot.example/?a=1&b=2", "'&'"},
      {"https://tightspot.example/a b", "space"},
      {"https://tightspot.example/\n", "control"},
      {"https://", "no host"},
      {"https:///path", "no host"},
      {"https:tightspot.example", "no '//'"},
      {"tightspot.example/privacy", "no scheme"},
      {"", "empty"},
  };
  for (const Case& c : refused) {
    eng::Log::ClearRecent();
    EXPECT_NE(Browser::Check(c.url).find(c.why), std::string::npos)
        << c.url << ": " << Browser::Check(c.url);
    EXPECT_FALSE(Browser::Open(c.url)) << c.url;
    EXPECT_TRUE(eng::Log::RecentContains("[Browser] refused to open")) << c.url;
  }
  EXPECT_TRUE(Browser::Opened().empty());
}

TEST_F(BrowserTest, PlainAddressesOpenAndAreRecordedWithoutAWindow) {
  const char* ok[] = {"https://tightspot.example/privacy", "HTTP://Tightspot.example",
                      "https://tightspot.example:8443/terms?lang=en#top", "https://[::1]:8080/p",
                      "https://tightspot.example/a%26b"};
  for (const char* u : ok) {
    EXPECT_EQ(Browser::Check(u), "") << u;
    EXPECT_TRUE(Browser::Open(u)) << u;
  }
  std::vector<std::string> want(std::begin(ok), std::end(ok));
  EXPECT_EQ(Browser::Opened(), want);
  // No engine runs, so no window: recorded, not spawned.
  EXPECT_TRUE(eng::Log::RecentContains("recorded, not opened"));
}

TEST_F(BrowserTest, AnAddressSettingThatIsUnsetOpensNothingAndSaysWhich) {
  EXPECT_FALSE(Browser::OpenSetting("links.privacy"));
  EXPECT_TRUE(eng::Log::RecentContains("no address is set for 'links.privacy'"));
  Settings::Set("links.privacy", "https://tightspot.example/privacy");
  EXPECT_TRUE(Browser::OpenSetting("links.privacy"));
  EXPECT_EQ(Browser::Opened(), std::vector<std::string>{"https://tightspot.example/privacy"});
}

// The spawn hands the address to the program as one argument, untouched, with no shell between.
TEST_F(BrowserTest, OpeningSpawnsTheLauncherWithTheAddressAsItsOnlyArgument) {
  test_support::TempDir dir;
  std::string out = dir.File("args.txt");
  std::string script = dir.File("fake-open");
  std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << out << "'\n";
  ASSERT_EQ(chmod(script.c_str(), 0700), 0);
  Settings::Set("browser.record", "0");
  Settings::Set("browser.command", script);

  const std::string url = "https://tightspot.example/terms?lang=en#part-2";
  ASSERT_TRUE(Browser::Open(url));
  std::string got;
  for (int i = 0; i < 200 && got.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::getline(in, got);
  }
  EXPECT_EQ(got, "1|" + url);

  // A refused address never reaches the program.
  std::remove(out.c_str());
  EXPECT_FALSE(Browser::Open("https://tightspot.example/;touch${IFS}x"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::ifstream(out).good());

  // A launcher that is not there is a log line, not a crash.
  Settings::Set("browser.command", dir.File("no-such-launcher"));
  eng::Log::ClearRecent();
  EXPECT_FALSE(Browser::Open(url));
  EXPECT_TRUE(eng::Log::RecentContains("could not start"));
}

// ---------------------------------------------------------------- review service

class ReviewTest : public ::testing::Test {
 protected:
  void TearDown() override { Settings::Clear(); }
  // Runs engine frames until the task is done (the latency is real time on the engine clock).
  void Finish(const platform::ReviewTask& t) {
    for (int i = 0; i < 600 && !t.IsDone(); ++i) world.Frame();
  }
  uitest::World world;
};

TEST_F(ReviewTest, ARequestAnswersAfterItsLatencyAsTheSettingSays) {
  Settings::SetNumber("review.latency", 0.5);
  auto t = platform::InAppReview::RequestReviewFlow();
  EXPECT_FALSE(t->IsDone());
  for (int i = 0; i < 25; ++i) world.Frame();
  EXPECT_FALSE(t->IsDone());
  Finish(*t);
  ASSERT_TRUE(t->IsDone());
  EXPECT_TRUE(t->ok());
  EXPECT_GT(t->info().id, 0);

  Settings::Set("review.request", "fail");
  auto f = platform::InAppReview::RequestReviewFlow();
  Finish(*f);
  EXPECT_FALSE(f->ok());
  EXPECT_NE(f->error().find("review.request"), std::string::npos);
  EXPECT_EQ(f->info().id, 0);
}

TEST_F(ReviewTest, ALaunchNeedsGrantedInformationAndCountsOnlyWhenItSucceeds) {
  const int before = platform::InAppReview::launchedCount();
  auto none = platform::InAppReview::LaunchReviewFlow({});
  EXPECT_TRUE(none->IsDone());
  EXPECT_FALSE(none->ok());

  auto granted = platform::InAppReview::RequestReviewFlow();
  Finish(*granted);
  Settings::Set("review.launch", "fail");
  auto failed = platform::InAppReview::LaunchReviewFlow(granted->info());
  Finish(*failed);
  EXPECT_FALSE(failed->ok());
  EXPECT_EQ(platform::InAppReview::launchedCount(), before);

  Settings::Set("review.launch", "ok");
  auto ok = platform::InAppReview::LaunchReviewFlow(granted->info());
  Finish(*ok);
  EXPECT_TRUE(ok->ok());
  EXPECT_EQ(platform::InAppReview::launchedCount(), before + 1);

  // A setting that is neither answer is taken as a failure, and said so.
  eng::Log::ClearRecent();
  Settings::Set("review.request", "maybe");
  auto odd = platform::InAppReview::RequestReviewFlow();
  Finish(*odd);
  EXPECT_FALSE(odd->ok());
  EXPECT_TRUE(eng::Log::RecentContains("'review.request' is 'maybe'"));
}

// ---------------------------------------------------------------- notifications, vibration

class NotificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = eng::DataDir();
    eng::SetDataDir(dir.path);
    platform::NotificationPermission::ClearMemory();
  }
  void TearDown() override {
    eng::SetDataDir(saved);
    Settings::Clear();
    platform::NotificationPermission::ClearMemory();
  }
  std::string FileText() {
    std::ifstream in(dir.File("permissions.txt"));
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  test_support::TempDir dir;
  std::string saved;
};

TEST_F(NotificationTest, TheAnswerIsStoredInTheDataDirAndReadBack) {
  using platform::NotificationPermission;
  const auto p = NotificationPermission::kPostNotifications;
  EXPECT_FALSE(NotificationPermission::IsGranted(p));
  const int before = NotificationPermission::requestCount();

  Settings::Set("notifications.answer", "deny");
  EXPECT_FALSE(NotificationPermission::Request(p));
  EXPECT_FALSE(NotificationPermission::IsGranted(p));
  EXPECT_EQ(FileText(), std::string(p) + "=denied\n");

  Settings::Set("notifications.answer", "grant");
  EXPECT_TRUE(NotificationPermission::Request(p));
  EXPECT_TRUE(NotificationPermission::IsGranted(p));
  EXPECT_EQ(FileText(), std::string(p) + "=granted\n");
  EXPECT_EQ(NotificationPermission::requestCount(), before + 2);
}

TEST_F(NotificationTest, ABadLineInTheFileIsIgnoredWithAWarningAndTheRestKept) {
  using platform::NotificationPermission;
  std::ofstream(dir.File("permissions.txt"))
      << "garbage\n=granted\nandroid.permission.POST_NOTIFICATIONS=granted\nother=yes\n";
  eng::Log::ClearRecent();
  EXPECT_TRUE(NotificationPermission::IsGranted(NotificationPermission::kPostNotifications));
  EXPECT_FALSE(NotificationPermission::IsGranted("other"));
  EXPECT_TRUE(eng::Log::RecentContains("line 1: 'garbage'"));
  EXPECT_TRUE(eng::Log::RecentContains("line 4: 'other=yes'"));
  // A request writes the file back without the bad lines.
  Settings::Set("notifications.answer", "deny");
  NotificationPermission::Request("other");
  EXPECT_EQ(FileText(), "android.permission.POST_NOTIFICATIONS=granted\nother=denied\n");
}

TEST(Vibration, IsALoggedNoOpThatTheSettingSwitchesOff) {
  eng::Log::ClearRecent();
  const int before = platform::Vibration::count();
  platform::Vibration::Vibrate(250);
  EXPECT_EQ(platform::Vibration::count(), before + 1);
  EXPECT_TRUE(eng::Log::RecentContains("[Vibration] vibrate 250 ms"));
  Settings::Set("vibration.enabled", "0");
  eng::Log::ClearRecent();
  platform::Vibration::Vibrate(250);
  EXPECT_EQ(platform::Vibration::count(), before + 1);
  EXPECT_FALSE(eng::Log::RecentContains("[Vibration]"));
  Settings::Clear();
}

// ---------------------------------------------------------------- rich-text links

// A text widget covering `min` to `max` of the canvas.
eng::Text* TextBox(const std::string& name, eng::GameObject* parent, glm::vec2 min, glm::vec2 max) {
  auto* go = eng::GameObject::Create(name, parent);
  auto* rt = go->AddComponent<eng::RectTransform>();
  rt->anchorMin = rt->anchorMax = rt->pivot = {0.0f, 0.0f};
  rt->anchoredPosition = min;
  rt->sizeDelta = max - min;
  return go->AddComponent<eng::Text>();
}

TEST(LinkTextTest, MarksAreShownAsTheirLabelsAndATapOnALabelOpensItsAddress) {
  uitest::World w;
  Settings::Set("links.terms", "https://tightspot.example/terms");
  auto* text = TextBox("Links", w.canvas, {0, 500}, {1920, 580});
  eng::GameObject* go = text->gameObject();
  text->fontSize = 40;
  text->alignment = eng::Text::Align::Left;
  text->text = R"(Read <link="terms">Terms</link> or <link="privacy">Privacy</link>.)";
  auto* links = go->AddComponent<LinkText>();
  auto* href = go->AddComponent<HrefManager>();
  href->hyperLinkDetails = {{"terms", "links.terms"}, {"privacy", "https://tightspot.example/p"}};
  w.Frame();
  EXPECT_EQ(text->text, "Read Terms or Privacy.");
  ASSERT_EQ(links->links().size(), 2u);
  EXPECT_EQ(links->links()[0].name, "terms");
  EXPECT_EQ(links->links()[0].first, 5u);
  EXPECT_EQ(links->links()[0].last, 10u);

  // Glyphs are 17.6 units wide from the left edge: "Terms" spans 88..176, "Privacy" 246..370.
  Browser::Clear();
  w.Tap({150, 540});
  w.Tap({50, 540});   // "Read": no link
  w.Tap({300, 540});  // "Privacy"
  EXPECT_EQ(Browser::Opened(), (std::vector<std::string>{"https://tightspot.example/terms",
                                                         "https://tightspot.example/p"}));
  // Disabled, the manager no longer opens anything.
  href->SetEnabled(false);
  w.Tap({150, 540});
  EXPECT_EQ(Browser::Opened().size(), 2u);
  Browser::Clear();
  Settings::Clear();
}

TEST(LinkTextTest, AnUnclosedMarkIsShownAsWrittenAndSaidSo) {
  uitest::World w;
  auto* text = TextBox("Broken", w.canvas, {0, 0}, {800, 80});
  eng::GameObject* go = text->gameObject();
  text->text = R"(See <link="a">A</link> and <link="b">B)";
  eng::Log::ClearRecent();
  auto* links = go->AddComponent<LinkText>();
  w.Frame();
  EXPECT_EQ(text->text, R"(See A and <link="b">B)");
  ASSERT_EQ(links->links().size(), 1u);
  EXPECT_TRUE(eng::Log::RecentContains("unclosed link mark"));
}

}  // namespace
