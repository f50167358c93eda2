#pragma once
// The native-ad placeholder: when created it hides its native-ad panel and shows its loading
// text, and it switches its own object off whenever that object is enabled, so no native ad
// ever shows.

#include "engine/component.h"

namespace eng {
class GameObject;
}

class Admob : public eng::Behaviour {
 public:
  eng::GameObject* nativeAdPanel = nullptr;
  eng::GameObject* loadingText = nullptr;

 protected:
  void Awake() override;
  void OnEnable() override;
};
