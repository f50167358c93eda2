// The remote fetch end to end: the stand-in service over HTTP from a local server, from a file
// and from text, the remote-data manager's call sequence and apply routine, and what a failed
// fetch or a failed analytics check leaves.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/log.h"
#include "engine/prefs.h"
#include "platform/remote_config.h"
#include "services/fb_analytics.h"
#include "services/services_bring_up.h"
#include "state/quillon_data_manager.h"
#include "support/services_test_support.h"

namespace {

using svctest::Frames;

// An HTTP server on 127.0.0.1 in a thread of the test. "/config" answers with `status` and
// `body`; when `hold` is set it waits (up to a few seconds) until the test lets it go.
class LocalServer {
 public:
  LocalServer() {
    server_.Get("/config", [this](const httplib::Request&, httplib::Response& res) {
      {
        std::unique_lock lock(mu_);
        if (hold) cv_.wait_for(lock, std::chrono::seconds(3), [this] { return !hold; });
      }
      res.status = status;
      res.set_content(body, "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 2000 && !server_.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LocalServer() {
    Release();
    server_.stop();
    thread_.join();
  }
  void Release() {
    {
      std::lock_guard lock(mu_);
      hold = false;
    }
    cv_.notify_all();
  }
  std::string Url(const std::string& path = "/config") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  int status = 200;
  std::string body;
  bool hold = false;

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
};

class RemoteFetchTest : public ::testing::Test {
 protected:
  void SetUp() override { eng::Log::ClearRecent(); }
  void Launch() { engine = svctest::MakeEngine(dir.path); }
  // The services as a direct launch brings them up; returns the live manager.
  QuillonDataManager* BringUp() {
    if (!engine) Launch();
    EXPECT_EQ(services::BringUpForDirectLaunch(), "");
    return QuillonDataManager::Instance;
  }
  const ServerGameData& Record() { return QuillonDataManager::Instance->_ServerGameData; }

  svctest::SettingsGuard settings;
  svctest::TempDir dir;
  std::unique_ptr<eng::Engine> engine;
};

struct HttpCase {
  const char* name;
  int status;
  const char* body;
  bool slow;       // the server answers after the fetch's time-out
  int showBanner;  // what the record holds afterwards
  int noh;
  const char* logLine;  // a line the run logged
};

class RemoteHttpTest : public RemoteFetchTest, public ::testing::WithParamInterface<HttpCase> {};

TEST_P(RemoteHttpTest, AppliesWhatTheServerSaysOrKeepsTheBuiltInValues) {
  const HttpCase& c = GetParam();
  LocalServer server;
  server.status = c.status;
  server.body = c.body;
  server.hold = c.slow;
  platform::Settings::Set("remote.url", server.Url());
  platform::Settings::SetNumber("remote.timeout", 0.3);
  QuillonDataManager* qdm = BringUp();
  ASSERT_NE(qdm, nullptr);
  EXPECT_TRUE(qdm->applied());
  EXPECT_EQ(Record().ShowBanner, c.showBanner);
  EXPECT_EQ(Record().NOH, c.noh);
  EXPECT_EQ(Record().MCS_OnOff, 1);
  EXPECT_TRUE(eng::Log::RecentContains(c.logLine)) << "no log line with: " << c.logLine;
  // Whatever came, the store holds the text the routine read.
  EXPECT_EQ(eng::PlayerPrefs::GetString("Multi244"), qdm->FireBaseDataString);
  EXPECT_FALSE(qdm->FireBaseDataString.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RemoteHttpTest,
    ::testing::Values(
        HttpCase{"success", 200, R"({"ShowBanner":1,"NOH":3})", false, 1, 3, "InitSuccess"},
        HttpCase{"not_found", 404, "missing", false, 0, 6, "HTTP status 404"},
        HttpCase{"time_out", 200, R"({"ShowBanner":1})", true, 0, 6, "no answer in time"},
        HttpCase{"garbage", 200, "<html>oops</html>", false, 0, 6, "not valid JSON"},
        HttpCase{"wrong_kind", 200, R"({"ShowBanner":1,"NOH":"six"})", false, 1, 6,
                 "remote member \"NOH\" at line 1, column 17 is a text"}),
    [](const auto& info) { return std::string(info.param.name); });

// The direct launch waits for the fetch by the fetch's own time-out rule: a value that is no
// time-out at all gives the default, so a fetch that takes a moment is still waited for.
class RemoteTimeoutTest : public RemoteFetchTest,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(RemoteTimeoutTest, ANonsenseTimeoutWaitsAsLongAsTheDefault) {
  LocalServer server;
  server.body = R"({"ShowBanner":1})";
  server.hold = true;
  platform::Settings::Set("remote.url", server.Url());
  platform::Settings::Set("remote.timeout", GetParam());
  std::thread release([&server] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    server.Release();
  });
  QuillonDataManager* qdm = BringUp();
  release.join();
  ASSERT_NE(qdm, nullptr);
  EXPECT_TRUE(qdm->applied());
  EXPECT_EQ(Record().ShowBanner, 1);
}

INSTANTIATE_TEST_SUITE_P(Values, RemoteTimeoutTest,
                         ::testing::Values("-3", "-1000000", "0", "nan", "-inf"));

TEST(RemoteConfigService, OneTimeoutRuleForTheFetchAndItsWaiters) {
  svctest::SettingsGuard settings;
  using RC = platform::RemoteConfig;
  struct Case {
    const char* setting;  // null: not set
    uint64_t requestedMs;
    double seconds;
  } cases[] = {
      {nullptr, 0, RC::kDefaultTimeoutSeconds},
      {"0.3", 0, 0.3},
      {"-3", 0, RC::kDefaultTimeoutSeconds},
      {"nan", 0, RC::kDefaultTimeoutSeconds},
      {"1e9", 0, RC::kMaxTimeoutSeconds},
      {"inf", 0, RC::kMaxTimeoutSeconds},
      {"-3", 1500, 1.5},
      {nullptr, 999999999, RC::kMaxTimeoutSeconds},
  };
  for (const Case& c : cases) {
    platform::Settings::Erase("remote.timeout");
    if (c.setting) platform::Settings::Set("remote.timeout", c.setting);
    EXPECT_DOUBLE_EQ(RC::FetchTimeoutSeconds(c.requestedMs), c.seconds)
        << (c.setting ? c.setting : "unset") << ", " << c.requestedMs;
  }
}

TEST_F(RemoteFetchTest, WithTheAnalyticsCheckFailedNoFetchIsApplied) {
  LocalServer server;
  server.body = R"({"ShowBanner":1})";
  platform::Settings::Set("remote.url", server.Url());
  platform::Settings::Set("analytics.dependencies", "missing");
  QuillonDataManager* qdm = BringUp();
  ASSERT_NE(qdm, nullptr);
  EXPECT_FALSE(FbAnalytics::Instance->firebaseInitialized);
  EXPECT_EQ(FbAnalytics::Instance->dependencyStatus,
            platform::DependencyStatus::UnavailableMissing);
  EXPECT_TRUE(
      eng::Log::RecentContains("Could not resolve all Firebase dependencies: UnavailableMissing"));
  Frames(*engine, 30);
  EXPECT_FALSE(qdm->applied());
  EXPECT_EQ(Record(), ServerGameData());
  EXPECT_TRUE(qdm->FireBaseDataString.empty());
  EXPECT_FALSE(eng::PlayerPrefs::HasKey("Multi244"));
}

TEST_F(RemoteFetchTest, ALaterFetchChangesValuesAtTheNextRead) {
  LocalServer server;
  server.body = R"({"ShowBanner":1,"ObjPanel_Close":3.5})";
  server.hold = true;
  platform::Settings::Set("remote.url", server.Url());
  Launch();
  services::PersistentObjects o = services::CreatePersistentObjects();
  Frames(*engine, 3);  // the analytics check answers
  ASSERT_TRUE(FbAnalytics::Instance->firebaseInitialized);
  o.remoteData->SetActive(true);
  Frames(*engine, 10);
  QuillonDataManager* qdm = QuillonDataManager::Instance;
  ASSERT_NE(qdm, nullptr);
  ASSERT_NE(qdm->fetchTask, nullptr);
  // The fetch is out: readers see the built-in values meanwhile.
  EXPECT_FALSE(qdm->fetchTask->IsCompleted());
  EXPECT_EQ(QuillonDataManager::Data().ShowBanner, 0);
  server.Release();
  ASSERT_TRUE(qdm->fetchTask->Wait(5.0));
  EXPECT_EQ(QuillonDataManager::Data().ShowBanner, 0);  // applied at the end of a frame
  Frames(*engine, 1);
  EXPECT_EQ(QuillonDataManager::Data().ShowBanner, 1);
  EXPECT_FLOAT_EQ(QuillonDataManager::Data().ObjPanel_Close, 3.5f);
  EXPECT_EQ(eng::PlayerPrefs::GetString("Multi244"), qdm->FireBaseDataString);
  EXPECT_EQ(qdm->FireBaseDataString, server.body);
}

TEST_F(RemoteFetchTest, TheLastActivatedValueServesTheNextRunWhenTheFetchFails) {
  platform::Settings::Set("remote.text", R"({"NOH":4})");
  BringUp();
  EXPECT_EQ(Record().NOH, 4);
  engine.reset();

  platform::Settings::Set("remote.fail", "1");
  BringUp();
  EXPECT_EQ(Record().NOH, 4);
  EXPECT_TRUE(eng::Log::RecentContains("remote.fail"));
  engine.reset();

  // A new install has nothing kept: the built-in values.
  svctest::TempDir other;
  engine = svctest::MakeEngine(other.path);
  BringUp();
  EXPECT_EQ(Record(), ServerGameData());
  EXPECT_EQ(QuillonDataManager::Instance->FireBaseDataString, ServerGameData().ToJson());
}

TEST_F(RemoteFetchTest, ATextFileCanStandInForTheServer) {
  std::string file = dir.File("config.json");
  std::ofstream(file) << R"({"DriveTime": 30.5})";
  platform::Settings::Set("remote.file", file);
  BringUp();
  EXPECT_FLOAT_EQ(Record().DriveTime, 30.5f);
}

TEST_F(RemoteFetchTest, AnOverlongAnswerIsRefusedByTheService) {
  std::string file = dir.File("big.json");
  std::ofstream(file) << std::string(platform::RemoteConfig::kMaxValueBytes + 1, ' ');
  platform::Settings::Set("remote.file", file);
  BringUp();
  EXPECT_TRUE(eng::Log::RecentContains("larger than the service accepts"));
  EXPECT_EQ(Record(), ServerGameData());
}

TEST_F(RemoteFetchTest, OnlyHttpAddressesAreFetched) {
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/config", "gopher://x",
                          "http://user:secret@127.0.0.1/", "http:///nohost", "config.json"}) {
    eng::Log::ClearRecent();
    platform::Settings::Set("remote.url", url);
    BringUp();
    EXPECT_TRUE(eng::Log::RecentContains("must be an http:// or https:// address")) << url;
    EXPECT_EQ(Record(), ServerGameData()) << url;
    engine.reset();
  }
}

TEST(RemoteUrl, SplitsOriginAndPath) {
  struct Case {
    const char* url;
    bool ok;
    const char* origin;
    const char* path;
  } cases[] = {
      {"http://127.0.0.1:8080/config?x=1#frag", true, "http://127.0.0.1:8080", "/config?x=1"},
      {"HTTPS://example.org", true, "https://example.org", "/"},
      {"http://example.org?v=2", true, "http://example.org", "/?v=2"},
      {"https://a@b/", false, "", ""},
      {"http://exa mple.org/", false, "", ""},
      {"http://example.org/a b", false, "", ""},
      {"mailto:x@y", false, "", ""},
  };
  for (const auto& c : cases) {
    std::string origin, path;
    ASSERT_EQ(platform::SplitHttpUrl(c.url, &origin, &path), c.ok) << c.url;
    if (!c.ok) continue;
    EXPECT_EQ(origin, c.origin) << c.url;
    EXPECT_EQ(path, c.path) << c.url;
  }
}

TEST(RemoteConfigService, AnswersActiveThenDefaultThenEmpty) {
  svctest::SettingsGuard settings;
  svctest::TempDir dir;
  platform::RemoteConfig rc(dir.path);
  EXPECT_EQ(rc.GetValue("Multi244").Source, platform::ValueSource::StaticValue);
  rc.SetDefaultsAsync({{"Multi244", "default"}});
  EXPECT_EQ(rc.GetValue("Multi244").StringValue, "default");
  platform::Settings::Set("remote.text", "fetched");
  auto task = rc.FetchAsync(std::chrono::milliseconds(0));
  ASSERT_TRUE(task->Wait(5.0));
  EXPECT_TRUE(task->IsCompletedSuccessfully());
  // Fetched but not activated: still the default.
  EXPECT_EQ(rc.GetValue("Multi244").StringValue, "default");
  rc.ActivateAsync();
  auto v = rc.GetValue("Multi244");
  EXPECT_EQ(v.StringValue, "fetched");
  EXPECT_EQ(v.Source, platform::ValueSource::RemoteValue);
  // A damaged state file is reported and ignored by the next run.
  std::ofstream(rc.stateFile()) << "{broken";
  eng::Log::ClearRecent();
  platform::RemoteConfig next(dir.path);
  EXPECT_TRUE(eng::Log::RecentContains("remote_config.json"));
  EXPECT_EQ(next.GetValue("Multi244").Source, platform::ValueSource::StaticValue);
  // Nothing hides behind a NUL, and the message says where the file broke.
  {
    std::ofstream f(rc.stateFile(), std::ios::binary | std::ios::trunc);
    f << R"({"Multi244":"x"})" << '\0' << R"({"Multi244":"y"})";
  }
  eng::Log::ClearRecent();
  platform::RemoteConfig third(dir.path);
  EXPECT_TRUE(eng::Log::RecentContains("remote_config.json: line 1, column 17: a NUL byte"));
  EXPECT_EQ(third.GetValue("Multi244").Source, platform::ValueSource::StaticValue);
}

}  // namespace
