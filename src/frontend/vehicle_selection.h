#pragma once
// The vehicle-selection screen: the twelve cars one at a time on a turntable, with price and
// three rating bars. An owned car is chosen and the player moves on; a locked one is bought with
// coins, unlocked by a rewarded video, or (when the remote allows it, once per car) tried in a
// test drive after a rewarded video. The screen also pays coins for rewarded videos. The choice
// travels in "CarID" and VehicleSelection::CarSelection (state/selection.h); the screen class is
// VehicleSelectionScreen so that it does not clash with that state.
//
// Also here: the turntable pieces CarRotate and CarRings, the menu sky SkyboxChanger (the sky
// handler and the per-level LevelStuff record are in services/sky_box_handler.h, which the
// driving levels share), and CarSelect, the alternative browser with the same buying rules.

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/instance_slot.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "frontend/mode_picker.h"
#include "services/sky_box_handler.h"

struct CarDetails {
  eng::Ref<eng::GameObject> Car;  // the model on the turntable
  std::string name;
  int32_t CarPrice = 0;
  float CarBrake_FillAmount = 0.0f, CarHandling_FillAmount = 0.0f, CarPower_FillAmount = 0.0f;
  eng::Ref<eng::GameObject> CarLock_Icon;  // the lock mark of its thumbnail
};

class VehicleSelectionScreen : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<VehicleSelectionScreen> instance;
  // Rewarded videos watched toward unlocking the car shown, and how many it takes (0 or 1: one
  // video unlocks). Static for the run.
  static int RwdAd_Counter;
  static int OutOfRwdAd_Counter;

  std::vector<CarDetails> carDetails;
  int ID = 0;
  int vType = 0;  // 0: cars; the car rules apply only then
  eng::Ref<eng::Text> TotalScore, CarValue, CarName, GetCoin_text, GotCoin_text, CountAd_Text;
  eng::Ref<eng::Image> Brake, Handling, Power;
  eng::Ref<eng::GameObject> Lock, Buy, Price, nextButton, UnlockCar_Btn, TestDrive_btn;
  eng::Ref<eng::GameObject> BuyCarDLG, NoCashDLG, RewardedPanel, NotRewardedVideo, GotCoins_Panel;
  eng::Ref<eng::GameObject> leftArrow;
  int Coin = 0;
  bool isTestDrive = false;
  eng::Ref<NewFakeLoadng> Loadingscreen;

  void CarChangingButtons(int index);
  void SelectCar();
  // Opens the buy dialog, or the no-cash dialog when the balance is below the price.
  void ShowDialog();
  void HideDialog(eng::GameObject* dialog);
  void BuyCar();
  void UnlockCar_BtnFun();
  void UnlockCarByRwd(int car);
  void CollectCointbtn();
  void GetCoinBtnCounter(int offer);
  void RewardedYes();
  void Okbtn();
  void BackButton();
  void GoNext();
  void NextScene();
  void NextWithLoading();
  void ResetAll();
  void VehicleUnlockStatus();
  void carLockStatus();
  bool TestDriveAvailable() const;
  void TestDrive();
  void TestDrivePrefSet();

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

 private:
  void ShowBalance();
  void LoadThroughOverlay(int scene);
  int CurrentScene() const;
  eng::Routine LoadGamePlayAfterASecond();
};

// Turns its object about the vertical axis, `rotateSpeed` degrees a second of game time.
class CarRotate : public eng::Behaviour {
 public:
  float rotateSpeed = 10.0f;

 protected:
  void Update() override;
};

// Four ring sets of equal length under the turntable: the set named by "<CarID>RingID" (0 to 3)
// shows, the objects at the same places in the other sets hide. Nothing writes those keys, so
// set 0 shows; a value outside 0 to 3 leaves the rings as built.
class CarRings : public eng::Behaviour {
 public:
  std::vector<std::vector<eng::Ref<eng::GameObject>>> ringSets;  // four sets

 protected:
  void Awake() override;
};

// The menu sky: the boss sky while a boss level is due ("bossMode" 1), else the city sky.
class SkyboxChanger : public eng::Behaviour {
 public:
  SkyBoxHandler::Sky BossLvlSkyBox, CitySkyBox;
  eng::Ref<eng::Camera> camera;
  eng::Ref<eng::Light> sun;
  bool usedBossSky = false;

 protected:
  void Start() override;
};

// The alternative browser: one item at a time from a list of cars (vType 0), characters (1) or
// trucks (2), with the same buy rules over its price list.
class CarSelect : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<CarSelect> instance;
  static bool CarSelection;

  int vType = 0;
  std::vector<int32_t> Values;  // prices, one per item
  std::vector<eng::Ref<eng::GameObject>> items;
  int ID = 0;
  eng::Ref<eng::Text> TotalScore, PriceText;
  eng::Ref<eng::GameObject> Lock, BuyButton, BuyDialog, NoCashDialog, SelectButton;
  eng::Ref<NewFakeLoadng> loading;

  // "Car", "Player" or "Truck": the prefix of the item keys.
  std::string ItemPrefix() const;
  // "CarID", "PlayerID" or "TruckID".
  std::string IdKey() const;
  bool IsOwned(int index) const;
  void NextCar();
  void PrevCar();
  void SelectCar();
  void ShowDialog();
  void BuyCar();
  void CoinReward();
  void GoNext();
  void NextScene();
  void BackButton();
  void Refresh();

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;

 private:
  void Step(int by);
  void Load(int scene);
};
