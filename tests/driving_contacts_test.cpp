// PlayerCollision, CheckPointManager and Parking on a small scene of their own (no HUD, no
// gameplay controller, the remote's built-in values): a car driven into a wall, a chain of check
// points, a bay.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driving/check_point_manager.h"
#include "driving/parking.h"
#include "driving/player_collision.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/physics.h"
#include "engine/time.h"
#include "platform/vehicle_kit.h"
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

}  // namespace
