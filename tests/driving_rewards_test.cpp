// Reward cars and god mode: the pure rules (hand-over, offers, unlock, stages, hand-back, god
// mode), Selected_Car in the level files, and the gameplay scene's controller with its statics.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "driving/game_manager.h"
#include "driving/level_source.h"
#include "driving/model/car_catalog.h"
#include "driving/model/level_file.h"
#include "driving/model/reward_rules.h"
#include "driving/ui_manager.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "platform/settings.h"
#include "scenes/scene_list.h"
#include "state/quillon_data_manager.h"
#include "state/reward_car_state.h"
#include "state/selection.h"
#include "util/json_read.h"
#include "support/test_files.h"
#include "support/scene_engine.h"

namespace {

using driving::DrivingMode;
using driving::GameManager;
using driving::HandBack;
using driving::HandOverRule;
using driving::RewardFlags;
using driving::RewardOffer;
using driving::UIManager;

// In-memory preferences for the rule tests, so they run without the engine. The map is public: a
// test seeds it directly and can afterwards check that a rule wrote nothing beyond the expected
// keys.
class MapPrefs final : public driving::IntPrefs {
 public:
  // Looks up with find, so reading a missing key gives 0 without adding it. The checks on
  // values.empty() and values.size() rely on that.
  int32_t GetInt(std::string_view key) const override {
    auto it = values.find(std::string(key));
    return it == values.end() ? 0 : it->second;
  }
  // Storing 0 keeps the key in the map, so its size counts the keys written, not the flags that
  // are set.
  void SetInt(std::string_view key, int32_t value) override { values[std::string(key)] = value; }
  std::map<std::string, int32_t> values;
};

// ---------------------------------------------------------------- the rules

TEST(RewardRules, VideoCountByLevelAndMode) {
  // The first two numbers are the videos needed at level index 0 and 1; the last two are the
  // on/off switches of car 1 and car 2, which play no part here. The 9 passed below is the
  // fallback.
  const driving::RewardCarRemote remote{3, 5, 1, 1};
  EXPECT_EQ(driving::RewardVideosNeeded(DrivingMode::Plaza, 0, remote, 9), 3);
  EXPECT_EQ(driving::RewardVideosNeeded(DrivingMode::Tricky, 1, remote, 9), 5);
  // Index 2 has no count of its own, so the fallback 9 applies. Crane and None take it even at
  // index 0 and 1.
  EXPECT_EQ(driving::RewardVideosNeeded(DrivingMode::Classic, 2, remote, 9), 9);
  EXPECT_EQ(driving::RewardVideosNeeded(DrivingMode::Crane, 0, remote, 9), 9);
  EXPECT_EQ(driving::RewardVideosNeeded(DrivingMode::None, 1, remote, 9), 9);
}

// These strings are the names under which the offer stage is stored, so their spelling has to stay
// as it is: a changed key would read 0 and show a closed offer again.
TEST(RewardRules, OfferStageKeysAndCountSlots) {
  EXPECT_EQ(driving::OfferStageKey(DrivingMode::Plaza), "plazeAd_Lvl_Count");
  EXPECT_EQ(driving::OfferStageKey(DrivingMode::ProPlaza), "promodeAd_Lvl_Count");
  EXPECT_EQ(driving::OfferStageKey(DrivingMode::Classic), "ClassicmodeAd_Lvl_Count");
  EXPECT_EQ(driving::OfferStageKey(DrivingMode::Tricky), "TrickymodeAd_Lvl_Count");
  // Crane mode has no offers. It answers with an empty key and slot -1, so a caller must test for
  // these before storing or indexing.
  EXPECT_EQ(driving::OfferStageKey(DrivingMode::Crane), "");
  EXPECT_EQ(driving::RewardCountIndex(DrivingMode::Crane), -1);
  EXPECT_EQ(driving::RewardCountIndex(DrivingMode::Tricky), 3);
}

// The first set flag wins; a car 1 / car 2 flag met by a level it does not serve is used up
// without lending the car and leaves FPRestartC alone.
TEST(RewardRules, HandOverTakesTheFirstFlagForTheLevelsItServes) {
  // Each row seeds the flags, runs one hand-over and compares what is left. The entry is a
  // position in Selected_Car, with -1 for no car lent. The last row stores 2 in NewCar0 and
  // expects no rule to apply: a flag counts as set at 1, not at any non-zero value.
  const struct {
    const char* what;
    std::map<std::string, int32_t> prefs;
    int level;
    // Where the rule has to write FPRestartC, the row starts it at the opposite value, so a
    // missing write shows. In the two used-up rows the start and the expected value agree (true at
    // index 4, false at index 0), which proves the flag is left alone.
    bool FPRestartCBefore;
    HandOverRule rule;
    int entry;
    bool FPRestartC, MMRwdCarH, MMRwdCarCS;
    const char* cleared;  // the flag that reads 0 afterwards ("" none)
  } cases[] = {
      {"car 1 at index 0",
       {{"NewCar0", 1}},
       0,
       true,
       HandOverRule::NewCar0,
       0,
       false,
       false,
       false,
       "NewCar0"},
      {"car 1 at index 1",
       {{"NewCar0", 1}, {"NewCar1", 1}},
       1,
       true,
       HandOverRule::NewCar0,
       0,
       false,
       false,
       false,
       "NewCar0"},
      {"car 1 at index 4: used up",
       {{"NewCar0", 1}},
       4,
       true,
       HandOverRule::NewCar0,
       -1,
       true,
       false,
       false,
       "NewCar0"},
      {"car 2 at index 2",
       {{"NewCar1", 1}},
       2,
       true,
       HandOverRule::NewCar1,
       1,
       false,
       false,
       false,
       "NewCar1"},
      {"car 2 at index 0: used up",
       {{"NewCar1", 1}},
       0,
       false,
       HandOverRule::NewCar1,
       -1,
       false,
       false,
       false,
       "NewCar1"},
      {"home car",
       {{"NewCar2", 1}, {"NewCar3", 1}},
       7,
       true,
       HandOverRule::NewCar2,
       5,
       false,
       true,
       false,
       "NewCar2"},
      {"after-consent car",
       {{"NewCar3", 1}},
       9,
       true,
       HandOverRule::NewCar3,
       4,
       false,
       false,
       true,
       "NewCar3"},
      {"no flag", {{"NewCar0", 2}}, 0, false, HandOverRule::None, -1, true, false, false, ""},
  };
  for (const auto& c : cases) {
    MapPrefs prefs;
    prefs.values = c.prefs;
    RewardFlags flags;
    flags.FPRestartC = c.FPRestartCBefore;
    // Both start true so that a rule has to clear them: a car 1 or car 2 hand-over must end with
    // both false, and a main-menu hand-over with just its own one true.
    flags.MMRwdCarH = flags.MMRwdCarCS = true;  // a main-menu car of an earlier play
    // The no-flag row starts them false, so it makes no statement about whether a hand-over
    // without a flag clears them.
    if (c.rule == HandOverRule::None) flags.MMRwdCarH = flags.MMRwdCarCS = false;
    const driving::HandOver h = driving::RewardCarHandOver(prefs, c.level, flags);
    EXPECT_EQ(h.rule, c.rule) << c.what;
    EXPECT_EQ(h.entry, c.entry) << c.what;
    EXPECT_EQ(flags.FPRestartC, c.FPRestartC) << c.what;
    EXPECT_EQ(flags.MMRwdCarH, c.MMRwdCarH) << c.what;
    EXPECT_EQ(flags.MMRwdCarCS, c.MMRwdCarCS) << c.what;
    // The no-flag row names no key. Reading an empty key would give 0 and pass without testing
    // anything, so it is skipped.
    if (*c.cleared) {
      EXPECT_EQ(prefs.GetInt(c.cleared), 0) << c.what;
    }
    // Only the flag of the rule that applied is used up.
    for (const auto& [k, v] : c.prefs) {
      // Compares the text of the keys. In the row with NewCar0 and NewCar1 both set, NewCar1 must
      // still be 1, so car 2 stays due for a later level.
      if (k != c.cleared) {
        EXPECT_EQ(prefs.GetInt(k), v) << c.what << " " << k;
      }
    }
  }
}

// Car 1 is offered after index 0 while no car is unlocked, nothing was unlocked in this run and
// the stage is 0. Car 2 is offered after index 1 while the unlocked cars, the run's count and the
// stage are each below 2. A switch at 0 stops its own car's offer.
TEST(RewardRules, OfferByStageCountSwitchAndLevel) {
  const driving::RewardCarRemote on{1, 1, 1, 1};
  const driving::RewardCarRemote car1Off{1, 1, 0, 1};
  const driving::RewardCarRemote car2Off{1, 1, 1, 0};
  const struct {
    const char* what;
    DrivingMode mode;
    // NewCar is the stored number of unlocked cars, count the unlocks in this run for the mode,
    // and stage the last offer closed. Any one of them can block an offer, so the refusing rows
    // mostly change one at a time.
    int level, NewCar, count, stage;
    driving::RewardCarRemote remote;
    RewardOffer offer;
  } cases[] = {
      {"car 1 after index 0", DrivingMode::Plaza, 0, 0, 0, 0, on, RewardOffer::Car1},
      {"car 1 offer closed once", DrivingMode::Plaza, 0, 0, 0, 1, on, RewardOffer::None},
      {"a car unlocked before", DrivingMode::Plaza, 0, 1, 0, 0, on, RewardOffer::None},
      {"car 1 unlocked in this run", DrivingMode::Classic, 0, 0, 1, 0, on, RewardOffer::None},
      {"car 1 switch off", DrivingMode::Tricky, 0, 0, 0, 0, car1Off, RewardOffer::None},
      {"car 2 after index 1", DrivingMode::Plaza, 1, 0, 0, 0, on, RewardOffer::Car2},
      {"car 2 after the car 1 offer closed", DrivingMode::Plaza, 1, 0, 0, 1, on, RewardOffer::Car2},
      {"car 2 with car 1 unlocked", DrivingMode::ProPlaza, 1, 1, 1, 1, on, RewardOffer::Car2},
      {"car 2 offer closed", DrivingMode::Plaza, 1, 1, 1, 2, on, RewardOffer::None},
      {"both cars unlocked", DrivingMode::Plaza, 1, 2, 1, 1, on, RewardOffer::None},
      {"car 2 unlocked in this run", DrivingMode::Plaza, 1, 1, 2, 1, on, RewardOffer::None},
      {"car 2 switch off", DrivingMode::Plaza, 1, 0, 0, 0, car2Off, RewardOffer::None},
      {"index 2", DrivingMode::Plaza, 2, 0, 0, 0, on, RewardOffer::None},
      {"crane mode", DrivingMode::Crane, 0, 0, 0, 0, on, RewardOffer::None},
      {"no mode", DrivingMode::None, 0, 0, 0, 0, on, RewardOffer::None},
  };
  for (const auto& c : cases)
    EXPECT_EQ(driving::RewardOfferFor(c.mode, c.level, c.NewCar, c.count, c.stage, c.remote),
              c.offer)
        << c.what;
}

// The caller owns both counters: adCount goes up with each video of the current offer, modeCount
// with each unlocked car. The preferences are written at the unlock, not before.
TEST(RewardRules, VideosUnlockTheCarOnceTheCountIsReached) {
  MapPrefs prefs;
  int adCount = 0, modeCount = 0;
  // Two videos needed at index 0: the first only counts.
  auto w = driving::RewardCarVideoWatched(prefs, 0, adCount, 2, &modeCount);
  EXPECT_FALSE(w.unlocked);
  EXPECT_EQ(adCount, 1);
  // A video short of the count leaves no trace in the preferences; the progress lives in adCount
  // alone.
  EXPECT_TRUE(prefs.values.empty());
  w = driving::RewardCarVideoWatched(prefs, 0, adCount, 2, &modeCount);
  EXPECT_TRUE(w.unlocked);
  EXPECT_EQ(w.granted, HandOverRule::NewCar0);
  EXPECT_EQ(w.eventSuffix, "_RwdCar1_Unlock");
  // An unlock writes two keys: NewCar, the running total that later offers look at, and NewCar0,
  // the one-time flag that the next level's hand-over uses up.
  EXPECT_EQ(prefs.GetInt("NewCar"), 1);
  EXPECT_EQ(prefs.GetInt("NewCar0"), 1);
  EXPECT_EQ(prefs.GetInt("NewCar1"), 0);
  EXPECT_EQ(modeCount, 1);

  // Car 2 at index 1 with the default one video; "NewCar" counts on.
  adCount = 0;
  // With adCount back at 0, one video reaches the needed one. NewCar goes from 1 to 2, since it
  // counts cars across both offers.
  w = driving::RewardCarVideoWatched(prefs, 1, adCount, 1, &modeCount);
  EXPECT_EQ(w.granted, HandOverRule::NewCar1);
  EXPECT_EQ(w.eventSuffix, "_RwdCar2_Unlock");
  EXPECT_EQ(prefs.GetInt("NewCar"), 2);
  EXPECT_EQ(prefs.GetInt("NewCar1"), 1);
  EXPECT_EQ(modeCount, 2);

  // Zero videos needed: the first one unlocks.
  MapPrefs zero;
  int a = 0;
  // The video is counted before the comparison, so 1 against 0 unlocks at once. The mode counter
  // may be null when there is none to keep.
  EXPECT_TRUE(driving::RewardCarVideoWatched(zero, 0, a, 0, nullptr).unlocked);
  EXPECT_EQ(zero.GetInt("NewCar0"), 1);
}

// The stage stored is the level index plus one: 1 after index 0 shuts the car 1 offer, 2 after
// index 1 shuts car 2's. Other levels and crane mode store nothing.
TEST(RewardRules, ClosingAnOfferStoresItsStage) {
  const struct {
    DrivingMode mode;
    int level;
    int stored;  // -1: nothing stored
  } cases[] = {
      {DrivingMode::Plaza, 0, 1},  {DrivingMode::ProPlaza, 1, 2}, {DrivingMode::Classic, 0, 1},
      {DrivingMode::Tricky, 1, 2}, {DrivingMode::Plaza, 2, -1},   {DrivingMode::Crane, 0, -1},
  };
  for (const auto& c : cases) {
    MapPrefs prefs;
    driving::StoreOfferStage(prefs, c.mode, c.level);
    if (c.stored < 0) {
      // For crane mode this also proves that nothing was written under its empty key.
      EXPECT_TRUE(prefs.values.empty()) << static_cast<int>(c.mode) << " " << c.level;
    } else {
      EXPECT_EQ(prefs.GetInt(driving::OfferStageKey(c.mode)), c.stored);
      EXPECT_EQ(prefs.values.size(), 1u);
    }
  }
}

// The hand-back after a restart, by the restart flags, the counts of all four modes, the level
// and the main-menu cars in use.
TEST(RewardRules, HandBackAfterAFailureOrPause) {
  using C = driving::RewardCounts;
  // The rows run from restart flags to the flag handed back. With a car lent (FPRestartC false),
  // index 1 or 2 with a count of 1 or 2 decides between the cars: index 1 with count 1 gives
  // NewCar0, index 2 with count 2 gives NewCar1. Index 2 with count 1 matches neither, so the home
  // car in use is handed back.
  const struct {
    const char* what;
    bool fail, pause, FPRestartC, MMRwdCarH, MMRwdCarCS, CarFromStore;
    int level;
    C counts;
    int mainMenuAds;
    HandBack stored;
    // False in a single row: no car lent and no main-menu videos, where the restart flag stays up.
    // With two such videos the same situation stores NewCar2 and clears the flags.
    bool flagsCleared;
  } cases[] = {
      {"pause at index 1, plaza count 1",
       false,
       true,
       false,
       false,
       false,
       false,
       1,
       {1, 0, 0, 0},
       0,
       HandBack::NewCar0,
       true},
      {"fail at index 0, tricky count 1",
       true,
       false,
       false,
       false,
       false,
       false,
       0,
       {0, 0, 0, 1},
       0,
       HandBack::NewCar0,
       true},
      {"fail at index 2, classic count 2",
       true,
       false,
       false,
       false,
       false,
       false,
       2,
       {0, 0, 2, 0},
       0,
       HandBack::NewCar1,
       true},
      {"fail at index 2, count 1 only",
       true,
       false,
       false,
       true,
       false,
       false,
       2,
       {1, 0, 0, 0},
       0,
       HandBack::NewCar2,
       true},
      {"home car in use",
       true,
       false,
       false,
       true,
       true,
       false,
       5,
       {0, 0, 0, 0},
       0,
       HandBack::NewCar2,
       true},
      {"after-consent car in use",
       false,
       true,
       false,
       false,
       true,
       false,
       5,
       {0, 0, 0, 0},
       0,
       HandBack::NewCar3,
       true},
      {"picked car under the random switch",
       true,
       false,
       false,
       false,
       false,
       true,
       5,
       {0, 0, 0, 0},
       0,
       HandBack::PickedCar,
       true},
      {"restart after a time-out: no flag",
       false,
       false,
       false,
       false,
       false,
       false,
       1,
       {1, 0, 0, 0},
       5,
       HandBack::Nothing,
       true},
      {"no car lent",
       true,
       false,
       true,
       false,
       false,
       false,
       1,
       {1, 0, 0, 0},
       0,
       HandBack::Nothing,
       false},
      {"no car lent, main menu watched two",
       false,
       true,
       true,
       false,
       false,
       false,
       1,
       {1, 0, 0, 0},
       2,
       HandBack::MainMenuCar,
       true},
      {"lent, main menu watched two",
       true,
       false,
       false,
       false,
       false,
       false,
       1,
       {1, 0, 0, 0},
       2,
       HandBack::NewCar0,
       true},
  };
  for (const auto& c : cases) {
    MapPrefs prefs;
    RewardFlags f;
    f.FailRestart = c.fail, f.PauseRestart = c.pause, f.FPRestartC = c.FPRestartC;
    f.MMRwdCarH = c.MMRwdCarH, f.MMRwdCarCS = c.MMRwdCarCS, f.CarFromStore = c.CarFromStore;
    bool carSelection = false;
    const HandBack h =
        driving::RewardCarHandBack(prefs, c.level, f, c.counts, c.mainMenuAds, carSelection);
    EXPECT_EQ(h, c.stored) << c.what;
    // Both flags must be down together. In the time-out row they were never raised, so there the
    // check is that the call does not raise them.
    EXPECT_EQ(!f.FailRestart && !f.PauseRestart, c.flagsCleared) << c.what;
    // Names the one preference each result should have written. A main-menu hand-back shares
    // NewCar2 with the home car; PickedCar and Nothing map to no key, and then the store must stay
    // empty.
    const char* key = h == HandBack::NewCar0                                 ? "NewCar0"
                      : h == HandBack::NewCar1                               ? "NewCar1"
                      : h == HandBack::NewCar2 || h == HandBack::MainMenuCar ? "NewCar2"
                      : h == HandBack::NewCar3                               ? "NewCar3"
                                                                             : nullptr;
    if (key) {
      EXPECT_EQ(prefs.GetInt(key), 1) << c.what;
      EXPECT_EQ(prefs.values.size(), 1u) << c.what;
    } else {
      EXPECT_TRUE(prefs.values.empty()) << c.what;
    }
    // A picked car comes back through carSelection instead of a stored flag, so no other result
    // may set it.
    EXPECT_EQ(carSelection, h == HandBack::PickedCar) << c.what;
    // The in-use mark drops as the flag is stored again; the next hand-over sets it anew when it
    // uses the flag up.
    if (h == HandBack::NewCar2) {
      EXPECT_FALSE(f.MMRwdCarH) << c.what;
    }
    if (h == HandBack::NewCar3) {
      EXPECT_FALSE(f.MMRwdCarCS) << c.what;
    }
  }
}

// The switch shows the offer at exactly 1, so 2 hides it just as 0 does. The video counter belongs
// to the caller: with 3 needed, the counts 1 and 2 answer false and 3 answers true.
TEST(RewardRules, GodModeSwitchAndVideoCount) {
  EXPECT_TRUE(driving::GodModeOfferShown(1));
  EXPECT_FALSE(driving::GodModeOfferShown(0));
  EXPECT_FALSE(driving::GodModeOfferShown(2));
  int watched = 0;
  EXPECT_TRUE(driving::GodModeVideoWatched(watched, 0));
  // With 0 needed the first video is still counted, so the counter ends at 1.
  EXPECT_EQ(watched, 1);
  watched = 0;
  EXPECT_FALSE(driving::GodModeVideoWatched(watched, 3));
  EXPECT_FALSE(driving::GodModeVideoWatched(watched, 3));
  EXPECT_TRUE(driving::GodModeVideoWatched(watched, 3));
}

// ---------------------------------------------------------------- Selected_Car in the files

using test_support::ReadFile;

using test_support::Cars;

// Loads an edited level document from memory and returns the loader's messages; an empty list
// means it loaded. The name t.json is what the messages start with.
std::vector<std::string> Errors(const nlohmann::json& j, driving::LevelFile* out) {
  std::vector<std::string> errors;
  driving::LoadLevelText(j.dump(), "t.json", Cars(), out, &errors);
  return errors;
}

// The position in the list gives each car its role: 0 and 1 are the reward cars, 2 and 3 their
// showcase models, 4 the after-consent car and 5 the home-offer car. That is why the length is
// fixed at six.
TEST(RewardLevelFile, SelectedCarIsSixCatalogueCarsOfALendingRoot) {
  std::string err;
  const nlohmann::json small =
      util::ParseJson(ReadFile(std::string(TIGHTSPOT_TEST_DIR) + "/data/levels/small.json"), &err);
  ASSERT_TRUE(err.empty()) << err;
  const std::string at = "t.json: modes.ClassicMode.Selected_Car";
  const struct {
    const char* what;
    nlohmann::json value;
    std::string error;  // empty: loads
  } cases[] = {
      {"six cars", nlohmann::json::array({9, 11, 9, 11, 3, 7}), ""},
      {"five cars", nlohmann::json::array({9, 11, 9, 11, 3}),
       at + ": lists 5 cars; it takes six (reward cars 1 and 2, their showcase models, the "
            "after-consent car, the home-offer car)"},
      {"a car outside the catalogue", nlohmann::json::array({9, 11, 9, 99, 3, 7}),
       at + "[3]: car 99 is not in the car catalogue"},
      {"not a whole number", nlohmann::json::array({9, 11, 9, 1.5, 3, 7}),
       at + "[3]: car 1.5 is not in the car catalogue"},
      {"not an array", "cmero", at + ": must be an array, not a text"},
  };
  for (const auto& c : cases) {
    // Every case edits its own copy, so a bad value cannot carry over into the next one.
    nlohmann::json j = small;
    j["modes"]["ClassicMode"]["Selected_Car"] = c.value;
    driving::LevelFile file;
    const auto errors = Errors(j, &file);
    if (c.error.empty()) {
      ASSERT_TRUE(errors.empty()) << c.what << ": " << errors[0];
      // The list comes back in file order with its repeats: 9 and 11 appear twice because a reward
      // car and its showcase model may be the same catalogue car.
      EXPECT_EQ(file.modes[0].Selected_Car, (std::vector<int>{9, 11, 9, 11, 3, 7}));
    } else {
      // One bad value must give one message, so a wrong entry does not also set off the length
      // check.
      ASSERT_EQ(errors.size(), 1u) << c.what;
      EXPECT_EQ(errors[0], c.error) << c.what;
    }
  }
  // Without the key the mode lends nothing.
  driving::LevelFile file;
  // Selected_Car is optional: a file without it loads with no messages and an empty list.
  ASSERT_TRUE(Errors(small, &file).empty());
  EXPECT_TRUE(file.modes[0].Selected_Car.empty());
}

TEST(RewardLevelFile, CraneModeLendsNoCarsAndTheShippedModesLendSix) {
  driving::LevelFile gameplay;
  std::vector<std::string> errors;
  ASSERT_TRUE(driving::LoadLevelFile(driving::DefaultLevelFilePath(7), Cars(), &gameplay, &errors));
  for (auto root : {driving::ModeRoot::PlazaMode, driving::ModeRoot::ProPlazaMode})
    EXPECT_EQ(gameplay.Mode(root)->Selected_Car.size(), 6u) << driving::ModeRootName(root);
  // Scenes 8 and 9 are checked through their first mode root, while the file of scene 7 holds both
  // plaza roots and is looked up by root.
  for (int scene : {8, 9}) {
    driving::LevelFile f;
    ASSERT_TRUE(driving::LoadLevelFile(driving::DefaultLevelFilePath(scene), Cars(), &f, &errors));
    EXPECT_EQ(f.modes.at(0).Selected_Car.size(), 6u) << scene;
  }
  nlohmann::json j = nlohmann::json::parse(ReadFile(driving::DefaultLevelFilePath(7)));
  // This is the same list that ClassicMode accepts, so the message can come from the root alone.
  j["modes"]["CraneMode"]["Selected_Car"] = nlohmann::json::array({9, 11, 9, 11, 3, 7});
  driving::LevelFile f;
  const auto bad = Errors(j, &f);
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_EQ(bad[0],
            "t.json: modes.CraneMode.Selected_Car: only the PlazaMode, ProPlazaMode, ClassicMode "
            "and TrickyMode roots lend reward cars");
}

// ---------------------------------------------------------------- the gameplay scene

class RewardSceneTest : public ::testing::Test {
 protected:
  // Sets the level file, mode and level number before loading the scene, because the level is set
  // up from them during the load. Scene 7 gets the fixture levels; the other scenes keep their own
  // file.
  void Open(GameMode mode, int level, int scene = 7) {
    engine = test_support::MakeSceneEngine();
    if (scene == 7)
      platform::Settings::Set(driving::kLevelsSetting, std::string(TIGHTSPOT_TEST_DIR) +
                                                           "/play/fixtures/gameplay_rewards.json");
    ModeSelection::ChooseMainMode(mode);
    LevelSelection::levelNumber = level;
    eng::SceneManager::LoadScene(scene);
    // Half a second of game time lets the scene start up before a test reads its manager.
    engine->Advance(0.5f);
  }
  // Loads the active scene again within the same run (the statics stay).
  void Reload(int level) {
    // The engine is not made again here, so preferences, reward flags and counts carry over as
    // they do between two levels of one run.
    LevelSelection::levelNumber = level;
    eng::SceneManager::LoadScene(eng::SceneManager::GetActiveScene()->buildIndex());
    engine->Advance(0.5f);
  }
  void TearDown() override {
    // The engine goes first, while the setting it was started with still exists. The setting is
    // then erased so that the next test does not inherit the fixture levels.
    engine.reset();
    platform::Settings::Erase(driving::kLevelsSetting);
  }
  // Fetches the manager afresh at each call. A pointer kept across Reload would belong to the
  // scene that was replaced.
  static GameManager* Gm() { return GameManager::Instance.get(); }
  std::unique_ptr<eng::Engine> engine;
};

// An empty reference counts as not shown, and so does an object whose parent is inactive.
bool ShownObject(const eng::Ref<eng::GameObject>& r) {
  return r.get() && r->activeInHierarchy();
}

// One video at the end of plaza level index 0: "NewCar0", "NewCar" and the plaza count; the next
// level drives entry 0 of Selected_Car in every task.
TEST_F(RewardSceneTest, OneVideoLendsCarOneToTheNextLevel) {
  Open(GameMode::PlazaMode, 0);
  ASSERT_NE(Gm(), nullptr);
  // No test code completes the level: the fixture's level at index 0 reaches its end and its offer
  // within these three seconds.
  engine->Advance(3.0f);
  ASSERT_EQ(Gm()->shownOffer, RewardOffer::Car1);
  EXPECT_TRUE(ShownObject(Gm()->UnlockCar_Panel));
  EXPECT_TRUE(Gm()->UnlockCamera->enabled());
  EXPECT_TRUE(ShownObject(Gm()->Selected_Car[driving::kRewardShowcase1]));
  EXPECT_EQ(UIManager::Instance->shownPanel(), -1);  // the completion panel waits
  // A single video unlocks the car here, and the count shows up under both GameManager and
  // RewardCarState, which have to agree.
  Gm()->UnlockCarByRwd();
  EXPECT_EQ(eng::PlayerPrefs::GetInt("NewCar0"), 1);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("NewCar"), 1);
  EXPECT_EQ(GameManager::plazeAd_Count, 1);
  EXPECT_EQ(RewardCarState::plazeAd_Count, 1);
  // A late second reward counts no further.
  Gm()->UnlockCarByRwd();
  // Counting the late reward would make NewCar 2, which reads as both cars unlocked and would
  // suppress the car 2 offer.
  EXPECT_EQ(eng::PlayerPrefs::GetInt("NewCar"), 1);
  UIManager::Instance->UnlockCarPanel_Close_InUIManager();
  EXPECT_EQ(UIManager::Instance->shownPanel(), 2);
  EXPECT_FALSE(Gm()->UnlockCamera->enabled());
  EXPECT_FALSE(ShownObject(Gm()->Selected_Car[driving::kRewardShowcase1]));
  // A second close does not complete the level again.
  const int rate = QuillonDataManager::currentLevelRate;
  UIManager::Instance->UnlockCarPanel_Close_InUIManager();
  EXPECT_EQ(QuillonDataManager::currentLevelRate, rate);

  Reload(1);
  GameManager* gm = Gm();
  ASSERT_NE(gm, nullptr);
  // The flag is spent as the level takes the car, so a further level gets car 1 only if a restart
  // hands it back.
  EXPECT_EQ(eng::PlayerPrefs::GetInt("NewCar0"), 0);
  EXPECT_FALSE(GameManager::FPRestartC);
  eng::GameObject* car1 = gm->Selected_Car[driving::kRewardCar1].get();
  ASSERT_NE(car1, nullptr);
  EXPECT_EQ(gm->currentVehicle.get(), car1);
  // Each task has its own vehicle reference, so replacing currentVehicle alone would leave tasks
  // pointing at the level's car.
  for (auto& l : gm->levelDetails)
    for (auto& t : l.tasks) EXPECT_EQ(t.vehicle.get(), car1);
  EXPECT_EQ(car1->name, "cmero");
}

// The main menu's cars: entries 5 (home) and 4 (after consent), lent for any level.
TEST_F(RewardSceneTest, MainMenuCarsAreEntriesFiveAndFour) {
  // Index 3 is served by neither car 1 nor car 2, so the lent cars seen here come from the
  // main-menu flags.
  Open(GameMode::PlazaMode, 3);
  eng::PlayerPrefs::SetInt("NewCar2", 1);
  Reload(3);
  ASSERT_NE(Gm(), nullptr);
  EXPECT_EQ(Gm()->currentVehicle.get(), Gm()->Selected_Car[driving::kHomeOfferCar].get());
  EXPECT_TRUE(GameManager::MMRwdCarH);
  EXPECT_FALSE(GameManager::MMRwdCarCS);
  // The previous load used up NewCar2. Were it still set, it would win over NewCar3.
  eng::PlayerPrefs::SetInt("NewCar3", 1);
  Reload(5);
  EXPECT_EQ(Gm()->currentVehicle.get(), Gm()->Selected_Car[driving::kAfterConsentCar].get());
  EXPECT_FALSE(GameManager::MMRwdCarH);
  EXPECT_TRUE(GameManager::MMRwdCarCS);
  // Nothing pending: the level's own car, and a restart hands nothing back.
  Reload(5);
  EXPECT_EQ(Gm()->currentVehicle->name, "PlazaCar5");
  // True marks a level driven in its own car, the state in which the hand-back returns no lent
  // car.
  EXPECT_TRUE(GameManager::FPRestartC);
}

// A car picked in vehicle selection drives instead, and a pending reward car waits.
TEST_F(RewardSceneTest, APickedCarLeavesThePendingRewardCar) {
  Open(GameMode::PlazaMode, 1);
  eng::PlayerPrefs::SetInt("NewCar0", 1);
  eng::PlayerPrefs::SetInt("CarID", 2);
  // The choice takes both parts: CarID says which entry of AllVehicle, CarSelection says that a
  // pick was made.
  VehicleSelection::CarSelection = true;
  Reload(1);
  ASSERT_NE(Gm(), nullptr);
  EXPECT_EQ(Gm()->currentVehicle.get(), Gm()->AllVehicle[2].get());
  EXPECT_EQ(eng::PlayerPrefs::GetInt("NewCar0"), 1);
  // False here although no reward car was lent, so this flag alone does not tell a reward car from
  // a picked one.
  EXPECT_FALSE(GameManager::FPRestartC);
}

// A flag of an earlier level does not reach a restart of this one: a pause in a level that drove
// no lent car, then a time-out restart in a level that does.
TEST_F(RewardSceneTest, RestartFlagsBelongToTheLevelBeingPlayed) {
  Open(GameMode::PlazaMode, 3);
  ASSERT_NE(Gm(), nullptr);
  UIManager::Instance->btnEvent("Pause");
  EXPECT_TRUE(GameManager::PauseRestart);
  GameManager::plazeAd_Count = 1;  // car 1 was unlocked in this run
  eng::PlayerPrefs::SetInt("NewCar0", 1);
  Reload(1);
  // Loading a level drops the old flag. If it survived, the time-out restart below would look like
  // a pause at index 1 with count 1 and a lent car, which hands back NewCar0.
  EXPECT_FALSE(GameManager::PauseRestart);
  EXPECT_FALSE(GameManager::FPRestartC);
  // Running out of time raises neither restart flag, so the restart stores nothing and the car is
  // lost.
  Gm()->timeUp();
  UIManager::Instance->LevelEndRestartButton();
  EXPECT_EQ(eng::PlayerPrefs::GetInt("NewCar0"), 0);
  // A failure in a level that drove car 1 does hand it back.
  eng::PlayerPrefs::SetInt("NewCar0", 1);
  Reload(1);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("NewCar0"), 0);
  Gm()->levelFail();
  UIManager::Instance->LevelEndRestartButton();
  // The failure at index 1 with the plaza count still at 1 gives NewCar0 back. It is read before
  // the engine advances again, while no new hand-over has used it.
  EXPECT_EQ(eng::PlayerPrefs::GetInt("NewCar0"), 1);
  EXPECT_FALSE(GameManager::FailRestart);
}

// God mode: one video with GM_QRV 0 sets UnlimitedPower; the decline and the completion clear it,
// a restart keeps it.
TEST_F(RewardSceneTest, GodModeIsSetByItsVideosAndClearedByDeclineAndCompletion) {
  // UnlimitedPower is static and outlives a reload, while Ad_CountFG belongs to the scene's
  // manager and starts at 0 again. The reloads below tell the two apart.
  Open(GameMode::PlazaMode, 2);
  ASSERT_NE(Gm(), nullptr);
  EXPECT_FALSE(GameManager::UnlimitedPower);
  Gm()->UnlockGdgtByRwd();  // the built-in GM_QRV is 0
  EXPECT_TRUE(GameManager::UnlimitedPower);
  EXPECT_EQ(Gm()->Ad_CountFG, 1);
  EXPECT_EQ(UIManager::Instance->shownPanel(), 0);
  Reload(2);
  EXPECT_TRUE(GameManager::UnlimitedPower);
  EXPECT_EQ(Gm()->Ad_CountFG, 0);
  // Declining takes the power away even though it was earned before the restart, and the level
  // goes on with panel 0 showing.
  UIManager::Instance->btnEvent("UnlockGdgtPanelOff");
  EXPECT_FALSE(GameManager::UnlimitedPower);
  EXPECT_EQ(UIManager::Instance->shownPanel(), 0);
  Gm()->UnlockGdgtByRwd();
  EXPECT_TRUE(GameManager::UnlimitedPower);
  Gm()->LevelCompleteCode_AfterAd();
  EXPECT_FALSE(GameManager::UnlimitedPower);
  // The not-available notice changes no count.
  Reload(2);
  // Without a reward the notice panel is all that changes; a missing video must not count as a
  // watched one.
  Gm()->NoGadetReward();
  EXPECT_TRUE(ShownObject(Gm()->RewardedVideoNotAvailable_Panel));
  EXPECT_EQ(Gm()->Ad_CountFG, 0);
  EXPECT_FALSE(GameManager::UnlimitedPower);
}

// Classic mode's offer swaps the scene's light for the showcase light and back.
TEST_F(RewardSceneTest, ClassicOfferSwapsTheLights) {
  // Scene 8 runs on its own level file, not the fixture, so the level is completed by a direct
  // call instead of by waiting.
  Open(GameMode::ClassicMode, 0, 8);
  GameManager* gm = Gm();
  ASSERT_NE(gm, nullptr);
  ASSERT_EQ(gm->Selected_Car.size(), 6u);
  gm->LevelComplete();
  ASSERT_EQ(gm->shownOffer, RewardOffer::Car1);
  EXPECT_FALSE(ShownObject(gm->OtherDirectionLight));
  EXPECT_TRUE(ShownObject(gm->UnlockDirectionLight));
  gm->NoCarReward();
  EXPECT_TRUE(ShownObject(gm->RewardedVideoNotAvailable_Panel));
  // The parked showcase is hidden while the notice is up and returns when the notice closes; the
  // offer itself stays open throughout.
  EXPECT_FALSE(ShownObject(UIManager::Instance->VehicleParentObject));
  EXPECT_EQ(gm->Ad_Count, 0);
  UIManager::Instance->UnlockCarPanel_Close_RwdVideoNotAvailable();
  EXPECT_TRUE(ShownObject(UIManager::Instance->VehicleParentObject));
  gm->UnlockCarPanel_Close();
  EXPECT_TRUE(ShownObject(gm->OtherDirectionLight));
  EXPECT_FALSE(ShownObject(gm->UnlockDirectionLight));
  // Closing at index 0 stores stage 1 and unlocks nothing: car 1 is not offered again, while car 2
  // can still be offered after index 1.
  EXPECT_EQ(eng::PlayerPrefs::GetInt("ClassicmodeAd_Lvl_Count"), 1);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("NewCar"), 0);
}

}  // namespace
