#pragma once
// A running engine and a behaviour that records its lifecycle calls, for the engine's own tests.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/engine_internal.h"
#include "engine/game_object.h"
#include "engine/scene.h"

namespace enginetest {

// Every Probe writes "id.Hook" here while a fixture runs.
inline std::vector<std::string>* g_calls = nullptr;

// Records its lifecycle calls; each hook can also run a test's action.
class Probe : public eng::Behaviour {
 public:
  using Hook = std::function<void(Probe&)>;
  explicit Probe(std::string id = "p") : id(std::move(id)) {}
  std::string id;
  int updates = 0, lateUpdates = 0, fixedUpdates = 0;
  Hook onAwake, onEnable, onStart, onUpdate, onDisable, onDestroy;

 protected:
  void Awake() override { Rec("Awake", onAwake); }
  void OnEnable() override { Rec("OnEnable", onEnable); }
  void Start() override { Rec("Start", onStart); }
  void Update() override {
    ++updates;
    Rec("Update", onUpdate);
  }
  void LateUpdate() override { ++lateUpdates; }
  void FixedUpdate() override { ++fixedUpdates; }
  void OnDisable() override { Rec("OnDisable", onDisable); }
  void OnDestroy() override { Rec("OnDestroy", onDestroy); }

 private:
  void Rec(const char* what, const Hook& hook) {
    if (g_calls) g_calls->push_back(id + "." + what);
    if (hook) {
      Hook h = hook;  // the hook may replace itself
      h(*this);
    }
  }
};

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls = &calls;
    eng::SceneManager::ClearRegistry();
  }
  void TearDown() override {
    engine.reset();
    g_calls = nullptr;
    eng::SceneManager::ClearRegistry();
  }
  void Boot(eng::EngineOptions options = {}) {
    engine.reset();  // one engine at a time
    engine = std::make_unique<eng::Engine>(std::move(options));
  }
  // Routines the engine still holds (every one of them has a live owner).
  size_t RoutineCount() const { return engine->routineCount(); }
  void Frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) engine->Step(dt);
  }
  // The calls recorded so far that are not updates, for comparing sequences.
  std::vector<std::string> Hooks() const {
    std::vector<std::string> out;
    for (auto& c : calls)
      if (c.find(".Update") == std::string::npos) out.push_back(c);
    return out;
  }
  int Count(const std::string& call) const {
    int n = 0;
    for (auto& c : calls) n += c == call;
    return n;
  }
  int IndexOf(const std::string& call) const {
    for (size_t i = 0; i < calls.size(); ++i)
      if (calls[i] == call) return static_cast<int>(i);
    return -1;
  }
  std::vector<std::string> calls;
  std::unique_ptr<eng::Engine> engine;
};

}  // namespace enginetest
