#pragma once
// The puzzle interface's own tween: one component per animated property of a widget, driven
// every frame, with linear, cubic ease-in, cubic ease-out or curve easing, an optional start
// delay, looping or back-and-forth, and a finish callback. Screen transitions, popups, the star
// reveal and the pack lock panel use it.
//
//   auto* a = UIAnimation::Alpha(popup, 0.0f, 1.0f, 0.3f);
//   a->style = UIAnimation::Style::EaseOut;
//   a->startOnFirstFrame = true;
//   a->Play();

#include <glm/glm.hpp>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/component.h"

namespace eng {
class CanvasGroup;
class GameObject;
class Graphic;
class RectTransform;
}  // namespace eng

// A curve through keys (time, value), linear between keys and flat outside them.
class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<std::pair<float, float>> keys);
  static AnimationCurve Linear() { return AnimationCurve({{0.0f, 0.0f}, {1.0f, 1.0f}}); }
  // Rises past 1 and settles back: the popups' zoom.
  static AnimationCurve Overshoot() {
    return AnimationCurve({{0.0f, 0.0f}, {0.7f, 1.08f}, {1.0f, 1.0f}});
  }
  float Evaluate(float t) const;
  bool empty() const { return keys_.empty(); }

 private:
  std::vector<std::pair<float, float>> keys_;  // sorted by time
};

namespace Utilities {
inline float EaseIn(float t) {
  return t * t * t;
}
inline float EaseOut(float t) {
  return 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
}
template <class T>
void SwapValue(T& a, T& b) {
  T c = a;
  a = b;
  b = c;
}
}  // namespace Utilities

class UIAnimation : public eng::Behaviour {
 public:
  enum class Type {
    PositionX = 0,
    PositionY = 1,
    ScaleX = 2,
    ScaleY = 3,
    RotationZ = 4,
    Width = 5,
    Height = 6,
    Color = 7,
    Alpha = 8,
  };
  enum class LoopType { None = 0, Repeat = 1, Reverse = 2 };
  enum class Style { Linear = 0, EaseIn = 1, EaseOut = 2, Custom = 3 };

  std::string id;
  Type type = Type::PositionX;
  LoopType loopType = LoopType::None;
  Style style = Style::Linear;
  float duration = 0.0f;
  float startDelay = 0.0f;
  bool startOnFirstFrame = false;
  bool useCurrentFrom = false;
  bool playOnStart = false;
  AnimationCurve animationCurve = AnimationCurve::Linear();
  float elapsedTime = 0.0f;
  float fromValue = 0.0f;
  float toValue = 0.0f;
  glm::vec4 fromColor{1.0f};
  glm::vec4 toColor{1.0f};
  bool isPlaying = false;
  bool destroyOnFinish = false;
  bool isDestroyed = false;
  eng::RectTransform* rectT = nullptr;
  eng::Graphic* graphic = nullptr;
  eng::CanvasGroup* canvasGroup = nullptr;
  bool canvasGroupAdded = false;
  std::function<void(eng::GameObject*)> OnAnimationFinished;

  // --- factories: find or add the object's animation of that type, set it up, do not play ---
  static UIAnimation* PositionX(eng::RectTransform* target, float to, float duration);
  static UIAnimation* PositionX(eng::RectTransform* target, float from, float to, float duration);
  static UIAnimation* PositionY(eng::RectTransform* target, float to, float duration);
  static UIAnimation* PositionY(eng::RectTransform* target, float from, float to, float duration);
  static UIAnimation* ScaleX(eng::RectTransform* target, float to, float duration);
  static UIAnimation* ScaleX(eng::RectTransform* target, float from, float to, float duration);
  static UIAnimation* ScaleY(eng::RectTransform* target, float to, float duration);
  static UIAnimation* ScaleY(eng::RectTransform* target, float from, float to, float duration);
  static UIAnimation* RotationZ(eng::RectTransform* target, float to, float duration);
  static UIAnimation* RotationZ(eng::RectTransform* target, float from, float to, float duration);
  static UIAnimation* Width(eng::RectTransform* target, float to, float duration);
  static UIAnimation* Width(eng::RectTransform* target, float from, float to, float duration);
  static UIAnimation* Height(eng::RectTransform* target, float to, float duration);
  static UIAnimation* Height(eng::RectTransform* target, float from, float to, float duration);
  static UIAnimation* Alpha(eng::GameObject* target, float to, float duration);
  static UIAnimation* Alpha(eng::GameObject* target, float from, float to, float duration);
  static UIAnimation* Color(eng::Graphic* target, glm::vec4 to, float duration);
  static UIAnimation* Color(eng::Graphic* target, glm::vec4 from, glm::vec4 to, float duration);

  // --- the general forms behind the factories ---
  static UIAnimation* CreateAnimation(Type type, eng::GameObject* target, bool useCurrentFrom,
                                      float from, float to, float duration);
  static UIAnimation* CreateColorAnimation(eng::GameObject* target, bool useCurrentFrom,
                                           glm::vec4 from, glm::vec4 to, float duration);
  static UIAnimation* CreateUIAnimation(eng::GameObject* target, Type type, float duration,
                                        bool useCurrentFrom);
  // The object's first live animation of that type; a new one when it has none.
  static UIAnimation* GetUIAnimation(eng::GameObject* target, Type type);

  // --- per object ---
  static void PlayAllById(eng::GameObject* target, const std::string& id);
  static void StopAllById(eng::GameObject* target, const std::string& id);
  static UIAnimation* GetAnimation(eng::GameObject* target, Type type);
  static std::vector<UIAnimation*> GetAnimationsById(eng::GameObject* target,
                                                     const std::string& id);
  static void DestroyAllAnimations(eng::GameObject* target);

  void Play();
  void Stop() { isPlaying = false; }
  bool IsPlaying() const { return isPlaying; }

  // The eased fraction and the property value at `tau` seconds after the start.
  float EasedAt(float tau) const;
  float ValueAt(float tau) const;
  glm::vec4 ColorAt(float tau) const;
  static const char* TypeName(Type t);

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool FindTargets();
  void ReadCurrent();
  void Apply(float tau);
  void Begin();
  void Finish();
};
