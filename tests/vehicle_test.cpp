// The vehicle kit: the car controller on the raycast vehicle, and the follow camera.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/time.h"
#include "platform/follow_camera.h"
#include "platform/vehicle_kit.h"

namespace {

using eng::GameObject;
using platform::CarController;
using platform::FollowCamera;

float Heading(const GameObject* g) {
  glm::vec3 f = g->transform.forward();
  return std::atan2(f.x, f.z) * 180.0f / 3.14159265f;
}

class VehicleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = std::make_unique<eng::Engine>();
    GameObject* ground = GameObject::Create("ground");
    ground->transform.localPosition = {0, -0.5f, 0};
    ground->AddComponent<eng::BoxCollider>()->size = {600, 1, 600};
  }
  void TearDown() override { engine.reset(); }
  void Seconds(float s) { engine->Advance(s); }

  // A car with a body box and four wheel objects, at rest on the ground.
  static CarController* Car(const char* name, glm::vec3 pos = {0, 0, 0}, float heading = 0.0f,
                            bool truck = false) {
    GameObject* car = GameObject::Create(name);
    car->transform.localPosition = pos;
    car->transform.SetEulerAngles({0, heading, 0});
    car->AddComponent<eng::Rigidbody>();
    auto* body = car->AddComponent<eng::BoxCollider>();
    body->size = {1.8f, 0.9f, 4.2f};
    body->center = {0, 0.85f, 0};
    const glm::vec3 at[4] = {
        {-0.8f, 0.35f, 1.3f}, {0.8f, 0.35f, 1.3f}, {-0.8f, 0.35f, -1.3f}, {0.8f, 0.35f, -1.3f}};
    for (int i = 0; i < 4; ++i)
      GameObject::Create(CarController::kWheelNames[i], car)->transform.localPosition = at[i];
    auto* cc = car->AddComponent<CarController>();
    cc->isTruck = truck;
    cc->StartEngine();
    return cc;
  }

  std::unique_ptr<eng::Engine> engine;
};

TEST_F(VehicleTest, ThrottleAcceleratesForwardUpToTheMaximumSpeed) {
  CarController* car = Car("car");
  car->maxSpeed = 30.0f;
  Seconds(0.5f);  // settle on the suspension
  ASSERT_TRUE(car->hasVehicle());
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(car->WheelOnGround(i)) << i;
  EXPECT_NEAR(car->speed(), 0.0f, 0.5f);

  car->throttleInput = 1.0f;
  float top = 0.0f, previous = 0.0f;
  int slower = 0;
  for (int frame = 0; frame < 180; ++frame) {
    engine->Step(1.0f / 60.0f);
    top = std::max(top, car->speed());
    if (frame < 60 && car->speed() < previous - 1e-3f) ++slower;
    previous = car->speed();
    if (frame == 59) {
      // About 3 m/s² from 4 kN on 1.2 t.
      EXPECT_GT(car->speed(), 8.0f);
      EXPECT_LT(car->speed(), 16.0f);
    }
  }
  EXPECT_EQ(slower, 0);
  EXPECT_LE(top, 31.0f);
  EXPECT_GT(car->speed(), 27.0f);
  GameObject* go = car->gameObject();
  EXPECT_GT(go->transform.position().z, 10.0f);
  EXPECT_NEAR(go->transform.position().x, 0.0f, 0.3f);
  EXPECT_GT(go->transform.up().y, 0.98f);

  // A lower maximum set while driving holds at once.
  car->maxSpeed = 12.0f;
  Seconds(1.0f);
  EXPECT_LE(car->speed(), 13.0f);
}

TEST_F(VehicleTest, ReverseThrottleBacksUpSlowly) {
  CarController* car = Car("car");
  Seconds(0.5f);
  car->throttleInput = -1.0f;
  Seconds(3.0f);
  EXPECT_LT(car->speed(), -15.0f);
  EXPECT_GE(car->speed(), -car->config.maxReverseSpeed - 1.0f);
  EXPECT_LT(car->gameObject()->transform.position().z, -5.0f);
}

TEST_F(VehicleTest, SteerTurnsTheCarTheWayItSays) {
  for (float steer : {1.0f, -1.0f}) {
    SCOPED_TRACE(steer);
    CarController* car = Car(steer > 0 ? "right" : "left", {steer * 20.0f, 0, 0});
    Seconds(0.3f);
    car->throttleInput = 0.6f;
    car->steerInput = steer;
    Seconds(2.5f);
    GameObject* go = car->gameObject();
    EXPECT_NEAR(car->steerAngle(), steer * car->config.steerAngle, car->config.steerAngle * 0.6f);
    // Right is +X and a growing heading.
    EXPECT_GT((go->transform.position().x - steer * 20.0f) * steer, 1.0f);
    EXPECT_GT(Heading(go) * steer, 20.0f);
    EXPECT_GT(go->transform.up().y, 0.95f);
    GameObject::Destroy(go);
    Seconds(0.1f);
  }
}

TEST_F(VehicleTest, BrakeStopsTheCar) {
  CarController* car = Car("car");
  Seconds(0.3f);
  car->throttleInput = 1.0f;
  Seconds(2.0f);
  ASSERT_GT(car->speed(), 15.0f);
  float z0 = car->gameObject()->transform.position().z;
  car->throttleInput = 0.0f;
  car->brakeInput = 1.0f;
  Seconds(1.5f);
  EXPECT_LT(std::abs(car->speed()), 0.5f);
  // From about 20 km/h at about 7 m/s²: a few metres.
  EXPECT_LT(car->gameObject()->transform.position().z - z0, 6.0f);
}

TEST_F(VehicleTest, ACarWithTheEngineOffDoesNotMove) {
  CarController* car = Car("car");
  car->StopEngine();
  Seconds(0.5f);
  glm::vec3 at = car->gameObject()->transform.position();
  car->throttleInput = 1.0f;
  Seconds(2.0f);
  EXPECT_LT(glm::length(car->gameObject()->transform.position() - at), 0.02f);
  EXPECT_NEAR(car->speed(), 0.0f, 0.1f);
  car->StartEngine();
  Seconds(1.0f);
  EXPECT_GT(car->speed(), 5.0f);
}

TEST_F(VehicleTest, AKinematicCarHoldsStillAndRespawnPutsItAtRest) {
  CarController* car = Car("car");
  Seconds(0.3f);
  car->throttleInput = 1.0f;
  Seconds(1.0f);
  auto* rb = car->rigidbody();
  rb->isKinematic = true;  // parked in a bay
  Seconds(0.1f);
  glm::vec3 at = car->gameObject()->transform.position();
  Seconds(1.0f);
  EXPECT_LT(glm::length(car->gameObject()->transform.position() - at), 1e-4f);

  // Respawned while still frozen: a teleport, not a drive across the map at hundreds of km/h.
  car->Respawn({30, 0, 5}, 0.0f);
  for (int i = 0; i < 3; ++i) {
    Seconds(0.02f);
    EXPECT_LT(std::abs(car->speed()), 0.5f) << "step " << i;
  }

  rb->isKinematic = false;
  car->Respawn({10, 0, 5}, 90.0f);
  EXPECT_EQ(car->throttleInput, 0.0f);
  Seconds(0.5f);
  GameObject* go = car->gameObject();
  EXPECT_NEAR(go->transform.position().x, 10.0f, 0.05f);
  EXPECT_NEAR(go->transform.position().z, 5.0f, 0.05f);
  EXPECT_NEAR(Heading(go), 90.0f, 1.0f);
  EXPECT_LT(std::abs(car->speed()), 0.5f);
}

TEST_F(VehicleTest, ATruckIsHeavierAndSlower) {
  CarController* car = Car("car", {-10, 0, 0});
  CarController* truck = Car("truck", {10, 0, 0}, 0.0f, true);
  car->maxSpeed = truck->maxSpeed = 200.0f;
  Seconds(0.3f);
  EXPECT_FLOAT_EQ(truck->rigidbody()->mass, car->rigidbody()->mass * truck->config.truckMassScale);
  EXPECT_FLOAT_EQ(truck->topSpeed(), truck->config.truckMaxSpeed);
  car->throttleInput = truck->throttleInput = 1.0f;
  Seconds(2.0f);
  EXPECT_GT(truck->speed(), 2.0f);
  EXPECT_LT(truck->speed(), car->speed() * 0.6f);
}

TEST_F(VehicleTest, WheelObjectsRideOnTheGroundAndTurnWithTheSteering) {
  CarController* car = Car("car");
  Seconds(0.5f);
  GameObject* go = car->gameObject();
  GameObject* fl = go->FindChild(CarController::kWheelNames[0]);
  GameObject* rr = go->FindChild(CarController::kWheelNames[3]);
  // Wheel centres one radius above the ground, each at its corner.
  EXPECT_NEAR(fl->transform.position().y, car->config.wheelRadius, 0.03f);
  EXPECT_NEAR(rr->transform.position().y, car->config.wheelRadius, 0.03f);
  EXPECT_LT(fl->transform.position().x, 0.0f);
  EXPECT_GT(fl->transform.position().z, 1.0f);
  EXPECT_GT(rr->transform.position().x, 0.0f);
  EXPECT_LT(rr->transform.position().z, -1.0f);
  car->steerInput = 1.0f;
  Seconds(0.5f);
  // The front wheel points right of the car's heading; the rear one does not.
  float frontTurn = Heading(fl) - Heading(go);
  float rearTurn = Heading(rr) - Heading(go);
  EXPECT_NEAR(frontTurn, car->config.steerAngle, 1.0f);
  EXPECT_NEAR(rearTurn, 0.0f, 0.5f);

  // A new handling record takes effect in place: less lock, wheels where they were.
  car->config.steerAngle = 15.0f;
  Seconds(0.5f);
  EXPECT_NEAR(Heading(fl) - Heading(go), 15.0f, 1.0f);
  EXPECT_NEAR(fl->transform.position().y, car->config.wheelRadius, 0.03f);
  EXPECT_NEAR(go->transform.InverseTransformPoint(fl->transform.position()).z, 1.3f, 0.01f);
}

TEST_F(VehicleTest, BadConfigValuesAreReportedAndReplaced) {
  GameObject* go = GameObject::Create("Lykan hyper police");
  auto* cc = go->AddComponent<CarController>();  // no body, no collider: the kit adds both
  (void)cc;
  eng::Log::ClearRecent();
  GameObject* go2 = GameObject::Create("broken");
  go2->transform.localPosition = {20, 0, 0};
  auto* bad = go2->AddComponent<CarController>();
  // Content fills the record after the controller is made: it is read again.
  bad->config.mass = std::nanf("");
  bad->config.wheelRadius = -1.0f;
  bad->maxSpeed = std::nanf("");
  Seconds(0.1f);
  int told = 0;
  for (auto& line : eng::Log::Recent()) told += line.find("broken: mass nan") != std::string::npos;
  EXPECT_EQ(told, 1);  // once, not every step
  EXPECT_TRUE(eng::Log::RecentContains("[CarController] broken: mass nan is out of range"));
  EXPECT_TRUE(eng::Log::RecentContains("wheelRadius -1 is out of range"));
  EXPECT_FLOAT_EQ(bad->topSpeed(), 120.0f);
  bad->StartEngine();
  bad->throttleInput = 1.0f;
  Seconds(1.5f);
  EXPECT_FLOAT_EQ(bad->rigidbody()->mass, platform::CarConfig{}.mass);
  EXPECT_GT(bad->speed(), 5.0f);
  EXPECT_GT(go->GetComponent<eng::Rigidbody>()->mass, 0.0f);
  EXPECT_NE(go->GetComponent<eng::BoxCollider>(), nullptr);
}

TEST_F(VehicleTest, TheCurrentCarIsTheLastOneStarted) {
  CarController* a = Car("a", {-10, 0, 0});
  CarController* b = Car("b", {10, 0, 0});
  EXPECT_EQ(CarController::Current(), b);
  a->StartEngine();
  EXPECT_EQ(CarController::Current(), a);
  a->gameObject()->SetActive(false);
  EXPECT_EQ(CarController::Current(), nullptr);
}

class FollowCameraTest : public VehicleTest {
 protected:
  FollowCamera* Camera(GameObject* target) {
    GameObject* cam = GameObject::Create("camera");
    cam->transform.localPosition = {50, 50, 50};
    auto* fc = cam->AddComponent<FollowCamera>();
    fc->SetTarget(target);
    return fc;
  }
  // Where the camera is, in the target's frame: x right, y up, z ahead.
  static glm::vec3 Seen(const FollowCamera* fc, const GameObject* t) {
    glm::vec3 d = fc->gameObject()->transform.position() - t->transform.position();
    return glm::inverse(t->transform.rotation()) * d;
  }
  static float LooksAt(const FollowCamera* fc, const GameObject* t) {
    glm::vec3 to = glm::normalize(t->transform.position() - fc->gameObject()->transform.position());
    return glm::dot(fc->gameObject()->transform.forward(), to);
  }
};

TEST_F(FollowCameraTest, EndsUpBehindTheCarAndLooksAtIt) {
  CarController* car = Car("car", {0, 0, 0}, 90.0f);
  GameObject* go = car->gameObject();
  FollowCamera* fc = Camera(go);
  Seconds(0.3f);
  car->throttleInput = 1.0f;
  car->steerInput = 0.5f;
  Seconds(1.5f);
  car->steerInput = 0.0f;
  Seconds(2.0f);  // time to swing round behind after the turn
  glm::vec3 seen = Seen(fc, go);
  EXPECT_NEAR(seen.z, -fc->distance, 0.8f);
  EXPECT_NEAR(seen.x, 0.0f, 0.8f);
  EXPECT_NEAR(seen.y, fc->height, 0.5f);
  EXPECT_GT(LooksAt(fc, go), 0.95f);
}

TEST_F(FollowCameraTest, FollowVelocityWatchesAReversingCarFromItsFront) {
  CarController* car = Car("car");
  GameObject* go = car->gameObject();
  FollowCamera* fc = Camera(go);
  fc->followVelocity = true;
  Seconds(0.3f);
  EXPECT_LT(Seen(fc, go).z, -fc->distance + 0.1f);  // behind while standing
  car->throttleInput = -1.0f;
  Seconds(3.0f);
  EXPECT_GT(Seen(fc, go).z, fc->distance - 1.0f);
}

TEST_F(FollowCameraTest, FixedModeWatchesFromItsPostAndResetSnapsBack) {
  CarController* car = Car("car");
  GameObject* go = car->gameObject();
  FollowCamera* fc = Camera(go);
  GameObject* post = GameObject::Create("post");
  post->transform.localPosition = {-15, 8, 3};
  fc->targetFixedPosition = post;
  fc->mode = FollowCamera::Mode::Fixed;
  Seconds(0.2f);
  EXPECT_EQ(fc->gameObject()->transform.position(), post->transform.position());
  EXPECT_GT(LooksAt(fc, go), 0.99f);

  fc->mode = FollowCamera::Mode::Follow;
  car->Respawn({30, 0, 30}, 180.0f);
  fc->ResetCamera();
  Seconds(0.1f);
  glm::vec3 seen = Seen(fc, go);
  EXPECT_NEAR(seen.z, -fc->distance, 0.05f);
  EXPECT_NEAR(seen.x, 0.0f, 0.05f);
}

TEST_F(VehicleTest, TheCarSurvivesChangesToItsBody) {
  CarController* car = Car("car");
  GameObject* go = car->gameObject();
  GameObject* bumper = GameObject::Create("bumper", go);
  bumper->transform.localPosition = {0, 0.8f, 2.2f};
  auto* box = bumper->AddComponent<eng::BoxCollider>();
  box->size = {1.8f, 0.3f, 0.2f};
  box->SetEnabled(false);
  Seconds(0.3f);
  car->throttleInput = 1.0f;
  Seconds(1.0f);
  box->SetEnabled(true);  // a collider switched on while driving reshapes the body
  Seconds(0.5f);
  EXPECT_TRUE(car->hasVehicle());
  EXPECT_GT(car->speed(), 10.0f);
  eng::RaycastHit hit;
  glm::vec3 front = bumper->transform.position();
  ASSERT_TRUE(eng::Physics::Raycast(front + glm::vec3(0, 3, 0), {0, -1, 0}, 10, &hit));
  EXPECT_EQ(hit.collider, box);

  GameObject::Destroy(car->rigidbody());  // the body goes: the vehicle goes with it
  Seconds(0.2f);
  EXPECT_FALSE(car->hasVehicle());
  glm::vec3 at = go->transform.position();
  Seconds(0.5f);
  EXPECT_EQ(go->transform.position(), at);
}

}  // namespace

// The same drive at different frame rates: the window (vsync at 144 Hz, a slow phone at 30)
// and the headless runner (60) see the same car. Two seconds of full throttle from a standing
// start, the car made before the first frame as a level makes it.
class FrameRateTest : public VehicleTest, public ::testing::WithParamInterface<int> {};

// Where the simulation has its object at the start of each fixed step (so at the end of the
// step before), by the number of steps the engine has run.
class StepTrace : public eng::Behaviour {
 public:
  std::vector<glm::vec3> at;  // index: steps run

 protected:
  void FixedUpdate() override {
    auto n = static_cast<size_t>(eng::Engine::Current()->System<eng::PhysicsSystem>()->steps());
    at.resize(n + 1, glm::vec3(NAN));
    at[n] = GetComponent<eng::Rigidbody>()->position();
  }
};

float DistanceAfterTwoSeconds(eng::Engine& engine, CarController* car, int fps) {
  car->throttleInput = 1.0f;
  auto* trace = car->gameObject()->AddComponent<StepTrace>();
  const glm::vec3 start = car->gameObject()->transform.position();
  const size_t steps = static_cast<size_t>(std::lround(2.0f / eng::Time::fixedDeltaTime()));
  for (int frame = 0; trace->at.size() <= steps && frame < 10 * fps; ++frame)
    engine.Step(1.0f / static_cast<float>(fps));
  if (trace->at.size() <= steps) {
    ADD_FAILURE() << "only " << trace->at.size() << " fixed steps at " << fps << " fps";
    return 0.0f;
  }
  // The car's first fixed step comes before the engine's first physics step.
  EXPECT_EQ(trace->at.front(), start) << fps << " fps";
  return glm::length(trace->at[steps] - start);
}

TEST_P(FrameRateTest, TwoSecondsOfThrottleDriveTheSameDistanceAtAnyFrameRate) {
  const float reference = DistanceAfterTwoSeconds(*engine, Car("car"), 60);  // headless
  engine.reset();
  SetUp();  // a new engine with the same ground
  const float d = DistanceAfterTwoSeconds(*engine, Car("car"), GetParam());
  EXPECT_GT(reference, 4.0f);
  EXPECT_NEAR(d, reference, 0.01f) << GetParam() << " fps";
}

INSTANTIATE_TEST_SUITE_P(Rates, FrameRateTest, ::testing::Values(30, 50, 60, 144));

// ---------------------------------------------------------------- vehicle types

TEST_F(VehicleTest, EachVehicleTypeHasItsMassAndSpeedLimit) {
  using platform::VehicleType;
  struct Case {
    const char* name;
    VehicleType type;
    bool isTruck;
    float massScale;  // of the default config
    float topSpeed;   // with maxSpeed 200
  };
  const platform::CarConfig def;
  const Case cases[] = {
      {"car", VehicleType::Car, false, 1.0f, 200.0f},
      {"car with the truck flag", VehicleType::Car, true, def.truckMassScale, def.truckMaxSpeed},
      {"truck", VehicleType::Truck, false, def.truckMassScale, def.truckMaxSpeed},
      {"parking truck", VehicleType::ParkingTruck, false, def.parkingTruckMassScale,
       def.parkingTruckMaxSpeed},
      {"crane truck", VehicleType::CraneTruck, false, def.craneTruckMassScale,
       def.craneTruckMaxSpeed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CarController* car = Car(c.name);
    car->vehicleType = c.type;
    car->isTruck = c.isTruck;
    car->maxSpeed = 200.0f;
    Seconds(0.1f);
    EXPECT_EQ(car->truck(), c.type != VehicleType::Car || c.isTruck);
    EXPECT_FLOAT_EQ(car->rigidbody()->mass, def.mass * c.massScale);
    EXPECT_FLOAT_EQ(car->topSpeed(), c.topSpeed);
    car->maxSpeed = 20.0f;  // a lower maximum still wins
    EXPECT_FLOAT_EQ(car->topSpeed(), 20.0f);
    GameObject::Destroy(car->gameObject());
  }
  // The crane truck is held to its limit on the road.
  CarController* crane = Car("crane");
  crane->vehicleType = VehicleType::CraneTruck;
  crane->maxSpeed = 200.0f;
  Seconds(0.3f);
  crane->throttleInput = 1.0f;
  crane->config.motorForce = 60000.0f;
  Seconds(6.0f);
  EXPECT_GT(crane->speed(), def.craneTruckMaxSpeed - 3.0f);
  EXPECT_LT(crane->speed(), def.craneTruckMaxSpeed + 1.5f);
}

// ---------------------------------------------------------------- input ownership

TEST_F(VehicleTest, AHoldOwnsTheInputsUntilReleasedAndTheControlsActAgainThen) {
  CarController* car = Car("car");
  Seconds(0.3f);
  car->HoldInput({1.0f, 0.0f, 0.0f, 0.0f});
  // The controls write what a released pedal and a full right lock would: unused while held.
  car->throttleInput = 0.0f;
  car->steerInput = 1.0f;
  Seconds(2.0f);
  EXPECT_TRUE(car->inputHeld());
  EXPECT_EQ(car->input().throttle, 1.0f);
  EXPECT_GT(car->speed(), 15.0f);
  EXPECT_NEAR(Heading(car->gameObject()), 0.0f, 2.0f);  // straight on: the steer was not used
  EXPECT_EQ(car->steerInput, 1.0f);                     // but is kept for later

  const float held = car->speed();
  car->ReleaseInput();
  EXPECT_FALSE(car->inputHeld());
  EXPECT_EQ(car->input().steer, 1.0f);
  Seconds(1.0f);
  EXPECT_GT(Heading(car->gameObject()), 10.0f);  // the controls' steer acts now (right +)
  EXPECT_LT(car->speed(), held - 1.0f);          // and their released throttle: it coasts

  car->HoldInput({0.0f, 1.0f, 0.0f, 0.0f});
  car->Respawn({0, 0, 0}, 0.0f);  // a respawn lets go of everything
  EXPECT_FALSE(car->inputHeld());
  EXPECT_EQ(car->input().throttle, 0.0f);
  EXPECT_EQ(car->input().steer, 0.0f);
}

// ---------------------------------------------------------------- body switches

TEST_F(VehicleTest, ACarRidingAKinematicPartFollowsItAndDrivesOffFromRest) {
  CarController* car = Car("car", {0, 0, 0});
  Seconds(0.5f);
  // A crane segment running 8 m along +X and 3 m up in 4 s; the car rides on it.
  GameObject* segment = GameObject::Create("Segment");
  auto* anim = segment->AddComponent<eng::Animator>();
  anim->AddClip(eng::Animator::Between("Lift", {0.0f, {0, 0.2f, 0}, {0, 0, 0}},
                                       {0.0f, {8, 3.2f, 0}, {0, 0, 0}}, 4.0f));
  car->gameObject()->SetParent(segment);
  car->SetInterpolation(eng::RigidbodyInterpolation::None);
  car->SetKinematic(true);
  car->gameObject()->transform.localPosition = {0, 0, 0};
  EXPECT_TRUE(car->isKinematic());
  car->HoldInput({1.0f, 0.0f, 0.0f, 0.0f});  // a kinematic car does not drive itself
  for (int i = 0; i < 4; ++i) {
    Seconds(1.0f);
    glm::vec3 want = segment->transform.position();
    EXPECT_LT(glm::length(car->gameObject()->transform.position() - want), 0.02f) << i;
    EXPECT_LT(glm::length(car->rigidbody()->position() - want), 0.05f) << i;
    // The wheels ride along with it, under the body.
    for (const char* w : CarController::kWheelNames) {
      glm::vec3 at = car->gameObject()->FindDeep(w)->transform.position();
      EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) << w;
      EXPECT_LT(glm::length(at - want), 3.0f) << w;
    }
  }
  EXPECT_NEAR(segment->transform.position().x, 8.0f, 0.05f);

  // Set down beside the machine: off the part, dynamic, smooth again.
  car->ReleaseInput();
  car->gameObject()->SetParent(nullptr);
  car->gameObject()->transform.SetPosition({8, 0.1f, 0});
  car->SetKinematic(false);
  car->SetInterpolation(eng::RigidbodyInterpolation::Interpolate);
  EXPECT_EQ(car->interpolation(), eng::RigidbodyInterpolation::Interpolate);
  Seconds(1.5f);
  EXPECT_LT(std::abs(car->speed()), 0.5f);  // no speed left over from the ride
  EXPECT_NEAR(car->gameObject()->transform.position().x, 8.0f, 0.1f);
  EXPECT_NEAR(car->gameObject()->transform.position().z, 0.0f, 0.1f);
  car->throttleInput = 1.0f;
  Seconds(1.0f);
  EXPECT_GT(car->speed(), 5.0f);
}

// ---------------------------------------------------------------- lights and horn

TEST_F(VehicleTest, PoliceLightsFlashInTurnOnGameTimeWhileOn) {
  GameObject* car = Car("police")->gameObject();
  auto* cfg = car->AddComponent<platform::CarCameraConfig>();
  GameObject* bar = GameObject::Create("LightBar", car);
  cfg->policeLights = bar;
  cfg->policeFlashA = GameObject::Create("Red", bar);
  cfg->policeFlashB = GameObject::Create("Blue", bar);
  cfg->policeFlashSeconds = 0.25f;
  cfg->PoliceLightsOff();
  Seconds(0.1f);
  EXPECT_FALSE(cfg->policeLightsOn());

  cfg->PoliceLightsOn();
  auto lit = [&] {
    return std::string(cfg->policeFlashA->activeSelf() ? "A" : "") +
           (cfg->policeFlashB->activeSelf() ? "B" : "");
  };
  EXPECT_TRUE(bar->activeSelf());
  EXPECT_EQ(lit(), "A");  // at once
  std::string seen;
  for (int i = 0; i < 8; ++i) {
    Seconds(0.125f);
    seen += lit();
  }
  EXPECT_EQ(seen, "ABBAABBA");    // a lamp each quarter second, never both
  eng::Time::SetTimeScale(0.0f);  // paused: the lamps stand still
  const std::string frozen = lit();
  engine->Advance(1.3f, true);
  EXPECT_EQ(lit(), frozen);
  eng::Time::SetTimeScale(1.0f);

  cfg->TogglePoliceLights();
  EXPECT_FALSE(cfg->policeLightsOn());
  cfg->TogglePoliceLights();
  EXPECT_TRUE(cfg->policeLightsOn());
  EXPECT_EQ(lit(), "A");  // a new run starts on A
}

TEST_F(VehicleTest, TheHornSoundsTheCarsOwnSourceWhenItHasOne) {
  CarController* car = Car("car");
  EXPECT_FALSE(car->SoundHorn());  // none: the game uses the sound manager's horn
  auto* src = car->gameObject()->AddComponent<eng::AudioSource>();
  car->hornSound = src;
  EXPECT_FALSE(car->SoundHorn());  // a source with no clip
  src->clip = eng::Audio::Clip("CarHorn", 0.5f);
  const int before = eng::Audio::PlayCount("CarHorn");
  EXPECT_TRUE(car->SoundHorn());
  EXPECT_EQ(eng::Audio::PlayCount("CarHorn"), before + 1);
  EXPECT_TRUE(src->isPlaying());
}

TEST_F(VehicleTest, TheEngineSoundRisesInPitchWithSpeedAndIsSilentWithTheEngineOff) {
  CarController* car = Car("car");
  car->maxSpeed = 60.0f;
  auto* src = car->gameObject()->AddComponent<eng::AudioSource>();
  car->engineSound = src;
  Seconds(0.3f);
  EXPECT_NEAR(car->enginePitch(), car->minEnginePitch, 0.02f);  // at rest
  EXPECT_NEAR(src->pitch, car->minEnginePitch, 0.02f);
  car->throttleInput = 1.0f;
  float last = car->enginePitch();
  for (int i = 0; i < 4; ++i) {
    Seconds(0.5f);
    EXPECT_GT(car->enginePitch(), last + 0.01f) << i;
    last = car->enginePitch();
    EXPECT_FLOAT_EQ(src->pitch, last);  // the source follows each frame
  }
  car->config.motorForce = 40000.0f;
  Seconds(4.0f);  // held at the maximum: the top of the range
  EXPECT_NEAR(car->enginePitch(), car->maxEnginePitch, 0.05f);
  EXPECT_FLOAT_EQ(car->engineVolume(), car->maxEngineSoundVolume);
  car->StopEngine();
  Seconds(0.1f);
  EXPECT_EQ(car->engineVolume(), 0.0f);
}
