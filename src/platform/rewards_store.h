#pragma once
// Stand-in for the outside rewards store: a store the game shows over itself, where the player
// exchanges what they earned for coins. The game gives it the player's identifier and listens
// for three notifications: the store is ready (shown), the store was exited, and currency was
// exchanged (with the store's report, a JSON text that carries "currencyEarned").
//
// Opening the store posts "ready" to the main thread; when the setting
// "rewardsStore.currencyEarned" holds a number above 0 it then posts an exchange report of that
// many coins ({"userId": "...", "currencyEarned": N}), once per opening; the setting
// "rewardsStore.report" replaces the report text whole (a store that sends something odd).
// Closing posts "exited". Every step is logged. The subscriptions end with the run.

#include <functional>
#include <string>

namespace platform {

class RewardsStore {
 public:
  RewardsStore() = delete;

  static void SetUserId(const std::string& id);
  static const std::string& UserId();

  // One listener each (a later subscription replaces the earlier one; empty unsubscribes).
  static void OnStoreReady(std::function<void()> fn);
  static void OnStoreExit(std::function<void()> fn);
  static void OnCurrencyExchanged(std::function<void(const std::string& report)> fn);

  static void Open();
  static void Close();
  static bool IsOpen();
};

}  // namespace platform
