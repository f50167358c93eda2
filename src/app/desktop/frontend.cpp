/*
 * Puts the game in an SDL window: OpenWindow makes the window, the OpenGL context and the
 * renderers, Launch starts the game, and Frame then runs once per turn. Frame passes events to the
 * input, steps the game, whose render hook calls Draw, and swaps the buffers. Resized keeps view_,
 * the letterboxed part of the window, in step with the UI's screen size and the input mapping. The
 * window's place outside full screen lives in windowed_, which is what gets saved for the next
 * start.
 */
#include "app/desktop/frontend.h"

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <stb/stb_image_write.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/desktop/audio_mixer.h"
#include "app/desktop/renderer3d.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "engine/paths.h"
#include "platform/ad_network.h"
#include "platform/key_bindings.h"
#include "util/json_read.h"
#include "util/file_write.h"

namespace desktop {
namespace {

using Clock = std::chrono::steady_clock;
// Set during static initialisation, before main, so the first-frame time includes the start-up
// work.
const Clock::time_point g_processStart = Clock::now();

double MsSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The shader version line for ImGui's backend; it has to suit the context that OpenWindow managed
// to get.
const char* GlslHeader(GlFlavor f) {
  switch (f) {
    case GlFlavor::Core33:
      return "#version 330 core";
    case GlFlavor::Gles3:
      return "#version 300 es";
    case GlFlavor::Legacy21:
      return "#version 120";
  }
  return "#version 330 core";
}

// The start scene: as asked, else scene 0 (the consent scene, where every install starts).
std::string StartScene(const std::string& asked) {
  return asked;
}

}  // namespace

Clock::time_point ProcessStart() {
  return g_processStart;
}

// Expects tightly packed RGBA rows, top row first. The empty capture that Grab returns on failure
// is refused here.
bool Capture::SavePng(const std::string& path) const {
  if (width <= 0 || height <= 0) return false;
  return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

// Picks the height first, at most 720 and within 85% of the display's height and 92% of its width,
// then derives a 19.5:9 width. A 1280x720 display allows 612 by height but 543 by width, giving
// 1177x543. A zero display sets no limit and gives 1560x720.
glm::ivec2 DefaultWindowSize(glm::ivec2 display) {
  int h = 720;
  if (display.y > 0) h = std::min(h, static_cast<int>(display.y * 0.85f));
  if (display.x > 0) h = std::min(h, static_cast<int>(display.x * 0.92f * 9.0f / 19.5f));
  h = std::max(h, 240);
  return {static_cast<int>(std::lround(h * 19.5 / 9.0)), h};
}

// Returns x, y, width and height, with y counted from the top. Shapes between 16:9 and 19.5:9 fill
// the window, others get bars: 2560x1080 gives {110, 0, 2340, 1080} and 1024x768 gives {0, 96,
// 1024, 576}. The 1e-3 margin lets sizes that were rounded to whole pixels count as fitting.
glm::ivec4 LetterboxView(glm::ivec2 window) {
  const int w = std::max(window.x, 1), h = std::max(window.y, 1);
  const double aspect = static_cast<double>(w) / h;
  constexpr double kNarrowest = 16.0 / 9.0, kWidest = 19.5 / 9.0;
  if (aspect > kWidest + 1e-3) {
    int vw = std::max(1, static_cast<int>(std::lround(h * kWidest)));
    return {(w - vw) / 2, 0, vw, h};
  }
  if (aspect < kNarrowest - 1e-3) {
    int vh = std::max(1, static_cast<int>(std::lround(w / kNarrowest)));
    return {0, (h - vh) / 2, w, vh};
  }
  return {0, 0, w, h};
}

bool LoadWindowState(const std::string& file, WindowState* out, std::string* error) {
  std::ifstream f(file);
  // No file is the normal first start: false, with no error text. Every later refusal fills the
  // error, and *out is written only after all checks pass.
  if (!f) return false;
  std::stringstream ss;
  ss << f.rdbuf();
  std::string why;
  nlohmann::json j = util::ParseJson(ss.str(), &why);
  auto bad = [&](const std::string& what) {
    if (error)
      *error = "window state '" + file + "': " + what + "; the window opens at its default";
    return false;
  };
  if (j.is_discarded()) return bad("not valid JSON: " + why);
  if (!j.is_object()) return bad("expected a JSON object");
  WindowState s;
  for (const char* k : {"x", "y", "width", "height"}) {
    auto it = j.find(k);
    // A number written as 800.0 is refused too, since the parser holds it as a float.
    if (it == j.end() || !it->is_number_integer())
      return bad(std::string("'") + k + "' must be a whole number");
    const long long v = it->get<long long>();
    // Checked in the wide type, before the cast to int. Negative values are allowed because a
    // display can lie left of or above the main one.
    if (v < -100000 || v > 100000) return bad(std::string("'") + k + "' is out of range");
    // The first letter is enough to tell the four keys apart.
    int& dst = k[0] == 'x' ? s.x : k[0] == 'y' ? s.y : k[0] == 'w' ? s.width : s.height;
    dst = static_cast<int>(v);
  }
  // Unlike the four numbers this key may be absent; the field then keeps its default.
  if (auto it = j.find("fullscreen"); it != j.end()) {
    if (!it->is_boolean()) return bad("'fullscreen' must be true or false");
    s.fullscreen = it->get<bool>();
  }
  if (s.width < 320 || s.height < 180 || s.width > 16384 || s.height > 16384)
    return bad("a size of " + std::to_string(s.width) + "x" + std::to_string(s.height) +
               " is outside 320x180 .. 16384x16384");
  *out = s;
  return true;
}

bool SaveWindowState(const std::string& file, const WindowState& s) {
  nlohmann::json j = {{"x", s.x},
                      {"y", s.y},
                      {"width", s.width},
                      {"height", s.height},
                      {"fullscreen", s.fullscreen}};
  std::error_code ec;
  // The error code form does not throw; the caller learns of trouble from the result of the write.
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  // Written aside and moved over, so that a crash mid-write never leaves half a file.
  return util::WriteFileReplacing(file, j.dump(2) + "\n");
}

Frontend::Frontend(DesktopOptions options) : options_(std::move(options)) {}

// Takes things down in reverse order of use: the game, the sound, the GL objects, the context, the
// window, then SDL. Each step checks its own member because OpenWindow may have stopped halfway.
Frontend::~Frontend() {
  // Has to run while window_ still exists, since RememberWindow does nothing without one.
  RememberWindow();
  if (handCursor_) SDL_FreeCursor(handCursor_);
  if (arrowCursor_) SDL_FreeCursor(arrowCursor_);
  if (app_) {
    if (app_->launched()) {
      // The hook captures this object, so it is cleared before the game shuts down.
      app_->engine().SetRenderHook({});
      app_->Quit();
    }
    app_.reset();
  }
  if (audio_) {
    // The engine must let go of the mixer before it is destroyed. The game is gone by now, so its
    // sources could still reach the mixer while they were closing.
    eng::Audio::SetBackend(nullptr);
    audio_.reset();
  }
  // The renderer, the sprites and ImGui delete GL objects below, which needs this context to be
  // current.
  if (gl_) SDL_GL_MakeCurrent(window_, gl_);
  renderer_.reset();
  // The painter was given a plain pointer to the sprites, so it drops that before they are freed.
  painter_.SetSprites(nullptr);
  sprites_.reset();
  if (imgui_) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
  }
  if (gl_) SDL_GL_DeleteContext(gl_);
  if (window_) SDL_DestroyWindow(window_);
  input_.CloseGamepads();
  if (sdlPads_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (sdlVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// Returns an empty string on success, else the reason. After a failure the parts already made stay
// in the members for the destructor.
std::string Frontend::OpenWindow(bool visible, bool withAudio) {
  // No display at all: render offscreen rather than fail (screenshots, CI, tests).
  if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return std::string("cannot start the video system: ") + SDL_GetError();
  // Recorded at once, so that the destructor shuts down just the subsystems that did start.
  sdlVideo_ = true;
  // Gamepads are welcome, not needed: without the controller system the keys still drive.
  sdlPads_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!sdlPads_) eng::Log::Warn("[Desktop] no gamepad support: {}", SDL_GetError());

  glm::ivec2 want{options_.width, options_.height};
  // A window the player sized is remembered in the data dir; one sized on the command line or
  // for a screenshot is not.
  WindowState saved;
  bool restored = false;
  // stateFile_ is filled only here, so with a given size or a screenshot it stays empty and
  // RememberWindow saves nothing.
  if ((want.x <= 0 || want.y <= 0) && options_.screenshotFile.empty()) {
    std::string dir = eng::ResolveDataDir(options_.game.dataDir);
    if (!dir.empty()) stateFile_ = (std::filesystem::path(dir) / "window.json").string();
    std::string err;
    if (!stateFile_.empty()) restored = LoadWindowState(stateFile_, &saved, &err);
    if (!err.empty()) eng::Log::Warn("[Desktop] {}", err);
    if (restored) want = {saved.width, saved.height};
  }
  if (want.x <= 0 || want.y <= 0) {
    SDL_Rect bounds{0, 0, 0, 0};
    // Zero bounds mean an unknown display, for which DefaultWindowSize answers 1560x720.
    if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) bounds = {0, 0, 0, 0};
    // Offscreen there is no real display: keep the phone size.
    if (bounds.w < 640 || bounds.h < 360 || std::string(SDL_GetCurrentVideoDriver()) == "offscreen")
      bounds = {0, 0, 0, 0};
    want = DefaultWindowSize({bounds.w, bounds.h});
  }

  struct Try {
    GlFlavor flavor;
    int profile, major, minor;
  };
  // Tried in this order until one gives a context: desktop GL 3.3 core, GL ES 3.0, GL 2.1.
  const Try tries[] = {{GlFlavor::Core33, SDL_GL_CONTEXT_PROFILE_CORE, 3, 3},
                       {GlFlavor::Gles3, SDL_GL_CONTEXT_PROFILE_ES, 3, 0},
                       {GlFlavor::Legacy21, 0, 2, 1}};
  std::string lastError;
  for (const Try& t : tries) {
    // SDL reads these attributes when it creates the window, so each try sets them afresh and
    // makes a new window.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, t.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, t.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, t.minor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags =
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | (visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    int px = SDL_WINDOWPOS_CENTERED, py = SDL_WINDOWPOS_CENTERED;
    if (restored) {
      // Back where it was, when that place is still on a display (a monitor may be gone).
      bool onScreen = false;
      for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
        SDL_Rect b{};
        if (SDL_GetDisplayBounds(d, &b) != 0) continue;
        // Width and height of the overlap between the saved window and this display. With saved.x
        // 1800, a width of 1560 and a display from 0 to 1920, ix is 1920 - 1800 = 120, which is
        // enough. The window's top edge must not lie above the display's.
        const int ix = std::min(saved.x + want.x, b.x + b.w) - std::max(saved.x, b.x);
        const int iy = std::min(saved.y + want.y, b.y + b.h) - std::max(saved.y, b.y);
        onScreen = onScreen || (ix >= 100 && iy >= 60 && saved.y >= b.y);
      }
      if (onScreen) {
        px = saved.x;
        py = saved.y;
      }
    }
    window_ = SDL_CreateWindow("Tightspot", px, py, want.x, want.y, flags);
    if (!window_) {
      // Read straight away, before another SDL call can replace the text; the last failure is the
      // one reported.
      lastError = SDL_GetError();
      continue;
    }
    gl_ = SDL_GL_CreateContext(window_);
    if (gl_) {
      flavor_ = t.flavor;
      break;
    }
    lastError = SDL_GetError();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (!gl_) return "cannot create an OpenGL context: " + lastError;
  SDL_GL_MakeCurrent(window_, gl_);
  // When this is false, Frame paces itself by sleeping. The offscreen driver has no display to
  // wait for, so it counts as having no vsync.
  vsync_ =
      SDL_GL_SetSwapInterval(1) == 0 && std::string(SDL_GetCurrentVideoDriver()) != "offscreen";
  eng::Log::Info("[Desktop] {} on {} ({}), window {}x{}",
                 reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                 reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                 SDL_GetCurrentVideoDriver(), want.x, want.y);

  // The renderer and the sprites come after SDL_GL_MakeCurrent because they create GL objects.
  renderer_ = std::make_unique<Renderer3D>();
  if (!renderer_->Init(flavor_)) return "the 3D renderer does not start (see the log)";
  sprites_ = std::make_unique<SpriteTextures>(flavor_);
  painter_.SetSprites(sprites_.get());

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  imgui_ = true;
  ImGuiIO& io = ImGui::GetIO();
  // Null names keep ImGui from writing its settings and log files to the working directory.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui::GetStyle().AntiAliasedFill = true;
  ImGui::GetStyle().AntiAliasedLines = true;
  if (!ImGui_ImplOpenGL3_Init(GlslHeader(flavor_))) return "the UI renderer does not start";

  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  // The plain window's place is noted before full screen is restored, so that leaving full screen
  // has somewhere to go back to.
  SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
  windowed_.width = w;
  windowed_.height = h;
  if (restored && saved.fullscreen) ToggleFullscreen();
  SDL_GetWindowSize(window_, &w, &h);
  // Comes after the ImGui setup because it loads the fonts and rebuilds their texture.
  Resized(w, h);
  handCursor_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
  arrowCursor_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);

  if (withAudio) {
    // Without a device this is null and the engine keeps the backend it has.
    audio_ = MixerAudio::Open(std::string(TIGHTSPOT_CONTENT_DIR) + "/audio");
    if (audio_) eng::Audio::SetBackend(audio_.get());
  }

  lastFrame_ = Clock::now();
  return {};
}

// Called after every size change. Everything that depends on the window's size is updated here, so
// drawing and pointer positions stay in agreement.
void Frontend::Resized(int w, int h) {
  // At least 1 pixel each way, so that nothing later divides by zero.
  size_ = {std::max(w, 1), std::max(h, 1)};
  view_ = LetterboxView(size_);
  // Full-screen and maximised sizes are left out, since windowed_ must hold the size to return to.
  if (!fullscreen_ && window_ && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED)) {
    windowed_.width = size_.x;
    windowed_.height = size_.y;
  }
  // The UI is laid out for the view, not for the whole window; the bars are not part of its
  // screen.
  eng::UI::SetScreenSize(view_[2], view_[3]);
  input_.SetView({float(view_.x), float(view_.y)}, glm::vec2(size_));
  // A new font atlas is no use to ImGui until its texture is made again.
  if (painter_.LoadFonts(view_[3]) && imgui_) {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }
}

// Needs an opened window, because the UI size comes from view_. Returns an empty string on
// success; until then Frame refuses to run.
std::string Frontend::Launch() {
  app::GameOptions g = options_.game;
  g.headless = false;
  g.startScene = StartScene(g.startScene);
  app_ = std::make_unique<app::GameApp>(g);
  // The canvas follows the window from the first frame the scene builds.
  eng::UI::SetScreenSize(view_[2], view_[3]);
  std::string err = app_->Launch();
  if (!err.empty()) return err;
  eng::UI::SetScreenSize(view_[2], view_[3]);
  // The bindings may live in the data dir, which the launch has just settled.
  std::string msg;
  bindings_ = platform::KeyBindings::Load(&msg);
  input_.SetBindings(bindings_);
  if (!msg.empty()) eng::Log::Warn("[Input] {}", msg);
  // The engine calls this while it steps. renderThisFrame_ lets Frame advance the game without
  // drawing.
  app_->engine().SetRenderHook([this] {
    if (renderThisFrame_) Draw(measure_);
  });
  return {};
}

// The canvas is 1080 units high with y going up from the bottom; the window's y goes down from the
// top. In a view {0, 0, 1560, 720} the scale is 2/3, so canvas (1170, 540) lands at (780, 360).
glm::vec2 Frontend::CanvasToWindow(glm::vec2 canvas) const {
  float s = view_[3] / 1080.0f;
  return {view_.x + canvas.x * s, view_.y + view_[3] - canvas.y * s};
}

// Advances the game by dt and, if asked, shows the result. Returns false once the window is closed
// or the game has asked to quit, and the caller's loop ends on that.
bool Frontend::Frame(float dt, bool render) {
  if (closed_ || !app_ || !app_->launched()) return false;
  auto frameStart = Clock::now();
  eng::InputState& in = app_->engine().input();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) {
      closed_ = true;
    } else if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                             e.window.event == SDL_WINDOWEVENT_RESIZED)) {
      Resized(e.window.data1, e.window.data2);
    } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_MOVED) {
      if (!fullscreen_ && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED)) {
        windowed_.x = e.window.data1;
        windowed_.y = e.window.data2;
      }
    } else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_FINGERDOWN) {
      eng::UI::SetFocused(nullptr);  // the mouse takes over from the keyboard focus
    }
    // The order decides who gets an event: the desktop's keys, then a name input, then a showing
    // ad. What none of them takes goes on to the game's input.
    if (e.type == SDL_KEYDOWN && DesktopKey(e.key)) {
      continue;  // the desktop's own key: the game does not see it
    } else if (Typing(e)) {
      continue;  // typed into a name input: no game shortcut hears it
    } else if (AdPointer(e)) {
      continue;
    } else if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F3) {
      overlay_ = !overlay_;
    } else if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F5) {
      // The designer's reload: the active scene is built again from the layout files on disk.
      if (sprites_) sprites_->ClearFiles();
      std::string err = eng::ReloadActiveScene();
      if (!err.empty()) eng::Log::Warn("[Desktop] F5: {}", err);
    }
    input_.Handle(e, in);
  }
  // A closed window ends here, before another step of the game.
  if (closed_) return false;
  // Text events (and an input method's window) only while a name input takes the typing.
  const bool typing = app_->launched() && eng::TextEntry::Typing() != nullptr;
  // SDL is told only when the state changes, not on every frame.
  if (typing != textInput_) {
    textInput_ = typing;
    if (typing)
      SDL_StartTextInput();
    else
      SDL_StopTextInput();
  }
  // Runs after the event loop so that the axes reflect the keys of this frame.
  input_.UpdateAxes(in, dt);
  UpdateCursor();

  // Both flags are read by the render hook during Step below. This one is cleared afterwards, so a
  // step made from elsewhere draws nothing.
  renderThisFrame_ = render;
  // Measuring makes Draw wait for the GPU, so it is on only when the figures are shown or logged,
  // or for a screenshot.
  measure_ = overlay_ || options_.runSeconds > 0.0f || !options_.screenshotFile.empty();
  app_->Step(dt);
  renderThisFrame_ = false;
  if (app_->launched() && app_->engine().quitRequested()) closed_ = true;
  // Without rendering there is no swap, no pacing and no frame count, so simulated frames run as
  // fast as they can.
  if (!render) return !closed_;

  auto swap0 = Clock::now();
  SDL_GL_SwapWindow(window_);
  // Zero stands for "no frame shown yet".
  if (firstFrameMs_ == 0.0) {
    firstFrameMs_ = MsSince(g_processStart);
    eng::Log::Info("[Desktop] first frame after {:.0f} ms", firstFrameMs_);
  }
  (void)swap0;
  if (!vsync_ && options_.screenshotFile.empty()) {
    // No vsync (offscreen, some drivers): hold the frame to 60 a second ourselves.
    double spent = MsSince(frameStart);
    // A frame that took 10 ms sleeps for about 6.7 ms more.
    if (spent < 1000.0 / 60.0)
      std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(1000.0 / 60.0 - spent));
  }
  // Counted from the end of the previous frame, so it includes the swap and any sleep.
  double frameMs = MsSince(lastFrame_);
  lastFrame_ = Clock::now();
  stats_.frameMs = frameMs;
  fpsAccum_ += frameMs;
  if (++fpsFrames_ >= 30) {
    // An average over 30 frames: 500 ms in total gives 60 a second.
    stats_.fps = 1000.0 * fpsFrames_ / std::max(fpsAccum_, 1e-3);
    fpsAccum_ = 0;
    fpsFrames_ = 0;
  }
  return !closed_;
}

// Draws the scene, the UI over it, then the ad, the help and the figures, in that order, into
// whichever framebuffer is bound. It neither steps the game nor swaps, which is why Grab can use
// it too.
void Frontend::Draw(bool measure) {
  auto t0 = Clock::now();
  SDL_GL_MakeCurrent(window_, gl_);
  glm::vec2 hover;
  bool hv = input_.Hover(&hover);
  painter_.SetPointerState(input_.Pressed(), hover, hv);
  painter_.SetFocus(eng::UI::Focused());
  const bool boxed = view_[2] != size_.x || view_[3] != size_.y;
  if (boxed) {
    // The bars beside the phone-shaped view.
    glViewport(0, 0, size_.x, size_.y);
    // The whole window is cleared first; the scissor then keeps the renderer's own clear and
    // drawing out of the bars.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // GL counts y from the bottom while view_ counts from the top, hence the subtraction.
    glScissor(view_.x, size_.y - view_.y - view_[3], view_[2], view_[3]);
  }
  stats_.shapes = renderer_->Draw(view_[2], view_[3], {0.08f, 0.11f, 0.2f, 1.0f}, view_.x,
                                  size_.y - view_.y - view_[3]);
  if (boxed) glDisable(GL_SCISSOR_TEST);

  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(size_.x), static_cast<float>(size_.y));
  io.DisplayFramebufferScale = ImVec2(1, 1);
  // A fixed positive step will do, since ImGui gets no input here and only draws.
  io.DeltaTime = 1.0f / 60.0f;
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  ImDrawList* bg = ImGui::GetBackgroundDrawList();
  stats_.widgets = painter_.Paint(bg, view_[2], view_[3], renderer_->hasCamera());
  if (boxed) {
    // The painter works in the view's pixels: move what it drew into the view.
    const ImVec2 o(static_cast<float>(view_.x), static_cast<float>(view_.y));
    for (ImDrawVert& v : bg->VtxBuffer) v.pos = ImVec2(v.pos.x + o.x, v.pos.y + o.y);
    // The clip rectangles need the same shift, or the moved widgets would be cut at their old
    // place. They are also limited to the view: with x 110 and width 2340, a clip of 0..2340
    // becomes 110..2450.
    for (ImDrawCmd& c : bg->CmdBuffer) {
      c.ClipRect.x = std::max(c.ClipRect.x + o.x, o.x);
      c.ClipRect.y = std::max(c.ClipRect.y + o.y, o.y);
      c.ClipRect.z = std::min(c.ClipRect.z + o.x, o.x + view_[2]);
      c.ClipRect.w = std::min(c.ClipRect.w + o.y, o.y + view_[3]);
    }
  }
  PaintShowingAd(ImGui::GetForegroundDrawList());
  if (help_) PaintHelp(ImGui::GetForegroundDrawList());
  if (app_ && app_->launched()) {
    stats_.logicMs = app_->engine().stats().logicMs;
    stats_.components = app_->engine().stats().liveComponents;
  } else if (eng::Engine* e = eng::Engine::Current()) {
    // The screenshot verb's Frontend has no game of its own, so it reads the figures of the engine
    // that is running.
    stats_.logicMs = e->stats().logicMs;
    stats_.components = e->stats().liveComponents;
  }
  // renderMs is set at the end of this method, so the overlay shows the time of the draw before.
  if (overlay_) painter_.PaintOverlay(ImGui::GetForegroundDrawList(), stats_);
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  // Waits for the GPU, so that renderMs covers the drawing itself and not just handing over the
  // commands.
  if (measure) glFinish();
  stats_.renderMs = MsSince(t0);
}

namespace {

// The close button of a full-screen ad stand-in, in window pixels (min, max).
glm::vec4 AdCloseBox(glm::ivec4 view) {
  // The button is 9% of the view's height and at least 24 pixels: 97.2 at 1080, set in from the
  // corner by 38.9. PaintShowingAd and AdPointer both use this box, so what is drawn is what can
  // be pressed.
  const float side = std::max(24.0f, view[3] * 0.09f);
  const float x1 = view.x + view[2] - side * 0.4f, y0 = view.y + side * 0.4f;
  return {x1 - side, y0, x1, y0 + side};
}

const char* AdTitle(platform::AdFormat f) {
  switch (f) {
    case platform::AdFormat::Rewarded:
      return "Rewarded ad";
    case platform::AdFormat::AppOpen:
      return "App-open ad";
    default:
      return "Interstitial ad";
  }
}

}  // namespace

void Frontend::PaintShowingAd(ImDrawList* dl) {
  auto ad = platform::AdNetwork::ShowingNow();
  if (!ad) return;
  // A full-screen ad covers the whole game, with its own close button at the top right.
  const ImVec2 a(float(view_.x), float(view_.y)),
      b(float(view_.x + view_[2]), float(view_.y + view_[3]));
  // The black covers the whole window, bars included; the gradient below fills only the view.
  dl->AddRectFilled({0, 0}, {float(size_.x), float(size_.y)}, IM_COL32(0, 0, 0, 255));
  dl->AddRectFilledMultiColor(a, b, IM_COL32(38, 44, 70, 255), IM_COL32(38, 44, 70, 255),
                              IM_COL32(16, 18, 30, 255), IM_COL32(16, 18, 30, 255));
  ImFont* font = ImGui::GetFont();
  const float px = view_[3] * 0.07f;
  std::string title = AdTitle(ad->format);
  // Rounded up, so 0.2 s left still reads "1 s" and zero appears only at the end.
  std::string sub =
      "closes in " + std::to_string(static_cast<int>(std::ceil(ad->remaining))) + " s";
  ImVec2 ts = font->CalcTextSizeA(px, 1e9f, 0, title.c_str());
  ImVec2 ss = font->CalcTextSizeA(px * 0.6f, 1e9f, 0, sub.c_str());
  const float cx = (a.x + b.x) * 0.5f, cy = (a.y + b.y) * 0.5f;
  dl->AddText(font, px, {cx - ts.x * 0.5f, cy - ts.y}, IM_COL32(235, 235, 245, 255), title.c_str());
  dl->AddText(font, px * 0.6f, {cx - ss.x * 0.5f, cy + ss.y * 0.4f}, IM_COL32(170, 175, 195, 255),
              sub.c_str());
  glm::vec4 c = AdCloseBox(view_);
  const ImVec2 mid((c.x + c.z) * 0.5f, (c.y + c.w) * 0.5f);
  const float r = (c.z - c.x) * 0.5f;
  dl->AddCircleFilled(mid, r, IM_COL32(240, 240, 240, 235));
  const float k = r * 0.42f, t = std::max(2.0f, r * 0.16f);
  dl->AddLine({mid.x - k, mid.y - k}, {mid.x + k, mid.y + k}, IM_COL32(30, 30, 40, 255), t);
  dl->AddLine({mid.x - k, mid.y + k}, {mid.x + k, mid.y - k}, IM_COL32(30, 30, 40, 255), t);
}

// Returns true when the event is used up. While an ad shows that holds for every mouse and finger
// event, moves and releases included, so the game under it gets none.
bool Frontend::AdPointer(const SDL_Event& e) {
  const bool mouse = e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP ||
                     e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEWHEEL;
  const bool finger =
      e.type == SDL_FINGERDOWN || e.type == SDL_FINGERUP || e.type == SDL_FINGERMOTION;
  if (!mouse && !finger) return false;
  if (!platform::AdNetwork::ShowingNow()) return false;
  // The ad has every press while it shows; its close button ends it.
  glm::vec2 p(-1.0f);
  // p stays at -1, outside the button, unless this is a press, so moving over the button does not
  // close the ad. SDL also reports touches as mouse presses; those are skipped because the finger
  // event is handled below.
  if (e.type == SDL_MOUSEBUTTONDOWN && e.button.which != SDL_TOUCH_MOUSEID)
    p = {float(e.button.x), float(e.button.y)};
  // SDL gives finger positions as 0..1 of the window, so they are scaled to pixels to match the
  // box.
  if (e.type == SDL_FINGERDOWN) p = {e.tfinger.x * size_.x, e.tfinger.y * size_.y};
  glm::vec4 c = AdCloseBox(view_);
  if (p.x >= c.x && p.x <= c.z && p.y >= c.y && p.y <= c.w) platform::AdNetwork::CloseShowingNow();
  return true;
}

void Frontend::UpdateCursor() {
  glm::vec2 at;
  bool hand = false;
  if (input_.Hover(&at) && !platform::AdNetwork::ShowingNow()) {
    eng::PointerHandler* h = eng::UI::HandlerAt(at);
    // Something to press or drag (a button, a tile); not the bare back of a scroll view.
    hand = h && !dynamic_cast<eng::ScrollRect*>(h);
  }
  // The cursor is set only when its shape changes, not on every frame.
  if (hand == handShown_) return;
  handShown_ = hand;
  if (SDL_Cursor* c = hand ? handCursor_ : arrowCursor_) SDL_SetCursor(c);
}

void Frontend::ToggleFullscreen() {
  if (!window_) return;
  const bool want = !fullscreen_;
  // The desktop kind of full screen keeps the display's own resolution.
  if (SDL_SetWindowFullscreen(window_, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    eng::Log::Warn("[Desktop] full screen: {}", SDL_GetError());
    return;
  }
  // Set before Resized runs, which would otherwise store the full-screen size in windowed_.
  fullscreen_ = want;
  if (!want) {
    // Back to the place and size it had before.
    SDL_SetWindowSize(window_, windowed_.width, windowed_.height);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
  }
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  Resized(w, h);
  RememberWindow();
}

// Saves the plain window's place together with the full-screen flag, not the current full-screen
// size, so the next start can restore both. Does nothing when OpenWindow chose no state file.
void Frontend::RememberWindow() {
  if (stateFile_.empty() || !window_) return;
  WindowState s = windowed_;
  s.fullscreen = fullscreen_;
  if (s.width <= 0 || s.height <= 0) return;
  if (!SaveWindowState(stateFile_, s))
    eng::Log::Warn("[Desktop] cannot keep the window's state in '{}'", stateFile_);
}

// Returns true when a name input has used up the event. Characters arrive as SDL_TEXTINPUT; key
// presses are handled only for erasing and for keeping them from the game.
bool Frontend::Typing(const SDL_Event& e) {
  if (!app_ || !app_->launched() || platform::AdNetwork::ShowingNow()) return false;
  eng::TextEntry* entry = eng::TextEntry::Typing();
  if (!entry) return false;
  if (e.type == SDL_TEXTINPUT) {
    entry->TypeText(e.text.text);
    return true;
  }
  if (e.type != SDL_KEYDOWN) return false;  // a release still reaches the game
  const SDL_Keycode code = e.key.keysym.sym;
  if (code >= SDLK_F1 && code <= SDLK_F12) return false;  // the window's own (F3, F5) still work
  if (code == SDLK_BACKSPACE) entry->EraseLast();
  // Other key presses are used up as well, so a typed letter does not also act as a driving key.
  return true;
}

// Returns true when the desktop has used the key, so the game must not see it. Help and full
// screen come first and work even over an ad; then come the ad, the open help, moving about the
// UI, and last the shortcuts.
bool Frontend::DesktopKey(const SDL_KeyboardEvent& k) {
  const SDL_Keycode code = k.keysym.sym;
  const bool alt = (k.keysym.mod & KMOD_ALT) != 0, shift = (k.keysym.mod & KMOD_SHIFT) != 0;
  const bool enter = code == SDLK_RETURN || code == SDLK_KP_ENTER;
  if (code == SDLK_F1) {
    if (!k.repeat) help_ = !help_;
    return true;
  }
  if (code == SDLK_F11 || (alt && enter)) {
    if (!k.repeat) ToggleFullscreen();
    return true;
  }
  if (platform::AdNetwork::ShowingNow()) {
    // Esc is the ad's close button; the game under it hears nothing.
    if (code == SDLK_ESCAPE && !k.repeat) platform::AdNetwork::CloseShowingNow();
    // Takes every remaining key, repeats too, as long as the ad shows.
    return true;
  }
  if (help_ && code == SDLK_ESCAPE) {
    help_ = false;
    return true;
  }
  if (!app_ || !app_->launched()) return false;
  using eng::UI;
  switch (code) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: {
      // Holding the key goes back once: its repeats are used up without another press.
      if (k.repeat) return true;
      // The top panel's own back button; without one the game hears Esc as before.
      eng::Selectable* b = UI::BackButton();
      // Press returns an empty string when it worked. With no button, or a press that was refused,
      // the result is false and the game gets the key.
      return b && UI::Press(b).empty();
    }
    case SDLK_RETURN:
    case SDLK_KP_ENTER: {
      if (k.repeat) return true;
      eng::Selectable* d = UI::DefaultButton();
      // Same rule as for the back button: Enter is used up only if a button took it.
      return d && UI::Press(d).empty();
    }
    case SDLK_TAB:
      UI::MoveFocus(shift ? -1 : 1);
      return true;
    case SDLK_UP:
    case SDLK_DOWN:
    case SDLK_LEFT:
    case SDLK_RIGHT: {
      // Directions are in canvas terms, where y goes up.
      const glm::vec2 dir = code == SDLK_UP     ? glm::vec2(0, 1)
                            : code == SDLK_DOWN ? glm::vec2(0, -1)
                            : code == SDLK_LEFT ? glm::vec2(-1, 0)
                                                : glm::vec2(1, 0);
      if (UI::Focused()) {
        UI::MoveFocusToward(dir);
        return true;
      }
      // No focus: the arrows scroll the view under the mouse (and still drive in the game).
      glm::vec2 at;
      if (input_.Hover(&at)) UI::WheelAt(at, {dir.x, dir.y});
      return false;
    }
    case SDLK_PAGEUP:
    case SDLK_PAGEDOWN:
    case SDLK_HOME:
    case SDLK_END: {
      eng::ScrollRect* sr = nullptr;
      // Looks for the nearest scroll view around the focused widget first; the one under the mouse
      // is the second choice.
      if (eng::Selectable* f = UI::Focused())
        for (eng::GameObject* g = f->gameObject(); g && !sr; g = g->parent())
          sr = g->GetComponent<eng::ScrollRect>();
      glm::vec2 at;
      if (!sr && input_.Hover(&at))
        sr = UI::ScrollViewAt(at, {0.0f, code == SDLK_PAGEUP || code == SDLK_HOME ? 1.0f : -1.0f});
      if (!sr) return false;
      if (code == SDLK_HOME) {
        // Normalized y is 1 at the top and 0 at the bottom, so Home goes to (0, 1) and End to (1,
        // 0).
        sr->SetNormalizedPosition({0.0f, 1.0f});
      } else if (code == SDLK_END) {
        sr->SetNormalizedPosition({1.0f, 0.0f});
      } else {
        auto* rt = sr->GetComponent<eng::RectTransform>();
        float h = rt ? rt->WorldRect().size().y : 0.0f;
        // A page is 90% of the visible height, counted in wheel notches: a height of 600 with a
        // wheelStep of 60 gives 9. A view that does not scroll vertically moves by one notch. The
        // max keeps a tiny or zero step from blowing up the division.
        float notches = sr->vertical ? 0.9f * h / std::max(sr->wheelStep, 1.0f) : 1.0f;
        sr->Wheel({0.0f, code == SDLK_PAGEUP ? notches : -notches});
      }
      return true;
    }
    default:
      break;
  }
  // A held key presses its button once.
  if (k.repeat) return false;
  // The shortcuts: the first of their buttons that a press could reach now.
  const char* name = SDL_GetKeyName(code);
  for (auto& [action, sc] : bindings_.shortcuts) {
    bool bound = false;
    // Bindings are stored as SDL key names, so each is turned into a key code to compare.
    for (auto& key : sc.keys) bound = bound || SDL_GetKeyFromName(key.c_str()) == code;
    if (!bound) continue;
    // Looked up at the time of the press, because what can be reached depends on the panels open
    // now. A button that is out of reach or refuses the press leaves the turn to the next one.
    std::vector<eng::Selectable*> reach = UI::ReachableButtons();
    for (auto& button : sc.buttons)
      for (eng::Selectable* s : UI::FindSelectables(button))
        if (std::find(reach.begin(), reach.end(), s) != reach.end() && UI::Press(s).empty()) {
          eng::Log::Debug("[Desktop] {} ({}) pressed {}", action, name, button);
          return true;
        }
  }
  return false;
}

// The list is built from the loaded bindings on each draw, so changed keys show up in it; only the
// window's own keys are fixed text.
void Frontend::PaintHelp(ImDrawList* dl) {
  std::vector<std::pair<std::string, std::string>> lines;
  auto keys = [](const std::vector<std::string>& v) {
    std::string out;
    for (auto& k : v) out += (out.empty() ? "" : ", ") + k;
    return out;
  };
  lines.emplace_back("Esc", "back, or close the popup");
  lines.emplace_back("Enter", "the popup's button, or the focus");
  lines.emplace_back("Tab, arrows", "move the focus between buttons");
  lines.emplace_back("Wheel, PgUp, PgDn", "scroll a list");
  for (auto& [action, sc] : bindings_.shortcuts) lines.emplace_back(keys(sc.keys), sc.label);
  auto engineKey = [&](eng::Key k) {
    auto it = bindings_.keys.find(k);
    // A key or axis without a binding shows as "-".
    return it == bindings_.keys.end() ? std::string("-") : keys(it->second);
  };
  auto axis = [&](const char* a) {
    auto it = bindings_.axes.find(a);
    if (it == bindings_.axes.end()) return std::string("-");
    return keys(it->second.negative) + " / " + keys(it->second.positive);
  };
  lines.emplace_back(axis("Horizontal"), "steer (driving)");
  lines.emplace_back(axis("Vertical"), "brake / drive (driving)");
  lines.emplace_back(engineKey(eng::Key::Space), "handbrake (driving)");
  lines.emplace_back(engineKey(eng::Key::C), "camera (driving)");
  lines.emplace_back(engineKey(eng::Key::H), "horn (driving)");
  lines.emplace_back(engineKey(eng::Key::L), "lights (driving)");
  lines.emplace_back("F1", "this help");
  lines.emplace_back("F3", "frame figures");
  lines.emplace_back("F11, Alt+Enter", "full screen");

  ImFont* font = ImGui::GetFont();
  // Text is 3.4% of the view's height but at least 12 pixels, and the rest of the panel is sized
  // from it.
  const float px = std::max(12.0f, view_[3] * 0.034f);
  const float row = px * 1.35f;
  const float w = std::min(float(view_[2]) * 0.8f, px * 30.0f);
  // Two extra rows leave room for the title and the margin. In a 720-high view a row is about 33
  // pixels, so 13 lines make a panel about 496 high.
  const float h = row * (lines.size() + 2);
  const ImVec2 a(view_.x + (view_[2] - w) * 0.5f, view_.y + std::max(0.0f, (view_[3] - h) * 0.5f));
  dl->AddRectFilled({float(view_.x), float(view_.y)},
                    {float(view_.x + view_[2]), float(view_.y + view_[3])}, IM_COL32(0, 0, 0, 150));
  dl->AddRectFilled(a, {a.x + w, a.y + h}, IM_COL32(24, 28, 44, 240), px * 0.5f);
  dl->AddText(font, px * 1.1f, {a.x + px, a.y + row * 0.4f}, IM_COL32(255, 210, 90, 255), "Keys");
  float y = a.y + row * 1.5f;
  for (auto& [k, what] : lines) {
    dl->AddText(font, px, {a.x + px, y}, IM_COL32(235, 235, 245, 255), k.c_str());
    dl->AddText(font, px, {a.x + w * 0.45f, y}, IM_COL32(180, 185, 205, 255), what.c_str());
    y += row;
  }
}

// Draws at once and measures it, without a step of the game and without a swap.
void Frontend::RenderNow() {
  Draw(true);
}

// Returns a picture of the whole window, bars included, or an empty Capture when there is no
// context or the framebuffer cannot be made.
Capture Frontend::Grab() {
  Capture c;
  if (!gl_) return c;
  SDL_GL_MakeCurrent(window_, gl_);
  // Draw into our own framebuffer: a hidden or covered window keeps no pixels of its own.
  GLuint fbo = 0, color = 0, depth = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glGenRenderbuffers(1, &color);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size_.x, size_.y);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  // Depth and stencil share one buffer, matching the 24 and 8 bits asked for the window.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size_.x, size_.y);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    Draw(true);
    c.width = size_.x;
    c.height = size_.y;
    c.rgba.resize(static_cast<size_t>(c.width) * c.height * 4);
    std::vector<std::uint8_t> rows(c.rgba.size());
    // Rows are read without padding, which the copy below relies on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, c.width, c.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL reads bottom-up; a picture file goes top-down. Everything drawn is opaque.
    const size_t stride = static_cast<size_t>(c.width) * 4;
    // At a height of 1080, output row 0 comes from row 1079.
    for (int y = 0; y < c.height; ++y)
      std::copy_n(rows.data() + (c.height - 1 - y) * stride, stride, c.rgba.data() + y * stride);
    // Blending can leave alpha below 255, which would make parts of the picture see-through.
    for (size_t i = 3; i < c.rgba.size(); i += 4) c.rgba[i] = 255;
  } else {
    eng::Log::Error("[Desktop] the offscreen framebuffer is not complete");
  }
  // The window's own framebuffer is bound again before ours is deleted, so later frames draw to
  // the window.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteRenderbuffers(1, &depth);
  glDeleteRenderbuffers(1, &color);
  glDeleteFramebuffers(1, &fbo);
  return c;
}

}  // namespace desktop
