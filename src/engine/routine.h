#pragma once
// Frame-spread routines as C++20 coroutines. A routine is started on a component and waits
// with co_await on one of the awaitables below:
//
//   eng::Routine GameManager::LevelCompleteRoutine() {
//     co_await eng::WaitForSeconds(3.0f);     // game time: stops at time scale 0
//     co_await eng::WaitForSecondsRealtime(1); // real time
//     co_await eng::NextFrame();
//     co_await eng::EndOfFrame();
//     co_await eng::WaitUntil([this] { return ready; });
//     co_await op;                              // a background scene load (AsyncOperation&)
//     co_await OtherRoutine();                  // runs a nested routine to its end
//   }
//   StartRoutine(LevelCompleteRoutine());
//
// A routine runs at once up to its first wait. It stops when its object is deactivated or
// destroyed, or on StopRoutine / StopAllRoutines; a stop asked for from inside the routine
// takes effect at its next wait. A routine written on another component (co_await
// other->Fade()) also ends when that component is destroyed; the awaiting one then goes on.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>

namespace eng {

class AsyncOperation;
class Component;

struct RoutineWait {
  enum class Kind { None, NextFrame, GameUntil, RealUntil, EndOfFrame, Predicate, Async, Child };
  Kind kind = Kind::None;
  double until = 0.0;
  std::function<bool()> predicate;
  std::shared_ptr<AsyncOperation> async;
  uint64_t child = 0;
};

namespace detail {
inline Component* AsComponent(Component* c) {
  return c;
}
inline Component* AsComponent(const Component* c) {
  return const_cast<Component*>(c);
}
inline Component* AsComponent(const volatile void*) {
  return nullptr;
}
}  // namespace detail

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    // The component whose member routine this is (its `this`), so that the routine ends with
    // it even when it was started on, or awaited by, another component.
    Component* self = nullptr;
    promise_type() = default;
    // A member routine gets its object first (a free routine its first argument): kept when
    // it is a component. (Matched through a pointer: some compilers hand *this over in a form
    // that type traits do not see through.)
    template <class S, class... A>
    explicit promise_type(S& first, A&... /*rest*/) : self(detail::AsComponent(&first)) {}
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  Handle Release() {
    Handle h = h_;
    h_ = {};
    return h;
  }
  bool valid() const { return static_cast<bool>(h_); }

  // co_await of a routine inside another runs it as a nested routine on the same owner.
  bool await_ready() const noexcept { return !h_; }
  void await_suspend(std::coroutine_handle<promise_type> parent);
  void await_resume() const noexcept {}

 private:
  Handle h_;
};

// A started routine, for StopRoutine. Zero is no routine.
using RoutineId = uint64_t;

namespace detail {
template <class Fill>
struct WaitAwaiter {
  Fill fill;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) { fill(h.promise().wait); }
  void await_resume() const noexcept {}
};
// Spelled out for compilers without aggregate deduction (clang 14, which the fuzz build uses).
template <class Fill>
WaitAwaiter(Fill) -> WaitAwaiter<Fill>;
double GameTimeNow();
double RealTimeNow();
}  // namespace detail

inline auto WaitForSeconds(double seconds) {
  double until = detail::GameTimeNow() + seconds;
  return detail::WaitAwaiter{[until](RoutineWait& w) {
    w.kind = RoutineWait::Kind::GameUntil;
    w.until = until;
  }};
}
inline auto WaitForSecondsRealtime(double seconds) {
  double until = detail::RealTimeNow() + seconds;
  return detail::WaitAwaiter{[until](RoutineWait& w) {
    w.kind = RoutineWait::Kind::RealUntil;
    w.until = until;
  }};
}
inline auto NextFrame() {
  return detail::WaitAwaiter{[](RoutineWait& w) { w.kind = RoutineWait::Kind::NextFrame; }};
}
inline auto EndOfFrame() {
  return detail::WaitAwaiter{[](RoutineWait& w) { w.kind = RoutineWait::Kind::EndOfFrame; }};
}
inline auto WaitUntil(std::function<bool()> pred) {
  return detail::WaitAwaiter{[p = std::move(pred)](RoutineWait& w) mutable {
    w.kind = RoutineWait::Kind::Predicate;
    w.predicate = std::move(p);
  }};
}
inline auto WaitWhile(std::function<bool()> pred) {
  return WaitUntil([p = std::move(pred)] { return !p(); });
}
// co_await on a background scene load (std::shared_ptr<AsyncOperation>) is declared in scene.h.

}  // namespace eng
