// The gameplay controller's reward cars and god mode: the video count of the offered car, the
// hand-over of a lent car at the scene start, the offer at the level's completion with its
// showcase, the unlock by rewarded videos, the hand-back after a restart, and the god-mode
// offer. The decisions are driving/model/reward_rules.h; this file shows the objects, asks the
// ads facade for the videos and sends the events.

#include <string>

#include "driving/engine_prefs.h"
#include "driving/game_manager.h"
#include "driving/model/reward_rules.h"
#include "driving/ui_manager.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "services/fb_analytics.h"
#include "services/veldrin_ads_helper_class.h"
#include "state/quillon_data_manager.h"
#include "state/reward_car_state.h"
#include "state/selection.h"

namespace driving {

namespace {

// The live remote record, or the built-in defaults while no remote-data manager runs.
const ServerGameData& RemoteOrDefaults() {
  // The reference points into the manager's live record, so read it at once and do not keep it
  // across a scene change.
  if (auto* q = QuillonDataManager::Instance.get()) return q->_ServerGameData;
  static const ServerGameData defaults;
  return defaults;
}

// Filled by position: the two video quantities, then the two panel switches, car 1 before car 2 in
// each pair. Crane and None lend no car and return the struct's default values.
RewardCarRemote RewardRemoteFor(DrivingMode mode) {
  const ServerGameData& r = RemoteOrDefaults();
  RewardCarRemote out;
  switch (mode) {
    case DrivingMode::Plaza:
      out = {r.RwdCar1_GP_Plaza_RewardAdQty, r.RwdCar2_GP_Plaza_RewardAdQty,
             r.RwdCar1_GP_Plaza_PanelOnOff, r.RwdCar2_GP_Plaza_PanelOnOff};
      break;
    case DrivingMode::ProPlaza:
      out = {r.RwdCar1_GP_ProPlaza_RewardAdQty, r.RwdCar2_GP_ProPlaza_RewardAdQty,
             r.RwdCar1_GP_ProPlaza_PanelOnOff, r.RwdCar2_GP_ProPlaza_PanelOnOff};
      break;
    case DrivingMode::Classic:
      out = {r.RwdCar1_GP_Classic_RewardAdQty, r.RwdCar2_GP_Classic_RewardAdQty,
             r.RwdCar1_GP_Classic_PanelOnOff, r.RwdCar2_GP_Classic_PanelOnOff};
      break;
    case DrivingMode::Tricky:
      out = {r.RwdCar1_GP_Tricky_RewardAdQty, r.RwdCar2_GP_Tricky_RewardAdQty,
             r.RwdCar1_GP_Tricky_PanelOnOff, r.RwdCar2_GP_Tricky_PanelOnOff};
      break;
    case DrivingMode::Crane:
    case DrivingMode::None:
      break;
  }
  return out;
}

// The run's count of a lending mode, or null.
int* CountOf(DrivingMode mode) {
  // A pointer rather than a value, so that UnlockCarByRwd can hand the rule the mode's own
  // counter. ShowRewardCarOffer reads null as a count of 0.
  switch (mode) {
    case DrivingMode::Plaza:
      return &RewardCarState::plazeAd_Count;
    case DrivingMode::ProPlaza:
      return &RewardCarState::ProplazeAd_Count;
    case DrivingMode::Classic:
      return &RewardCarState::ClassicAd_Count;
    case DrivingMode::Tricky:
      return &RewardCarState::TrickyAd_Count;
    case DrivingMode::Crane:
    case DrivingMode::None:
      break;
  }
  return nullptr;
}

// Filled by position: plaza, pro plaza, classic, tricky. RewardCarHandBack passes it to its rule.
RewardCounts AllCounts() {
  return {RewardCarState::plazeAd_Count, RewardCarState::ProplazeAd_Count,
          RewardCarState::ClassicAd_Count, RewardCarState::TrickyAd_Count};
}

// Gathers the six static flags into one struct a rule can change. A change reaches the game only
// through StoreFlags, so each user here loads, calls its rule and stores.
RewardFlags LoadFlags() {
  RewardFlags f;
  f.FailRestart = GameManager::FailRestart;
  f.PauseRestart = GameManager::PauseRestart;
  f.FPRestartC = GameManager::FPRestartC;
  f.MMRwdCarH = GameManager::MMRwdCarH;
  f.MMRwdCarCS = GameManager::MMRwdCarCS;
  f.CarFromStore = GameManager::CarFromStore;
  return f;
}

// Writes back all six, so a flag set directly on GameManager between load and store is
// overwritten. A flag added to RewardFlags belongs in both functions, or a rule's change to it is
// lost.
void StoreFlags(const RewardFlags& f) {
  GameManager::FailRestart = f.FailRestart;
  GameManager::PauseRestart = f.PauseRestart;
  GameManager::FPRestartC = f.FPRestartC;
  GameManager::MMRwdCarH = f.MMRwdCarH;
  GameManager::MMRwdCarCS = f.MMRwdCarCS;
  GameManager::CarFromStore = f.CarFromStore;
}

// An empty name sends nothing, so callers may pass on a name that could not be built.
void LogEvent(const std::string& name) {
  if (name.empty()) return;
  if (auto* fb = FbAnalytics::Instance.get()) fb->LogEvent(name);
}

// A scene may leave an object unassigned; the step for it is then skipped, which spares the
// callers a test for each one.
void SetActive(eng::GameObject* go, bool on) {
  if (go) go->SetActive(on);
}

void SetText(const eng::Ref<eng::Text>& t, const std::string& value) {
  if (eng::Text* text = t.get()) text->text = value;
}

}  // namespace

// UnlockGadgets_BtnFun calls this before it reads names.modeNameFGM for its event.
void GameManager::fbAnalyticsForGodMode() {
  names.fbAnalyticsForGodMode(ModeSelection::ModeCount);
}

void GameManager::RewardsSceneStart() {
  // Each level starts with neither restart flag: they say what happened in this level.
  RewardFlags flags = LoadFlags();
  ClearRestartFlags(flags);
  StoreFlags(flags);
  // The same GM_QRV that UnlockGdgtByRwd hands to the grant test, so the label and the rule agree
  // on the total.
  if (auto* ui = UIManager::Instance.get())
    SetText(ui->OutOfCountAdGM_Text, std::to_string(RemoteOrDefaults().GM_QRV));
}

// The old total goes into the rule and is replaced by its result. UnlockCarByRwd later passes this
// total on with Ad_Count, so it has to be set before videos are counted.
void GameManager::GetRewardedAdvalueFrmRC() {
  const DrivingMode m = mode();
  OutOfRwdAd_Counter = RewardVideosNeeded(m, currentLevel, RewardRemoteFor(m), OutOfRwdAd_Counter);
  if (auto* ui = UIManager::Instance.get())
    SetText(ui->OutOfCountAd_Text, std::to_string(OutOfRwdAd_Counter));
}

void GameManager::RewardCarHandOver() {
  EnginePrefs prefs;
  RewardFlags flags = LoadFlags();
  // The namespace is needed: inside the class the plain name finds this method, not the rule.
  HandOver h = driving::RewardCarHandOver(prefs, currentLevel, flags);
  // Flags and count are settled before the early returns, so the rule's changes hold even when no
  // car is lent.
  StoreFlags(flags);
  if (h.resetAdCount) Ad_Count = 0;
  // A negative entry means no lent car: the tasks keep their own vehicles.
  if (h.entry < 0) return;
  eng::GameObject* car = h.entry < static_cast<int>(Selected_Car.size())
                             ? Selected_Car[static_cast<size_t>(h.entry)].get()
                             : nullptr;
  if (!car) {
    eng::Log::Warn(
        "[GameManager] no reward car {} among the mode's {} (Selected_Car); the level's "
        "own vehicles drive",
        h.entry, Selected_Car.size());
    return;
  }
  // Every task of every level gets the car, not only those of currentLevel.
  for (auto& l : levelDetails)
    for (auto& t : l.tasks) t.vehicle = car;
}

// True means the offer is up, and the level's completion then waits for UnlockCarPanel_Close.
// False comes back before any object or offer state has changed, so the caller can complete the
// level directly.
bool GameManager::ShowRewardCarOffer() {
  const DrivingMode m = mode();
  EnginePrefs prefs;
  int* count = CountOf(m);
  const std::string_view stageKey = OfferStageKey(m);
  // A mode without a counter or a stage key enters the rule with 0 in that place.
  const RewardOffer offer =
      RewardOfferFor(m, currentLevel, prefs.GetInt("NewCar"), count ? *count : 0,
                     stageKey.empty() ? 0 : prefs.GetInt(stageKey), RewardRemoteFor(m));
  if (offer == RewardOffer::None) return false;
  const int showcase = offer == RewardOffer::Car1 ? kRewardShowcase1 : kRewardShowcase2;
  if (showcase >= static_cast<int>(Selected_Car.size()) || !UnlockCar_Panel.get()) {
    // A mode without its reward cars (or a scene without the offer panel) has nothing to offer.
    eng::Log::Warn("[GameManager] the reward-car offer has no {}; the level completes without it",
                   UnlockCar_Panel.get() ? "Selected_Car showcase" : "UnlockCar_Panel");
    return false;
  }
  // From here the offer counts as open: UnlockCarByRwd and UnlockCarPanel_Close do nothing while
  // shownOffer is None. Clearing carUnlocked_ lets this offer unlock its car.
  shownOffer = offer;
  carUnlocked_ = false;
  UIManager* ui = UIManager::Instance.get();
  if (ui) {
    // Shown as it stands, not reset, so videos already counted still appear. The reset is in
    // RewardCarHandOver, when its rule asks for one.
    SetText(ui->CountAd_Text, std::to_string(Ad_Count));
    SetText(ui->UnlockCarHead_Text, "UNLOCK NEW CAR");
  }
  SetActive(UnlockCar_Panel.get(), true);
  SetActive(UnlockCar_Btn.get(), true);
  SetActive(UnlockDirectionLight.get(), true);
  // UnlockCarPanel_Close repeats this mode test to switch the light on again; change both
  // together, or these modes stay without it.
  if (m == DrivingMode::Classic || m == DrivingMode::Tricky)
    SetActive(OtherDirectionLight.get(), false);
  if (eng::Camera* cam = UnlockCamera.get()) cam->SetEnabled(true);
  SetActive(Selected_Car[static_cast<size_t>(showcase)].get(), true);
  if (ui) ui->disablePanels(0);
  LogEvent(names.JustmodeName +
           (offer == RewardOffer::Car1 ? "_RwdCar1_P_Open" : "_RwdCar2_P_Open"));
  return true;
}

void GameManager::UnlockCar_BtnFun() {
  // The callbacks hold a Ref instead of a bare this and test it when they run, so an answer
  // arriving after the controller has gone does nothing.
  eng::Ref<GameManager> self(this);
  VeldrinAdsHelperClass::ShowRewardedVideo(
      [self] {
        if (auto* gm = self.get()) gm->UnlockCarByRwd();
      },
      [self] {
        if (auto* gm = self.get()) gm->NoCarReward();
      });
}

void GameManager::UnlockCarByRwd() {
  // A reward that lands after the car was unlocked (or after the offer closed) counts no
  // further: "NewCar" is raised once per car.
  if (carUnlocked_ || shownOffer == RewardOffer::None) return;
  EnginePrefs prefs;
  RewardCarWatch w =
      RewardCarVideoWatched(prefs, currentLevel, Ad_Count, OutOfRwdAd_Counter, CountOf(mode()));
  UIManager* ui = UIManager::Instance.get();
  // Updated before the unlock test, so the label also follows videos that do not unlock the car
  // yet.
  if (ui) SetText(ui->CountAd_Text, std::to_string(Ad_Count));
  if (!w.unlocked) return;
  // Later rewards now stop at the first test. The offer itself stays open until the player closes
  // it.
  carUnlocked_ = true;
  // Without this test an unlock that has no event of its own would send the bare mode name.
  if (!w.eventSuffix.empty()) LogEvent(modeName() + std::string(w.eventSuffix));
  SetActive(UnlockCar_Btn.get(), false);
  SetActive(UnlockCar_Particles.get(), true);
  if (ui) SetText(ui->UnlockCarHead_Text, "NEW CAR UNLOCKED");
}

// The offer stays open and no count changes, so the player can press the button again or close the
// panel.
void GameManager::NoCarReward() {
  SetActive(RewardedVideoNotAvailable_Panel.get(), true);
  if (auto* ui = UIManager::Instance.get()) SetActive(ui->VehicleParentObject.get(), false);
}

void GameManager::UnlockCarPanel_Close() {
  // One close per offer: a second press before the panel went would complete the level twice.
  if (shownOffer == RewardOffer::None) return;
  // Cleared before the completion runs, so a second close arriving during that call already
  // returns above.
  shownOffer = RewardOffer::None;
  // The completion that ShowRewardCarOffer held back.
  LevelCompleteCode_AfterAd();
  const DrivingMode m = mode();
  SetActive(UnlockCar_Panel.get(), false);
  SetActive(UnlockDirectionLight.get(), false);
  if (m == DrivingMode::Classic || m == DrivingMode::Tricky)
    SetActive(OtherDirectionLight.get(), true);
  // The showcase camera goes with its models: the completion panel is over the scene again.
  if (eng::Camera* cam = UnlockCamera.get()) cam->SetEnabled(false);
  // Both showcases go off whichever was shown, because shownOffer no longer tells which car it
  // was.
  for (int e : {kRewardShowcase1, kRewardShowcase2})
    if (e < static_cast<int>(Selected_Car.size()))
      SetActive(Selected_Car[static_cast<size_t>(e)].get(), false);
  SetActive(UnlockCar_Particles.get(), false);
  check_UnlockPanel_HMTO();
  SendLevelEvent("_RwdCar_P_Close");
}

// Called at the close of the offer, not at its opening, so an offer that is never closed records
// no stage through this path.
void GameManager::check_UnlockPanel_HMTO() {
  EnginePrefs prefs;
  StoreOfferStage(prefs, mode(), currentLevel);
}

// Takes the level as an argument instead of reading currentLevel. The flags are stored before the
// return, so the caller acts on the result with them up to date.
HandBack GameManager::RewardCarHandBack(int level) {
  EnginePrefs prefs;
  RewardFlags flags = LoadFlags();
  HandBack h = driving::RewardCarHandBack(prefs, level, flags, AllCounts(),
                                          RewardCarState::MainMenuAd_Counter,
                                          VehicleSelection::CarSelection);
  StoreFlags(flags);
  return h;
}

// ---------------------------------------------------------------- god mode

void GameManager::UnlockRewarded_Gadgets() {
  if (!GodModeOfferShown(RemoteOrDefaults().GM_Panel)) return;
  UIManager* ui = UIManager::Instance.get();
  if (!ui) return;
  SetText(ui->CountAdGM_Text, std::to_string(Ad_CountFG));
  SetText(ui->RwdGadge_Heading, "Unlock God Mode");
  SetText(ui->RwdGadge_Dispt, "Do You Want to Get Unlimited Health");
  // With no images loaded the old sprite stays; front() on an empty list is undefined.
  if (eng::Image* img = ui->RnderImage_Obj.get(); img && !ui->RenderImages.empty())
    img->sprite = ui->RenderImages.front();
  ui->activatingPanels(kGodModePanel);
}

void GameManager::UnlockGadgets_BtnFun() {
  fbAnalyticsForGodMode();
  // Sent at the press, before the video, so it counts clicks. The "_RD" event goes out only when
  // god mode is granted.
  LogEvent(LevelEventName(names.modeNameFGM, currentLevel, "_UnlockbtnClick"));
  eng::Ref<GameManager> self(this);
  VeldrinAdsHelperClass::ShowRewardedVideo(
      [self] {
        if (auto* gm = self.get()) gm->UnlockGdgtByRwd();
      },
      [self] {
        if (auto* gm = self.get()) gm->NoGadetReward();
      });
}

void GameManager::UnlockGdgtByRwd() {
  // God mode is granted once per offer; a late second reward changes nothing.
  if (godModeGranted_) return;
  const bool granted = GodModeVideoWatched(Ad_CountFG, RemoteOrDefaults().GM_QRV);
  UIManager* ui = UIManager::Instance.get();
  if (ui) SetText(ui->CountAdGM_Text, std::to_string(Ad_CountFG));
  // A video short of the total changes the label only and leaves the panel up.
  if (!granted) return;
  godModeGranted_ = true;
  // Set outside the UI block, so the grant holds even without a UI manager.
  UnlimitedPower = true;
  if (ui) {
    ui->activatingPanels(0);
    // Comes after the panel switch, so this setting is the last one applied.
    if (isCraneLevel) SetActive(ui->MinimapCanvas.get(), true);
  }
  LogEvent(LevelEventName(names.modeNameFGM, currentLevel, "_RD"));
}

// Unlike NoCarReward it hides no vehicle. Ad_CountFG keeps its value, so videos already watched
// still count.
void GameManager::NoGadetReward() {
  SetActive(RewardedVideoNotAvailable_Panel.get(), true);
}

}  // namespace driving
