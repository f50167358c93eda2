// The front end's reward calendar and mode picker, through the pieces a play script cannot
// reach: the stored time format, the mode names, and a mode choice whose target scene exists.
#include <gtest/gtest.h>

#include <string>

#include "app/play/play_api.h"
#include "app/wiring.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "frontend/daily_rewards.h"
#include "frontend/mode_picker.h"
#include "platform/wall_clock.h"

namespace {

using platform::WallClock;

TEST(WallClock, StoredTextReadsBackTheSameMoment) {
  WallClock::TimePoint t;
  ASSERT_TRUE(WallClock::Parse("2024-02-29T23:59:58Z", &t));
  EXPECT_EQ(WallClock::Format(t), "2024-02-29T23:59:58Z");
  // 2024 is a leap year, so 29 February exists and two seconds after 23:59:58 carry through
  // minute, hour, day and month at once.
  EXPECT_EQ(WallClock::Format(t + std::chrono::seconds(2)), "2024-03-01T00:00:00Z");
  WallClock::TimePoint u;
  ASSERT_TRUE(WallClock::Parse("2024-02-29 23:59:58", &u));  // no Z, a space for the T
  EXPECT_EQ(t, u);
}

TEST(WallClock, RefusesWhatIsNotAMoment) {
  // Each text breaks one rule: 2023 has no 29 February, hours end at 23 and minutes at 59, fields
  // keep their full width, nothing follows the Z, and a sign cannot stand in for a year digit.
  for (const char* bad : {"", "garbage", "2023-02-29T10:00:00Z", "2024-13-01T10:00:00",
                          "2024-01-01T24:00:00", "2024-01-01T10:60:00", "2024-1-01T10:00:00",
                          "24/12/2026 10:00:00", "2024-01-01T10:00:00ZZ", "+024-01-01T10:00:00"}) {
    // Starting from 7 rather than zero shows up a failed parse that writes or clears its output.
    WallClock::TimePoint t{std::chrono::seconds(7)};
    EXPECT_FALSE(WallClock::Parse(bad, &t)) << bad;
    EXPECT_EQ(t.time_since_epoch().count(), 7) << bad;  // untouched
  }
}

TEST(WallClock, OffsetMovesAndResets) {
  WallClock::TimePoint target;
  ASSERT_TRUE(WallClock::Parse("2030-06-01T12:00:00Z", &target));
  WallClock::Set(target);
  auto d = WallClock::Now() - target;
  // The clock keeps running between Set and Now, so a second may tick over; an exact comparison
  // would fail now and then.
  EXPECT_LE(std::abs(d.count()), 1);
  WallClock::Advance(std::chrono::hours(-48));
  d = WallClock::Now() - (target - std::chrono::hours(48));
  EXPECT_LE(std::abs(d.count()), 1);
  // The offset is static state shared by the whole process; left in place, it would shift the time
  // that later tests read.
  WallClock::Reset();
  EXPECT_EQ(WallClock::offset().count(), 0);
}

TEST(DailyRewards, CountdownText) {
  using std::chrono::seconds;
  EXPECT_EQ(DailyRewardsManager::FormatRemaining(seconds(13 * 3600 + 5 * 60 + 9)), "13:05:09");
  EXPECT_EQ(DailyRewardsManager::FormatRemaining(seconds(0)), "00:00:00");
  EXPECT_EQ(DailyRewardsManager::FormatRemaining(seconds(-30)), "00:00:00");
  // Hours are not wrapped into days, so 71 * 3600 seconds reads 71, not 23.
  EXPECT_EQ(DailyRewardsManager::FormatRemaining(seconds(71 * 3600)), "71:00:00");
  EXPECT_EQ(DailyRewardsManager::DayKey(0), "DAY_ID_0_PREF_KEY");
}

TEST(ModePicker, ModeNamesAndKeys) {
  EXPECT_EQ(CheckModeStatus::AddSpaceInModeName("CraneMode"), "Crane Mode");
  // Just the closing "Mode" is split off; the capital P inside the name gets no space.
  EXPECT_EQ(CheckModeStatus::AddSpaceInModeName("TrickyParkingMode"), "TrickyParking Mode");
  EXPECT_EQ(CheckModeStatus::AddSpaceInModeName("Mode"), " Mode");
  EXPECT_EQ(CheckModeStatus::AddSpaceInModeName("Garage"), "Garage");
  // This mode's key is shorter than its name, so a key cannot be derived from the enum name.
  EXPECT_EQ(ModeOpenKey(GameMode::TrickyParkingMode), "TrickyMode");
  EXPECT_EQ(ModeOpenKey(GameMode::CraneMode), "CraneMode");
  EXPECT_EQ(GameModeName(GameMode::TrafficJamMode), "TrafficJamMode");
}

void BuildEmpty(eng::Scene&) {}

// With the target scene in the build, the overlay's wait ends in that scene.
TEST(ModePicker, ChoosingAnOpenModeLoadsTheTargetScene) {
  // The empty builder is enough, since the script checks which scene is current and not what it
  // holds.
  eng::SceneManager::Register(4, "VehicleSelectionStandIn", &BuildEmpty);
  std::string out;
  const int rc = play::RunScriptText(
      "launch ModePicker\nwait 1\nclick PlazaMode\nwait 6\nexpect scene ModePicker\n"
      "wait 0.5\nexpect loading 4\nexpect scene 4\nexpect pref GameMode 1\n",
      TIGHTSPOT_TEST_DIR "/play", "", &out, &app::GameVerbs());
  EXPECT_EQ(rc, 0) << out;
  // The script has four expect lines; the count proves that all of them ran, which "0 failed"
  // alone would not.
  EXPECT_NE(out.find("4 passed, 0 failed"), std::string::npos) << out;
}

// A stored moment that cannot be read pays nothing: the wait starts again, with a message that
// names the key.
TEST(DailyRewards, UnreadableDateStartsTheWaitAgain) {
  // Emptied first so that the message found at the end can only come from this run.
  eng::Log::ClearRecent();
  std::string out;
  // Day 1 stays at 0 after the launch and turns to 1 only once the clock has moved on; the closing
  // reset takes that shift back for later tests.
  const int rc = play::RunScriptText(
      "pref FIRST_TIME_REWARD int 1\npref CURRENT_DAY int 1\npref DAY_ID_0_PREF_KEY int -1\n"
      "pref LAST_DATE text 24.12.2026 10:00\nlaunch DailyRewards\nwait 3\n"
      "expect pref DAY_ID_1_PREF_KEY 0\nexpect pref LAST_REWARD_COLLECTED 0\n"
      "expect inactive RewardsCanvas\nclock +23\nwait 2\nexpect pref DAY_ID_1_PREF_KEY 1\n"
      "clock reset\n",
      TIGHTSPOT_TEST_DIR "/play", "", &out, &app::GameVerbs());
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("4 passed, 0 failed"), std::string::npos) << out;
  EXPECT_TRUE(eng::Log::RecentContains("preference \"LAST_DATE\" holds \"24.12.2026 10:00\""));
}

}  // namespace
