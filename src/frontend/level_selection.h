#pragma once
// The level-selection screen: the chosen driving mode's levels as a row of buttons, open or
// locked from the mode's progress key ("Mission_<n>_Levels": the highest open level index). An
// open level starts its gameplay scene through the loading overlay; a locked one can be played
// once after a rewarded video (nothing is stored: it is locked again next time); the back button
// returns to the menu the player came from. The choice travels in the static LevelSelection
// fields (state/selection.h); this screen class is LevelSelectionScreen so that it does not
// clash with them.
//
// Each level button has four marks, by child position: 0 the lock, 1 the number (not touched),
// 2 the second lock, 3 the open mark.

#include "engine/audio.h"
#include "engine/component.h"
#include "engine/instance_slot.h"
#include "frontend/mode_picker.h"

class LevelSelectionScreen : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<LevelSelectionScreen> instance;
  static constexpr int kButtons = 50;
  static constexpr float kSlidingTime = 8.0f;
  static constexpr float kSceneChoiceDelay = 3.0f;

  eng::Ref<eng::GameObject> content;  // child i: the button of level index i
  eng::Ref<NewFakeLoadng> loadingScreen;
  eng::Ref<eng::GameObject> RewardedPanel, RewardedVideoNotAvailable;
  eng::Ref<eng::AudioListener> audioListener;
  bool useNativeAd = false;
  eng::Ref<eng::GameObject> nativeAd;
  int nativeAdIndex = 3;

  void unlockLevel();
  void Play(int val);
  void NextLevel();
  void RewardedYesBtn();
  void playNextScene();
  void NoRewardNextScene();
  void ShowRewardedPanel();
  void RewardedNoBtn();
  void NoRwdavailable();
  void showRewardedVideo();
  void Back();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  // The highest open level index of the chosen mode, kept within its levels.
  int ReadOpenIndex() const;
  void SetTargetScene(bool rewarded);
  void ShowLoading();
};
