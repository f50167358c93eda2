// Scenes: single and additive loads, loads during loads, failing builders, background loads,
// unloads from inside, and the fresh run of each engine.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/fresh_run.h"
#include "engine/log.h"
#include "engine/time.h"
#include "engine_test_support.h"

namespace {

using eng::GameObject;
using eng::SceneManager;
using enginetest::Probe;

// A fresh-run reset that looks at the engine being made.
int g_resets = 0;
// Starts at -1 so that the later checks for 0 fail if the reset never ran.
int g_frameSeenByReset = -1;
// Made before any test runs, and called once for each engine that Boot makes. The values read from
// the clock and the scene manager are thrown away: what counts is that both can be asked while the
// engine is still being set up.
eng::FreshRun reset_([] {
  ++g_resets;
  g_frameSeenByReset = eng::Time::frameCount();
  (void)eng::Time::time();
  (void)SceneManager::GetActiveScene();
});

class SceneTest : public enginetest::EngineFixture {
 protected:
  // A scene with one object named after it, carrying a Probe of that name.
  static void Simple(int index, const std::string& name) {
    // The builder runs later, when the scene loads, so it holds its own copy of the name; a
    // captured reference would outlive the argument.
    SceneManager::Register(
        index, name, [name](eng::Scene& s) { s.CreateObject(name)->AddComponent<Probe>(name); });
  }
  // A null active scene becomes an empty name, so a comparison fails with a readable message
  // instead of dereferencing null.
  std::string Active() const {
    auto* s = SceneManager::GetActiveScene();
    return s ? s->name() : "";
  }
};

TEST_F(SceneTest, ASingleLoadKeepsOnlyThePersistentScene) {
  Simple(1, "A");
  Simple(2, "B");
  Simple(3, "C");
  // Scenes can be registered before the engine exists: SetUp clears the registry, and Boot only
  // replaces the engine.
  Boot();
  SceneManager::LoadScene(1);
  Frames(1);
  GameObject::DontDestroyOnLoad(GameObject::Create("keeper"));
  SceneManager::LoadScene(2, eng::LoadSceneMode::Additive);
  Frames(1);
  // A and B. The persistent scene that now holds the keeper is not counted, which is also why the
  // count below is 1 while the keeper lives on.
  EXPECT_EQ(SceneManager::sceneCount(), 2);
  SceneManager::LoadScene(3);
  Frames(1);
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  EXPECT_EQ(Active(), "C");
  EXPECT_EQ(GameObject::Find("A"), nullptr);
  EXPECT_EQ(GameObject::Find("B"), nullptr);
  EXPECT_NE(GameObject::Find("C"), nullptr);
  EXPECT_NE(GameObject::Find("keeper"), nullptr);
  EXPECT_EQ(Count("A.OnDestroy"), 1);
  EXPECT_EQ(Count("B.OnDestroy"), 1);
  // IndexOf returns -1 for a call that was never recorded, which would pass as the smaller side;
  // the count of B.OnDestroy above rules that out.
  EXPECT_LT(IndexOf("B.OnDestroy"), IndexOf("C.Awake"));  // the old go before the new wakes
}

TEST_F(SceneTest, AnAdditiveLoadKeepsTheActiveScene) {
  Simple(1, "A");
  Simple(2, "B");
  Boot();
  SceneManager::LoadScene(1);
  Frames(1);
  SceneManager::LoadScene(2, eng::LoadSceneMode::Additive);
  // B wakes in the first frame; the second leaves room for its Start, counted below.
  Frames(2);
  EXPECT_EQ(Active(), "A");
  EXPECT_NE(GameObject::Find("A"), nullptr);
  EXPECT_NE(GameObject::Find("B"), nullptr);
  EXPECT_EQ(GameObject::Create("made")->scene()->name(), "A");
  EXPECT_EQ(Count("B.Start"), 1);
}

// While a builder runs, Create aims at the scene being built and not at the active one. A stays
// active through these additive loads, so a wrong target would show up as "A" in homes.
TEST_F(SceneTest, ObjectsMadeWhileASceneBuildsGoIntoIt) {
  std::vector<std::string> homes;
  SceneManager::Register(2, "B", [&homes](eng::Scene&) {
    auto* x = GameObject::Create("x");  // not through the scene: still into it
    auto* y = GameObject::Create("y", x);
    homes = {x->scene()->name(), y->scene()->name(), SceneManager::Building()->name()};
  });
  Simple(1, "A");
  Boot();
  SceneManager::LoadScene(1);
  Frames(1);
  for (bool async : {false, true}) {
    SCOPED_TRACE(async ? "background" : "at once");
    // Without this the background pass could succeed on the names left by the first pass, even if
    // its builder never ran.
    homes.clear();
    if (async) {
      SceneManager::LoadSceneAsync(2, eng::LoadSceneMode::Additive);
    } else {
      SceneManager::LoadScene(2, eng::LoadSceneMode::Additive);
    }
    // A background load takes one frame for the builder and one for the activation, so three
    // frames cover both ways of loading.
    Frames(3);
    EXPECT_EQ(homes, (std::vector<std::string>{"B", "B", "B"}));
    EXPECT_EQ(SceneManager::Building(), nullptr);
    EXPECT_EQ(GameObject::Create("after")->scene()->name(), "A");
  }
}

TEST_F(SceneTest, ALoadAskedForDuringALoadTakesEffectNextFrame) {
  Simple(2, "B");
  Simple(3, "C");
  // Both requests are made inside the frame that loads A: first the builder asks for C, then Awake
  // asks for B. Neither may cut into the load under way, so A is still active when that frame
  // ends. The single load of B, asked for last, decides what is active after the next.
  SceneManager::Register(1, "A", [](eng::Scene& s) {
    auto* p = s.CreateObject("A")->AddComponent<Probe>("A");
    p->onAwake = [](Probe&) { SceneManager::LoadScene(2); };   // from the activation
    SceneManager::LoadScene(3, eng::LoadSceneMode::Additive);  // from the builder
  });
  Boot();
  SceneManager::LoadScene(1);
  Frames(1);
  EXPECT_EQ(Active(), "A");
  Frames(1);
  EXPECT_EQ(Active(), "B");
  EXPECT_EQ(GameObject::Find("A"), nullptr);
  EXPECT_EQ(Count("B.Awake"), 1);
  EXPECT_EQ(Count("A.Start"), 1);  // A lived one frame

  // Two loads asked for in one frame: the later one wins and nothing of the first is left.
  SceneManager::LoadScene(2);
  SceneManager::LoadScene(3);
  Frames(2);
  EXPECT_EQ(Active(), "C");
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  EXPECT_EQ(GameObject::Find("B"), nullptr);
}

TEST_F(SceneTest, AFailingBuilderIsReportedAndTheGameGoesOn) {
  // Throws after making an object, so the failure leaves a half-built scene for the manager to
  // deal with.
  SceneManager::Register(1, "Broken", [](eng::Scene& s) {
    s.CreateObject("half");
    throw std::runtime_error("missing level file");
  });
  // An int is not a std::exception and carries no message, so only the scene's name can be looked
  // for in the log.
  SceneManager::Register(2, "Odd", [](eng::Scene&) { throw 42; });
  Simple(3, "Good");
  Boot();
  eng::Log::ClearRecent();
  SceneManager::LoadScene(1);
  Frames(2);
  EXPECT_TRUE(eng::Log::RecentContains("Broken"));
  EXPECT_TRUE(eng::Log::RecentContains("missing level file"));
  SceneManager::LoadScene(2);
  Frames(2);
  EXPECT_TRUE(eng::Log::RecentContains("Odd"));
  auto op = SceneManager::LoadSceneAsync(1);
  Frames(3);
  EXPECT_TRUE(op->isDone);  // a background load of it ends too, so nobody waits for ever
  SceneManager::LoadScene(3);
  Frames(2);
  EXPECT_EQ(Active(), "Good");
  EXPECT_EQ(Count("Good.Start"), 1);
}

// A refusal shows at the call itself, as false or a null operation, so callers of LoadSceneAsync
// need to check the result before using it. The frames stepped afterwards show that nothing was
// queued: A is neither replaced nor destroyed.
TEST_F(SceneTest, UnknownScenesAreRefused) {
  Simple(1, "A");
  Boot();
  SceneManager::LoadScene(1);
  Frames(1);
  eng::Log::ClearRecent();
  EXPECT_FALSE(SceneManager::LoadScene(99));
  EXPECT_FALSE(SceneManager::LoadScene(-5));
  EXPECT_FALSE(SceneManager::LoadScene("Nope"));
  EXPECT_FALSE(SceneManager::LoadScene(""));
  EXPECT_EQ(SceneManager::LoadSceneAsync(99), nullptr);
  EXPECT_EQ(SceneManager::LoadSceneAsync("Nope", eng::LoadSceneMode::Additive), nullptr);
  EXPECT_TRUE(eng::Log::RecentContains("99"));
  EXPECT_TRUE(eng::Log::RecentContains("Nope"));
  Frames(2);
  EXPECT_EQ(Active(), "A");
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  EXPECT_EQ(Count("A.OnDestroy"), 0);
}

TEST_F(SceneTest, ABackgroundLoadReportsProgressAndCompletesOnce) {
  Simple(1, "A");
  Simple(2, "B");
  Boot();
  SceneManager::LoadScene(1);
  Frames(1);
  auto op = SceneManager::LoadSceneAsync(2);
  ASSERT_TRUE(op);
  int completions = 0;
  std::string activeAtCompletion;
  // Reads the active scene inside the callback, to show that the switch to B has already happened
  // when completion is announced.
  op->completed = [&] {
    ++completions;
    activeAtCompletion = Active();
  };
  // Set before any frame is stepped, so the load cannot activate before the checks on the held
  // state.
  op->allowSceneActivation = false;
  EXPECT_FLOAT_EQ(op->progress, 0.0f);
  Frames(1);
  // Building fills the range up to 0.9 and activation the rest. This scene has no extra steps, so
  // its builder is all the work and one frame gives 1/1 of 0.9.
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  Frames(5);
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  EXPECT_FALSE(op->isDone);
  EXPECT_EQ(Active(), "A");
  EXPECT_EQ(Count("B.Awake"), 0);   // built, held, not woken
  // One frame plus five since the load was asked for. The frame that loaded A gave it no Update.
  EXPECT_EQ(Count("A.Update"), 6);  // the game goes on meanwhile
  op->allowSceneActivation = true;
  Frames(1);
  EXPECT_TRUE(op->isDone);
  EXPECT_FLOAT_EQ(op->progress, 1.0f);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(activeAtCompletion, "B");
  EXPECT_EQ(GameObject::Find("A"), nullptr);
  // More frames, to catch a completion that is announced again.
  Frames(3);
  EXPECT_EQ(completions, 1);
}

TEST_F(SceneTest, ASceneMayBeUnloadedFromInsideItself) {
  Simple(2, "B");
  SceneManager::Register(1, "A", [](eng::Scene& s) {
    auto* p = s.CreateObject("A")->AddComponent<Probe>("A");
    // The unload is asked for from the scene's own Update, so it has to wait until that call has
    // returned: the next line still writes to the component.
    p->onUpdate = [](Probe& self) {
      SceneManager::UnloadScene(self.gameObject()->scene());
      self.updates += 1000;  // still safe to touch itself here
    };
  });
  Boot();
  // B is loaded first so that an active scene remains when A goes.
  SceneManager::LoadScene(2);
  Frames(1);
  SceneManager::LoadScene(1, eng::LoadSceneMode::Additive);
  // The first frame loads A; the second runs its only Update, which asks for the unload, and A is
  // gone by the end of it.
  Frames(2);
  EXPECT_EQ(Count("A.OnDestroy"), 1);
  EXPECT_EQ(Count("A.Update"), 1);
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  EXPECT_EQ(Active(), "B");
  Frames(1);
}

TEST_F(SceneTest, ObjectsMadeWhileScenesGoDoNotOutliveThem) {
  // Shared by A and B. Their probes make new objects while being disabled and destroyed, at the
  // moment their scene is being taken down.
  auto strays = [](eng::Scene& s) {
    auto* p = s.CreateObject(s.name())->AddComponent<Probe>(s.name());
    p->onDisable = [](Probe&) { GameObject::Create("stray")->AddComponent<Probe>("stray"); };
    p->onDestroy = [](Probe&) { GameObject::Create("stray")->AddComponent<Probe>("stray"); };
  };
  SceneManager::Register(1, "A", strays);
  SceneManager::Register(2, "B", strays);
  Simple(3, "C");
  Boot();
  SceneManager::LoadScene(1);
  Frames(1);
  SceneManager::LoadScene(2, eng::LoadSceneMode::Additive);
  Frames(1);
  // Create puts objects into the active scene, so with B active the strays are aimed at a scene
  // that is itself about to go.
  SceneManager::SetActiveScene(SceneManager::GetSceneAt(1));  // B, the newer one
  ASSERT_EQ(Active(), "B");
  SceneManager::LoadScene(3);
  Frames(2);
  EXPECT_EQ(GameObject::Find("stray"), nullptr);
  EXPECT_EQ(Count("stray.Update"), 0);
  EXPECT_EQ(Active(), "C");
  // The same as the engine goes, with the persistent scene last.
  auto* keeper = GameObject::Create("keeper");
  keeper->AddComponent<Probe>("keeper")->onDestroy = [](Probe&) {
    GameObject::Create("late")->AddComponent<Probe>("late");
  };
  GameObject::DontDestroyOnLoad(keeper);
  SceneManager::LoadScene(1, eng::LoadSceneMode::Additive);
  Frames(1);
  // Done here and not left to TearDown, so that the calls made while the engine goes are recorded
  // and can be checked. TearDown's own reset then finds nothing to do.
  engine.reset();
  EXPECT_EQ(Count("keeper.OnDestroy"), 1);
  EXPECT_EQ(Count("late.Awake"), 0);
}

TEST_F(SceneTest, AStaleSceneCannotBeMadeActive) {
  eng::Scene* remembered = nullptr;
  SceneManager::Register(1, "A", [&remembered](eng::Scene& s) { remembered = &s; });
  Simple(2, "B");
  Boot();
  SceneManager::LoadScene(1);
  Frames(1);
  SceneManager::LoadScene(2);  // A goes
  Frames(1);
  // The remembered scene went with the load of B. Neither it nor null may displace B, and new
  // objects must still go into B.
  SceneManager::SetActiveScene(remembered);
  SceneManager::SetActiveScene(nullptr);
  EXPECT_EQ(Active(), "B");
  EXPECT_EQ(GameObject::Create("new")->scene()->name(), "B");
}

TEST_F(SceneTest, EachNewEngineIsAFreshRun) {
  // The counter is shared by the whole test program and every Boot raises it, so only the
  // difference means anything.
  int before = g_resets;
  Boot();
  EXPECT_EQ(g_resets, before + 1);
  EXPECT_EQ(g_frameSeenByReset, 0);
  // Thirty frames, a stray object and a halved time scale give the next engine something to
  // inherit; the checks after the second Boot show that none of it carries over.
  Frames(30);
  GameObject::Create("left over");
  eng::Time::SetTimeScale(0.5f);
  Boot();
  EXPECT_EQ(g_resets, before + 2);
  EXPECT_EQ(g_frameSeenByReset, 0);
  EXPECT_EQ(eng::Time::frameCount(), 0);
  EXPECT_EQ(eng::Time::timeScale(), 1.0f);
  EXPECT_EQ(GameObject::Find("left over"), nullptr);
  EXPECT_EQ(eng::Engine::Current(), engine.get());
}

}  // namespace
