// The animation controller: a crane segment driven along its path by the "multiplier"
// parameter, and a one-shot clip started by a trigger.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/animator.h"
#include "engine/game_object.h"
#include "engine/time.h"
#include "engine_test_support.h"

namespace {

using eng::Animator;
using eng::GameObject;

// A machine with a segment that runs 10 m along +Z in 5 clip seconds and turns 90 degrees on the
// way, driven by "multiplier".
class AnimatorTest : public enginetest::EngineFixture {
 public:
  void Make() {
    Boot();
    machine = GameObject::Create("Machine");
    machine->transform.SetPosition({100.0f, 0.0f, 0.0f});
    segment = GameObject::Create("Segment", machine);
    anim = machine->AddComponent<Animator>();
    Animator::Clip c = Animator::Between("Move", {0.0f, {0, 2, 0}, {0, 0, 0}},
                                         {0.0f, {0, 2, 10}, {0, 90, 0}}, 5.0f);
    c.target = segment;
    c.parameter = "multiplier";
    anim->AddClip(c);
    Frames(1);
  }
  float Z() const { return segment->transform.localPosition.z; }

  GameObject* machine = nullptr;
  GameObject* segment = nullptr;
  Animator* anim = nullptr;
};

TEST_F(AnimatorTest, TheSegmentReachesItsPointAtTheTimeTheMultiplierGives) {
  // The task's target sits 6 m along the path and counts as reached within 0.5 m: 5.5 m of a
  // path taken at 2 m/s x multiplier.
  for (float m : {1.0f, 2.0f, 0.5f}) {
    SCOPED_TRACE(m);
    Make();
    anim->SetFloat("multiplier", m);
    EXPECT_FLOAT_EQ(anim->GetFloat("multiplier"), m);
    const glm::vec3 point = machine->transform.TransformPoint({0, 2, 6});
    auto reached = [&] { return glm::length(segment->transform.position() - point) <= 0.5f; };
    const float due = 5.5f / (2.0f * m);
    engine->Advance(due - 0.05f);
    EXPECT_FALSE(reached()) << Z();
    engine->Advance(0.1f);
    EXPECT_TRUE(reached()) << Z();
    // In the machine's frame: its position moves the segment along.
    EXPECT_NEAR(segment->transform.position().x, 100.0f, 1e-4f);
    EXPECT_NEAR(segment->transform.position().y, 2.0f, 1e-4f);
  }
}

TEST_F(AnimatorTest, ItStopsAtEitherEndAndANegativeMultiplierRunsItBack) {
  Make();
  anim->SetFloat("multiplier", 3.0f);
  engine->Advance(4.0f);  // 24 m asked of a 10 m path
  EXPECT_FLOAT_EQ(Z(), 10.0f);
  EXPECT_NEAR(segment->transform.localEulerAngles().y, 90.0f, 1e-3f);
  anim->SetFloat("multiplier", -1.0f);
  engine->Advance(1.0f);
  EXPECT_NEAR(Z(), 8.0f, 0.05f);
  engine->Advance(10.0f);
  EXPECT_FLOAT_EQ(Z(), 0.0f);
  EXPECT_NEAR(segment->transform.localEulerAngles().y, 0.0f, 1e-3f);
  anim->SetFloat("multiplier", std::nanf(""));  // taken as 0: it stays
  EXPECT_EQ(anim->GetFloat("multiplier"), 0.0f);
  engine->Advance(1.0f);
  EXPECT_FLOAT_EQ(Z(), 0.0f);
}

TEST_F(AnimatorTest, NothingMovesWhileDisabledOrInactiveOrAtTimeScaleZero) {
  struct Case {
    const char* name;
    void (*off)(AnimatorTest&);
    void (*on)(AnimatorTest&);
  };
  const Case cases[] = {
      {"disabled", [](AnimatorTest& t) { t.anim->SetEnabled(false); },
       [](AnimatorTest& t) { t.anim->SetEnabled(true); }},
      {"inactive", [](AnimatorTest& t) { t.machine->SetActive(false); },
       [](AnimatorTest& t) { t.machine->SetActive(true); }},
      {"time scale 0", [](AnimatorTest&) { eng::Time::SetTimeScale(0.0f); },
       [](AnimatorTest&) { eng::Time::SetTimeScale(1.0f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make();
    anim->SetFloat("multiplier", 1.0f);
    engine->Advance(1.0f);
    const float z = Z();
    ASSERT_NEAR(z, 2.0f, 0.05f);
    c.off(*this);
    anim->SetFloat("multiplier", 2.0f);  // parameters are taken while off
    engine->Advance(2.0f, /*realTime=*/true);
    EXPECT_FLOAT_EQ(Z(), z);
    c.on(*this);
    engine->Advance(0.5f);  // on from where it stopped, at the new multiplier
    EXPECT_NEAR(Z(), z + 2.0f, 0.1f);
  }
}

TEST_F(AnimatorTest, ATriggerRunsItsClipOnceAndHoldsTheLastPose) {
  Boot();
  auto* walker = GameObject::Create("Pedestrian");
  walker->transform.localPosition = {5, 0, 5};
  auto* anim = walker->AddComponent<Animator>();
  Animator::Clip dead =
      Animator::Between("Dead", {0.0f, {5, 0, 5}, {0, 0, 0}}, {0.0f, {5, 0, 5}, {-90, 0, 0}}, 1.0f);
  dead.trigger = "dead";
  anim->AddClip(dead);
  Frames(1);
  engine->Advance(2.0f);
  EXPECT_NEAR(walker->transform.localEulerAngles().x, 0.0f, 1e-3f);  // not before its trigger

  anim->SetTrigger("dead");
  EXPECT_TRUE(anim->IsTriggerSet("dead"));
  Frames(1);
  EXPECT_FALSE(anim->IsTriggerSet("dead"));  // used up when the clip starts
  ASSERT_TRUE(anim->FindClip("Dead")->playing);
  anim->SetTrigger("dead");  // while it plays: dropped, no restart
  engine->Advance(0.4f);
  // 25 frames of 1/60 s: -37.5 degrees, read as 0..360.
  EXPECT_NEAR(walker->transform.localEulerAngles().x, 322.5f, 0.5f);
  engine->Advance(0.7f);
  EXPECT_NEAR(walker->transform.localEulerAngles().x, 270.0f, 1e-2f);
  EXPECT_TRUE(anim->FindClip("Dead")->played);
  EXPECT_FALSE(anim->FindClip("Dead")->playing);
  EXPECT_FALSE(anim->IsTriggerSet("dead"));
  // Left alone after its end: it does not pull the body back each frame.
  walker->transform.localPosition = {7, 0, 7};
  engine->Advance(1.0f);
  EXPECT_EQ(walker->transform.localPosition, glm::vec3(7, 0, 7));

  // A trigger reset before the next update starts nothing.
  anim->FindClip("Dead")->played = false;
  anim->SetTrigger("dead");
  anim->ResetTrigger("dead");
  engine->Advance(0.5f);
  EXPECT_FALSE(anim->FindClip("Dead")->playing);
}

TEST_F(AnimatorTest, UnknownParametersReadAsZeroAndBoolsAreKept) {
  Boot();
  auto* anim = GameObject::Create("A")->AddComponent<Animator>();
  EXPECT_EQ(anim->GetFloat("nothing"), 0.0f);
  EXPECT_FALSE(anim->GetBool("nothing"));
  EXPECT_FALSE(anim->IsTriggerSet("nothing"));
  anim->SetBool("open", true);
  EXPECT_TRUE(anim->GetBool("open"));
  anim->SetBool("open", false);
  EXPECT_FALSE(anim->GetBool("open"));
  EXPECT_EQ(anim->FindClip("none"), nullptr);
}

}  // namespace
