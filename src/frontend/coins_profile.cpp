/*
 * Runs the menu side of coins, the player profile and reward cars, with PlayerPrefs and the shop
 * balance as the shared state. Coins arrive through GetCoins after a rewarded video or through
 * ScutiManager after a store report, and both write the new balance into their text.
 * ProfileBuilder checks and stores a name, then has ProfileBar read it back. RewardProgression
 * hands RewardPanel its number and activates it. References to texts and objects may be empty:
 * Show and SetText then do nothing.
 */
#include "frontend/coins_profile.h"

#include <fmt/format.h>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "platform/rewards_store.h"
#include "services/sound_manager.h"
#include "services/veldrin_ads_helper_class.h"
#include "state/car_shop.h"
#include "state/global_prefs.h"
#include "state/selection.h"

int GetCoins::CheckGetCoinpanel = 0;
bool ProfileBuilder::showProfile = false;

namespace {

// Puts both statics back to their starting values, since they outlive the objects that use them.
eng::FreshRun reset_([] {
  GetCoins::CheckGetCoinpanel = 0;
  ProfileBuilder::showProfile = false;
});

void PlayButtonSound() {
  if (SoundManager* s = SoundManager::instance.get()) s->soundEffectPlay(s->button);
}

void Show(const eng::Ref<eng::GameObject>& go, bool on) {
  if (eng::GameObject* g = go.get()) g->SetActive(on);
}

void SetText(const eng::Ref<eng::Text>& t, std::string text) {
  if (eng::Text* w = t.get()) w->text = std::move(text);
}

}  // namespace

// --- GameData ---

void GameData::SetModePref(int value) {
  eng::PlayerPrefs::SetInt(modePref, value);
}
int GameData::GetModePref() {
  return eng::PlayerPrefs::GetInt(modePref);
}
void GameData::SetRewardProgression(int reward, int value) {
  eng::PlayerPrefs::SetInt(GlobalPrefs::Key(rewardPref, reward), value);
}
bool GameData::GetRewardProgression(int reward) {
  return eng::PlayerPrefs::GetInt(GlobalPrefs::Key(rewardPref, reward)) == 1;
}

// --- CurrencyUpdater ---

void CurrencyUpdater::UpdateCurrencyTexts() {
  const std::string balance = std::to_string(shop::Coins());
  for (auto& t : coinTexts) SetText(t, balance);
}

// --- GetCoins ---

void GetCoins::Awake() {
  // The first panel keeps the role; a later copy goes.
  if (GetCoins* first = Instance.get(); first && first != this) {
    eng::GameObject::Destroy(gameObject());
    return;
  }
  Instance.TakeLatest(this);
}

void GetCoins::OnEnable() {
  SetText(TotalScore, std::to_string(shop::Coins()));
}

void GetCoins::OpenGetcoins_Panel() {
  CheckGetCoinpanel = 1;
  SetText(GetCoin_text, "WATCH AD TO GET 100 COINS!");
  Show(RewardedVideo_Getcoins_Panel, true);
  PlayButtonSound();
}

void GetCoins::GetCoinsByRwdVideo() {
  // The first callback pays 100 coins, the second pays nothing; both close the offer panel.
  VeldrinAdsHelperClass::ShowRewardedVideo([this] { CashReward(); }, [this] { NoCashReward(); });
}

void GetCoins::CashReward() {
  // Coin takes the new balance, not the amount won: from 250 coins it becomes 350.
  Coin = shop::AddCoins(100);
  SetText(TotalScore, std::to_string(Coin));
  Show(GotCoins_Panel, true);
  Show(RewardedVideo_Getcoins_Panel, false);
}

void GetCoins::NoCashReward() {
  Show(NotRewardedVideo, true);
  Show(RewardedVideo_Getcoins_Panel, false);
}

// --- NameField ---

void NameField::SetText(std::string_view typed) {
  text_ = menu::LimitName(typed, characterLimit);
  if (auto* d = display.get()) d->text = text_;
}

// Filters byte by byte. The cast to unsigned matters: bytes of multi-byte UTF-8 characters are
// 0x80 or higher, and where char is signed they would compare as negative and be dropped with the
// control characters. Input with nothing left, such as a lone tab, does not touch the text.
void NameField::TypeText(std::string_view utf8) {
  std::string kept;
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) kept += c;
  if (!kept.empty()) SetText(text_ + kept);
}

// Removes a whole character, not a byte. For "aé" (61 C3 A9) end starts at 2 on A9, steps back to
// C3 at 1, and the one byte before it, "a", is kept.
void NameField::EraseLast() {
  if (text_.empty()) return;
  size_t end = text_.size() - 1;
  // Back over the continuation bytes of a UTF-8 character.
  while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) --end;
  SetText(std::string_view(text_).substr(0, end));
}

void NameField::OnEnable() {
  eng::TextEntry::OnEnable();
  if (auto* d = display.get()) d->caret = true;
}

void NameField::OnDisable() {
  if (auto* d = display.get()) d->caret = false;
}

// --- ProfileBar ---

void ProfileBar::OnEnable() {
  Invoke("UpdateData", 0.01f, [this] { UpdateData(); });
}

void ProfileBar::UpdateData() {
  playerName = eng::PlayerPrefs::GetString(ProfileBuilder::namePref);
  if (!playerName.empty()) {
    const int n = eng::PlayerPrefs::GetInt(ProfileBuilder::avatarPref);
    // A stored number outside the list, such as 5 with five pictures, leaves the picture
    // unchanged.
    if (auto* img = avatarImage.get(); img && n >= 0 && n < static_cast<int>(Avatar.size()))
      img->color = Avatar[static_cast<size_t>(n)];
  }
  SetText(playerNameText, playerName.empty() ? "Player" : playerName);
}

// --- ProfileBuilder ---

std::string ProfileBuilder::WarningFor(menu::NameCheck check) {
  switch (check) {
    case menu::NameCheck::Ok:
      return "";
    case menu::NameCheck::Empty:
      return "PLEASE ENTER YOUR NAME";
    case menu::NameCheck::TooLong:
      return "A NAME HAS AT MOST 6 CHARACTERS";
    case menu::NameCheck::ControlCharacter:
    case menu::NameCheck::BadEncoding:
      return "ONLY LETTERS, DIGITS AND SIGNS, PLEASE";
  }
  return "";
}

void ProfileBuilder::Start() {
  if (auto* f = namefield.get()) f->characterLimit = menu::kMaxNameLength;
  if (showProfile) {
    // The request is used up here, so the next start does not open the editor unless it is set
    // anew.
    showProfile = false;
    Show(profileScreen, true);
  }
  CurrentAvatar(eng::PlayerPrefs::GetInt(avatarPref));
  SetText(namePlaceHolder, eng::PlayerPrefs::GetString(namePref));
}

void ProfileBuilder::OnEnable() {
  const std::string stored = eng::PlayerPrefs::GetString(namePref);
  AnimateEditButton(!stored.empty());
  if (!stored.empty())
    if (auto* f = namefield.get()) f->SetText(stored);
}

void ProfileBuilder::AnimateEditButton(bool nameStored) {
  eng::GameObject* b = editButton.get();
  if (!b) return;
  // The old tween is stopped and the scale reset first; otherwise a new pulse could run alongside
  // the old one and start from a half-grown button.
  pulse_.Stop();
  b->transform.localScale = glm::vec3(1.0f);
  // No name yet: the button pulses to be found; with one it rests.
  if (!nameStored) pulse_ = eng::Tween::Scale(b, 1.12f, 0.6f).SetLoops(-1, eng::LoopType::PingPong);
}

// Marks one tile, shows its colour and stores its index. With 4 tiles, -1 or 4 falls back to 0,
// and that 0 replaces the bad value in PlayerPrefs. Start also comes through here to restore the
// stored avatar.
void ProfileBuilder::CurrentAvatar(int index) {
  if (index < 0 || index >= static_cast<int>(avatarImages.size())) {
    eng::Log::Warn("[ProfileBuilder] no avatar {} among {}: avatar 0", index, avatarImages.size());
    index = 0;
  }
  for (size_t i = 0; i < avatarImages.size(); ++i) {
    eng::GameObject* tile = avatarImages[i].get();
    if (!tile) continue;
    const bool chosen = static_cast<int>(i) == index;
    if (chosen) {
      if (auto* sel = SelectedAvatar.get(); sel && i < Avatar.size()) sel->color = Avatar[i];
    }
    if (eng::GameObject* mark = tile->child(1)) mark->SetActive(chosen);
  }
  eng::PlayerPrefs::SetInt(avatarPref, index);
  PlayButtonSound();
}

menu::NameCheck ProfileBuilder::StoreData() {
  const std::string typed = namefield.get() ? namefield->text() : std::string();
  AnimateEditButton(true);
  PlayButtonSound();
  const menu::NameCheck check = menu::CheckPlayerName(typed);
  if (check == menu::NameCheck::Ok) {
    playerName = typed;
    eng::PlayerPrefs::SetString(namePref, typed);
    Show(warningMessage, false);
    Show(LevelComplete, true);
    Show(profileScreen, false);
  } else {
    SetText(warningText, WarningFor(check));
    Show(warningMessage, true);
  }
  // Comes after SetString because UpdateData reads the name from PlayerPrefs. After a refused name
  // the bar shows the earlier stored one.
  if (ProfileBar* bar = ProfileBar::instance.get()) bar->UpdateData();
  return check;
}

void ProfileBuilder::EditScreenOpen() {
  isEditScreen = true;
}

void ProfileBuilder::OpenProfile() {
  PlayButtonSound();
  Show(warningMessage, false);
  Show(profileScreen, true);
}

void ProfileBuilder::CloseProfile() {
  PlayButtonSound();
  Show(profileScreen, false);
}

// --- RewardPanel / RewardProgression ---

void RewardPanel::Start() {
  ShowReward();
}

void RewardPanel::OnEnable() {
  ShowReward();
}

// rewardNo counts from 1 and the pictures from 0, so rewardNo 2 shows rewardImages[1] and hides
// the others. A number outside 1 to 4 leaves the description as it was.
void RewardPanel::ShowReward() {
  isActive = true;
  for (size_t i = 0; i < rewardImages.size(); ++i)
    Show(rewardImages[i], static_cast<int>(i) == rewardNo - 1);
  if (rewardNo >= 1 && rewardNo <= 4) SetText(DescriptionText, "New Car Skin Unlocked");
}

bool RewardProgression::CheckAnyRewardProgression(int currentTask) {
  const int level = LevelSelection::levelNumber + 1;
  const int car1 = eng::PlayerPrefs::GetInt("Car1");
  const int car2 = eng::PlayerPrefs::GetInt("Car2");
  eng::Log::Info("[RewardProgression] level {} task {} Car1 {} Car2 {}", level, currentTask, car1,
                 car2);
  auto grant = [this](int reward) {
    if (RewardPanel* p = rewardPanel.get()) {
      // The number is set before activation because the panel's OnEnable reads it. Without a panel
      // the car is still granted.
      p->rewardNo = reward;
      p->gameObject()->SetActive(true);
    }
    // The car and its choice reach the store together.
    eng::PlayerPrefs::SetIntsTogether(
        {{GlobalPrefs::Key("Car", reward), GlobalPrefs::kCarOwned}, {"CarID", reward}});
    return true;
  };
  // Ownership makes each reward a one-time one. With levelNumber 0 (level 1) and task 3, an
  // unowned car 1 is granted and becomes the chosen car; a repeat call finds it owned and returns
  // false.
  if (level == 1 && currentTask == 3 && car1 != GlobalPrefs::kCarOwned) return grant(1);
  if (level == 2 && currentTask == 1 && car2 != GlobalPrefs::kCarOwned) return grant(2);
  eng::Log::Info("[RewardProgression] NoConditionisMet");
  return false;
}

// --- ScutiManager ---

void ScutiManager::Start() {
  platform::RewardsStore::OnStoreReady([this] { OnStoreReady(); });
  platform::RewardsStore::OnStoreExit([this] { OnScutiExit(); });
  if (eng::PlayerPrefs::HasKey(ScutiUserIDKey)) {
    GUid = eng::PlayerPrefs::GetString(ScutiUserIDKey);
  }
  if (GUid.empty()) {
    // Made once for the installation, and stored before anything can use it.
    GUid = menu::NewUserId();
    eng::PlayerPrefs::SetString(ScutiUserIDKey, GUid);
    eng::PlayerPrefs::Save();
  }
  // The id is settled by now: a stored one is reused, and a missing or empty one has just been
  // created and saved.
  platform::RewardsStore::SetUserId(GUid);
  platform::RewardsStore::OnCurrencyExchanged(
      [this](const std::string& report) { OnCurencyExchanged(report); });
  SetText(CoinsText, std::to_string(shop::Coins()));
}

void ScutiManager::OnDestroy() {
  // The callbacks registered in Start capture this; empty ones replace them so the store cannot
  // call into a destroyed object.
  platform::RewardsStore::OnStoreReady({});
  platform::RewardsStore::OnStoreExit({});
  platform::RewardsStore::OnCurrencyExchanged({});
}

int ScutiManager::OnCurencyExchanged(const std::string& report) {
  // The report comes from outside: only its size and the amount reach the log.
  eng::Log::Error("[ScutiManager] Payload-------- ({} bytes)", report.size());
  const std::optional<int32_t> earned = menu::ParseCurrencyEarned(report);
  if (!earned) {
    eng::Log::Warn("[ScutiManager] the store's report carries no readable \"{}\": nothing credited",
                   CoinsEarnedKey);
    return 0;
  }
  eng::Log::Info("[ScutiManager] Currency Earned : {}", *earned);
  // AddCoins returns the balance after the credit, which goes to the text; the method itself
  // returns the amount earned.
  const int32_t balance = shop::AddCoins(*earned);
  SetText(CoinsText, std::to_string(balance));
  if (eng::PlayerPrefs::Store()) eng::PlayerPrefs::Save();
  return *earned;
}

void ScutiManager::OnStoreReady() {
  VeldrinAdsHelperClass::HideBanner();
}

void ScutiManager::OnScutiExit() {
  VeldrinAdsHelperClass::ShowBanner();
}

// The banner is not handled here: it is hidden when the store reports ready and shown again when
// it reports its exit.
void ScutiManager::OpenStore() {
  PlayButtonSound();
  platform::RewardsStore::Open();
}

void ScutiManager::CloseStore() {
  platform::RewardsStore::Close();
}
