/*
 * Drives the level selection screen: it marks each button as open or locked from the saved
 * progress and leads a press to the next scene. OnEnable prepares the loading overlay, reads the
 * progress and draws the row. An open level goes through an interstitial placement, a locked one
 * through a rewarded video. Either way the scene that the overlay loads is set by a delayed call,
 * which has to run before the overlay is done. The choice is passed on in LevelSelection's static
 * fields.
 */
#include "frontend/level_selection.h"

#include <algorithm>

#include "engine/audio.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "platform/analytics_sdk.h"
#include "services/fb_analytics.h"
#include "services/sound_manager.h"
#include "services/veldrin_ads_helper_class.h"
#include "state/global_prefs.h"
#include "state/menu_rules.h"
#include "state/quillon_data_manager.h"
#include "state/selection.h"

namespace {

void PlayButtonSound() {
  if (SoundManager* s = SoundManager::instance.get()) s->soundEffectPlay(s->button);
}

void Show(const eng::Ref<eng::GameObject>& go, bool on) {
  if (eng::GameObject* g = go.get()) g->SetActive(on);
}

void ShowChild(eng::GameObject* button, size_t i, bool on) {
  if (eng::GameObject* c = button->child(i)) c->SetActive(on);
}

// The mode's levels; a screen opened with no mode chosen shows ten.
int ModeLevels() {
  return ModeSelection::totalLevels > 0 ? ModeSelection::totalLevels : 10;
}

}  // namespace

void LevelSelectionScreen::Awake() {
  instance.Register(this);
}

// The stored value is corrected for this screen only and not written back. With no progress key
// for the mode it counts as 0.
int LevelSelectionScreen::ReadOpenIndex() const {
  const std::string key = menu::ProgressKey();
  const int32_t stored = key.empty() ? 0 : eng::PlayerPrefs::GetInt(key);
  const int open = menu::OpenLevelIndex(stored, ModeLevels());
  if (open != stored)
    eng::Log::Warn("[LevelSelection] '{}' holds {}, outside the mode's {} levels: {} is used", key,
                   stored, ModeLevels(), open);
  return open;
}

void LevelSelectionScreen::OnEnable() {
  FbAnalytics::Send("LS_Open");
  LevelSelection::LevelLocked = false;
  if (auto* l = loadingScreen.get()) {
    l->loadSceneTime = kSlidingTime;
    l->loadingFillTime = kSlidingTime;
    l->isLoadNextScene = false;
    // Until a press chooses the target, the overlay would bring this screen back.
    if (const eng::Scene* s = eng::SceneManager::GetActiveScene()) l->sceneIndex = s->buildIndex();
  }
  // Starts at the furthest open level; Play replaces it when another open one is pressed.
  LevelSelection::levelNumber = ReadOpenIndex();
  unlockLevel();
  GlobalPrefs::ApplyMusicVolumeDefault();
  if (SoundManager* s = SoundManager::instance.get()) s->backMusicPlay(s->LevelSelection);
  if (auto* a = audioListener.get()) a->SetEnabled(true);
  if (useNativeAd) {
    if (eng::GameObject* ad = nativeAd.get(); ad && content.get()) {
      ad->SetParent(content.get(), false);
      ad->SetSiblingIndex(nativeAdIndex);
      ad->SetActive(true);
    }
  }
  platform::ProgressionSdk::NewProgressionEvent(platform::ProgressionStatus::Started, "GameFlow",
                                                "LevelSelection");
}

void LevelSelectionScreen::OnDisable() {
  FbAnalytics::Send("LS_Close");
}

void LevelSelectionScreen::unlockLevel() {
  eng::GameObject* row = content.get();
  if (!row) return;
  const int levels = std::min(ModeLevels(), kButtons);
  const int open = ReadOpenIndex();
  const auto& buttons = row->children();
  for (size_t i = 0; i < buttons.size(); ++i) {
    eng::GameObject* b = buttons[i];
    // Once OnEnable has placed it, the ad is a child of the same row, but it carries no level
    // marks.
    if (b == nativeAd.get()) continue;
    const int index = static_cast<int>(i);
    // Only the mode's own levels show; a damaged key never opens one it does not have.
    b->SetActive(index < levels);
    const menu::LevelMarks m = menu::MarksFor(index, open);
    if (m.open) {
      ShowChild(b, 0, false);
      ShowChild(b, 2, false);
      ShowChild(b, 3, true);
    } else {
      ShowChild(b, 3, false);
      // Children 0 and 2 mark a lock, child 3 an open level. For other lock values 0 and 2 stay as
      // they were.
      if (m.lock == menu::LockMarks::Shown) {
        ShowChild(b, 0, true);
        ShowChild(b, 2, true);
      }
    }
  }
}

void LevelSelectionScreen::SetTargetScene(bool rewarded) {
  FbAnalytics::Send("L4_Close");
  if (rewarded) LevelSelection::LevelLocked = true;
  const int scene = menu::GameplaySceneForMode();
  // The overlay then keeps the scene index it had, normally this screen's own from OnEnable.
  if (scene < 0) {
    eng::Log::Warn("[LevelSelection] Going Nowhere");
    return;
  }
  if (auto* l = loadingScreen.get()) l->sceneIndex = scene;
}

void LevelSelectionScreen::Play(int val) {
  // Indices count from 0: with 10 levels and enough buttons, 0 to 9 pass and 10 is ignored.
  if (val < 0 || val >= std::min(ModeLevels(), kButtons)) return;
  // Open or locked by the stored progress, not by levelNumber, which an earlier press on this
  // screen may have moved to a lower level.
  if (val <= ReadOpenIndex()) {
    // With a stored progress of 4, a press on 2 lands here and sets levelNumber to 2, and a later
    // press on 3 still counts as open. NextLevel only shows the overlay, so the placement may call
    // back before or after levelNumber is set.
    VeldrinAdsHelperClass::InterstitialPlacement(this, QuillonDataManager::Data().LS_Int,
                                                 [this] { NextLevel(); });
    LevelSelection::levelNumber = val;
    FbAnalytics::Send("L4_Open");
    PlayButtonSound();
    Invoke("L4_Close", kSceneChoiceDelay, [this] { SetTargetScene(false); });
    return;
  }
  // With a stored progress of 4, a press on 6 comes here. levelNumber stays as it was; the pressed
  // level goes into LocklevelNumber, and LevelLocked is set only once the reward callback has run.
  RewardedYesBtn();
  LevelSelection::LocklevelNumber = val;
}

void LevelSelectionScreen::ShowLoading() {
  if (auto* l = loadingScreen.get()) l->gameObject()->SetActive(true);
}

void LevelSelectionScreen::NextLevel() {
  ShowLoading();
}

void LevelSelectionScreen::RewardedYesBtn() {
  PlayButtonSound();
  VeldrinAdsHelperClass::ShowRewardedVideo([this] { playNextScene(); },
                                           [this] { NoRewardNextScene(); });
}

// LvlPly_B_Rwd is set right away, LevelLocked only with the delayed scene choice. RewardedPanel
// closes in that same step, when the overlay has already been switched on.
void LevelSelectionScreen::playNextScene() {
  ShowLoading();
  LevelSelection::LvlPly_B_Rwd = true;
  FbAnalytics::Send("L4_Open");
  Invoke("L4_Close", kSceneChoiceDelay, [this] {
    SetTargetScene(true);
    Show(RewardedPanel, false);
  });
}

void LevelSelectionScreen::NoRewardNextScene() {
  Show(RewardedVideoNotAvailable, true);
  Show(RewardedPanel, false);
}

void LevelSelectionScreen::ShowRewardedPanel() {
  Show(RewardedPanel, true);
}

void LevelSelectionScreen::RewardedNoBtn() {
  Show(RewardedPanel, false);
}

void LevelSelectionScreen::NoRwdavailable() {
  Show(RewardedVideoNotAvailable, false);
}

void LevelSelectionScreen::showRewardedVideo() {
  PlayButtonSound();
}

void LevelSelectionScreen::Back() {
  PlayButtonSound();
  const int scene = menu::LevelSelectionBackScene(&QuillonDataManager::Data(),
                                                  eng::PlayerPrefs::GetInt("Not_Direct"));
  // The target is set before the overlay appears, so unlike Play this path needs no delayed
  // choice.
  if (auto* l = loadingScreen.get()) l->sceneIndex = scene;
  ShowLoading();
}
