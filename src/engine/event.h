#pragma once
// A list of listeners, each with a name (the operation it routes to, for tools and scripts).

#include <functional>
#include <string>
#include <vector>

namespace eng {

template <class... Args>
class Event {
 public:
  struct Listener {
    std::string name;
    std::function<void(Args...)> fn;
  };
  void Add(std::function<void(Args...)> fn, std::string name = {}) {
    listeners_.push_back({std::move(name), std::move(fn)});
  }
  void RemoveAll() { listeners_.clear(); }
  // Listeners may add or remove listeners while running: run a copy.
  void Invoke(Args... args) const {
    auto copy = listeners_;
    for (auto& l : copy)
      if (l.fn) l.fn(args...);
  }
  const std::vector<Listener>& listeners() const { return listeners_; }
  bool empty() const { return listeners_.empty(); }

 private:
  std::vector<Listener> listeners_;
};

}  // namespace eng
