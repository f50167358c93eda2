/*
 * Drives the mode buttons from two sources, the remote record (videos needed, skip switches,
 * button order) and the stored unlock keys. Enabling a screen copies the needed counts, opens
 * modes that need none, then redraws the locks from the keys. A locked mode goes through
 * SelectLockMode, which sets `modenum`, then RewardedYesbtn, whose reward callback counts towards
 * that number and writes the key once enough videos are watched. SelectMode refuses a mode whose
 * key is 0, otherwise sets the run's flags and, for modes outside the classic group, picks the
 * next scene. Scene changes work by setting the overlay's `sceneIndex` and activating it.
 */
#include "frontend/mode_selection.h"

#include <algorithm>
#include <string>

#include "engine/fresh_run.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "platform/analytics_sdk.h"
#include "services/fb_analytics.h"
#include "services/veldrin_ads_helper_class.h"
#include "state/global_prefs.h"
#include "state/quillon_data_manager.h"
#include "state/selection.h"

// Static, so the counts belong to the run and not to one screen object: leaving a screen and
// coming back keeps the videos already watched.
std::array<int, ModeSelectionScreen::kModes> ModeSelectionScreen::RwdAd_Counter{};
std::array<int, ModeSelectionScreen::kModes> ModeSelectionScreen::OutOfRwdAd_Counter{};

namespace {

const eng::FreshRun reset_([] {
  ModeSelectionScreen::RwdAd_Counter.fill(0);
  ModeSelectionScreen::OutOfRwdAd_Counter.fill(0);
});

using SGD = ServerGameData;
// These must match the `modenum` values of "rushHour" and "trafficJam" in the table below.
constexpr int kRush = 7, kTraffic = 8;  // the classic entries that move "modePref"

void Progression(platform::ProgressionStatus status, std::string_view name) {
  platform::ProgressionSdk::NewProgressionEvent(status, "GameFlow", name);
}

// "modePref" only ever rises: opening Rush hour after Traffic must not close Traffic again.
void RaiseModePref(int value) {
  if (eng::PlayerPrefs::GetInt("modePref") < value) eng::PlayerPrefs::SetInt("modePref", value);
}

// Keeps "modePref" in step with the unlock keys. LockStatus reads it as the highest open button
// index on the classic screen, so Rush hour gives 1 (buttons 0 and 1) and Traffic gives 2 (buttons
// 0 to 2). Other mode numbers change nothing.
void OpenClassicEntryPref(int modenum) {
  if (modenum == kRush) RaiseModePref(1);
  if (modenum == kTraffic) RaiseModePref(2);
}

}  // namespace

// Row i must hold `modenum` i + 1, because ModeByNumber, the counters and the lock pictures all
// index by `modenum` - 1. `button` restarts at 0 for the classic group, so it identifies a mode
// only together with the screen. The table is a function-local static, so pointers into it stay
// valid while the program runs.
const std::array<ModeInfo, ModeSelectionScreen::kModes>& ModeSelectionScreen::Modes() {
  static const std::array<ModeInfo, kModes> modes = {{
      {"proPlaza", "ProMode", &SGD::ProM_RewardAdQty, false, 0, 1, 0,
       "Congratulations Pro Plaza Mode is Unlocked.", 0},
      {"classic", "ClassicMode", &SGD::ClassicM_RewardAdQty, false, 1, 2, 1,
       "Congratulations Classic Mode is Unlocked.", 1},
      {"plaza", "PlazaMode", &SGD::PM_RewardAdQty, false, 2, 3, 2,
       "Congratulations Plaza Mode is Unlocked.", 2},
      {"crane", "CraneMode", &SGD::CM_RewardAdQty, false, 3, 4, 3,
       "Congratulations Crane Mode is Unlocked.", 3},
      {"tricky", "TrickyMode", &SGD::TrickyM_RewardAdQty, false, 4, 5, 4,
       "Congratulations Tricky Parking Mode is Unlocked.", 4},
      {"normal", "CNormalMode", &SGD::CNM_RewardAdQty, true, 0, 6, 5,
       "Congratulations Normal Mode is Unlocked.", 5},
      {"rushHour", "CRushMode", &SGD::CRM_RewardAdQty, true, 1, 7, 6,
       "Congratulations Rush Mode is Unlocked.", 6},
      {"trafficJam", "CTrafficMode", &SGD::CTM_RewardAdQty, true, 2, 8, 7,
       "Congratulations Traffic Mode is Unlocked.", 7},
      {"trafficJamMode", "TrafficJamMode", &SGD::TrafficJamM_RewardAdQty, false, 5, 9, 8,
       "Congratulations Traffic Jam Mode is Unlocked.", 8},
  }};
  return modes;
}

const ModeInfo* ModeSelectionScreen::FindMode(std::string_view name) {
  for (const ModeInfo& m : Modes())
    if (m.name == name) return &m;
  return nullptr;
}

// Numbers outside 1 to 9 give null: 9 maps to row 8, while 0, the value of `modenum` before any
// mode is picked, maps to nothing.
const ModeInfo* ModeSelectionScreen::ModeByNumber(int n) {
  return n >= 1 && n <= kModes ? &Modes()[static_cast<size_t>(n - 1)] : nullptr;
}

void ModeSelectionScreen::Awake() {
  instance.Register(this);
}

// The order matters: CheckModeIsLockByRC may write unlock keys, and lockImageOff draws from those
// keys, so the redraw has to come last.
void ModeSelectionScreen::OnEnable() {
  FbAnalytics::Send("MS_Open");
  GlobalPrefs::ApplyMusicVolumeDefault();
  GetValueFromRC();
  CheckModeIsLockByRC();
  lockImageOff();
  if (auto* l = loadingScreen.get()) {
    l->slidingTime = 5.0f;
    l->nextSceneLoad = true;
  }
}

void ModeSelectionScreen::Start() {
  ModeSelection::isRushHour = false;
  ModeSelection::isTrafficJam = false;
  if (resetVariables) ModeSelection::ClearMainModes();
  for (std::string_view n : {"ProPlazaMode", "ClassicMode", "PlazaMode", "CraneMode", "BossMode",
                             "TrickyParkingMode", "TrafficJamMode"})
    Progression(platform::ProgressionStatus::Started, n);
}

void ModeSelectionScreen::OnDisable() {
  FbAnalytics::Send("MS_Close");
}

void ModeSelectionScreen::GetValueFromRC() {
  const ServerGameData& d = QuillonDataManager::Data();
  for (const ModeInfo& m : Modes()) {
    // Button indexes repeat between the screens: Pro and Normal are both button 0. Without this
    // check the classic entries would overwrite the numbers shown for the main modes.
    if (!OnThisScreen(m)) continue;
    const int needed = d.*m.remoteCount;
    OutOfRwdAd_Counter[static_cast<size_t>(m.modenum - 1)] = needed;
    const auto b = static_cast<size_t>(m.button);
    if (b < Outof_RwdVideo_UnlockModeText.size())
      if (auto* t = Outof_RwdVideo_UnlockModeText[b].get()) t->text = std::to_string(needed);
  }
}

// Covers all nine modes, not just those on this screen. The key is stored, so a mode opened this
// way stays open if the record later asks for videos; a nonzero count leaves the key as it is.
void ModeSelectionScreen::CheckModeIsLockByRC() {
  const ServerGameData& d = QuillonDataManager::Data();
  for (const ModeInfo& m : Modes()) {
    if (d.*m.remoteCount != 0) continue;
    eng::PlayerPrefs::SetInt(m.unlockKey, 1);
    OpenClassicEntryPref(m.modenum);
  }
}

void ModeSelectionScreen::lockImageOff() {
  for (const ModeInfo& m : Modes()) {
    // An absent lock picture is what tells this loop that the mode belongs to the other screen.
    // Skipping it also protects the button lookup below, since `button` would otherwise point at a
    // different mode's button.
    eng::GameObject* pic = lockImages[static_cast<size_t>(m.modenum - 1)].get();
    if (!pic) continue;  // not on this screen
    eng::GameObject* button = nullptr;
    if (static_cast<size_t>(m.button) < modeButtons.size())
      button = modeButtons[static_cast<size_t>(m.button)].get();
    // The lock overlay is expected as the button's second child, so the child order in the scene
    // must be kept.
    eng::GameObject* overlay = button && button->childCount() > 1 ? button->children()[1] : nullptr;
    auto* b = button ? button->GetComponent<eng::Button>() : nullptr;
    const int key = eng::PlayerPrefs::GetInt(m.unlockKey);
    if (key == 1) {
      pic->SetActive(false);
      if (auto* p = RewardedPanelPro.get()) p->SetActive(false);
      if (overlay) overlay->SetActive(false);
      if (b) b->interactable = true;
      // The congratulation panel is filled only for the mode last picked or chosen, so its
      // contents are ready before unlocklvlByRwd_New shows it.
      if (modenum == m.modenum) {
        if (auto* t = ModeIsUnlocked_Text.get()) t->text = std::string(m.congratulation);
        if (auto* img = RnderImage_Obj.get()) {
          img->color = RenderImages[static_cast<size_t>(m.picture)];
          const char* icon = RenderIcons[static_cast<size_t>(m.picture)];
          if (eng::GameObject* child = img->gameObject()->FindChild("Icon"); child && icon)
            if (auto* i = child->GetComponent<eng::Image>()) i->sprite = icon;
        }
      }
    } else if (key == 0) {
      pic->SetActive(true);
      if (overlay) overlay->SetActive(true);
      if (b) b->interactable = false;
    }
    // Any other value: the button stays as the screen was built.
  }
}

void ModeSelectionScreen::LockStatus() {
  if (screenScene != kClassicScene || modeButtons.empty()) return;
  // The clamp keeps a stored value beyond the last button within range: with three buttons, 5
  // becomes 2 and all three are opened. Button 0 is opened even at 0. This method only opens
  // buttons and never locks one.
  const int open =
      std::clamp(eng::PlayerPrefs::GetInt("modePref"), 0, static_cast<int>(modeButtons.size()) - 1);
  for (int i = 0; i <= open; ++i) {
    eng::GameObject* button = modeButtons[static_cast<size_t>(i)].get();
    if (!button) continue;
    if (auto* b = button->GetComponent<eng::Button>()) b->interactable = true;
    if (button->childCount() > 1) button->children()[1]->SetActive(false);
  }
}

// Remembers which mode the coming reward counts for, so it has to run before RewardedYesbtn. An
// unknown name keeps the previous choice.
void ModeSelectionScreen::SelectLockMode(std::string_view name) {
  if (const ModeInfo* m = FindMode(name)) modenum = m->modenum;
}

void ModeSelectionScreen::LockProClick() {
  if (auto* p = RewardedPanelPro.get()) p->SetActive(true);
}

void ModeSelectionScreen::RewardedYesbtn() {
  // The callbacks hold a reference they check when they run, not a bare `this`, because the screen
  // may be gone by the time the video ends.
  eng::Ref<ModeSelectionScreen> self(this);
  VeldrinAdsHelperClass::ShowRewardedVideo(
      [self] {
        if (auto* s = self.get()) s->unlocklvlByRwd_New();
      },
      [self] {
        if (auto* s = self.get()) s->NoUnlockLevelReward();
      });
}

// Adds one watched video to the mode in `modenum`. With 3 needed, the first two calls only update
// the shown count and return; the third stores the key, and lockImageOff then redraws from it, so
// the key must be written first.
void ModeSelectionScreen::unlocklvlByRwd_New() {
  const ModeInfo* m = ModeByNumber(modenum);
  if (!m) return;
  const auto i = static_cast<size_t>(m->modenum - 1);
  ++RwdAd_Counter[i];
  if (OnThisScreen(*m) && static_cast<size_t>(m->button) < CountAd_Mode_Text.size())
    if (auto* t = CountAd_Mode_Text[static_cast<size_t>(m->button)].get())
      t->text = std::to_string(RwdAd_Counter[i]);
  if (RwdAd_Counter[i] < OutOfRwdAd_Counter[i]) return;  // the player watches again
  OpenClassicEntryPref(m->modenum);
  eng::PlayerPrefs::SetInt(m->unlockKey, 1);
  lockImageOff();
  if (auto* p = ModeIsUnlocked.get()) p->SetActive(true);
}

void ModeSelectionScreen::NoUnlockLevelReward() {
  if (auto* p = NotRewardedPro.get()) p->SetActive(true);
}

// The other mode's counter can veto the write, while the own counter gives the value. For Pro,
// counters {2, 0} give 2, {3, 0} give 0, and {2, 3} give nothing because Plaza's counter is above
// 2.
std::optional<int> ModeSelectionScreen::RewardCarCount(bool pro, int proCounter, int plazaCounter) {
  const int other = pro ? plazaCounter : proCounter;
  const int own = pro ? proCounter : plazaCounter;
  if (other > 2) return std::nullopt;
  return own == 1 || own == 2 ? own : 0;
}

void ModeSelectionScreen::SelectMode(std::string_view name) {
  const ModeInfo* m = FindMode(name);
  if (!m) return;
  // A locked mode's button does not respond; a script or a stale tap is refused the same way.
  if (eng::PlayerPrefs::GetInt(m->unlockKey) == 0) {
    eng::Log::Info("[ModeSelection] mode '{}' is locked", name);
    return;
  }
  modenum = m->modenum;
  static constexpr const char* kEvents[kModes] = {"PPM_Select", "DSM_Select", "PM_Select",
                                                  "CM_Select",  "TPM_Select", "CNM_Select",
                                                  "CRM_Select", "CTM_Select", "TJM_Select"};
  switch (m->modenum) {
    case 1:
      ModeSelection::ChooseMainMode(GameMode::ProMode);
      break;
    case 2:
      ModeSelection::ChooseMainMode(GameMode::ClassicMode);
      break;
    case 3:
      ModeSelection::ChooseMainMode(GameMode::PlazaMode);
      break;
    case 4:
      ModeSelection::ChooseMainMode(GameMode::CraneMode);
      break;
    case 5:
      ModeSelection::ChooseMainMode(GameMode::TrickyParkingMode);
      break;
    case 6:
      ModeSelection::ChooseClassicEntry(ClassicEntry::Normal);
      break;
    case 7:
      ModeSelection::ChooseClassicEntry(ClassicEntry::RushHour);
      break;
    case 8:
      ModeSelection::ChooseClassicEntry(ClassicEntry::Traffic);
      break;
    case 9:
      ModeSelection::ChooseMainMode(GameMode::TrafficJamMode);
      break;
  }
  // The event names are in `modenum` order, so a new mode needs its entry at the matching
  // position.
  FbAnalytics::Send(kEvents[m->modenum - 1]);
  if (m->modenum == 1 || m->modenum == 3) {
    if (gameplayAdCounts) {
      auto [pro, plaza] = gameplayAdCounts();
      if (auto n = RewardCarCount(m->modenum == 1, pro, plaza))
        eng::PlayerPrefs::SetInt("NewCar", *n);
    }
    if (setRestartWithoutCar) setRestartWithoutCar();
  }
  // Choosing a classic entry only sets flags and stays on this screen; leaving it takes a separate
  // call such as NextScene.
  if (!m->classicGroup) SkipVS_Scene(name);
}

void ModeSelectionScreen::SkipVS_Scene(std::string_view name) {
  const ServerGameData& d = QuillonDataManager::Data();
  struct Skip {
    std::string_view name, modeName;
    int32_t SGD::*vsSkip;
  };
  static constexpr Skip kSkips[] = {
      {"proPlaza", "ProPlazaMode", &SGD::VS_Skip_ProPlaza},
      {"classic", "ClassicMode", &SGD::VS_Skip_Classic},
      {"plaza", "PlazaMode", &SGD::VS_Skip_Plaza},
      {"crane", "CraneMode", &SGD::VS_Skip_Crane},
      {"tricky", "TrickyParkingMode", &SGD::VS_Skip_Tricky},
  };
  // Stays -1 for names that match no branch, such as the classic entries, and the check below then
  // returns without an ad or overlay.
  int next = -1;
  if (name == "trafficJamMode") {
    Progression(platform::ProgressionStatus::Completed, "TrafficJamMode");
    next = kPuzzleScene;
  } else {
    for (const Skip& s : kSkips) {
      if (s.name != name) continue;
      eng::PlayerPrefs::SetString("Current_Mode_Name", s.modeName);
      Progression(platform::ProgressionStatus::Completed, s.modeName);
      // For "crane", a switch of exactly 1 goes straight to level selection (6); any other value
      // goes to vehicle selection (4).
      next = d.*s.vsSkip == 1 ? kVehicleScene : kLevelScene;
    }
  }
  if (next < 0) return;  // not a mode that leaves this screen: the overlay stays off
  // The target is set before the ad placement because Loading, run as its callback, only activates
  // the overlay and passes no scene.
  if (auto* l = loadingScreen.get()) l->sceneIndex = next;
  VeldrinAdsHelperClass::InterstitialPlacement(this, d.MS_Int, [this] { Loading(); });
}

void ModeSelectionScreen::ShowOverlay(int sceneIndex) {
  if (auto* l = loadingScreen.get()) l->sceneIndex = sceneIndex;
  Loading();
}

void ModeSelectionScreen::Loading() {
  if (auto* l = loadingScreen.get()) l->gameObject()->SetActive(true);
}

// From the main modes this leads to 4, from the classic group to 6.
void ModeSelectionScreen::NextScene() {
  ShowOverlay(screenScene + 1);
}

void ModeSelectionScreen::SwitchScene(int sceneIndex) {
  ShowOverlay(sceneIndex);
}

// With crane mode chosen and its vehicle screen not skipped, back leads to the main modes (3)
// whatever screen this is. Otherwise it is the scene before: 5 gives 4, 3 gives 2.
void ModeSelectionScreen::BackButton() {
  if (ModeSelection::isCraneMode && QuillonDataManager::Data().VS_Skip_Crane == 0) {
    ShowOverlay(kModeScene);
    return;
  }
  ShowOverlay(screenScene - 1);
}

// --- ModeOrder ---

void ModeOrder::Start() {
  const ServerGameData& d = QuillonDataManager::Data();
  auto place = [](const eng::Ref<eng::GameObject>& r, int position) {
    if (auto* g = r.get()) g->SetSiblingIndex(position);
  };
  // The native ad tile's position among its siblings: 2 on the main screen, 1 on the classic one.
  int nativeAt = 2;
  if (screenScene == ModeSelectionScreen::kClassicScene) {
    place(C_Normal, d.C_NormalModeOrder);
    place(C_Rush, d.C_RushModeOrder);
    place(C_Traffic, d.C_TrafficJamModeOrder);
    nativeAt = 1;
  } else {
    place(ProPlaza, d.ProModeOrder);
    place(Classic, d.ClassicModeOrder);
    place(Plaza, d.PlazaModeOrder);
    place(Crane, d.CraneModeOrder);
    place(TrickyPraking, d.TrickyModeOrder);
    place(TrafficJam, d.TrafficJamModeOrder);
  }
  if (useNative) {
    auto* tile = nativeAd.get();
    auto* parent = content.get();
    if (tile && parent) {
      // The parent is set first because the sibling index counts among that parent's children. The
      // tile is activated only once it is in place.
      tile->SetParent(parent);
      tile->SetSiblingIndex(nativeAt);
      tile->SetActive(true);
    }
  }
  Progression(platform::ProgressionStatus::Started, "TrafficSelection");
}

void ModeOrder::OnDisable() {
  Progression(platform::ProgressionStatus::Completed, "TrafficSelection");
}
