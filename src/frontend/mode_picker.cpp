/*
 * Turns a row of mode buttons into a stored choice and a scene load. Each button works out from
 * stored preferences whether it is open, and a locked one counts rewarded videos until it opens.
 * An open one hands its mode to the manager, which stores it, writes the target scene into the
 * loading overlay and then activates it. Activation starts the overlay's routine, which waits, may
 * show an interstitial and loads the scene.
 */
#include "frontend/mode_picker.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <random>

#include "engine/fresh_run.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "frontend/loading.h"
#include "services/fb_analytics.h"
#include "services/veldrin_ads_helper_class.h"
#include "state/global_prefs.h"
#include "state/quillon_data_manager.h"
#include "state/server_game_data.h"

std::string_view GameModeName(GameMode mode) {
  switch (mode) {
    case GameMode::ProMode:
      return "ProMode";
    case GameMode::PlazaMode:
      return "PlazaMode";
    case GameMode::ClassicMode:
      return "ClassicMode";
    case GameMode::CraneMode:
      return "CraneMode";
    case GameMode::TrickyParkingMode:
      return "TrickyParkingMode";
    case GameMode::TrafficJamMode:
      return "TrafficJamMode";
  }
  return "ProMode";
}

// The result is a preference key, so a changed string would lose players' stored open flags and
// video counts. Tricky parking is stored under a shorter key than its name.
std::string_view ModeOpenKey(GameMode mode) {
  return mode == GameMode::TrickyParkingMode ? "TrickyMode" : GameModeName(mode);
}

// --- CheckModeStatus ---

std::string CheckModeStatus::AddSpaceInModeName(std::string_view word) {
  // The cut is four characters from the end, so the word must end in "Mode", as all GameModeName
  // strings do: "TrickyParkingMode" becomes "TrickyParking Mode".
  if (word.find("Mode") == std::string_view::npos) return std::string(word);
  const size_t cut = word.size() - 4;  // a word that holds "Mode" has at least 4 characters
  std::string w;
  w.reserve(word.size() + 1);
  w.append(word.substr(0, cut)).push_back(' ');
  w.append(word.substr(cut));
  return w;
}

// The button begins locked, with the video request as its one listener; Start opens it when due.
// Both keys are built here first, for example "TrickyMode" and "TrickyMode_WA".
void CheckModeStatus::Awake() {
  const std::string name(GameModeName(gameMode));
  prefkey = std::string(ModeOpenKey(gameMode));
  modeName = AddSpaceInModeName(name);
  if (auto* h = modeHeader.get()) h->text = modeName;
  // The object keeps the mode's name without the space, so that scripts can name it.
  gameObject()->name = name;
  watchAdsPrefkey = prefkey + "_WA";
  watchedAds = std::max(0, eng::PlayerPrefs::GetInt(watchAdsPrefkey));
  ShowCounts();
  if (auto* b = button.get()) {
    b->onClick.RemoveAll();
    b->onClick.Add([this] { UnlockModeWithAds(); }, "UnlockModeWithAds");
  }
  if (auto* l = lockImage.get()) l->SetActive(true);
}

void CheckModeStatus::Start() {
  // Any one reason opens the mode: the stored flag, the preset or enough videos. A total of 0
  // opens it at once, since 0 watched already meets it. The flag is not written here.
  if (eng::PlayerPrefs::GetInt(prefkey) == 1 || isUnlocked || watchedAds >= totalAdsToUnlock) {
    if (auto* b = button.get()) b->onClick.RemoveAll();
    UnlockMode();
  }
  gameObject()->SetSiblingIndex(modePlaceNumber);
}

void CheckModeStatus::ShowCounts() {
  if (auto* t = watchedAdsText.get()) t->text = std::to_string(watchedAds);
  if (auto* t = totalAdsText.get()) t->text = std::to_string(totalAdsToUnlock);
}

void CheckModeStatus::UnlockMode() {
  open_ = true;
  if (auto* l = lockImage.get()) l->SetActive(false);
  if (auto* b = button.get()) {
    // The video listener has to go first, or one tap would both ask for a video and start the
    // mode.
    b->onClick.RemoveAll();
    b->onClick.Add([this] { PlayMode(); }, "PlayMode");
  }
}

void CheckModeStatus::PlayMode() {
  if (auto* m = ModeSelectionManager::Instance.Required()) m->SelectMode(gameMode);
}

void CheckModeStatus::UnlockModeWithAds() {
  eng::Ref<CheckModeStatus> self(this);
  VeldrinAdsHelperClass::ShowRewardedVideo(
      [self] {
        if (auto* s = self.get()) s->ModeAdReward();
      },
      [self] {
        if (auto* s = self.get()) s->ModeNoAdReward();
      });
}

void CheckModeStatus::ModeAdReward() {
  // A reward that lands after the mode opened (a second request that was already on its way)
  // counts no further.
  if (open_) return;
  // Stored after each video, so a partial count survives leaving the screen. With a total of 3 and
  // 2 watched, this reward makes 3, sets the flag and swaps the button to play.
  SetWatchedAdsVal(watchedAds + 1);
  ShowCounts();
  if (watchedAds >= totalAdsToUnlock) {
    // The open flag is shared with the main mode selection: the mode the player paid for in
    // videos is open there too.
    eng::PlayerPrefs::SetInt(prefkey, 1);
    UnlockMode();
    FbAnalytics::Send(fmt::format("MS_{}_UNL_WA", GameModeName(gameMode)));
  }
}

void CheckModeStatus::ModeNoAdReward() {
  if (auto* m = ModeSelectionManager::Instance.Required()) m->OpenAdNotAvailablePanel();
}

void CheckModeStatus::SetWatchedAdsVal(int value) {
  watchedAds = value;
  eng::PlayerPrefs::SetInt(watchAdsPrefkey, value);
}

// --- ModeSelectionManager ---

void ModeSelectionManager::Awake() {
  gameModesList.clear();
  if (auto* parent = gameModesParent.get()) {
    totalModes = static_cast<int>(parent->childCount());
    for (eng::GameObject* child : parent->children())
      if (auto* c = child->GetComponent<CheckModeStatus>()) gameModesList.emplace_back(c);
  }
  Instance.Register(this);
  eng::Time::SetTimeScale(1.0f);
}

void ModeSelectionManager::Start() {
  FbAnalytics::Send("MS_ST");
}

void ModeSelectionManager::SelectMode(GameMode mode) {
  gameMode = mode;
  eng::PlayerPrefs::SetInt(GlobalPrefs::GameMode, static_cast<int32_t>(mode));
  // Scene 4 is the default that LoadNextScene may replace. The overlay is activated after both, as
  // its OnEnable starts the load routine.
  if (auto* l = loading.get()) l->sceneIndex = 4;
  LoadNextScene();
  if (auto* l = loading.get()) l->gameObject()->SetActive(true);
  FbAnalytics::Send(fmt::format("MS_{}_SLT", GameModeName(mode)));
}

void ModeSelectionManager::LoadNextScene() {
  auto* l = loading.get();
  if (!l) return;
  static const ServerGameData kBuiltIn;
  const auto* qdm = QuillonDataManager::Instance.get();
  const ServerGameData& d = qdm ? qdm->_ServerGameData : kBuiltIn;
  // A skip value of 1 keeps the scene number already set; anything else replaces it. Crane mode
  // with VS_Skip_Crane at 0 goes to scene 5, at 1 it stays at 4. Traffic jam has no setting and
  // keeps the initial 1.
  int skip = 1, target = 4;
  switch (gameMode) {
    case GameMode::ProMode:
      skip = d.VS_Skip_ProPlaza, target = 6;
      break;
    case GameMode::PlazaMode:
      skip = d.VS_Skip_Plaza, target = 6;
      break;
    case GameMode::ClassicMode:
      skip = d.VS_Skip_Classic, target = 6;
      break;
    case GameMode::CraneMode:
      skip = d.VS_Skip_Crane, target = 5;
      break;
    case GameMode::TrickyParkingMode:
      skip = d.VS_Skip_Tricky, target = 6;
      break;
    case GameMode::TrafficJamMode:
      break;
  }
  if (skip != 1) l->sceneIndex = target;
}

void ModeSelectionManager::BackButtonClick() {
  if (auto* l = loading.get()) l->gameObject()->SetActive(true);
}

void ModeSelectionManager::OpenAdNotAvailablePanel() {
  if (auto* p = adNotAvaiablePanel.get()) p->SetActive(true);
}

void ModeSelectionManager::CloseAdNotAvailablePanel() {
  if (auto* p = adNotAvaiablePanel.get()) p->SetActive(false);
}

// --- NewFakeLoadng ---

void NewFakeLoadng::OnEnable() {
  localtime = 2.0f;
  if (auto* bar = loadingBar.get()) {
    bar->fillAmount = 0.0f;
    fill_.Stop();
    fill_ = eng::Tween::Fill(bar, 1.0f, loadingFillTime).SetEase(easeType);
  }
  if (loadingText.get() && !loadingTips.empty()) {
    static std::minstd_rand rng{std::random_device{}()};
    // ShowTextTips steps on before it shows, so the tip seen is the one after the number drawn:
    // with 5 tips, a draw of 4 wraps to tip 0.
    tipsCount = static_cast<int>(rng() % loadingTips.size());
    ShowTextTips();
  }
  // A fake overlay has just the bar and tips and loads nothing. Stopping the old routine keeps a
  // re-enabled overlay from running two loads.
  if (!isFakeLoading) {
    StopRoutine(loader_);
    loader_ = StartRoutine(Loader());
  }
}

void NewFakeLoadng::OnDisable() {
  fill_.Stop();
}

void NewFakeLoadng::Update() {
  if (localtime <= 0.0f) {
    ShowTextTips();
    localtime = 2.0f;
  } else {
    localtime -= eng::Time::deltaTime();
  }
}

void NewFakeLoadng::ShowTextTips() {
  auto* t = loadingText.get();
  if (!t || loadingTips.empty()) return;
  ++tipsCount;
  if (tipsCount < 0 || tipsCount >= static_cast<int>(loadingTips.size())) tipsCount = 0;
  std::string tip = loadingTips[static_cast<size_t>(tipsCount)];
  // The standard toupper takes only unsigned char values or EOF, so a negative char must be cast
  // first.
  for (char& c : tip) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  t->text = tip;
}

// The waits add up: a loadSceneTime of 3 with showOpenAd, a data manager and the interstitial
// gives 3 + 1 + 0.25 + 0.25 = 4.5 seconds before the load.
eng::Routine NewFakeLoadng::Loader() {
  co_await eng::WaitForSeconds(loadSceneTime);
  if (showOpenAd && QuillonDataManager::Instance.get()) co_await eng::WaitForSeconds(1.0);
  if (ShowInterOnLoading) {
    VeldrinAdsHelperClass::ShowInterstitial();
    co_await eng::WaitForSeconds(0.25);
  }
  if (isLoadNextScene) {
    // Overrides a scene number set from outside: with scene 4 active, the load goes to 5.
    if (auto* s = eng::SceneManager::GetActiveScene()) sceneIndex = s->buildIndex() + 1;
  }
  co_await eng::WaitForSeconds(0.25);
  LoadingRecord::Requested(sceneIndex);
  eng::Log::Info("[NewFakeLoadng] loading scene {}", sceneIndex);
  if (!eng::SceneManager::IsRegistered(sceneIndex)) {
    // Not in this build: the screen stays, usable again without the overlay.
    eng::Log::Warn("[NewFakeLoadng] scene {} is not in the build: staying on this screen",
                   sceneIndex);
    gameObject()->SetActive(false);
    co_return;
  }
  eng::SceneManager::LoadSceneAsync(sceneIndex);
}
