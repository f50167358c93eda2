/*
 * Tweens one property of a widget per component. A factory finds or adds the component and fills
 * in its end points; Play then resolves the engine object to write to and starts the clock, at
 * once or after a delay. From there Update adds frame time, Apply eases and writes the value, and
 * Finish either loops or ends the run. Callers set style, delay, looping and callback between the
 * factory and Play, because Play acts on the delay and the first-frame option immediately.
 * isDestroyed marks a component whose removal has been requested, so that playing and reuse both
 * pass it over.
 */
#include "puzzle/game/ui_animation.h"

#include <algorithm>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/time.h"
#include "engine/ui.h"

// ---------------------------------------------------------------- AnimationCurve

AnimationCurve::AnimationCurve(std::vector<std::pair<float, float>> keys) : keys_(std::move(keys)) {
  // Pairs compare by time and then by value, so two keys at one time inside the curve form a step:
  // the lower value holds at that instant and the higher one just after it.
  std::sort(keys_.begin(), keys_.end());
}

// Finds the first key at or after t and interpolates from the key before it. On the Overshoot
// keys, t = 0.35 gives 1.08 * 0.35 / 0.7 = 0.54, and t = 0.85 gives 1.08 - 0.08 * 0.15 / 0.3 =
// 1.04.
float AnimationCurve::Evaluate(float t) const {
  // A curve without keys acts as linear easing. The return also keeps front() and back() from
  // being called on an empty vector.
  if (keys_.empty()) return t;
  if (t <= keys_.front().first) return keys_.front().second;
  if (t >= keys_.back().first) return keys_.back().second;
  for (size_t i = 1; i < keys_.size(); ++i) {
    auto [t1, v1] = keys_[i];
    if (t <= t1) {
      auto [t0, v0] = keys_[i - 1];
      float span = t1 - t0;
      return span <= 0.0f ? v1 : v0 + (v1 - v0) * (t - t0) / span;
    }
  }
  return keys_.back().second;
}

// ---------------------------------------------------------------- factories

namespace {

// With `current` set, `from` is only a filler, because Play overwrites fromValue with the live
// value. A null target gives a null result, so callers with an optional widget must check it
// before setting style or calling Play.
UIAnimation* Make(UIAnimation::Type type, eng::Component* target, bool current, float from,
                  float to, float duration) {
  if (!target) return nullptr;
  return UIAnimation::CreateAnimation(type, target->gameObject(), current, from, to, duration);
}

}  // namespace

// The overloads without `from` start at the value the widget has when Play runs, not when the
// factory is called.
UIAnimation* UIAnimation::PositionX(eng::RectTransform* target, float to, float duration) {
  return Make(Type::PositionX, target, true, 0.0f, to, duration);
}
UIAnimation* UIAnimation::PositionX(eng::RectTransform* target, float from, float to,
                                    float duration) {
  return Make(Type::PositionX, target, false, from, to, duration);
}
UIAnimation* UIAnimation::PositionY(eng::RectTransform* target, float to, float duration) {
  return Make(Type::PositionY, target, true, 0.0f, to, duration);
}
UIAnimation* UIAnimation::PositionY(eng::RectTransform* target, float from, float to,
                                    float duration) {
  return Make(Type::PositionY, target, false, from, to, duration);
}
UIAnimation* UIAnimation::ScaleX(eng::RectTransform* target, float to, float duration) {
  return Make(Type::ScaleX, target, true, 0.0f, to, duration);
}
UIAnimation* UIAnimation::ScaleX(eng::RectTransform* target, float from, float to, float duration) {
  return Make(Type::ScaleX, target, false, from, to, duration);
}
UIAnimation* UIAnimation::ScaleY(eng::RectTransform* target, float to, float duration) {
  return Make(Type::ScaleY, target, true, 0.0f, to, duration);
}
UIAnimation* UIAnimation::ScaleY(eng::RectTransform* target, float from, float to, float duration) {
  return Make(Type::ScaleY, target, false, from, to, duration);
}
UIAnimation* UIAnimation::RotationZ(eng::RectTransform* target, float to, float duration) {
  return Make(Type::RotationZ, target, true, 0.0f, to, duration);
}
UIAnimation* UIAnimation::RotationZ(eng::RectTransform* target, float from, float to,
                                    float duration) {
  return Make(Type::RotationZ, target, false, from, to, duration);
}
UIAnimation* UIAnimation::Width(eng::RectTransform* target, float to, float duration) {
  return Make(Type::Width, target, true, 0.0f, to, duration);
}
UIAnimation* UIAnimation::Width(eng::RectTransform* target, float from, float to, float duration) {
  return Make(Type::Width, target, false, from, to, duration);
}
UIAnimation* UIAnimation::Height(eng::RectTransform* target, float to, float duration) {
  return Make(Type::Height, target, true, 0.0f, to, duration);
}
UIAnimation* UIAnimation::Height(eng::RectTransform* target, float from, float to, float duration) {
  return Make(Type::Height, target, false, from, to, duration);
}

// The object needs no CanvasGroup beforehand, as FindTargets adds one at Play. A null target is
// caught further down, in GetUIAnimation.
UIAnimation* UIAnimation::Alpha(eng::GameObject* target, float to, float duration) {
  return CreateAnimation(Type::Alpha, target, true, 0.0f, to, duration);
}
UIAnimation* UIAnimation::Alpha(eng::GameObject* target, float from, float to, float duration) {
  return CreateAnimation(Type::Alpha, target, false, from, to, duration);
}
UIAnimation* UIAnimation::Color(eng::Graphic* target, glm::vec4 to, float duration) {
  if (!target) return nullptr;
  return CreateColorAnimation(target->gameObject(), true, glm::vec4(1.0f), to, duration);
}
UIAnimation* UIAnimation::Color(eng::Graphic* target, glm::vec4 from, glm::vec4 to,
                                float duration) {
  if (!target) return nullptr;
  return CreateColorAnimation(target->gameObject(), false, from, to, duration);
}

UIAnimation* UIAnimation::CreateAnimation(Type type, eng::GameObject* target, bool useCurrentFrom,
                                          float from, float to, float duration) {
  UIAnimation* a = CreateUIAnimation(target, type, duration, useCurrentFrom);
  if (!a) return nullptr;
  a->fromValue = from;
  a->toValue = to;
  return a;
}

UIAnimation* UIAnimation::CreateColorAnimation(eng::GameObject* target, bool useCurrentFrom,
                                               glm::vec4 from, glm::vec4 to, float duration) {
  UIAnimation* a = CreateUIAnimation(target, Type::Color, duration, useCurrentFrom);
  if (!a) return nullptr;
  a->fromColor = from;
  a->toColor = to;
  return a;
}

// Sets only what the factories decide. When GetUIAnimation hands back a component that was already
// there, its style, delay, loop type and callback keep their earlier settings until the caller
// changes them.
UIAnimation* UIAnimation::CreateUIAnimation(eng::GameObject* target, Type type, float duration,
                                            bool useCurrentFrom) {
  UIAnimation* a = GetUIAnimation(target, type);
  if (!a) return nullptr;
  a->duration = duration;
  a->useCurrentFrom = useCurrentFrom;
  a->destroyOnFinish = true;
  return a;
}

// Skipping marked components matters inside a finish callback: the old animation is marked by then
// but may still be listed on the object, and a new animation set up on it would vanish with it.
UIAnimation* UIAnimation::GetUIAnimation(eng::GameObject* target, Type type) {
  if (!target) return nullptr;
  for (UIAnimation* a : target->GetComponents<UIAnimation>())
    if (a->type == type && !a->isDestroyed) return a;
  UIAnimation* a = target->AddComponent<UIAnimation>();
  a->type = type;
  return a;
}

// ---------------------------------------------------------------- per object

void UIAnimation::PlayAllById(eng::GameObject* target, const std::string& id) {
  for (UIAnimation* a : GetAnimationsById(target, id)) a->Play();
}
void UIAnimation::StopAllById(eng::GameObject* target, const std::string& id) {
  for (UIAnimation* a : GetAnimationsById(target, id)) a->Stop();
}
UIAnimation* UIAnimation::GetAnimation(eng::GameObject* target, Type type) {
  if (!target) return nullptr;
  for (UIAnimation* a : target->GetComponents<UIAnimation>())
    if (a->type == type) return a;
  return nullptr;
}
std::vector<UIAnimation*> UIAnimation::GetAnimationsById(eng::GameObject* target,
                                                         const std::string& id) {
  std::vector<UIAnimation*> out;
  if (!target) return out;
  for (UIAnimation* a : target->GetComponents<UIAnimation>())
    if (a->id == id) out.push_back(a);
  return out;
}
void UIAnimation::DestroyAllAnimations(eng::GameObject* target) {
  if (!target) return;
  for (UIAnimation* a : target->GetComponents<UIAnimation>()) {
    // The flags go first so that Update and Play ignore the component even if it outlives the
    // Destroy call for a while. The finish callback does not run, since only Finish calls it.
    a->isDestroyed = true;
    a->isPlaying = false;
    eng::GameObject::Destroy(a);
  }
}

// ---------------------------------------------------------------- playing

const char* UIAnimation::TypeName(Type t) {
  switch (t) {
    case Type::PositionX:
      return "PositionX";
    case Type::PositionY:
      return "PositionY";
    case Type::ScaleX:
      return "ScaleX";
    case Type::ScaleY:
      return "ScaleY";
    case Type::RotationZ:
      return "RotationZ";
    case Type::Width:
      return "Width";
    case Type::Height:
      return "Height";
    case Type::Color:
      return "Color";
    case Type::Alpha:
      return "Alpha";
  }
  return "?";
}

// Runs at each Play, before anything reads or writes the property. A false result stops Play
// there, so ReadCurrent and Apply can use rectT and graphic without checking them. Scale and
// rotation go through the object's own transform and need no lookup.
bool UIAnimation::FindTargets() {
  eng::GameObject* go = gameObject();
  const char* missing = nullptr;
  switch (type) {
    case Type::PositionX:
    case Type::PositionY:
    case Type::Width:
    case Type::Height:
      rectT = go->GetComponent<eng::RectTransform>();
      if (!rectT) missing = "rectangle transform";
      break;
    case Type::Color:
      graphic = go->GetComponent<eng::Graphic>();
      if (!graphic) missing = "graphic";
      break;
    case Type::Alpha:
      canvasGroup = go->GetComponent<eng::CanvasGroup>();
      if (!canvasGroup) {
        canvasGroup = go->AddComponent<eng::CanvasGroup>();
        canvasGroup->blocksRaycasts = false;
        // Tells OnDestroy that this group came with the animation and must go with it; a group the
        // widget already had is left in place.
        canvasGroupAdded = true;
      }
      break;
    case Type::ScaleX:
    case Type::ScaleY:
    case Type::RotationZ:
      break;
  }
  if (missing) {
    eng::Log::Error("[UIAnimation] Cannot play {} animation on {}: it has no {}", TypeName(type),
                    go->Path(), missing);
    return false;
  }
  return true;
}

void UIAnimation::ReadCurrent() {
  eng::GameObject* go = gameObject();
  switch (type) {
    case Type::PositionX:
      fromValue = rectT->anchoredPosition.x;
      break;
    case Type::PositionY:
      fromValue = rectT->anchoredPosition.y;
      break;
    case Type::ScaleX:
      fromValue = go->transform.localScale.x;
      break;
    case Type::ScaleY:
      fromValue = go->transform.localScale.y;
      break;
    case Type::RotationZ:
      fromValue = go->transform.localEulerAngles().z;
      break;
    case Type::Width:
      fromValue = rectT->sizeDelta.x;
      break;
    case Type::Height:
      fromValue = rectT->sizeDelta.y;
      break;
    case Type::Color:
      fromColor = graphic->color;
      break;
    case Type::Alpha:
      fromValue = canvasGroup ? canvasGroup->alpha : 1.0f;
      break;
  }
}

float UIAnimation::EasedAt(float tau) const {
  float t = duration <= 0.0f ? 1.0f : std::min(tau, duration) / duration;
  switch (style) {
    case Style::Linear:
      return t;
    case Style::EaseIn:
      return Utilities::EaseIn(t);
    case Style::EaseOut:
      return Utilities::EaseOut(t);
    case Style::Custom:
      return animationCurve.Evaluate(t);
  }
  return t;
}

// The fraction is not clamped, so a curve may carry the value past its target: from 0 to 200 with
// the curve at 1.08 gives 216.
float UIAnimation::ValueAt(float tau) const {
  return fromValue + (toValue - fromValue) * EasedAt(tau);
}

glm::vec4 UIAnimation::ColorAt(float tau) const {
  // Unlike ValueAt, this holds the fraction to 0..1, so an overshooting curve cannot push a
  // channel outside the two end colours.
  float e = std::clamp(EasedAt(tau), 0.0f, 1.0f);
  return fromColor + (toColor - fromColor) * e;
}

// Writes only the one coordinate its type names, so a PositionX and a PositionY animation can run
// on the same widget together.
void UIAnimation::Apply(float tau) {
  eng::GameObject* go = gameObject();
  float v = ValueAt(tau);
  switch (type) {
    case Type::PositionX:
      rectT->anchoredPosition.x = v;
      break;
    case Type::PositionY:
      rectT->anchoredPosition.y = v;
      break;
    case Type::ScaleX:
      go->transform.localScale.x = v;
      break;
    case Type::ScaleY:
      go->transform.localScale.y = v;
      break;
    case Type::RotationZ: {
      glm::vec3 e = go->transform.localEulerAngles();
      e.z = v;
      go->transform.SetLocalEulerAngles(e);
      break;
    }
    case Type::Width:
      rectT->sizeDelta.x = v;
      break;
    case Type::Height:
      rectT->sizeDelta.y = v;
      break;
    case Type::Color:
      graphic->color = ColorAt(tau);
      break;
    case Type::Alpha:
      if (!canvasGroup) {
        eng::Log::Error("Canvas Group Null: {}", go->name);
        return;
      }
      canvasGroup->alpha = v;
      break;
  }
}

void UIAnimation::Play() {
  if (isDestroyed || destroyed()) return;
  if (!FindTargets()) return;
  if (useCurrentFrom) ReadCurrent();
  // Shows the start value while the delay runs. Without it the widget keeps its present look until
  // the first Update after Begin.
  if (startOnFirstFrame) Apply(0.0f);
  // Drops a start still pending from an earlier Play, so a second call restarts the wait and does
  // not lead to two Begins.
  CancelInvoke("UIAnimationStart");
  if (startDelay > 0.0f) {
    isPlaying = false;
    Invoke("UIAnimationStart", startDelay, [this] { Begin(); });
  } else {
    Begin();
  }
}

void UIAnimation::Begin() {
  isPlaying = true;
  elapsedTime = 0.0f;
}

void UIAnimation::Start() {
  if (playOnStart) Play();
}

void UIAnimation::Update() {
  if (!isPlaying || isDestroyed) return;
  elapsedTime += eng::Time::deltaTime();
  // Applied before the end test so that the last frame still writes the end value: 0.32 s into a
  // 0.3 s tween is capped to t = 1.
  Apply(elapsedTime);
  if (elapsedTime >= duration) Finish();
}

// A looping run goes back through Play, so it waits for startDelay again and never reaches the
// removal or the callback below.
void UIAnimation::Finish() {
  isPlaying = false;
  switch (loopType) {
    case LoopType::Repeat:
      Play();
      return;
    case LoopType::Reverse:
      // Otherwise Play would read the live value over the swapped start. A run from 0 to 10
      // continues from 10 to 0; both pairs are swapped, though a given type uses just one.
      useCurrentFrom = false;
      Utilities::SwapValue(fromValue, toValue);
      Utilities::SwapValue(fromColor, toColor);
      Play();
      return;
    case LoopType::None:
      break;
  }
  eng::GameObject* go = gameObject();
  if (destroyOnFinish) {
    // Set before the callback, so that a factory called from it for the same property adds a fresh
    // component and does not pick up this one.
    isDestroyed = true;
    eng::GameObject::Destroy(this);
  }
  if (OnAnimationFinished) {
    auto fn = OnAnimationFinished;  // the callback may set up the next animation on this slot
    fn(go);
  }
}

void UIAnimation::OnDestroy() {
  if (canvasGroupAdded && canvasGroup && !canvasGroup->destroyed())
    eng::GameObject::Destroy(canvasGroup);
  canvasGroup = nullptr;
}
