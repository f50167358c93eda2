#pragma once
// The window of the desktop front end: SDL2 + OpenGL + Dear ImGui + SDL2_mixer around one run
// of the game. desktop::Run drives it; tests drive it frame by frame.

#include <SDL.h>

#include <glm/glm.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/desktop.h"
#include "app/desktop/gl.h"
#include "app/desktop/input_map.h"
#include "app/desktop/sprite_textures.h"
#include "app/desktop/ui_draw.h"
#include "platform/key_bindings.h"

struct ImDrawList;

namespace desktop {

class Renderer3D;
class MixerAudio;

// A frame read back from the GPU: RGBA, top row first.
struct Capture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  glm::ivec4 At(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
  bool SavePng(const std::string& path) const;
};

// The window size for a display: 19.5:9 landscape, as large as fits comfortably (at most 1560
// x 720 unless asked), or `requested` when it is set.
glm::ivec2 DefaultWindowSize(glm::ivec2 display);

// The game's view inside a window: the whole window while its shape is a phone's (16:9 to
// 19.5:9 landscape), else the largest such rect in the middle, with bars beside or above it.
// x, y (top-left origin), width, height in pixels.
glm::ivec4 LetterboxView(glm::ivec2 window);

// The window as the player left it, kept in the data dir ("window.json") between runs.
struct WindowState {
  int x = 0, y = 0, width = 0, height = 0;
  bool fullscreen = false;
};
// The state in `file`, or nothing (and `error` set when the file is there but bad: not JSON,
// a size below 320 x 180 or above 16384, a value that is not a whole number).
bool LoadWindowState(const std::string& file, WindowState* out, std::string* error = nullptr);
bool SaveWindowState(const std::string& file, const WindowState& s);

class Frontend {
 public:
  explicit Frontend(DesktopOptions options);
  ~Frontend();
  Frontend(const Frontend&) = delete;
  Frontend& operator=(const Frontend&) = delete;

  // Opens the window (hidden when `visible` is false), the GL context, ImGui and (with
  // `withAudio`) the sound device. Returns an empty string or what failed.
  std::string OpenWindow(bool visible = true, bool withAudio = true);
  // Launches the game on the options (the start scene as given, or the first scene there is)
  // and hooks the renderer into its frames.
  std::string Launch();

  // One frame: window events, `dt` seconds of game, drawing (when `render`) and presenting.
  // Returns false once the window was closed or the game quit.
  bool Frame(float dt, bool render = true);
  // Draws the current state offscreen at the window size and reads it back.
  Capture Grab();
  // Draws the current state into the window's back buffer.
  void RenderNow();

  app::GameApp* app() { return app_.get(); }
  SDL_Window* window() const { return window_; }
  glm::ivec2 size() const { return size_; }
  GlFlavor flavor() const { return flavor_; }
  MixerAudio* audio() const { return audio_.get(); }
  const FrameStats& stats() const { return stats_; }
  bool overlay() const { return overlay_; }
  const InputMapper& inputMapper() const { return input_; }
  // Window pixel (top-left origin) of a canvas point.
  glm::vec2 CanvasToWindow(glm::vec2 canvas) const;
  // The game's letterboxed view in the window (see LetterboxView).
  glm::ivec4 view() const { return view_; }
  bool fullscreen() const { return fullscreen_; }
  // F11 and Alt+Enter.
  void ToggleFullscreen();
  bool helpShown() const { return help_; }
  // The hand cursor shows (the mouse is over something to press or drag).
  bool handCursor() const { return handShown_; }
  // Where the window's state is kept (empty: it is not remembered, as for a size given on the
  // command line).
  const std::string& stateFile() const { return stateFile_; }
  // Milliseconds from process start to the first presented frame (0 until then).
  double firstFrameMs() const { return firstFrameMs_; }

 private:
  void Resized(int w, int h);
  void Draw(bool measure);
  // The desktop's own keys: true when the key was taken (the game does not see it).
  bool DesktopKey(const SDL_KeyboardEvent& k);
  // Text and Backspace for the name input that takes the typing: true when the event was taken.
  bool Typing(const SDL_Event& e);
  bool AdPointer(const SDL_Event& e);
  void UpdateCursor();
  void RememberWindow();
  void PaintHelp(ImDrawList* dl);
  void PaintShowingAd(ImDrawList* dl);

  DesktopOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  GlFlavor flavor_ = GlFlavor::Core33;
  bool sdlVideo_ = false;
  bool sdlPads_ = false;
  bool imgui_ = false;
  bool vsync_ = false;
  glm::ivec2 size_{0};
  std::unique_ptr<Renderer3D> renderer_;
  std::unique_ptr<SpriteTextures> sprites_;  // the UI's pictures (icons, car pictures)
  std::unique_ptr<MixerAudio> audio_;
  std::unique_ptr<app::GameApp> app_;
  UiPainter painter_;
  InputMapper input_;
  FrameStats stats_;
  bool overlay_ = false;
  bool renderThisFrame_ = false;
  bool measure_ = false;
  bool closed_ = false;
  double firstFrameMs_ = 0.0;
  std::chrono::steady_clock::time_point lastFrame_{};
  double fpsAccum_ = 0.0;
  int fpsFrames_ = 0;

  glm::ivec4 view_{0, 0, 1, 1};
  bool fullscreen_ = false;
  bool help_ = false;
  bool textInput_ = true;  // SDL's text events are on (they start on); on only while typing
  std::string stateFile_;
  WindowState windowed_;  // the last windowed place and size
  platform::KeyBindings bindings_;
  SDL_Cursor* handCursor_ = nullptr;
  SDL_Cursor* arrowCursor_ = nullptr;
  bool handShown_ = false;
};

// The process start, for cold-start figures.
std::chrono::steady_clock::time_point ProcessStart();

}  // namespace desktop
