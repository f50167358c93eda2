/*
 * Keeps one process-wide list of callables behind a mutex: Post appends from whichever thread
 * calls it, and the engine system drains the list in BeginFrame. RunPending swaps the list out
 * under the lock and runs the batch unlocked, so a callable may itself call Post or Pending
 * without deadlock.
 */
#include "platform/main_thread.h"

#include <mutex>
#include <vector>

#include "engine/engine.h"
#include "engine/fresh_run.h"

namespace platform {
namespace {

struct Queue {
  std::mutex mu;
  std::vector<std::function<void()>> items;
};
Queue& Q() {
  static Queue q;
  return q;
}

eng::FreshRun reset_([] {
  std::lock_guard lock(Q().mu);
  Q().items.clear();
});

class MainThreadSystem : public eng::EngineSystem {
 public:
  explicit MainThreadSystem(eng::Engine&) {}
  void BeginFrame() override { MainThread::RunPending(); }
};

}  // namespace

// An empty function is dropped here, because calling it in RunPending would throw
// std::bad_function_call.
void MainThread::Post(std::function<void()> fn) {
  if (!fn) return;
  std::lock_guard lock(Q().mu);
  Q().items.push_back(std::move(fn));
}

size_t MainThread::Pending() {
  std::lock_guard lock(Q().mu);
  return Q().items.size();
}

void MainThread::RunPending() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(Q().mu);
    if (Q().items.empty()) return;
    batch.swap(Q().items);
  }
  // Work posted while this batch runs waits for the next frame.
  for (auto& fn : batch) fn();
}

std::unique_ptr<eng::EngineSystem> MakeMainThreadSystem(eng::Engine& engine) {
  return eng::MakeSystem<MainThreadSystem>(engine);
}

}  // namespace platform
