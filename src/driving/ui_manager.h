#pragma once
// The driving HUD (content/ui/gameplay_hud.json): the numbered panels, the clock text, the
// health bar and the crane slider, and every named button routed through btnEvent. The rules of
// each button, its interstitial and its scene load are driving/model/hud_rules.h; this class
// shows panels, calls the controller and starts the loads.

#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/instance_slot.h"
#include "engine/object.h"

namespace eng {
class GameObject;
class Text;
class Image;
class Slider;
}  // namespace eng

namespace driving {

class UIManager : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<UIManager> Instance;
  // Set by a restart of level index 2; the reloaded level resets the truck camera once.
  static bool startedFromRestart;

  std::vector<eng::Ref<eng::GameObject>> panels;  // by panel number; an empty slot is no panel
  eng::Ref<eng::Text> gamePlayTimer;
  eng::Ref<eng::Image> healthFillImage;
  eng::Ref<eng::GameObject> messageText;  // the reverse bay's warning
  eng::Ref<eng::Slider> craneSlider;
  eng::Ref<eng::GameObject> craneSliderTutorial;
  eng::Ref<eng::GameObject> carControls;  // the driving controls (hidden in a crane task)
  eng::Ref<eng::GameObject> policeSirenButton;
  eng::Ref<eng::GameObject> MinimapCanvas;
  eng::Ref<eng::GameObject> RespawnBtn;
  eng::Ref<eng::GameObject> LaodingScreen;
  eng::Ref<eng::GameObject> VehicleParentObject;
  eng::Ref<eng::GameObject> RateUsPanel;
  eng::Ref<eng::Text> ObjectiveText;
  eng::Ref<eng::Text> TaskObjective;
  // The pro-plaza stars: four images (0 and 2 empty, 1 and 3 filled) under their holder.
  std::vector<eng::Ref<eng::GameObject>> Stars;
  eng::Ref<eng::GameObject> StarsHolder;
  // The boss levels' panel (shown for a moment when one opens), the pro-plaza top bar that a
  // boss level hides, and the boss level's own top line (content/ui/boss_hud.json).
  eng::Ref<eng::GameObject> BossPanel, TopAreaFboss, BossTopArea;
  eng::Ref<eng::Text> BossLevelText;
  std::vector<std::string> objectives;  // per level number
  std::string currentModeName = "PlazaMode";
  bool nextbtnclick = false;
  // The reward-car and god-mode offers' texts and picture (content/ui/gameplay_rewards.json).
  eng::Ref<eng::Text> CountAd_Text, OutOfCountAd_Text, UnlockCarHead_Text;
  eng::Ref<eng::Text> CountAdGM_Text, OutOfCountAdGM_Text, RwdGadge_Heading, RwdGadge_Dispt;
  eng::Ref<eng::Image> RnderImage_Obj;
  std::vector<std::string> RenderImages;  // sprite names; the god-mode offer shows the first
  // The coin reward's panels (part of the coins screen: absent until it is built).
  eng::Ref<eng::GameObject> RewardedPanel, NotRewardedVideo;
  bool showProfileMessage = false;
  int GetCoinBtn_Count = 0;

  void activatingPanels(int panel);
  void disablePanels(int panel);
  // The panel shown now (the first active one), or -1.
  int shownPanel() const;
  void setGamePlayTimer(float seconds);
  void ResetHealth();
  void enableControls(bool crane);
  void setCraneSliderValue(float value);
  void ObjectivePanelOpen();
  void ObjectivePanelClose();
  void timer();
  void btnEvent(std::string_view name);
  void ShowRectBanners();
  void HideRectBanner();

  // The completion and fail panels' buttons.
  void LevelEndHomeButton();
  void LevelEndRestartButton();

  // The reward-car offer's buttons and the not-available notice's close; the god-mode decline.
  void UnlockCar_btnFun_InUIManager();
  void UnlockCarPanel_Close_InUIManager();
  void UnlockCarPanel_Close_RwdVideoNotAvailable();
  void UnlockGdgtPanelOff();

  void PauseData();
  void RestartData();
  void LevelEndRestartData();
  void HomeBtnData();
  void NextBtnData();
  // A scene load after `delay` game seconds (kReloadScene: the active scene again). A scene that
  // is not in this build is logged and the game stays where it is.
  void LoadScene(int scene, float delay);
  // The test drive's return button: the vehicle silenced, an interstitial where allowed, then
  // DriveDone() (the minimap off, vehicle selection after kDriveDoneDelay).
  void ReturnToVS();
  void DriveDone();

  // The other buttons of the driving HUD, each called by its operation name.
  void SkipLevel();       // the reward of the "SkipLevel" video
  void RespawnVehicle();  // moves the car aside
  void ShowPorfileOption();
  void CloseProfileOption();
  void CashReward();  // the reward of the "RewardedYes" video
  void NoCashReward();
  void AdCoinCash();  // 500 coins and the god-mode panel
  void GetCoinBtnCounter(int count) { GetCoinBtn_Count = count; }
  void SwitchPoliceLights();
  void PlayHorn();
  void CPLink();
  // The HUD's operations a layout button may name besides btnEvent.
  static const std::vector<std::string>& ButtonOperations();

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;

 private:
  void StartLevelFromHud(bool fromButton);
  // The interstitial rule of a leaving button, then its data operation (at once or after the ad).
  void RunPlacement(int placement);
  void GoHome(int placement);
  void Restart(bool fromLevelEnd);
  // Shows panel p when this HUD has it; a panel of a screen not built yet (coins, profile,
  // gadgets) is logged and the HUD stays as it is, rather than hiding every panel.
  bool OpenPanelIfThere(int p);
  void NextMode();
  void OpenStorePage(std::string_view key);  // the settings key of the address
  // Both restart buttons of a boss level: a short wait, the interstitial rule, then BossRestart.
  void StartBossRestart();
  void BossRestart();
  bool crane() const;
};

}  // namespace driving
