/*
 * Lets the player browse, buy, unlock, test drive and choose a vehicle, then loads the next scene.
 * VehicleSelectionScreen keeps the shown car in ID; CarChangingButtons sets it, and
 * VehicleUnlockStatus derives the lock, price and button states from ownership, so it has to run
 * again after a grant or a purchase. The choice is handed on through the stored CarID and the flag
 * VehicleSelection::CarSelection, and rewarded videos report back through callbacks. CarSelect
 * does similar work for three kinds of item with a single Refresh, and small components turn the
 * car, pick its rings and apply the sky.
 */
#include "frontend/vehicle_selection.h"

#include <fmt/format.h>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "frontend/coins_profile.h"
#include "frontend/scene_request.h"
#include "platform/analytics_sdk.h"
#include "services/fb_analytics.h"
#include "services/sound_manager.h"
#include "services/veldrin_ads_helper_class.h"
#include "state/car_shop.h"
#include "state/global_prefs.h"
#include "state/menu_rules.h"
#include "state/quillon_data_manager.h"
#include "state/selection.h"

int VehicleSelectionScreen::RwdAd_Counter = 0;
int VehicleSelectionScreen::OutOfRwdAd_Counter = 0;
bool CarSelect::CarSelection = false;

namespace {

eng::FreshRun reset_([] {
  VehicleSelectionScreen::RwdAd_Counter = 0;
  VehicleSelectionScreen::OutOfRwdAd_Counter = 0;
  CarSelect::CarSelection = false;
});

constexpr int kGamePlayScene = 7;

void PlayButtonSound() {
  if (SoundManager* s = SoundManager::instance.get()) s->soundEffectPlay(s->button);
}

// An unset reference is skipped, so callers can switch parts without checking each one.
void Show(const eng::Ref<eng::GameObject>& go, bool on) {
  if (eng::GameObject* g = go.get()) g->SetActive(on);
}

void SetText(const eng::Ref<eng::Text>& t, std::string text) {
  if (eng::Text* w = t.get()) w->text = std::move(text);
}

void Progression(platform::ProgressionStatus status) {
  platform::ProgressionSdk::NewProgressionEvent(status, "GameFlow", "VehicleSelection");
}

}  // namespace

// --- VehicleSelectionScreen ---

void VehicleSelectionScreen::Awake() {
  instance.Register(this);
}

void VehicleSelectionScreen::OnEnable() {
  FbAnalytics::Send("VS_Open");
  CarChangingButtons(eng::PlayerPrefs::GetInt("CarID"));
  GlobalPrefs::ApplyMusicVolumeDefault();
  if (SoundManager* s = SoundManager::instance.get()) s->backMusicPlay(s->VehicleSelection);
  // A reward car of the main menu is handed over (and chosen) each time the screen opens, until
  // the next level start clears its flag.
  int granted = -1;
  // With both flags set only NewCar3 counts, and car 3 is handed over. NewCar2 alone gives car 7.
  if (eng::PlayerPrefs::GetInt("NewCar3") == 1) {
    granted = 3;
  } else if (eng::PlayerPrefs::GetInt("NewCar2") == 1) {
    granted = 7;
  }
  if (granted >= 0) {
    // The grant comes before the car is shown, because showing it reads ownership to choose
    // between the lock and the next button.
    shop::GrantCar(granted);
    eng::PlayerPrefs::SetInt("CarID", granted);
    CarChangingButtons(granted);
  }
  // Back from a test drive "CarID" names a car the player does not own: it is shown, but no
  // level may drive it until it is bought or unlocked.
  if (!GlobalPrefs::IsCarOwned(eng::PlayerPrefs::GetInt("CarID")))
    VehicleSelection::CarSelection = false;
  Progression(platform::ProgressionStatus::Started);
  if (auto* l = Loadingscreen.get())
    l->sceneIndex = menu::VehicleSelectionNextScene(CurrentScene());
}

// The car is shown again after the first-run grant, since its lock and buttons depend on ownership
// that may just have changed.
void VehicleSelectionScreen::Start() {
  shop::GrantFirstRunCar();
  CarChangingButtons(eng::PlayerPrefs::GetInt("CarID"));
  ShowBalance();
}

void VehicleSelectionScreen::OnDisable() {
  FbAnalytics::Send("VS_Close");
}

void VehicleSelectionScreen::ShowBalance() {
  SetText(TotalScore, std::to_string(shop::Coins()));
}

int VehicleSelectionScreen::CurrentScene() const {
  const eng::Scene* s = eng::SceneManager::GetActiveScene();
  return s ? s->buildIndex() : 4;
}

// Sets ID before VehicleUnlockStatus, which judges the car in ID. A bad index changes only what is
// shown: the stored CarID is not corrected here. With an empty list it returns before touching ID
// or the widgets.
void VehicleSelectionScreen::CarChangingButtons(int index) {
  if (index < 0 || index >= static_cast<int>(carDetails.size())) {
    // A damaged "CarID" shows the first car instead of indexing past the list.
    eng::Log::Warn("[VehicleSelection] no car {} among the {} cars: car 0 shown", index,
                   carDetails.size());
    index = 0;
    if (carDetails.empty()) return;
  }
  ID = index;
  const CarDetails& d = carDetails[static_cast<size_t>(ID)];
  SetText(CarValue, std::to_string(d.CarPrice));
  SetText(CarName, d.name);
  if (auto* b = Brake.get()) b->fillAmount = d.CarBrake_FillAmount;
  if (auto* h = Handling.get()) h->fillAmount = d.CarHandling_FillAmount;
  if (auto* p = Power.get()) p->fillAmount = d.CarPower_FillAmount;
  VehicleUnlockStatus();
  for (size_t i = 0; i < carDetails.size(); ++i) Show(carDetails[i].Car, static_cast<int>(i) == ID);
}

void VehicleSelectionScreen::VehicleUnlockStatus() {
  if (!Price.get() || vType != 0 || carDetails.empty()) return;
  eng::Log::Info("[VehicleSelection] VehicleUnlockStatus");
  const bool owned = GlobalPrefs::IsCarOwned(ID);
  Show(Lock, !owned);
  Show(Buy, !owned);
  Show(Price, !owned);
  Show(UnlockCar_Btn, !owned);
  Show(carDetails[static_cast<size_t>(ID)].CarLock_Icon, !owned);
  Show(nextButton, owned);
  if (owned) {
    Show(TestDrive_btn, false);
    isTestDrive = false;
  } else {
    // TestDrive has the last word on UnlockCar_Btn: switched on above for a car not owned, it is
    // hidden again when a test drive is on offer, so the player sees one of the two buttons.
    TestDrive();
  }
  carLockStatus();
}

void VehicleSelectionScreen::carLockStatus() {
  // Starts at 1, so the icon of car 0 is left alone here and is set only while car 0 is the one
  // shown.
  for (size_t i = 1; i < carDetails.size(); ++i)
    Show(carDetails[i].CarLock_Icon, !GlobalPrefs::IsCarOwned(static_cast<int>(i)));
}

bool VehicleSelectionScreen::TestDriveAvailable() const {
  return shop::TestDriveAvailable(ID, &QuillonDataManager::Data());
}

void VehicleSelectionScreen::TestDrive() {
  isTestDrive = TestDriveAvailable();
  Show(UnlockCar_Btn, !isTestDrive);
  Show(TestDrive_btn, isTestDrive);
}

void VehicleSelectionScreen::TestDrivePrefSet() {
  shop::MarkTestDriveUsed(ID);
}

// Accepts an owned car or one with a test drive on offer, and stores the choice before the ad
// starts. A test drive needs the rewarded video to succeed, then sets CarTestDrive to 1 and
// requests the gameplay scene directly. An owned car goes through the interstitial to GoNext,
// which sets CarTestDrive to 0.
void VehicleSelectionScreen::SelectCar() {
  if (!GlobalPrefs::IsCarOwned(ID) && !isTestDrive) {
    eng::Log::Warn("[VehicleSelection] car {} is not owned and offers no test drive", ID);
    return;
  }
  eng::PlayerPrefs::SetInt("CarID", ID);
  VehicleSelection::CarSelection = true;
  TestDrivePrefSet();
  PlayButtonSound();
  // isTestDrive was worked out when the car was shown, so marking the test drive as used just
  // above does not change the branch taken here.
  if (isTestDrive) {
    const int car = ID;
    VeldrinAdsHelperClass::ShowRewardedVideo(
        [] {
          eng::PlayerPrefs::SetInt("CarTestDrive", 1);
          frontend::RequestScene(kGamePlayScene);
        },
        [this, car] {
          Show(NotRewardedVideo, true);
          // The car stays the one shown, but no level may drive it as if it were owned.
          if (!GlobalPrefs::IsCarOwned(car)) VehicleSelection::CarSelection = false;
          TestDrive();
        });
  } else {
    VeldrinAdsHelperClass::InterstitialPlacement(this, QuillonDataManager::Data().SelectVehicle_Int,
                                                 [this] { GoNext(); });
  }
  Progression(platform::ProgressionStatus::Completed);
}

// The overlay gets its target before it is switched on, and then does the load itself. Without an
// overlay the scene is requested at once.
void VehicleSelectionScreen::LoadThroughOverlay(int scene) {
  auto* l = Loadingscreen.get();
  if (!l) {
    frontend::RequestScene(scene);
    return;
  }
  l->sceneIndex = scene;
  l->isLoadNextScene = false;
  l->gameObject()->SetActive(false);  // a second press starts the wait again, not a second load
  l->gameObject()->SetActive(true);
}

void VehicleSelectionScreen::GoNext() {
  eng::PlayerPrefs::SetInt("CarTestDrive", 0);
  LoadThroughOverlay(menu::VehicleSelectionNextScene(CurrentScene()));
}

void VehicleSelectionScreen::NextScene() {
  LoadThroughOverlay(kGamePlayScene);
}

void VehicleSelectionScreen::NextWithLoading() {
  StartRoutine(LoadGamePlayAfterASecond());
}

eng::Routine VehicleSelectionScreen::LoadGamePlayAfterASecond() {
  if (auto* l = Loadingscreen.get()) {
    l->isFakeLoading = true;  // only the bar: this routine does the load
    l->gameObject()->SetActive(true);
  }
  co_await eng::WaitForSeconds(1.0f);
  frontend::RequestScene("GamePlay");
}

void VehicleSelectionScreen::BackButton() {
  PlayButtonSound();
  LoadThroughOverlay(CurrentScene() - 1);
}

// Changes only the stored choice: ID and the car on show stay until CarChangingButtons runs again.
void VehicleSelectionScreen::ResetAll() {
  eng::PlayerPrefs::SetInt("CarID", 0);
  if (auto* a = leftArrow.get()) a->SetActive(false);
}

void VehicleSelectionScreen::ShowDialog() {
  if (carDetails.empty()) return;
  PlayButtonSound();
  // A balance equal to the price is enough: 500 coins afford a car of 500.
  const bool afford = shop::Coins() >= carDetails[static_cast<size_t>(ID)].CarPrice;
  Show(afford ? BuyCarDLG : NoCashDLG, true);
}

void VehicleSelectionScreen::HideDialog(eng::GameObject* dialog) {
  if (dialog) dialog->SetActive(false);
  PlayButtonSound();
}

void VehicleSelectionScreen::BuyCar() {
  if (carDetails.empty()) return;
  const shop::BuyResult r = shop::BuyCar(ID, carDetails[static_cast<size_t>(ID)].CarPrice);
  if (r == shop::BuyResult::NoCash) Show(NoCashDLG, true);
  if (r == shop::BuyResult::Bought) {
    // Set here as well because VehicleUnlockStatus below returns early when there is no Price
    // object or vType is not 0.
    Show(Lock, false);
    Show(Buy, false);
    Show(nextButton, true);
  }
  ShowBalance();
  Show(BuyCarDLG, false);
  VehicleUnlockStatus();
  PlayButtonSound();
}

void VehicleSelectionScreen::UnlockCar_BtnFun() {
  PlayButtonSound();
  // The video covers the screen, but the reward is for the car the player asked about.
  const int car = ID;
  VeldrinAdsHelperClass::ShowRewardedVideo([this, car] { UnlockCarByRwd(car); });
}

// Counts one watched video and grants the car once the count reaches OutOfRwdAd_Counter. With a
// limit of 3 the first two videos only raise the count and the third grants the car and starts
// again from 0; with a limit of 0 the first video is enough. The count is shared by all cars, so
// videos watched for one also count for the next.
void VehicleSelectionScreen::UnlockCarByRwd(int car) {
  ++RwdAd_Counter;
  SetText(CountAd_Text, std::to_string(RwdAd_Counter));
  if (RwdAd_Counter < OutOfRwdAd_Counter) return;
  shop::GrantCar(car);
  VehicleUnlockStatus();
  // VehicleUnlockStatus judges the car now shown, which may not be the one rewarded. The button is
  // hidden only if they are the same, so another car keeps its own offer.
  if (car == ID) Show(UnlockCar_Btn, false);
  RwdAd_Counter = 0;
}

void VehicleSelectionScreen::GetCoinBtnCounter(int offer) {
  GetCoins::CheckGetCoinpanel = offer;
}

void VehicleSelectionScreen::CollectCointbtn() {
  PlayButtonSound();
  // Set together with the text: the value 2 makes RewardedYes pay the 500 coins promised here.
  GetCoins::CheckGetCoinpanel = 2;
  SetText(GetCoin_text, "WATCH AD TO GET 500 COINS!");
  Show(RewardedPanel, true);
}

void VehicleSelectionScreen::RewardedYes() {
  PlayButtonSound();
  VeldrinAdsHelperClass::ShowRewardedVideo(
      [this] {
        Show(GotCoins_Panel, true);
        Show(RewardedPanel, false);
        // The offer is read when the video pays out, not when it starts: 2 gives 500 coins, any
        // other value 100.
        const bool big = GetCoins::CheckGetCoinpanel == 2;
        Coin = shop::AddCoins(big ? 500 : 100);
        SetText(GotCoin_text,
                big ? "Congratulations You Got 500 COINS!" : "Congratulations You Got 100 coins!");
        ShowBalance();
      },
      [this] {
        Show(NotRewardedVideo, true);
        Show(RewardedPanel, false);
      });
}

void VehicleSelectionScreen::Okbtn() {
  PlayButtonSound();
  Show(GotCoins_Panel, false);
  Show(NotRewardedVideo, false);
  Show(RewardedPanel, false);
}

// --- Turntable ---

void CarRotate::Update() {
  // Scaling by the frame time keeps the turn even at any frame rate: a speed of 30 over a frame of
  // 0.02 seconds adds 0.6.
  transform().RotateEuler({0.0f, rotateSpeed * eng::Time::deltaTime(), 0.0f});
}

void CarRings::Awake() {
  const int car = eng::PlayerPrefs::GetInt("CarID");
  // The car number leads the key, so car 3 reads 3RingID. A set number outside the list leaves the
  // rings as the scene has them.
  const int set = eng::PlayerPrefs::GetInt(fmt::format("{}RingID", car));
  if (set < 0 || set >= static_cast<int>(ringSets.size())) return;
  const auto& chosen = ringSets[static_cast<size_t>(set)];
  for (size_t s = 0; s < ringSets.size(); ++s) {
    for (size_t i = 0; i < chosen.size() && i < ringSets[s].size(); ++i)
      Show(ringSets[s][i], static_cast<int>(s) == set);
  }
}

// --- Skies ---

void SkyboxChanger::Start() {
  usedBossSky = eng::PlayerPrefs::GetInt("bossMode") == 1;
  SkyBoxHandler::ApplySky(usedBossSky ? BossLvlSkyBox : CitySkyBox, camera.get(), sun.get());
}

// --- CarSelect ---

void CarSelect::Awake() {
  instance.Register(this);
}

// The prefix separates the stored keys of the three kinds: vType 2 gives TruckID for the choice,
// and any value other than 1 or 2 counts as a car.
std::string CarSelect::ItemPrefix() const {
  return vType == 1 ? "Player" : vType == 2 ? "Truck" : "Car";
}

std::string CarSelect::IdKey() const {
  return ItemPrefix() + "ID";
}

bool CarSelect::IsOwned(int index) const {
  return eng::PlayerPrefs::GetInt(GlobalPrefs::Key(ItemPrefix(), index)) == GlobalPrefs::kCarOwned;
}

void CarSelect::Start() {
  shop::GrantFirstRunItems();
  ID = eng::PlayerPrefs::GetInt(IdKey());
  // An invalid stored choice falls back to item 0 for this screen; the stored value itself is not
  // rewritten here.
  if (ID < 0 || ID >= static_cast<int>(Values.size())) ID = 0;
  GlobalPrefs::ApplyMusicVolumeDefault();
  FbAnalytics::Send("VS_Open");
  Refresh();
}

void CarSelect::OnDisable() {
  FbAnalytics::Send("VS_Close");
}

void CarSelect::Refresh() {
  SetText(TotalScore, std::to_string(shop::Coins()));
  if (ID >= 0 && ID < static_cast<int>(Values.size()))
    SetText(PriceText, std::to_string(Values[static_cast<size_t>(ID)]));
  const bool owned = IsOwned(ID);
  Show(Lock, !owned);
  Show(BuyButton, !owned);
  if (auto* b = SelectButton.get())
    if (auto* btn = b->GetComponent<eng::Button>()) btn->interactable = owned;
  for (size_t i = 0; i < items.size(); ++i) Show(items[i], static_cast<int>(i) == ID);
}

void CarSelect::Step(int by) {
  const int n = static_cast<int>(Values.size());
  if (n == 0) return;
  // The remainder of a negative number is negative in C++, so n is added before the second one.
  // With 5 items, stepping back from 0 gives -1, then 4.
  ID = ((ID + by) % n + n) % n;
  // Cars are stored while browsing; the other kinds are stored only by SelectCar.
  if (vType == 0) eng::PlayerPrefs::SetInt("CarID", ID);
  Refresh();
  PlayButtonSound();
}

void CarSelect::NextCar() {
  Step(1);
}

void CarSelect::PrevCar() {
  Step(-1);
}

// An item not owned is ignored without a message. CarSelection is set for each kind, the flag of
// VehicleSelection only for cars.
void CarSelect::SelectCar() {
  if (!IsOwned(ID)) return;
  eng::PlayerPrefs::SetInt(IdKey(), ID);
  CarSelection = true;
  if (vType == 0) VehicleSelection::CarSelection = true;
}

void CarSelect::ShowDialog() {
  if (ID < 0 || ID >= static_cast<int>(Values.size())) return;
  const bool afford = shop::Coins() >= Values[static_cast<size_t>(ID)];
  Show(afford ? BuyDialog : NoCashDialog, true);
}

void CarSelect::BuyCar() {
  if (ID < 0 || ID >= static_cast<int>(Values.size())) return;
  const shop::BuyResult r =
      shop::BuyItem(GlobalPrefs::Key(ItemPrefix(), ID), Values[static_cast<size_t>(ID)]);
  if (r == shop::BuyResult::NoCash) Show(NoCashDialog, true);
  Show(BuyDialog, false);
  // Reads balance and ownership afresh, so it fits a purchase and a refusal alike.
  Refresh();
  PlayButtonSound();
}

void CarSelect::CoinReward() {
  shop::AddCoins(500);
  Refresh();
}

void CarSelect::Load(int scene) {
  if (auto* l = loading.get()) {
    l->sceneIndex = scene;
    l->isLoadNextScene = false;
    l->gameObject()->SetActive(true);
    return;
  }
  frontend::RequestScene(scene);
}

// Crane mode is tested first and moves one scene on, either plaza mode two: from scene 4 that is 5
// or 6. With none of the modes set nothing is loaded.
void CarSelect::GoNext() {
  const eng::Scene* s = eng::SceneManager::GetActiveScene();
  const int current = s ? s->buildIndex() : 4;
  if (ModeSelection::isCraneMode) {
    Load(current + 1);
  } else if (ModeSelection::isPlazaMode || ModeSelection::isProPlazaMode) {
    Load(current + 2);
  }
}

// Unlike GoNext this ignores the mode and moves on by one scene, from 4 to 5.
void CarSelect::NextScene() {
  const eng::Scene* s = eng::SceneManager::GetActiveScene();
  FbAnalytics::Send("VS_Play_btn");
  Load((s ? s->buildIndex() : 4) + 1);
}

void CarSelect::BackButton() {
  const eng::Scene* s = eng::SceneManager::GetActiveScene();
  Load((s ? s->buildIndex() : 4) - 1);
}
