#pragma once
// The mode-selection screens: scene 3 lists the main modes (Pro, Classic, Plaza, Crane, Tricky
// parking, the traffic-jam puzzle), scene 5 the classic group's entries (Normal, Rush hour,
// Traffic). A mode is open when its unlock key holds 1; a locked one opens after the rewarded
// videos the remote record asks for (counted for this run only), or at once when that count is
// 0. Choosing an open mode sets the mode flags every later scene reads, records the mode's
// name, and goes on to vehicle selection (4) or level selection (6) as the remote skip
// switches say; the puzzle (10) for the traffic-jam mode.
//
// `ModeSelection` (state/selection.h) holds the run's flags; this is the screen that writes
// them. `ModeOrder` places the buttons in the remote order.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/instance_slot.h"
#include "engine/ui.h"
#include "frontend/loading.h"
#include "state/server_game_data.h"

// One mode of the screens, by `modenum` order (1 Pro ... 9 Traffic jam).
struct ModeInfo {
  std::string_view name;       // what the buttons pass: "proPlaza", "rushHour" ...
  std::string_view unlockKey;  // "ProMode", "CRushMode" ...
  int32_t ServerGameData::*remoteCount;
  bool classicGroup;  // on the classic group's screen (scene 5), else on scene 3
  int button;         // its button's index on its screen
  int modenum;
  int modeCount;
  std::string_view congratulation;
  int picture;
};

class ModeSelectionScreen : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<ModeSelectionScreen> instance;

  static constexpr int kModes = 9;
  static constexpr int kModeScene = 3, kVehicleScene = 4, kClassicScene = 5, kLevelScene = 6,
                       kPuzzleScene = 10;
  // The nine modes in `modenum` order.
  static const std::array<ModeInfo, kModes>& Modes();
  static const ModeInfo* FindMode(std::string_view name);
  static const ModeInfo* ModeByNumber(int modenum);

  // Rewarded videos watched in this run toward each mode, and those needed (copied from the
  // remote record), by `modenum` - 1. Not stored: a restart counts from 0 again.
  static std::array<int, kModes> RwdAd_Counter;
  static std::array<int, kModes> OutOfRwdAd_Counter;

  int screenScene = kModeScene;  // 3: the main modes, 5: the classic group
  // The mode buttons of this screen, in button order (6 on scene 3, 3 on scene 5).
  std::vector<eng::Ref<eng::GameObject>> modeButtons;
  // Lock pictures by `modenum` - 1; absent for the modes this screen does not show.
  std::array<eng::Ref<eng::GameObject>, kModes> lockImages;
  std::vector<eng::Ref<eng::Text>> Outof_RwdVideo_UnlockModeText;  // in button order
  std::vector<eng::Ref<eng::Text>> CountAd_Mode_Text;              // in button order
  eng::Ref<eng::GameObject> RewardedPanelPro, NotRewardedPro, ModeIsUnlocked;
  eng::Ref<eng::Text> ModeIsUnlocked_Text;
  eng::Ref<eng::Image> RnderImage_Obj;
  std::array<glm::vec4, kModes> RenderImages{};  // the picture of each mode, by picture index
  // The icon of each mode, by picture index: shown by the picture's child "Icon" when there is one.
  std::array<const char*, kModes> RenderIcons{};
  int modenum = 0;
  bool resetVariables = false;
  eng::Ref<FakeLoading> loadingScreen;
  // The gameplay side's reward-car counters of the Pro and Plaza modes ({pro, plaza}), for the
  // reward-car count rule; without a source the rule leaves "NewCar" alone.
  std::function<std::pair<int, int>()> gameplayAdCounts;
  // Sets the gameplay side's "no car to hand back on restart" flag (Pro and Plaza choices).
  std::function<void()> setRestartWithoutCar;

  void SelectMode(std::string_view name);
  void SelectLockMode(std::string_view name);
  void LockProClick();
  void RewardedYesbtn();
  void unlocklvlByRwd_New();
  void NoUnlockLevelReward();
  void lockImageOff();
  void LockStatus();
  void GetValueFromRC();
  void CheckModeIsLockByRC();
  void SkipVS_Scene(std::string_view name);
  void NextScene();
  void SwitchScene(int sceneIndex);
  void BackButton();
  void Loading();

  // The reward-car count rule: the "NewCar" value choosing Pro (`pro` true) or Plaza writes,
  // given the gameplay counters; none when the rule writes nothing.
  static std::optional<int> RewardCarCount(bool pro, int proCounter, int plazaCounter);

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

 private:
  void ShowOverlay(int sceneIndex);
  bool OnThisScreen(const ModeInfo& m) const { return m.classicGroup == (screenScene == 5); }
};

// Places the mode buttons of a screen in the order the remote record gives.
class ModeOrder : public eng::Behaviour {
 public:
  int screenScene = ModeSelectionScreen::kModeScene;
  eng::Ref<eng::GameObject> ProPlaza, Classic, Plaza, Crane, TrickyPraking, TrafficJam;
  eng::Ref<eng::GameObject> C_Normal, C_Rush, C_Traffic;
  bool useNative = false;
  eng::Ref<eng::GameObject> nativeAd;
  eng::Ref<eng::GameObject> content;

 protected:
  void Start() override;
  void OnDisable() override;
};
