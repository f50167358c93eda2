// Lifecycle, clock, invokes, routines and scenes of the engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/time.h"

namespace {

using eng::Engine;
using eng::GameObject;

// Points to the running test's log. It is null between tests, and probes then record nothing.
std::vector<std::string>* g_log = nullptr;

class Probe : public eng::Behaviour {
 public:
  explicit Probe(std::string id) : id_(std::move(id)) {}
  int updates = 0;

 protected:
  void Awake() override { Rec("Awake"); }
  void OnEnable() override { Rec("OnEnable"); }
  void Start() override { Rec("Start"); }
  void Update() override { ++updates; }
  void OnDisable() override { Rec("OnDisable"); }
  void OnDestroy() override { Rec("OnDestroy"); }

 private:
  // Entries read like "a.Awake": the probe's id, a dot and the callback.
  void Rec(const char* what) {
    if (g_log) g_log->push_back(id_ + "." + what);
  }
  std::string id_;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log = &log;
    // Registered scenes outlive an engine, so those of one test would otherwise be loadable in the
    // next.
    eng::SceneManager::ClearRegistry();
  }
  void TearDown() override {
    // The engine goes first: its objects still get OnDestroy and may write to the log through
    // g_log.
    engine.reset();
    g_log = nullptr;
    eng::SceneManager::ClearRegistry();
  }
  void Boot() { engine = std::make_unique<Engine>(); }
  void Frames(int n) {
    // Sixty frames make one second of real time, and of game time at scale 1.
    for (int i = 0; i < n; ++i) engine->Step(1.0f / 60.0f);
  }
  std::vector<std::string> log;
  std::unique_ptr<Engine> engine;
};

// Gives the first match, or -1 when the entry is absent, so "not yet called" is tested as -1.
int IndexOf(const std::vector<std::string>& v, const std::string& s) {
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] == s) return static_cast<int>(i);
  return -1;
}

TEST_F(EngineTest, LoadedSceneAwakensAndEnablesEverythingBeforeAnyStart) {
  eng::SceneManager::Register(0, "A", [](eng::Scene& s) {
    auto* a = s.CreateObject("a");
    a->AddComponent<Probe>("a");
    // A child made inside the builder has to wait for the load like the objects created through
    // the scene.
    auto* b = GameObject::Create("b", a);
    b->AddComponent<Probe>("b");
    auto* c = s.CreateObject("c");
    c->AddComponent<Probe>("c");
  });
  Boot();
  ASSERT_TRUE(eng::SceneManager::LoadScene(0));
  Frames(1);  // the load takes effect at the end of the frame
  // Three probes with one Awake and one OnEnable each fill the six entries, which leaves no room
  // for a Start.
  EXPECT_TRUE(log.size() == 6u) << ::testing::PrintToString(log);
  EXPECT_EQ(IndexOf(log, "a.Start"), -1);
  Frames(1);
  int firstStart = IndexOf(log, "a.Start");
  ASSERT_GE(firstStart, 0);
  for (const char* id : {"a", "b", "c"}) {
    EXPECT_LT(IndexOf(log, std::string(id) + ".Awake"), firstStart);
    EXPECT_LT(IndexOf(log, std::string(id) + ".OnEnable"), firstStart);
    // Start of a is the earliest of the three, so every Awake and OnEnable must come before it.
    EXPECT_GE(IndexOf(log, std::string(id) + ".Start"), firstStart);
  }
  EXPECT_EQ(eng::SceneManager::GetActiveScene()->name(), "A");
}

TEST_F(EngineTest, StartRunsOnceBeforeFirstUpdateAndDeactivationCascades) {
  Boot();
  auto* parent = GameObject::Create("parent");
  auto* child = GameObject::Create("child", parent);
  auto* p = child->AddComponent<Probe>("c");
  EXPECT_EQ(IndexOf(log, "c.Awake"), 0);  // created at run time: awake at once
  Frames(1);
  EXPECT_EQ(p->updates, 1);
  EXPECT_GE(IndexOf(log, "c.Start"), 0);
  parent->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  // Only the parent was switched off, yet the child's component is told, while the child's own
  // active flag stays set.
  EXPECT_EQ(log.back(), "c.OnDisable");
  Frames(3);
  EXPECT_EQ(p->updates, 1);
  parent->SetActive(true);
  Frames(1);
  // Just one more update: the three frames spent inactive are not made up for.
  EXPECT_EQ(p->updates, 2);
  int awakes = 0, starts = 0;
  for (auto& l : log) {
    awakes += l == "c.Awake";
    starts += l == "c.Start";
  }
  EXPECT_EQ(awakes, 1);
  EXPECT_EQ(starts, 1);
  // Switching back on calls OnEnable again but not Start, so OnEnable is the last entry.
  EXPECT_EQ(log.back(), "c.OnEnable");
}

TEST_F(EngineTest, DestroyTakesEffectAtTheEndOfTheFrame) {
  Boot();
  auto* go = GameObject::Create("doomed");
  go->AddComponent<Probe>("d");
  eng::Ref<GameObject> ref(go);
  Frames(1);
  GameObject::Destroy(go);
  EXPECT_FALSE(ref);  // a reference sees it gone at once
  EXPECT_EQ(IndexOf(log, "d.OnDestroy"), -1);
  // The object was destroyed between frames, so its OnDestroy comes with the end of this one.
  Frames(1);
  EXPECT_GE(IndexOf(log, "d.OnDestroy"), 0);
  EXPECT_EQ(GameObject::Find("doomed"), nullptr);
}

class Ticker : public eng::Behaviour {
 public:
  int ticks = 0, once = 0, real = 0, game = 0;
  void Awake() override {
    Op("tick", [this] { ++ticks; });
    Op("once", [this] { ++once; });
  }
  // Waits on the game clock, so at time scale 0 it never gets past its first line. RealWait is its
  // counterpart on real time.
  eng::Routine GameWait() {
    co_await eng::WaitForSeconds(1.0);
    ++game;
  }
  eng::Routine RealWait() {
    co_await eng::WaitForSecondsRealtime(1.0);
    ++real;
  }
};

TEST_F(EngineTest, TimeScaleZeroStopsGameTimeButNotRealTime) {
  Boot();
  auto* t = GameObject::Create("t")->AddComponent<Ticker>();
  t->InvokeRepeating("tick", 1.0f, 1.0f);
  t->Invoke("once", 0.5f);
  t->StartRoutine(t->GameWait());
  t->StartRoutine(t->RealWait());
  // Set before the first frame, so game time is still exactly 0 after the 180 frames below.
  eng::Time::SetTimeScale(0.0f);
  // Three real seconds: enough for the real wait of 1 s, and for every game-time wait as well if
  // the scale were ignored.
  Frames(180);
  EXPECT_EQ(t->ticks, 0);
  EXPECT_EQ(t->once, 0);
  EXPECT_EQ(t->game, 0);
  EXPECT_EQ(t->real, 1);
  EXPECT_FLOAT_EQ(eng::Time::time(), 0.0f);
  EXPECT_NEAR(eng::Time::unscaledTime(), 3.0f, 1e-3);
  eng::Time::SetTimeScale(1.0f);
  // Three game seconds and one spare frame, so that rounding cannot leave the tick at 3 s just
  // short. The tick at 4 s stays out of reach.
  Frames(60 * 3 + 1);
  EXPECT_EQ(t->once, 1);
  EXPECT_EQ(t->game, 1);
  EXPECT_EQ(t->ticks, 3);
  EXPECT_TRUE(t->IsInvoking("tick"));
  t->CancelInvoke("tick");
  EXPECT_FALSE(t->IsInvoking("tick"));
  // Two more seconds would bring two more ticks if the cancel had not worked.
  Frames(120);
  EXPECT_EQ(t->ticks, 3);
}

class Looper : public eng::Behaviour {
 public:
  int steps = 0;
  bool endOfFrameSeen = false;
  // Counts before it waits, so steps is 1 as soon as the routine starts and grows by one a frame.
  // It has no end of its own.
  eng::Routine Loop() {
    for (;;) {
      ++steps;
      co_await eng::NextFrame();
    }
  }
  // Adds 1 only after Child has added 100, so steps tells how far the pair has come: 0, 100, then
  // 101.
  eng::Routine Nested() {
    co_await Child();
    ++steps;
  }
  eng::Routine Child() {
    co_await eng::WaitForSeconds(0.5);
    steps += 100;
  }
  eng::Routine End() {
    co_await eng::EndOfFrame();
    endOfFrameSeen = true;
  }
};

TEST_F(EngineTest, RoutineStopsWhenItsObjectIsDeactivated) {
  Boot();
  auto* go = GameObject::Create("l");
  auto* l = go->AddComponent<Looper>();
  l->StartRoutine(l->Loop());
  EXPECT_EQ(l->steps, 1);  // runs at once up to its first wait
  Frames(5);
  EXPECT_EQ(l->steps, 6);
  // Switching off ends the routine for good. Switching on again does not resume it, so steps stays
  // at 6.
  go->SetActive(false);
  go->SetActive(true);
  Frames(5);
  EXPECT_EQ(l->steps, 6);
}

TEST_F(EngineTest, NestedRoutineAndEndOfFrame) {
  Boot();
  auto* l = GameObject::Create("l")->AddComponent<Looper>();
  l->StartRoutine(l->Nested());
  l->StartRoutine(l->End());
  EXPECT_FALSE(l->endOfFrameSeen);
  Frames(1);
  EXPECT_TRUE(l->endOfFrameSeen);
  // Thirty frames in all make 0.5 s. Child has finished by then, but Nested takes up its own work
  // only in a later frame, so steps is 100 and not yet 101.
  Frames(29);
  EXPECT_EQ(l->steps, 100);
  Frames(2);
  EXPECT_EQ(l->steps, 101);
}

class Keeper : public eng::Behaviour {
 public:
  static Keeper* Instance;
  void Awake() override {
    if (Instance && Instance != this) {
      // A later copy removes itself and returns before it can take Instance or be made persistent.
      GameObject::Destroy(gameObject());
      return;
    }
    Instance = this;
    GameObject::DontDestroyOnLoad(gameObject());
  }
  void OnDestroy() override {
    // A copy also gets OnDestroy when it goes, and must not clear the slot that the first one
    // holds.
    if (Instance == this) Instance = nullptr;
  }
};
Keeper* Keeper::Instance = nullptr;

TEST_F(EngineTest, SingleLoadKeepsPersistentObjectsAndLaterCopiesDestroyThemselves) {
  eng::SceneManager::Register(0, "First", [](eng::Scene& s) {
    s.CreateObject("keeper")->AddComponent<Keeper>();
    s.CreateObject("local")->AddComponent<Probe>("local");
  });
  eng::SceneManager::Register(1, "Second", [](eng::Scene& s) { s.CreateObject("other"); });
  Boot();
  eng::SceneManager::LoadScene(0);
  // The load happens at the end of the first frame; the second lets the new objects run.
  Frames(2);
  Keeper* first = Keeper::Instance;
  ASSERT_NE(first, nullptr);
  eng::SceneManager::LoadScene(1);
  Frames(2);
  EXPECT_EQ(GameObject::Find("local"), nullptr);
  EXPECT_NE(GameObject::Find("other"), nullptr);
  EXPECT_EQ(Keeper::Instance, first);
  eng::SceneManager::LoadScene(0);  // brings a second keeper, which must go
  Frames(2);
  EXPECT_EQ(Keeper::Instance, first);
  EXPECT_EQ(eng::GameObject::FindGameObjectsWithTag("Untagged").size(), 2u);  // keeper, local
  // Ending the engine destroys persistent objects too. Their OnDestroy clears Instance, so no
  // stale pointer reaches the next test.
  engine.reset();
  EXPECT_EQ(Keeper::Instance, nullptr);
}

TEST_F(EngineTest, BackgroundLoadHoldsActivationUntilAllowed) {
  eng::SceneManager::Register(3, "Big", [](eng::Scene& s) {
    for (int i = 0; i < 50; ++i) s.CreateObject("o" + std::to_string(i));
  });
  Boot();
  auto op = eng::SceneManager::LoadSceneAsync("Big");
  ASSERT_TRUE(op);
  // Set before any frame runs, so the load cannot activate the scene first.
  op->allowSceneActivation = false;
  Frames(10);
  // While activation is held back, progress stops at 0.9 however many frames pass, and the scene's
  // objects cannot be found.
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  EXPECT_FALSE(op->isDone);
  EXPECT_EQ(GameObject::Find("o1"), nullptr);
  op->allowSceneActivation = true;
  Frames(1);
  EXPECT_TRUE(op->isDone);
  EXPECT_NE(GameObject::Find("o1"), nullptr);
  EXPECT_EQ(eng::SceneManager::GetActiveScene()->buildIndex(), 3);
  // A name that was never registered is refused through the return value.
  EXPECT_FALSE(eng::SceneManager::LoadScene("Nope"));
}

}  // namespace
