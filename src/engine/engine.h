#pragma once
// One app run of the engine: the clock, the scenes, the prefs store, input and the subsystems.
// Creating an Engine resets every static field of the game (FreshRun), so each test or play
// script starts a true fresh run in-process. Only one Engine exists at a time.
//
// Frame order (Step): input, fixed physics steps (each one: Start of components new since the
// step before, FixedUpdate, the physics step and its callbacks), Start of components new since
// the last step, Update, due invokes, resumed routines, LateUpdate, render, end-of-frame routines,
// deferred destroys, pending scene activation, prefs commit.

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/input.h"
#include "engine/prefs.h"

namespace eng {

class Engine;
class Scene;

// A subsystem that takes part in the frame (physics, UI, tweens, audio ...). Each registered
// factory makes one for every Engine.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void BeginFrame() {}             // after input is in, before fixed steps
  virtual void FixedStep(float /*dt*/) {}  // after the components' FixedUpdate
  virtual void AfterUpdate() {}            // after Update and invokes, before routines
  virtual void LateUpdate() {}             // after the components' LateUpdate
  virtual void EndFrame() {}               // after end-of-frame routines, before destroys
  virtual void SceneUnloading(Scene& /*scene*/) {}
};

struct EngineOptions {
  std::unique_ptr<PrefsBackend> prefsBackend;  // null: memory only
  float fixedDeltaTime = 1.0f / 60.0f;
  float maximumDeltaTime = 1.0f / 3.0f;
  bool headless = true;
  std::string dataDir;  // where the game's files go (the store, the event file ...)
};

class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();  // unloads every scene (OnDisable, OnDestroy) and flushes the store
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine* Current();

  // Runs one frame of `realDelta` seconds of real time.
  void Step(float realDelta);
  // Runs frames of 1/60 s until `gameSeconds` of game time (or, at time scale 0, of real time)
  // have passed, or `stop` says so. Returns the frames run.
  int Advance(float seconds, bool realTime = false, const std::function<bool()>& stop = {});
  // A hook the desktop uses to render between LateUpdate and the end-of-frame routines.
  void SetRenderHook(std::function<void()> hook) { renderHook_ = std::move(hook); }

  InputState& input() { return input_; }
  PrefsStore& prefs() { return *prefs_; }
  const EngineOptions& options() const { return options_; }
  const std::string& dataDir() const { return options_.dataDir; }
  bool headless() const { return options_.headless; }

  // The app asked to quit (Application.Quit); the front end ends the run.
  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  // Ends the run as a kill would: pending writes are lost, nothing is flushed.
  void Abandon();

  template <class T>
  T* System() const {
    auto it = systems_.find(std::type_index(typeid(T)));
    return it == systems_.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  using SystemFactory = std::function<std::unique_ptr<EngineSystem>(Engine&)>;
  // Registered once per type (from a static registrar in the subsystem's .cpp).
  static void RegisterSystem(std::type_index type, SystemFactory factory, int order = 0);

  // Frame statistics for the debug overlay.
  struct Stats {
    double logicMs = 0.0;
    int liveComponents = 0;
    int objects = 0;
  };
  const Stats& stats() const { return stats_; }

  void NotifySceneUnloading(Scene& s) {
    for (auto* sys : systemOrder_) sys->SceneUnloading(s);
  }

  struct Internals;  // clock, scenes, schedulers: see engine.cpp
  Internals& internals() { return *in_; }

 private:
  EngineOptions options_;
  std::unique_ptr<PrefsStore> prefs_;
  InputState input_;
  std::unique_ptr<Internals> in_;
  std::unordered_map<std::type_index, std::unique_ptr<EngineSystem>> systems_;
  std::vector<EngineSystem*> systemOrder_;
  std::function<void()> renderHook_;
  bool quitRequested_ = false;
  bool abandoned_ = false;
  Stats stats_;
};

// Registers a subsystem type from its .cpp:  static eng::SystemRegistrar<PhysicsSystem> reg_;
template <class T>
struct SystemRegistrar {
  explicit SystemRegistrar(int order = 0) {
    Engine::RegisterSystem(
        std::type_index(typeid(T)), [](Engine& e) { return std::make_unique<T>(e); }, order);
  }
};

}  // namespace eng
