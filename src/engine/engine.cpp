#include "engine/engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

#include "engine/engine_internal.h"
#include "engine/fresh_run.h"
#include "engine/log.h"
#include "engine/time.h"

namespace eng {
namespace {

Engine* g_current = nullptr;

SystemList& DefaultSystems() {
  static SystemList list;
  return list;
}

}  // namespace

// ---------------------------------------------------------------- Engine

void Engine::SetDefaultSystems(SystemList systems) {
  DefaultSystems() = std::move(systems);
}

Engine::Engine(EngineOptions options) : options_(std::move(options)) {
  if (g_current) Log::Error("[Engine] a second engine was created while one is running");
  g_current = this;
  // The clock, the store and the persistent scene exist before the resets run, so a reset may
  // read the time or the active scene of the new run.
  in_ = std::make_unique<Internals>();
  prefs_ = std::make_unique<PrefsStore>(options_.prefsBackend ? std::move(options_.prefsBackend)
                                                              : MakeMemoryPrefsBackend());
  PlayerPrefs::Install(prefs_.get());
  auto persistent = std::make_unique<Scene>(-1, "DontDestroyOnLoad");
  persistent->loaded_ = true;
  in_->scenes.push_back(std::move(persistent));
  FreshRun::ResetAll();
  const SystemList& list = options_.systems ? *options_.systems : DefaultSystems();
  for (size_t i = 0; i < list.size(); ++i) {
    SystemFactory make = list[i];
    if (!make) continue;
    if (std::find(list.begin(), list.begin() + static_cast<long>(i), make) !=
        list.begin() + static_cast<long>(i)) {
      Log::Error("[Engine] the system list names a system twice; the second is left out");
      continue;
    }
    std::unique_ptr<EngineSystem> sys = make(*this);
    if (!sys) continue;
    EngineSystem& ref = *sys;
    auto type = std::type_index(typeid(ref));
    if (systems_.contains(type)) {
      Log::Error("[Engine] the system list names {} twice; the second is left out", type.name());
      continue;
    }
    systemOrder_.push_back(sys.get());
    systems_[type] = std::move(sys);
  }
}

Engine::~Engine() {
  // This engine's lifecycle runs while it goes, even if another one was made meanwhile.
  Engine* previous = g_current;
  g_current = this;
  // Unload every scene, newest first, the persistent one last. Objects made by the handlers
  // meanwhile go into the scene that is going, and with it.
  in_->unloads.clear();
  in_->building = nullptr;
  while (!in_->scenes.empty()) {
    Scene& s = *in_->scenes.back();
    in_->active = &s;
    Lifecycle::UnloadScene(s);
    in_->scenes.pop_back();
  }
  in_->active = nullptr;
  in_->pending.clear();
  for (auto& [id, r] : in_->routines) r->h.destroy();  // none should be left; free any that are
  in_->routines.clear();
  in_->routineByHandle.clear();
  systemOrder_.clear();
  systems_.clear();
  if (abandoned_) {
    prefs_->Abandon();
  } else {
    prefs_->Flush();
  }
  PlayerPrefs::Install(previous && previous != this ? &previous->prefs() : nullptr);
  prefs_.reset();
  g_current = previous == this ? nullptr : previous;
}

Engine* Engine::Current() {
  return g_current;
}

double Engine::fixedAccumulator() const {
  return in_->fixedAccumulator;
}
float Engine::frameDeltaTime() const {
  return in_->deltaTime;
}
size_t Engine::routineCount() const {
  return in_->routines.size();
}

void Engine::Abandon() {
  abandoned_ = true;
}

void Engine::Step(float realDelta) {
  auto t0 = std::chrono::steady_clock::now();
  Internals& in = *in_;
  if (!std::isfinite(realDelta) || realDelta < 0.0f) realDelta = 0.0f;
  ++in.frameCount;
  in.unscaledDeltaTime = realDelta;
  in.unscaledTime += realDelta;
  in.deltaTime = std::min(realDelta, options_.maximumDeltaTime) * in.timeScale;
  in.time += in.deltaTime;

  for (auto* s : systemOrder_) s->BeginFrame();

  // Starts every component that became live since the last call (Starts that enable more
  // included).
  auto startPending = [&in] {
    while (!in.startQueue.empty()) {
      auto q = std::move(in.startQueue);
      in.startQueue.clear();
      for (auto& r : q) {
        Component* c = r.get();
        if (!c || c->started_ || !c->live_) continue;
        c->started_ = true;
        c->Start();
      }
    }
  };

  // Fixed steps on game time, as many as the frame's game time holds: deltaTime is already
  // clamped by maximumDeltaTime, which is what keeps a long stall from spiralling.
  in.fixedAccumulator += in.deltaTime;
  const float fdt = options_.fixedDeltaTime;
  const int maxSteps =
      fdt > 0.0f ? std::max(8, static_cast<int>(std::ceil(options_.maximumDeltaTime *
                                                          std::max(1.0f, in.timeScale) / fdt)) +
                                   1)
                 : 0;
  int steps = 0;
  while (steps < maxSteps && in.fixedAccumulator >= fdt - 1e-7) {
    in.fixedAccumulator -= fdt;
    ++steps;
    // Every component that became live since the last step starts before the step that first
    // moves its body: the first frame then runs the same physics at 30 fps as at 144.
    startPending();
    in.inFixedStep = true;
    size_t n = in.live.size();
    for (size_t i = 0; i < n; ++i) {
      Component* c = in.live[i];
      if (c && c->started_ && !c->destroyed()) c->FixedUpdate();
    }
    for (auto* s : systemOrder_) s->FixedStep(fdt);
    in.inFixedStep = false;
  }
  if (steps == maxSteps && fdt > 0.0f)  // still behind: drop the whole steps, keep the fraction
    in.fixedAccumulator = std::fmod(std::max(0.0, in.fixedAccumulator), static_cast<double>(fdt));

  // And whatever became live during the fixed steps (or when the frame had none), before its
  // first Update.
  startPending();

  {
    size_t n = in.live.size();
    for (size_t i = 0; i < n; ++i) {
      Component* c = in.live[i];
      if (c && c->started_ && !c->destroyed()) c->Update();
    }
  }

  // Due invokes, in due order. One asked for while they run waits for the next frame, so an
  // operation that invokes itself with no delay runs once a frame rather than in a loop.
  if (!in.invokes.empty()) {
    const uint64_t passSeq = in.invokeSeq;
    for (int guard = 0; guard < 1000; ++guard) {
      int best = -1;
      for (size_t i = 0; i < in.invokes.size(); ++i) {
        auto& iv = in.invokes[i];
        if (iv.cancelled || iv.due > (iv.realTime ? in.unscaledTime : in.time) || iv.seq >= passSeq)
          continue;
        // Due ones run in the order they were asked for within a clock, game time first.
        if (best < 0 || (!iv.realTime && in.invokes[best].realTime) ||
            (iv.realTime == in.invokes[best].realTime &&
             (iv.due < in.invokes[best].due ||
              (iv.due == in.invokes[best].due && iv.seq < in.invokes[best].seq))))
          best = static_cast<int>(i);
      }
      if (best < 0) break;
      InvokeRec& iv = in.invokes[best];
      std::function<void()> fn = iv.fn;
      Component* owner = iv.owner;
      std::string name = iv.name;
      bool ownerAlive = !iv.alive.expired() && !owner->destroyed();
      if (iv.rate >= 0.0f) {
        iv.due += std::max(iv.rate, 1e-3f);
      } else {
        iv.cancelled = true;
      }
      if (!ownerAlive) {
        in.invokes[best].cancelled = true;
        continue;
      }
      if (fn) {
        fn();
      } else if (!owner->CallOp(name)) {
        Log::Warn("[Engine] invoke of unknown operation '{}' on {}", name, owner->name());
      }
    }
    std::erase_if(in.invokes, [](const InvokeRec& r) { return r.cancelled; });
  }

  for (auto* s : systemOrder_) s->AfterUpdate();

  // Resume routines whose wait is over.
  if (!in.routines.empty()) {
    std::vector<RoutineId> ids;
    ids.reserve(in.routines.size());
    for (auto& [id, r] : in.routines) ids.push_back(id);
    for (RoutineId id : ids) {
      auto it = in.routines.find(id);
      if (it == in.routines.end()) continue;
      RoutineRec& r = *it->second;
      if (Lifecycle::RoutineOwnerGone(r)) {  // destroyed earlier in the frame: it ends now
        Lifecycle::StopRoutine(id);
        continue;
      }
      auto& w = r.h.promise().wait;
      bool later = in.frameCount > r.waitFrame;
      bool ready = false;
      switch (w.kind) {
        case RoutineWait::Kind::None:
        case RoutineWait::Kind::NextFrame:
          ready = later;
          break;
        case RoutineWait::Kind::GameUntil:
          ready = later && in.time >= w.until - 1e-9;
          break;
        case RoutineWait::Kind::RealUntil:
          ready = later && in.unscaledTime >= w.until - 1e-9;
          break;
        case RoutineWait::Kind::Predicate:
          if (later) {
            // A predicate belongs to its routine: if it fails, that routine ends.
            try {
              ready = !w.predicate || w.predicate();
            } catch (const std::exception& e) {
              Log::Error("[Engine] a routine's wait condition failed: {}", e.what());
              Lifecycle::StopRoutine(id);
              continue;
            } catch (...) {
              Log::Error("[Engine] a routine's wait condition failed");
              Lifecycle::StopRoutine(id);
              continue;
            }
          }
          break;
        case RoutineWait::Kind::Async:
          ready = !w.async || w.async->isDone;
          break;
        case RoutineWait::Kind::Child:
          ready = in.routines.find(w.child) == in.routines.end();
          break;
        case RoutineWait::Kind::EndOfFrame:
          break;
      }
      if (!ready) continue;
      // The predicate may have stopped this routine or its owner.
      it = in.routines.find(id);
      if (it == in.routines.end() || Lifecycle::RoutineOwnerGone(*it->second)) {
        Lifecycle::StopRoutine(id);
        continue;
      }
      Lifecycle::ResumeRoutine(*it->second);
    }
  }

  {
    size_t n = in.live.size();
    for (size_t i = 0; i < n; ++i) {
      Component* c = in.live[i];
      if (c && c->started_ && !c->destroyed()) c->LateUpdate();
    }
  }
  for (auto* s : systemOrder_) s->LateUpdate();

  auto t1 = std::chrono::steady_clock::now();
  if (renderHook_) renderHook_();
  auto t2 = std::chrono::steady_clock::now();

  // End-of-frame routines.
  if (!in.routines.empty()) {
    in.inEndPhase = true;
    std::vector<RoutineId> ids;
    for (auto& [id, r] : in.routines)
      if (r->h.promise().wait.kind == RoutineWait::Kind::EndOfFrame &&
          (r->waitFrame < in.frameCount || !r->waitSetInEndPhase))
        ids.push_back(id);
    for (RoutineId id : ids) {
      auto it = in.routines.find(id);
      if (it == in.routines.end()) continue;
      if (Lifecycle::RoutineOwnerGone(*it->second)) {
        Lifecycle::StopRoutine(id);
        continue;
      }
      Lifecycle::ResumeRoutine(*it->second);
    }
    in.inEndPhase = false;
  }
  for (auto* s : systemOrder_) s->EndFrame();

  // Deferred destroys.
  for (int guard = 0; guard < 16 && (!in.destroyObjects.empty() || !in.destroyComponents.empty());
       ++guard) {
    auto comps = std::move(in.destroyComponents);
    in.destroyComponents.clear();
    for (auto& [c, alive] : comps)
      if (!alive.expired()) Lifecycle::DestroyComponentNow(c);
    auto objs = std::move(in.destroyObjects);
    in.destroyObjects.clear();
    for (auto& [go, alive] : objs)
      if (!alive.expired()) Lifecycle::DestroyNow(go);
  }

  // Scene loads asked for during the frame.
  Lifecycle::TickScenes();

  Lifecycle::CompactLive();
  prefs_->CommitFrame();
  input_.pointerEvents.clear();
  input_.keysDown.clear();
  input_.keysUp.clear();

  auto t3 = std::chrono::steady_clock::now();
  stats_.logicMs = std::chrono::duration<double, std::milli>((t1 - t0) + (t3 - t2)).count();
  stats_.liveComponents = static_cast<int>(in.live.size());
}

int Engine::Advance(float seconds, bool realTime, const std::function<bool()>& stop) {
  const float dt = 1.0f / 60.0f;
  int frames = 0;
  double start = realTime || in_->timeScale == 0.0f ? in_->unscaledTime : in_->time;
  bool useReal = realTime || in_->timeScale == 0.0f;
  while (true) {
    double now = useReal ? in_->unscaledTime : in_->time;
    if (now - start >= seconds - 1e-6) break;
    if (stop && stop()) break;
    if (quitRequested_) break;
    Step(dt);
    ++frames;
    if (!useReal && in_->timeScale == 0.0f) {
      // Paused mid-wait: count the rest in real time so a script never hangs.
      useReal = true;
      start = in_->unscaledTime - (now - start);
    }
    if (frames > kMaxAdvanceFrames) break;  // an hour of frames: something is wrong
  }
  return frames;
}

// ---------------------------------------------------------------- Time

namespace {
Engine::Internals* TI() {
  return Lifecycle::In();
}
}  // namespace

float Time::time() {
  return TI() ? static_cast<float>(TI()->time) : 0.0f;
}
double Time::timeAsDouble() {
  return TI() ? TI()->time : 0.0;
}
float Time::deltaTime() {
  auto* in = TI();
  if (!in) return 0.0f;
  return in->inFixedStep ? fixedDeltaTime() : in->deltaTime;  // inside FixedUpdate: the step
}
float Time::unscaledTime() {
  return TI() ? static_cast<float>(TI()->unscaledTime) : 0.0f;
}
double Time::unscaledTimeAsDouble() {
  return TI() ? TI()->unscaledTime : 0.0;
}
float Time::unscaledDeltaTime() {
  return TI() ? TI()->unscaledDeltaTime : 0.0f;
}
float Time::fixedDeltaTime() {
  Engine* e = Engine::Current();
  return e ? e->options().fixedDeltaTime : 1.0f / 60.0f;
}
float Time::timeScale() {
  return TI() ? TI()->timeScale : 1.0f;
}
void Time::SetTimeScale(float s) {
  // 0 stops game time; more than 100 would make each frame run thousands of fixed steps.
  // NaN has no place in the range and stops the clock; the infinities clamp to its ends.
  if (std::isnan(s)) s = 0.0f;
  if (TI()) TI()->timeScale = std::clamp(s, 0.0f, 100.0f);
}
int Time::frameCount() {
  return TI() ? TI()->frameCount : 0;
}

namespace detail {
double GameTimeNow() {
  return Time::timeAsDouble();
}
double RealTimeNow() {
  return Time::unscaledTimeAsDouble();
}
}  // namespace detail

// ---------------------------------------------------------------- Input

namespace {
const InputState& IS() {
  static InputState empty;
  Engine* e = Engine::Current();
  return e ? e->input() : empty;
}
}  // namespace

bool Input::GetKey(Key k) {
  return IS().keysHeld.count(k) > 0;
}
bool Input::GetKeyDown(Key k) {
  return IS().keysDown.count(k) > 0;
}
bool Input::GetKeyUp(Key k) {
  return IS().keysUp.count(k) > 0;
}
float Input::GetAxis(std::string_view name) {
  auto& a = IS().axes;
  auto it = a.find(std::string(name));
  return it == a.end() ? 0.0f : it->second;
}
glm::vec3 Input::acceleration() {
  return IS().acceleration;
}
bool Input::pointerDown(int id) {
  auto& m = IS().pointerDown;
  auto it = m.find(id);
  return it != m.end() && it->second;
}
glm::vec2 Input::pointerPosition(int id) {
  auto& m = IS().pointerPosition;
  auto it = m.find(id);
  return it == m.end() ? glm::vec2(0.0f) : it->second;
}
const std::vector<PointerEvent>& Input::pointerEvents() {
  return IS().pointerEvents;
}

}  // namespace eng
