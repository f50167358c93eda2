#pragma once
// One-per-scene components reached through a type-wide instance (the screen and popup
// controllers). The first one created registers; a later copy on another object is refused
// with a warning. Asking when none is registered looks one up in the loaded scenes.

#include <string>
#include <typeinfo>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace puzzle::detail {
// Depth-first search of every loaded scene for a component of type T.
template <class T>
T* FindInScenes() {
  for (int i = 0; i < eng::SceneManager::sceneCount(); ++i) {
    eng::Scene* s = eng::SceneManager::GetSceneAt(i);
    if (!s || !s->isLoaded()) continue;
    for (eng::GameObject* root : s->roots())
      if (T* t = root->GetComponentInChildren<T>(true)) return t;
  }
  return nullptr;
}
}  // namespace puzzle::detail

template <class T>
class SingletonComponent : public eng::Behaviour {
 public:
  static T* Instance() {
    if (T* t = instance_.get()) return t;
    if (T* t = puzzle::detail::FindInScenes<T>()) {
      instance_ = t;
      return t;
    }
    eng::Log::Warn("[SingletonComponent] Returning null instance for component of type {}.",
                   typeid(T).name());
    return nullptr;
  }
  static bool Exists() { return instance_.get() != nullptr; }

 protected:
  // Call from the derived component's Awake. Returns false when another object holds the role.
  bool InitializeSingleton() {
    T* self = static_cast<T*>(this);
    T* cur = instance_.get();
    if (cur && cur != self) {
      eng::Log::Warn("[SingletonComponent] Instance already set for type {}", typeid(T).name());
      return false;
    }
    instance_ = self;
    return true;
  }
  void OnDestroy() override {
    if (instance_.get() == static_cast<T*>(this)) instance_.reset();
  }

 private:
  // A weak reference: it turns null with its object, so a new run never sees an old one.
  static inline eng::Ref<T> instance_;
};
