#pragma once
// The coin balance and what it buys: the rules every screen that sells or pays follows.
//
// The balance lives under "Coins". Every change reads the stored value, adds or subtracts and
// writes the result at once, so two screens (or two rewards in one frame) never work from a
// stale copy. A purchase writes the item's ownership and the lower balance together through one
// commit of the store: a game killed at any moment has either bought the item and paid for it,
// or done neither.

#include <cstdint>
#include <string>
#include <string_view>

class ServerGameData;

namespace shop {

// The stored balance ("Coins", 0 when absent).
int32_t Coins();
// Adds `amount` (negative: takes it) to the stored balance, writes it and returns it. The sum
// stays within the integer range instead of wrapping.
int32_t AddCoins(int32_t amount);

enum class BuyResult {
  Bought,        // the item is owned and the price was taken
  NoCash,        // the balance is below the price: nothing changed
  AlreadyOwned,  // the item was owned before: nothing changed, no coins taken
  BadPrice,      // a negative price: nothing changed
};

// Buys the item whose ownership key is `ownKey` ("Car5", "Player2", "Truck1"; owned at 3) for
// `price` coins.
BuyResult BuyItem(std::string_view ownKey, int32_t price);
// Buys car `index` ("Car<index>").
BuyResult BuyCar(int index, int32_t price);

// First-run ownership: when "FirstRun" is not 3, car 0 becomes owned and "FirstRun" 3 (in one
// commit). Returns whether it wrote anything.
bool GrantFirstRunCar();
// The alternative browser's first run: car, character and truck 0 owned, "FirstRun" 3.
bool GrantFirstRunItems();
// Marks car `index` owned (a reward, an ad unlock) without touching the balance.
void GrantCar(int index);

// "TestDriveCar<index + 1>": 1 once the test drive of car `index` (1 to 11) was used.
std::string TestDriveKey(int index);
// The remote switch TestDriveCar_<index + 1> of car `index` (1 to 11); 0 for any other index.
int32_t RemoteTestDriveSwitch(const ServerGameData& remote, int index);
// Car `index` offers a test drive now: 1 to 11, its remote switch at least 1 and its test drive
// not yet used. Car 0 and indices outside the list never do; no remote record counts as off.
bool TestDriveAvailable(int index, const ServerGameData* remote);
// Uses up the test drive of car `index` (1 to 11; other indices write nothing).
void MarkTestDriveUsed(int index);

}  // namespace shop
