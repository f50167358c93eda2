// What a level's end decides and stores: progress keys, the boss level, the completion
// interstitial and panel, rate-us, the fail bookkeeping and the analytics names.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "driving/model/level_end.h"
#include "driving/model/modes.h"
#include "driving/model/progression.h"

namespace {

using driving::DrivingMode;

// The store as the rules see it; records each write.
class MapPrefs final : public driving::IntPrefs {
 public:
  // Uses find rather than operator[], so reading a missing key returns 0 without creating it.
  // Tests can then tell a key that was never written from one holding 0.
  int32_t GetInt(std::string_view key) const override {
    auto it = values.find(std::string(key));
    return it == values.end() ? 0 : it->second;
  }
  // Counts each call, even one that stores the value already there, so writes == 0 proves that the
  // rules did not touch the store at all.
  void SetInt(std::string_view key, int32_t value) override {
    values[std::string(key)] = value;
    ++writes;
  }
  // Public so that tests can seed it directly. Seeding bypasses SetInt and therefore leaves the
  // write count at zero.
  std::map<std::string, int32_t> values;
  int writes = 0;
};

// The stored value is the highest open level index, and it moves only when the finished level
// equals it. With 10 records, finishing 5 at stored 5 gives 6, but finishing 9 at stored 9 stays
// 9, because index 10 would have no record.
TEST(DrivingProgression, OnlyTheFrontierLevelOpensTheNext) {
  const struct {
    DrivingMode mode;
    int stored;
    int level;
    int records;
    int expected;
  } cases[] = {
      {DrivingMode::Classic, 5, 3, 10, 5},  // a replayed older level
      {DrivingMode::Classic, 5, 5, 10, 6},  // the frontier
      {DrivingMode::Classic, 9, 9, 10, 9},  // the last level
      {DrivingMode::Crane, 0, 0, 10, 1},
      {DrivingMode::Tricky, 2, 7, 50, 2},  // a level opened for one play by a video
  };
  for (const auto& c : cases) {
    MapPrefs prefs;
    const std::string key(driving::ProgressKey(c.mode));
    prefs.values[key] = c.stored;
    driving::LevelProgession(prefs, c.mode, c.level, c.records);
    EXPECT_EQ(prefs.GetInt(key), c.expected) << key << " level " << c.level;
    // Checks that the key is absent, which is stronger than reading 0: outside ProPlaza the boss
    // flag must not be written at all.
    EXPECT_EQ(prefs.values.count("bossMode"), 0u);
  }
}

TEST(DrivingProgression, KeysByModeAndNoneWithoutAMode) {
  EXPECT_EQ(driving::ProgressKey(DrivingMode::Crane), "Mission_1_Levels");
  EXPECT_EQ(driving::ProgressKey(DrivingMode::Plaza), "Mission_2_Levels");
  EXPECT_EQ(driving::ProgressKey(DrivingMode::ProPlaza), "Mission_3_Levels");
  EXPECT_EQ(driving::ProgressKey(DrivingMode::Classic), "Mission_4_Levels");
  EXPECT_EQ(driving::ProgressKey(DrivingMode::Tricky), "Mission_5_Levels");
  EXPECT_EQ(driving::ProgressKey(DrivingMode::None), "");
  MapPrefs prefs;
  // Level 0 equals what a missing key reads as, so it would pass as the frontier level. Only the
  // missing mode keeps a value from being written under an empty key.
  driving::LevelProgession(prefs, DrivingMode::None, 0, 10);
  EXPECT_EQ(prefs.writes, 0);
  // The first set flag wins.
  EXPECT_EQ(driving::FirstMode({.isPlazaMode = true, .isTrickyMode = true}), DrivingMode::Plaza);
  // Together with the check above this gives the order Crane, then Plaza, then Tricky when several
  // flags are set.
  EXPECT_EQ(driving::FirstMode({.isCraneMode = true, .isPlazaMode = true}), DrivingMode::Crane);
  EXPECT_EQ(driving::FirstMode({}), DrivingMode::None);
}

// Levels are counted from zero, and in ProPlaza the odd indices 1 and 3 set bossMode, while 0 and
// 2 do not. Other modes leave it unset even on odd levels.
TEST(DrivingProgression, BossLevelAfterOddProPlazaLevelsOnly) {
  const struct {
    DrivingMode mode;
    int level;
    bool boss;
  } cases[] = {
      {DrivingMode::ProPlaza, 3, true},  {DrivingMode::ProPlaza, 1, true},
      {DrivingMode::ProPlaza, 2, false}, {DrivingMode::ProPlaza, 0, false},
      {DrivingMode::Plaza, 3, false},    {DrivingMode::Classic, 1, false},
  };
  for (const auto& c : cases) {
    MapPrefs prefs;
    prefs.values["Mission_3_Levels"] = 9;  // progress is not what decides the boss level
    driving::LevelProgession(prefs, c.mode, c.level, 10);
    EXPECT_EQ(prefs.GetInt("bossMode"), c.boss ? 1 : 0) << c.level;
  }
}

TEST(DrivingProgression, HomeArmsTheRewardCarOfferOutsideCraneMode) {
  MapPrefs plaza;
  driving::HomeBtnPrefs(plaza, DrivingMode::Plaza);
  EXPECT_EQ(plaza.GetInt("HomeRwdP"), 1);
  MapPrefs crane;
  driving::HomeBtnPrefs(crane, DrivingMode::Crane);
  EXPECT_EQ(crane.writes, 0);

  // Once the offers have been shown, leaving clears the lent cars.
  MapPrefs shown;
  // The value 2 marks both offers as shown. Crane mode is used because it does not arm the offer,
  // so HomeRwdP must still be 2 afterwards.
  shown.values = {{"HomeRwdP", 2}, {"RwdPAfterCS", 2}, {"NewCar2", 1}, {"NewCar3", 1}};
  driving::HomeBtnPrefs(shown, DrivingMode::Crane);
  EXPECT_EQ(shown.GetInt("NewCar2"), 0);
  EXPECT_EQ(shown.GetInt("NewCar3"), 0);
  EXPECT_EQ(shown.GetInt("HomeRwdP"), 2);
  MapPrefs pending;
  pending.values = {{"HomeRwdP", 1}, {"RwdPAfterCS", 1}, {"NewCar2", 1}, {"NewCar3", 1}};
  driving::ClearPendingRewardCars(pending);
  // At value 1 the offers are still pending, so both cars stay. The write count also rules out
  // storing the same values again.
  EXPECT_EQ(pending.writes, 0);
}

TEST(DrivingCompletion, InterstitialFromDepthLevelWithBothSwitches) {
  // DepthLevel is inclusive: level 2 shows nothing and level 3 does. The delay is the loading time
  // plus a tenth of a second, 4.0 + 0.1 = 4.1.
  driving::CompletionRemote remote{.DepthLevel = 3, .TimeOfIntAdLoading = 4.0f};
  EXPECT_FALSE(driving::CompletionInterstitial(2, remote, true).show);
  driving::InterstitialPlan at3 = driving::CompletionInterstitial(3, remote, true);
  EXPECT_TRUE(at3.show);
  EXPECT_FLOAT_EQ(at3.delay, 4.1f);
  EXPECT_FALSE(driving::CompletionInterstitial(3, remote, false).show);
  remote.IntAdsOffDuringTest = 0;
  EXPECT_FALSE(driving::CompletionInterstitial(3, remote, true).show);
  // The master switch goes back on first, so the refusal below can come only from LvlComplete_Int.
  remote.IntAdsOffDuringTest = 1;
  remote.LvlComplete_Int = 0;
  EXPECT_FALSE(driving::CompletionInterstitial(3, remote, true).show);
}

// The last level is the record count minus one: 9 of 10, or 49 of 50. It opens panel 5 only if the
// play was not rewarded and the mode is not ProPlaza; otherwise the usual panel 2 appears.
TEST(DrivingCompletion, LastLevelPanelOnlyWhenPlayedNormallyOutsideProPlaza) {
  const struct {
    int records, level;
    bool rewarded;
    DrivingMode mode;
    int panel;
  } cases[] = {
      {10, 9, false, DrivingMode::Classic, 5},  {10, 9, true, DrivingMode::Classic, 2},
      {10, 9, false, DrivingMode::ProPlaza, 2}, {10, 8, false, DrivingMode::Classic, 2},
      {50, 49, false, DrivingMode::Tricky, 5},
  };
  for (const auto& c : cases) {
    driving::CompletionPanel p =
        driving::CompletionPanelFor(c.records, c.level, c.rewarded, c.mode);
    EXPECT_EQ(p.panel, c.panel) << c.level;
    EXPECT_EQ(p.isLastLevel, c.panel == 5);
  }
}

TEST(DrivingCompletion, RateUsAtTheConfiguredCompletionAndLaterWhenAsked) {
  driving::RateUsRemote every{.LevelNoForRateUs = 1, .Nt_LevelForShowRateUs = 1};
  driving::RateUsRemote once{.LevelNoForRateUs = 1, .Nt_LevelForShowRateUs = 0};
  // LevelNoForRateUs sets the first completion that asks, and a nonzero Nt_LevelForShowRateUs
  // keeps asking afterwards. Here completions 1 and 2 stay quiet while 3 and 4 ask; the setting
  // above asks at completion 1 only.
  driving::RateUsRemote third{.LevelNoForRateUs = 3, .Nt_LevelForShowRateUs = 1};
  driving::RateUsRemote off{.ShowRateUsPanel = 0};
  for (int completions = 1; completions <= 4; ++completions) {
    EXPECT_TRUE(driving::ShowRateUs(every, 0, completions)) << completions;
    EXPECT_FALSE(driving::ShowRateUs(every, 1, completions)) << "rated already";
    EXPECT_EQ(driving::ShowRateUs(once, 0, completions), completions == 1);
    EXPECT_EQ(driving::ShowRateUs(third, 0, completions), completions >= 3);
    EXPECT_FALSE(driving::ShowRateUs(off, 0, completions));
  }
}

TEST(DrivingFail, BookkeepingByWayOfFailing) {
  driving::FailOutcome fail = driving::FailOutcomeFor(driving::FailKind::LevelFail);
  EXPECT_TRUE(fail.AgainHitNo && fail.FailRestart);
  EXPECT_EQ(fail.eventSuffixes, (std::vector<std::string_view>{"_Failed"}));
  driving::FailOutcome byTime = driving::FailOutcomeFor(driving::FailKind::NoTimeReward);
  EXPECT_TRUE(byTime.AgainHitNo && byTime.FailRestart);
  // A failure by time reports the general suffix as well as its own, in this order, so a count of
  // all failures still includes it.
  EXPECT_EQ(byTime.eventSuffixes, (std::vector<std::string_view>{"_Failed", "_Failed_By_Time"}));
  // The time-out's close shows the fail panel only: a restart from it hands back no reward car.
  driving::FailOutcome timeUp = driving::FailOutcomeFor(driving::FailKind::TimeUp);
  EXPECT_FALSE(timeUp.AgainHitNo || timeUp.FailRestart);
  EXPECT_TRUE(timeUp.eventSuffixes.empty());
  for (const auto& o : {fail, byTime, timeUp}) EXPECT_EQ(o.panel, 3);
}

TEST(DrivingAnalyticsNames, ModeTableAndLevelEvents) {
  driving::SceneModeNames names;
  names.ModeAnalytics(2);
  // Level indices start at zero but event names count from one, so index 2 becomes L3.
  EXPECT_EQ(driving::LevelEventName(names.modeName, 2, "_Started"), "plaza_L3_Started");
  EXPECT_EQ(driving::LevelEventName(names.modeName, 2, "_Completed"), "plaza_L3_Completed");
  names.ModeAnalytics(8);  // the puzzle and unknown indices leave the names as they were
  names.ModeAnalytics(-1);
  EXPECT_EQ(names.modeName, "plaza_L");
  // Fills a separate pair of names. Like ModeAnalytics, it keeps the last values when the index is
  // unknown, as the call with 9 shows.
  names.fbAnalyticsForGodMode(6);
  EXPECT_EQ(names.modeNameFGM, "CRM_GM_L");
  EXPECT_EQ(names.JustmodeName, "CRM");
  names.fbAnalyticsForGodMode(9);
  EXPECT_EQ(names.JustmodeName, "CRM");

  const struct {
    int modeCount;
    const char *open, *close, *modeName;
  } rows[] = {{0, "PPM_Open", "PPM_Close", "proPlaza_L"}, {1, "DSM_Open", "DSM_Close", "DSM_L"},
              {3, "CM_Open", "CM_Close", "crane_L"},      {4, "TPM_Open", "TPM_Close", "TPM_L"},
              {5, "CNM_Open", "CNM_Close", "CM_NL"},      {7, "CTM_Open", "CTM_Close", "CM_TL"}};
  for (const auto& r : rows) {
    const driving::ModeNames* n = driving::ModeNamesFor(r.modeCount);
    // Must be fatal: the lookup returns null for an index without names, and the next lines
    // dereference the pointer.
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->openEvent, r.open);
    EXPECT_EQ(n->closeEvent, r.close);
    EXPECT_EQ(n->modeName, r.modeName);
  }
  EXPECT_EQ(driving::ModeNamesFor(8), nullptr);
  // Without a mode name the whole event name is empty. Otherwise a bare "1_Started" would be sent
  // that belongs to no mode.
  EXPECT_EQ(driving::LevelEventName("", 0, "_Started"), "");
}

}  // namespace
