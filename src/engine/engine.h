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
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/input.h"
#include "engine/prefs.h"

namespace eng {

class Engine;
class Scene;

// A subsystem that takes part in the frame (physics, UI, tweens, audio ...). The engine makes one
// of each from the list it is given (EngineOptions::systems), and runs each phase's hooks in the
// order of that list.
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

// Makes one subsystem for a new engine.
using SystemFactory = std::unique_ptr<EngineSystem> (*)(Engine&);
using SystemList = std::vector<SystemFactory>;

// The factory for a subsystem type whose constructor takes the engine.
template <class T>
std::unique_ptr<EngineSystem> MakeSystem(Engine& e) {
  return std::make_unique<T>(e);
}

struct EngineOptions {
  std::unique_ptr<PrefsBackend> prefsBackend;  // null: memory only
  float fixedDeltaTime = 1.0f / 60.0f;
  float maximumDeltaTime = 1.0f / 3.0f;
  bool headless = true;
  std::string dataDir;  // where the game's files go (the store, the event file ...)
  // The subsystems in frame order. Unset: the process's default list (SetDefaultSystems), which
  // is empty until a program installs one (the game's list is in app/wiring.h).
  std::optional<SystemList> systems;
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
  // Advance stops after this many frames whatever is left (an hour at 60 a second), and then
  // returns more than this.
  static constexpr int kMaxAdvanceFrames = 60 * 60 * 60;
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
  // The list an engine uses when its options name none (tests and tools that make an Engine
  // directly install the game's list once at start).
  static void SetDefaultSystems(SystemList systems);

  // Frame state for the physics system's interpolation: the game time held back for the next
  // fixed step, and this frame's game delta.
  double fixedAccumulator() const;
  float frameDeltaTime() const;
  // Routines alive now (tests check that none leak).
  size_t routineCount() const;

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

  struct Internals;  // clock, scenes, schedulers: see engine_internal.h

 private:
  friend class Lifecycle;  // the engine's own lifecycle rules work on the internals
  Internals& internals() { return *in_; }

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

}  // namespace eng
