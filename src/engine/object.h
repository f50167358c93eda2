#pragma once
// Base of everything the engine owns (objects and components), and a weak reference that turns
// null once its target is destroyed, so a controller may keep a pointer to an object of another
// scene or to one that may be destroyed before it.

#include <memory>

namespace eng {

class Object {
 public:
  Object() : alive_(std::make_shared<char>(0)) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // True once Destroy was called (the object itself goes at the end of the frame).
  bool destroyed() const { return destroyed_; }
  std::weak_ptr<char> AliveToken() const { return alive_; }

  // Engine use: Destroy marks an object at once and frees it at the end of the frame.
  void MarkDestroyed() { destroyed_ = true; }

 private:
  std::shared_ptr<char> alive_;
  bool destroyed_ = false;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* p) : p_(p) {  // NOLINT: implicit, like a pointer
    if (p) token_ = p->AliveToken();
  }
  T* get() const { return (p_ && !token_.expired() && !p_->destroyed()) ? p_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  void reset() {
    p_ = nullptr;
    token_.reset();
  }

 private:
  T* p_ = nullptr;
  std::weak_ptr<char> token_;
};

}  // namespace eng
