// Routines: waits, stops from inside, nesting, end of frame, predicates, loads, failures.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/time.h"
#include "engine_test_support.h"

namespace {

using eng::GameObject;
using eng::Routine;
using eng::Time;

// A probe with routines to start and public counters that tell how far each one got. The tests
// read these after the frames have run, or copy them in onDestroy when the runner will be gone by
// then.
class Runner : public enginetest::Probe {
 public:
  using Probe::Probe;
  // Minus one means the point was never reached, which cannot be mistaken for a real frame number.
  int startFrame = -1, resumeFrame = -1, lateAtStart = -1, lateAtResume = -1;
  // `afterStop` counts code that still runs after a stop was asked for, `never` code that must not
  // run at all, and `parentAfter` a parent going on after its nested routine.
  int steps = 0, afterStop = 0, never = 0, parentAfter = 0, evaluations = 0;
  // Zero means no routine. The start hooks below also use it as a guard, so that one called in
  // every frame starts a single routine.
  eng::RoutineId id = 0;

  Routine WaitZero() {
    startFrame = Time::frameCount();
    co_await eng::WaitForSeconds(0.0);
    resumeFrame = Time::frameCount();
  }
  Routine AtEndOfFrame() {
    startFrame = Time::frameCount();
    lateAtStart = lateUpdates;
    co_await eng::EndOfFrame();
    resumeFrame = Time::frameCount();
    lateAtResume = lateUpdates;
  }
  // Steps once per wait; on the third step it runs `act`, which should stop it.
  Routine StopsItself(std::function<void(Runner&)> act, bool endOfFrame) {
    for (int i = 0;; ++i) {
      ++steps;
      if (i == 2) {
        // Reached on the third step. By then StartRoutine has returned, so an action may use the
        // stored id.
        act(*this);
        ++afterStop;  // a stop asked for from inside takes effect at the next wait
      }
      if (endOfFrame) {
        co_await eng::EndOfFrame();
      } else {
        co_await eng::NextFrame();
      }
    }
  }
  Routine Loop() {
    for (;;) {
      ++steps;
      co_await eng::NextFrame();
    }
  }
  Routine Parent(std::function<void(Runner&)> act, bool childWaitsFirst) {
    co_await Child(act, childWaitsFirst);
    ++parentAfter;
  }
  // With `waitFirst` false the action runs while StartRoutine is still under way; with it true, a
  // frame later, when the parent's id is known.
  Routine Child(std::function<void(Runner&)> act, bool waitFirst) {
    if (waitFirst) co_await eng::NextFrame();
    act(*this);
    ++afterStop;
    co_await eng::NextFrame();
    ++never;
  }
  Routine ParentOfSlow(Runner* other) {
    // Passes a counter of the awaiting runner, so the result can still be read after the other
    // component has been freed.
    co_await other->Slow(&never);
    ++parentAfter;
  }
  // Written on another component: its frame must not outlive that component.
  Routine Slow(int* afterWait) {
    co_await eng::WaitForSeconds(1.0);
    ++*afterWait;
    ++steps;
  }
  Routine Nested() {
    co_await Deep(3);
    ++parentAfter;
  }
  // Deep(3) awaits Deep(2) and so on down to Deep(0), which makes four nested routines. Only the
  // innermost waits at first; each outer one begins its own second when the one inside it ends.
  Routine Deep(int depth) {
    if (depth > 0) co_await Deep(depth - 1);
    co_await eng::WaitForSeconds(1.0);
    ++never;
  }
  Routine Until(int n) {
    // Counts every call, so the test can tell how often the engine asks as well as when the wait
    // ends.
    co_await eng::WaitUntil([this, n] { return ++evaluations >= n; });
    resumeFrame = Time::frameCount();
  }
  Routine UntilWith(std::function<bool()> pred) {
    co_await eng::WaitUntil(std::move(pred));
    ++never;
  }
  Routine Throws(int waitsFirst) {
    // With zero waits the throw comes out while StartRoutine is still running the body, otherwise
    // while a later frame resumes it. Both paths must be caught.
    for (int i = 0; i < waitsFirst; ++i) co_await eng::NextFrame();
    ++steps;
    throw std::runtime_error("boom in a routine");
  }
  Routine ParentOfThrower() {
    co_await Throws(1);
    ++parentAfter;
  }
  Routine LoadsInTheBackground(int index, bool hold) {
    auto op = eng::SceneManager::LoadSceneAsync(index);
    op->allowSceneActivation = !hold;
    // Kept on the runner so that the test can let the held load go from outside while the routine
    // is suspended on it.
    heldOp = op;
    co_await op;
    resumeFrame = Time::frameCount();
    loadedScene = eng::SceneManager::GetActiveScene()->name();
    doneWhenResumed = op->isDone;
  }
  std::shared_ptr<eng::AsyncOperation> heldOp;
  std::string loadedScene;
  bool doneWhenResumed = false;
};

class RoutineTest : public enginetest::EngineFixture {
 protected:
  Runner* MakeRunner(const std::string& id = "r", GameObject* parent = nullptr) {
    return GameObject::Create(id, parent)->AddComponent<Runner>(id);
  }
};

// Wherever the routine starts, the wait must neither end in the same frame nor take two.
TEST_F(RoutineTest, WaitForZeroSecondsWaitsOneFrameWhereverItStarts) {
  for (const char* from : {"between frames", "Start", "Update", "Awake"}) {
    SCOPED_TRACE(from);
    Boot();
    Frames(2);
    auto* go = GameObject::Create("r");
    go->SetActive(false);
    auto* r = go->AddComponent<Runner>("r");
    std::string f = from;
    auto start = [](enginetest::Probe& p) {
      auto& self = static_cast<Runner&>(p);
      if (!self.id) self.id = self.StartRoutine(self.WaitZero());
    };
    if (f == "Start") r->onStart = start;
    if (f == "Update") r->onUpdate = start;
    if (f == "Awake") r->onAwake = start;
    go->SetActive(true);
    // The frame counter still shows the last finished frame here, so resuming in the very next
    // frame also gives a difference of one.
    if (f == "between frames") start(*r);
    Frames(3);
    ASSERT_GE(r->startFrame, 0);
    EXPECT_EQ(r->resumeFrame, r->startFrame + 1);
    engine.reset();
  }
}

TEST_F(RoutineTest, EndOfFrameRunsAfterLateUpdateOfTheSameFrameOrTheNext) {
  struct Case {
    const char* from;
    // Update and Start lie inside a frame whose end is still to come. Between frames the last one
    // is already over, so the wait runs to the end of the next.
    int framesLater;
  };
  for (const Case& c : {Case{"Update", 0}, Case{"between frames", 1}, Case{"Start", 0}}) {
    SCOPED_TRACE(c.from);
    Boot();
    auto* r = MakeRunner();
    auto start = [](enginetest::Probe& p) {
      auto& self = static_cast<Runner&>(p);
      if (!self.id) self.id = self.StartRoutine(self.AtEndOfFrame());
    };
    std::string f = c.from;
    if (f == "Update") r->onUpdate = start;
    if (f == "Start") r->onStart = start;
    if (f == "between frames") {
      Frames(1);
      start(*r);
    }
    Frames(3);
    EXPECT_EQ(r->resumeFrame - r->startFrame, c.framesLater);
    EXPECT_EQ(r->lateAtResume - r->lateAtStart, 1);  // after that frame's LateUpdate
    engine.reset();
  }
}

TEST_F(RoutineTest, AnEndOfFrameLoopStepsOncePerFrame) {
  Boot();
  auto* r = MakeRunner();
  r->StartRoutine(r->StopsItself([](Runner&) {}, /*endOfFrame=*/true));
  // The body runs up to its first wait inside StartRoutine, so one step is counted before any
  // frame. Five frames then bring it to six.
  EXPECT_EQ(r->steps, 1);
  Frames(5);
  EXPECT_EQ(r->steps, 6);
}

// A stop asked for from inside lets the current step run on to its next wait and then ends the
// routine. The frame that is running must not be torn down under itself.
TEST_F(RoutineTest, ARoutineMayStopItselfFromInside) {
  struct Case {
    const char* name;
    std::function<void(Runner&)> act;
    bool objectSurvives;
  };
  const std::vector<Case> cases = {
      {"StopAllRoutines", [](Runner& r) { r.StopAllRoutines(); }, true},
      {"StopRoutine of its own id", [](Runner& r) { r.StopRoutine(r.id); }, true},
      {"deactivates its object", [](Runner& r) { r.gameObject()->SetActive(false); }, true},
      {"deactivates its parent", [](Runner& r) { r.gameObject()->parent()->SetActive(false); },
       true},
      {"destroys its object", [](Runner& r) { GameObject::Destroy(r.gameObject()); }, false},
      {"destroys its component", [](Runner& r) { GameObject::Destroy(&r); }, false},
      {"disables its component, which does not stop it", [](Runner& r) { r.SetEnabled(false); },
       true},
  };
  for (bool endOfFrame : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (endOfFrame ? " (end of frame)" : ""));
      Boot();
      auto* r = MakeRunner("r", GameObject::Create("parent"));
      eng::Ref<Runner> ref(r);
      int steps = 0;
      // The runner is freed when its object or component is destroyed, so its step count is copied
      // out while it can still be read.
      r->onDestroy = [&steps](enginetest::Probe& p) { steps = static_cast<Runner&>(p).steps; };
      r->id = r->StartRoutine(r->StopsItself(c.act, endOfFrame));
      Frames(6);
      ASSERT_EQ(static_cast<bool>(ref), c.objectSurvives);
      if (!c.objectSurvives) {
        EXPECT_EQ(steps, 3);
        EXPECT_EQ(RoutineCount(), 0u);
        continue;
      }
      bool stops = std::string(c.name).find("does not stop") == std::string::npos;
      // One step at the start and one for each of six frames makes 7; a routine that is stopped
      // ends at its third. Disabling the component is the case that goes on.
      EXPECT_EQ(r->steps, stops ? 3 : 7);
      EXPECT_EQ(r->afterStop, 1);
      engine.reset();
    }
  }
}

// The nested routine asks for the stop while its parent is suspended on it. The code after the
// request runs once, then neither of them may go on.
TEST_F(RoutineTest, ANestedRoutineMayStopItsParent) {
  struct Case {
    const char* name;
    std::function<void(Runner&)> act;
  };
  const std::vector<Case> cases = {
      {"StopAllRoutines", [](Runner& r) { r.StopAllRoutines(); }},
      {"StopRoutine of the parent", [](Runner& r) { r.StopRoutine(r.id); }},
      {"deactivates the object", [](Runner& r) { r.gameObject()->SetActive(false); }},
      {"destroys the object", [](Runner& r) { GameObject::Destroy(r.gameObject()); }},
  };
  for (bool childWaitsFirst : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << c.name << (childWaitsFirst ? " after a wait" : " at once"));
      Boot();
      auto* r = MakeRunner();
      eng::Ref<Runner> ref(r);
      int never = 0, parentAfter = 0, afterStop = 0;
      auto read = [&](Runner& self) {
        never = self.never;
        parentAfter = self.parentAfter;
        afterStop = self.afterStop;
      };
      r->onDestroy = [read](enginetest::Probe& p) { read(static_cast<Runner&>(p)); };
      // At once, the parent's id is not known yet: the child stops what it can see.
      std::function<void(Runner&)> act = c.act;
      // While StartRoutine is still running the child, r->id is zero because the result has not
      // been assigned yet, so stopping by id would find nothing.
      if (!childWaitsFirst && std::string(c.name) == "StopRoutine of the parent")
        act = [](Runner& self) { self.StopAllRoutines(); };
      r->id = r->StartRoutine(r->Parent(act, childWaitsFirst));
      Frames(4);
      // When the runner was destroyed, onDestroy has already filled in the counters; otherwise
      // they are read from it now.
      if (ref) read(*ref);
      EXPECT_EQ(RoutineCount(), 0u);
      EXPECT_EQ(afterStop, 1);
      EXPECT_EQ(never, 0);
      EXPECT_EQ(parentAfter, 0);
      engine.reset();
    }
  }
}

TEST_F(RoutineTest, NestedRoutinesEndWhenTheirOwnerIsDestroyedMidWait) {
  for (bool componentOnly : {false, true}) {
    SCOPED_TRACE(componentOnly ? "component" : "object");
    Boot();
    auto* r = MakeRunner();
    // Starts at minus one, so the zero expected below also proves that onDestroy ran.
    int never = -1;
    r->onDestroy = [&never](enginetest::Probe& p) { never = static_cast<Runner&>(p).never; };
    r->StartRoutine(r->Nested());
    // Stops halfway through the innermost one-second wait, with the whole chain suspended. The two
    // seconds after the destroy would be enough to resume it if anything were left.
    engine->Advance(0.5f);
    EXPECT_EQ(RoutineCount(), 5u);  // the routine and its four nested ones
    if (componentOnly) {
      GameObject::Destroy(r);
    } else {
      GameObject::Destroy(r->gameObject());
    }
    engine->Advance(2.0f);
    EXPECT_EQ(never, 0);
    EXPECT_EQ(RoutineCount(), 0u);
    engine.reset();
  }
}

TEST_F(RoutineTest, ARoutineWrittenOnAnotherComponentEndsWithThatComponent) {
  Boot();
  auto* r = MakeRunner("r");
  auto* other = MakeRunner("other");
  r->StartRoutine(r->ParentOfSlow(other));
  engine->Advance(0.5f);
  GameObject::Destroy(other->gameObject());
  engine->Advance(2.0f);
  EXPECT_EQ(r->never, 0);        // the rest of the other's routine never ran
  // The nested routine was cut off, not finished, and its awaiter still goes on. Only the routine
  // that belonged to the destroyed component is lost.
  EXPECT_EQ(r->parentAfter, 1);  // the awaiting routine goes on as after any nested end
  EXPECT_EQ(RoutineCount(), 0u);

  auto* third = MakeRunner("third");
  // The routine's code uses `third`, while r is the one that runs it. Destroying `third` must end
  // it although r lives on.
  r->StartRoutine(third->Slow(&r->steps));  // started here, written there
  GameObject::Destroy(third);
  engine->Advance(2.0f);
  EXPECT_EQ(r->steps, 0);
}

TEST_F(RoutineTest, WaitUntilAsksOncePerFrame) {
  Boot();
  auto* r = MakeRunner();
  int f0 = Time::frameCount();
  r->StartRoutine(r->Until(5));
  EXPECT_EQ(r->evaluations, 0);  // not before the next frame
  Frames(10);
  EXPECT_EQ(r->evaluations, 5);
  // The predicate is asked in each of the five frames after f0 and is true on the fifth. Ten
  // frames run, so the count of five also shows that the asking stops.
  EXPECT_EQ(r->resumeFrame, f0 + 5);
}

// The stopping predicates return true as well, so a routine that was wrongly resumed would reach
// `never`.
TEST_F(RoutineTest, APredicateThatFailsOrStopsItsRoutineEndsOnlyThatRoutine) {
  struct Case {
    const char* name;
    std::function<bool(Runner*)> pred;
  };
  const std::vector<Case> cases = {
      {"throws", [](Runner*) -> bool { throw std::runtime_error("bad predicate"); }},
      {"stops every routine",
       [](Runner* r) {
         r->StopAllRoutines();
         return true;
       }},
      {"deactivates its object",
       [](Runner* r) {
         r->gameObject()->SetActive(false);
         return true;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Boot();
    auto* r = MakeRunner();
    auto* bystander = MakeRunner("bystander");
    bystander->StartRoutine(bystander->Loop());
    auto pred = c.pred;
    r->StartRoutine(r->UntilWith([r, pred] { return pred(r); }));
    Frames(4);
    EXPECT_EQ(r->never, 0);
    // One step when it started and one in each of four frames: the failure beside it cost the
    // bystander nothing.
    EXPECT_EQ(bystander->steps, 5);
    EXPECT_EQ(RoutineCount(), 1u);  // the bystander's
    engine.reset();
  }
}

TEST_F(RoutineTest, ARoutineAwaitsABackgroundLoad) {
  eng::SceneManager::Register(4, "Background", [](eng::Scene& s) { s.CreateObject("bg"); });
  Boot();
  auto* r = MakeRunner();  // in the scene that lives across loads
  r->StartRoutine(r->LoadsInTheBackground(4, /*hold=*/true));
  Frames(5);
  EXPECT_EQ(r->resumeFrame, -1);
  // A held load stops at 0.9 and is not done, so the routine awaiting it stays suspended however
  // many frames pass.
  EXPECT_FLOAT_EQ(r->heldOp->progress, 0.9f);
  r->heldOp->allowSceneActivation = true;
  int f = Time::frameCount();
  Frames(3);
  EXPECT_TRUE(r->doneWhenResumed);
  EXPECT_EQ(r->loadedScene, "Background");
  EXPECT_EQ(r->resumeFrame, f + 2);  // activated at the end of the next frame, resumed after it
}

TEST_F(RoutineTest, AFailingRoutineIsLoggedAndEndsAlone) {
  Boot();
  auto* r = MakeRunner();
  auto* bystander = MakeRunner("bystander");
  bystander->StartRoutine(bystander->Loop());
  eng::Log::ClearRecent();
  r->StartRoutine(r->Throws(0));  // before its first wait
  r->StartRoutine(r->Throws(2));  // after two waits
  r->StartRoutine(r->ParentOfThrower());
  Frames(5);
  EXPECT_TRUE(eng::Log::RecentContains("boom in a routine"));
  // Each of the three throwing routines adds one step just before it throws, so three shows that
  // all of them got there.
  EXPECT_EQ(r->steps, 3);
  EXPECT_EQ(r->parentAfter, 1);  // only the nested one failed; its parent goes on
  EXPECT_EQ(bystander->steps, 6);
  EXPECT_TRUE(r->isActiveAndEnabled());
}

// Three ways of not being live: inactive itself, inactive through its parent, and already
// destroyed but not yet removed.
TEST_F(RoutineTest, StartRoutineOnAnInactiveOrDestroyedObjectIsRefused) {
  Boot();
  auto* inactive = MakeRunner("inactive");
  inactive->gameObject()->SetActive(false);
  auto* parent = GameObject::Create("parent");
  auto* underInactive = MakeRunner("under", parent);
  parent->SetActive(false);
  auto* destroyed = MakeRunner("destroyed");
  GameObject::Destroy(destroyed->gameObject());
  eng::Log::ClearRecent();
  for (Runner* r : {inactive, underInactive, destroyed}) {
    // WaitZero() is called to make the routine, but its body does not begin with that call, so a
    // refused start leaves startFrame untouched.
    EXPECT_EQ(r->StartRoutine(r->WaitZero()), 0u);
    EXPECT_EQ(r->startFrame, -1);  // the body never ran
  }
  EXPECT_TRUE(eng::Log::RecentContains("routine not started"));
  Frames(2);
}

TEST_F(RoutineTest, ARoutineOfAnObjectDestroyedEarlierInTheFrameIsNotResumed) {
  for (bool endOfFrame : {false, true}) {
    SCOPED_TRACE(endOfFrame ? "end of frame" : "next frame");
    Boot();
    // Made before r and acting from Update, so the destroy comes before r's routine is due to
    // resume in that frame.
    auto* killer = MakeRunner("killer");
    auto* r = MakeRunner("r");
    r->StartRoutine(r->StopsItself([](Runner&) {}, endOfFrame));
    Frames(1);
    int steps = -1;
    r->onDestroy = [&steps](enginetest::Probe& p) { steps = static_cast<Runner&>(p).steps; };
    int before = r->steps;
    killer->onUpdate = [r](enginetest::Probe& self) {
      self.onUpdate = nullptr;
      GameObject::Destroy(r->gameObject());
    };
    Frames(2);
    // The count at OnDestroy is the same as before the frame: no step was taken between the
    // destroy request and the removal.
    EXPECT_EQ(steps, before);
    engine.reset();
  }
}

TEST_F(RoutineTest, RoutinesStartedWhileAnObjectGoesAreNotLeftBehind) {
  eng::SceneManager::Register(1, "A", [](eng::Scene& s) {
    auto* r = s.CreateObject("r")->AddComponent<Runner>("r");
    auto begin = [](enginetest::Probe& p) {
      auto& self = static_cast<Runner&>(p);
      self.StartRoutine(self.Loop());
      // The repeating call holds a reference to the runner, so one that outlived it would write to
      // freed memory. The short period makes sure it would come due within the frames that follow.
      self.InvokeRepeating("late", 0.0f, 0.1f, [&self] { ++self.steps; });
    };
    r->onDisable = begin;
    r->onDestroy = begin;
  });
  eng::SceneManager::Register(2, "B", [](eng::Scene&) {});
  Boot();
  eng::SceneManager::LoadScene(1);
  Frames(2);
  eng::SceneManager::LoadScene(2);
  Frames(5);  // nothing may resume on the freed runner
  EXPECT_EQ(RoutineCount(), 0u);
  EXPECT_EQ(GameObject::Find("r"), nullptr);
  // Loads the scene a second time so that the same hooks also run when the engine itself is torn
  // down, not just on a scene change.
  eng::SceneManager::LoadScene(1);
  Frames(2);
  EXPECT_EQ(RoutineCount(), 0u);  // stopped by its own deactivation
  engine.reset();                 // and again as the engine goes
}

}  // namespace
