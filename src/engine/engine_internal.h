#pragma once
// The engine's private state, shared by the engine's own .cpp files only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/routine.h"
#include "engine/scene.h"

namespace eng {

struct InvokeRec {
  Component* owner = nullptr;
  std::weak_ptr<char> alive;
  std::string name;
  std::function<void()> fn;  // empty: call the owner's operation `name`
  double due = 0.0;
  float rate = -1.0f;     // < 0: once
  bool realTime = false;  // `due` is on the real clock, which runs at time scale 0
  uint64_t seq = 0;
  bool cancelled = false;
};

struct RoutineRec {
  RoutineId id = 0;
  Routine::Handle h;
  Component* owner = nullptr;  // the component it was started on
  std::weak_ptr<char> ownerAlive;
  Component* self = nullptr;  // the component whose member routine it is, if another one
  std::weak_ptr<char> selfAlive;
  RoutineId parent = 0;
  int waitFrame = 0;
  bool waitSetInEndPhase = false;
  bool running = false;
  bool stopRequested = false;
};

struct PendingLoad {
  int buildIndex = -1;
  LoadSceneMode mode = LoadSceneMode::Single;
  std::shared_ptr<AsyncOperation> op;  // null: a plain load
  std::unique_ptr<Scene> built;        // built, waiting for activation
  int builtFrame = -1;
};

struct Engine::Internals {
  // clock
  double time = 0.0, unscaledTime = 0.0, fixedAccumulator = 0.0;
  float deltaTime = 0.0f, unscaledDeltaTime = 0.0f, timeScale = 1.0f;
  int frameCount = 0;
  bool inEndPhase = false;
  bool inFixedStep = false;  // Time::deltaTime answers the fixed step inside FixedUpdate

  // scenes
  std::vector<std::unique_ptr<Scene>> scenes;  // loaded; [0] is the persistent scene
  Scene* active = nullptr;
  Scene* building = nullptr;
  std::vector<PendingLoad> pending;
  std::vector<Scene*> unloads;  // asked for during the frame, done at its end

  // components
  std::vector<Component*> live;
  bool liveDirty = false;
  std::vector<Ref<Component>> startQueue;

  // schedulers
  std::vector<InvokeRec> invokes;
  uint64_t invokeSeq = 0;
  std::map<RoutineId, std::unique_ptr<RoutineRec>> routines;
  std::map<void*, RoutineId> routineByHandle;
  RoutineId nextRoutine = 1;

  // deferred destroys
  std::vector<std::pair<GameObject*, std::weak_ptr<char>>> destroyObjects;
  std::vector<std::pair<Component*, std::weak_ptr<char>>> destroyComponents;
};

// The lifecycle rules, used by GameObject, Component, SceneManager and Engine.
class Lifecycle {
 public:
  // Inline: the clock's getters (Time::deltaTime ...) go through it from every behaviour.
  static Engine::Internals* In() {
    Engine* e = Engine::Current();
    return e ? &e->internals() : nullptr;
  }
  static void Activate(GameObject* go);
  // `teardown`: the object is going (destroy, unload), so nothing may switch it back on midway.
  static void Deactivate(GameObject* go, bool teardown = false);
  static void MarkDestroyed(GameObject* go);
  static void EnableComponent(Component* c);
  static void DisableComponent(Component* c);
  static void AwakeComponent(Component* c);
  static void ActivateScene(Scene& s);
  // A scene's build: the builder (BuildScene), then its build steps one call each.
  static std::unique_ptr<Scene> BuildScene(Engine::Internals& in, int index);
  static bool RunBuildStep(Scene& scene);
  static void DestroyNow(GameObject* go);
  static void DestroyComponentNow(Component* c);
  static void UnloadScene(Scene& s);
  static void StopRoutinesOf(Component* c);
  // Also the routines written on `c` but started on another component: their frames use it.
  static void StopRoutinesUsing(Component* c);
  static bool RoutineOwnerGone(const RoutineRec& r);
  static void CancelInvokesOf(Component* c);
  static void RemoveObjectFromScene(GameObject* go);
  static void AddObjectToScene(Scene& s, std::unique_ptr<GameObject> go);
  static std::unique_ptr<GameObject> TakeObject(GameObject* go);
  static void ResumeRoutine(RoutineRec& r);
  static RoutineId StartRoutine(Component* owner, Routine::Handle h, RoutineId parent);
  static void StopRoutine(RoutineId id);
  static void CompactLive();
  static void TickScenes();
};

}  // namespace eng
