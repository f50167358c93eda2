// Tweens: game and real time, easing, delay, backwards, stop, loops, and dying with the target.
#include <gtest/gtest.h>

#include <memory>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/time.h"
#include "engine/tween.h"
#include "engine/ui.h"

namespace {

using eng::Ease;
using eng::GameObject;
using eng::Tween;

struct TweenTest : ::testing::Test {
  eng::Engine engine;
  GameObject* go = GameObject::Create("Bar");
  eng::Image* bar = go->AddComponent<eng::Image>();
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Step(1.0f / 60.0f);
  }
};

TEST(TweenEase, CurvesRunFromZeroToOneWithTheirShapes) {
  const Ease all[] = {Ease::Linear,    Ease::InQuad,    Ease::OutQuad,    Ease::InOutQuad,
                      Ease::InCubic,   Ease::OutCubic,  Ease::InOutCubic, Ease::InSine,
                      Ease::OutSine,   Ease::InOutSine, Ease::InBack,     Ease::OutBack,
                      Ease::InOutBack, Ease::OutBounce, Ease::OutElastic};
  for (Ease e : all) {
    SCOPED_TRACE(static_cast<int>(e));
    EXPECT_NEAR(eng::Evaluate(e, 0.0f), 0.0f, 1e-5f);
    EXPECT_NEAR(eng::Evaluate(e, 1.0f), 1.0f, 1e-5f);
    EXPECT_NEAR(eng::Evaluate(e, 2.0f), 1.0f, 1e-5f);  // clamped
  }
  EXPECT_FLOAT_EQ(eng::Evaluate(Ease::Linear, 0.3f), 0.3f);
  EXPECT_FLOAT_EQ(eng::Evaluate(Ease::InQuad, 0.5f), 0.25f);
  EXPECT_FLOAT_EQ(eng::Evaluate(Ease::OutQuad, 0.5f), 0.75f);
  EXPECT_FLOAT_EQ(eng::Evaluate(Ease::InOutQuad, 0.5f), 0.5f);
  EXPECT_GT(eng::Evaluate(Ease::OutBack, 0.7f), 1.0f);  // overshoots
  EXPECT_LT(eng::Evaluate(Ease::InBack, 0.2f), 0.0f);
}

TEST_F(TweenTest, FillRunsItsDurationThenCompletesOnceAndDies) {
  bar->fillAmount = 0.0f;
  int done = 0;
  Tween t = Tween::Fill(bar, 1.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++done; });
  EXPECT_EQ(bar->fillAmount, 0.0f);
  Frames(30);
  EXPECT_NEAR(bar->fillAmount, 0.5f, 1e-3f);
  EXPECT_TRUE(t.IsPlaying());
  Frames(31);
  EXPECT_EQ(bar->fillAmount, 1.0f);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(t.IsAlive());
  EXPECT_EQ(Tween::ActiveCount(), 0);
  t.PlayBackwards();  // a dead handle does nothing
  Frames(5);
  EXPECT_EQ(bar->fillAmount, 1.0f);
}

TEST_F(TweenTest, AtTimeScaleZeroAGameTweenWaitsAndARealTweenRuns) {
  auto* group = go->AddComponent<eng::CanvasGroup>();
  group->alpha = 0.0f;
  bar->fillAmount = 0.0f;
  Tween game = Tween::Fill(bar, 1.0f, 0.5f).SetEase(Ease::Linear);
  Tween real = Tween::Fade(group, 1.0f, 0.5f).SetEase(Ease::Linear).SetRealTime();
  eng::Time::SetTimeScale(0.0f);
  engine.Advance(0.25f, /*realTime=*/true);
  EXPECT_EQ(bar->fillAmount, 0.0f);
  EXPECT_NEAR(group->alpha, 0.5f, 1e-3f);
  engine.Advance(0.5f, true);
  EXPECT_EQ(group->alpha, 1.0f);
  EXPECT_FALSE(real.IsAlive());
  EXPECT_TRUE(game.IsAlive());
  eng::Time::SetTimeScale(1.0f);
  engine.Advance(0.5f);
  EXPECT_EQ(bar->fillAmount, 1.0f);
}

TEST_F(TweenTest, DelayHoldsTheStartValueReadWhenTheTweenFirstRuns) {
  auto* rt = go->AddComponent<eng::RectTransform>();
  rt->anchoredPosition = {0, 0};
  Tween::Move(rt, {100, 0}, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f);
  Frames(1);
  rt->anchoredPosition = {50, 0};  // moved during the delay: the tween starts from here
  Frames(29);
  EXPECT_NEAR(rt->anchoredPosition.x, 50.0f, 1e-3f);
  Frames(30);
  EXPECT_NEAR(rt->anchoredPosition.x, 75.0f, 0.5f);
  Frames(31);
  EXPECT_EQ(rt->anchoredPosition, glm::vec2(100, 0));
}

TEST_F(TweenTest, PlayBackwardsRunsToTheStartAndRewinds) {
  go->transform.localScale = glm::vec3(1.0f);
  int completes = 0, rewinds = 0;
  Tween pop = Tween::Scale(go, 2.0f, 0.5f)
                  .From(0.0f)
                  .SetEase(Ease::OutBack)
                  .SetRealTime()
                  .SetAutoKill(false)
                  .OnComplete([&] { ++completes; })
                  .OnRewind([&] { ++rewinds; });
  EXPECT_EQ(go->transform.localScale, glm::vec3(0.0f));  // From shows at once
  Frames(31);
  EXPECT_EQ(go->transform.localScale, glm::vec3(2.0f));
  EXPECT_EQ(completes, 1);
  EXPECT_TRUE(pop.IsAlive());  // kept for closing
  EXPECT_FALSE(pop.IsPlaying());
  pop.PlayBackwards();
  EXPECT_TRUE(pop.IsBackwards());
  Frames(15);
  EXPECT_NEAR(go->transform.localScale.x, 2.0f * eng::Evaluate(Ease::OutBack, 0.5f), 1e-2f);
  Frames(16);
  EXPECT_EQ(go->transform.localScale, glm::vec3(0.0f));
  EXPECT_EQ(rewinds, 1);
  EXPECT_EQ(completes, 1);
  // Asked to rewind while at the start: the callback still comes, at the next update.
  pop.PlayBackwards();
  Frames(1);
  EXPECT_EQ(rewinds, 2);
}

TEST_F(TweenTest, StopLeavesTheValueAndStopCompleteJumpsToTheEnd) {
  bar->fillAmount = 0.0f;
  int done = 0;
  Tween a = Tween::Fill(bar, 1.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++done; });
  Frames(30);
  a.Stop();
  float held = bar->fillAmount;
  Frames(60);
  EXPECT_EQ(bar->fillAmount, held);
  EXPECT_EQ(done, 0);
  EXPECT_FALSE(a.IsAlive());

  Tween b = Tween::Fill(bar, 0.2f, 1.0f).OnComplete([&] { ++done; });
  Frames(10);
  b.Stop(/*complete=*/true);
  EXPECT_EQ(bar->fillAmount, 0.2f);
  EXPECT_EQ(done, 1);
  b.Stop(true);  // already gone
  EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, ATweenDiesSilentlyWithItsTarget) {
  auto* other = GameObject::Create("Coins");
  int done = 0, sets = 0;
  Tween::Fill(bar, 1.0f, 1.0f).OnComplete([&] { ++done; });
  Tween::Scale(go, 3.0f, 1.0f).OnComplete([&] { ++done; });
  Tween::Float(other->AddComponent<eng::CanvasGroup>(), 0, 500, 1.0f, [&](float) {
    ++sets;
  }).OnComplete([&] { ++done; });
  Tween::Delay(nullptr, 0.1f).OnComplete([&] { ++done; });  // no owner: runs to its end
  Frames(10);
  EXPECT_EQ(Tween::ActiveCount(), 3);
  GameObject::Destroy(go);  // marked now, freed at the end of the frame
  GameObject::Destroy(other);
  int setsBefore = sets;
  Frames(120);
  EXPECT_EQ(sets, setsBefore);
  EXPECT_EQ(done, 1);  // only the delay
  EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, LoopsRestartOrPingPongAndRelativeMovesAddToTheStart) {
  go->transform.localPosition = {1, 2, 3};
  Tween::MoveLocal(go, {10, 0, 0}, 0.5f).SetEase(Ease::Linear).SetRelative();
  bar->fillAmount = 0.0f;
  int done = 0;
  Tween::Fill(bar, 1.0f, 0.25f)
      .SetEase(Ease::Linear)
      .SetLoops(2, eng::LoopType::PingPong)
      .OnComplete([&] { ++done; });
  Frames(15);  // the end of the first loop
  EXPECT_NEAR(bar->fillAmount, 1.0f, 1e-3f);
  Frames(8);
  EXPECT_NEAR(bar->fillAmount, 0.5f, 0.05f);  // on the way back
  Frames(10);
  EXPECT_EQ(bar->fillAmount, 0.0f);
  EXPECT_EQ(done, 1);
  EXPECT_NEAR(go->transform.localPosition.x, 11.0f, 1e-4f);
  EXPECT_EQ(go->transform.localPosition.y, 2.0f);

  Tween forever = Tween::Fill(bar, 1.0f, 0.1f).SetLoops(-1);
  Frames(600);
  EXPECT_TRUE(forever.IsPlaying());
  Tween::StopAll(bar);
  EXPECT_FALSE(forever.IsAlive());
}

// Tweens made inside Update start at the next frame, like those made between frames.
class Starter : public eng::Behaviour {
 public:
  eng::Image* img = nullptr;
  bool made = false;

 protected:
  void Update() override {
    if (made) return;
    made = true;
    Tween::Fill(img, 1.0f, 1.0f / 60.0f).SetEase(Ease::Linear);
  }
};

TEST_F(TweenTest, ATweenMadeDuringUpdateFirstMovesNextFrame) {
  bar->fillAmount = 0.0f;
  go->AddComponent<Starter>()->img = bar;
  Frames(1);
  EXPECT_EQ(bar->fillAmount, 0.0f);
  Frames(1);
  EXPECT_EQ(bar->fillAmount, 1.0f);
}

TEST(TweenNoEngine, MakersGiveEmptyHandles) {
  Tween t = Tween::Float(nullptr, 0, 1, 1, [](float) {});
  EXPECT_FALSE(t.IsAlive());
  t.SetEase(Ease::Linear).PlayForward().Stop();
  EXPECT_EQ(Tween::ActiveCount(), 0);
}

}  // namespace
