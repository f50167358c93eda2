#pragma once
// Shared helpers of the window tests: a front end on a small hidden window with an in-memory
// store, and ways to read pixels and push real SDL input.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/desktop/frontend.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "platform/ad_network.h"

namespace desktop_test {

// Without a display the tests render offscreen; without a sound card the mixer is silent.
inline void PrepareEnvironment() {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
  const char* audio = std::getenv("SDL_AUDIODRIVER");
  if (!audio || !*audio) setenv("SDL_AUDIODRIVER", "dummy", 1);
  eng::Log::SetConsoleLevel(eng::Log::Level::Warn);
}

inline desktop::DesktopOptions SmallWindow(const std::string& scene, int w = 780, int h = 360) {
  desktop::DesktopOptions o;
  o.game.startScene = scene;
  o.game.memoryStore = true;
  o.game.headless = false;
  o.game.dataDir = eng::MakeTempDataDir();
  o.width = w;
  o.height = h;
  return o;
}

// A launched front end, or a skip/failure message.
inline std::unique_ptr<desktop::Frontend> Open(const desktop::DesktopOptions& o, std::string* err) {
  auto f = std::make_unique<desktop::Frontend>(o);
  *err = f->OpenWindow(false);
  if (err->empty()) *err = f->Launch();
  return f;
}

inline void Frames(desktop::Frontend& f, int n, bool render = false) {
  for (int i = 0; i < n; ++i) f.Frame(1.0f / 60.0f, render);
}

// Frames until no full-screen ad shows (it covers the game and takes every press while it
// does), at most `maxFrames`. Returns whether the ad is gone.
inline bool WaitOutAd(desktop::Frontend& f, int maxFrames = 900) {
  for (int i = 0; i < maxFrames && platform::AdNetwork::ShowingNow(); ++i)
    f.Frame(1.0f / 60.0f, false);
  return !platform::AdNetwork::ShowingNow();
}

inline float Luma(glm::ivec4 p) {
  return 0.3f * p.x + 0.59f * p.y + 0.11f * p.z;
}

// Distinct colours (quantized to 5 bits a channel) and the spread of brightness of a picture.
struct Stats {
  int distinct = 0;
  double lumaStdDev = 0.0;
};
inline Stats ColourStats(const desktop::Capture& c) {
  std::vector<bool> seen(1 << 15, false);
  Stats s;
  double sum = 0, sum2 = 0;
  size_t n = 0;
  for (int y = 0; y < c.height; y += 2)
    for (int x = 0; x < c.width; x += 2) {
      glm::ivec4 p = c.At(x, y);
      int q = (p.x >> 3) << 10 | (p.y >> 3) << 5 | (p.z >> 3);
      if (!seen[q]) {
        seen[q] = true;
        ++s.distinct;
      }
      double l = Luma(p);
      sum += l;
      sum2 += l * l;
      ++n;
    }
  double mean = sum / n;
  s.lumaStdDev = std::sqrt(std::max(0.0, sum2 / n - mean * mean));
  return s;
}

inline std::string Describe(glm::ivec4 p) {
  return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
}

// Presses and releases the left button at a window pixel through SDL's own event queue, with
// the mouse warped there first, as a real click arrives.
inline void PushMouse(desktop::Frontend& f, Uint32 type, glm::vec2 px) {
  SDL_WarpMouseInWindow(f.window(), static_cast<int>(px.x), static_cast<int>(px.y));
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.windowID = SDL_GetWindowID(f.window());
    e.motion.which = 0;
    e.motion.x = static_cast<int>(px.x);
    e.motion.y = static_cast<int>(px.y);
    e.motion.state = SDL_BUTTON_LMASK;
  } else {
    e.button.windowID = SDL_GetWindowID(f.window());
    e.button.which = 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<int>(px.x);
    e.button.y = static_cast<int>(px.y);
  }
  SDL_PushEvent(&e);
}

inline void Click(desktop::Frontend& f, glm::vec2 px) {
  PushMouse(f, SDL_MOUSEMOTION, px);
  PushMouse(f, SDL_MOUSEBUTTONDOWN, px);
  f.Frame(1.0f / 60.0f, false);
  PushMouse(f, SDL_MOUSEBUTTONUP, px);
  f.Frame(1.0f / 60.0f, false);
}

inline void PushKey(SDL_Keycode key, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  SDL_PushEvent(&e);
}

// The window pixel at the centre of a widget's rect.
inline glm::vec2 CentreOf(desktop::Frontend& f, eng::GameObject* go) {
  auto* rt = go->GetComponent<eng::RectTransform>();
  return f.CanvasToWindow(rt->WorldRect().center());
}

}  // namespace desktop_test
