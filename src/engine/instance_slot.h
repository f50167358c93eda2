#pragma once
// The type-wide "instance" of a behaviour that the rest of the game reaches by its class name:
// a static weak slot. It reads as null once its object is destroyed (directly or with its
// scene) and after a fresh run starts, so no class keeps a reset of its own for it.
//
//   class SoundManager : public eng::Behaviour {
//    public:
//     static inline eng::InstanceSlot<SoundManager> instance;
//   ...
//   if (auto* sm = SoundManager::instance.get()) sm->soundEffectPlay(sm->button);
//
// Two registration rules, one per kind of object:
// - KeepFirstAcrossLoads: the objects that live across every scene. The first copy registers
//   and moves to the persistent scene; a later copy (brought by a scene loaded again) destroys
//   its own object and is told so.
// - Register: the one-per-scene controllers. The first registers; a second live one is refused
//   with a warning and the first keeps the role. A controller whose scene went away no longer
//   counts, so the next scene's controller registers.
// - TakeLatest: helpers reached as "the most recently created one" (camera settings, the truck
//   camera changer, the paint selector): each new object takes the role.

#include <string>
#include <typeinfo>

#include "engine/fresh_run.h"
#include "engine/game_object.h"
#include "engine/object.h"

namespace eng {

namespace detail {
void WarnInstanceRefused(const std::type_info& type, const GameObject* refused,
                         const GameObject* holder);
void WarnInstanceEmpty(const std::type_info& type);
}  // namespace detail

template <class T>
class InstanceSlot {
 public:
  InstanceSlot() = default;
  InstanceSlot(const InstanceSlot&) = delete;
  InstanceSlot& operator=(const InstanceSlot&) = delete;

  // The registered object, or null when none lives in this run.
  T* get() const { return run_ == FreshRun::Run() ? ref_.get() : nullptr; }
  operator T*() const { return get(); }  // NOLINT: reads like the pointer it stands for
  T* operator->() const { return get(); }

  // get(), with a warning naming the type when it is empty: for a caller that expects the
  // controller of its scene to be there.
  T* Required() const {
    T* t = get();
    if (!t) detail::WarnInstanceEmpty(typeid(T));
    return t;
  }

  // For the objects that live across scenes; call when the object wakes (or is enabled).
  // Returns false for a later copy, whose object is destroyed.
  bool KeepFirstAcrossLoads(T* self) {
    T* cur = get();
    if (cur && cur != self) {
      GameObject::Destroy(self->gameObject());
      return false;
    }
    Set(self);
    GameObject::DontDestroyOnLoad(self->gameObject());
    return true;
  }

  // For the one-per-scene controllers; call when the object wakes. Returns false, with a
  // warning, when another live object holds the role.
  bool Register(T* self) {
    T* cur = get();
    if (cur && cur != self) {
      detail::WarnInstanceRefused(typeid(T), self->gameObject(), cur->gameObject());
      return false;
    }
    Set(self);
    return true;
  }

  // For the helpers whose newest object holds the role; call when the object wakes.
  void TakeLatest(T* self) { Set(self); }

 private:
  void Set(T* self) {
    ref_ = Ref<T>(self);
    run_ = FreshRun::Run();
  }

  Ref<T> ref_;
  unsigned run_ = 0;
};

}  // namespace eng
