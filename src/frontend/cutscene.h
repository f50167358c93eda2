#pragma once
// The intro cutscene (scene 1): a video of 65 seconds, then the main menu through a timed
// loading overlay. From the second showing on a skip button lets the player leave early: free
// (with an optional interstitial) or for a rewarded video after a countdown, as the remote
// record says. `CutscenePlayOnOff` runs the scene; `PlayPauseVideo` wraps its video player.

#include "engine/component.h"
#include "engine/instance_slot.h"
#include "engine/routine.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "engine/video.h"

// The scene's loading overlay: shown, it fills its bar over `slidingTime` seconds and then,
// with `nextSceneLoad`, asks for `sceneIndex` (read when the wait ends, so it may be set after
// the overlay is shown).
class CutsceneLoader : public eng::Behaviour {
 public:
  float slidingTime = 5.0f;
  bool nextSceneLoad = false;
  int sceneIndex = 2;
  eng::Ref<eng::Slider> LoadingSlider;

 protected:
  void OnEnable() override;

 private:
  eng::Routine Load();
};

class PlayPauseVideo : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<PlayPauseVideo> Instance;
  eng::Ref<eng::VideoPlayer> video;

  void PlayVideo();
  void PauseVideo();

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  bool duplicate_ = false;
};

class CutscenePlayOnOff : public eng::Behaviour {
 public:
  static constexpr float kLength = 65.0f;  // seconds, whatever the video's own length
  static constexpr int kMainMenu = 2;

  eng::Ref<CutsceneLoader> Loader;
  bool SkipPressed = false;
  eng::Ref<eng::GameObject> SkipButton;  // its button, image and attention tween; child 2 a mark
  eng::Ref<eng::GameObject> SkipRewardedPanel;
  eng::Ref<eng::GameObject> RewardedVideoNotAvailable;
  eng::Ref<eng::Text> RewardAdTimer_Text;
  int RewardAdTimer = 10;

  void SkipButtonFunction();
  void RwdSkipBtn_Yes();
  void RwdSkipBtn_No();
  void AdReward();
  void NoCutSceneRewardedVideo();
  void RwdVideoNotAvail_Nobtn();
  void NextScene();

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  eng::Routine CutsceneRoutine();
  eng::Routine Countdown();
  eng::Routine SkipRoutine();
  void ShowLoader();
  eng::Button* skipButton() const;
  eng::Tween attention_;
  bool ended_ = false;
};
