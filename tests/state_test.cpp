/*
 * Checks the preference helpers and the static selection state, from single key texts up to mode
 * names applied from strings. The fixture puts its own store behind the static facade and resets
 * the run before each test body, because the selection members are static and would otherwise
 * carry over from one test to the next. Tests set state through the same calls or fields the game
 * code uses, then compare flag lists, counters and stored values. The flag lists catch both a
 * missing flag and one that should have been cleared.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/fresh_run.h"
#include "engine/prefs.h"
#include "state/global_prefs.h"
#include "state/selection.h"

namespace {

// A fresh run with an empty in-memory store behind the facade.
class StateTest : public ::testing::Test {
 protected:
  // The installed store is remembered before Install replaces it, so that TearDown can put it
  // back.
  void SetUp() override {
    saved_ = eng::PlayerPrefs::Store();
    eng::PlayerPrefs::Install(&store_);
    eng::FreshRun::ResetAll();
  }
  // The facade holds a plain pointer to store_, so it has to be pointed elsewhere before the
  // fixture and its store are destroyed. GoogleTest also runs this after a fatal assertion in the
  // test body.
  void TearDown() override { eng::PlayerPrefs::Install(saved_); }

  eng::PrefsStore store_{eng::MakeMemoryPrefsBackend()};
  eng::PrefsStore* saved_ = nullptr;
};

// The names come out in the order of these checks, not in the order the modes were chosen, so
// expected lists must follow it. isTrafficJamMode is reported as "puzzle" to keep it apart from
// isTrafficJam, which ClassicFlags reports as "traffic".
std::vector<std::string> MainFlags() {
  std::vector<std::string> set;
  if (ModeSelection::isProPlazaMode) set.push_back("pro");
  if (ModeSelection::isClassicMode) set.push_back("classic");
  if (ModeSelection::isPlazaMode) set.push_back("plaza");
  if (ModeSelection::isCraneMode) set.push_back("crane");
  if (ModeSelection::isTrickyMode) set.push_back("tricky");
  if (ModeSelection::isTrafficJamMode) set.push_back("puzzle");
  return set;
}

std::vector<std::string> ClassicFlags() {
  std::vector<std::string> set;
  if (ModeSelection::isNormal) set.push_back("normal");
  if (ModeSelection::isRushHour) set.push_back("rush");
  if (ModeSelection::isTrafficJam) set.push_back("traffic");
  return set;
}

using Names = std::vector<std::string>;

// The selection state of a run in which nothing has been chosen yet.
void ExpectNoChoice() {
  EXPECT_EQ(MainFlags(), Names{});
  EXPECT_EQ(ClassicFlags(), Names{});
  EXPECT_EQ(ModeSelection::totalLevels, 0);
  // Zero is also the ModeCount of ProMode, so this value alone cannot tell "nothing chosen" from
  // "pro"; the empty flag list above does.
  EXPECT_EQ(ModeSelection::ModeCount, 0);
  EXPECT_EQ(LevelSelection::levelNumber, 0);
  EXPECT_EQ(LevelSelection::LocklevelNumber, 0);
  EXPECT_FALSE(LevelSelection::LevelLocked);
  EXPECT_FALSE(LevelSelection::LvlPly_B_Rwd);
  EXPECT_FALSE(VehicleSelection::CarSelection);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Key catalogue and conventions.

TEST(GlobalPrefsTest, KeyTexts) {
  // Stored values are found by these texts, so changing one makes a value saved under the old text
  // read as absent.
  EXPECT_EQ(GlobalPrefs::UserConsent, "UserConsent");
  EXPECT_EQ(GlobalPrefs::MusicVolume, "MusicVolume");
  EXPECT_EQ(GlobalPrefs::SoundVolume, "SoundVolume");
  EXPECT_EQ(GlobalPrefs::GameMode, "GameMode");
  EXPECT_EQ(GlobalPrefs::CurrentLevel, "CurrentLevel");
  // The members whose names differ from their texts.
  EXPECT_EQ(GlobalPrefs::lastSelectedVehicle, "LastVehicle");
  EXPECT_EQ(GlobalPrefs::UnlockLevelNo, "LevelNo");
}

TEST(GlobalPrefsTest, KeysFromNumbersHaveNoLeadingZeros) {
  EXPECT_EQ(GlobalPrefs::Key("Car", 0), "Car0");
  EXPECT_EQ(GlobalPrefs::Key("Car", 11), "Car11");
  EXPECT_EQ(GlobalPrefs::Key("TestDriveCar", 2), "TestDriveCar2");
  EXPECT_EQ(GlobalPrefs::MissionLevelsKey(3), "Mission_3_Levels");
}

TEST_F(StateTest, OnlyThreeMeansOwned) {
  struct Case {
    int32_t stored;
    bool owned;
  };
  // The neighbours 2 and 4 rule out a "3 or more" test, and -3 rules out one that ignores the
  // sign.
  for (Case c : {Case{0, false}, Case{1, false}, Case{2, false}, Case{3, true}, Case{4, false},
                 Case{-3, false}}) {
    eng::PlayerPrefs::SetInt("Car5", c.stored);
    EXPECT_EQ(GlobalPrefs::IsCarOwned(5), c.owned) << c.stored;
    EXPECT_FALSE(GlobalPrefs::IsCarOwned(4)) << "absent key";
  }
  eng::PlayerPrefs::SetInt("Car11", 3);
  EXPECT_TRUE(GlobalPrefs::IsCarOwned(11));
  EXPECT_FALSE(GlobalPrefs::IsCarOwned(1)) << "Car1 must not be confused with Car11";
}

TEST_F(StateTest, MusicVolumeRule) {
  // Absent and exactly 0.0 become 0.5; any other stored value stays.
  GlobalPrefs::ApplyMusicVolumeDefault();
  EXPECT_EQ(eng::PlayerPrefs::GetFloat("MusicVolume"), 0.5f);
  struct Case {
    float stored, after;
  };
  // -0.0f compares equal to 0.0f and so gets the default too, while 1e-7f shows that the
  // comparison has no tolerance. The absent key had to be checked before this loop, which writes
  // the key.
  for (Case c : {Case{0.0f, 0.5f}, Case{-0.0f, 0.5f}, Case{0.3f, 0.3f}, Case{1.0f, 1.0f},
                 Case{1e-7f, 1e-7f}}) {
    eng::PlayerPrefs::SetFloat("MusicVolume", c.stored);
    GlobalPrefs::ApplyMusicVolumeDefault();
    EXPECT_EQ(eng::PlayerPrefs::GetFloat("MusicVolume"), c.after) << c.stored;
  }
}

// Raise counts an absent key as 0, stores the sum and returns it: 0 gives 1, then 2, and a stored
// 4 gives 5.
TEST_F(StateTest, CountersRaiseByOne) {
  EXPECT_EQ(GlobalPrefs::Raise("InterCount"), 1);
  EXPECT_EQ(GlobalPrefs::Raise("InterCount"), 2);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("InterCount"), 2);
  eng::PlayerPrefs::SetInt("Mission_2_Levels", 4);
  EXPECT_EQ(GlobalPrefs::Raise(GlobalPrefs::MissionLevelsKey(2)), 5);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Mission_2_Levels"), 5);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Mission_1_Levels"), 0);
  // At the top of the range the counter stays where it is; adding one would overflow a signed
  // integer, which is undefined behaviour.
  eng::PlayerPrefs::SetInt("NewCar", std::numeric_limits<int32_t>::max());
  EXPECT_EQ(GlobalPrefs::Raise("NewCar"), std::numeric_limits<int32_t>::max());
}

// ---------------------------------------------------------------------------------------------
// Selection state.

TEST_F(StateTest, FreshStartHasNoChoice) {
  ExpectNoChoice();
}

// These values are not the ModeCount numbers: ClassicMode is 2 here but sets ModeCount to 1, and
// TrafficJamMode is 5 but sets it to 8.
TEST_F(StateTest, GameModeValues) {
  EXPECT_EQ(static_cast<int>(GameMode::ProMode), 0);
  EXPECT_EQ(static_cast<int>(GameMode::PlazaMode), 1);
  EXPECT_EQ(static_cast<int>(GameMode::ClassicMode), 2);
  EXPECT_EQ(static_cast<int>(GameMode::CraneMode), 3);
  EXPECT_EQ(static_cast<int>(GameMode::TrickyParkingMode), 4);
  EXPECT_EQ(static_cast<int>(GameMode::TrafficJamMode), 5);
}

TEST_F(StateTest, AMainModeClearsTheOthers) {
  struct Case {
    GameMode mode;
    const char* flag;
    int modeCount, totalLevels;
  };
  const Case cases[] = {
      {GameMode::ProMode, "pro", 0, 10},
      {GameMode::ClassicMode, "classic", 1, 10},
      {GameMode::PlazaMode, "plaza", 2, 10},
      {GameMode::CraneMode, "crane", 3, 10},
      {GameMode::TrickyParkingMode, "tricky", 4, 50},
      {GameMode::TrafficJamMode, "puzzle", 8, 50},
  };
  // Runs all 36 ordered pairs, a mode followed by itself included. Nothing is reset in between, so
  // a flag that some choice fails to clear shows up as a second name in the list.
  for (const Case& before : cases) {
    for (const Case& c : cases) {
      ModeSelection::ChooseMainMode(before.mode);
      ModeSelection::ChooseMainMode(c.mode);
      EXPECT_EQ(MainFlags(), Names{c.flag}) << before.flag << " then " << c.flag;
      EXPECT_EQ(ModeSelection::ModeCount, c.modeCount) << c.flag;
      EXPECT_EQ(ModeSelection::totalLevels, c.totalLevels) << c.flag;
    }
  }
}

TEST_F(StateTest, PlazaAfterCrane) {
  ModeSelection::ChooseMainMode(GameMode::CraneMode);
  ModeSelection::ChooseMainMode(GameMode::PlazaMode);
  EXPECT_EQ(MainFlags(), Names{"plaza"});
}

TEST_F(StateTest, ClassicEntriesOnlyAddTheirOwnFlag) {
  ModeSelection::ChooseMainMode(GameMode::ClassicMode);
  ModeSelection::ChooseClassicEntry(ClassicEntry::Normal);
  EXPECT_EQ(ModeSelection::ModeCount, 5);
  // Normal stays set when RushHour is chosen, so the flags do not tell which entry came last;
  // ModeCount does, going from 5 to 6 to 7.
  ModeSelection::ChooseClassicEntry(ClassicEntry::RushHour);
  EXPECT_EQ(ClassicFlags(), (Names{"normal", "rush"}));
  EXPECT_EQ(MainFlags(), Names{"classic"});
  EXPECT_EQ(ModeSelection::ModeCount, 6);
  EXPECT_EQ(ModeSelection::totalLevels, 10);
  ModeSelection::ChooseClassicEntry(ClassicEntry::Traffic);
  EXPECT_EQ(ModeSelection::ModeCount, 7);
  EXPECT_EQ(ClassicFlags(), (Names{"normal", "rush", "traffic"}));
  // A main mode choice leaves the classic group's flags alone.
  ModeSelection::ChooseMainMode(GameMode::PlazaMode);
  EXPECT_EQ(ClassicFlags(), (Names{"normal", "rush", "traffic"}));
}

TEST_F(StateTest, LevelToPlay) {
  // The two numbers differ so that the result shows which field was read: levelNumber while
  // LevelLocked is false, LocklevelNumber once it is true.
  LevelSelection::levelNumber = 4;
  LevelSelection::LocklevelNumber = 7;
  EXPECT_EQ(LevelSelection::LevelToPlay(), 4);
  LevelSelection::LevelLocked = true;
  EXPECT_EQ(LevelSelection::LevelToPlay(), 7);
}

// Everything ExpectNoChoice compares is first moved off its default; a new selection field needs a
// line both here and there, or a reset that misses it goes unnoticed.
TEST_F(StateTest, FreshRunClearsEverything) {
  ModeSelection::ChooseMainMode(GameMode::TrickyParkingMode);
  ModeSelection::ChooseClassicEntry(ClassicEntry::Normal);
  ModeSelection::ChooseClassicEntry(ClassicEntry::RushHour);
  ModeSelection::ChooseClassicEntry(ClassicEntry::Traffic);
  LevelSelection::levelNumber = 9;
  LevelSelection::LocklevelNumber = 3;
  LevelSelection::LevelLocked = true;
  LevelSelection::LvlPly_B_Rwd = true;
  VehicleSelection::CarSelection = true;
  eng::FreshRun::ResetAll();
  ExpectNoChoice();
}

TEST_F(StateTest, PlayScriptModeNames) {
  struct Case {
    const char* name;
    Names main, classic;
    int modeCount, totalLevels;
    const char* currentModeName;  // "Current_Mode_Name" after the choice
  };
  // Each case starts from a run in which Crane was chosen before.
  const Case cases[] = {
      {"pro", {"pro"}, {}, 0, 10, "ProPlazaMode"},
      {"classic", {"classic"}, {}, 1, 10, "ClassicMode"},
      {"plaza", {"plaza"}, {}, 2, 10, "PlazaMode"},
      {"crane", {"crane"}, {}, 3, 10, "CraneMode"},
      {"tricky", {"tricky"}, {}, 4, 50, "TrickyParkingMode"},
      {"puzzle", {"puzzle"}, {}, 8, 50, "CraneMode"},         // the puzzle writes no mode name
      {"normal", {"crane"}, {"normal"}, 5, 10, "CraneMode"},  // entries only add a flag
      {"rush", {"crane"}, {"rush"}, 6, 10, "CraneMode"},
      {"traffic", {"crane"}, {"traffic"}, 7, 10, "CraneMode"},
  };
  for (const Case& c : cases) {
    // Classic flags add up, so without this reset the "rush" case would still carry "normal" from
    // the case before it.
    eng::FreshRun::ResetAll();
    // Choosing crane also overwrites the stored mode name. The "puzzle" case therefore expects
    // "CraneMode" and not the "TrickyParkingMode" left by the preceding case. If this step fails,
    // the expectations below mean nothing, hence the fatal assertion.
    ASSERT_TRUE(ApplyModeName("crane"));
    EXPECT_TRUE(ApplyModeName(c.name)) << c.name;
    EXPECT_EQ(MainFlags(), c.main) << c.name;
    EXPECT_EQ(ClassicFlags(), c.classic) << c.name;
    EXPECT_EQ(ModeSelection::ModeCount, c.modeCount) << c.name;
    EXPECT_EQ(ModeSelection::totalLevels, c.totalLevels) << c.name;
    EXPECT_EQ(eng::PlayerPrefs::GetString("Current_Mode_Name"), c.currentModeName) << c.name;
  }
}

TEST_F(StateTest, UnknownModeNamesChangeNothing) {
  // A mode is chosen first so that a refused name that wrongly cleared the selection would be
  // noticed.
  ApplyModeName("plaza");
  // Names must match exactly: "Plaza" differs only in case and "plaza " only by a trailing space,
  // yet both are refused.
  for (const char* bad : {"", "Plaza", "proPlaza", "rushHour", "trafficJamMode", "plaza "}) {
    EXPECT_FALSE(ApplyModeName(bad)) << bad;
    EXPECT_EQ(MainFlags(), Names{"plaza"}) << bad;
    EXPECT_EQ(ClassicFlags(), Names{}) << bad;
    EXPECT_EQ(ModeSelection::ModeCount, 2) << bad;
    EXPECT_EQ(eng::PlayerPrefs::GetString("Current_Mode_Name"), "PlazaMode") << bad;
  }
}
