// The frame clock, fixed steps and invokes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/time.h"
#include "engine_test_support.h"

namespace {

using eng::GameObject;
using eng::Time;

// Counts fixed steps and remembers what the clock said inside them.
class Clocked : public eng::Behaviour {
 public:
  int fixedSteps = 0;
  // Negative until a step or update has run, so a callback that never ran cannot match an expected
  // delta, which is zero or more.
  float fixedDelta = -1.0f, updateDelta = -1.0f;
  std::vector<std::string> calls;
  void Awake() override {
    // Each operation appends its own name, so calls records the order in which invokes ran. The
    // captured n points to a string literal and stays valid after the loop.
    for (const char* n : {"a", "b", "c", "d", "e", "r"}) Op(n, [this, n] { calls.push_back(n); });
    Op("tick", [this] { ++ticks; });
  }
  void FixedUpdate() override {
    ++fixedSteps;
    // Inside a fixed step deltaTime has to read as the fixed step length, not as the length of the
    // frame around it.
    fixedDelta = Time::deltaTime();
  }
  void Update() override { updateDelta = Time::deltaTime(); }
  int ticks = 0;
};

class ClockTest : public enginetest::EngineFixture {
 protected:
  // Needs a booted engine, as it creates an object and runs a frame.
  Clocked* MakeClocked() {
    auto* c = GameObject::Create("clock")->AddComponent<Clocked>();
    Frames(1);  // started, and the fixed-step accumulator is empty again
    // Drops what the warm-up frame counted, so the expected step counts start from zero.
    c->fixedSteps = 0;
    return c;
  }
};

TEST_F(ClockTest, DeltaTimeIsClampedAndScaledAndFixedStepsKeepPace) {
  struct Case {
    float realDelta, scale;
    int frames;
    float delta;  // Time::deltaTime of each frame
    int fixedSteps;
  };
  const float f = 1.0f / 60.0f;
  for (const Case& c : {
           // Steps are scaled time over the fixed step: 0.25 s / (1/60 s) = 15. At scale 0.5 a
           // frame brings half a step, so four frames give 2. The last case shows the order: 0.5 s
           // is first clamped to 1/3 s and then doubled to 2/3 s, which makes 40 steps. Clamping
           // after scaling would give 1/3 s and 20.
           Case{f, 1.0f, 1, f, 1},
           Case{1.0f / 30.0f, 1.0f, 1, 1.0f / 30.0f, 2},
           Case{f / 2.0f, 1.0f, 4, f / 2.0f, 2},
           Case{0.25f, 1.0f, 1, 0.25f, 15},
           Case{1.0f, 1.0f, 1, 1.0f / 3.0f, 20},  // clamped by maximumDeltaTime
           Case{f, 0.0f, 3, 0.0f, 0},
           Case{f, 0.5f, 4, f / 2.0f, 2},
           Case{f, 2.0f, 1, 2.0f * f, 2},
           Case{0.5f, 2.0f, 1, 2.0f / 3.0f, 40},
       }) {
    SCOPED_TRACE(testing::Message() << "real " << c.realDelta << " scale " << c.scale);
    Boot();
    auto* k = MakeClocked();
    Time::SetTimeScale(c.scale);
    // The warm-up frame has already moved the clocks, so the totals are compared as differences
    // from here.
    double t0 = Time::timeAsDouble(), u0 = Time::unscaledTimeAsDouble();
    int frame0 = Time::frameCount();
    Frames(c.frames, c.realDelta);
    EXPECT_NEAR(Time::deltaTime(), c.delta, 1e-6);
    EXPECT_NEAR(k->updateDelta, c.delta, 1e-6);
    // Real time is neither clamped nor scaled: the 1 s frame reads 1 here while deltaTime reads
    // 1/3.
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), c.realDelta);
    EXPECT_EQ(k->fixedSteps, c.fixedSteps);
    // At scale 0 no step runs in the measured frames, so there is no fresh reading to compare.
    if (c.fixedSteps > 0) {
      EXPECT_FLOAT_EQ(k->fixedDelta, Time::fixedDeltaTime());
    }
    EXPECT_EQ(Time::frameCount() - frame0, c.frames);
    EXPECT_NEAR(Time::timeAsDouble() - t0, c.frames * c.delta, 1e-5);
    EXPECT_NEAR(Time::unscaledTimeAsDouble() - u0, c.frames * c.realDelta, 1e-5);
    engine.reset();
  }
}

TEST_F(ClockTest, FixedTimeFollowsGameTimeOverUnevenFrames) {
  Boot();
  auto* k = MakeClocked();
  double t0 = Time::timeAsDouble();
  // The 0.9 s frame counts as 1/3 s, so game time moves by about 1.261 s, or 75.7 steps. Only
  // whole steps can run, so the two times may differ by the unfinished part, which is less than
  // one step.
  for (float dt : {0.2f, 0.01f, 0.3f, 0.9f, 1.0f / 60.0f, 0.15f, 0.001f, 0.25f}) Frames(1, dt);
  double fixed = k->fixedSteps * static_cast<double>(Time::fixedDeltaTime());
  EXPECT_NEAR(fixed, Time::timeAsDouble() - t0, Time::fixedDeltaTime());
}

TEST_F(ClockTest, TimeScaleIsKeptInRange) {
  Boot();
  Time::SetTimeScale(-1.0f);
  EXPECT_EQ(Time::timeScale(), 0.0f);
  // NaN fails every ordered comparison, so a plain range check can let it through. The scale must
  // still read 0.
  Time::SetTimeScale(std::nanf(""));
  EXPECT_EQ(Time::timeScale(), 0.0f);
  Time::SetTimeScale(-std::numeric_limits<float>::infinity());
  EXPECT_EQ(Time::timeScale(), 0.0f);
  Time::SetTimeScale(std::numeric_limits<float>::infinity());
  EXPECT_EQ(Time::timeScale(), 100.0f);
  Time::SetTimeScale(1e9f);
  EXPECT_LE(Time::timeScale(), 100.0f);
  Frames(1);  // a huge scale does not run a million fixed steps
  EXPECT_TRUE(std::isfinite(Time::time()));
  Time::SetTimeScale(1.0f);
  Frames(1, std::nanf(""));  // a broken frame time counts as no time
  EXPECT_TRUE(std::isfinite(Time::time()));
  EXPECT_TRUE(std::isfinite(Time::unscaledTime()));
}

TEST_F(ClockTest, AdvanceRunsFramesOfGameOrRealTime) {
  struct Case {
    float scale;
    bool realTime;
    int frames;
  };
  // One second at scale 0.5 takes 120 frames of game time, and at scale 2 only 30, or 60 when
  // counted in real time. At scale 0 game time stands still, yet Advance must end, and it does so
  // after the 60 frames of a real second.
  for (const Case& c : {Case{1.0f, false, 60}, Case{0.5f, false, 120}, Case{0.0f, false, 60},
                        Case{2.0f, true, 60}, Case{2.0f, false, 30}}) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " real " << c.realTime);
    Boot();
    Time::SetTimeScale(c.scale);
    EXPECT_EQ(engine->Advance(1.0f, c.realTime), c.frames);
    engine.reset();
  }
  Boot();
  int n = 0;
  // The condition first answers true on its sixth call, which ends the run with 5 frames counted
  // instead of the 600 that ten seconds would take.
  EXPECT_EQ(engine->Advance(10.0f, false, [&n] { return ++n > 5; }), 5);
}

TEST_F(ClockTest, InvokesRunInDueOrderAndRepeatingOnesCatchUp) {
  Boot();
  auto* k = MakeClocked();
  k->Invoke("a", 0.5f);
  k->Invoke("b", 0.1f);
  k->Invoke("c", 0.3f);
  k->Invoke("d", 0.3f);  // the same due time as c: in the order asked
  k->Invoke("e", 0.0f);
  k->InvokeRepeating("r", 0.05f, 0.1f);
  // One long frame makes several invokes due together: e at 0, r at 0.05, 0.15 and 0.25, b at 0.1,
  // c and d at 0.3. They must run by due time, with r taking its turn between the others rather
  // than catching up in one block.
  Frames(1, 1.0f / 3.0f);
  EXPECT_EQ(k->calls, (std::vector<std::string>{"e", "r", "b", "r", "r", "c", "d"}));
  Frames(12);  // to 0.55 s
  // Counted from the asking, 1/3 + 12/60 = 0.533 s have passed: r was due at 0.35 and 0.45 and a
  // at 0.5, while the next r waits for 0.55.
  EXPECT_EQ(k->calls, (std::vector<std::string>{"e", "r", "b", "r", "r", "c", "d", "r", "r", "a"}));
  EXPECT_TRUE(k->IsInvoking("r"));
  EXPECT_FALSE(k->IsInvoking("a"));
}

TEST_F(ClockTest, RepeatingInvokeCountsAndCancelsItselfFromInside) {
  Boot();
  auto* k = MakeClocked();
  k->InvokeRepeating("tick", 1.0f, 0.5f);
  engine->Advance(3.1f);
  EXPECT_EQ(k->ticks, 5);  // 1, 1.5, 2, 2.5, 3

  int calls = 0;
  k->InvokeRepeating("self", 0.1f, 0.1f, [&] {
    // Cancelling from inside the third call must also stop the repeat that would follow it.
    if (++calls == 3) k->CancelInvoke("self");
  });
  k->InvokeRepeating("killer", 0.35f, 1.0f, [&] { k->CancelInvoke("victim"); });
  // Equal due times run in the order asked, so the killer goes first and its cancel must reach an
  // invoke already due in the same frame. A stray run would show as 103 calls.
  k->Invoke("victim", 0.35f, [&] { calls += 100; });  // due with the killer, asked after it
  engine->Advance(2.0f);
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(k->IsInvoking("self"));
  EXPECT_FALSE(k->IsInvoking("victim"));
}

TEST_F(ClockTest, AnInvokeAskedForWhileInvokesRunWaitsForTheNextFrame) {
  Boot();
  auto* k = MakeClocked();
  int runs = 0;
  std::function<void()> again = [&] {
    ++runs;
    // With no delay the new invoke is due at once. If the running pass picked it up, the frame
    // would never end.
    k->Invoke("again", 0.0f, again);  // polls once a frame, never in a loop
  };
  k->Invoke("again", 0.0f, again);
  Frames(10);
  EXPECT_EQ(runs, 10);
}

TEST_F(ClockTest, InvokesGoOnWhileDisabledOrInactiveAndEndOnDestroy) {
  struct Case {
    const char* name;
    std::function<void(Clocked*)> act;
    bool keepsTicking;
  };
  const std::vector<Case> cases = {
      {"component disabled", [](Clocked* k) { k->SetEnabled(false); }, true},
      {"object inactive", [](Clocked* k) { k->gameObject()->SetActive(false); }, true},
      {"parent inactive", [](Clocked* k) { k->gameObject()->parent()->SetActive(false); }, true},
      {"component destroyed", [](Clocked* k) { GameObject::Destroy(k); }, false},
      {"object destroyed", [](Clocked* k) { GameObject::Destroy(k->gameObject()); }, false},
      {"parent destroyed", [](Clocked* k) { GameObject::Destroy(k->gameObject()->parent()); },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Boot();
    auto* parent = GameObject::Create("parent");
    auto* k = GameObject::Create("k", parent)->AddComponent<Clocked>();
    int ticks = 0;
    k->InvokeRepeating("t", 0.1f, 0.1f, [&ticks] { ++ticks; });
    engine->Advance(0.55f);
    // Due at 0.1 to 0.5 s, so five ticks before the change.
    ASSERT_EQ(ticks, 5);
    c.act(k);
    engine->Advance(1.0f);
    // Another second would bring about ten more ticks, so any growth past 5 means the invoke lived
    // on.
    EXPECT_EQ(ticks > 5, c.keepsTicking) << ticks;
    // The invoke holds a reference to ticks, so the engine goes while that variable still exists.
    engine.reset();
  }
}

TEST_F(ClockTest, ARealTimeInvokeRunsOnRealSecondsAtAnyTimeScale) {
  for (float scale : {0.0f, 0.5f, 1.0f}) {
    SCOPED_TRACE(scale);
    Boot();
    auto* k = MakeClocked();
    Time::SetTimeScale(scale);
    int real = 0, game = 0;
    k->InvokeRealtime("real", 1.0f, [&] { ++real; });
    k->Invoke("game", 1.0f, [&] { ++game; });
    EXPECT_TRUE(k->IsInvoking("real"));
    engine->Advance(0.9f, true);
    EXPECT_EQ(real, 0);
    // Brings real time to 1.05 s, just past the due time. Game time is then 0, 0.525 or 1.05 s,
    // depending on the scale.
    engine->Advance(0.15f, true);
    EXPECT_EQ(real, 1);
    EXPECT_FALSE(k->IsInvoking("real"));
    EXPECT_EQ(game, scale == 1.0f ? 1 : 0);  // game time lags behind or stands still
    engine->Advance(2.0f, true);
    EXPECT_EQ(real, 1);  // once

    // Cancelled like any invoke, and it ends with its component.
    k->InvokeRealtime("real", 0.5f, [&] { ++real; });
    k->CancelInvoke("real");
    k->InvokeRealtime("gone", 0.5f, [&] { ++real; });
    // "gone" is still pending here, and the next advance runs well past its 0.5 s.
    GameObject::Destroy(k->gameObject());
    engine->Advance(1.0f, true);
    EXPECT_EQ(real, 1);
    engine.reset();
  }
}

TEST_F(ClockTest, AnInvokeOfAnUnknownOperationIsReportedAndTheRestGoOn) {
  Boot();
  auto* k = MakeClocked();
  eng::Log::ClearRecent();
  // Due together with "tick" and asked first, so its failure comes before the good one and must
  // not hold it up.
  k->Invoke("noSuchOperation", 0.1f);
  k->Invoke("tick", 0.1f);
  engine->Advance(0.5f);
  EXPECT_TRUE(eng::Log::RecentContains("noSuchOperation"));
  EXPECT_EQ(k->ticks, 1);
  EXPECT_FALSE(k->IsInvoking("noSuchOperation"));
}

}  // namespace
