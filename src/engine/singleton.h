#pragma once
// The objects that live across every scene keep one copy: the first registers itself and moves
// to the persistent scene, and a later copy (brought by a scene loaded again) destroys its own
// object.
//
//   void SoundManager::Awake() {
//     duplicate_ = !eng::KeepFirstAcrossLoads(this, instance);
//     if (duplicate_) return;
//     ...
//   }
//   void SoundManager::OnDestroy() { eng::ReleaseInstance(this, instance); }

#include "engine/game_object.h"

namespace eng {

template <class T>
bool KeepFirstAcrossLoads(T* self, T*& instance) {
  if (instance && instance != self) {
    GameObject::Destroy(self->gameObject());
    return false;
  }
  instance = self;
  GameObject::DontDestroyOnLoad(self->gameObject());
  return true;
}

template <class T>
void ReleaseInstance(T* self, T*& instance) {
  if (instance == self) instance = nullptr;
}

}  // namespace eng
