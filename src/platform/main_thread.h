#pragma once
// Work that the outside SDKs hand back to the game's main thread ("continue on the main
// thread"). Any thread may post; what was posted runs at the start of the next frame, in posting
// order, on the main thread. Whatever is still pending when an engine ends is dropped.

#include <cstddef>
#include <functional>
#include <memory>

namespace eng {
class Engine;
class EngineSystem;
}  // namespace eng

namespace platform {

class MainThread {
 public:
  static void Post(std::function<void()> fn);
  static size_t Pending();
  // Runs everything posted so far (the frame calls it; code without an engine may too).
  static void RunPending();
};

// The engine system that runs the posted work at the start of each frame (app/wiring.h lists
// it).
std::unique_ptr<eng::EngineSystem> MakeMainThreadSystem(eng::Engine& engine);

}  // namespace platform
