#pragma once
// Movements over time: move, scale, fade, fill, colour and any float through a setter.
//
//   eng::Tween::Fill(loadingBar, 1.0f, 5.0f).SetEase(eng::Ease::Linear).OnComplete([this] { Go();
//   }); popIn_ = eng::Tween::Scale(panel, 1.0f, 0.3f).From(0.0f).SetEase(eng::Ease::OutBack)
//                .SetRealTime().SetAutoKill(false);
//   ...
//   popIn_.OnRewind([this] { panel->SetActive(false); }).PlayBackwards();
//
// A tween starts playing forwards when made and advances from the next frame on, once per frame
// after Update (game time, which stops at time scale 0, or real time with SetRealTime). Its start
// value is read when it first runs (after its delay) unless From gives one. It dies with its
// target: once the target object or component is destroyed the tween is gone, without callbacks
// (it keeps running while the target is merely inactive).
// At its end it is killed (after OnComplete) unless SetAutoKill(false) keeps it for playing
// backwards or again. A Tween is a small handle; a handle to a dead tween does nothing.

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/engine.h"
#include "engine/object.h"

namespace eng {

class CanvasGroup;
class Component;
class GameObject;
class Graphic;
class Image;
class RectTransform;

enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
  InBack,
  OutBack,
  InOutBack,
  OutBounce,
  OutElastic,
};
// The eased fraction for t in 0..1 (t is clamped; back and elastic curves overshoot 0..1).
float Evaluate(Ease ease, float t);

enum class LoopType { Restart, PingPong };

class Tween {
 public:
  Tween() = default;

  // --- makers (a null target gives an empty handle) ---
  static Tween Move(RectTransform* rt, glm::vec2 to, float duration);  // anchoredPosition
  static Tween Move(GameObject* go, glm::vec3 to, float duration);     // world position
  static Tween MoveLocal(GameObject* go, glm::vec3 to, float duration);
  static Tween Scale(GameObject* go, glm::vec3 to, float duration);  // localScale
  static Tween Scale(GameObject* go, float to, float duration);
  static Tween Scale(Component* c, glm::vec3 to, float duration);
  static Tween Scale(Component* c, float to, float duration);
  static Tween Fade(CanvasGroup* group, float to, float duration);  // alpha
  static Tween Fade(Graphic* graphic, float to, float duration);    // colour alpha
  static Tween Color(Graphic* graphic, glm::vec4 to, float duration);
  static Tween Fill(Image* image, float to, float duration);  // fillAmount
  // Any value: `set` gets from..to. The tween lives as long as `owner` (null: until it ends).
  static Tween Float(Object* owner, float from, float to, float duration,
                     std::function<void(float)> set);
  // Nothing moves; OnComplete runs after `seconds` (game or real time).
  static Tween Delay(Object* owner, float seconds);
  // Stops every tween of a target (with `complete`, each jumps to its end and completes).
  static void StopAll(Object* target, bool complete = false);
  static int ActiveCount();

  // --- settings (chainable) ---
  Tween& SetEase(Ease e);
  Tween& SetDelay(float seconds);  // before the first run forwards
  Tween& SetRealTime(bool on = true);
  // Plays `count` times (-1: for ever); PingPong runs every second loop backwards.
  Tween& SetLoops(int count, LoopType type = LoopType::Restart);
  Tween& SetRelative(bool on = true);  // `to` is an offset from the start value
  Tween& SetAutoKill(bool on);
  // The start value, applied at once.
  Tween& From(float v);
  Tween& From(glm::vec2 v);
  Tween& From(glm::vec3 v);
  Tween& From(glm::vec4 v);
  // Run when the tween reaches its end playing forwards / its start playing backwards. Playing
  // towards the end it already sits at runs the callback at the next update.
  Tween& OnComplete(std::function<void()> fn);
  Tween& OnRewind(std::function<void()> fn);

  // --- control ---
  Tween& PlayForward();
  Tween& PlayBackwards();
  Tween& Pause();
  // Ends the tween where it is; with `complete` it first jumps to its end and runs OnComplete.
  void Stop(bool complete = false);

  bool IsAlive() const;
  bool IsPlaying() const;
  bool IsBackwards() const;
  float Elapsed() const;  // seconds into the whole run (all loops), without the delay
  uint64_t id() const { return id_; }

 private:
  explicit Tween(uint64_t id) : id_(id) {}
  friend class TweenSystem;
  uint64_t id_ = 0;
};

// Owns the tweens of one engine run and advances them after Update.
class TweenSystem : public EngineSystem {
 public:
  explicit TweenSystem(Engine& engine);
  ~TweenSystem() override;
  void AfterUpdate() override;

  struct Rec;
  Rec* Find(uint64_t id) const;
  Tween Add(std::unique_ptr<Rec> rec);
  int ActiveCount() const;
  void StopAll(Object* target, bool complete);
  void Finish(Rec& r, bool complete);
  void Step(Rec& r, float dt);

 private:
  std::vector<std::unique_ptr<Rec>> recs_;
  std::unordered_map<uint64_t, Rec*> index_;
};

}  // namespace eng
