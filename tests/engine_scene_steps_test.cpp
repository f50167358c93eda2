// Scene build steps: a background load spreads them over frames and its progress follows the
// work done; a load at once runs them all before the scene wakes; a failing step is skipped.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine_test_support.h"

namespace {

using eng::GameObject;
using eng::SceneManager;
using enginetest::Probe;

class SceneStepsTest : public enginetest::EngineFixture {
 protected:
  std::string Active() const {
    auto* s = SceneManager::GetActiveScene();
    return s ? s->name() : "";
  }
  // Scene "Staged": the builder makes one object, then steps of the given weights make one each.
  void Staged(int index, std::vector<float> weights) {
    SceneManager::Register(index, "Staged", [this, weights](eng::Scene& s) {
      s.CreateObject("Root")->AddComponent<Probe>("Root");
      for (size_t i = 0; i < weights.size(); ++i)
        s.AddBuildStep(
            [this, i](eng::Scene& sc) {
              stepsRun.push_back(static_cast<int>(i));
              sc.CreateObject("Step" + std::to_string(i))
                  ->AddComponent<Probe>("S" + std::to_string(i));
            },
            weights[i]);
    });
  }
  std::vector<int> stepsRun;
};

TEST_F(SceneStepsTest, ABackgroundLoadRunsOneStepAFrameAndItsProgressFollowsTheWork) {
  SceneManager::Register(1, "Old",
                         [](eng::Scene& s) { s.CreateObject("Old")->AddComponent<Probe>("Old"); });
  // The builder counts 1; the steps 1, 2 and 1: 5 in all.
  Staged(2, {1.0f, 2.0f, 1.0f});
  Boot();
  SceneManager::LoadScene(1);
  Frames(1);
  auto op = SceneManager::LoadSceneAsync(2);
  ASSERT_TRUE(op);
  op->allowSceneActivation = false;
  std::vector<float> seen;
  for (int i = 0; i < 5; ++i) {
    Frames(1);
    seen.push_back(op->progress);
  }
  // builder 1/5, +1 = 2/5, +2 = 4/5, +1 = 5/5; then it waits at 0.9 for activation.
  const std::vector<float> want = {0.9f * 0.2f, 0.9f * 0.4f, 0.9f * 0.8f, 0.9f, 0.9f};
  ASSERT_EQ(seen.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(seen[i], want[i], 1e-5f) << "frame " << i;
  EXPECT_EQ(stepsRun, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Active(), "Old");
  EXPECT_EQ(Count("Root.Awake"), 0);  // nothing of the new scene wakes before activation
  EXPECT_EQ(Count("S2.Awake"), 0);
  op->allowSceneActivation = true;
  Frames(1);
  EXPECT_TRUE(op->isDone);
  EXPECT_FLOAT_EQ(op->progress, 1.0f);
  EXPECT_EQ(Active(), "Staged");
  // Every object of the steps wakes with the builder's, before any of them starts.
  EXPECT_EQ(Count("S0.Awake") + Count("S1.Awake") + Count("S2.Awake"), 3);
  Frames(1);
  ASSERT_GE(IndexOf("Root.Start"), 0);
  EXPECT_LT(IndexOf("S2.Awake"), IndexOf("Root.Start"));
}

TEST_F(SceneStepsTest, ALoadAtOnceRunsEveryStepBeforeTheSceneWakes) {
  Staged(2, {1.0f, 1.0f, 1.0f});
  Boot();
  SceneManager::LoadScene(2);
  Frames(1);
  EXPECT_EQ(Active(), "Staged");
  EXPECT_EQ(stepsRun, (std::vector<int>{0, 1, 2}));
  EXPECT_NE(GameObject::Find("Step2"), nullptr);
  EXPECT_EQ(SceneManager::GetActiveScene()->pendingBuildSteps(), 0u);
  EXPECT_FLOAT_EQ(SceneManager::GetActiveScene()->buildProgress(), 1.0f);
}

TEST_F(SceneStepsTest, AStepMayAddStepsAndTheProgressNeverGoesBack) {
  SceneManager::Register(1, "Old", [](eng::Scene& s) { s.CreateObject("Old"); });
  SceneManager::Register(2, "Growing", [](eng::Scene& s) {
    s.AddBuildStep([](eng::Scene& sc) {
      // Found more work: three more steps (the share done would fall from 2/2 to 2/5).
      for (int i = 0; i < 3; ++i) sc.AddBuildStep([](eng::Scene& x) { x.CreateObject("More"); });
    });
  });
  Boot();
  SceneManager::LoadScene(1);
  Frames(1);
  auto op = SceneManager::LoadSceneAsync(2);
  float last = 0.0f;
  int frames = 0;
  while (!op->isDone && frames < 20) {
    Frames(1);
    ++frames;
    EXPECT_GE(op->progress, last) << "frame " << frames;
    last = op->progress;
  }
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(Active(), "Growing");
  // The builder, four steps (one a frame), then the activation frame.
  EXPECT_EQ(frames, 6);
}

TEST_F(SceneStepsTest, AFailingStepIsLoggedAndTheLoadGoesOn) {
  SceneManager::Register(2, "Faulty", [](eng::Scene& s) {
    s.AddBuildStep([](eng::Scene&) { throw std::runtime_error("no such file"); });
    s.AddBuildStep([](eng::Scene& sc) { sc.CreateObject("After"); });
    // Weights that are not a positive number count as 1.
    s.AddBuildStep([](eng::Scene& sc) { sc.CreateObject("Odd"); }, -3.0f);
    s.AddBuildStep({});  // an empty step is ignored
  });
  Boot();
  eng::Log::ClearRecent();
  auto op = SceneManager::LoadSceneAsync(2);
  for (int i = 0; i < 8 && !op->isDone; ++i) Frames(1);
  EXPECT_TRUE(op->isDone);
  EXPECT_TRUE(eng::Log::RecentContains("no such file"));
  EXPECT_TRUE(eng::Log::RecentContains("Faulty"));
  EXPECT_NE(GameObject::Find("After"), nullptr);
  EXPECT_NE(GameObject::Find("Odd"), nullptr);
  EXPECT_FLOAT_EQ(SceneManager::GetActiveScene()->buildProgress(), 1.0f);
}

}  // namespace
