// PlayerCollision, CheckPointManager and Parking on a small scene of their own (no HUD, no
// gameplay controller, the remote's built-in values): a car driven into a wall, a chain of check
// points, a bay.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "driving/check_point_manager.h"
#include "driving/parking.h"
#include "driving/player_collision.h"
#include "driving/tyre_smoke.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/time.h"
#include "platform/follow_camera.h"
#include "platform/vehicle_kit.h"
#include "scenes/particle_effects.h"
#include "state/selection.h"

namespace {

using eng::GameObject;
using platform::CarController;

constexpr float kFrame = 1.0f / 60.0f;

class Contacts : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = std::make_unique<eng::Engine>();
    ModeSelection::isPlazaMode = true;
    GameObject* ground = GameObject::Create("ground");
    ground->transform.localPosition = {0, -0.5f, 0};
    ground->AddComponent<eng::BoxCollider>()->size = {400, 1, 400};
    wall = GameObject::Create("wall");
    wall->transform.localPosition = {0, 1, 20};
    wall->AddComponent<eng::BoxCollider>()->size = {12, 2, 1};
    GameObject* go = GameObject::Create("car");
    GameObject* front = GameObject::Create("Collider", go);
    front->tag = "Player";
    auto* box = front->AddComponent<eng::BoxCollider>();
    box->size = {1.8f, 0.9f, 3.2f};
    box->center = {0, 0.85f, 0.5f};
    GameObject* back = GameObject::Create("BackCollider", go);
    back->tag = "backCollider";
    auto* bbox = back->AddComponent<eng::BoxCollider>();
    bbox->size = {1.8f, 0.9f, 1.0f};
    bbox->center = {0, 0.85f, -1.6f};
    go->AddComponent<eng::Rigidbody>();
    car = go->AddComponent<CarController>();
    pc = go->AddComponent<driving::PlayerCollision>();
    car->StartEngine();
    Frames(30);  // settled on its wheels
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Step(kFrame);
  }
  void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }
  // From 9 m short of the wall at full throttle: about 20 km/h when it meets the wall.
  void RunIntoTheWall() {
    car->Respawn({wall->transform.position().x, 0.1f, 11.0f}, 0.0f);
    car->HoldInput({1, 0, 0, 0});
    Seconds(2.5f);
    car->ReleaseInput();
  }

  std::unique_ptr<eng::Engine> engine;
  GameObject* wall = nullptr;
  CarController* car = nullptr;
  driving::PlayerCollision* pc = nullptr;
};

TEST_F(Contacts, TheShareComesFromTheAuthoredLossEachTimeTheVehicleIsEnabled) {
  // The built-in hit count is 6.
  EXPECT_FLOAT_EQ(pc->loss(), 0.25f / 6);
  driving::PlayerCollision::SetHealth(0.5f);
  pc->SetEnabled(false);
  pc->SetEnabled(true);
  // Enabled again (a revive): the bar is full and a contact still costs 0.25 / 6, not 0.25 / 36.
  EXPECT_FLOAT_EQ(pc->loss(), 0.25f / 6);
  EXPECT_FLOAT_EQ(driving::PlayerCollision::Health(), 1.0f);
}

TEST_F(Contacts, TheGuardOpensFourSecondsAfterTheStartAndAfterEachCountedContact) {
  EXPECT_TRUE(pc->CanCollid());
  RunIntoTheWall();  // at about 2.5 s: free
  EXPECT_FLOAT_EQ(driving::PlayerCollision::Health(), 1.0f);
  Seconds(2.0f);
  EXPECT_FALSE(pc->CanCollid());
  RunIntoTheWall();
  EXPECT_NEAR(driving::PlayerCollision::Health(), 1.0f - 0.25f / 6, 1e-5f);
  EXPECT_TRUE(pc->CanCollid());
  // An authored minimum above the car's speed: no cost.
  Seconds(4.5f);
  pc->minSpeedForCollision = 60.0f;
  RunIntoTheWall();
  EXPECT_NEAR(driving::PlayerCollision::Health(), 1.0f - 0.25f / 6, 1e-5f);
}

TEST_F(Contacts, AnEmptyBarFreezesTheCarAndNoControllerMeansNoFailure) {
  pc->reduceHealth = 6.0f;  // 6 / 6: one contact empties the bar
  pc->SetEnabled(false);
  pc->SetEnabled(true);
  Seconds(4.5f);
  RunIntoTheWall();
  EXPECT_FLOAT_EQ(driving::PlayerCollision::Health(), 0.0f);
  EXPECT_TRUE(car->isKinematic());
  Seconds(1.5f);  // the failure runs with nothing to fail: the game goes on
  EXPECT_FLOAT_EQ(driving::PlayerCollision::Health(), 0.0f);
}

TEST_F(Contacts, ASafePointCostsNothingAndLeavesTheGuardOpen) {
  wall->tag = "safePoint";
  Seconds(4.5f);
  RunIntoTheWall();
  EXPECT_FLOAT_EQ(driving::PlayerCollision::Health(), 1.0f);
  EXPECT_FALSE(pc->CanCollid());
}

TEST_F(Contacts, CheckPointsAreTakenInChildOrder) {
  GameObject* chain = GameObject::Create("chain");
  for (int i = 0; i < 3; ++i) {
    GameObject* p = GameObject::Create("P" + std::to_string(i), chain);
    p->transform.localPosition = {-30.0f, 1.0f, 10.0f * static_cast<float>(i)};
    auto* box = p->AddComponent<eng::BoxCollider>();
    box->isTrigger = true;
    box->size = {6, 3, 1};
    p->AddComponent<driving::CheckPoints>();
    p->SetActive(false);
  }
  auto* run = chain->AddComponent<driving::CheckPointManager>();
  Frames(1);
  EXPECT_EQ(run->totalCheckPoints(), 3);
  // The first point shows 0.2 s of real time after the run starts.
  eng::Time::SetTimeScale(0.0f);
  Seconds(0.3f);
  eng::Time::SetTimeScale(1.0f);
  EXPECT_TRUE(chain->child(0)->activeSelf());
  EXPECT_EQ(run->nextPoint(), chain->child(0));
  // Standing where the third one is takes nothing.
  car->Respawn({-30, 0.1f, 20}, 0);
  Frames(5);
  EXPECT_EQ(run->currentCheckPoint(), 0);
  for (int i = 0; i < 3; ++i) {
    car->Respawn({-30, 0.1f, 10.0f * static_cast<float>(i)}, 0);
    Frames(5);
    EXPECT_EQ(run->currentCheckPoint(), i + 1);
    EXPECT_FALSE(chain->child(static_cast<size_t>(i))->activeSelf());
  }
  EXPECT_EQ(run->nextPoint(), nullptr);
}

TEST_F(Contacts, AForwardBayAcceptsTheCarOnceAndHidesItself) {
  GameObject* b = GameObject::Create("bay");
  b->transform.localPosition = {30, 0, 0};
  auto* box = b->AddComponent<eng::BoxCollider>();
  box->isTrigger = true;
  box->size = {3, 1, 6};
  box->center = {0, 0.5f, 0};
  auto* bay = b->AddComponent<driving::Parking>();
  car->Respawn({30, 0.1f, 0}, 180);  // inside, facing the other way
  Frames(10);
  EXPECT_TRUE(b->activeSelf());
  EXPECT_FALSE(bay->rules.isParking);
  car->Respawn({30, 0.1f, 0.5f}, 4);
  Frames(2);
  EXPECT_FALSE(b->activeSelf());
  EXPECT_TRUE(car->isKinematic());
  EXPECT_FALSE(car->engineRunning);
  // Hidden, it holds nothing: shown again it starts empty.
  EXPECT_FALSE(bay->rules.isParking);
}

// The vehicle's effects as the gameplay scenes fit them, with a follow camera behind it.
class ContactEffects : public Contacts {
 protected:
  void SetUp() override {
    Contacts::SetUp();
    GameObject* camGo = GameObject::Create("camera");
    camGo->AddComponent<eng::Camera>();
    cam = camGo->AddComponent<platform::FollowCamera>();
    cam->SetTarget(car->gameObject());
    scenes::AddVehicleEffects(car->gameObject(), cam);
    sparks = pc->sparks.get();
    smoke = car->GetComponent<driving::TyreSmoke>()->smoke.get();
  }
  // What the frame of the first costly contact showed, driving into the wall at full throttle.
  struct Knock {
    bool hit = false;
    int sparksLive = 0;
    bool shaking = false;
    float offset = 0.0f;
    bool everShook = false;
    float nearestZ = 1e9f, farthestZ = -1e9f;  // of the sparks, that frame
    glm::vec3 meanVelocity{0.0f};
  };
  Knock DriveIntoTheWall() {
    Knock k;
    const float before = driving::PlayerCollision::Health();
    car->Respawn({wall->transform.position().x, 0.1f, 11.0f}, 0.0f);
    car->HoldInput({1, 0, 0, 0});
    for (int i = 0; i < 150; ++i) {
      engine->Step(kFrame);
      k.everShook = k.everShook || cam->shaking();
      if (!k.hit && driving::PlayerCollision::Health() < before) {
        k.hit = true;
        k.sparksLive = sparks->particleCount();
        k.shaking = cam->shaking();
        k.offset = glm::length(cam->shakeOffset());
        for (const eng::Particle& p : sparks->emitter().particles()) {
          k.nearestZ = std::min(k.nearestZ, p.position.z);
          k.farthestZ = std::max(k.farthestZ, p.position.z);
          k.meanVelocity += p.velocity / static_cast<float>(sparks->particleCount());
        }
      }
    }
    car->ReleaseInput();
    return k;
  }
  platform::FollowCamera* cam = nullptr;
  eng::ParticleSystem* sparks = nullptr;
  eng::ParticleSystem* smoke = nullptr;
};

TEST_F(ContactEffects, AContactThatCostsHealthThrowsSparksWhereItHitAndShakesTheCamera) {
  ASSERT_NE(sparks, nullptr);
  Seconds(4.5f);  // the guard opens
  // A safe point costs nothing and shows nothing.
  wall->tag = "safePoint";
  Knock k = DriveIntoTheWall();
  EXPECT_FALSE(k.hit);
  EXPECT_EQ(sparks->emitter().emitted(), 0);
  EXPECT_FALSE(k.everShook);

  wall->tag = "Untagged";
  k = DriveIntoTheWall();
  ASSERT_TRUE(k.hit);
  EXPECT_EQ(k.sparksLive, pc->sparkCount);
  EXPECT_TRUE(k.shaking);
  EXPECT_GT(k.offset, 0.0f);
  EXPECT_LE(k.offset, pc->shakeStrength * 1.5f);
  // The sparks flew from the wall's face (z 19.5), not from the car's middle.
  EXPECT_GT(k.nearestZ, 18.5f);
  EXPECT_LT(k.farthestZ, 20.5f);
  // Thrown back off the wall, towards the car, and up.
  EXPECT_LT(k.meanVelocity.z, -1.0f);
  EXPECT_GT(k.meanVelocity.y, 1.0f);
  // A second later both are over, and the camera is back where it follows from.
  Seconds(1.0f);
  EXPECT_EQ(sparks->particleCount(), 0);
  EXPECT_FALSE(cam->shaking());
  EXPECT_EQ(cam->shakeOffset(), glm::vec3(0.0f));
}

TEST_F(ContactEffects, ASlideSmokesTheTyresAndStraightDrivingDoesNot) {
  ASSERT_NE(smoke, nullptr);
  const struct {
    const char* what;
    platform::CarInput then;
    bool smokes;
  } cases[] = {
      {"straight on", {1, 0, 0, 0}, false},     {"a gentle turn", {1, 0, 0, 0.3f}, false},
      {"braking", {0, 1, 0, 0}, false},         {"the handbrake", {0, 0, 1, 0}, true},
      {"a handbrake turn", {0, 0, 1, 1}, true}, {"a hard turn at speed", {1, 0, 0, 1}, true},
  };
  for (const auto& c : cases) {
    car->Respawn({-60, 0.1f, -100}, 0);
    car->HoldInput({1, 0, 0, 0});
    Seconds(4.0f);  // about 70 km/h, straight
    const int64_t before = smoke->emitter().emitted();
    EXPECT_EQ(before, 0) << "the run-up to " << c.what;
    car->HoldInput(c.then);
    Seconds(1.5f);
    car->ReleaseInput();
    const int64_t made = smoke->emitter().emitted() - before;
    EXPECT_EQ(made > 0, c.smokes) << c.what << ": " << made << " puffs";
    // The smoke rises from the tyres, at the ground.
    for (const eng::Particle& p : smoke->emitter().particles()) {
      if (p.age < 0.05f) {
        EXPECT_LT(p.position.y, 0.6f) << c.what;
      }
    }
    smoke->Configure(smoke->settings());  // the next case counts from nothing
  }
}

}  // namespace
