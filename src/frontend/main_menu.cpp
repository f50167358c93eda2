/*
 * Runs the menu screen from entry to the hand-over to the next scene. Entry shows either a
 * reward-car offer or the main panel, judged from stored keys and server switches. Play goes
 * through an interstitial placement into a timed routine that shows the loading overlay and writes
 * the scene number into it before the overlay's own wait ends. Offer progress, coins and the
 * chosen start live in preferences and static fields, so they outlast this object.
 */
#include "frontend/main_menu.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/time.h"
#include "platform/analytics_sdk.h"
#include "services/ads_manager_wrapper.h"
#include "services/fb_analytics.h"
#include "services/sound_manager.h"
#include "services/veldrin_ads_helper_class.h"
#include "state/global_prefs.h"
#include "state/quillon_data_manager.h"
#include "platform/browser.h"
#include "state/selection.h"

namespace {

// The store pages the rate and more-games buttons name: settings keys of their addresses, which
// the browser stand-in checks and opens (an unset key is logged by name).
constexpr const char* kStorePage = "links.store";
constexpr const char* kMakerPage = "links.maker";

void OpenStorePage(const char* key) {
  platform::Browser::OpenSetting(key);
}

void ButtonSound() {
  if (auto* sm = SoundManager::instance.get()) sm->soundEffectPlay(sm->button);
}

void Progression(platform::ProgressionStatus status) {
  platform::ProgressionSdk::NewProgressionEvent(status, "GameFlow", "MainMenu");
}

// Adds to "Coins", stopping at the largest integer rather than wrapping to a debt.
void AddCoins(int32_t amount) {
  // The sum is taken in 64 bits so it can pass the limit before it is cut: 2147483600 coins plus
  // 1000 is stored as 2147483647.
  const int64_t sum = static_cast<int64_t>(eng::PlayerPrefs::GetInt("Coins")) + amount;
  eng::PlayerPrefs::SetInt(
      "Coins", static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max())));
}

}  // namespace

void MainMenu::Awake() {
  // A menu the slot refuses destroys its object and returns here, before it can reset the time
  // scale or use up the app-open ad.
  if (!Instance.Register(this)) {
    eng::GameObject::Destroy(gameObject());
    return;
  }
  eng::Time::SetTimeScale(1.0f);
  // The app-open ad of this run, shown once by the first main menu that sees it due.
  if (auto* ads = AdsManagerWrapper::Instance.get();
      ads && ads->isAppOpenTrue && QuillonDataManager::Data().AppOpen_Ad == 1) {
    VeldrinAdsHelperClass::ShowOpenAd();
    ads->isAppOpenTrue = false;
  }
}

void MainMenu::Start() {
  // A granted car not used by a level since is taken back.
  if (eng::PlayerPrefs::GetInt("HomeRwdP") == 2) {
    eng::PlayerPrefs::SetInt("NewCar2", 0);
  } else if (eng::PlayerPrefs::GetInt("RwdPAfterCS") == 2) {
    eng::PlayerPrefs::SetInt("NewCar3", 0);
  }
  if (auto* sm = SoundManager::instance.get()) sm->backMusicPlay(sm->MainMenu);
  GlobalPrefs::ApplyMusicVolumeDefault();
  VehicleSelection::CarSelection = false;
  Progression(platform::ProgressionStatus::Started);
}

void MainMenu::OnEnable() {
  if (eng::PlayerPrefs::GetInt("bossMode") == 1) eng::PlayerPrefs::SetInt("bossMode", 0);
  FbAnalytics::Send("MM_Open");
  eng::PlayerPrefs::SetInt("Music", 1);
  // Every visit starts the menu music at half volume, whatever a level left it at.
  if (auto* sm = SoundManager::instance.get()) {
    sm->musicVolumeChange(0.5f);
    sm->backMusicPlay(sm->MainMenu);
  } else {
    eng::PlayerPrefs::SetFloat(GlobalPrefs::MusicVolume, 0.5f);
  }
  GlobalPrefs::ApplyMusicVolumeDefault();

  CollectPanels();

  const ServerGameData& d = QuillonDataManager::Data();
  const char* offerKey = nullptr;
  int car = 0;
  const char* event = nullptr;
  // The home offer wins when both are due: with both keys at 1 and both switches on, this visit
  // shows car 0 and leaves RwdPAfterCS at 1, so car 1 can come up on a later entry.
  if (eng::PlayerPrefs::GetInt("HomeRwdP") == 1 && d.RwdCar_MM_From_H_PanelOnOff == 1) {
    offerKey = "HomeRwdP", car = 0, event = "MM_RwdCar2_P_Open";
    OutOfRwdAd_Counter = d.RwdCar_MM_From_H_RewardAdQty;
  } else if (eng::PlayerPrefs::GetInt("RwdPAfterCS") == 1 && d.RwdCar_MM_From_CS_PanelOnOff == 1) {
    offerKey = "RwdPAfterCS", car = 1, event = "MM_RwdCar1_P_Open";
    OutOfRwdAd_Counter = d.RwdCar_MM_From_CS_RewardAdQty;
  }
  if (offerKey) {
    if (auto* t = OutOfAdCounter_Text.get()) t->text = std::to_string(OutOfRwdAd_Counter);
    GlobalPrefs::Raise(offerKey);  // shown once: the key moves on to 2
    // The counter is static and keeps its value between menus, so videos counted for an unfinished
    // offer would otherwise shorten this one.
    Ad_Counter = 0;
    if (auto* t = CountAd_Text.get()) t->text = "0";
    if (auto* p = UnlockCar_Panel.get()) p->SetActive(true);
    if (auto* c = Selected_Car[static_cast<size_t>(car)].get()) c->SetActive(true);
    FbAnalytics::Send(event);
  } else {
    EnablePanels(kMainPanel);
  }
  if (auto* a = audiolistener.get()) a->SetActive(true);
  ShowCoins();
}

void MainMenu::OnDisable() {
  FbAnalytics::Send("MM_Close");
}

void MainMenu::CollectPanels() {
  panels.clear();
  if (auto* c = panelContainer.get())
    for (eng::GameObject* child : c->children()) panels.emplace_back(child);
}

void MainMenu::EnablePanels(int index) {
  for (size_t i = 0; i < panels.size(); ++i)
    if (auto* p = panels[i].get()) p->SetActive(static_cast<int>(i) == index);
}

void MainMenu::ShowCoins() {
  Coin = eng::PlayerPrefs::GetInt("Coins");
  if (auto* t = TotalScore.get()) t->text = std::to_string(Coin);
}

void MainMenu::btnEvents(std::string_view name) {
  ButtonSound();
  const ServerGameData& d = QuillonDataManager::Data();
  if (name == "Play") {
    if (playing_) return;  // the flow is on its way; a second tap changes nothing
    playing_ = true;
    VeldrinAdsHelperClass::InterstitialPlacement(this, d.MMP_Int, [this] { NextLevel(); });
    FbAnalytics::Send("MM_Play_btn");
  } else if (name == "Settings") {
    EnablePanels(kSettingsPanel);
  } else if (name == "RateUs") {
    OpenStorePage(kStorePage);
    FbAnalytics::Send("RateUs");
  } else if (name == "ExitMain") {
    EnablePanels(kExitPanel);
  } else if (name == "Home") {
    EnablePanels(kMainPanel);
    // Takes away the rectangle banner that Exit asks for; the ordinary banner is asked back here
    // just when its switch is 1.
    VeldrinAdsHelperClass::HideRectBanner();
    if (d.RectChangeIntoTbanner == 1) VeldrinAdsHelperClass::ShowBanner();
  } else if (name == "MoreApps") {
    OpenStorePage(kMakerPage);
  } else if (name == "Quit") {
    if (auto* e = eng::Engine::Current()) e->Quit();
  }
}

void MainMenu::NextLevel() {
  playing_ = true;
  StartRoutine(PlayFlow());
}

eng::Routine MainMenu::PlayFlow() {
  // Both values are set before the panel shows: enabling the overlay starts its routine, which
  // ends at once if nextSceneLoad is still false.
  if (auto* l = loadingScreen.get()) {
    l->slidingTime = 5.0f;
    l->nextSceneLoad = true;
  }
  EnablePanels(kLoadingPanel);
  FbAnalytics::Send("L3_Open");
  // Must stay shorter than slidingTime: at 4 of 5 seconds the scene number below is written one
  // second before the overlay reads it.
  co_await eng::WaitForSeconds(4.0);
  FbAnalytics::Send("L3_Close");
  Progression(platform::ProgressionStatus::Completed);
  const ServerGameData& d = QuillonDataManager::Data();
  const int pdl = eng::PlayerPrefs::GetInt("PDL");
  // PDL at 1 with Play_DL on gives one direct start and is used up. PDL at 1 with Play_DL off
  // leads to mode selection even if ST_Play_DL is on, as that switch counts only while PDL is 0;
  // then it starts directly each time.
  if (d.Play_DL == 1 && pdl == 1) {
    eng::PlayerPrefs::SetInt("PDL", 0);
    PlayGameDirectly();
  } else if (d.ST_Play_DL != 1 || pdl != 0) {
    eng::PlayerPrefs::SetInt("Not_Direct", 0);
    if (auto* l = loadingScreen.get()) l->sceneIndex = kModeSelectionScene;
  } else {
    PlayGameDirectly();
  }
}

// Makes the choices that a direct start skips the screens for: mode, mode name, level index 0 and
// a count of 10 levels.
void MainMenu::PlayGameDirectly() {
  eng::PlayerPrefs::SetInt("Not_Direct", 1);
  // The pro-plaza flag alone: a mode chosen earlier in the run must not win over it.
  ModeSelection::ChooseMainMode(GameMode::ProMode);
  eng::PlayerPrefs::SetString("Current_Mode_Name", "ProPlazaMode");
  LevelSelection::levelNumber = 0;
  ModeSelection::totalLevels = 10;
  if (auto* l = loadingScreen.get()) l->sceneIndex = kGamePlayScene;
}

void MainMenu::Exit() {
  VeldrinAdsHelperClass::InterstitialPlacement(
      this, QuillonDataManager::Data().ExitPanel_Int, [this] { ShowRectBanners(); }, 0.15f);
  EnablePanels(kExitPanel);
  FbAnalytics::Send("Exit");
}

void MainMenu::ShowAds() {
  VeldrinAdsHelperClass::InterstitialPlacement(this, 1, {});
}

void MainMenu::ShowRectBanners() {
  const ServerGameData& d = QuillonDataManager::Data();
  if (d.RectBanner_OnOff != 1) return;
  if (d.ShowDoublebanner != 1) VeldrinAdsHelperClass::HideBanner();
  VeldrinAdsHelperClass::ShowRectBanner();
}

void MainMenu::UnlockCar_BtnFun() {
  // The video can end after this menu is gone; the reference then yields null and the callback
  // does nothing.
  eng::Ref<MainMenu> self(this);
  VeldrinAdsHelperClass::ShowRewardedVideo([self] {
    if (auto* m = self.get()) m->OnCarVideo();
  });
}

// Counts one watched video toward the offer. With a quantity of 3, the first two stop at the early
// return and the third unlocks; a quantity of 0 unlocks at the first.
void MainMenu::OnCarVideo() {
  ++Ad_Counter;
  if (auto* t = CountAd_Text.get()) t->text = std::to_string(Ad_Counter);
  if (Ad_Counter < OutOfRwdAd_Counter) return;
  // The key is tested for above 0 rather than equal to 1, because OnEnable has already moved the
  // shown offer's key on to 2.
  if (eng::PlayerPrefs::GetInt("NewCar2") == 0 && eng::PlayerPrefs::GetInt("HomeRwdP") > 0) {
    eng::PlayerPrefs::SetInt("NewCar2", 1);
    FbAnalytics::Send("MM_RwdCar1_Unlock");
  } else if (eng::PlayerPrefs::GetInt("NewCar3") == 0 &&
             eng::PlayerPrefs::GetInt("RwdPAfterCS") > 0) {
    eng::PlayerPrefs::SetInt("NewCar3", 1);
    FbAnalytics::Send("MM_RwdCar2_Unlock");
  }
  if (auto* b = UnlockCar_Btn.get()) b->SetActive(false);
  if (auto* p = UnlockCar_Particles.get()) p->SetActive(true);
  if (auto* t = UnlockCarHead_Text.get()) t->text = "NEW CAR UNLOCKED";
  Ad_Counter = 0;
}

void MainMenu::UnlockCarPanel_Close() {
  EnablePanels(kMainPanel);
  // EnablePanels has just hidden this one with the rest, so it is switched on afterwards; the size
  // check covers a container with fewer than nine children.
  if (static_cast<size_t>(kExtraPanel) < panels.size())
    if (auto* p = panels[kExtraPanel].get()) p->SetActive(true);
  if (auto* p = UnlockCar_Panel.get()) p->SetActive(false);
  for (auto& c : Selected_Car)
    if (auto* g = c.get()) g->SetActive(false);
  if (auto* p = UnlockCar_Particles.get()) p->SetActive(false);
  FbAnalytics::Send("MM_RwdCar_P_Close");
}

void MainMenu::GetSomeCoins_ByRwdV() {
  eng::Ref<MainMenu> self(this);
  VeldrinAdsHelperClass::ShowRewardedVideo([self] {
    // Coins are granted even if the menu is gone by the time the video ends; only the refreshed
    // label needs it.
    AddCoins(1000);
    if (auto* m = self.get()) m->ShowCoins();
  });
}

void MainMenu::AdCoinCash() {
  AddCoins(100);
  ShowCoins();
}
