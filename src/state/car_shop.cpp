/*
 * Works the coin and ownership rules directly on the stored preferences and keeps no copy in
 * memory, so each call starts from what is stored at that moment. BuyCar only builds the key;
 * BuyItem then tests price, ownership and balance in that order and writes last. The two first-run
 * grants share one flag, so whichever runs first shuts the other out. A test drive is offered when
 * a switch in the remote record and a stored mark per car both allow it.
 */
#include "state/car_shop.h"

#include <limits>

#include "engine/log.h"
#include "engine/prefs.h"
#include "state/global_prefs.h"
#include "state/server_game_data.h"

namespace shop {

namespace {

constexpr std::string_view kCoins = "Coins";
constexpr std::string_view kFirstRun = "FirstRun";
// Valid indices are 0 to 11. RemoteTestDriveSwitch also ends at 11, so a longer list needs new
// cases there too.
constexpr int kPlayerCars = 12;

// Adds in 64 bits, where two 32-bit values cannot overflow, then clamps: 2147483647 + 1 stays
// 2147483647.
int32_t SaturatingAdd(int32_t a, int32_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

}  // namespace

int32_t Coins() {
  return eng::PlayerPrefs::GetInt(kCoins);
}

int32_t AddCoins(int32_t amount) {
  const int32_t balance = SaturatingAdd(Coins(), amount);
  eng::PlayerPrefs::SetInt(kCoins, balance);
  return balance;
}

BuyResult BuyItem(std::string_view ownKey, int32_t price) {
  if (price < 0) {
    eng::Log::Error("[Shop] '{}' has a negative price {}: not sold", ownKey, price);
    return BuyResult::BadPrice;
  }
  // Tested before the balance, so an owned item reports AlreadyOwned even when the player could
  // not pay for it.
  if (eng::PlayerPrefs::GetInt(ownKey) == GlobalPrefs::kCarOwned) return BuyResult::AlreadyOwned;
  const int32_t balance = Coins();
  if (balance < price) return BuyResult::NoCash;
  // Here 0 <= price <= balance, so the difference neither overflows nor drops below zero; a
  // balance of 500 and a price of 500 leave 0.
  eng::PlayerPrefs::SetIntsTogether({{ownKey, GlobalPrefs::kCarOwned}, {kCoins, balance - price}});
  eng::Log::Info("[Shop] bought '{}' for {} coins, {} left", ownKey, price, balance - price);
  return BuyResult::Bought;
}

BuyResult BuyCar(int index, int32_t price) {
  return BuyItem(GlobalPrefs::Key("Car", index), price);
}

bool GrantFirstRunCar() {
  if (eng::PlayerPrefs::GetInt(kFirstRun) == GlobalPrefs::kCarOwned) return false;
  eng::PlayerPrefs::SetIntsTogether(
      {{"Car0", GlobalPrefs::kCarOwned}, {kFirstRun, GlobalPrefs::kCarOwned}});
  return true;
}

// Returns false once GrantFirstRunCar has set the flag, and then "Player0" and "Truck0" are not
// granted here.
bool GrantFirstRunItems() {
  if (eng::PlayerPrefs::GetInt(kFirstRun) == GlobalPrefs::kCarOwned) return false;
  eng::PlayerPrefs::SetIntsTogether({{"Car0", GlobalPrefs::kCarOwned},
                                     {"Player0", GlobalPrefs::kCarOwned},
                                     {"Truck0", GlobalPrefs::kCarOwned},
                                     {kFirstRun, GlobalPrefs::kCarOwned}});
  return true;
}

void GrantCar(int index) {
  eng::PlayerPrefs::SetInt(GlobalPrefs::Key("Car", index), GlobalPrefs::kCarOwned);
}

// Keys count cars from 1 while indices count from 0: index 4 gives "TestDriveCar5", in step with
// the switch TestDriveCar_5.
std::string TestDriveKey(int index) {
  return GlobalPrefs::Key("TestDriveCar", index + 1);
}

int32_t RemoteTestDriveSwitch(const ServerGameData& r, int index) {
  switch (index) {
    case 1:
      return r.TestDriveCar_2;
    case 2:
      return r.TestDriveCar_3;
    case 3:
      return r.TestDriveCar_4;
    case 4:
      return r.TestDriveCar_5;
    case 5:
      return r.TestDriveCar_6;
    case 6:
      return r.TestDriveCar_7;
    case 7:
      return r.TestDriveCar_8;
    case 8:
      return r.TestDriveCar_9;
    case 9:
      return r.TestDriveCar_10;
    case 10:
      return r.TestDriveCar_11;
    case 11:
      return r.TestDriveCar_12;
    default:
      return 0;
  }
}

bool TestDriveAvailable(int index, const ServerGameData* remote) {
  if (index < 1 || index >= kPlayerCars || !remote) return false;
  return RemoteTestDriveSwitch(*remote, index) >= 1 &&
         eng::PlayerPrefs::GetInt(TestDriveKey(index)) == 0;
}

void MarkTestDriveUsed(int index) {
  // Without this guard index 0 would write "TestDriveCar1", a key that belongs to no offered test
  // drive.
  if (index < 1 || index >= kPlayerCars) return;
  eng::PlayerPrefs::SetInt(TestDriveKey(index), 1);
}

}  // namespace shop
