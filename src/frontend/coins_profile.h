#pragma once
// Coins, the player's profile and the small reward progress outside gameplay: GameData (named
// access to two progress keys), CurrencyUpdater (balance texts), GetCoins (coins for a rewarded
// video), ProfileBar and ProfileBuilder (name and avatar, with NameField as the name input),
// RewardPanel with RewardProgression (a car for reaching a task in the first two levels) and
// ScutiManager, which credits the coins the player earns in the outside rewards store.
//
// Every balance change reads "Coins", adds and writes the sum at once (state/car_shop.h).

#include <glm/glm.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/instance_slot.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "state/menu_rules.h"

class GameData {
 public:
  GameData() = delete;
  static constexpr std::string_view modePref = "modePref";
  static constexpr std::string_view rewardPref = "rewardPref";

  static void SetModePref(int value);
  static int GetModePref();
  static void SetRewardProgression(int reward, int value);
  // Whether "rewardPref<reward>" holds 1.
  static bool GetRewardProgression(int reward);
};

// Writes the balance into each of its texts, also whenever it is enabled.
class CurrencyUpdater : public eng::Behaviour {
 public:
  std::vector<eng::Ref<eng::Text>> coinTexts;
  void UpdateCurrencyTexts();

 protected:
  void OnEnable() override { UpdateCurrencyTexts(); }
};

// The coins panel: an offer of coins for a rewarded video.
class GetCoins : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<GetCoins> Instance;
  // The coin offer in force: 1 for 100 coins, 2 for 500 (vehicle selection reads it too).
  static int CheckGetCoinpanel;

  eng::Ref<eng::Text> TotalScore, GetCoin_text, GotCoin_text;
  int Coin = 0;
  eng::Ref<eng::GameObject> RewardedVideo_Getcoins_Panel, GotCoins_Panel, NotRewardedVideo;

  void OpenGetcoins_Panel();
  void GetCoinsByRwdVideo();
  void CashReward();
  void NoCashReward();

 protected:
  void Awake() override;
  void OnEnable() override;
};

// The name input of the profile editor: holds what was typed, at most `characterLimit`
// characters, and shows it in its text.
// The name input: the keyboard types into it while it is shown (its display shows a caret).
class NameField : public eng::TextEntry {
 public:
  size_t characterLimit = menu::kMaxNameLength;
  eng::Ref<eng::Text> display;
  const std::string& text() const { return text_; }
  // What the player typed, cut at the limit as an input field does while typing.
  void SetText(std::string_view typed);
  // Typed text goes on the end (control characters are dropped); Backspace takes the last
  // character off.
  void TypeText(std::string_view utf8) override;
  void EraseLast() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::string text_;
};

class ProfileBar : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<ProfileBar> instance;
  eng::Ref<eng::Text> playerNameText;
  eng::Ref<eng::Image> avatarImage;
  std::vector<glm::vec4> Avatar;  // the avatar pictures
  std::string playerName;

  // Name from "playerName" ("Player" when empty); with a stored name the avatar shows picture
  // "avatarNumber", without one it is left as it is.
  void UpdateData();

 protected:
  void Awake() override { instance.TakeLatest(this); }
  void OnEnable() override;
};

class ProfileBuilder : public eng::Behaviour {
 public:
  static bool showProfile;  // open the editor when it starts
  static constexpr std::string_view namePref = "playerName";
  static constexpr std::string_view avatarPref = "avatarNumber";

  eng::Ref<eng::GameObject> profileScreen, warningMessage, LevelComplete, editButton;
  eng::Ref<eng::Text> warningText;
  eng::Ref<NameField> namefield;
  eng::Ref<eng::Text> namePlaceHolder;
  std::vector<eng::Ref<eng::GameObject>> avatarImages;  // tiles; child 1 is the selection mark
  std::vector<glm::vec4> Avatar;
  eng::Ref<eng::Image> SelectedAvatar;
  std::string playerName;
  bool isEditScreen = false;

  void CurrentAvatar(int index);
  // Saves the typed name when it is 1 to 6 printable characters; otherwise shows the warning
  // (saying what is wrong) and keeps the editor open. Returns what the check found.
  menu::NameCheck StoreData();
  void EditScreenOpen();
  void OpenProfile();
  void CloseProfile();
  // The warning for a refused name.
  static std::string WarningFor(menu::NameCheck check);

 protected:
  void Start() override;
  void OnEnable() override;

 private:
  void AnimateEditButton(bool nameStored);
  eng::Tween pulse_;
};

class RewardPanel : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<RewardPanel> instance;
  std::vector<eng::Ref<eng::GameObject>> rewardImages;
  int rewardNo = 1;  // from 1
  eng::Ref<eng::Text> DescriptionText;
  bool isActive = false;
  void okayButton() {}

 protected:
  void Awake() override { instance.TakeLatest(this); }
  void Start() override;
  void OnEnable() override;
  void OnDisable() override { isActive = false; }

 private:
  void ShowReward();
};

class RewardProgression : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<RewardProgression> instance;
  eng::Ref<RewardPanel> rewardPanel;
  // Grants the level reward car when it is due (level 1 at task 3: car 1; level 2 at task 1:
  // car 2, each once), with the level from the level choice and `currentTask` the gameplay's
  // current task index. Returns whether it granted one.
  bool CheckAnyRewardProgression(int currentTask);

 protected:
  void Awake() override { instance.TakeLatest(this); }
};

class ScutiManager : public eng::Behaviour {
 public:
  static constexpr std::string_view ScutiUserIDKey = "ScutiUserID";
  static constexpr std::string_view CoinsEarnedKey = "currencyEarned";
  static constexpr std::string_view CoinsKey = "Coins";
  eng::Ref<eng::Text> CoinsText;
  std::string GUid;

  // Credits the coins of one exchange report; a report without a readable amount credits
  // nothing. Returns the coins credited.
  int OnCurencyExchanged(const std::string& report);
  void OnStoreReady();
  void OnScutiExit();
  void OpenStore();
  void CloseStore();

 protected:
  void Start() override;
  void OnDestroy() override;
};
