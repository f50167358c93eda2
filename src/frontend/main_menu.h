#pragma once
// The main menu: its panels (0 main, 1 settings, 2 exit, 4 the loading overlay; one shown at a
// time), the play flow with its optional direct start into the first pro-plaza level, the exit
// panel, the app-open ad, the reward-car offers of the home return and of the consent screen,
// and coins for videos.
//
// The play flow shows the loading overlay at once and picks the next scene 4 seconds later:
// the first pro-plaza level directly while a direct start is due ("PDL" with `Play_DL`, or
// every time with `ST_Play_DL`), else mode selection (scene 3). The overlay loads it when its
// 5 seconds are up.

#include <array>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/instance_slot.h"
#include "engine/routine.h"
#include "engine/ui.h"
#include "frontend/loading.h"
#include "state/reward_car_state.h"

class MainMenu : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<MainMenu> Instance;
  // Rewarded videos watched toward the reward car; the gameplay side reads it as
  // RewardCarState::MainMenuAd_Counter.
  static inline int& Ad_Counter = RewardCarState::MainMenuAd_Counter;

  // Panel indices.
  static constexpr int kMainPanel = 0, kSettingsPanel = 1, kExitPanel = 2, kLoadingPanel = 4,
                       kExtraPanel = 8;
  static constexpr int kModeSelectionScene = 3, kGamePlayScene = 7;

  eng::Ref<eng::GameObject> panelContainer;
  std::vector<eng::Ref<eng::GameObject>> panels;  // its children, collected at entry
  eng::Ref<eng::GameObject> newModePanel;
  eng::Ref<FakeLoading> loadingScreen;
  eng::Ref<eng::Text> TotalScore;
  int Coin = 0;
  eng::Ref<eng::Text> CountAd_Text;
  eng::Ref<eng::Text> OutOfAdCounter_Text;
  int OutOfRwdAd_Counter = 0;
  eng::Ref<eng::Text> UnlockCarHead_Text;
  std::array<eng::Ref<eng::GameObject>, 2> Selected_Car;  // 0 the home offer's car, 1 consent's
  eng::Ref<eng::GameObject> UnlockCar_Panel, UnlockCar_Btn, UnlockCar_Particles, audiolistener;

  // "Play", "Settings", "RateUs", "ExitMain", "Home", "MoreApps", "Quit"; every name plays the
  // button sound, other names only that.
  void btnEvents(std::string_view name);
  void PlayGameDirectly();
  void Exit();
  void ShowAds();
  void ShowRectBanners();
  void UnlockCar_BtnFun();
  void UnlockCarPanel_Close();
  void GetSomeCoins_ByRwdV();
  void AdCoinCash();
  // The play flow (also the timed call after the play interstitial).
  void NextLevel();
  // Shows panel `index` and hides the others; an index with no panel only hides them.
  void EnablePanels(int index);
  bool playFlowRunning() const { return playing_; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

 private:
  eng::Routine PlayFlow();
  void CollectPanels();
  void ShowCoins();
  void OnCarVideo();
  bool playing_ = false;
};
