/*
 * Runs a reward calendar whose lasting state lives in player preferences: one key per tile, the
 * next day to unlock, the moment the wait ends and a flag for a reward that still waits. The
 * manager numbers and restores the tiles in Awake, then Start loads the stored moment and begins a
 * once-a-second countdown. When the wait is over, the countdown unlocks one tile and ends. A press
 * on that tile hands its index to the manager, which pays the matching table entry, stores a new
 * moment and starts the countdown again.
 */
#include "frontend/daily_rewards.h"

#include <fmt/format.h>

#include <climits>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"

namespace {

constexpr const char* kCollectText = "Collect Reward";

int32_t AddSaturating(int32_t a, int32_t b) {
  // The sum is taken in 64 bits, since overflow of a signed 32-bit sum is undefined: 2147483600 +
  // 100 gives 2147483700, which is cut to 2147483647.
  const long long sum = static_cast<long long>(a) + b;
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(sum);
}

}  // namespace

// --- RewardsDatabase ---

const Reward* RewardsDatabase::GetReward(int index) const {
  if (index < 0 || index >= rewardsCount()) {
    eng::Log::Error("[DailyRewards] no reward {} (the table has {})", index, rewardsCount());
    return nullptr;
  }
  return &rewards[static_cast<size_t>(index)];
}

const RewardsDatabase& RewardsDatabase::Default() {
  // Built on the first call and kept until the program ends. An entry's position is its day: index
  // 0 belongs to tile 0.
  static const RewardsDatabase db = [] {
    RewardsDatabase d;
    d.rewards = {
        {RewardType::Coins, "Coins", "", "100", 100},
        {RewardType::Coins, "Coins", "", "200", 200},
        {RewardType::Coins, "Coins", "", "300", 300},
        {RewardType::Coins, "Coins", "", "500", 500},
        {RewardType::Coins, "Coins", "", "750", 750},
        {RewardType::Coins, "Coins", "", "1000", 1000},
        // Day 7: the fifth car (owned: "Car4" = 3) and 1500 coins.
        {RewardType::Special, "Car4", "", "CAR + 1500", 1500},
    };
    return d;
  }();
  return db;
}

// --- DayReward ---

int DayReward::State() const {
  return eng::PlayerPrefs::GetInt(prefKey);
}

void DayReward::CheckStatus() {
  const int state = State();
  if (state == 1) {
    // Goes through the full unlock, since the press handler and the pulse are not stored and have
    // to be set up again after a restart.
    UnlockReward();
  } else if (state == -1) {
    ShowLocked();
    if (auto* t = tickImage.get()) t->SetActive(true);
  } else {
    if (state != 0)
      eng::Log::Warn("[DailyRewards] preference \"{}\" holds {}, not 0, 1 or -1: the day is locked",
                     prefKey, state);
    ShowLocked();
  }
}

void DayReward::ShowLocked() {
  if (auto* b = claimButton.get()) b->interactable = false;
  if (auto* s = shine.get()) s->SetActive(false);
  if (auto* bg = bottomBG.get()) bg->color = normalSprite;
  if (auto* t = tickImage.get()) t->SetActive(false);
}

void DayReward::UnlockReward() {
  eng::PlayerPrefs::SetInt(prefKey, 1);
  if (auto* b = claimButton.get()) {
    b->interactable = true;
    // A tile can be unlocked more than once, in Awake and again after the calendar wraps; clearing
    // first keeps one handler per press.
    b->onClick.RemoveAll();
    b->onClick.Add([this] { CollectReward(); }, "CollectReward");
  }
  if (auto* s = shine.get()) s->SetActive(true);
  if (auto* bg = bottomBG.get()) bg->color = unlockedSprite;
  if (auto* t = tickImage.get()) t->SetActive(false);
  StartAnim();
}

void DayReward::CollectReward() {
  // Only a claimable tile pays: a second press in the same frame, or a press on a tile that
  // was restored as claimed, does nothing.
  if (State() != 1) return;
  auto* mgr = DailyRewardsManager::Instance.Required();
  if (!mgr) return;
  // OnClaimButtonClick takes no argument and reads rewardIndex, so the index has to be set first.
  mgr->rewardIndex = index;
  mgr->OnClaimButtonClick();
  if (auto* b = claimButton.get()) b->interactable = false;
  if (auto* t = tickImage.get()) t->SetActive(true);
  if (auto* s = shine.get()) s->SetActive(false);
  // From here State() is no longer 1, which is what turns a further press away.
  eng::PlayerPrefs::SetInt(prefKey, -1);
  if (auto* bg = bottomBG.get()) bg->color = normalSprite;
  StopAnim();
}

void DayReward::ResetReward() {
  eng::PlayerPrefs::SetInt(prefKey, 0);
  StopAnim();
  ShowLocked();
}

void DayReward::StartAnim() {
  // Stopping the old tween and returning to scale 1 gives the pulse a fixed start: with the
  // defaults it swings between 1 and 1.05, 0.35 s each way, until StopAnim replaces it.
  scaleTween.Stop();
  gameObject()->transform.localScale = glm::vec3(1.0f);
  scaleTween = eng::Tween::Scale(gameObject(), finalValue, tweenTime)
                   .SetEase(easeType)
                   .SetLoops(-1, eng::LoopType::PingPong)
                   .SetRealTime();
}

void DayReward::StopAnim() {
  scaleTween.Stop();
  scaleTween = eng::Tween::Scale(gameObject(), 1.0f, 0.1f).SetRealTime();
}

// --- DailyRewardsManager ---

std::string DailyRewardsManager::DayKey(int i) {
  return fmt::format("{}_{}_{}", dayKeyPrefix, i, dayKeySufix);
}

void DailyRewardsManager::Awake() {
  Instance.Register(this);
  SetDaysScriptData();
  ShowCoins();
}

void DailyRewardsManager::SetDaysScriptData() {
  for (size_t i = 0; i < daysList.size(); ++i) {
    DayReward* day = daysList[i].get();
    if (!day) continue;
    day->index = static_cast<int>(i);
    day->prefKey = DayKey(static_cast<int>(i));
    if (auto* t = day->dayText.get()) t->text = fmt::format("DAY {}", i + 1);
    if (const Reward* r = rewardsDB->GetReward(static_cast<int>(i))) {
      if (auto* icon = day->iconImage.get(); icon && !r->rewardIcon.empty())
        icon->sprite = r->rewardIcon;
      if (auto* a = day->amountText.get()) a->text = r->bottomText;
    }
    // Comes after prefKey is set, as CheckStatus reads the tile's state through that key.
    day->CheckStatus();
  }
}

void DailyRewardsManager::Start() {
  StartRoutine(StartFlow());
}

void DailyRewardsManager::OnDisable() {
  // The countdown can stop at any moment without losing time, since it measures against lastDate
  // and keeps no running total.
  StopRoutine(timer_);
  timer_ = 0;
}

eng::Routine DailyRewardsManager::StartFlow() {
  if (eng::PlayerPrefs::GetInt(firstTimePref) == 0) {
    eng::PlayerPrefs::SetInt(firstTimePref, 1);
    UnlockDayReward();
    OnOpenButtonClick();
  }
  GetTime();
  // GetTime has to come first, as Countdown works from lastDate. On the very first run
  // UnlockDayReward has set stopTimer, so this countdown ends without a tick.
  StartTimer();
  co_await eng::WaitForSecondsRealtime(1.5);
  if (eng::PlayerPrefs::GetInt(lastRewardNotCollectedPref) == 1) {
    SetTimerText(kCollectText);
    OnOpenButtonClick();
  }
}

void DailyRewardsManager::OnOpenButtonClick() {
  if (auto* c = rewardsCanvas.get()) c->SetActive(true);
  ShowCoins();
}

void DailyRewardsManager::OnCloseButtonClick() {
  if (auto* c = rewardsCanvas.get()) c->SetActive(false);
}

void DailyRewardsManager::OnClaimButtonClick() {
  const Reward* r = rewardsDB->GetReward(rewardIndex);
  if (!r) return;
  if (eng::ParticleSystem* fx = coinParticles.get()) {
    eng::GameObject* p = fx->gameObject();
    p->SetActive(true);
    fx->Play();
    p->transform.localScale = glm::vec3(0.3f);
    eng::Tween::Scale(p, 1.0f, 0.6f).SetEase(eng::Ease::OutBack).SetRealTime();
  }
  switch (r->Type) {
    case RewardType::Coins:
      eng::PlayerPrefs::SetInt(r->prefID,
                               AddSaturating(eng::PlayerPrefs::GetInt(r->prefID), r->Amount));
      ShowCoins();
      break;
    case RewardType::RobotSkin:
      eng::PlayerPrefs::SetInt(r->prefID, 5);
      break;
    case RewardType::CarSkin:
      eng::PlayerPrefs::SetInt(r->prefID, r->Amount);
      break;
    case RewardType::Special:
      eng::PlayerPrefs::SetInt(r->prefID, 3);
      eng::PlayerPrefs::SetInt("Coins",
                               AddSaturating(eng::PlayerPrefs::GetInt("Coins"), r->Amount));
      eng::PlayerPrefs::SetInt("Car4", 3);
      ShowCoins();
      break;
    case RewardType::Spin:
    case RewardType::Gun:
    case RewardType::Sword:
      break;
  }
  eng::Log::Info("[DailyRewards] day {} claimed", rewardIndex + 1);
  // The order matters: Countdown ends at once while this flag is 1 or stopTimer is true, so both
  // are cleared, and the new moment stored, before StartTimer.
  eng::PlayerPrefs::SetInt(lastRewardNotCollectedPref, 0);
  SetNewTime();
  // Reads the new moment back from the store, so the countdown runs on the value a restart would
  // find.
  GetTime();
  stopTimer = false;
  StartTimer();
}

void DailyRewardsManager::UnlockDayReward() {
  SetTimerText(kCollectText);
  eng::PlayerPrefs::SetInt(lastRewardNotCollectedPref, 1);
  stopTimer = true;
  // This call also wraps the calendar when needed, which resets the tiles, so it has to run before
  // the tile is unlocked.
  const int day = GetCurrentRewardDay();
  if (day < static_cast<int>(daysList.size()) && daysList[static_cast<size_t>(day)]) {
    daysList[static_cast<size_t>(day)]->UnlockReward();
  } else {
    eng::Log::Error("[DailyRewards] no tile for day {} (the panel has {})", day + 1,
                    daysList.size());
  }
  // The day moves on at the unlock, not at the claim: on the first run tile 0 opens and 1 is
  // stored. The waiting flag keeps Countdown from opening tile 1 before tile 0 is claimed.
  SetNextRewardDay();
}

// Returns a day from 0 to 6 and leaves it in currentDay. A stored 7 means the last day has been
// unlocked; the reset waits until the next unlock, so the ticks stay visible during the wait after
// day 7.
int DailyRewardsManager::GetCurrentRewardDay() {
  currentDay = eng::PlayerPrefs::GetInt(currentDayPref);
  if (currentDay >= 0 && currentDay < kDays) return currentDay;
  if (currentDay < 0)
    eng::Log::Warn("[DailyRewards] preference \"{}\" holds {}: the calendar starts again",
                   currentDayPref, currentDay);
  currentDay = 0;
  eng::PlayerPrefs::SetInt(currentDayPref, 0);
  ResetAllDays();
  return 0;
}

void DailyRewardsManager::SetNextRewardDay() {
  ++currentDay;
  eng::PlayerPrefs::SetInt(currentDayPref, currentDay);
}

void DailyRewardsManager::SetNewTime() {
  // A claim at 10:00 with the default 23 hours stores 09:00 of the next day.
  lastDate = platform::WallClock::Now() + std::chrono::hours(timeInHours);
  eng::PlayerPrefs::SetString(lastDatePref, platform::WallClock::Format(lastDate));
}

void DailyRewardsManager::GetTime() {
  const std::string text = eng::PlayerPrefs::GetString(lastDatePref);
  if (text.empty()) {
    // Nothing claimed yet: the first tick unlocks.
    lastDate = platform::WallClock::TimePoint{};
    return;
  }
  if (!platform::WallClock::Parse(text, &lastDate)) {
    // A moment that cannot be read is not taken as passed (that would pay again): the wait
    // starts over from now.
    eng::Log::Warn(
        "[DailyRewards] preference \"{}\" holds \"{}\", not a date: the wait starts "
        "again",
        lastDatePref, text);
    SetNewTime();
  }
}

std::chrono::seconds DailyRewardsManager::GetRemainingTime() const {
  return lastDate - platform::WallClock::Now();
}

void DailyRewardsManager::ResetAllDays() {
  for (auto& d : daysList)
    if (auto* day = d.get()) day->ResetReward();
}

void DailyRewardsManager::StartTimer() {
  StopRoutine(timer_);
  timer_ = StartRoutine(Countdown());
}

eng::Routine DailyRewardsManager::Countdown() {
  auto remaining = GetRemainingTime();
  while (!stopTimer) {
    if (eng::PlayerPrefs::GetInt(lastRewardNotCollectedPref) == 1) {
      // A reward already waits (also when the clock was set back since it unlocked).
      SetTimerText(kCollectText);
      co_return;
    }
    // The test uses the value from the previous tick, while the text shows a fresh one. When the
    // fresh value reaches 0, the text reads 00:00:00 for a second and the next tick unlocks.
    if (remaining.count() > 0) {
      remaining = GetRemainingTime();
      remainingTimeString = FormatRemaining(remaining);
      SetTimerText(remainingTimeString);
    } else {
      UnlockDayReward();
      co_return;
    }
    co_await eng::WaitForSecondsRealtime(1.0);
  }
}

std::string DailyRewardsManager::FormatRemaining(std::chrono::seconds s) {
  long long t = s.count() < 0 ? 0 : s.count();
  // For 82799 s the parts are 82799 / 3600 = 22, 1379 % 60 = 59 and 82799 % 60 = 59, which reads
  // 22:59:59.
  return fmt::format("{:02}:{:02}:{:02}", t / 3600, (t / 60) % 60, t % 60);
}

void DailyRewardsManager::ShowCoins() {
  if (auto* t = coinsText.get()) t->text = std::to_string(eng::PlayerPrefs::GetInt("Coins"));
}

void DailyRewardsManager::SetTimerText(const std::string& text) {
  if (auto* t = timerTerxt.get()) t->text = text;
}
