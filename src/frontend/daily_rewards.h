#pragma once
// The seven-day reward calendar: a panel of day tiles in a menu scene. A day becomes claimable
// 23 hours after the previous claim (the first one at once, on the very first run); its tile
// pays coins or an unlock value into the store; after day 7 the calendar starts again at day 1.
// There is no streak: a late visit finds the next day waiting, nothing skipped and nothing lost.
// The panel opens by itself on the very first run and whenever a reward waits at start.
//
// The wait is measured on platform::WallClock against the stored moment "LAST_DATE" (UTC text).
// A clock set back only makes the wait longer (the stored moment stays where it is), and every
// unlock makes exactly one tile claimable, every claim pays one claimable tile once, so moving
// the device date can never pay a day twice. A claim, its payout and the new wait are written
// in one call, so they reach the store in the same frame's commit.

#include <glm/glm.hpp>

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/instance_slot.h"
#include "engine/particles.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "platform/wall_clock.h"

enum class RewardType { Coins = 0, Spin, RobotSkin, CarSkin, Gun, Sword, Special };

struct Reward {
  RewardType Type = RewardType::Coins;
  std::string prefID;      // the preference key the reward acts on
  std::string rewardIcon;  // sprite name for the tile's icon (empty: the icon's own colour)
  std::string bottomText;  // shown on the tile
  int Amount = 0;
};

class RewardsDatabase {
 public:
  std::vector<Reward> rewards;
  int rewardsCount() const { return static_cast<int>(rewards.size()); }
  // The entry at `index`; null (and an error in the log) outside the table.
  const Reward* GetReward(int index) const;
  // The shipped calendar: six coin days and a car with coins on day 7.
  static const RewardsDatabase& Default();
};

class DailyRewardsManager;

// One day tile: locked (0), claimable (1) or claimed (-1) under its day key.
class DayReward : public eng::Behaviour {
 public:
  eng::Ref<eng::Text> dayText;
  eng::Ref<eng::Image> iconImage;
  eng::Ref<eng::Image> bottomBG;
  glm::vec4 normalSprite{0.22f, 0.25f, 0.33f, 1.0f};    // bottomBG while locked or claimed
  glm::vec4 unlockedSprite{0.95f, 0.68f, 0.16f, 1.0f};  // bottomBG while claimable
  eng::Ref<eng::GameObject> tickImage;
  eng::Ref<eng::GameObject> shine;
  eng::Ref<eng::Text> amountText;
  std::string prefKey;
  eng::Ref<eng::Button> claimButton;
  float finalValue = 1.05f;
  float tweenTime = 0.35f;
  eng::Ease easeType = eng::Ease::Linear;
  eng::Tween scaleTween;
  int index = 0;  // the tile's place in the calendar

  // Restores the tile from its key: 1 claimable, -1 ticked, anything else locked.
  void CheckStatus();
  void UnlockReward();
  // Claims the tile when it is claimable (a locked or claimed tile pays nothing).
  void CollectReward();
  void ResetReward();
  void StartAnim();
  void StopAnim();
  int State() const;

 private:
  void ShowLocked();
};

class DailyRewardsManager : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<DailyRewardsManager> Instance;

  static constexpr const char* dayKeyPrefix = "DAY_ID";
  static constexpr const char* dayKeySufix = "PREF_KEY";
  static constexpr const char* firstTimePref = "FIRST_TIME_REWARD";
  static constexpr const char* lastDatePref = "LAST_DATE";
  static constexpr const char* currentDayPref = "CURRENT_DAY";
  static constexpr const char* lastRewardNotCollectedPref = "LAST_REWARD_COLLECTED";
  static constexpr int kDays = 7;  // the calendar wraps after this many days

  eng::Ref<eng::Text> coinsText;
  eng::Ref<eng::GameObject> rewardsCanvas;
  eng::Ref<eng::Text> timerTerxt;
  // A burst of coins over the panel on every claim; its object (the panel's glow) shows with it
  // and hides when the last coin has fallen.
  eng::Ref<eng::ParticleSystem> coinParticles;
  std::vector<eng::Ref<DayReward>> daysList;
  const RewardsDatabase* rewardsDB = &RewardsDatabase::Default();
  int timeInHours = 23;
  bool stopTimer = false;
  int currentDay = 0;
  std::string remainingTimeString;
  int rewardIndex = 0;
  platform::WallClock::TimePoint lastDate{};  // when the next day unlocks

  // "DAY_ID_<i>_PREF_KEY"
  static std::string DayKey(int i);

  void OnOpenButtonClick();
  void OnCloseButtonClick();
  void OnClaimButtonClick();
  void UnlockDayReward();
  int GetCurrentRewardDay();
  void SetNextRewardDay();
  void SetNewTime();
  void GetTime();
  // lastDate - now (negative once it has passed).
  std::chrono::seconds GetRemainingTime() const;
  void ResetAllDays();
  void StartTimer();
  // "hh:mm:ss" (hours past 99 keep all their digits); negative reads as zero.
  static std::string FormatRemaining(std::chrono::seconds s);

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;

 private:
  void SetDaysScriptData();
  eng::Routine StartFlow();
  eng::Routine Countdown();
  void ShowCoins();
  void SetTimerText(const std::string& text);
  eng::RoutineId timer_ = 0;
};
