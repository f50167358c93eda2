#pragma once
// The vehicle-selection screen: the twelve cars one at a time on a turntable, with price and
// three rating bars. An owned car is chosen and the player moves on; a locked one is bought with
// coins, unlocked by a rewarded video, or (when the remote allows it, once per car) tried in a
// test drive after a rewarded video. The screen also pays coins for rewarded videos. The choice
// travels in "CarID" and VehicleSelection::CarSelection (state/selection.h); the screen class is
// VehicleSelectionScreen so that it does not clash with that state.
//
// Also here: the turntable pieces CarRotate and CarRings, the sky pieces SkyBoxHandler and
// SkyboxChanger with the per-level LevelStuff record, and CarSelect, the alternative browser
// with the same buying rules.

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/instance_slot.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "frontend/mode_picker.h"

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

// The environment of one level in a gameplay scene, authored per level.
class LevelStuff : public eng::Behaviour {
 public:
  static inline eng::InstanceSlot<LevelStuff> instance;
  bool isRain = false, isSnow = false, isNight = false;
  int vehicleTextureNo = 0;
  bool isInsideProPlaza = false;

 protected:
  void Awake() override { instance.TakeLatest(this); }
};

// The sky of a scene: our renderer has no sky box, so a sky is the camera's clear colour and
// the sun's light. Sky 0 by day, sky 1 by night (the level's LevelStuff says which), with the
// night's ambient light.
class SkyBoxHandler : public eng::Behaviour {
 public:
  struct Sky {
    glm::vec4 clearColor{0.45f, 0.62f, 0.82f, 1.0f};
    glm::vec3 lightColor{1.0f};
  };
  static inline eng::InstanceSlot<SkyBoxHandler> instance;
  bool isWeatherEffects = true;
  std::vector<Sky> skyboxes;  // 0 day, 1 night
  eng::Ref<eng::Camera> camera;
  eng::Ref<eng::Light> sun;
  std::vector<eng::Ref<eng::GameObject>> starParticles;
  static constexpr glm::vec3 kNightAmbient{0.2784314f, 0.27450982f, 0.49411765f};

  void PlayStarParticles();
  void StopStarParticles();
  // The sky the handler uses now (0 day, 1 night; -1 none yet).
  int usedSky() const { return used_; }

 protected:
  void Awake() override { instance.TakeLatest(this); }
  void Start() override;

 private:
  int used_ = -1;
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
