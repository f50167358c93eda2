// The rules behind vehicle and level selection, the coins and the profile: prices and ownership,
// the kill-safe purchase on the real store, the level marks and scene choices, the player name,
// the rewards store's report and identifier, the alternative browser and the reward progression.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <random>
#include <regex>
#include <set>

#include "app/play/play_api.h"
#include "app/wiring.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "frontend/coins_profile.h"
#include "frontend/vehicle_selection.h"
#include "platform/main_thread.h"
#include "platform/rewards_store.h"
#include "platform/settings.h"
#include "state/car_shop.h"
#include "state/menu_rules.h"
#include "state/selection.h"
#include "state/server_game_data.h"

namespace fs = std::filesystem;

namespace {

// A store in memory installed as the game's, for the rules that only read and write keys.
class ShopTest : public ::testing::Test {
 protected:
  void SetUp() override { eng::PlayerPrefs::Install(&store_); }
  // PlayerPrefs was given the address of store_, so it has to let go before the fixture and its
  // store are destroyed.
  void TearDown() override { eng::PlayerPrefs::Install(nullptr); }
  eng::PrefsStore store_{eng::MakeMemoryPrefsBackend()};
};

TEST_F(ShopTest, BuyingTakesThePriceOnlyWhenTheBalanceCoversIt) {
  struct Case {
    int32_t coins, price, ownedBefore;
    shop::BuyResult result;
    int32_t coinsAfter, ownedAfter;
  };
  // Owned is stored as 3; 0 and 1 both count as not owned and leave the car for sale. A refused
  // purchase changes neither key. A price of 0 is accepted, a negative one is not, and a negative
  // balance does not even cover a price of 0.
  const Case cases[] = {
      {1000, 800, 0, shop::BuyResult::Bought, 200, 3},
      {800, 800, 0, shop::BuyResult::Bought, 0, 3},  // exactly the balance
      {799, 800, 0, shop::BuyResult::NoCash, 799, 0},
      {0, 800, 1, shop::BuyResult::NoCash, 0, 1},        // 1 is not owned
      {5000, 800, 1, shop::BuyResult::Bought, 4200, 3},  // and can be bought
      {5000, 800, 3, shop::BuyResult::AlreadyOwned, 5000, 3},
      {-50, 0, 0, shop::BuyResult::NoCash, -50, 0},  // a damaged balance buys nothing
      {100, -5, 0, shop::BuyResult::BadPrice, 100, 0},
      {0, 0, 0, shop::BuyResult::Bought, 0, 3},
  };
  for (const Case& c : cases) {
    store_.SetInt("Coins", c.coins);
    store_.SetInt("Car5", c.ownedBefore);
    EXPECT_EQ(shop::BuyCar(5, c.price), c.result) << c.coins << " for " << c.price;
    EXPECT_EQ(store_.GetInt("Coins"), c.coinsAfter) << c.coins << " for " << c.price;
    EXPECT_EQ(store_.GetInt("Car5"), c.ownedAfter) << c.coins << " for " << c.price;
  }
}

TEST_F(ShopTest, CoinChangesReadTheStoreAndStayInRange) {
  store_.SetInt("Coins", 40);
  EXPECT_EQ(shop::AddCoins(100), 140);
  store_.SetInt("Coins", 7);  // another screen changed it meanwhile
  EXPECT_EQ(shop::AddCoins(100), 107);
  EXPECT_EQ(shop::AddCoins(100), 207);  // two rewards in a row: +200
  // Added plainly, the 500 would overflow 32 bits from 10 below the maximum; the result has to
  // stop at the limit, and likewise at the minimum below.
  store_.SetInt("Coins", std::numeric_limits<int32_t>::max() - 10);
  EXPECT_EQ(shop::AddCoins(500), std::numeric_limits<int32_t>::max());
  store_.SetInt("Coins", std::numeric_limits<int32_t>::min() + 1);
  EXPECT_EQ(shop::AddCoins(-5), std::numeric_limits<int32_t>::min());
}

TEST_F(ShopTest, FirstRunOwnsCarZeroOnce) {
  EXPECT_TRUE(shop::GrantFirstRunCar());
  EXPECT_EQ(store_.GetInt("Car0"), 3);
  EXPECT_EQ(store_.GetInt("FirstRun"), 3);
  // FirstRun alone decides, not the car: with FirstRun at 3 an emptied Car0 is not granted again.
  // The value 1 set further down does not count as done, so the items are granted.
  store_.SetInt("Car0", 0);  // whatever happens later, the first run is over
  EXPECT_FALSE(shop::GrantFirstRunCar());
  EXPECT_EQ(store_.GetInt("Car0"), 0);
  store_.SetInt("FirstRun", 1);
  EXPECT_TRUE(shop::GrantFirstRunItems());
  for (const char* k : {"Car0", "Player0", "Truck0", "FirstRun"}) EXPECT_EQ(store_.GetInt(k), 3);
}

TEST_F(ShopTest, TestDriveOncePerCarWhereTheRemoteAllowsIt) {
  // Car indices start at 0 but the remote members and keys are numbered one higher, so car 1 goes
  // with TestDriveCar_2 and car 11 with TestDriveCar_12. Cars 0, 12 and -1 and a null record give
  // false.
  ServerGameData remote;
  remote.TestDriveCar_2 = 1;
  remote.TestDriveCar_5 = 0;
  // A 2 is still a yes, so the flag is not compared with exactly 1.
  remote.TestDriveCar_12 = 2;
  EXPECT_FALSE(shop::TestDriveAvailable(0, &remote));
  EXPECT_TRUE(shop::TestDriveAvailable(1, &remote));
  EXPECT_FALSE(shop::TestDriveAvailable(4, &remote));  // switched off
  EXPECT_TRUE(shop::TestDriveAvailable(11, &remote));
  EXPECT_FALSE(shop::TestDriveAvailable(12, &remote));
  EXPECT_FALSE(shop::TestDriveAvailable(-1, &remote));
  EXPECT_FALSE(shop::TestDriveAvailable(1, nullptr));
  EXPECT_EQ(shop::TestDriveKey(11), "TestDriveCar12");
  shop::MarkTestDriveUsed(1);
  EXPECT_EQ(store_.GetInt("TestDriveCar2"), 1);
  EXPECT_FALSE(shop::TestDriveAvailable(1, &remote));
  // Marking a car outside the range must write no key at all, hence HasKey and not a read that
  // gives 0 either way.
  shop::MarkTestDriveUsed(0);
  shop::MarkTestDriveUsed(12);
  EXPECT_FALSE(store_.HasKey("TestDriveCar1"));
  EXPECT_FALSE(store_.HasKey("TestDriveCar13"));
}

// A backend whose saves can be refused, recording what each save carried.
class RecordingBackend : public eng::PrefsBackend {
 public:
  // The store takes ownership of the backend, so the list and the flag stay with the test, which
  // must keep both alive longer than the store.
  explicit RecordingBackend(std::vector<std::vector<std::string>>* saves, bool* refuse)
      : saves_(saves), refuse_(refuse) {}
  std::vector<std::pair<std::string, eng::PrefValue>> LoadAll() override { return {}; }
  bool Save(const std::vector<Change>& changes) override {
    // False tells the store that nothing was written, and it then has to keep the changes pending
    // for the next save.
    if (*refuse_) return false;
    std::vector<std::string> keys;
    for (const auto& c : changes) keys.push_back(c.key);
    std::sort(keys.begin(), keys.end());
    saves_->push_back(keys);
    return true;
  }

 private:
  std::vector<std::vector<std::string>>* saves_;
  bool* refuse_;
};

TEST(PrefsTogether, APurchaseReachesTheDiskInOneSaveAlsoAfterARefusal) {
  std::vector<std::vector<std::string>> saves;
  bool refuse = true;
  eng::PrefsStore store(std::make_unique<RecordingBackend>(&saves, &refuse));
  eng::PlayerPrefs::Install(&store);
  store.SetInt("Coins", 900);
  store.CommitFrame();  // refused: stays pending
  // The balance of 900 exists only in memory here, yet the purchase goes through and leaves 100.
  // Its own save is refused too, so no save is recorded.
  EXPECT_EQ(shop::BuyCar(2, 800), shop::BuyResult::Bought);
  EXPECT_TRUE(saves.empty());
  // Coins was changed twice but is one pending key, so two keys wait, not three. Saving one
  // without the other would lose the price or the car.
  EXPECT_EQ(store.PendingCount(), 2u);  // the car and the balance wait together
  refuse = false;
  store.CommitFrame();
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0], (std::vector<std::string>{"Car2", "Coins"}));
  // Committed at the press, not at the end of the frame.
  EXPECT_EQ(shop::BuyCar(3, 50), shop::BuyResult::Bought);
  ASSERT_EQ(saves.size(), 2u);
  EXPECT_EQ(saves[1], (std::vector<std::string>{"Car3", "Coins"}));
  EXPECT_EQ(store.PendingCount(), 0u);
  eng::PlayerPrefs::Install(nullptr);
}

// The real store under SIGKILL: a child buys cars as fast as it can, each purchase through
// shop::BuyCar on the SQLite file, and is killed at a random moment. Whatever the moment, the
// store it leaves holds a balance that is the start less the prices of exactly the cars it owns.
TEST(PrefsTogether, KilledWhilePurchasingKeepsCarsAndCoinsInStep) {
  const fs::path dir =
      fs::temp_directory_path() / ("tightspot-purchase-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "prefs.db").string();
  constexpr int kCars = 400;
  // All 400 cars together cost 400 * 100 + 7 * 79800 = 598600, so the start balance covers them
  // all and no purchase fails for lack of coins.
  constexpr int32_t kStart = 1'000'000;
  // Each car has its own price (100, 107, 114 and so on), so a balance charged for a different car
  // than the one stored would not add up.
  auto price = [](int car) { return 100 + car * 7; };
  std::mt19937 rng(1234);
  int sawPartial = 0;
  for (int round = 0; round < 12; ++round) {
    // SQLite keeps recent writes in the -wal file; one left by the last round could be read into
    // the new database, so all three go together.
    fs::remove(path);
    fs::remove(path + "-wal");
    fs::remove(path + "-shm");
    {
      // The block closes this store before the fork, because an open SQLite connection must not be
      // carried into a child process. There is no CommitFrame, so the balance has to be in the
      // file once the store is gone.
      eng::PrefsStore seed(eng::MakeSqlitePrefsBackend(path));
      seed.SetInt("Coins", kStart);
    }
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      eng::PrefsStore store(eng::MakeSqlitePrefsBackend(path));
      eng::PlayerPrefs::Install(&store);
      // The loop has no exit: the child ends by the kill, so it cannot fall through into the
      // parent's checks. Once it owns every car it only goes round.
      for (int car = 0;; car = (car + 1) % kCars) {
        if (store.GetInt("Car" + std::to_string(car)) == 3) continue;
        shop::BuyCar(car, price(car));
        // Unrelated writes of the same frames, so that a commit carries more than the purchase.
        store.SetInt("Frame", car);
        if (car % 3 == 0) store.CommitFrame();
      }
    }
    ::usleep(2000 + rng() % 40000);
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    eng::PrefsStore after(eng::MakeSqlitePrefsBackend(path));
    int64_t spent = 0;
    int owned = 0;
    for (int car = 0; car < kCars; ++car) {
      if (after.GetInt("Car" + std::to_string(car)) == 3) {
        spent += price(car);
        ++owned;
      }
    }
    // With cars 0, 1 and 2 owned, for example, 100 + 107 + 114 = 321 are spent and the balance
    // must be 999679. A car without its payment, or a payment without its car, breaks the sum.
    EXPECT_EQ(after.GetInt("Coins"), kStart - spent)
        << "round " << round << ", " << owned << " cars";
    // A round with no car or with all of them says little about an interrupted purchase, so at
    // least one round must end in between.
    sawPartial += owned > 0 && owned < kCars;
  }
  EXPECT_GT(sawPartial, 0) << "no kill landed inside the purchases";
  fs::remove_all(dir);
}

// ---------------------------------------------------------------- levels and scenes

class MenuRulesTest : public ::testing::Test {
 protected:
  // Run state such as the chosen mode is static and would outlive a test, so it is reset on both
  // sides: nothing is inherited from earlier tests and nothing is left for later ones.
  void SetUp() override { eng::FreshRun::ResetAll(); }
  void TearDown() override { eng::FreshRun::ResetAll(); }
};

TEST_F(MenuRulesTest, LevelMarksFollowTheOpenIndex) {
  using M = menu::LockMarks;
  struct Case {
    int index, open;
    bool isOpen;
    M lock;
  };
  // The open index itself has its lock hidden. The index right after it is Authored up to an open
  // index of 8 and Shown from 9 on, and those further ahead are Shown: index 9 at 8 is Authored,
  // index 10 at 9 is Shown.
  const Case cases[] = {
      {0, 0, true, M::Hidden},   {1, 0, false, M::Authored}, {2, 0, false, M::Shown},
      {9, 9, true, M::Hidden},   {9, 8, false, M::Authored}, {10, 9, false, M::Shown},
      {10, 10, true, M::Hidden}, {11, 10, false, M::Shown},  // past 8 the next one shows both
      {30, 20, false, M::Shown},
  };
  for (const Case& c : cases) {
    const menu::LevelMarks m = menu::MarksFor(c.index, c.open);
    EXPECT_EQ(m.open, c.isOpen) << c.index << " at " << c.open;
    EXPECT_EQ(m.lock, c.lock) << c.index << " at " << c.open;
  }
  // The stored number is held between 0 and the level count less one, so with 10 levels 40 becomes
  // 9 and -3 becomes 0.
  EXPECT_EQ(menu::OpenLevelIndex(0, 10), 0);
  EXPECT_EQ(menu::OpenLevelIndex(9, 10), 9);
  EXPECT_EQ(menu::OpenLevelIndex(40, 10), 9);  // a damaged key opens no level past the last
  EXPECT_EQ(menu::OpenLevelIndex(-3, 10), 0);
  EXPECT_EQ(menu::OpenLevelIndex(49, 50), 49);
}

TEST_F(MenuRulesTest, ProgressKeysAndGameplayScenesByMode) {
  struct Case {
    GameMode mode;
    const char* key;
    int scene, back, next;
  };
  const Case cases[] = {
      {GameMode::CraneMode, "Mission_1_Levels", 7, 5, 5},
      {GameMode::PlazaMode, "Mission_2_Levels", 7, 4, 6},
      {GameMode::ProMode, "Mission_3_Levels", 7, 4, 6},
      {GameMode::ClassicMode, "Mission_4_Levels", 8, 4, 6},
      {GameMode::TrickyParkingMode, "Mission_5_Levels", 9, 4, 6},
  };
  ServerGameData remote;
  // A 1 here means the vehicle screen was part of the way in, so back leads to scene 4. With 0 it
  // leads to 3, as the next test checks for plaza.
  remote.VS_Skip_Plaza = remote.VS_Skip_ProPlaza = remote.VS_Skip_Classic = 1;
  remote.VS_Skip_Tricky = 1;
  for (const Case& c : cases) {
    ModeSelection::ChooseMainMode(c.mode);
    EXPECT_EQ(menu::ProgressKey(), c.key);
    EXPECT_EQ(menu::GameplaySceneForMode(), c.scene) << c.key;
    EXPECT_EQ(menu::LevelSelectionBackScene(&remote, 0), c.back) << c.key;
    EXPECT_EQ(menu::VehicleSelectionNextScene(4), c.next) << c.key;
  }
  ModeSelection::ClearMainModes();
  EXPECT_EQ(menu::ProgressKey(), "");
  EXPECT_EQ(menu::GameplaySceneForMode(), -1);
}

TEST_F(MenuRulesTest, BackLeadsWhereThePlayerCameFrom) {
  ServerGameData remote;
  remote.VS_Skip_Plaza = 0;  // plaza skipped the vehicle screen
  remote.VS_Skip_Classic = 1;
  ModeSelection::ChooseMainMode(GameMode::PlazaMode);
  EXPECT_EQ(menu::LevelSelectionBackScene(&remote, 0), 3);
  EXPECT_EQ(menu::LevelSelectionBackScene(&remote, 1), 2);  // a direct start: the main menu
  ModeSelection::ChooseMainMode(GameMode::ClassicMode);
  EXPECT_EQ(menu::LevelSelectionBackScene(&remote, 0), 4);
  EXPECT_EQ(menu::LevelSelectionBackScene(&remote, 1), 2);
  ModeSelection::ChooseMainMode(GameMode::CraneMode);
  // Crane mode goes back to scene 5 even on a direct start, where the two other modes go to 2.
  EXPECT_EQ(menu::LevelSelectionBackScene(&remote, 1), 5);
}

// ---------------------------------------------------------------- profile and rewards store

TEST(PlayerName, OneToSixPrintableCharacters) {
  using N = menu::NameCheck;
  struct Case {
    const char* name;
    N check;
  };
  // Length is counted in characters, not bytes, and a name of spaces only is Empty. Broken UTF-8
  // is reported as such: C0 AF would spell a slash in two bytes and ED A0 80 is D800, neither of
  // which UTF-8 allows.
  const Case cases[] = {
      {"Ann", N::Ok},
      {"Sixsix", N::Ok},
      {"Seven77", N::TooLong},
      {"", N::Empty},
      {"   ", N::Empty},
      {"A B", N::Ok},
      {"J\xC3\xBCrgen", N::Ok},             // 6 characters in 7 bytes
      {"\xE5\xB1\xB1\xE7\x94\xB0", N::Ok},  // two characters
      {"Ann\tLee", N::ControlCharacter},
      {"Ann\n", N::ControlCharacter},
      {"\x1B[31m", N::ControlCharacter},
      {"A\xC2\x85", N::ControlCharacter},  // NEL, a C1 control
      {"Ab\xFF", N::BadEncoding},
      {"\xC3", N::BadEncoding},          // cut short
      {"\xC0\xAF", N::BadEncoding},      // overlong
      {"\xED\xA0\x80", N::BadEncoding},  // a surrogate
  };
  for (const Case& c : cases)
    EXPECT_EQ(menu::CheckPlayerName(std::string(c.name)), c.check) << '"' << c.name << '"';
  // The length is given because a C string would end at the NUL and pass as plain A, which is why
  // this case is not in the table.
  EXPECT_EQ(menu::CheckPlayerName(std::string("A\0B", 3)), N::ControlCharacter);
  EXPECT_EQ(menu::LimitName("Seven77"), "Seven7");
  EXPECT_EQ(menu::LimitName("J\xC3\xBCrgen!"), "J\xC3\xBCrgen");  // never half a character
  EXPECT_EQ(menu::NameLength("J\xC3\xBCrgen"), 6u);
}

TEST(RewardsStoreReport, ReadsTheFirstCurrencyEarnedMember) {
  struct Case {
    const char* report;
    std::optional<int32_t> coins;
  };
  // No value and 0 are different answers: 0 is a report of nothing earned, no value a report that
  // cannot be read. The member's name, its quotes and the colon must stand together, then only
  // blanks may come before the digits. 2147483647 is the largest 32-bit number, so one more gives
  // no value instead of wrapping.
  const Case cases[] = {
      {R"({"currencyEarned": 250})", 250},
      {R"({"currencyEarned":250,"x":1})", 250},
      {"{\"currencyEarned\":\n\t 7}", 7},
      {R"({"user":"a","currencyEarned": 0})", 0},
      {R"({"currencyEarned": 5, "currencyEarned": 9})", 5},
      {R"({"currencyEarned" : 250})", std::nullopt},  // no colon right after the name
      {R"({"currencyEarned": "250"})", std::nullopt},
      {R"({"currencyEarned": -250})", std::nullopt},
      {R"({"currencyEarnedX": 1, "currencyEarned": 3})", 3},
      {R"({"currencyEarned": 2147483647})", 2147483647},
      {R"({"currencyEarned": 2147483648})", std::nullopt},
      {R"({"currencyEarned": 99999999999999999999999})", std::nullopt},
      {"", std::nullopt},
      {R"("currencyEarned":)", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(menu::ParseCurrencyEarned(c.report), c.coins) << c.report;
}

TEST(RewardsStoreReport, NewIdentifiersAreStandardAndDistinct) {
  // The form of a version 4 UUID: the third group begins with 4 and the fourth with 8, 9, a or b.
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string id = menu::NewUserId();
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
}

// ---------------------------------------------------------------- components on an engine

class SelectionEngineTest : public ::testing::Test {
 protected:
  void Boot(std::unique_ptr<eng::PrefsBackend> backend = nullptr) {
    // The old engine goes first, so that a second Boot on the same SQLite file finds what the
    // first run saved and two engines do not share the static scene registry.
    engine_.reset();
    eng::EngineOptions o;
    o.headless = true;
    if (backend) o.prefsBackend = std::move(backend);
    engine_ = std::make_unique<eng::Engine>(std::move(o));
    eng::SceneManager::ClearRegistry();
    eng::SceneManager::Register(50, "Empty", [](eng::Scene&) {});
    eng::SceneManager::LoadScene(50);
    engine_->Step(0.0f);
  }
  void TearDown() override {
    engine_.reset();
    eng::SceneManager::ClearRegistry();
    // Settings are reached statically and not through the engine, so a report left here could be
    // credited in a later test.
    platform::Settings::Erase("rewardsStore.currencyEarned");
    platform::Settings::Erase("rewardsStore.report");
  }
  eng::Scene& scene() { return *eng::SceneManager::GetActiveScene(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_->Step(1.0f / 60.0f);
  }
  std::unique_ptr<eng::Engine> engine_;
};

TEST_F(SelectionEngineTest, TheStoreIdentifierIsMadeOnceAndEachReportCreditsOnce) {
  const fs::path dir = fs::temp_directory_path() / ("tightspot-scuti-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "prefs.db").string();
  Boot(eng::MakeSqlitePrefsBackend(path));
  eng::PlayerPrefs::SetInt("Coins", 10);
  auto* m = scene().CreateObject("Scuti")->AddComponent<ScutiManager>();
  Frames(2);
  const std::string id = eng::PlayerPrefs::GetString("ScutiUserID");
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(m->GUid, id);
  EXPECT_EQ(platform::RewardsStore::UserId(), id);

  platform::Settings::SetNumber("rewardsStore.currencyEarned", 250);
  m->OpenStore();
  Frames(2);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Coins"), 260);
  Frames(5);  // a report is credited once, not every frame
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Coins"), 260);
  m->CloseStore();
  // The 250 from before is not erased here, so the unchanged 260 shows that an unreadable report
  // neither credits anything nor falls back to the earlier number.
  platform::Settings::Set("rewardsStore.report", R"({"currencyEarned": "lots"})");
  m->OpenStore();
  Frames(2);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Coins"), 260);
  m->CloseStore();

  // A later start of the game on the same store keeps the identifier.
  Boot(eng::MakeSqlitePrefsBackend(path));
  auto* again = scene().CreateObject("Scuti")->AddComponent<ScutiManager>();
  Frames(2);
  EXPECT_EQ(again->GUid, id);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Coins"), 260);
  engine_.reset();
  fs::remove_all(dir);
}

TEST_F(SelectionEngineTest, RewardProgressionGrantsEachLevelCarOnce) {
  Boot();
  auto* panelGo = scene().CreateObject("RewardPanel");
  panelGo->SetActive(false);
  auto* panel = panelGo->AddComponent<RewardPanel>();
  auto* rp = scene().CreateObject("RewardProgression")->AddComponent<RewardProgression>();
  rp->rewardPanel = panel;
  LevelSelection::levelNumber = 0;
  // The grant depends on the level and the number together: level 0 needs 3 and gives car 1, level
  // 1 needs 1 and gives car 2, and at level 2 a 1 gives nothing.
  EXPECT_FALSE(rp->CheckAnyRewardProgression(2));
  EXPECT_FALSE(panelGo->activeSelf());
  EXPECT_TRUE(rp->CheckAnyRewardProgression(3));
  EXPECT_TRUE(panelGo->activeSelf());
  EXPECT_EQ(panel->rewardNo, 1);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Car1"), 3);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("CarID"), 1);
  eng::PlayerPrefs::SetInt("CarID", 0);
  EXPECT_FALSE(rp->CheckAnyRewardProgression(3));  // already granted: nothing changes
  EXPECT_EQ(eng::PlayerPrefs::GetInt("CarID"), 0);
  LevelSelection::levelNumber = 1;
  EXPECT_FALSE(rp->CheckAnyRewardProgression(3));
  EXPECT_TRUE(rp->CheckAnyRewardProgression(1));
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Car2"), 3);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("CarID"), 2);
  LevelSelection::levelNumber = 2;
  EXPECT_FALSE(rp->CheckAnyRewardProgression(1));
  GameData::SetRewardProgression(3, 1);
  EXPECT_TRUE(GameData::GetRewardProgression(3));
  EXPECT_FALSE(GameData::GetRewardProgression(4));
  GameData::SetModePref(2);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("modePref"), 2);
}

TEST_F(SelectionEngineTest, AlternativeBrowserBuysAndWrapsByItsKind) {
  Boot();
  struct Kind {
    int vType;
    const char* prefix;
    const char* idKey;
  };
  for (const Kind k :
       {Kind{0, "Car", "CarID"}, Kind{1, "Player", "PlayerID"}, Kind{2, "Truck", "TruckID"}}) {
    eng::PlayerPrefs::Store()->DeleteAll();
    eng::PlayerPrefs::SetInt("Coins", 150);
    auto* go = scene().CreateObject("CarSelect");
    // Kept inactive until the kind, the prices and the dialog are set, so that the component
    // starts with them in place.
    go->SetActive(false);
    auto* cs = go->AddComponent<CarSelect>();
    cs->vType = k.vType;
    cs->Values = {0, 100, 200};
    auto* noCash = scene().CreateObject("NoCash");
    noCash->SetActive(false);
    cs->NoCashDialog = noCash;
    go->SetActive(true);
    Frames(1);
    const std::string p = k.prefix;
    EXPECT_EQ(eng::PlayerPrefs::GetInt(p + "0"), 3) << p;
    EXPECT_EQ(eng::PlayerPrefs::GetInt("FirstRun"), 3) << p;
    cs->PrevCar();  // wraps to the last item
    EXPECT_EQ(cs->ID, 2) << p;
    // Browsing writes CarID only for the car kind; the two others leave it unset, which reads as
    // 0.
    EXPECT_EQ(eng::PlayerPrefs::GetInt("CarID"), k.vType == 0 ? 2 : 0) << p;
    cs->SelectCar();  // not owned: nothing chosen
    EXPECT_FALSE(CarSelect::CarSelection) << p;
    // Item 2 costs 200 against a balance of 150, so the dialog appears and nothing is paid. Item
    // 1, two steps on by way of 0, costs 100 and leaves 50.
    cs->BuyCar();
    EXPECT_TRUE(noCash->activeSelf()) << p;
    EXPECT_EQ(eng::PlayerPrefs::GetInt("Coins"), 150) << p;
    cs->NextCar();
    cs->NextCar();
    EXPECT_EQ(cs->ID, 1) << p;
    cs->BuyCar();
    EXPECT_EQ(eng::PlayerPrefs::GetInt(p + "1"), 3) << p;
    EXPECT_EQ(eng::PlayerPrefs::GetInt("Coins"), 50) << p;
    cs->SelectCar();
    EXPECT_TRUE(CarSelect::CarSelection) << p;
    EXPECT_EQ(eng::PlayerPrefs::GetInt(k.idKey), 1) << p;
    // Choosing a car also sets VehicleSelection's flag; choosing from the two other kinds must
    // leave it alone.
    EXPECT_EQ(VehicleSelection::CarSelection, k.vType == 0) << p;
    cs->CoinReward();
    EXPECT_EQ(eng::PlayerPrefs::GetInt("Coins"), 550) << p;
    eng::GameObject::Destroy(go);
    Frames(1);
    CarSelect::CarSelection = false;
    VehicleSelection::CarSelection = false;
  }
}

TEST_F(SelectionEngineTest, CarRingsShowTheStoredSet) {
  for (int stored : {0, 2, 3, 7, -1}) {
    Boot();
    eng::PlayerPrefs::SetInt("CarID", 4);
    // For 0 the key is not written at all, so that round also checks that a missing key means the
    // first set. The key begins with the car's number.
    if (stored != 0) eng::PlayerPrefs::SetInt("4RingID", stored);
    auto* go = scene().CreateObject("Rings");
    go->SetActive(false);
    auto* rings = go->AddComponent<CarRings>();
    std::vector<std::vector<eng::GameObject*>> objs(4);
    for (int s = 0; s < 4; ++s) {
      std::vector<eng::Ref<eng::GameObject>> set;
      for (int i = 0; i < 2; ++i) {
        eng::GameObject* r = scene().CreateObject("Ring", go);
        objs[static_cast<size_t>(s)].push_back(r);
        set.emplace_back(r);
      }
      rings->ringSets.push_back(set);
    }
    // No frame is run after this: the rings have to be right as soon as the object is switched on.
    go->SetActive(true);
    for (int s = 0; s < 4; ++s)
      for (eng::GameObject* r : objs[static_cast<size_t>(s)])
        // A value outside the four sets leaves the rings as built (all shown here).
        EXPECT_EQ(r->activeSelf(), stored < 0 || stored > 3 || s == stored)
            << "stored " << stored << ", set " << s;
  }
}

TEST_F(SelectionEngineTest, CoinsPanelPaysOneHundredPerVideoToTheStoredBalance) {
  Boot();
  eng::PlayerPrefs::SetInt("Coins", 30);
  auto* go = scene().CreateObject("GetCoins");
  go->SetActive(false);
  auto* gc = go->AddComponent<GetCoins>();
  auto* offer = scene().CreateObject("Offer");
  auto* got = scene().CreateObject("Got");
  auto* none = scene().CreateObject("None");
  got->SetActive(false);
  none->SetActive(false);
  gc->RewardedVideo_Getcoins_Panel = offer;
  gc->GotCoins_Panel = got;
  gc->NotRewardedVideo = none;
  go->SetActive(true);
  Frames(1);
  EXPECT_EQ(GetCoins::Instance.get(), gc);
  gc->OpenGetcoins_Panel();
  EXPECT_EQ(GetCoins::CheckGetCoinpanel, 1);
  gc->NoCashReward();
  EXPECT_TRUE(none->activeSelf());
  EXPECT_FALSE(offer->activeSelf());
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Coins"), 30);
  GetCoins::CheckGetCoinpanel = 2;  // the panel pays 100 whatever the offer says
  gc->CashReward();
  // The balance goes 30, 130, 135, 235. A panel that remembered its own 130 would end at 230 and
  // lose the other screen's 5 coins.
  eng::PlayerPrefs::SetInt("Coins", eng::PlayerPrefs::GetInt("Coins") + 5);  // another screen
  gc->CashReward();
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Coins"), 235);
  EXPECT_TRUE(got->activeSelf());
  // A second panel leaves the first one the role and goes.
  auto* second = scene().CreateObject("GetCoins2")->AddComponent<GetCoins>();
  Frames(1);
  EXPECT_EQ(GetCoins::Instance.get(), gc);
  (void)second;

  auto* texts = scene().CreateObject("Texts");
  texts->SetActive(false);
  auto* cu = texts->AddComponent<CurrencyUpdater>();
  auto* t1 = scene().CreateObject("T1", texts)->AddComponent<eng::Text>();
  auto* t2 = scene().CreateObject("T2", texts)->AddComponent<eng::Text>();
  cu->coinTexts = {t1, t2};
  texts->SetActive(true);
  EXPECT_EQ(t1->text, "235");
  EXPECT_EQ(t2->text, "235");
}

TEST_F(SelectionEngineTest, SkiesFollowTheNightFlagAndTheBossLevel) {
  for (bool night : {false, true}) {
    Boot();
    auto* level = scene().CreateObject("Level")->AddComponent<LevelStuff>();
    level->isNight = night;
    auto* cam = scene().CreateObject("Camera")->AddComponent<eng::Camera>();
    auto* sun = scene().CreateObject("Sun")->AddComponent<eng::Light>();
    auto* sky = scene().CreateObject("Sky")->AddComponent<SkyBoxHandler>();
    sky->camera = cam;
    sky->sun = sun;
    // Index 0 is the day sky and 1 the night sky; their blue parts, 0.8 and 0.08, tell which one
    // reached the camera.
    sky->skyboxes = {{{0.4f, 0.6f, 0.8f, 1}, {1, 1, 1}}, {{0.02f, 0.02f, 0.08f, 1}, {1, 1, 1}}};
    Frames(1);
    EXPECT_EQ(sky->usedSky(), night ? 1 : 0);
    EXPECT_FLOAT_EQ(cam->clearColor.z, night ? 0.08f : 0.8f);
    // At night the sun takes kNightAmbient and not the {1, 1, 1} listed with the night sky.
    EXPECT_EQ(sun->color, night ? SkyBoxHandler::kNightAmbient : glm::vec3(1.0f));
  }
  for (int boss : {0, 1}) {
    Boot();
    eng::PlayerPrefs::SetInt("bossMode", boss);
    auto* cam = scene().CreateObject("Camera")->AddComponent<eng::Camera>();
    auto* changer = scene().CreateObject("Sky")->AddComponent<SkyboxChanger>();
    changer->camera = cam;
    changer->CitySkyBox.clearColor = {0, 0, 1, 1};
    changer->BossLvlSkyBox.clearColor = {1, 0, 0, 1};
    Frames(1);
    EXPECT_EQ(changer->usedBossSky, boss == 1);
    EXPECT_FLOAT_EQ(cam->clearColor.x, boss == 1 ? 1.0f : 0.0f);
  }
}

// A car that is not owned (left in "CarID" by a test drive) is shown when the screen opens but
// is never handed to a level as the picked car.
TEST(VehicleScreen, OpensWithoutPickingACarThePlayerDoesNotOwn) {
  for (bool owned : {false, true}) {
    std::string out;
    // Both rounds select car 5 and expect it on the screen; only the Car5 entry differs, so the
    // flag checked at the end depends on ownership alone.
    const std::string script = std::string("fresh\n") + (owned ? "pref Car5 int 3\n" : "") +
                               "select plaza 0 5\nlaunch VehicleSelection\nwait 0.5\n"
                               "expect car 5\n";
    const int rc =
        play::RunScriptText(script, TIGHTSPOT_TEST_DIR "/play", "", &out, &app::GameVerbs());
    ASSERT_EQ(rc, 0) << out;
    EXPECT_EQ(VehicleSelection::CarSelection, owned) << (owned ? "owned" : "not owned");
  }
}

}  // namespace
