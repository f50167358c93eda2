// The vehicle kit: the car controller on the raycast vehicle, and the follow camera.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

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
