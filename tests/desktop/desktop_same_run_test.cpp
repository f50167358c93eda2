// One driving level played by the same play script headless and in the window ends in the same
// state: the window only draws what the game did, it never changes it. The script works the
// crane arm, takes the task-complete panel and drives the crane truck on the physics; the window
// run draws a frame at each "screenshot" line (the headless run has a silent one).
#include <filesystem>
#include <vector>

#include "app/desktop/desktop.h"
#include "app/play/play_api.h"
#include "app/wiring.h"
#include "desktop_test_support.h"
#include "driving/game_manager.h"
#include "driving/ui_manager.h"
#include "engine/play_verbs.h"
#include "engine/prefs.h"
#include "platform/analytics_sdk.h"

namespace {

struct EndState {
  bool recorded = false;
  glm::vec3 position{0.0f};
  float heading = 0.0f;
  std::string vehicle;
  int task = -1, panel = -2;
  float clock = 0.0f;
  std::vector<std::string> events;
  std::vector<int> prefs;
};

EndState g_state;

const char* const kPrefKeys[] = {"SliderValueChnages", "Mission_1_Levels", "bossMode", "HomeRwdP",
                                 "CarID"};

// "record": what the test compares, taken from the running game.
std::string Record(play::Context& ctx, const play::Line&) {
  if (!ctx.engine) return "no game is running";
  auto* gm = driving::GameManager::Instance.get();
  if (!gm || !gm->currentVehicle.get()) return "no driving level with a vehicle is running";
  EndState s;
  s.recorded = true;
  s.position = gm->currentVehicle->transform.position();
  s.heading = gm->currentVehicle->transform.eulerAngles().y;
  s.vehicle = gm->currentVehicle->name;
  s.task = gm->currentTask;
  if (auto* ui = driving::UIManager::Instance.get()) s.panel = ui->shownPanel();
  s.clock = gm->clock.gameplayTimer;
  for (const auto& e : platform::AnalyticsSdk::EventsSinceLaunch()) s.events.push_back(e.name);
  for (const char* k : kPrefKeys) s.prefs.push_back(eng::PlayerPrefs::GetInt(k));
  g_state = s;
  return {};
}

std::string Silent(play::Context&, const play::Line&) {
  return {};
}

constexpr const char* kScript = R"(fresh
ads interstitial none
remote {"ObjPanel_Close": -1}
select crane 0
launch GamePlay
wait 0.5
click ObjectiveOk
screenshot SHOTS/1.png
slide craneSlider -1
wait 3
screenshot SHOTS/2.png
wait 3
expect panel 8
click TaskNext_btn
drive 1 0 2
screenshot SHOTS/3.png
drive 1 0.6 1.5
screenshot SHOTS/4.png
drive 0.5 -0.4 1
drive 0 0 1.5
screenshot SHOTS/5.png
record
)";

class DesktopSameRun : public ::testing::Test {
 protected:
  void SetUp() override { desktop_test::PrepareEnvironment(); }

  EndState Play(bool window, const std::string& shots) {
    play::VerbTable verbs = app::GameVerbs();
    verbs.Add("record", &Record);
    if (window)
      desktop::AddPlayVerbs(verbs);
    else
      verbs.Add("screenshot", &Silent, "FILE");
    std::string text = kScript;
    for (size_t at; (at = text.find("SHOTS")) != std::string::npos;) text.replace(at, 5, shots);
    g_state = {};
    std::string out;
    const int rc =
        play::RunScriptText(text, std::string(TIGHTSPOT_TEST_DIR) + "/play", "", &out, &verbs);
    EXPECT_EQ(rc, 0) << out;
    return g_state;
  }
};

TEST_F(DesktopSameRun, ACraneLevelEndsInTheSameStateHeadlessAndInTheWindow) {
  const std::filesystem::path shots = std::filesystem::path(eng::MakeTempDataDir()) / "shots";
  std::filesystem::create_directories(shots);
  const EndState headless = Play(false, shots.string());
  ASSERT_TRUE(headless.recorded);
  EXPECT_TRUE(std::filesystem::is_empty(shots));
  const EndState window = Play(true, shots.string());
  ASSERT_TRUE(window.recorded);
  // The window really drew the level at each step.
  for (int i = 1; i <= 5; ++i) {
    const auto png = shots / (std::to_string(i) + ".png");
    ASSERT_TRUE(std::filesystem::exists(png)) << png;
    EXPECT_GT(std::filesystem::file_size(png), 2000u) << png;
  }

  // The truck drove off where it stood (the origin): the comparison is of a real drive.
  EXPECT_GT(glm::distance(headless.position, glm::vec3(0, 0, 0)), 5.0f);
  EXPECT_EQ(window.vehicle, headless.vehicle);
  EXPECT_NEAR(window.position.x, headless.position.x, 1e-3f);
  EXPECT_NEAR(window.position.y, headless.position.y, 1e-3f);
  EXPECT_NEAR(window.position.z, headless.position.z, 1e-3f);
  EXPECT_NEAR(window.heading, headless.heading, 1e-2f);
  EXPECT_EQ(window.task, headless.task);
  EXPECT_EQ(window.task, 1);
  EXPECT_EQ(window.panel, headless.panel);
  EXPECT_EQ(window.clock, headless.clock);
  EXPECT_EQ(window.events, headless.events);
  EXPECT_EQ(window.prefs, headless.prefs);
  EXPECT_EQ(headless.prefs[0], 1);  // the slider was used
  std::error_code ec;
  std::filesystem::remove_all(shots.parent_path(), ec);
}

}  // namespace
