// The puzzle interface's tween component (UIAnimation) and the screen-fit utilities.
#include <gtest/gtest.h>

#include <cfenv>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "puzzle/game/screen_fit.h"
#include "puzzle/game/ui_animation.h"

namespace {

using eng::GameObject;

// Members are built in the order they are declared, so the engine has to stay first: the panel and
// its RectTransform are created inside it.
struct UIAnimationTest : ::testing::Test {
  eng::Engine engine;
  GameObject* go = GameObject::Create("Panel");
  eng::RectTransform* rt = go->AddComponent<eng::RectTransform>();
  // Each frame is a fixed 1/60 s, so 6 frames are 0.1 s and the expected values below can be
  // worked out exactly.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Step(1.0f / 60.0f);
  }
};

// The value functions need no object, no engine and no Play: they depend only on the fields set
// here and the time passed in.
TEST(UIAnimationEase, StylesShapeTheFraction) {
  UIAnimation a;
  a.duration = 0.3f;
  a.fromValue = 1.0f;
  a.toValue = 0.0f;
  struct Case {
    UIAnimation::Style style;
    float tau, value;
  } cases[] = {
      {UIAnimation::Style::EaseOut, 0.15f, 0.125f},  // 1 - (1 - 0.5)^3 of the way
      {UIAnimation::Style::EaseIn, 0.15f, 0.875f},  {UIAnimation::Style::Linear, 0.15f, 0.5f},
      {UIAnimation::Style::Linear, 0.6f, 0.0f},  // past the end: the end value
      {UIAnimation::Style::Linear, 0.0f, 1.0f},
  };
  for (auto& c : cases) {
    a.style = c.style;
    EXPECT_NEAR(a.ValueAt(c.tau), c.value, 1e-5f) << static_cast<int>(c.style) << " " << c.tau;
  }
  a.style = UIAnimation::Style::Custom;
  a.animationCurve = AnimationCurve({{0.0f, 0.0f}, {0.5f, 2.0f}, {1.0f, 1.0f}});
  EXPECT_NEAR(a.ValueAt(0.075f), 0.0f, 1e-5f);  // curve 1 at t 0.25: from 1 to 0 fully
  // Colours clamp the eased fraction to [0, 1].
  a.fromColor = {0, 0, 0, 0};
  a.toColor = {1, 1, 1, 1};
  // At 0.15 of 0.3 s the curve stands at 2, which is clamped to 1 and gives the end colour.
  // Numbers are not clamped this way, so a curve above 1 can overshoot.
  EXPECT_EQ(a.ColorAt(0.15f), glm::vec4(1.0f));
  // With no duration there is no fraction to compute, and the animation counts as complete at time
  // 0.
  a.duration = 0.0f;
  EXPECT_EQ(a.EasedAt(0.0f), 1.0f);
}

TEST_F(UIAnimationTest, AnAlphaFadeRunsOnTheObjectsCanvasGroup) {
  // The group is there before the animation, so the fade has to use it and leave it in place.
  auto* group = go->AddComponent<eng::CanvasGroup>();
  UIAnimation* a = UIAnimation::Alpha(go, 1.0f, 0.0f, 0.3f);
  a->style = UIAnimation::Style::EaseOut;
  a->startOnFirstFrame = true;
  int finished = 0;
  bool removed = false;
  a->OnAnimationFinished = [&, a](GameObject* g) {
    // A call with the wrong object adds 100, so the later check for 1 proves both a single call
    // and the right object.
    finished += g == go ? 1 : 100;
    // The component is already marked as destroyed when the callback runs, so a callback must not
    // start it again.
    removed = a->isDestroyed;
  };
  a->Play();
  EXPECT_EQ(group->alpha, 1.0f);
  // Half the duration eases to 1 - 0.5^3 = 0.875 of the way, which leaves an alpha of 0.125.
  Frames(9);  // 0.15 s
  EXPECT_NEAR(group->alpha, 0.125f, 1e-3f);
  // 19 frames are about 0.317 s, just past the 0.3 s duration.
  Frames(10);
  EXPECT_EQ(group->alpha, 0.0f);
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(removed);
  // Removal is deferred: the flag is set at the finish, and GetComponent stops finding the
  // component a frame later.
  Frames(1);
  EXPECT_EQ(go->GetComponent<UIAnimation>(), nullptr);
  EXPECT_EQ(go->GetComponent<eng::CanvasGroup>(), group);  // not the animation's to remove
}

TEST_F(UIAnimationTest, AnAddedCanvasGroupLetsTouchesThroughAndGoesWithTheAnimation) {
  UIAnimation* a = UIAnimation::Alpha(go, 0.0f, 1.0f, 0.1f);
  // The panel has no CanvasGroup, so Play adds one and notes that in canvasGroupAdded. That note
  // decides whether the group goes away with the animation.
  a->Play();
  auto* group = go->GetComponent<eng::CanvasGroup>();
  ASSERT_NE(group, nullptr);
  EXPECT_FALSE(group->blocksRaycasts);
  EXPECT_TRUE(a->canvasGroupAdded);
  Frames(8);
  EXPECT_EQ(go->GetComponent<eng::CanvasGroup>(), nullptr);
}

TEST_F(UIAnimationTest, AReverseLoopRunsBackAndForthWithoutEnd) {
  UIAnimation* a = UIAnimation::ScaleX(rt, 1.0f, 1.2f, 0.2f);
  a->loopType = UIAnimation::LoopType::Reverse;
  a->Play();
  // Both start outside the possible range, so the first sample replaces them.
  float lo = 9.0f, hi = -9.0f;
  int turns = 0;
  float last = go->transform.localScale.x, dir = 0.0f;
  for (int i = 0; i < 180; ++i) {
    Frames(1);
    float v = go->transform.localScale.x;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    float d = v - last;
    // A turn is a change of sign between two movements. Frames without movement are passed over
    // and leave the last direction as it was.
    if (d != 0.0f && dir != 0.0f && (d > 0) != (dir > 0)) ++turns;
    if (d != 0.0f) dir = d;
    last = v;
  }
  EXPECT_NEAR(hi, 1.2f, 1e-4f);
  EXPECT_LT(lo, 1.02f);
  EXPECT_GE(lo, 1.0f - 1e-4f);
  // Three seconds hold 15 legs, so 10 turns leave some slack for frames lost at the ends.
  EXPECT_GE(turns, 10);  // 3 s of 0.2 s legs
  EXPECT_TRUE(a->IsPlaying());
  EXPECT_FALSE(a->isDestroyed);
}

TEST_F(UIAnimationTest, AZeroDurationJumpsToTheEndInItsFirstFrame) {
  rt->anchoredPosition = {5.0f, 7.0f};
  // This overload takes only the end value and the duration, so the start is read from the
  // property when Play is called.
  UIAnimation* a = UIAnimation::PositionX(rt, 40.0f, 0.0f);
  bool finished = false, playing = true;
  a->OnAnimationFinished = [&, a](GameObject*) {
    finished = true;
    playing = a->IsPlaying();
  };
  a->Play();
  EXPECT_EQ(a->fromValue, 5.0f);  // taken from the property
  Frames(1);
  // Only x moves; the y of 7 has to survive.
  EXPECT_EQ(rt->anchoredPosition, glm::vec2(40.0f, 7.0f));
  EXPECT_TRUE(finished);
  // The animation has already stopped when its callback runs.
  EXPECT_FALSE(playing);
}

TEST_F(UIAnimationTest, FactoriesOfOneTypeShareTheComponentUntilItIsDestroyed) {
  UIAnimation* a = UIAnimation::Width(rt, 10.0f, 20.0f, 0.1f);
  UIAnimation* b = UIAnimation::Width(rt, 30.0f, 0.1f);
  EXPECT_EQ(a, b);
  // The second call reconfigures the shared component: it has no start value, so the 10 given
  // first no longer applies.
  EXPECT_TRUE(b->useCurrentFrom);
  // Sharing goes by type, so a height animation on the same object gets its own component.
  EXPECT_NE(UIAnimation::Height(rt, 30.0f, 0.1f), a);
  a->Play();
  Frames(8);  // finished and removed
  // After the first one is removed, the factory must hand out a live component and not the
  // destroyed one.
  UIAnimation* c = UIAnimation::Width(rt, 30.0f, 0.1f);
  EXPECT_NE(c, nullptr);
  EXPECT_FALSE(c->isDestroyed);
  EXPECT_EQ(UIAnimation::GetAnimation(go, UIAnimation::Type::Width), c);
}

TEST_F(UIAnimationTest, ADelayedStartAndPlayingGroupsById) {
  UIAnimation* a = UIAnimation::ScaleY(rt, 0.0f, 1.0f, 0.1f);
  a->startDelay = 0.2f;
  a->startOnFirstFrame = true;
  a->id = "pop";
  // Both components are kept after their finish, so that DestroyAllAnimations has something to
  // remove at the end.
  a->destroyOnFinish = false;
  UIAnimation* b = UIAnimation::RotationZ(rt, 0.0f, 90.0f, 0.1f);
  b->id = "pop";
  b->destroyOnFinish = false;
  EXPECT_EQ(UIAnimation::GetAnimationsById(go, "pop").size(), 2u);
  UIAnimation::PlayAllById(go, "pop");
  // With startOnFirstFrame the start value is applied at Play, although the delay has not run out
  // and IsPlaying is still false.
  EXPECT_EQ(go->transform.localScale.y, 0.0f);  // the start value at once
  EXPECT_FALSE(a->IsPlaying());
  // After 0.1 s the rotation, which has no delay, is done while the scale still waits. At 0.2 s
  // the scale starts, and at about 0.33 s it is past its end at 0.3 s.
  Frames(6);
  EXPECT_NEAR(go->transform.localEulerAngles().z, 90.0f, 0.5f);
  Frames(6);
  EXPECT_TRUE(a->IsPlaying());
  Frames(8);
  EXPECT_EQ(go->transform.localScale.y, 1.0f);
  UIAnimation::DestroyAllAnimations(go);
  Frames(1);
  EXPECT_TRUE(go->GetComponents<UIAnimation>().empty());
}

TEST_F(UIAnimationTest, AMissingPartIsReportedAndNothingRuns) {
  // This object gets no components, so neither animation has a part to work on. Play then logs the
  // type and the object's name and does not start.
  GameObject* bare = GameObject::Create("Bare");
  eng::Log::ClearRecent();
  UIAnimation* c = UIAnimation::CreateColorAnimation(bare, false, glm::vec4(0), glm::vec4(1), 0.1f);
  c->Play();
  EXPECT_FALSE(c->IsPlaying());
  EXPECT_TRUE(eng::Log::RecentContains("[UIAnimation] Cannot play Color animation on Bare"));
  UIAnimation* p =
      UIAnimation::CreateAnimation(UIAnimation::Type::PositionY, bare, false, 0, 1, 0.1f);
  p->Play();
  EXPECT_FALSE(p->IsPlaying());
  EXPECT_TRUE(eng::Log::RecentContains("[UIAnimation] Cannot play PositionY animation on Bare"));
}

TEST(CameraSizeTest, TheBoardCameraFollowsTheScreensAspect) {
  // The aspect is height over width rounded to hundredths, and it picks the formula. 1536 x 2048
  // gives 1.33 and the 0.97 factor: 2 * 0.97 * 1.33 + 0.5 = 3.08. At 1.62 and 1.78 the factor is
  // gone, and the landscape case adds 1.1 before multiplying.
  struct Case {
    int w, h;
    float aspect, size;  // sizeCamera 2, added 0.5
  } cases[] = {
      {1080, 1920, 1.78f, 2.0f * 1.78f + 0.5f},
      {1536, 2048, 1.33f, 2.0f * 0.97f * 1.33f + 0.5f},
      {1920, 1080, 0.56f, (2.0f * 0.97f + 1.1f) * 0.56f + 0.5f},
      {1000, 1100, 1.1f, 2.0f * 1.1f + 0.5f},  // exactly 1.1: the plain size
      {800, 1300, 1.62f, 2.0f * 1.62f + 0.5f},
      {400, 450, 1.12f, 2.0f * 0.97f * 1.12f + 0.5f},   // 112.5 hundredths: down to even
      {800, 1100, 1.38f, 2.0f * 0.97f * 1.38f + 0.5f},  // 137.5 hundredths: up to even
  };
  for (auto& c : cases) {
    auto [size, a] = CameraSize::Compute(c.w, c.h, 2.0f, 0.5f);
    EXPECT_NEAR(a, c.aspect, 1e-6f) << c.w << "x" << c.h;
    EXPECT_NEAR(size, c.size, 1e-4f) << c.w << "x" << c.h;
  }
  // The rounding is done by hand: the thread's rounding mode is left as it was.
  std::fesetround(FE_DOWNWARD);
  CameraSize::Compute(400, 450, 2.0f, 0.5f);
  EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
  // The rounding mode belongs to the thread and would otherwise affect the tests that run after
  // this one.
  std::fesetround(FE_TONEAREST);
}

TEST(RatioResolutionTest, ScreenClassesByTheLongOverTheShortSide) {
  using R = RatioResolution::Resolution;
  // Orientation does not matter, as 1000 x 2000 and 2000 x 1000 agree. Equal2 needs a ratio of
  // exactly 2: 1.999 is still Normal and 2.05 is Large2. The ratios 1.33 and 1.5 are both tablets.
  struct Case {
    int w, h;
    R r;
  } cases[] = {
      {1000, 2000, R::Equal2}, {2000, 1000, R::Equal2}, {1000, 2050, R::Large2},
      {1536, 2048, R::Tablet}, {1000, 1500, R::Tablet}, {1080, 1920, R::Normal},
      {1000, 1999, R::Normal},
  };
  for (auto& c : cases)
    EXPECT_EQ(RatioResolution::GetResolution(c.w, c.h), c.r) << c.w << "x" << c.h;
}

TEST(ScreenFitTest, LayoutValuesFollowTheScreenClassAndItsChanges) {
  // The screen size is set before the engine and the components exist, so the layout starts from a
  // known class.
  eng::UI::SetScreenSize(2340, 1080);
  {
    eng::Engine engine;
    GameObject* root = GameObject::Create("Root");
    root->AddComponent<eng::Canvas>();
    auto* watcher = root->AddComponent<MultipleWindow>();
    GameObject* list = GameObject::Create("List", root);
    list->AddComponent<eng::RectTransform>();
    auto* group = list->AddComponent<eng::VerticalLayoutGroup>();
    group->spacing = 3.0f;
    auto* fit = list->AddComponent<LayoutSupportDisplay>();
    fit->layoutSupportType =
        LayoutSupportDisplay::LayoutSupportType::HorizontalOrVerticalLayoutGroup;
    // Only the tablet set gets values of its own, so the spacing of 3 must hold until the screen
    // becomes a tablet.
    fit->layoutGroupTabletRatio.useDefaultValue = false;
    fit->layoutGroupTabletRatio.spacing = 40.0f;
    fit->layoutGroupTabletRatio.left = 12.0f;
    engine.Step(1.0f / 60.0f);
    engine.Step(1.0f / 60.0f);
    EXPECT_EQ(group->spacing, 3.0f);  // 2340 x 1080 is Large2: its set keeps the defaults
    // The layout component has registered itself with the watcher, which is how it hears of a new
    // size.
    EXPECT_EQ(watcher->listenerCount(), 1u);

    // 2048 / 1536 is 1.33, a tablet, and a single frame is enough for the change to reach the
    // layout group.
    eng::UI::SetScreenSize(2048, 1536);  // a tablet
    engine.Step(1.0f / 60.0f);
    EXPECT_EQ(group->spacing, 40.0f);
    EXPECT_EQ(group->padding.x, 12.0f);
  }
  // The size lives outside the engine and outlasts the block above, so it is put back for later
  // tests.
  eng::UI::SetScreenSize(2340, 1080);
}

TEST(DestroyByTimeTest, HidesOrDestroysAfterItsTime) {
  eng::Engine engine;
  GameObject* hide = GameObject::Create("Hide");
  auto* h = hide->AddComponent<DestroyByTime>();
  h->hideObject = true;
  h->destroyTime = 0.5f;
  GameObject* gone = GameObject::Create("Gone");
  gone->AddComponent<DestroyByTime>()->destroyTime = 0.5f;
  // The reference turns false when its object is destroyed; the raw pointer could not be tested
  // after that.
  eng::Ref<GameObject> goneRef(gone);
  // The two steps bracket the time of 0.5 s: at 0.4 s nothing has happened, at 0.6 s both have
  // acted.
  engine.Advance(0.4f);
  EXPECT_TRUE(hide->activeSelf());
  EXPECT_TRUE(goneRef);
  engine.Advance(0.2f);
  EXPECT_FALSE(hide->activeSelf());
  // Hiding also resets the elapsed time. The component can still be read here because its object
  // is hidden, not destroyed.
  EXPECT_EQ(h->elapsedTime, 0.0f);
  EXPECT_FALSE(goneRef);
}

}  // namespace
