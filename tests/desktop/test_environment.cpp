// The window tests run without a display or sound device: pick SDL's offscreen video and dummy
// audio drivers unless the caller chose others.
#include <cstdlib>

namespace {
struct TestEnvironment {
  TestEnvironment() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
} const testEnvironment;
}  // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TIGHTSPOT_UNDER_ASAN 1  // clang's way of saying it
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(TIGHTSPOT_UNDER_ASAN)
// Mesa and SDL keep driver allocations until the process ends; under the sanitizer build these
// tests check memory errors, not leaks.
extern "C" int __lsan_is_turned_off() {
  return 1;
}
#endif
