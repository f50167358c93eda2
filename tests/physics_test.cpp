// The physics layer: bodies, colliders, triggers, contacts, ray casts and interpolation.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/time.h"

namespace {

using eng::BoxCollider;
using eng::Collider;
using eng::GameObject;
using eng::Rigidbody;

int Steps() {
  return eng::Engine::Current()->System<eng::PhysicsSystem>()->steps();
}

// Writes down every physics callback its object gets.
class Recorder : public eng::Behaviour {
 public:
  struct Ev {
    std::string what, other;
    int step;
  };
  std::vector<Ev> log;
  eng::Collision lastEnter, lastExit;

  int Count(const std::string& what) const {
    int n = 0;
    for (auto& e : log) n += e.what == what;
    return n;
  }
  int First(const std::string& what) const {
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i].what == what) return static_cast<int>(i);
    return -1;
  }
  int Last(const std::string& what) const {
    for (size_t i = log.size(); i-- > 0;)
      if (log[i].what == what) return static_cast<int>(i);
    return -1;
  }

 protected:
  void OnTriggerEnter(Collider* o) override { Add("enter", o); }
  void OnTriggerStay(Collider* o) override { Add("stay", o); }
  void OnTriggerExit(Collider* o) override { Add("exit", o); }
  void OnCollisionEnter(const eng::Collision& c) override {
    lastEnter = c;
    log.push_back({"hit", c.collider->gameObject()->name, Steps()});
  }
  void OnCollisionExit(const eng::Collision& c) override {
    lastExit = c;
    log.push_back({"unhit", c.collider->gameObject()->name, Steps()});
  }

 private:
  void Add(const char* what, Collider* o) { log.push_back({what, o->gameObject()->name, Steps()}); }
};

// Moves a kinematic body along x at a steady speed with MovePosition.
class Pusher : public eng::Behaviour {
 public:
  float speed = 2.0f;

 protected:
  void FixedUpdate() override {
    auto* rb = GetComponent<Rigidbody>();
    rb->MovePosition(rb->position() + glm::vec3(speed * eng::Time::fixedDeltaTime(), 0, 0));
  }
};

// Counts the trigger callbacks of objects that belong to a scene being thrown away.
class SceneCounter : public eng::Behaviour {
 public:
  static inline int enters = 0, exits = 0;

 protected:
  void OnTriggerEnter(Collider*) override { ++enters; }
  void OnTriggerExit(Collider*) override { ++exits; }
};

// A check point: hides itself when something enters (as the game's do).
class HideOnEnter : public eng::Behaviour {
 protected:
  void OnTriggerEnter(Collider*) override { gameObject()->SetActive(false); }
};

// A pedestrian: whatever hits it goes away at the end of the frame.
class DestroyHitter : public eng::Behaviour {
 protected:
  void OnCollisionEnter(const eng::Collision& c) override { GameObject::Destroy(c.gameObject); }
};

// Keeps its object across the next scene load, asked for in the same frame as the load.
class Keeper : public eng::Behaviour {
 public:
  bool go = false;

 protected:
  void Update() override {
    if (!go) return;
    go = false;
    GameObject::DontDestroyOnLoad(gameObject());
    eng::SceneManager::LoadScene(1);
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override { engine = std::make_unique<eng::Engine>(); }
  void TearDown() override { engine.reset(); }

  void Frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) engine->Step(dt);
  }
  void Seconds(float s) { engine->Advance(s); }

  static GameObject* Ground(const char* tag = "Untagged") {
    GameObject* g = GameObject::Create("ground");
    g->tag = tag;
    g->transform.localPosition = {0, -0.5f, 0};
    g->AddComponent<BoxCollider>()->size = {40, 1, 40};
    return g;
  }
  static GameObject* Box(const char* name, glm::vec3 pos, glm::vec3 size = glm::vec3(1.0f),
                         bool body = true, GameObject* parent = nullptr) {
    GameObject* g = GameObject::Create(name, parent);
    g->transform.localPosition = pos;
    g->AddComponent<BoxCollider>()->size = size;
    if (body) g->AddComponent<Rigidbody>();
    return g;
  }
  static GameObject* Ball(const char* name, glm::vec3 pos, glm::vec3 velocity) {
    GameObject* g = GameObject::Create(name);
    g->transform.localPosition = pos;
    g->AddComponent<eng::SphereCollider>()->radius = 0.25f;
    auto* rb = g->AddComponent<Rigidbody>();
    rb->useGravity = false;
    rb->SetVelocity(velocity);
    return g;
  }

  std::unique_ptr<eng::Engine> engine;
};

TEST_F(PhysicsTest, BoxFallsAndRestsOnTheGround) {
  Ground();
  GameObject* box = Box("box", {0, 3, 0});
  Seconds(0.5f);
  // Free fall: 3 - g t²/2 at half a second.
  EXPECT_NEAR(box->transform.position().y, 3.0f - 0.5f * 9.81f * 0.25f, 0.1f);
  Seconds(2.0f);
  EXPECT_NEAR(box->transform.position().y, 0.5f, 0.03f);
  EXPECT_LT(glm::length(box->GetComponent<Rigidbody>()->velocity()), 0.05f);
  EXPECT_GT(std::abs(glm::dot(box->transform.rotation(), glm::quat(1, 0, 0, 0))), 0.999f);
}

TEST_F(PhysicsTest, KinematicBodyDoesNotFallButPushes) {
  Ground();
  GameObject* pusher = Box("pusher", {-3, 0.6f, 0});
  pusher->GetComponent<Rigidbody>()->isKinematic = true;
  pusher->AddComponent<Pusher>();
  GameObject* crate = Box("crate", {0, 0.5f, 0});
  Seconds(2.5f);
  // Two and a half seconds at 2 m/s, no drop.
  EXPECT_NEAR(pusher->transform.position().x, 2.0f, 0.05f);
  EXPECT_FLOAT_EQ(pusher->transform.position().y, 0.6f);
  // The crate was shoved ahead of the pusher's front face.
  EXPECT_GT(crate->transform.position().x, pusher->transform.position().x + 0.9f);
}

TEST_F(PhysicsTest, TriggerEnterStayAndExitComeOnceEachAsABodyPassesThrough) {
  GameObject* gate = Box("gate", {0, 0, 0}, {2, 2, 2}, false);
  gate->GetComponent<Collider>()->isTrigger = true;
  auto* gateRec = gate->AddComponent<Recorder>();
  GameObject* ball = Ball("ball", {-3, 0, 0}, {4, 0, 0});
  auto* ballRec = ball->AddComponent<Recorder>();
  Seconds(2.0f);
  ASSERT_GT(ball->transform.position().x, 2.0f);

  for (auto [rec, other] : {std::pair{gateRec, "ball"}, std::pair{ballRec, "gate"}}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(rec->Count("enter"), 1);
    EXPECT_EQ(rec->Count("exit"), 1);
    EXPECT_EQ(rec->Count("hit"), 0);  // a trigger pushes nothing
    ASSERT_FALSE(rec->log.empty());
    EXPECT_EQ(rec->log.front().what, "enter");
    EXPECT_EQ(rec->log.back().what, "exit");
    for (auto& e : rec->log) EXPECT_EQ(e.other, other);
    // Inside for (2 + 0.5) m at 4 m/s: a stay on every step between enter and exit.
    int inside = rec->log.back().step - rec->log.front().step;
    EXPECT_NEAR(inside, 0.625 * 60, 2);
    EXPECT_EQ(rec->Count("stay"), inside - 1);
  }
  // The ball went through untouched.
  EXPECT_NEAR(ball->GetComponent<Rigidbody>()->velocity().x, 4.0f, 1e-3f);
}

TEST_F(PhysicsTest, TriggerCallbacksReachTheColliderObjectAndItsRigidbodyObject) {
  GameObject* bay = Box("bay", {0, 0, 0}, {2, 2, 2}, false);
  bay->GetComponent<Collider>()->isTrigger = true;
  auto* bayRec = bay->AddComponent<Recorder>();
  GameObject* car = GameObject::Create("car");
  car->transform.localPosition = {-4, 0, 0};
  auto* rb = car->AddComponent<Rigidbody>();
  rb->useGravity = false;
  rb->SetVelocity({4, 0, 0});
  auto* carRec = car->AddComponent<Recorder>();
  GameObject* front = Box("front", {0.5f, 0, 0}, {0.5f, 0.5f, 0.5f}, false, car);
  front->tag = "Player";
  auto* frontRec = front->AddComponent<Recorder>();
  GameObject* back = Box("back", {-0.5f, 0, 0}, {0.5f, 0.5f, 0.5f}, false, car);
  back->tag = "backCollider";
  Seconds(1.0f);  // the front is in the bay after 0.56 s, the back after 0.81 s
  // The bay saw each part of the car on its own, the front first.
  ASSERT_GE(bayRec->Count("enter"), 2);
  EXPECT_EQ(bayRec->log[bayRec->First("enter")].other, "front");
  int backEnter = -1;
  for (size_t i = 0; i < bayRec->log.size(); ++i)
    if (bayRec->log[i].what == "enter" && bayRec->log[i].other == "back")
      backEnter = static_cast<int>(i);
  EXPECT_GT(backEnter, bayRec->First("enter"));
  EXPECT_EQ(back->GetComponent<Collider>()->attachedRigidbody(), rb);
  // The front's own object and the car root both hear about the bay, once each per enter.
  EXPECT_EQ(frontRec->Count("enter"), 1);
  EXPECT_EQ(carRec->Count("enter"), 2);  // front and back, both parts of the car's body
  for (auto& e : carRec->log) EXPECT_EQ(e.other, "bay");
}

enum class GoAway { DeactivateBody, DestroyBody, DisableCollider, DeactivateTrigger };

class TriggerExitTest : public PhysicsTest, public ::testing::WithParamInterface<GoAway> {};

TEST_P(TriggerExitTest, AnExitComesWhenOneSideGoesAwayInside) {
  GameObject* zone = Box("zone", {0, 0, 0}, {3, 3, 3}, false);
  zone->GetComponent<Collider>()->isTrigger = true;
  auto* zoneRec = zone->AddComponent<Recorder>();
  GameObject* ball = Ball("ball", {0, 0, 0}, {0, 0, 0});
  auto* ballRec = ball->AddComponent<Recorder>();
  Seconds(0.2f);
  ASSERT_EQ(zoneRec->Count("enter"), 1);
  ASSERT_GT(zoneRec->Count("stay"), 0);

  Recorder* stays = zoneRec;  // the side that remains
  const char* gone = "ball";
  switch (GetParam()) {
    case GoAway::DeactivateBody:
      ball->SetActive(false);
      break;
    case GoAway::DestroyBody:
      GameObject::Destroy(ball);
      break;
    case GoAway::DisableCollider:
      ball->GetComponent<Collider>()->SetEnabled(false);
      break;
    case GoAway::DeactivateTrigger:
      zone->SetActive(false);
      stays = ballRec;
      gone = "zone";
      break;
  }
  Seconds(0.5f);
  EXPECT_EQ(stays->Count("exit"), 1);
  EXPECT_EQ(stays->Count("enter"), 1);
  EXPECT_EQ(stays->log.back().what, "exit");
  EXPECT_EQ(stays->log.back().other, gone);
}

INSTANTIATE_TEST_SUITE_P(Ways, TriggerExitTest,
                         ::testing::Values(GoAway::DeactivateBody, GoAway::DestroyBody,
                                           GoAway::DisableCollider, GoAway::DeactivateTrigger));

TEST_F(PhysicsTest, ContactCarriesTheOtherObjectsTagAndEndsWhenTheyPart) {
  GameObject* ground = Ground("Road");
  auto* groundRec = ground->AddComponent<Recorder>();
  GameObject* crate = Box("crate", {0, 2, 0});
  crate->tag = "TrafficCar";
  auto* crateRec = crate->AddComponent<Recorder>();
  Seconds(2.0f);
  // Landing and resting is one contact, not a flicker of them.
  ASSERT_EQ(crateRec->Count("hit"), 1);
  ASSERT_EQ(groundRec->Count("hit"), 1);
  EXPECT_EQ(crateRec->Count("unhit"), 0);
  EXPECT_EQ(crateRec->lastEnter.tag(), "Road");
  EXPECT_EQ(crateRec->lastEnter.gameObject, ground);
  EXPECT_EQ(groundRec->lastEnter.tag(), "TrafficCar");
  EXPECT_GT(crateRec->lastEnter.impulse, 0.0f);
  EXPECT_NEAR(crateRec->lastEnter.point.y, 0.0f, 0.05f);
  // Each side's normal points from the other side towards it.
  EXPECT_GT(crateRec->lastEnter.normal.y, 0.9f);
  EXPECT_LT(groundRec->lastEnter.normal.y, -0.9f);

  crate->transform.localPosition = {0, 6, 0};  // game code lifts it: a teleport
  Frames(2);
  EXPECT_EQ(crateRec->Count("unhit"), 1);
  EXPECT_EQ(groundRec->Count("unhit"), 1);
  EXPECT_EQ(crateRec->lastExit.tag(), "Road");
  EXPECT_GT(crate->transform.position().y, 5.9f);
}

TEST_F(PhysicsTest, RaycastReportsDistanceAndHonoursLayersAndTriggers) {
  Ground();
  GameObject* box = Box("box", {0, 1, 0}, glm::vec3(1.0f), false);
  box->layer = 8;
  GameObject* sensor = Box("sensor", {0, 3, 0}, glm::vec3(1.0f), false);
  sensor->GetComponent<Collider>()->isTrigger = true;
  const glm::vec3 from(0, 10, 0), down(0, -1, 0);

  struct Case {
    const char* what;
    float maxDistance;
    int mask;
    bool triggers;
    const char* hit;  // null: nothing
    float distance;
  };
  const Case cases[] = {
      {"nearest solid", 100, eng::Physics::AllLayers, false, "box", 8.5f},
      {"triggers on request", 100, eng::Physics::AllLayers, true, "sensor", 6.5f},
      {"layer 8 masked out", 100, ~(1 << 8), false, "ground", 10.0f},
      {"only layer 8", 100, 1 << 8, false, "box", 8.5f},
      {"too short", 5, eng::Physics::AllLayers, false, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::RaycastHit hit;
    bool any = eng::Physics::Raycast(from, down, c.maxDistance, &hit, c.mask, c.triggers);
    ASSERT_EQ(any, c.hit != nullptr);
    if (!any) continue;
    EXPECT_EQ(hit.gameObject()->name, c.hit);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    EXPECT_NEAR(hit.point.y, 10.0f - c.distance, 1e-3f);
    EXPECT_GT(hit.normal.y, 0.99f);
  }
  auto all = eng::Physics::RaycastAll(from, down, 100, eng::Physics::AllLayers, true);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].gameObject(), sensor);
  EXPECT_EQ(all[1].gameObject(), box);
  EXPECT_EQ(all[2].gameObject()->name, "ground");

  // A static collider follows its transform.
  box->transform.localPosition = {5, 1, 0};
  eng::RaycastHit hit;
  ASSERT_TRUE(eng::Physics::Raycast({5, 10, 0}, down, 100, &hit));
  EXPECT_EQ(hit.gameObject(), box);
  ASSERT_TRUE(eng::Physics::Raycast(from, down, 100, &hit));
  EXPECT_EQ(hit.gameObject()->name, "ground");

  auto near = eng::Physics::OverlapSphere({5, 1.9f, 0}, 0.5f);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(near[0]->gameObject(), box);
}

TEST_F(PhysicsTest, ShapesHaveTheirSizeTimesTheirObjectsScale) {
  struct Case {
    const char* name;
    float scale;
    float top;  // above the object's origin
  };
  const Case cases[] = {{"box", 1, 0.75f},   {"box", 2, 1.5f},     {"sphere", 1, 0.4f},
                        {"sphere", 3, 1.2f}, {"capsule", 1, 1.0f}, {"capsule", 2, 2.0f},
                        {"offset", 1, 1.25f}};
  float x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " x" + std::to_string(c.scale));
    GameObject* g = GameObject::Create(c.name);
    g->transform.localPosition = {x, 1, 0};
    g->transform.localScale = glm::vec3(c.scale);
    std::string n = c.name;
    if (n == "box") g->AddComponent<BoxCollider>()->size = {1, 1.5f, 1};
    if (n == "sphere") g->AddComponent<eng::SphereCollider>()->radius = 0.4f;
    if (n == "capsule") {
      auto* cap = g->AddComponent<eng::CapsuleCollider>();
      cap->radius = 0.3f;
      cap->height = 2.0f;
    }
    if (n == "offset") {
      auto* b = g->AddComponent<BoxCollider>();
      b->size = glm::vec3(0.5f);
      b->center = {0, 1, 0};
    }
    eng::RaycastHit hit;
    ASSERT_TRUE(eng::Physics::Raycast({x, 10, 0}, {0, -1, 0}, 100, &hit));
    EXPECT_EQ(hit.gameObject(), g);
    EXPECT_NEAR(hit.point.y, 1.0f + c.top, 2e-3f);
    x += 10;
  }
}

TEST_F(PhysicsTest, CollidersUnderARigidbodyFormOneCompoundBody) {
  Ground();
  GameObject* root = GameObject::Create("dumbbell");
  root->transform.localPosition = {0, 2, 0};
  auto* rb = root->AddComponent<Rigidbody>();
  GameObject* left = Box("left", {-1, 0, 0}, glm::vec3(1.0f), false, root);
  GameObject* right = Box("right", {1.5f, 0, 0}, glm::vec3(2.0f), false, root);
  Frames(1);
  // Centre of mass by volume: (-1 * 1 + 1.5 * 8) / 9 along x.
  EXPECT_NEAR(rb->centerOfMass().x, 11.0f / 9.0f, 1e-4f);
  EXPECT_NEAR(rb->centerOfMass().y, 0.0f, 1e-4f);
  Seconds(2.5f);
  // It rests on the big box, which holds the small one 0.5 m off the ground, and does not tip.
  EXPECT_NEAR(root->transform.position().y, 1.0f, 0.03f);
  EXPECT_NEAR(left->transform.position().y, 1.0f, 0.03f);
  EXPECT_GT(std::abs(glm::dot(root->transform.rotation(), glm::quat(1, 0, 0, 0))), 0.999f);
  eng::RaycastHit hit;
  ASSERT_TRUE(eng::Physics::Raycast({1.5f, 10, 0}, {0, -1, 0}, 100, &hit));
  EXPECT_EQ(hit.collider, right->GetComponent<Collider>());
  EXPECT_EQ(hit.rigidbody, rb);
  EXPECT_NEAR(hit.point.y, 2.0f, 0.03f);
  ASSERT_TRUE(eng::Physics::Raycast({-1, 10, 0}, {0, -1, 0}, 100, &hit));
  EXPECT_EQ(hit.collider, left->GetComponent<Collider>());
  EXPECT_EQ(hit.rigidbody, rb);
}

TEST_F(PhysicsTest, InterpolatedBodiesMoveOnFramesWithoutAStep) {
  GameObject* smooth = Box("smooth", {0, 10, 0});
  smooth->GetComponent<Rigidbody>()->interpolation = eng::RigidbodyInterpolation::Interpolate;
  GameObject* plain = Box("plain", {3, 10, 0});
  Frames(10, 1.0f / 120.0f);  // falling now
  int smoothStill = 0, plainStill = 0;
  for (int i = 0; i < 20; ++i) {
    float s = smooth->transform.position().y, p = plain->transform.position().y;
    Frames(1, 1.0f / 120.0f);  // every other frame runs a fixed step
    smoothStill += smooth->transform.position().y >= s;
    plainStill += plain->transform.position().y >= p;
  }
  EXPECT_EQ(smoothStill, 0);
  EXPECT_EQ(plainStill, 10);
  // The shown pose is behind the simulated one, never ahead.
  auto* rb = smooth->GetComponent<Rigidbody>();
  EXPECT_GT(smooth->transform.position().y, rb->position().y);
  EXPECT_LT(smooth->transform.position().y - rb->position().y, 0.1f);

  // A kinematic body moved smoothly comes to rest exactly where it was sent.
  GameObject* lift = Box("lift", {-3, 0, 0});
  auto* liftRb = lift->GetComponent<Rigidbody>();
  liftRb->isKinematic = true;
  liftRb->interpolation = eng::RigidbodyInterpolation::Interpolate;
  auto* pusher = lift->AddComponent<Pusher>();
  Frames(25, 1.0f / 120.0f);
  pusher->SetEnabled(false);
  Frames(4, 1.0f / 120.0f);
  EXPECT_EQ(lift->transform.position(), liftRb->position());
  EXPECT_GT(lift->transform.position().x, -2.9f);
}

TEST_F(PhysicsTest, FrozenRotationAxesDoNotTurn) {
  struct Case {
    int constraints;
    bool turns;
  };
  for (Case c : {Case{eng::RigidbodyConstraints::None, true},
                 Case{eng::RigidbodyConstraints::FreezeRotationY, false},
                 Case{eng::RigidbodyConstraints::FreezeRotation, false}}) {
    SCOPED_TRACE(c.constraints);
    GameObject* spinner = Box("spinner", {0, 0, 0});
    auto* rb = spinner->GetComponent<Rigidbody>();
    rb->useGravity = false;
    rb->constraints = c.constraints;
    Frames(1);
    rb->AddTorque({0, 5, 0}, eng::ForceMode::VelocityChange);
    Frames(30);
    float turned = std::abs(spinner->transform.eulerAngles().y);
    if (turned > 180.0f) turned = 360.0f - turned;
    EXPECT_EQ(turned > 10.0f, c.turns) << turned;
    GameObject::Destroy(spinner);
    Frames(1);
  }
}

TEST_F(PhysicsTest, UnloadingASceneSendsNothingAndClearsItsWorld) {
  eng::SceneManager::ClearRegistry();
  eng::SceneManager::Register(0, "A", [](eng::Scene& s) {
    GameObject* zone = s.CreateObject("zone");
    zone->AddComponent<BoxCollider>()->isTrigger = true;
    zone->GetComponent<BoxCollider>()->size = {4, 4, 4};
    zone->AddComponent<SceneCounter>();
    GameObject* ball = s.CreateObject("ball");
    ball->AddComponent<eng::SphereCollider>();
    ball->AddComponent<Rigidbody>()->useGravity = false;
    GameObject* traveller = s.CreateObject("traveller");
    traveller->transform.localPosition = {200, 500, 0};
    traveller->AddComponent<eng::SphereCollider>();
    traveller->AddComponent<Rigidbody>();
    traveller->AddComponent<Keeper>();
  });
  eng::SceneManager::Register(1, "B", [](eng::Scene& s) { s.CreateObject("empty"); });
  SceneCounter::enters = SceneCounter::exits = 0;
  GameObject* watcher = Ball("watcher", {100, 0, 0}, {0, 0, 0});  // lives across loads
  auto* watcherRec = watcher->AddComponent<Recorder>();
  ASSERT_TRUE(eng::SceneManager::LoadScene(0));
  Frames(3);
  eng::Scene* a = eng::SceneManager::GetActiveScene();
  ASSERT_EQ(a->name(), "A");
  auto* world = eng::PhysicsWorld::Of(a);
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->bodyCount(), 2);
  EXPECT_EQ(world->colliderCount(), 3);
  EXPECT_EQ(SceneCounter::enters, 1);
  // The objects living across loads have a world of their own: the watcher does not meet scene
  // A's objects.
  watcher->transform.localPosition = {0, 0, 0};
  Frames(3);
  EXPECT_TRUE(watcherRec->log.empty());
  // A body moved to the objects that live across loads changes worlds and keeps falling, also
  // when its old scene goes in the same frame.
  GameObject* traveller = GameObject::Find("traveller");
  traveller->GetComponent<Keeper>()->go = true;
  Frames(3);
  float y = traveller->transform.position().y;
  Frames(3);
  EXPECT_LT(traveller->transform.position().y, y - 0.05f);
  EXPECT_EQ(traveller->GetComponent<Rigidbody>()->world(),
            eng::PhysicsWorld::Of(eng::SceneManager::Persistent()));
  EXPECT_EQ(eng::SceneManager::GetActiveScene()->name(), "B");
  EXPECT_EQ(SceneCounter::exits, 0);
  EXPECT_EQ(eng::PhysicsWorld::Of(eng::SceneManager::GetActiveScene()), nullptr);
  EXPECT_TRUE(watcherRec->log.empty());
  eng::SceneManager::ClearRegistry();
}

TEST_F(PhysicsTest, CallbacksMayHideOrDestroyWhatTheyTouch) {
  GameObject* checkpoint = Box("checkpoint", {0, 3, 0}, {2, 2, 2}, false);
  checkpoint->GetComponent<Collider>()->isTrigger = true;
  auto* cpRec = checkpoint->AddComponent<Recorder>();  // before the hider: it still hears
  checkpoint->AddComponent<HideOnEnter>();
  GameObject* ball = Ball("ball", {-3, 3, 0}, {6, 0, 0});
  auto* ballRec = ball->AddComponent<Recorder>();

  GameObject* ground = Ground();
  ground->AddComponent<DestroyHitter>();
  eng::Ref<GameObject> crate = Box("crate", {10, 2, 0});
  Seconds(1.0f);
  EXPECT_FALSE(checkpoint->activeSelf());
  EXPECT_EQ(cpRec->Count("enter"), 1);
  EXPECT_EQ(cpRec->Count("stay"), 0);
  // The ball heard the check point come and go, in that order, once.
  EXPECT_EQ(ballRec->Count("enter"), 1);
  EXPECT_EQ(ballRec->Count("exit"), 1);
  EXPECT_LT(ballRec->First("enter"), ballRec->First("exit"));
  EXPECT_FALSE(crate);  // landed and was destroyed
  EXPECT_FALSE(eng::Physics::Raycast({10, 5, 0}, {0, -1, 0}, 4.0f));
}

TEST_F(PhysicsTest, CollidersFollowTheirRigidbodyThroughHierarchyChanges) {
  Ground();
  // A load picked up by a moving body rides along as part of it.
  GameObject* cart = Box("cart", {0, 0.5f, 0});
  auto* cartRb = cart->GetComponent<Rigidbody>();
  cartRb->isKinematic = true;
  cart->AddComponent<Pusher>()->speed = 3.0f;
  GameObject* load = Box("load", {0, 2.0f, 0}, glm::vec3(1.0f), false);
  Frames(2);
  EXPECT_EQ(load->GetComponent<Collider>()->attachedRigidbody(), nullptr);
  load->SetParent(cart);
  Seconds(1.0f);
  EXPECT_EQ(load->GetComponent<Collider>()->attachedRigidbody(), cartRb);
  eng::RaycastHit hit;
  float x = load->transform.position().x;
  EXPECT_GT(x, 2.5f);
  ASSERT_TRUE(eng::Physics::Raycast({x, 10, 0}, {0, -1, 0}, 100, &hit));
  EXPECT_EQ(hit.gameObject(), load);
  EXPECT_EQ(hit.rigidbody, cartRb);

  // A falling box whose rigidbody goes stays where it is as a static obstacle.
  GameObject* box = Box("box", {-5, 3, 0});
  Seconds(0.3f);
  GameObject::Destroy(box->GetComponent<Rigidbody>());
  Frames(1);
  float y = box->transform.position().y;
  Seconds(0.5f);
  EXPECT_EQ(box->transform.position().y, y);
  ASSERT_TRUE(eng::Physics::Raycast({-5, 10, 0}, {0, -1, 0}, 100, &hit));
  EXPECT_EQ(hit.gameObject(), box);
  EXPECT_EQ(hit.rigidbody, nullptr);
}

// A static collider deep in a level's tree follows whatever moves above it, after frames in
// which nothing did (the world skips unchanged statics).
TEST_F(PhysicsTest, StaticCollidersFollowEveryAncestorThatMoves) {
  struct Case {
    const char* what;
    std::function<void(GameObject* top, GameObject* mid, GameObject* post, GameObject* other)> move;
    glm::vec2 xz;  // where the post is now
    float topY;    // its upper face
  };
  const Case cases[] = {
      {"nothing moves", [](auto...) {}, {0, 0}, 2.5f},
      {"the top of the tree moves",
       [](GameObject* top, auto...) {
         top->transform.localPosition = {5, 0, 0};
       },
       {5, 0},
       2.5f},
      {"a parent turns",
       [](GameObject*, GameObject* mid, auto...) {
         mid->transform.localRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
       },
       {-2, 0},
       0.5f},
      {"a parent grows",
       [](GameObject*, GameObject* mid, auto...) {
         mid->transform.localScale = {1, 3, 1};
       },
       {0, 0},
       7.5f},
      {"the post gets another parent",
       [](GameObject*, GameObject*, GameObject* post, GameObject* other) {
         post->SetParent(other, false);
       },
       {-6, 0},
       4.5f},
      {"the new parent moves after that",
       [](GameObject*, GameObject*, GameObject* post, GameObject* other) {
         post->SetParent(other, false);
         eng::Engine::Current()->Step(1.0f / 60.0f);
         other->transform.localPosition = {-6, 2, 4};
       },
       {-6, 4},
       4.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* top = GameObject::Create("top");
    GameObject* mid = GameObject::Create("mid", GameObject::Create("between", top));
    GameObject* post = Box("post", {0, 2, 0}, glm::vec3(1.0f), false, mid);
    GameObject* other = GameObject::Create("other");
    other->transform.localPosition = {-6, 2, 0};
    Frames(3);
    c.move(top, mid, post, other);
    Frames(1);
    eng::RaycastHit hit;
    ASSERT_TRUE(eng::Physics::Raycast({c.xz.x, 10, c.xz.y}, {0, -1, 0}, 100, &hit));
    EXPECT_EQ(hit.gameObject(), post);
    EXPECT_NEAR(hit.point.y, c.topY, 1e-3f);
    if (c.xz != glm::vec2(0.0f)) {
      EXPECT_FALSE(eng::Physics::Raycast({0, 10, 0}, {0, -1, 0}, 100));
    }
    GameObject::Destroy(top);
    GameObject::Destroy(other);
    Frames(1);
  }

  // A box at rest on a platform deep in the tree falls once the tree moves the platform away,
  // and a rigidbody added above the platform takes it along as part of its body.
  GameObject* level = GameObject::Create("level");
  GameObject* group = GameObject::Create("group", GameObject::Create("district", level));
  GameObject* platform = Box("platform", {0, 1, 0}, {4, 1, 4}, false, group);
  GameObject* crate = Box("crate", {0, 2.1f, 0});
  Seconds(4.0f);
  ASSERT_TRUE(crate->GetComponent<Rigidbody>()->IsSleeping());
  float y = crate->transform.position().y;
  level->transform.localPosition = {10, 0, 0};
  Seconds(0.5f);
  EXPECT_LT(crate->transform.position().y, y - 0.5f);
  // Bodies added above the platform take it in, the nearest one first, and let it go to the
  // next one up when they go; kinematic ones here, so nothing above it moves meanwhile.
  auto bodyUnder = [&] {
    glm::vec3 at = platform->transform.position();
    eng::RaycastHit hit;
    bool any = eng::Physics::Raycast(at + glm::vec3(0, 5, 0), {0, -1, 0}, 10, &hit);
    return any && hit.gameObject() == platform ? hit.rigidbody : nullptr;
  };
  EXPECT_EQ(bodyUnder(), nullptr);
  auto* inner = group->AddComponent<Rigidbody>();
  inner->isKinematic = true;
  Frames(1);
  EXPECT_EQ(bodyUnder(), inner);
  auto* outer = level->AddComponent<Rigidbody>();
  outer->isKinematic = true;
  Frames(1);
  EXPECT_EQ(bodyUnder(), inner);
  GameObject::Destroy(inner);
  Frames(2);
  EXPECT_EQ(bodyUnder(), outer);
  GameObject::Destroy(outer);
  Frames(2);
  EXPECT_EQ(bodyUnder(), nullptr);
  // A moving body takes it along.
  auto* rb = group->AddComponent<Rigidbody>();
  Seconds(0.3f);
  EXPECT_EQ(platform->GetComponent<Collider>()->attachedRigidbody(), rb);
  EXPECT_LT(platform->transform.position().y, 0.8f);
}

// A level's parts loaded additively go into the world of the scene they were loaded onto.
class SharedWorldTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    eng::SceneManager::ClearRegistry();
    // The scene the car would be in: a ball above the yard.
    eng::SceneManager::Register(0, "Base", [](eng::Scene& s) {
      GameObject* ball = s.CreateObject("ball");
      ball->transform.localPosition = {0, 2, 0};
      ball->AddComponent<eng::SphereCollider>()->radius = 0.25f;
      ball->AddComponent<Rigidbody>();
      ball->AddComponent<Recorder>();
    });
    // The part loaded on top: the ground, a gate the ball falls through, a zone it rests in.
    eng::SceneManager::Register(1, "Yard", [](eng::Scene& s) {
      GameObject* pad = s.CreateObject("pad");
      pad->transform.localPosition = {0, -0.5f, 0};
      pad->AddComponent<BoxCollider>()->size = {10, 1, 10};
      pad->AddComponent<Recorder>();
      for (auto [name, y] : {std::pair{"gate", 1.2f}, std::pair{"zone", 0.25f}}) {
        GameObject* g = s.CreateObject(name);
        g->transform.localPosition = {0, y, 0};
        auto* box = g->AddComponent<BoxCollider>();
        box->size = {2, 0.2f, 2};
        box->isTrigger = true;
        g->AddComponent<Recorder>();
      }
    });
  }
  void TearDown() override {
    PhysicsTest::TearDown();
    eng::SceneManager::ClearRegistry();
  }
  static eng::Scene* Scene(const char* name) {
    for (int i = 0; i < eng::SceneManager::sceneCount(); ++i)
      if (eng::SceneManager::GetSceneAt(i)->name() == name) return eng::SceneManager::GetSceneAt(i);
    return nullptr;
  }
  static Recorder* Rec(const char* name) {
    GameObject* g = GameObject::Find(name);
    return g ? g->GetComponent<Recorder>() : nullptr;
  }
  void LoadBaseAndYard() {
    ASSERT_TRUE(eng::SceneManager::LoadScene("Base"));
    Frames(1);
    ASSERT_TRUE(eng::SceneManager::LoadScene("Yard", eng::LoadSceneMode::Additive));
    Frames(1);
    Seconds(1.5f);
  }
};

TEST_F(SharedWorldTest, AnAdditiveSceneHoldsUpTouchesAndTriggersTheBaseScenesBodies) {
  LoadBaseAndYard();
  GameObject* ball = GameObject::Find("ball");
  ASSERT_NE(ball, nullptr);
  EXPECT_NEAR(ball->transform.position().y, 0.25f, 0.05f);  // resting on the pad
  auto* world = eng::PhysicsWorld::Of(Scene("Base"));
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(eng::PhysicsWorld::Of(Scene("Yard")), world);
  EXPECT_EQ(ball->GetComponent<Rigidbody>()->world(), world);
  Recorder* ballRec = Rec("ball");
  EXPECT_EQ(ballRec->Count("hit"), 1);
  EXPECT_EQ(ballRec->lastEnter.gameObject->name, "pad");
  EXPECT_EQ(Rec("pad")->Count("hit"), 1);
  EXPECT_EQ(Rec("gate")->Count("enter"), 1);
  EXPECT_EQ(Rec("gate")->Count("exit"), 1);
  EXPECT_EQ(Rec("zone")->Count("enter"), 1);
  EXPECT_EQ(Rec("zone")->Count("exit"), 0);
  EXPECT_EQ(ballRec->Count("enter"), 2);                          // gate, zone
  EXPECT_EQ(ballRec->Count("exit"), 1);                           // gate
  EXPECT_TRUE(eng::Physics::Raycast({3, 5, 3}, {0, -1, 0}, 10));  // queries see the pad

  // The yard goes: exactly its colliders leave, the ball hears the contact and the zone end,
  // and falls.
  eng::SceneManager::UnloadScene(Scene("Yard"));
  Frames(1);
  EXPECT_EQ(Scene("Yard"), nullptr);
  EXPECT_EQ(world->colliderCount(), 1);
  EXPECT_EQ(world->bodyCount(), 1);
  EXPECT_EQ(ballRec->Count("unhit"), 1);
  EXPECT_EQ(ballRec->Count("exit"), 2);
  EXPECT_EQ(ballRec->log.back().other, "zone");
  Seconds(0.5f);
  EXPECT_LT(ball->transform.position().y, -0.5f);
  EXPECT_EQ(ball->GetComponent<Rigidbody>()->world(), world);

  // A single load starts a fresh world with the new scene alone in it.
  ASSERT_TRUE(eng::SceneManager::LoadScene("Base"));
  Frames(2);
  GameObject* fresh = GameObject::Find("ball");
  ASSERT_NE(fresh, nullptr);
  auto* freshWorld = fresh->GetComponent<Rigidbody>()->world();
  ASSERT_NE(freshWorld, nullptr);
  EXPECT_EQ(freshWorld->bodyCount(), 1);
  EXPECT_EQ(freshWorld->colliderCount(), 1);
  EXPECT_EQ(eng::PhysicsWorld::Of(eng::SceneManager::Persistent()), nullptr);
}

TEST_F(SharedWorldTest, WhenTheBaseSceneGoesFirstTheAdditiveSceneKeepsTheWorld) {
  LoadBaseAndYard();
  auto* world = eng::PhysicsWorld::Of(Scene("Yard"));
  ASSERT_NE(world, nullptr);
  Recorder* padRec = Rec("pad");
  Recorder* zoneRec = Rec("zone");
  eng::SceneManager::UnloadScene(Scene("Base"));
  Frames(1);
  ASSERT_EQ(Scene("Base"), nullptr);
  EXPECT_EQ(eng::PhysicsWorld::Of(Scene("Yard")), world);  // the same world goes on
  EXPECT_EQ(world->bodyCount(), 0);
  EXPECT_EQ(world->colliderCount(), 3);
  EXPECT_EQ(padRec->Count("unhit"), 1);  // the ball left it
  EXPECT_EQ(zoneRec->Count("exit"), 1);
  // A ball loaded on top again lands on the yard.
  ASSERT_TRUE(eng::SceneManager::LoadScene("Base", eng::LoadSceneMode::Additive));
  Frames(1);
  Seconds(1.5f);
  GameObject* ball = GameObject::Find("ball");
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(ball->GetComponent<Rigidbody>()->world(), world);
  EXPECT_NEAR(ball->transform.position().y, 0.25f, 0.05f);
  EXPECT_EQ(padRec->Count("hit"), 2);
}

}  // namespace
