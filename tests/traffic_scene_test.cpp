// The test drive, the traffic cars and the parking sensor in their scenes: the drive's end and
// return to vehicle selection, which colliders start a traffic car and stop its wheels, the end
// of its path, and the sensor and speedometer in and outside their scene.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driving/ai_cars_manager.h"
#include "driving/model/car_catalog.h"
#include "driving/model/level_file.h"
#include "driving/parking_sensor.h"
#include "driving/player_collision.h"
#include "driving/test_drive_status.h"
#include "driving/tyre_rotation.h"
#include "driving/ui_manager.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/model.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "engine/ui_layout.h"
#include "engine/ui.h"
#include "platform/spline_path.h"
#include "platform/vehicle_kit.h"
#include "scenes/gameplay_traffic.h"
#include "scenes/scene_list.h"
#include "support/scene_engine.h"

namespace {

using eng::GameObject;

class TrafficSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::SceneManager::ClearRegistry();
    engine = test_support::MakeSceneEngine();
  }
  void TearDown() override {
    engine.reset();
    eng::SceneManager::ClearRegistry();
  }
  static eng::Scene* Active() { return eng::SceneManager::GetActiveScene(); }
  std::unique_ptr<eng::Engine> engine;
};

// ---------------------------------------------------------------- the test drive

TEST_F(TrafficSceneTest, TheDriveEndsAfterItsTimeAndReturnsToVehicleSelection) {
  if (!eng::SceneManager::IsRegistered(driving::TestDriveStatus::kVehicleSelectionScene))
    eng::SceneManager::Register(driving::TestDriveStatus::kVehicleSelectionScene,
                                "VehicleSelection", [](eng::Scene& s) { s.CreateObject("Stub"); });
  eng::PlayerPrefs::SetInt("CarTestDrive", 1);
  eng::PlayerPrefs::SetInt("CarID", 4);
  eng::SceneManager::LoadScene(7);
  engine->Advance(0.5f);
  driving::TestDriveStatus* td = driving::TestDriveStatus::Instance.get();
  ASSERT_NE(td, nullptr);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("CarTestDrive"), 0);
  GameObject* car = td->currentVehicle.get();
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car, td->Selected_Car.at(4).get());
  EXPECT_TRUE(car->activeInHierarchy());
  // No health: the car's contacts are not counted.
  EXPECT_FALSE(car->GetComponent<driving::PlayerCollision>()->enabled());
  auto* cc = car->GetComponent<platform::CarController>();
  ASSERT_NE(cc, nullptr);
  EXPECT_FALSE(cc->isKinematic());
  // The built-in DriveTime, 60 s: the end routine starts with the tick at 60 s.
  engine->Advance(59.0f);  // 59.5 s
  EXPECT_FALSE(td->ended());
  EXPECT_EQ(td->TimeUpText->text, "TIME UP");
  EXPECT_GT(cc->maxEngineSoundVolume, 0.0f);
  engine->Advance(1.0f);  // 60.5 s: frozen, "TIME UP" on screen
  EXPECT_TRUE(td->ended());
  EXPECT_TRUE(cc->isKinematic());
  EXPECT_FALSE(td->Timer->activeSelf());
  EXPECT_EQ(driving::UIManager::Instance->shownPanel(), -1);
  engine->Advance(3.0f);  // 63.5 s: silenced, the loading overlay up
  EXPECT_EQ(cc->maxEngineSoundVolume, 0.0f);
  EXPECT_EQ(cc->idleEngineSoundVolume, 0.0f);
  EXPECT_EQ(cc->minEngineSoundVolume, 0.0f);
  EXPECT_EQ(cc->minEnginePitch, 0.0f);
  EXPECT_EQ(cc->maxEnginePitch, 0.0f);
  EXPECT_TRUE(driving::UIManager::Instance->LaodingScreen->activeSelf());
  ASSERT_EQ(Active()->buildIndex(), 7);
  engine->Advance(2.0f);  // 65.5 s
  ASSERT_NE(Active(), nullptr);
  EXPECT_EQ(Active()->buildIndex(), driving::TestDriveStatus::kVehicleSelectionScene);
}

// ---------------------------------------------------------------- traffic cars

constexpr int kYard = 250;

// A traffic car driving north from the origin 20 m, its zone east of it at (10, 0), and three
// boxes to move about: the player's (a dynamic body tagged "Player"), a pedestrian and another
// traffic car (kinematic bodies).
void BuildYard(eng::Scene& s) {
  GameObject* ground = s.CreateObject("Ground");
  auto* gc = ground->AddComponent<eng::BoxCollider>();
  gc->size = {200, 1, 200};
  gc->center = {0, -0.5f, 0};
  static driving::CarCatalog cars;
  std::vector<std::string> errors;
  ASSERT_TRUE(driving::LoadCarCatalog(driving::DefaultCarCatalogPath(), &cars, &errors));
  driving::TrafficCar t;
  t.name = "Sedan";
  t.path = {{0, 0, 0}, {0, 0, 20}};
  t.zone.position = {10, 0, 0};
  t.zone.size = {4, 3, 4};
  scenes::BuildTrafficCar(s, t, cars, s.CreateObject("Traffic"));
  auto mover = [&s](const char* name, const char* tag, glm::vec3 at, bool kinematic) {
    GameObject* g = s.CreateObject(name);
    g->tag = tag;
    g->transform.SetPosition(at);
    g->AddComponent<eng::BoxCollider>()->size = {1.5f, 1.5f, 1.5f};
    auto* rb = g->AddComponent<eng::Rigidbody>();
    rb->isKinematic = kinematic;
    rb->useGravity = false;
    return g;
  };
  mover("PlayerBox", "Player", {40, 1, 0}, false);
  mover("Walker", "human", {40, 1, 10}, true);
  mover("OtherCar", "TrafficCar", {40, 1, 20}, true);
}

class TrafficCarTest : public TrafficSceneTest {
 protected:
  void SetUp() override {
    TrafficSceneTest::SetUp();
    eng::SceneManager::Register(kYard, "TrafficYard", &BuildYard);
    eng::SceneManager::LoadScene(kYard);
    engine->Advance(0.1f);
    car = eng::GameObject::Find("Sedan");
    ASSERT_NE(car, nullptr);
    path = car->GetComponent<platform::SplinePathAnimator>();
    manager = car->GetComponent<driving::AICarsManager>();
    ignition = eng::GameObject::Find("Sedan_Zone")->GetComponent<driving::IgnitionTriggerAI>();
    ASSERT_NE(path, nullptr);
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(ignition, nullptr);
  }
  static void MoveTo(const char* name, glm::vec3 at) {
    eng::GameObject::Find(name)->transform.SetPosition(at);
  }
  GameObject* car = nullptr;
  platform::SplinePathAnimator* path = nullptr;
  driving::AICarsManager* manager = nullptr;
  driving::IgnitionTriggerAI* ignition = nullptr;
};

TEST_F(TrafficCarTest, OnlyThePlayerStartsItAndItStopsAtItsEndForGood) {
  EXPECT_EQ(car->tag, "TrafficCar");
  EXPECT_TRUE(car->GetComponent<eng::Rigidbody>()->isKinematic);
  EXPECT_FALSE(path->enabled());
  EXPECT_FALSE(manager->tyresTurning());
  // A pedestrian and another traffic car in the zone start nothing.
  MoveTo("Walker", {10, 1, 0});
  MoveTo("OtherCar", {10, 1, 1});
  engine->Advance(1.0f);
  EXPECT_FALSE(path->enabled());
  EXPECT_FALSE(manager->tyresTurning());
  EXPECT_NEAR(car->transform.position().z, 0.0f, 1e-3f);
  // The player's does: 5 m a second along the path, wheels spinning.
  MoveTo("PlayerBox", {10, 1, 0});
  engine->Advance(1.0f);
  EXPECT_TRUE(path->enabled());
  EXPECT_EQ(path->speed, 5.0f);
  EXPECT_TRUE(manager->tyresTurning());
  EXPECT_NEAR(car->transform.position().z, 5.0f, 0.6f);
  GameObject* wheel = eng::FindWidget(car, "WheelFL");
  ASSERT_NE(wheel, nullptr);
  const glm::quat before = wheel->transform.localRotation;
  engine->Advance(0.2f);
  EXPECT_GT(glm::length(wheel->transform.localRotation - before), 0.01f);
  // At the end of the path: wheels still, animator off, once.
  engine->Advance(3.5f);
  EXPECT_NEAR(car->transform.position().z, 20.0f, 1e-3f);
  EXPECT_FALSE(path->enabled());
  EXPECT_FALSE(manager->tyresTurning());
  EXPECT_FALSE(ignition->AiCarChecked);
  // A later entry into the zone does not wake it.
  MoveTo("PlayerBox", {40, 1, 0});
  engine->Advance(0.5f);
  MoveTo("PlayerBox", {10, 1, 0});
  engine->Advance(1.0f);
  EXPECT_FALSE(path->enabled());
  EXPECT_FALSE(manager->tyresTurning());
  EXPECT_NEAR(car->transform.position().z, 20.0f, 1e-3f);
}

TEST_F(TrafficCarTest, ItsWheelsStopWhileSomethingIsCloseButItDrivesOn) {
  MoveTo("PlayerBox", {10, 1, 0});
  engine->Advance(0.5f);
  ASSERT_TRUE(manager->tyresTurning());
  MoveTo("PlayerBox", {40, 1, 0});
  // A pedestrian beside the car: its wheels stop, it keeps moving.
  const float z = car->transform.position().z;
  MoveTo("Walker", {1.8f, 1, z + 2.0f});
  engine->Advance(0.2f);
  EXPECT_FALSE(manager->tyresTurning());
  EXPECT_GT(car->transform.position().z, z + 0.5f);
  // Only the player's leaving starts them again.
  MoveTo("Walker", {40, 1, 10});
  engine->Advance(0.2f);
  EXPECT_FALSE(manager->tyresTurning());
  MoveTo("PlayerBox", {1.8f, 1, car->transform.position().z + 2.0f});
  engine->Advance(0.1f);
  EXPECT_FALSE(manager->tyresTurning());
  MoveTo("PlayerBox", {40, 1, 0});
  engine->Advance(0.1f);
  EXPECT_TRUE(manager->tyresTurning());
}

// The sedan wears its model: the boxes and drawn tyres hide, and each model wheel rides on the
// car's own wheel object, so it turns as the car's wheels turn.
TEST_F(TrafficCarTest, ItWearsItsModelWithTheModelWheelsOnItsTurningWheels) {
  EXPECT_FALSE(car->FindDeep("Body")->GetComponent<eng::Shape>()->visible);
  GameObject* wheel = car->FindDeep("WheelFL");
  ASSERT_NE(wheel, nullptr);
  GameObject* part = wheel->FindDeep("Wheel_FL");
  ASSERT_NE(part, nullptr);
  EXPECT_NE(part->GetComponent<eng::MeshRenderer>(), nullptr);
  EXPECT_FALSE(wheel->FindDeep("Tyre")->GetComponent<eng::Shape>()->visible);
  MoveTo("PlayerBox", {10, 1, 0});
  engine->Advance(0.5f);
  ASSERT_TRUE(manager->tyresTurning());
  const glm::quat before = part->transform.rotation();
  engine->Advance(0.3f);
  EXPECT_LT(std::abs(glm::dot(before, part->transform.rotation())), 0.9999f);
  EXPECT_LT(glm::length(part->transform.position() - wheel->transform.position()), 1e-4f);
}

// ---------------------------------------------------------------- the sensor and speedometer

TEST_F(TrafficSceneTest, TheSensorWorksOnlyInItsScene) {
  // The same yard under another name: the sensor leaves its bars alone.
  eng::SceneManager::Register(251, "Night_Car", &scenes::BuildDayCar);
  eng::SceneManager::LoadScene(251);
  engine->Advance(0.3f);
  GameObject* front = eng::GameObject::FindAllByPath("FrontProximityParent", true).at(0);
  EXPECT_FALSE(front->activeSelf());
  EXPECT_FALSE(driving::ProximitySensor::InSensorScene());

  eng::SceneManager::LoadScene("Day_Car");
  engine->Advance(0.3f);
  EXPECT_TRUE(driving::ProximitySensor::InSensorScene());
  front = eng::GameObject::FindAllByPath("FrontProximityParent", true).at(0);
  EXPECT_TRUE(front->activeSelf());
  auto* car = platform::CarController::Current();
  ASSERT_NE(car, nullptr);
  auto* sensor = car->GetComponent<driving::ProximitySensor>();
  ASSERT_NE(sensor, nullptr);
  // The wall 2.5 m ahead of the front ray: the bar at 0.75, the beep playing.
  car->Respawn({0, 0.1f, 20.0f - 2.5f - 2.29f}, 0.0f);
  engine->Advance(0.2f);
  EXPECT_NEAR(sensor->frontProximityFillImage->fillAmount, 0.75f, 0.01f);
  EXPECT_TRUE(sensor->frontSensorSound->isPlaying());
  // Out of reach: the bar empties and the beep stops, its object stays.
  car->Respawn({0, 0.1f, 5.0f}, 0.0f);
  engine->Advance(0.2f);
  EXPECT_EQ(sensor->frontProximityFillImage->fillAmount, 0.0f);
  EXPECT_FALSE(sensor->frontSensorSound->isPlaying());
  EXPECT_TRUE(sensor->frontSensorSound->gameObject()->activeSelf());
  // Switched off: both bars go.
  sensor->proximitySensor = false;
  engine->Advance(0.1f);
  EXPECT_FALSE(front->activeSelf());
  EXPECT_FALSE(eng::GameObject::FindAllByPath("RearProximityParent", true).at(0)->activeSelf());
}

TEST_F(TrafficSceneTest, TheNeedleFollowsForwardSpeedOnly) {
  eng::SceneManager::LoadScene("Day_Car");
  engine->Advance(0.3f);
  auto* car = platform::CarController::Current();
  ASSERT_NE(car, nullptr);
  auto* meter = eng::GameObject::Find("DayCarHud")->GetComponent<driving::SpeedoMeter>();
  ASSERT_NE(meter, nullptr);
  car->Respawn({0, 0.1f, -30.0f}, 0.0f);
  car->HoldInput({1, 0, 0, 0});
  engine->Advance(1.5f);
  ASSERT_GT(car->speed(), 5.0f);
  EXPECT_NEAR(meter->KMHNeedleRotation, car->speed() * 10.0f, car->speed() * 0.5f);
  EXPECT_NEAR(meter->KMHNeedle->transform.localEulerAngles().z,
              std::fmod(360.0f - meter->KMHNeedleRotation + 3600.0f, 360.0f), 0.5f);
  // Backing up: once the car rolls backwards the needle stays where it was.
  car->HoldInput({-1, 1, 0, 0});
  engine->Advance(0.1f);
  for (int i = 0; i < 600 && car->speed() >= 0.0f; ++i) engine->Advance(1.0f / 60.0f);
  ASSERT_LT(car->speed(), 0.0f);
  const float last = meter->KMHNeedleRotation;
  car->HoldInput({-1, 0, 0, 0});
  engine->Advance(1.0f);
  ASSERT_LT(car->speed(), -2.0f);
  EXPECT_EQ(meter->KMHNeedleRotation, last);
}

}  // namespace
