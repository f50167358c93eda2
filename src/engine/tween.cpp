// Tweens: records owned by the TweenSystem, advanced once a frame after Update.
#include "engine/tween.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "engine/game_object.h"
#include "engine/time.h"
#include "engine/ui.h"

namespace eng {

namespace {

// Ids never repeat within the process, so a handle kept from an earlier run never reaches a
// tween of a later one.
std::atomic<uint64_t> g_nextId{1};

constexpr float kPi = 3.14159265358979f;

// Null while no engine is current; the makers then return an empty handle and the handle's methods
// do nothing.
TweenSystem* Sys() {
  Engine* e = Engine::Current();
  return e ? e->System<TweenSystem>() : nullptr;
}

}  // namespace

// Maps progress to an eased fraction. The input is clamped but the result is not: the Back and
// Elastic curves leave 0..1 on the way, e.g. OutBack at t = 0.5 gives about 1.088, so a setter can
// receive values beyond the target.
float Evaluate(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1.0f;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return 1.0f - (1.0f - t) * (1.0f - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2.0f * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 2.0f) / 2.0f;
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic:
      return 1.0f - std::pow(1.0f - t, 3.0f);
    case Ease::InOutCubic:
      return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) / 2.0f;
    case Ease::InSine:
      return 1.0f - std::cos(t * kPi / 2.0f);
    case Ease::OutSine:
      return std::sin(t * kPi / 2.0f);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1.0f) / 2.0f;
    case Ease::InBack:
      return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack:
      return 1.0f + c3 * std::pow(t - 1.0f, 3.0f) + c1 * std::pow(t - 1.0f, 2.0f);
    case Ease::InOutBack:
      return t < 0.5f ? (std::pow(2.0f * t, 2.0f) * ((c2 + 1.0f) * 2.0f * t - c2)) / 2.0f
                      : (std::pow(2.0f * t - 2.0f, 2.0f) * ((c2 + 1.0f) * (t * 2.0f - 2.0f) + c2) +
                         2.0f) /
                            2.0f;
    // Four arcs of one parabola, each shifted to its own lowest point. The first reaches 1 at t =
    // 1/2.75; the second dips to 0.75 at t = 1.5/2.75 and climbs back to 1, and so on with
    // shallower dips.
    case Ease::OutBounce: {
      constexpr float n1 = 7.5625f, d1 = 2.75f;
      if (t < 1.0f / d1) return n1 * t * t;
      if (t < 2.0f / d1) {
        t -= 1.5f / d1;
        return n1 * t * t + 0.75f;
      }
      if (t < 2.5f / d1) {
        t -= 2.25f / d1;
        return n1 * t * t + 0.9375f;
      }
      t -= 2.625f / d1;
      return n1 * t * t + 0.984375f;
    }
    case Ease::OutElastic: {
      // The formula misses the end slightly (about 1.0005 at t = 1), and Apply needs exactly 1 to
      // land on the target.
      if (t <= 0.0f) return 0.0f;
      if (t >= 1.0f) return 1.0f;
      constexpr float c4 = 2.0f * kPi / 3.0f;
      return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * c4) + 1.0f;
    }
  }
  return t;
}

// The state of one tween. Values of all widths travel as a vec4; the getters and setters in the
// makers convert to and from the real type.
struct TweenSystem::Rec {
  uint64_t id = 0;
  Ref<Object> target;
  // Tells a tween that never had a target, which lives on its own, from one whose target has gone.
  bool hasTarget = false;
  std::function<glm::vec4()> get;             // empty: nothing to read (Float, Delay)
  std::function<void(const glm::vec4&)> set;  // empty: nothing to write (Delay)
  glm::vec4 from{0.0f}, to{0.0f};
  // Once `captured` is set, `from` and `to` are settled and `relative` no longer matters.
  bool fromGiven = false, captured = false, relative = false;
  float duration = 0.0f;
  float delayLeft = 0.0f;
  double elapsed = 0.0;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  bool realTime = false, backwards = false, playing = true, autoKill = true, dead = false;
  int bornFrame = 0;
  std::function<void()> onComplete, onRewind;

  bool Alive() const { return !dead && (!hasTarget || target); }
  double Total() const {
    if (loops < 0) return std::numeric_limits<double>::infinity();
    return static_cast<double>(duration) * std::max(1, loops);
  }
  // Settles the start value as late as possible, so a delayed tween starts from where its target
  // is when the delay ends. The guard matters for relative tweens: from 2 with a relative 3 gives
  // 5, and a second run would give 8.
  void Capture() {
    if (captured) return;
    captured = true;
    if (!fromGiven && get) from = get();
    if (relative) to = from + to;
  }
  // Turns elapsed time into the eased position within the current loop. With duration 2, PingPong
  // and 2.5 elapsed, the loop is 1 and the local part 0.25, turned round to 0.75 because odd loops
  // run back.
  float Fraction() const {
    // Avoids a division by zero: a tween of no length is at its end, or at its start when played
    // backwards.
    if (duration <= 0.0f) return backwards ? 0.0f : 1.0f;
    double d = duration;
    double loop = std::floor(elapsed / d);
    // At the very end the division yields one loop too many: 3 loops of 2 at 6 elapsed give loop
    // 3, local 0. Capped to loop 2, the local part is 1 and the tween rests at its end.
    if (loops > 0) loop = std::min(loop, static_cast<double>(loops - 1));
    float local = static_cast<float>(std::clamp((elapsed - loop * d) / d, 0.0, 1.0));
    if (loopType == LoopType::PingPong && static_cast<long long>(loop) % 2 == 1)
      local = 1.0f - local;
    return Evaluate(ease, local);
  }
  void Apply() {
    // The makers' setters hold raw pointers, so nothing may be written once the target has gone.
    if (!set || !Alive()) return;
    float f = Fraction();
    // The ends are exact, so a finished tween sits precisely on its target.
    set(f == 1.0f ? to : f == 0.0f ? from : from + (to - from) * f);
  }
};

TweenSystem::TweenSystem(Engine&) {}
TweenSystem::~TweenSystem() = default;

// Dead records stay in the index until the sweep in AfterUpdate, so they are filtered out here.
TweenSystem::Rec* TweenSystem::Find(uint64_t id) const {
  auto it = index_.find(id);
  if (it == index_.end() || !it->second->Alive()) return nullptr;
  return it->second;
}

Tween TweenSystem::Add(std::unique_ptr<Rec> rec) {
  rec->id = g_nextId++;
  rec->bornFrame = Time::frameCount();
  uint64_t id = rec->id;
  // The index keeps a plain pointer to the record. It stays valid when the vector grows, as only
  // the unique_ptr moves, and the sweep removes both entries together.
  index_[id] = rec.get();
  recs_.push_back(std::move(rec));
  return Tween(id);
}

int TweenSystem::ActiveCount() const {
  int n = 0;
  for (auto& r : recs_) n += r->Alive();
  return n;
}

// Ends a tween early. With `complete` it first jumps to its end and then calls onComplete;
// otherwise the value stays where it was and no callback runs.
void TweenSystem::Finish(Rec& r, bool complete) {
  if (!r.Alive()) return;
  if (complete) {
    r.Capture();
    r.backwards = false;
    r.elapsed = r.loops < 0 ? r.duration : r.Total();
    r.Apply();
  }
  // Marked dead before the callback, so a Stop or StopAll made from inside it cannot finish this
  // tween again.
  r.dead = true;
  r.playing = false;
  if (complete && r.onComplete) {
    auto fn = r.onComplete;
    fn();
  }
}

void TweenSystem::StopAll(Object* target, bool complete) {
  // Tweens without a target cannot be reached this way.
  if (!target) return;
  // Callbacks may add tweens: walk a snapshot of ids.
  std::vector<uint64_t> ids;
  for (auto& r : recs_)
    if (r->Alive() && r->hasTarget && r->target.get() == target) ids.push_back(r->id);
  // Each id is looked up again because an earlier callback may already have stopped that tween.
  for (uint64_t id : ids)
    if (Rec* r = Find(id)) Finish(*r, complete);
}

// Advances one tween by dt: delay, capture, move, write, then the end or rewind callback.
void TweenSystem::Step(Rec& r, float dt) {
  if (!r.backwards && r.delayLeft > 0.0f) {
    r.delayLeft -= dt;
    if (r.delayLeft > 0.0f) return;
    // Time left over from the delay goes into the tween: 0.1 of delay and a dt of 0.25 move it by
    // 0.15.
    dt = -r.delayLeft;
    r.delayLeft = 0.0f;
  }
  r.Capture();
  double total = r.Total();
  r.elapsed = std::clamp(r.elapsed + (r.backwards ? -dt : dt), 0.0, total);
  r.Apply();
  // With no duration the total is 0, so the tween ends on its first step after the delay; Delay
  // relies on this.
  bool atEnd = !r.backwards && r.elapsed >= total;
  bool atStart = r.backwards && r.elapsed <= 0.0;
  if (!atEnd && !atStart) return;
  // The state is settled before the callback, which may therefore start the tween again with
  // PlayBackwards or PlayForward. That works only with auto-kill off, since a dead record is no
  // longer found.
  r.playing = false;
  if (r.autoKill) r.dead = true;
  // A copy, because the callback may replace the stored function through its handle while it is
  // running.
  auto fn = atEnd ? r.onComplete : r.onRewind;
  if (fn) fn();
}

void TweenSystem::AfterUpdate() {
  const int frame = Time::frameCount();
  const float gameDt = Time::deltaTime(), realDt = Time::unscaledDeltaTime();
  // Tweens made by callbacks during this pass wait for the next frame.
  const size_t n = recs_.size();
  // Walked by index, since a callback that adds a tween can reallocate the vector. Records are
  // only removed after the loop, so `r` stays valid throughout.
  for (size_t i = 0; i < n; ++i) {
    Rec* r = recs_[i].get();
    if (r->dead) continue;
    if (r->hasTarget && !r->target) {
      r->dead = true;  // the target is gone: so is the tween, silently
      continue;
    }
    // A tween made during this frame's Update starts moving on the next frame, so it is not
    // charged for time before it existed.
    if (!r->playing || r->bornFrame == frame) continue;
    Step(*r, r->realTime ? realDt : gameDt);
  }
  std::erase_if(recs_, [this](const std::unique_ptr<Rec>& r) {
    if (r->Alive()) return false;
    index_.erase(r->id);
    return true;
  });
}

// ---------------------------------------------------------------- makers

namespace {

using Rec = TweenSystem::Rec;

// Shared by the makers that animate a property of an object. A null or destroyed target gives an
// empty handle, and the accessors are then never called, so they may capture a null pointer.
Tween Make(Object* target, float duration, std::function<glm::vec4()> get,
           std::function<void(const glm::vec4&)> set, glm::vec4 to) {
  TweenSystem* sys = Sys();
  if (!sys || !target || target->destroyed()) return Tween();
  auto r = std::make_unique<Rec>();
  r->target = Ref<Object>(target);
  r->hasTarget = true;
  r->get = std::move(get);
  r->set = std::move(set);
  r->to = to;
  // A negative, infinite or NaN duration becomes 0, which finishes on the first step.
  r->duration = std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f;
  return sys->Add(std::move(r));
}

glm::vec4 V4(glm::vec2 v) {
  return {v, 0.0f, 0.0f};
}
glm::vec4 V4(glm::vec3 v) {
  return {v, 0.0f};
}

}  // namespace

Tween Tween::Move(RectTransform* rt, glm::vec2 to, float duration) {
  return Make(
      rt, duration, [rt] { return V4(rt->anchoredPosition); },
      [rt](const glm::vec4& v) { rt->anchoredPosition = glm::vec2(v); }, V4(to));
}

// Works in world space: the position is converted through the parent at each step, so a moving
// parent does not carry the path along. MoveLocal does follow the parent.
Tween Tween::Move(GameObject* go, glm::vec3 to, float duration) {
  return Make(
      go, duration, [go] { return V4(go->transform.position()); },
      [go](const glm::vec4& v) { go->transform.SetPosition(glm::vec3(v)); }, V4(to));
}

Tween Tween::MoveLocal(GameObject* go, glm::vec3 to, float duration) {
  return Make(
      go, duration, [go] { return V4(go->transform.localPosition); },
      [go](const glm::vec4& v) { go->transform.localPosition = glm::vec3(v); }, V4(to));
}

Tween Tween::Scale(GameObject* go, glm::vec3 to, float duration) {
  return Make(
      go, duration, [go] { return V4(go->transform.localScale); },
      [go](const glm::vec4& v) { go->transform.localScale = glm::vec3(v); }, V4(to));
}
Tween Tween::Scale(GameObject* go, float to, float duration) {
  return Scale(go, glm::vec3(to), duration);
}
Tween Tween::Scale(Component* c, glm::vec3 to, float duration) {
  // Checked here because the object has to be read from the component before Make can test it.
  return c ? Scale(c->gameObject(), to, duration) : Tween();
}
Tween Tween::Scale(Component* c, float to, float duration) {
  return c ? Scale(c->gameObject(), glm::vec3(to), duration) : Tween();
}

// A single number fills all four components, and only x is read back.
Tween Tween::Fade(CanvasGroup* g, float to, float duration) {
  return Make(
      g, duration, [g] { return glm::vec4(g->alpha); }, [g](const glm::vec4& v) { g->alpha = v.x; },
      glm::vec4(to));
}

Tween Tween::Fade(Graphic* g, float to, float duration) {
  return Make(
      g, duration, [g] { return glm::vec4(g->color.w); },
      [g](const glm::vec4& v) { g->color.w = v.x; }, glm::vec4(to));
}

// Writes alpha too, so a Fade running on the same graphic competes with it; the tween added later
// writes last.
Tween Tween::Color(Graphic* g, glm::vec4 to, float duration) {
  return Make(
      g, duration, [g] { return g->color; }, [g](const glm::vec4& v) { g->color = v; }, to);
}

Tween Tween::Fill(Image* img, float to, float duration) {
  return Make(
      img, duration, [img] { return glm::vec4(img->fillAmount); },
      [img](const glm::vec4& v) { img->fillAmount = v.x; }, glm::vec4(to));
}

// Unlike the property tweens it may have no owner, and then runs until it ends or is stopped by
// its handle. The start is given, so nothing is read from the target.
Tween Tween::Float(Object* owner, float from, float to, float duration,
                   std::function<void(float)> set) {
  TweenSystem* sys = Sys();
  if (!sys || (owner && owner->destroyed())) return Tween();
  auto r = std::make_unique<Rec>();
  if (owner) {
    r->target = Ref<Object>(owner);
    r->hasTarget = true;
  }
  if (set) r->set = [fn = std::move(set)](const glm::vec4& v) { fn(v.x); };
  r->from = glm::vec4(from);
  r->fromGiven = true;
  r->to = glm::vec4(to);
  r->duration = std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f;
  return sys->Add(std::move(r));
}

// A tween of no length and no setter: once the delay has run out, its first step ends it and calls
// onComplete.
Tween Tween::Delay(Object* owner, float seconds) {
  Tween t = Float(owner, 0.0f, 0.0f, 0.0f, {});
  return t.SetDelay(seconds);
}

void Tween::StopAll(Object* target, bool complete) {
  if (TweenSystem* s = Sys()) s->StopAll(target, complete);
}

int Tween::ActiveCount() {
  TweenSystem* s = Sys();
  return s ? s->ActiveCount() : 0;
}

// ---------------------------------------------------------------- handle

namespace {
// Handles hold only an id and look the record up at each call, so using one after its tween has
// ended does nothing.
Rec* Get(uint64_t id) {
  TweenSystem* s = id ? Sys() : nullptr;
  return s ? s->Find(id) : nullptr;
}
}  // namespace

Tween& Tween::SetEase(Ease e) {
  if (Rec* r = Get(id_)) r->ease = e;
  return *this;
}
Tween& Tween::SetDelay(float seconds) {
  // Replaces whatever delay is left. Set on a tween already under way, it holds forward play at
  // the current point until it runs out.
  if (Rec* r = Get(id_)) r->delayLeft = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
  return *this;
}
Tween& Tween::SetRealTime(bool on) {
  if (Rec* r = Get(id_)) r->realTime = on;
  return *this;
}
Tween& Tween::SetLoops(int count, LoopType type) {
  if (Rec* r = Get(id_)) {
    // Any negative count means endless, and 0 is raised to 1.
    r->loops = count < 0 ? -1 : std::max(1, count);
    r->loopType = type;
  }
  return *this;
}
Tween& Tween::SetRelative(bool on) {
  // Too late once the values are captured, as `to` is already absolute.
  if (Rec* r = Get(id_); r && !r->captured) r->relative = on;
  return *this;
}
Tween& Tween::SetAutoKill(bool on) {
  if (Rec* r = Get(id_)) r->autoKill = on;
  return *this;
}
Tween& Tween::From(glm::vec4 v) {
  if (Rec* r = Get(id_)) {
    r->from = v;
    r->fromGiven = true;
    if (r->set) r->set(v);  // shown at once, before the first update
  }
  return *this;
}
Tween& Tween::From(float v) {
  return From(glm::vec4(v));
}
Tween& Tween::From(glm::vec2 v) {
  return From(V4(v));
}
Tween& Tween::From(glm::vec3 v) {
  return From(V4(v));
}

Tween& Tween::OnComplete(std::function<void()> fn) {
  if (Rec* r = Get(id_)) r->onComplete = std::move(fn);
  return *this;
}
Tween& Tween::OnRewind(std::function<void()> fn) {
  if (Rec* r = Get(id_)) r->onRewind = std::move(fn);
  return *this;
}

// Goes on from the current point. A kept tween already at its end reaches it again on the next
// step and repeats onComplete.
Tween& Tween::PlayForward() {
  if (Rec* r = Get(id_)) {
    r->backwards = false;
    r->playing = true;
  }
  return *this;
}
// Runs back from the current point, ignoring any delay: 0.3 into the tween takes 0.3 to return,
// then onRewind is called. To reverse a finished tween, auto-kill must have been turned off.
Tween& Tween::PlayBackwards() {
  if (Rec* r = Get(id_)) {
    r->Capture();
    r->backwards = true;
    r->playing = true;
  }
  return *this;
}
Tween& Tween::Pause() {
  // Also freezes a running delay, since AfterUpdate skips the tween altogether.
  if (Rec* r = Get(id_)) r->playing = false;
  return *this;
}
void Tween::Stop(bool complete) {
  TweenSystem* s = id_ ? Sys() : nullptr;
  if (Rec* r = s ? s->Find(id_) : nullptr) s->Finish(*r, complete);
}

// Also true for a paused tween and for a finished one kept by SetAutoKill(false).
bool Tween::IsAlive() const {
  return Get(id_) != nullptr;
}
bool Tween::IsPlaying() const {
  Rec* r = Get(id_);
  return r && r->playing;
}
bool Tween::IsBackwards() const {
  Rec* r = Get(id_);
  return r && r->backwards;
}
// Counts across all loops and leaves out the delay.
float Tween::Elapsed() const {
  Rec* r = Get(id_);
  return r ? static_cast<float>(r->elapsed) : 0.0f;
}

}  // namespace eng
