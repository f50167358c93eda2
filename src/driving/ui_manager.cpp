/*
 * Runs the gameplay HUD: its panels, its buttons and the scene loads they lead to. Awake registers
 * operations by name so that delayed calls and ad plans can start them from a string. A button
 * goes through btnEvent; actions that may show an ad go on to RunPlacement, which starts the named
 * follow-up at once or after the ad's delay, and LoadScene does the final wait and load. Level
 * work goes to BossModeManager in a boss level and to GameManager otherwise. Static flags and
 * preferences carry choices across the reload.
 */
#include "driving/scene_calls.h"
#include "driving/ui_manager.h"

#include "driving/boss_link.h"
#include "driving/boss_mode_manager.h"
#include "driving/engine_prefs.h"
#include "driving/game_manager.h"
#include "driving/model/hud_rules.h"
#include "driving/model/level_clock.h"
#include "driving/model/progression.h"
#include "driving/test_drive_status.h"
#include "driving/vending_machine.h"
#include "engine/fresh_run.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "platform/browser.h"
#include "platform/vehicle_kit.h"
#include "services/fb_analytics.h"
#include "services/sound_manager.h"
#include "services/veldrin_ads_helper_class.h"
#include "state/quillon_data_manager.h"
#include "state/selection.h"

namespace driving {

bool UIManager::startedFromRestart = false;

// Static for one app run: it outlives the reload a restart starts, not the run.
static eng::FreshRun uiManagerReset_([] { UIManager::startedFromRestart = false; });

namespace {

// Null when there is no data manager, so each caller decides what a missing setting means.
const ServerGameData* Remote() {
  auto* q = QuillonDataManager::Instance.get();
  return q ? &q->_ServerGameData : nullptr;
}

// Copies the ad settings into the plain struct that the HUD rules take. Without a data manager the
// struct keeps its own defaults.
HudAdRemote AdRemote() {
  HudAdRemote h;
  if (const ServerGameData* r = Remote()) {
    h.IntAdsOffDuringTest = r->IntAdsOffDuringTest;
    h.TM_PauseBtn_Int = r->TM_PauseBtn_Int;
    h.TM_RestartBtn_Int = r->TM_RestartBtn_Int;
    h.TM_HomeBtn_Int = r->TM_HomeBtn_Int;
    h.LvlEndRestartBtn_Int = r->LvlEndRestartBtn_Int;
    h.LevelCompleteNextBtn_Int = r->LevelCompleteNextBtn_Int;
    h.TDReturnBtn_Int = r->TDReturnBtn_Int;
    h.TimeOfIntAdLoading = r->TimeOfIntAdLoading;
  }
  return h;
}

DrivingMode Mode() {
  return FirstMode(calls::CurrentModeFlags());
}

void SetActive(eng::GameObject* go, bool on) {
  if (go) go->SetActive(on);
}

void Send(std::string_view suffix) {
  if (auto* gm = GameManager::Instance.get()) gm->SendLevelEvent(suffix);
}

// The boss level being played, while "bossMode" is 1.
BossModeManager* Boss() {
  // Null means either that this is no boss level or that it has no manager, so callers need to
  // test only this one pointer.
  return BossLevel() ? BossModeManager::Instance.get() : nullptr;
}

// A boss level's button event: the boss level number + suffix.
void SendBoss(std::string_view suffix) {
  if (BossModeManager* bm = Boss()) bm->SendBossEvent(suffix);
}

}  // namespace

bool UIManager::crane() const {
  auto* gm = GameManager::Instance.get();
  return gm && gm->isCraneLevel;
}

void UIManager::Awake() {
  Instance.Register(this);
  // These strings are the keys for Invoke, CancelInvoke and CallOp. A renamed operation must also
  // be renamed where it is queued and in the plans that name it as atOnce or followUp.
  Op("PauseData", [this] { PauseData(); });
  Op("RestartData", [this] { RestartData(); });
  Op("LevelEndRestartData", [this] { LevelEndRestartData(); });
  Op("HomeBtnData", [this] { HomeBtnData(); });
  Op("NextBtnData", [this] { NextBtnData(); });
  Op("ShowRectBanners", [this] { ShowRectBanners(); });
  Op("timer", [this] { timer(); });
  Op("ObjectivePanelOpen", [this] { ObjectivePanelOpen(); });
  Op("ObjectivePanelClose", [this] { ObjectivePanelClose(); });
  Op("SkipLevel", [this] { SkipLevel(); });
  Op("DriveDone", [this] { DriveDone(); });
  Op("RespawnVehicle", [this] { RespawnVehicle(); });
  Op("ReturnToVS", [this] { ReturnToVS(); });
  Op("ShowPorfileOption", [this] { ShowPorfileOption(); });
  Op("CloseProfileOption", [this] { CloseProfileOption(); });
  Op("CashReward", [this] { CashReward(); });
  Op("NoCashReward", [this] { NoCashReward(); });
  Op("AdCoinCash", [this] { AdCoinCash(); });
  Op("SwitchPoliceLights", [this] { SwitchPoliceLights(); });
  Op("PlayHorn", [this] { PlayHorn(); });
  Op("CPLink", [this] { CPLink(); });
  Op("UnlockCar_btnFun_InUIManager", [this] { UnlockCar_btnFun_InUIManager(); });
  Op("UnlockCarPanel_Close_InUIManager", [this] { UnlockCarPanel_Close_InUIManager(); });
  Op("UnlockCarPanel_Close_RwdVideoNotAvailable",
     [this] { UnlockCarPanel_Close_RwdVideoNotAvailable(); });
  Op("BossRestart", [this] { BossRestart(); });
}

// A subset of the names registered in Awake; a name added here needs its Op there as well.
const std::vector<std::string>& UIManager::ButtonOperations() {
  static const std::vector<std::string> ops = {"RespawnVehicle",
                                               "ReturnToVS",
                                               "ShowPorfileOption",
                                               "CloseProfileOption",
                                               "SwitchPoliceLights",
                                               "PlayHorn",
                                               "CPLink",
                                               "UnlockCar_btnFun_InUIManager",
                                               "UnlockCarPanel_Close_InUIManager",
                                               "UnlockCarPanel_Close_RwdVideoNotAvailable"};
  return ops;
}

void UIManager::OnEnable() {
  // NextBtnData raises this flag once it starts a load; clearing it here makes the Next button
  // usable again when the HUD is enabled.
  nextbtnclick = false;
  if (eng::Text* t = ObjectiveText.get())
    t->text = driving::ObjectiveText(eng::PlayerPrefs::GetString("playerName"), objectives,
                                     LevelSelection::levelNumber);
  const ServerGameData* r = Remote();
  // Without remote settings the close time passed in is 0. In the returned plan a negative
  // timerAfter or closeAfter means that the call is not queued at all, while 0 still queues it.
  ObjectivePanelPlan plan = ObjectivePanelFor(r ? r->ObjPanel_Close : 0.0f);
  activatingPanels(plan.panel);
  if (plan.timerAfter >= 0) Invoke("timer", plan.timerAfter);
  Invoke("ObjectivePanelOpen", 0.1f);
  if (plan.closeAfter >= 0) Invoke("ObjectivePanelClose", plan.closeAfter);
  SetActive(VehicleParentObject.get(), true);
  if (eng::Slider* s = craneSlider.get()) {
    // The slider keeps this callback, so it holds a Ref and looks the HUD up again on each change
    // instead of keeping a bare pointer.
    eng::Ref<UIManager> self(this);
    s->onValueChanged.Add(
        [self](float v) {
          if (auto* ui = self.get()) ui->setCraneSliderValue(v);
        },
        "setCraneSliderValue");
  }
}

void UIManager::Start() {
  currentModeName = eng::PlayerPrefs::GetString("Current_Mode_Name");
}

// Shows one panel and switches the others off: with panel 2, entries 0, 1, 3 and so on go off. An
// index outside the list matches nothing and leaves them all off, which is why OpenPanelIfThere
// checks first.
void UIManager::activatingPanels(int panel) {
  for (size_t i = 0; i < panels.size(); ++i)
    SetActive(panels[i].get(), static_cast<int>(i) == panel);
  // Panel 0 does not bring the minimap back; callers that want it, such as the crane levels,
  // switch it on after this call.
  if (panel != 0) {
    // Panel 12 is the one ShowPorfileOption opens; the banner is hidden while it is up.
    if (panel == 12) VeldrinAdsHelperClass::HideBanner();
    SetActive(MinimapCanvas.get(), false);
  }
}

void UIManager::disablePanels(int panel) {
  if (panel >= 0 && panel < static_cast<int>(panels.size())) SetActive(panels[panel].get(), false);
}

// Gives the first active panel in list order, or -1 when none is active.
int UIManager::shownPanel() const {
  for (size_t i = 0; i < panels.size(); ++i)
    if (eng::GameObject* p = panels[i].get(); p && p->activeSelf()) return static_cast<int>(i);
  return -1;
}

void UIManager::setGamePlayTimer(float seconds) {
  if (eng::Text* t = gamePlayTimer.get()) t->text = convertFloatToTimer(seconds);
}

void UIManager::ResetHealth() {
  if (eng::Image* i = healthFillImage.get()) i->fillAmount = 1.0f;
}

// The crane slider and the car controls exclude each other, so one call sets both.
void UIManager::enableControls(bool craneTask) {
  if (eng::Slider* s = craneSlider.get()) s->gameObject()->SetActive(craneTask);
  SetActive(carControls.get(), !craneTask);
}

// The first movement of the slider also ends its tutorial, and the preference records that the
// slider has been used.
void UIManager::setCraneSliderValue(float value) {
  if (auto* gm = GameManager::Instance.get())
    if (auto* vm = gm->vendingMachine.get()) vm->SetSliderValue(value);
  SetActive(craneSliderTutorial.get(), false);
  eng::PlayerPrefs::SetInt("SliderValueChnages", 1);
}

void UIManager::ObjectivePanelOpen() {
  if (GameManager::Instance.get()) Send("_Obj_Panel_Open");
}

// Shared by the OK button and the timed close of the objective panel; the flag only adds the click
// event. The panel is put away before the clocks start.
void UIManager::StartLevelFromHud(bool fromButton) {
  activatingPanels(0);
  if (crane()) SetActive(MinimapCanvas.get(), true);
  if (fromButton) Send("_Obj_Ok_btn_click");
  Send("_Obj_Panel_Close");
  // The manager is looked up when the delay is over, since it may be gone by then.
  Invoke("UnlockRewarded_Gadgets", kGodModeOfferDelay, [] {
    if (auto* gm = GameManager::Instance.get()) gm->UnlockRewarded_Gadgets();
  });
  if (auto* gm = GameManager::Instance.get()) {
    gm->StartTimer();
    Send("_Started");
    gm->CarsMaxSpeed();
  }
  if (BossModeManager* bm = Boss()) bm->StartTimer();
}

void UIManager::ObjectivePanelClose() {
  StartLevelFromHud(false);
}

// Starts only one clock. A boss level without its manager starts none, and does not fall back to
// GameManager.
void UIManager::timer() {
  if (BossLevel()) {
    if (BossModeManager* bm = Boss()) bm->StartTimer();
    return;
  }
  if (auto* gm = GameManager::Instance.get()) gm->StartTimer();
}

// Needs remote settings with RectBanner_OnOff at 1. Unless ShowDoublebanner is 1, the ordinary
// banner is hidden first, so that the two are not shown together.
void UIManager::ShowRectBanners() {
  const ServerGameData* r = Remote();
  if (!r || r->RectBanner_OnOff != 1) return;
  if (r->ShowDoublebanner != 1) VeldrinAdsHelperClass::HideBanner();
  VeldrinAdsHelperClass::ShowRectBanner();
}

void UIManager::HideRectBanner() {
  const ServerGameData* r = Remote();
  if (!r) return;
  if (r->ShowDoublebanner == 1) VeldrinAdsHelperClass::HideRectBanner();
  // With this setting at 0 the rectangle goes and the ordinary banner returns, whatever
  // ShowDoublebanner says.
  if (r->RectChangeIntoTbanner == 0) {
    VeldrinAdsHelperClass::HideRectBanner();
    VeldrinAdsHelperClass::UnHideBanner(true);
  }
}

// Asks the HUD rules what a press does. The atOnce operation runs first, whether or not an ad
// follows. Then the followUp runs: after plan.delay when an ad is shown, directly when none is. An
// empty followUp ends the work after the first step.
void UIManager::RunPlacement(int placement) {
  HudInterstitial plan =
      HudInterstitialFor(static_cast<HudPlacement>(placement), AdRemote(), Mode(),
                         VeldrinAdsHelperClass::IsInterstitialAvailable());
  if (!plan.atOnce.empty()) CallOp(plan.atOnce);
  if (plan.followUp.empty()) return;
  if (plan.show) {
    VeldrinAdsHelperClass::ShowInterstitial();
    Invoke(plan.followUp, plan.delay);
  } else {
    CallOp(plan.followUp);
  }
}

void UIManager::LevelEndHomeButton() {
  GoHome(static_cast<int>(HudPlacement::LevelEndHome));
}

// The pause panel's and the level end's home buttons: they differ only in the ad placement.
void UIManager::GoHome(int placement) {
  if (BossLevel()) {
    SendBoss("_Home_btn_click");
    // The hit flags are static and outlive the scene, so leaving has to clear them by hand.
    BossModeManager::BossAgainHitNo = false;
  } else {
    Send("_Home_btn_click");
    GameManager::AgainHitNo = false;
  }
  // Invoke counts game time, so the time scale must be back at 1 before RunPlacement queues a
  // follow-up; at 0 the delay would not pass.
  eng::Time::SetTimeScale(1.0f);
  HideRectBanner();
  RunPlacement(placement);
}

void UIManager::LevelEndRestartButton() {
  eng::Time::SetTimeScale(1.0f);
  HideRectBanner();
  if (BossLevel()) {
    StartBossRestart();
    return;
  }
  RunPlacement(static_cast<int>(HudPlacement::LevelEndRestart));
}

void UIManager::StartBossRestart() {
  // One restart per press: a second press while the first waits starts nothing more.
  if (IsInvoking("BossRestartAd") || IsInvoking("BossRestart")) return;
  // Only waitBefore is used from this first plan, so ad availability is given as false. The second
  // plan, made after the wait, asks again, and an ad that became ready in the meantime is used.
  HudInterstitial wait = HudInterstitialFor(HudPlacement::BossRestart, AdRemote(), Mode(), false);
  Invoke("BossRestartAd", wait.waitBefore, [this] {
    HudInterstitial plan = HudInterstitialFor(HudPlacement::BossRestart, AdRemote(), Mode(),
                                              VeldrinAdsHelperClass::IsInterstitialAvailable());
    if (!plan.show) {
      BossRestart();
      return;
    }
    VeldrinAdsHelperClass::ShowInterstitial();
    Invoke(plan.followUp, plan.delay);
  });
}

void UIManager::BossRestart() {
  eng::Time::SetTimeScale(1.0f);
  BossModeManager::BossAgainHitNo = false;
  SendBoss("_Restart_btn_click");
  if (BossModeManager* bm = Boss()) bm->currentVehicleIsFalse();
  // LoadScene adds a second of its own, so the reload is requested about 7 seconds from here.
  LoadScene(kReloadScene, 6.0f);
}

// btnEventRule turns the button's name into an action, and the switch carries it out. Cases leave
// with break and not return, so that they reach the click sound at the end; SoundOnly does nothing
// else.
void UIManager::btnEvent(std::string_view name) {
  GameManager* gm = GameManager::Instance.get();
  const ButtonRule rule = btnEventRule(name);
  switch (rule.action) {
    case HudAction::ObjectiveOk:
      StartLevelFromHud(true);
      break;
    case HudAction::TaskNext:
      activatingPanels(0);
      if (crane()) SetActive(MinimapCanvas.get(), true);
      if (gm) gm->disableVehicleAudio(true);
      HideRectBanner();
      break;
    case HudAction::Pause:
      Send("_Pause_btn_click");
      GameManager::PauseRestart = true;
      RunPlacement(static_cast<int>(HudPlacement::Pause));
      break;
    case HudAction::Resume:
      // Reverses PauseData: vehicle sound on and clock running, through the boss manager if there
      // is one and GameManager otherwise.
      if (BossModeManager* bm = Boss()) {
        bm->disableVehicleAudioInBoss(true);
        bm->StartTimer();
      } else if (gm) {
        gm->disableVehicleAudio(true);
        gm->StartTimer();
      }
      if (crane()) SetActive(MinimapCanvas.get(), true);
      Send("_Resume_btn_click");
      eng::Time::SetTimeScale(1.0f);
      // The stop has to come before the click at the end of this method, which plays on the same
      // source and would be cut off.
      if (auto* sm = SoundManager::instance.get(); sm && sm->soundSource) sm->soundSource->Stop();
      activatingPanels(0);
      HideRectBanner();
      break;
    case HudAction::Restart:
      HideRectBanner();
      eng::Time::SetTimeScale(1.0f);
      if (BossLevel()) {
        StartBossRestart();
        break;
      }
      RunPlacement(static_cast<int>(HudPlacement::Restart));
      break;
    case HudAction::Home:
      GoHome(static_cast<int>(HudPlacement::Home));
      break;
    case HudAction::Next:
      HideRectBanner();
      RunPlacement(static_cast<int>(HudPlacement::Next));
      break;
    case HudAction::RewardedPanelClose:
      if (gm) gm->timeUp();
      break;
    case HudAction::ShowRewardedVideo:
      if (gm) gm->showRewardedVideo();
      break;
    case HudAction::RespawnVehicle:
      RespawnVehicle();
      break;
    case HudAction::UnlockGadgetsOff:
      UnlockGdgtPanelOff();
      break;
    case HudAction::OpenPanel:
      // When the HUD lacks the panel, the prompt and the banners stay as they are too.
      if (OpenPanelIfThere(rule.panel)) {
        // Back to the completion panel: the rate-us prompt over it goes.
        if (rule.panel == 2) SetActive(RateUsPanel.get(), false);
        if (rule.showRectBanners) ShowRectBanners();
      }
      // Outside the panel test, so this message is hidden even if the panel was missing.
      if (rule.hideNotRewardedVideo) SetActive(NotRewardedVideo.get(), false);
      break;
    case HudAction::NextMode:
      NextMode();
      break;
    case HudAction::SkipLevel: {
      // The video finishes after this method has returned, possibly with the HUD gone, so the
      // callback holds a Ref.
      eng::Ref<UIManager> self(this);
      VeldrinAdsHelperClass::ShowRewardedVideo([self] {
        if (auto* ui = self.get()) ui->SkipLevel();
      });
      break;
    }
    case HudAction::RewardedYes: {
      eng::Ref<UIManager> self(this);
      // The first callback pays the reward; the second shows the not-rewarded message instead.
      VeldrinAdsHelperClass::ShowRewardedVideo(
          [self] {
            if (auto* ui = self.get()) ui->CashReward();
          },
          [self] {
            if (auto* ui = self.get()) ui->NoCashReward();
          });
      break;
    }
    case HudAction::RateUs:
      OpenStorePage("links.store");
      eng::PlayerPrefs::SetInt("rateus", 1);
      break;
    case HudAction::MoreApps:
      OpenStorePage("links.maker");
      break;
    case HudAction::SoundOnly:
      break;
  }
  if (auto* sm = SoundManager::instance.get(); sm && sm->soundSource)
    sm->soundSource->PlayOneShot(sm->button);
}

// Stops sound and clock before panel 1 is shown. The time scale is not touched here.
void UIManager::PauseData() {
  if (BossModeManager* bm = Boss()) {
    bm->disableVehicleAudioInBoss(false);
    bm->StopTimer();
  } else if (auto* gm = GameManager::Instance.get()) {
    gm->disableVehicleAudio(false);
    gm->StopTimer();
  }
  activatingPanels(1);
  if (auto* car = platform::CarController::Current())
    if (auto* cfg = car->cameraConfig(); cfg && !cfg->isTruck) cfg->PoliceLightsOff();
}

void UIManager::RestartData() {
  Restart(false);
}

void UIManager::LevelEndRestartData() {
  Restart(true);
}

void UIManager::Restart(bool fromLevelEnd) {
  auto* gm = GameManager::Instance.get();
  RestartPlan plan = RestartPlanFor(gm ? gm->currentLevel : 0, fromLevelEnd);
  // Being static, the flag survives the reload, so the new scene can tell that it came from a
  // restart.
  if (plan.setStartedFromRestart) startedFromRestart = true;
  LoadScene(kReloadScene, plan.delay);
  // LoadScene only starts a routine that waits, so this and the lines below still run in the old
  // scene. Without a manager the level comes from LevelSelection.
  GameManager::RewardCarHandBack(gm ? gm->currentLevel : LevelSelection::LevelToPlay());
  GameManager::AgainHitNo = false;
  Send("_Restart_btn_click");
  if (gm) gm->currentVehicleIsFalse();
}

void UIManager::HomeBtnData() {
  EnginePrefs prefs;
  HomeBtnPrefs(prefs, Mode());
  LoadScene(kMainMenuScene, kHomeLoadDelay);
}

void UIManager::NextBtnData() {
  EnginePrefs prefs;
  ClearPendingRewardCars(prefs);
  const bool boss = eng::PlayerPrefs::GetInt("bossMode") == 1;
  // The plan is made from the flags as they stand, before any is cleared below. nextbtnclick is
  // among them, which lets the rules tell a repeated press from the first.
  NextPlan plan = NextBtnPlan(LevelSelection::LvlPly_B_Rwd, boss,
                              BossModeManager::bossLevelcomplete, nextbtnclick);
  if (plan.event == EventKind::Level) Send("_Next_btn_click");
  if (plan.event == EventKind::Boss) SendBoss("_Next_btn_click");
  if (plan.clearBossLevelComplete) BossModeManager::bossLevelcomplete = false;
  // The event and the boss flag above are handled even when nothing is to be loaded; the changes
  // below belong to a real move and must not happen without one.
  if (!plan.load) return;
  nextbtnclick = true;
  if (plan.clearLvlPlyBRwd) LevelSelection::LvlPly_B_Rwd = false;
  if (plan.storeBossModeOff) eng::PlayerPrefs::SetInt("bossMode", 0);
  // Raised before the load, so a levelNumber of 4 is already 5 when the next scene reads it.
  if (plan.raiseLevelNumber) LevelSelection::levelNumber += 1;
  LoadScene(plan.scene, plan.delay);
}

// With 15 panels the valid indices are 0 to 14, so a request for 15 is refused and the current
// panel stays. Passing it on to activatingPanels would switch every panel off.
bool UIManager::OpenPanelIfThere(int p) {
  if (p < 0 || p >= static_cast<int>(panels.size()) || !panels[static_cast<size_t>(p)].get()) {
    eng::Log::Warn("[UIManager] this HUD has no panel {}; it stays as it is", p);
    return false;
  }
  activatingPanels(p);
  return true;
}

void UIManager::OpenStorePage(std::string_view key) {
  // The address is a setting ("links.store"); the browser stand-in checks it and opens it (it
  // records it in tests and play scripts); an unset key is logged by name.
  platform::Browser::OpenSetting(key);
}

void UIManager::NextMode() {
  // Sent before the mode flags change, so the event still belongs to the mode just played.
  Send("_Next_btn_click");
  EnginePrefs prefs;
  ClearPendingRewardCars(prefs);
  NextModePlan plan = NextModePlanFor(LevelSelection::LvlPly_B_Rwd);
  if (plan.clearLvlPlyBRwd) LevelSelection::LvlPly_B_Rwd = false;
  if (plan.switchToClassic) {
    // The modes are separate flags, so raising the classic one means lowering the other four.
    ModeSelection::isClassicMode = true;
    ModeSelection::isTrickyMode = ModeSelection::isProPlazaMode = false;
    ModeSelection::isPlazaMode = ModeSelection::isCraneMode = false;
    // The classic level's events carry the classic names, not those of the mode left.
    ModeSelection::ModeCount = 1;
    LevelSelection::levelNumber = 0;
    eng::PlayerPrefs::SetInt("ClassicMode", 1);
    if (eng::PlayerPrefs::GetInt("bossMode") == 1) eng::PlayerPrefs::SetInt("bossMode", 0);
  }
  LoadScene(plan.scene, plan.delay);
}

// Loads the same scene again; for an ordinary or a boss level the plan decides whether the level
// number goes up first.
void UIManager::SkipLevel() {
  SkipPlan plan = SkipLevelPlan(eng::PlayerPrefs::GetInt("bossMode") == 1);
  if (plan.raiseLevelNumber) LevelSelection::levelNumber += 1;
  LoadScene(kReloadScene, plan.delay);
}

void UIManager::RespawnVehicle() {
  // In a boss level the boss manager respawns its own vehicle.
  if (BossLevel()) {
    if (BossModeManager* bm = Boss()) bm->CarRespawn();
  } else if (auto* gm = GameManager::Instance.get()) {
    gm->CarRespawn();
  }
}

void UIManager::ShowPorfileOption() {
  showProfileMessage = true;
  // Counted in real time, so a stopped game clock does not hold it up. The conditions are read
  // after the second has passed: closing the profile option in between prevents the panel, as does
  // a stored player name.
  InvokeRealtime("ShowPorfileOption", 1.0f, [this] {
    const ServerGameData* r = Remote();
    if (!showProfileMessage || !eng::PlayerPrefs::GetString("playerName").empty() ||
        eng::PlayerPrefs::GetInt("profileShown") != 0 || !r || r->EditProfilePanel_OnOff != 1)
      return;
    // Stored before the panel is tried, so the prompt is used up even on a HUD without panel 12.
    eng::PlayerPrefs::SetInt("profileShown", 1);
    OpenPanelIfThere(12);
  });
}

void UIManager::CloseProfileOption() {
  showProfileMessage = false;
  activatingPanels(2);
  ShowRectBanners();
}

void UIManager::CashReward() {
  SetActive(RewardedPanel.get(), false);
  AdCoinCash();
}

void UIManager::NoCashReward() {
  SetActive(NotRewardedVideo.get(), true);
  SetActive(RewardedPanel.get(), false);
}

void UIManager::AdCoinCash() {
  // A balance of 1200 becomes 1700. The coins are paid before panel 15 is tried, so a HUD without
  // that panel still pays them.
  eng::PlayerPrefs::SetInt("Coins", eng::PlayerPrefs::GetInt("Coins") + 500);
  OpenPanelIfThere(15);
}

void UIManager::SwitchPoliceLights() {
  if (auto* car = platform::CarController::Current())
    if (auto* cfg = car->cameraConfig()) cfg->TogglePoliceLights();
}

void UIManager::PlayHorn() {
  if (auto* sm = SoundManager::instance.get()) sm->trafficHorn();
}

void UIManager::CPLink() {
  OpenStorePage("links.promoted");
}

// Shows the loading screen, waits for the delay plus one second, then loads. The routine takes its
// values as parameters and does not use the HUD object; the overlay travels as a Ref that is
// tested before use.
void UIManager::LoadScene(int scene, float delay) {
  SetActive(LaodingScreen.get(), true);
  eng::Ref<eng::GameObject> overlay = LaodingScreen;
  StartRoutine([](int target, float wait, eng::Ref<eng::GameObject> overlay) -> eng::Routine {
    co_await eng::WaitForSeconds(wait);
    VeldrinAdsHelperClass::HideRectBanner();
    VeldrinAdsHelperClass::ShowBanner();
    co_await eng::WaitForSeconds(1.0);
    int index = target;
    // kReloadScene is a marker, not an index, and is replaced by the active scene's index only
    // after the waits. If no scene is active the marker stays and goes to the registration test
    // below.
    if (index == kReloadScene)
      if (eng::Scene* s = eng::SceneManager::GetActiveScene()) index = s->buildIndex();
    if (!eng::SceneManager::IsRegistered(index)) {
      eng::Log::Warn("[UIManager] scene {} is not in this build; staying here", index);
      // The player stays in this scene, so the loading screen must come off again or it would
      // cover the game.
      if (eng::GameObject* o = overlay.get()) o->SetActive(false);
      co_return;
    }
    eng::SceneManager::LoadSceneAsync(index);
  }(scene, delay, overlay));
}

void UIManager::ReturnToVS() {
  // The car is silenced straight away, because an ad and the loading delay may still come before
  // the scene changes.
  if (auto* td = TestDriveStatus::Instance.get()) td->disableVehicleSound();
  RunPlacement(static_cast<int>(HudPlacement::ReturnToVS));
}

void UIManager::DriveDone() {
  SetActive(MinimapCanvas.get(), false);
  // The loading screen appears at once, and the load follows kDriveDoneDelay plus LoadScene's
  // extra second later.
  LoadScene(kVehicleSelectionScene, kDriveDoneDelay);
}

}  // namespace driving
