#include "app/desktop/frontend.h"

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "app/desktop/audio_mixer.h"
#include "app/desktop/renderer3d.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "platform/key_bindings.h"

namespace desktop {
namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point g_processStart = Clock::now();

double MsSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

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

bool Capture::SavePng(const std::string& path) const {
  if (width <= 0 || height <= 0) return false;
  return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

glm::ivec2 DefaultWindowSize(glm::ivec2 display) {
  int h = 720;
  if (display.y > 0) h = std::min(h, static_cast<int>(display.y * 0.85f));
  if (display.x > 0) h = std::min(h, static_cast<int>(display.x * 0.92f * 9.0f / 19.5f));
  h = std::max(h, 240);
  return {static_cast<int>(std::lround(h * 19.5 / 9.0)), h};
}

Frontend::Frontend(DesktopOptions options) : options_(std::move(options)) {}

Frontend::~Frontend() {
  if (app_) {
    if (app_->launched()) {
      app_->engine().SetRenderHook({});
      app_->Quit();
    }
    app_.reset();
  }
  if (audio_) {
    eng::Audio::SetBackend(nullptr);
    audio_.reset();
  }
  if (gl_) SDL_GL_MakeCurrent(window_, gl_);
  renderer_.reset();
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

std::string Frontend::OpenWindow(bool visible, bool withAudio) {
  // No display at all: render offscreen rather than fail (screenshots, CI, tests).
  if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return std::string("cannot start the video system: ") + SDL_GetError();
  sdlVideo_ = true;
  // Gamepads are welcome, not needed: without the controller system the keys still drive.
  sdlPads_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!sdlPads_) eng::Log::Warn("[Desktop] no gamepad support: {}", SDL_GetError());

  glm::ivec2 want{options_.width, options_.height};
  if (want.x <= 0 || want.y <= 0) {
    SDL_Rect bounds{0, 0, 0, 0};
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
  const Try tries[] = {{GlFlavor::Core33, SDL_GL_CONTEXT_PROFILE_CORE, 3, 3},
                       {GlFlavor::Gles3, SDL_GL_CONTEXT_PROFILE_ES, 3, 0},
                       {GlFlavor::Legacy21, 0, 2, 1}};
  std::string lastError;
  for (const Try& t : tries) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, t.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, t.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, t.minor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags =
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | (visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    window_ = SDL_CreateWindow("Tightspot", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, want.x,
                               want.y, flags);
    if (!window_) {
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
  vsync_ =
      SDL_GL_SetSwapInterval(1) == 0 && std::string(SDL_GetCurrentVideoDriver()) != "offscreen";
  eng::Log::Info("[Desktop] {} on {} ({}), window {}x{}",
                 reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                 reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                 SDL_GetCurrentVideoDriver(), want.x, want.y);

  renderer_ = std::make_unique<Renderer3D>();
  if (!renderer_->Init(flavor_)) return "the 3D renderer does not start (see the log)";

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  imgui_ = true;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui::GetStyle().AntiAliasedFill = true;
  ImGui::GetStyle().AntiAliasedLines = true;
  if (!ImGui_ImplOpenGL3_Init(GlslHeader(flavor_))) return "the UI renderer does not start";

  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  Resized(w, h);

  if (withAudio) {
    audio_ = MixerAudio::Open(std::string(TIGHTSPOT_CONTENT_DIR) + "/audio");
    if (audio_) eng::Audio::SetBackend(audio_.get());
  }

  lastFrame_ = Clock::now();
  return {};
}

void Frontend::Resized(int w, int h) {
  size_ = {std::max(w, 1), std::max(h, 1)};
  eng::UI::SetScreenSize(size_.x, size_.y);
  if (painter_.LoadFonts(size_.y) && imgui_) {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }
}

std::string Frontend::Launch() {
  app::GameOptions g = options_.game;
  g.headless = false;
  g.startScene = StartScene(g.startScene);
  app_ = std::make_unique<app::GameApp>(g);
  // The canvas follows the window from the first frame the scene builds.
  eng::UI::SetScreenSize(size_.x, size_.y);
  std::string err = app_->Launch();
  if (!err.empty()) return err;
  eng::UI::SetScreenSize(size_.x, size_.y);
  // The bindings may live in the data dir, which the launch has just settled.
  std::string msg;
  input_.SetBindings(platform::KeyBindings::Load(&msg));
  if (!msg.empty()) eng::Log::Warn("[Input] {}", msg);
  app_->engine().SetRenderHook([this] {
    if (renderThisFrame_) Draw(measure_);
  });
  return {};
}

glm::vec2 Frontend::CanvasToWindow(glm::vec2 canvas) const {
  float s = size_.y / 1080.0f;
  return {canvas.x * s, size_.y - canvas.y * s};
}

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
    } else if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F3) {
      overlay_ = !overlay_;
    } else if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F5) {
      // The designer's reload: the active scene is built again from the layout files on disk.
      std::string err = eng::ReloadActiveScene();
      if (!err.empty()) eng::Log::Warn("[Desktop] F5: {}", err);
    }
    input_.Handle(e, in);
  }
  if (closed_) return false;
  input_.UpdateAxes(in, dt);

  renderThisFrame_ = render;
  measure_ = overlay_ || options_.runSeconds > 0.0f || !options_.screenshotFile.empty();
  app_->Step(dt);
  renderThisFrame_ = false;
  if (app_->launched() && app_->engine().quitRequested()) closed_ = true;
  if (!render) return !closed_;

  auto swap0 = Clock::now();
  SDL_GL_SwapWindow(window_);
  if (firstFrameMs_ == 0.0) {
    firstFrameMs_ = MsSince(g_processStart);
    eng::Log::Info("[Desktop] first frame after {:.0f} ms", firstFrameMs_);
  }
  (void)swap0;
  if (!vsync_ && options_.screenshotFile.empty()) {
    // No vsync (offscreen, some drivers): hold the frame to 60 a second ourselves.
    double spent = MsSince(frameStart);
    if (spent < 1000.0 / 60.0)
      std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(1000.0 / 60.0 - spent));
  }
  double frameMs = MsSince(lastFrame_);
  lastFrame_ = Clock::now();
  stats_.frameMs = frameMs;
  fpsAccum_ += frameMs;
  if (++fpsFrames_ >= 30) {
    stats_.fps = 1000.0 * fpsFrames_ / std::max(fpsAccum_, 1e-3);
    fpsAccum_ = 0;
    fpsFrames_ = 0;
  }
  return !closed_;
}

void Frontend::Draw(bool measure) {
  auto t0 = Clock::now();
  SDL_GL_MakeCurrent(window_, gl_);
  glm::vec2 hover;
  bool hv = input_.Hover(&hover);
  painter_.SetPointerState(input_.Pressed(), hover, hv);
  stats_.shapes = renderer_->Draw(size_.x, size_.y, {0.08f, 0.11f, 0.2f, 1.0f});

  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(size_.x), static_cast<float>(size_.y));
  io.DisplayFramebufferScale = ImVec2(1, 1);
  io.DeltaTime = 1.0f / 60.0f;
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  stats_.widgets =
      painter_.Paint(ImGui::GetBackgroundDrawList(), size_.x, size_.y, renderer_->hasCamera());
  if (app_ && app_->launched()) {
    stats_.logicMs = app_->engine().stats().logicMs;
    stats_.components = app_->engine().stats().liveComponents;
  } else if (eng::Engine* e = eng::Engine::Current()) {
    stats_.logicMs = e->stats().logicMs;
    stats_.components = e->stats().liveComponents;
  }
  if (overlay_) painter_.PaintOverlay(ImGui::GetForegroundDrawList(), stats_);
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  if (measure) glFinish();
  stats_.renderMs = MsSince(t0);
}

void Frontend::RenderNow() {
  Draw(true);
}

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
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size_.x, size_.y);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    Draw(true);
    c.width = size_.x;
    c.height = size_.y;
    c.rgba.resize(static_cast<size_t>(c.width) * c.height * 4);
    std::vector<std::uint8_t> rows(c.rgba.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, c.width, c.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL reads bottom-up; a picture file goes top-down. Everything drawn is opaque.
    const size_t stride = static_cast<size_t>(c.width) * 4;
    for (int y = 0; y < c.height; ++y)
      std::copy_n(rows.data() + (c.height - 1 - y) * stride, stride, c.rgba.data() + y * stride);
    for (size_t i = 3; i < c.rgba.size(); i += 4) c.rgba[i] = 255;
  } else {
    eng::Log::Error("[Desktop] the offscreen framebuffer is not complete");
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteRenderbuffers(1, &depth);
  glDeleteRenderbuffers(1, &color);
  glDeleteFramebuffers(1, &fbo);
  return c;
}

}  // namespace desktop
