#pragma once
// The ad-unlocked mode picker: one button per game mode, each open or locked. A locked mode
// opens after the player has watched its number of rewarded videos for it (counted across runs
// under "<Mode>_WA"); its open flag is the one the main mode selection keeps ("CraneMode" ...),
// so a mode opened on either screen is open on both. Choosing an open mode stores it under
// "GameMode", picks the next scene by the remote skip switches and shows the timed loading
// overlay, which then loads that scene.

#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/instance_slot.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "state/selection.h"

// The name of a GameMode value ("CraneMode", "TrickyParkingMode").
std::string_view GameModeName(GameMode mode);
// The preference key of a mode's open flag, shared with the main mode selection. It is the
// mode's name, except that tricky parking's flag there is "TrickyMode".
std::string_view ModeOpenKey(GameMode mode);

class ModeSelectionManager;

// One mode button.
class CheckModeStatus : public eng::Behaviour {
 public:
  GameMode gameMode = GameMode::ProMode;
  std::string prefkey;          // the open flag's key
  std::string watchAdsPrefkey;  // "<Mode>_WA": rewarded videos watched for this mode
  std::string modeName;         // shown: "Crane Mode"
  eng::Ref<eng::Text> modeHeader, totalAdsText, watchedAdsText;
  eng::Ref<eng::GameObject> lockImage;
  int totalAdsToUnlock = 1;
  int watchedAds = 0;
  eng::Ref<eng::Button> button;
  int modePlaceNumber = 0;
  bool isUnlocked = false;

  // "CraneMode" -> "Crane Mode": a space four characters before the end of a word that holds
  // "Mode"; any other word unchanged.
  static std::string AddSpaceInModeName(std::string_view word);

  bool IsOpen() const { return open_; }
  void UnlockMode();
  void PlayMode();
  void UnlockModeWithAds();
  void ModeAdReward();
  void ModeNoAdReward();
  void SetWatchedAdsVal(int value);

 protected:
  void Awake() override;
  void Start() override;

 private:
  void ShowCounts();
  bool open_ = false;
};

// The timed loading overlay: fills its bar, changes its tip every two seconds, and after its
// wait (plus the optional extra second and interstitial) loads the scene.
class NewFakeLoadng : public eng::Behaviour {
 public:
  int sceneIndex = 0;
  float loadSceneTime = 6.0f;
  bool isFakeLoading = false;
  bool isLoadNextScene = false;
  bool showOpenAd = false;
  bool ShowInterOnLoading = false;
  eng::Ref<eng::Image> loadingBar;
  float loadingFillTime = 6.0f;
  eng::Ease easeType = eng::Ease::OutQuad;
  eng::Ref<eng::Text> loadingText;
  std::vector<std::string> loadingTips;
  float localtime = 2.0f;
  int tipsCount = 0;

  void ShowTextTips();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  eng::Routine Loader();
  eng::RoutineId loader_ = 0;
  eng::Tween fill_;
};

// The picker screen.
class ModeSelectionManager : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<ModeSelectionManager> Instance;

  GameMode gameMode = GameMode::ProMode;
  eng::Ref<eng::GameObject> gameModesParent;
  std::vector<eng::Ref<CheckModeStatus>> gameModesList;
  eng::Ref<eng::GameObject> adNotAvaiablePanel;
  eng::Ref<NewFakeLoadng> loading;
  int totalModes = 0;

  void SelectMode(GameMode mode);
  void LoadNextScene();
  void BackButtonClick();
  void OpenAdNotAvailablePanel();
  void CloseAdNotAvailablePanel();

 protected:
  void Awake() override;
  void Start() override;
};

// An empty marker component.
class LevelData : public eng::Behaviour {};
