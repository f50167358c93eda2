/*
 * Runs the desktop program in one of three ways, chosen in Run from the options: a play script
 * followed by a picture, a picture after simulated frames, or a window loop on the real clock. The
 * last two drive a Frontend that launches the game itself. In the script run play::RunScriptText
 * has the game, and the screenshot verb draws it through a hidden Frontend shared in g_shooter.
 */
#include "app/desktop/desktop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/desktop/frontend.h"
#include "app/play/play_api.h"
#include "app/wiring.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/model.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "platform/settings.h"

namespace desktop {
namespace {

// The kernel gives these fields in kB, so "VmRSS: 204800 kB" returns 200. Without the file or the
// field the result is 0.
double ResidentMb(const char* field) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field)) / 1024.0;
  return 0.0;
}

// Works on its own copy because nth_element reorders it. With an even count it returns the upper
// middle value: 1, 2, 3, 4 gives 3.
double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// The renderer the `screenshot` verb draws with: a hidden window over the running game,
// made on first use and kept for the process.
Frontend* g_shooter = nullptr;

// Returns an empty string on success, else the message the verb reports.
std::string ShootCurrent(const std::string& file) {
  if (!eng::Engine::Current()) return "no game is running";
  if (!g_shooter) {
    DesktopOptions o;
    glm::ivec2 screen = eng::UI::ScreenSize();
    // 2340x1080 is the 19.5:9 phone shape, used when the UI has no size yet.
    if (screen.x <= 0 || screen.y <= 0) screen = {2340, 1080};
    o.width = screen.x;
    o.height = screen.y;
    auto* f = new Frontend(o);
    // Opened hidden and without sound, and never launched: Draw takes its figures from the current
    // engine instead.
    std::string err = f->OpenWindow(false, false);
    if (!err.empty()) {
      delete f;
      return err;
    }
    // Set only after the window has opened, so a failed attempt is tried again at the next
    // screenshot.
    g_shooter = f;
  }
  Capture c = g_shooter->Grab();
  if (!c.SavePng(file)) return "cannot write the screenshot '" + file + "'";
  eng::Log::Info("[Desktop] screenshot {} ({}x{})", file, c.width, c.height);
  return {};
}

std::string ScreenshotVerb(play::Context& ctx, const play::Line& line) {
  if (line.args.size() != 1) return play::Usage(line);
  if (!ctx.engine) return "no game is running";
  return ShootCurrent(line.args[0]);
}

// "viewfrom X Y Z LX LY LZ": a camera over every other at X Y Z looking at LX LY LZ, for a
// picture of any part of the world.
std::string ViewFromVerb(play::Context& ctx, const play::Line& line) {
  if (line.args.size() != 6) return play::Usage(line);
  if (!ctx.engine) return "no game is running";
  float v[6];
  for (size_t i = 0; i < 6; ++i) {
    char* end = nullptr;
    v[i] = std::strtof(line.args[i].c_str(), &end);
    // Refuses trailing characters ("1.5x") as well as "nan" and "inf", which strtof itself
    // accepts.
    if (!end || *end || !std::isfinite(v[i])) return play::Usage(line);
  }
  eng::Scene* s = eng::SceneManager::GetActiveScene();
  if (!s) return "no scene is active";
  eng::GameObject* g = s->CreateObject("ViewFrom");
  g->transform.SetPosition({v[0], v[1], v[2]});
  g->transform.LookAt({v[3], v[4], v[5]});
  auto* cam = g->AddComponent<eng::Camera>();
  cam->depth = 1000;
  cam->fieldOfView = 50.0f;
  return {};
}

// Builds one script text out of the options: an optional packs line first, then the script, an
// optional wait, and the screenshot last. Returns 2 when the script cannot be read, else the
// result of the script run.
int RunScriptThenShoot(const DesktopOptions& o) {
  std::ifstream f(o.playScript);
  if (!f) {
    std::fprintf(stderr, "cannot read the play script '%s'\n", o.playScript.c_str());
    return 2;
  }
  std::stringstream ss;
  if (!o.game.packsFile.empty())
    ss << "packs " << std::filesystem::absolute(o.game.packsFile).string() << "\n";
  ss << f.rdbuf() << "\n";
  if (o.screenshotAfter > 0) ss << "wait " << o.screenshotAfter << "\n";
  ss << "screenshot " << std::filesystem::absolute(o.screenshotFile).string() << "\n";
  if (!o.game.settingsFile.empty()) {
    // A bad settings file is only reported; the script still runs.
    std::string err = platform::Settings::LoadFile(o.game.settingsFile);
    if (!err.empty()) std::fprintf(stderr, "%s\n", err.c_str());
  }
  // ShootCurrent sizes its hidden window from the UI's screen size, so the asked size has to be
  // set before the script starts.
  if (o.width > 0 && o.height > 0) eng::UI::SetScreenSize(o.width, o.height);
  std::string out;
  std::string dir = std::filesystem::absolute(o.playScript).parent_path().string();
  play::VerbTable verbs = app::GameVerbs();
  AddPlayVerbs(verbs);
  int rc = play::RunScriptText(ss.str(), dir, o.game.dataDir, &out, &verbs);
  std::fputs(out.c_str(), stdout);
  delete g_shooter;
  g_shooter = nullptr;
  return rc;
}

}  // namespace

void AddPlayVerbs(play::VerbTable& t) {
  // A script that may take pictures builds the models that are only looks.
  eng::SetLooksWhenHeadless(true);
  t.Add("screenshot", &ScreenshotVerb, "FILE");  // what the window would show now, as a PNG
  t.Add("viewfrom", &ViewFromVerb, "X Y Z LX LY LZ");
}

// Returns 0 on a normal end and 1 when the window, the launch or the picture fails; a script run
// returns its own code.
int Run(const DesktopOptions& o) {
  if (!o.playScript.empty() && !o.screenshotFile.empty()) return RunScriptThenShoot(o);
  const bool shot = !o.screenshotFile.empty();
  Frontend f(o);
  std::string err = f.OpenWindow(!shot);
  if (err.empty()) err = f.Launch();
  if (!err.empty()) {
    eng::Log::Error("[Desktop] {}", err);
    std::fprintf(stderr, "tightspot: %s\n", err.c_str());
    return 1;
  }
  if (shot) {
    // Simulated frames at 60 a second: the picture is the same on a fast or a slow machine.
    int frames = static_cast<int>(std::lround(std::max(0.0f, o.screenshotAfter) * 60.0f));
    // These frames advance the game without drawing, so only Grab below renders. A delay of 0.5 s
    // makes 30 steps.
    for (int i = 0; i < frames; ++i)
      if (!f.Frame(1.0f / 60.0f, false)) break;
    Capture c = f.Grab();
    if (!c.SavePng(o.screenshotFile)) {
      std::fprintf(stderr, "tightspot: cannot write '%s'\n", o.screenshotFile.c_str());
      return 1;
    }
    eng::Log::Info("[Desktop] screenshot {} ({}x{}), render {:.2f} ms, resident {:.0f} MB",
                   o.screenshotFile, c.width, c.height, f.stats().renderMs, ResidentMb("VmRSS:"));
    return 0;
  }

  using Clock = std::chrono::steady_clock;
  auto start = Clock::now(), last = start;
  std::vector<double> render, logic, frame;
  while (true) {
    auto now = Clock::now();
    // A long stall must not become one huge step: after 2 s without a frame the game moves on by
    // 0.1 s.
    float dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.0f, 0.1f);
    last = now;
    if (!f.Frame(dt)) break;
    // Samples are kept only for a timed run, so an ordinary session does not grow these lists.
    if (o.runSeconds > 0) {
      render.push_back(f.stats().renderMs);
      logic.push_back(f.stats().logicMs);
      frame.push_back(f.stats().frameMs);
      if (std::chrono::duration<float>(Clock::now() - start).count() >= o.runSeconds) break;
    }
  }
  if (o.runSeconds > 0)
    eng::Log::Info(
        "[Desktop] {} frames: render median {:.2f} ms, logic median {:.3f} ms, frame median "
        "{:.2f} ms; first frame after {:.0f} ms; resident {:.0f} MB (peak {:.0f} MB)",
        render.size(), Median(render), Median(logic), Median(frame), f.firstFrameMs(),
        ResidentMb("VmRSS:"), ResidentMb("VmHWM:"));
  return 0;
}

}  // namespace desktop
