#pragma once
// Components live on a GameObject. The engine calls the lifecycle operations below; a game
// behaviour overrides what it needs:
//   Awake      once, when the object is first active in the hierarchy
//   OnEnable   each time the component becomes active and enabled
//   Start      once, before the first FixedUpdate, physics step or Update after being enabled
//              (for a loaded scene, after every Awake and OnEnable of the scene)
//   Update / LateUpdate once per frame, FixedUpdate once per physics step
//   OnDisable  when it stops being active and enabled; OnDestroy when destroyed
//   OnTrigger* / OnCollisionEnter from physics
// Components also carry invokes (call an operation by name after a delay, or repeating; game
// time, or real time with InvokeRealtime) and routines (see routine.h).

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/object.h"
#include "engine/routine.h"
#include "engine/transform.h"

namespace eng {

class GameObject;
class Collider;

struct Collision {
  GameObject* gameObject = nullptr;  // the other object
  Collider* collider = nullptr;      // the other collider
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float impulse = 0.0f;
  const std::string& tag() const;  // the other object's tag
};

class Component : public Object {
 public:
  ~Component() override;

  GameObject* gameObject() const { return go_; }
  Transform& transform() const;
  const std::string& name() const;
  const std::string& tag() const;
  template <class T>
  T* GetComponent() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Enabled and its object active in the hierarchy.
  bool isActiveAndEnabled() const;

  // --- invokes (game time; they keep running while the component is disabled and end when it
  // is destroyed) ---
  // Calls the named operation (registered with Op) after `delay` seconds.
  void Invoke(std::string_view op, float delay);
  void InvokeRepeating(std::string_view op, float delay, float rate);
  // The same with the operation given directly; the name is kept for CancelInvoke / IsInvoking.
  void Invoke(std::string_view name, float delay, std::function<void()> fn);
  void InvokeRepeating(std::string_view name, float delay, float rate, std::function<void()> fn);
  // Once after `delay` seconds of real time, which runs on at time scale 0 (a follow-up that must
  // come while the game is paused). Cancelled and listed like the others.
  void InvokeRealtime(std::string_view name, float delay, std::function<void()> fn);
  void CancelInvoke(std::string_view name);
  void CancelInvoke();
  bool IsInvoking(std::string_view name) const;

  // Operations callable by name (Invoke, buttons routed by name, play scripts).
  void Op(std::string_view name, std::function<void()> fn);
  bool CallOp(std::string_view name);
  bool HasOp(std::string_view name) const;

  // --- routines ---
  RoutineId StartRoutine(Routine r);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

 protected:
  Component() = default;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider* /*other*/) {}
  virtual void OnTriggerStay(Collider* /*other*/) {}
  virtual void OnTriggerExit(Collider* /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*c*/) {}
  virtual void OnCollisionExit(const Collision& /*c*/) {}

 private:
  friend class GameObject;
  friend class Engine;
  friend class Lifecycle;
  friend class PhysicsSystem;

  GameObject* go_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;    // OnEnable ran and OnDisable has not yet
  int updateSlot_ = -1;  // index in the engine's list of live components
  std::unordered_map<std::string, std::function<void()>> ops_;
};

// Behaviour is the usual base for game scripts.
using Behaviour = Component;

}  // namespace eng
