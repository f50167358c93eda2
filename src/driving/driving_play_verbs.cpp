// Play-script verbs of the driving game:
//   drive THROTTLE STEER SECONDS     holds throttle (-1..1, negative: reverse) and steer (-1..1,
//                                    right +) on the current car for SECONDS of game time, as a
//                                    hold that owns its inputs (the on-screen controls' writes
//                                    wait until it ends), then lets go
//   place X Z HEADING                puts the current car at rest at X, Z (its height kept),
//                                    facing HEADING degrees (0: +Z, 90: +X)
//   place bay DX DZ DEGREES          puts the current car at rest DX metres to the right and DZ
//                                    ahead of the current task's bay (in the bay's frame, its
//                                    height kept), turned DEGREES from the bay's heading
//   place checkpoint DX DZ DEGREES   the same relative to the task's next check point
//   hold NAME SECONDS                presses widget NAME through the pointer path, keeps the
//                                    pointer down for SECONDS of game time, and lifts it where
//                                    it pressed (a press-and-hold pedal; a button clicks on the
//                                    lift as a finger's would)
//   expect interactable NAME         the one shown widget NAME can be pressed
//   expect not-interactable NAME     the one shown widget NAME cannot (greyed out)
//   expect near NAME X Z TOLERANCE   object NAME stands within TOLERANCE metres of X, Z (seen
//                                    from above)
//   tilt X                           the device's sideways tilt (acceleration on x, in g) is X
//                                    from now on (0 levels it)
//   wheel NAME VALUE SECONDS         grabs steering wheel NAME at its top through the pointer
//                                    path, turns it to VALUE (-1..1) and holds it there for
//                                    SECONDS of game time, then lets go (it springs back)
//   expect input FIELD VALUE TOL     the current car's throttle, brake, handbrake or steer input
//                                    field is within TOL of VALUE
//   expect panel N                   the driving HUD shows its panel N
//   expect fill NAME VALUE [TOL]     the one active image NAME has the fill amount VALUE, or the
//                                    one active slider NAME that value (within TOL, default
//                                    0.001): the health bar is healthFillImage
//   expect particles NAME playing|stopped|some|none
//                                    the particle effects on the objects NAME and below them:
//                                    one of them emitting, none emitting, particles alive, none
//                                    alive (a celebration, the tyre smoke, a coin burst)

#include "driving/driving_play_verbs.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "driving/boss_link.h"
#include "driving/boss_mode_manager.h"
#include "driving/check_point_manager.h"
#include "driving/game_manager.h"
#include "driving/level_source.h"
#include "driving/ui_manager.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/object.h"
#include "engine/particles.h"
#include "engine/play_verbs.h"
#include "engine/ui.h"
#include "platform/settings.h"
#include "platform/vehicle_kit.h"

namespace {

constexpr float kMaxSeconds = 3600.0f;  // the longest an advance runs

const char* kNoGame = "no game is running (launch first)";

std::string CurrentCar(play::Context& ctx, platform::CarController** out) {
  if (!ctx.engine) return kNoGame;
  *out = platform::CarController::Current();
  if (!*out) return "no current car (the scene has no car, or none is enabled)";
  return {};
}

bool Seconds(const std::string& word, float* out) {
  return play::ParseFloat(word, out) && *out >= 0.0f && *out <= kMaxSeconds;
}

std::string DriveVerb(play::Context& ctx, const play::Line& l) {
  float throttle = 0.0f, steer = 0.0f, seconds = 0.0f;
  if (l.args.size() != 3 || !play::ParseFloat(l.args[0], &throttle) ||
      !play::ParseFloat(l.args[1], &steer) || !Seconds(l.args[2], &seconds) ||
      std::abs(throttle) > 1.0f || std::abs(steer) > 1.0f)
    return play::Usage(l) + " (THROTTLE and STEER -1..1, SECONDS 0..3600)";
  platform::CarController* car = nullptr;
  if (auto err = CurrentCar(ctx, &car); !err.empty()) return err;
  if (!car->engineRunning)
    return fmt::format("the current car '{}' has its engine off", car->name());
  eng::Ref<platform::CarController> held(car);
  car->HoldInput({throttle, 0.0f, 0.0f, steer});
  std::string err = ctx.advance(seconds, false);
  // The car may be gone by now (a scene load, a destroy): then there is nothing to let go.
  if (platform::CarController* c = held.get()) c->ReleaseInput();
  return err;
}

// The same in a boss level: the boss task's bay or the next point of its chain.
std::string PlaceBossTarget(const std::string& what, eng::GameObject** out) {
  driving::BossModeManager* bm =
      driving::BossLevel() ? driving::BossModeManager::Instance.get() : nullptr;
  if (!bm) return "no driving level is running";
  if (what == "bay") {
    *out = bm->currentParking.get();
    if (!*out)
      if (driving::BMTask* t = bm->currentTaskRecord()) *out = t->ParkingObject.get();
    if (!*out) return fmt::format("boss task {} has no bay", bm->currentBossTask);
    return {};
  }
  driving::CheckPointManager* run = bm->currentCheckPointManager.get();
  if (!run || !run->isActiveAndEnabled())
    return fmt::format("boss task {} runs no check points", bm->currentBossTask);
  *out = run->nextPoint();
  if (!*out) return fmt::format("every check point of boss task {} is taken", bm->currentBossTask);
  return {};
}

// The current task's bay, or its next check point, for `place bay` / `place checkpoint`.
std::string PlaceTarget(const std::string& what, eng::GameObject** out) {
  driving::GameManager* gm = driving::GameManager::Instance.get();
  if (!gm) return PlaceBossTarget(what, out);
  if (what == "bay") {
    *out = gm->currentParking.get();
    if (!*out)
      if (driving::GMTaskObjects* t = gm->currentTaskRecord()) *out = t->ParkingObject.get();
    if (!*out) return fmt::format("task {} has no bay", gm->currentTask);
    return {};
  }
  eng::GameObject* c = gm->currentCheckPointManager.get();
  auto* run = c ? c->GetComponent<driving::CheckPointManager>() : nullptr;
  if (!run || !run->isActiveAndEnabled())
    return fmt::format("task {} runs no check points", gm->currentTask);
  *out = run->nextPoint();
  if (!*out)
    return fmt::format("every check point of '{}' is taken ({} of {})", c->name,
                       run->currentCheckPoint(), run->totalCheckPoints());
  return {};
}

std::string PlaceRelative(play::Context& ctx, const play::Line& l) {
  float dx = 0.0f, dz = 0.0f, turn = 0.0f;
  if (l.args.size() != 4 || !play::ParseFloat(l.args[1], &dx) ||
      !play::ParseFloat(l.args[2], &dz) || !play::ParseFloat(l.args[3], &turn))
    return "usage: place bay|checkpoint DX DZ DEGREES (DX, DZ metres in its frame; DEGREES from "
           "its heading)";
  platform::CarController* car = nullptr;
  if (auto err = CurrentCar(ctx, &car); !err.empty()) return err;
  eng::GameObject* target = nullptr;
  if (auto err = PlaceTarget(l.args[0], &target); !err.empty()) return err;
  const eng::Transform& t = target->transform;
  glm::vec3 p = t.position() + t.right() * dx + t.forward() * dz;
  p.y = car->gameObject()->transform.position().y;
  car->Respawn(p, t.eulerAngles().y + turn);
  return {};
}

std::string PlaceVerb(play::Context& ctx, const play::Line& l) {
  if (!l.args.empty() && (l.args[0] == "bay" || l.args[0] == "checkpoint"))
    return PlaceRelative(ctx, l);
  float x = 0.0f, z = 0.0f, heading = 0.0f;
  if (l.args.size() != 3 || !play::ParseFloat(l.args[0], &x) || !play::ParseFloat(l.args[1], &z) ||
      !play::ParseFloat(l.args[2], &heading))
    return play::Usage(l) + " (X, Z and HEADING: numbers)";
  platform::CarController* car = nullptr;
  if (auto err = CurrentCar(ctx, &car); !err.empty()) return err;
  const float y = car->gameObject()->transform.position().y;
  car->Respawn({x, y, z}, heading);
  return {};
}

std::string Paths(const std::vector<eng::Selectable*>& v) {
  std::string out;
  for (auto* s : v) out += (out.empty() ? "" : ", ") + s->gameObject()->Path();
  return out;
}

// The one shown widget named `name` (interactable or not), or why there is not exactly one.
std::string OneWidget(std::string_view name, eng::Selectable** out) {
  std::vector<eng::Selectable*> found = eng::UI::FindSelectables(name);
  if (found.empty()) return fmt::format("no active widget '{}'", name);
  if (found.size() > 1)
    return fmt::format("{} active widgets named '{}': {}", found.size(), name, Paths(found));
  *out = found.front();
  return {};
}

eng::UISystem* Ui(play::Context& ctx) {
  return ctx.engine ? ctx.engine->System<eng::UISystem>() : nullptr;
}

std::string HoldVerb(play::Context& ctx, const play::Line& l) {
  float seconds = 0.0f;
  if (l.args.size() != 2 || !Seconds(l.args[1], &seconds))
    return play::Usage(l) + " (SECONDS: a number from 0 to 3600)";
  eng::UISystem* ui = Ui(ctx);
  if (!ui) return kNoGame;
  // What a frame does before its pointer events, as click does: earlier events, then layout.
  ui->DispatchPending();
  ui->RunLayout();
  const std::string& name = l.args[0];
  std::vector<eng::Selectable*> live;
  std::vector<eng::Selectable*> found = eng::UI::FindSelectables(name);
  for (auto* s : found)
    if (s->IsInteractable()) live.push_back(s);
  if (found.empty()) return fmt::format("no active widget '{}'", name);
  if (live.empty()) return fmt::format("'{}' is not interactable", name);
  if (live.size() > 1)
    return fmt::format("{} active widgets named '{}': {}", live.size(), name, Paths(live));
  eng::Selectable* target = live.front();
  auto* rt = target->GetComponent<eng::RectTransform>();
  if (!rt) return fmt::format("'{}' is not on a canvas", name);
  const glm::vec2 centre = rt->WorldRect().center();
  if (eng::UI::HandlerAt(centre) != static_cast<eng::PointerHandler*>(target))
    return fmt::format("'{}' cannot be pressed at its centre (covered, clipped or off screen)",
                       name);
  ctx.engine->input().pointerEvents.push_back({eng::PointerEvent::Type::Down, 0, centre});
  ui->DispatchPending();
  std::string err = ctx.advance(seconds, false);
  // Lifted where it pressed; a game that quit meanwhile has no pointer to lift.
  if (eng::UISystem* after = Ui(ctx)) {
    ctx.engine->input().pointerEvents.push_back({eng::PointerEvent::Type::Up, 0, centre});
    after->DispatchPending();
  }
  return err;
}

std::string ExpectInteractable(play::Context& ctx, const play::Line& l, bool want) {
  if (l.args.size() != 1) return play::Usage(l);
  eng::UISystem* ui = Ui(ctx);
  const char* wanted = want ? "interactable" : "not interactable";
  if (!ui) return fmt::format("expected {}, found {}", wanted, "no running game");
  ui->DispatchPending();
  eng::Selectable* w = nullptr;
  if (auto err = OneWidget(l.args[0], &w); !err.empty())
    return fmt::format("expected {}, found {}", wanted, err);
  if (w->IsInteractable() == want) return {};
  return fmt::format("expected {}, found {}", wanted, want ? "not interactable" : "interactable");
}

std::string ExpectNear(play::Context& ctx, const play::Line& l) {
  float x = 0.0f, z = 0.0f, tol = 0.0f;
  if (l.args.size() != 4 || !play::ParseFloat(l.args[1], &x) || !play::ParseFloat(l.args[2], &z) ||
      !play::ParseFloat(l.args[3], &tol) || tol < 0.0f)
    return play::Usage(l) + " (X, Z: numbers; TOLERANCE: metres, 0 or more)";
  const std::string want = fmt::format("within {:g} m of ({:g}, {:g})", tol, x, z);
  if (!ctx.engine) return fmt::format("expected {}, found no running game", want);
  std::vector<eng::GameObject*> found;
  if (l.args[0] == "current") {
    // The car the player drives now, whatever its name.
    if (auto* car = platform::CarController::Current()) found.push_back(car->gameObject());
  } else {
    for (eng::GameObject* g : play::FindObjects(l.args[0]))
      if (g->activeInHierarchy()) found.push_back(g);
  }
  if (found.empty())
    return fmt::format("expected {}, found no active object '{}'", want, l.args[0]);
  if (found.size() > 1)
    return fmt::format("expected {}, found {} active objects named '{}'", want, found.size(),
                       l.args[0]);
  glm::vec3 p = found.front()->transform.position();
  float d = std::hypot(p.x - x, p.z - z);
  if (d <= tol) return {};
  return fmt::format("expected {}, found ({:.2f}, {:.2f}), {:.2f} m away", want, p.x, p.z, d);
}

std::string TiltVerb(play::Context& ctx, const play::Line& l) {
  float x = 0.0f;
  if (l.args.size() != 1 || !play::ParseFloat(l.args[0], &x) || std::abs(x) > 4.0f)
    return play::Usage(l) + " (X: -4..4 g)";
  if (!ctx.engine) return kNoGame;
  ctx.engine->input().acceleration.x = x;
  return {};
}

std::string WheelVerb(play::Context& ctx, const play::Line& l) {
  float value = 0.0f, seconds = 0.0f;
  if (l.args.size() != 3 || !play::ParseFloat(l.args[1], &value) || std::abs(value) > 1.0f ||
      !Seconds(l.args[2], &seconds))
    return play::Usage(l) + " (VALUE -1..1, SECONDS 0..3600)";
  eng::UISystem* ui = Ui(ctx);
  if (!ui) return kNoGame;
  ui->DispatchPending();
  ui->RunLayout();
  eng::Selectable* w = nullptr;
  if (auto err = OneWidget(l.args[0], &w); !err.empty()) return err;
  auto* wheel = dynamic_cast<eng::SteeringWheel*>(w);
  if (!wheel) return fmt::format("'{}' is not a steering wheel", l.args[0]);
  auto* rt = wheel->GetComponent<eng::RectTransform>();
  if (!rt) return fmt::format("'{}' is not on a canvas", l.args[0]);
  const eng::Rect r = rt->WorldRect();
  const glm::vec2 c = r.center();
  const float radius = std::min(r.size().x, r.size().y) * 0.4f;
  auto at = [&](float deg) {
    float rad = deg * 3.14159265f / 180.0f;
    return c + glm::vec2(std::sin(rad), std::cos(rad)) * radius;
  };
  const glm::vec2 grab = at(0.0f);
  if (eng::UI::HandlerAt(grab) != static_cast<eng::PointerHandler*>(wheel))
    return fmt::format("'{}' cannot be grabbed at its rim (covered, clipped or off screen)",
                       l.args[0]);
  auto& events = ctx.engine->input().pointerEvents;
  events.push_back({eng::PointerEvent::Type::Down, 0, grab});
  // Round the rim in steps of at most 30 degrees, one frame each, as a finger turns it.
  const float target = value * wheel->maxAngle;
  const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(target) / 30.0f)));
  glm::vec2 last = grab;
  for (int i = 1; i <= steps; ++i) {
    last = at(target * static_cast<float>(i) / static_cast<float>(steps));
    events.push_back({eng::PointerEvent::Type::Move, 0, last});
    ui->DispatchPending();
  }
  std::string err = ctx.advance(seconds, false);
  if (eng::UISystem* after = Ui(ctx)) {
    ctx.engine->input().pointerEvents.push_back({eng::PointerEvent::Type::Up, 0, last});
    after->DispatchPending();
  }
  return err;
}

std::string ExpectInput(play::Context& ctx, const play::Line& l) {
  float want = 0.0f, tol = 0.0f;
  if (l.args.size() != 3 || !play::ParseFloat(l.args[1], &want) ||
      !play::ParseFloat(l.args[2], &tol) || tol < 0.0f)
    return play::Usage(l) + " (FIELD throttle, brake, handbrake or steer; VALUE, TOL numbers)";
  platform::CarController* car = nullptr;
  if (auto err = CurrentCar(ctx, &car); !err.empty()) return "expected a car, found " + err;
  const std::string& f = l.args[0];
  float v = 0.0f;
  if (f == "throttle") {
    v = car->throttleInput;
  } else if (f == "brake") {
    v = car->brakeInput;
  } else if (f == "handbrake") {
    v = car->handbrakeInput;
  } else if (f == "steer") {
    v = car->steerInput;
  } else {
    return play::Usage(l) + " (FIELD throttle, brake, handbrake or steer)";
  }
  if (std::abs(v - want) <= tol) return {};
  return fmt::format("expected {} {:g} (within {:g}), found {:.3f}", f, want, tol, v);
}

std::string ExpectPanel(play::Context& ctx, const play::Line& l) {
  float n = 0.0f;
  if (l.args.size() != 1 || !play::ParseFloat(l.args[0], &n) || n < 0 || n != std::floor(n))
    return play::Usage(l) + " (N: a panel number)";
  const std::string want = fmt::format("panel {}", l.args[0]);
  if (!ctx.engine) return fmt::format("expected {}, found no running game", want);
  driving::UIManager* hud = driving::UIManager::Instance.get();
  if (!hud) return fmt::format("expected {}, found no driving HUD", want);
  const int shown = hud->shownPanel();
  if (shown == static_cast<int>(n)) return {};
  return shown < 0 ? fmt::format("expected {}, found no panel shown", want)
                   : fmt::format("expected {}, found panel {}", want, shown);
}

std::string ExpectFill(play::Context& ctx, const play::Line& l) {
  float want = 0.0f, tol = 0.001f;
  if ((l.args.size() != 2 && l.args.size() != 3) || !play::ParseFloat(l.args[1], &want) ||
      (l.args.size() == 3 && (!play::ParseFloat(l.args[2], &tol) || tol < 0.0f)))
    return play::Usage(l) + " (VALUE a number; TOL 0 or more)";
  const std::string wanted = fmt::format("fill {:g}", want);
  if (!ctx.engine) return fmt::format("expected {}, found no running game", wanted);
  std::vector<eng::GameObject*> found;
  for (eng::GameObject* g : play::FindObjects(l.args[0]))
    if (g->activeInHierarchy() && (g->GetComponent<eng::Image>() || g->GetComponent<eng::Slider>()))
      found.push_back(g);
  if (found.empty())
    return fmt::format("expected {}, found no active image or slider '{}'", wanted, l.args[0]);
  if (found.size() > 1)
    return fmt::format("expected {}, found {} active widgets named '{}'", wanted, found.size(),
                       l.args[0]);
  float v = 0.0f;
  if (auto* slider = found.front()->GetComponent<eng::Slider>())
    v = slider->value();
  else
    v = found.front()->GetComponent<eng::Image>()->fillAmount;
  if (std::abs(v - want) <= tol) return {};
  return fmt::format("expected {} (within {:g}), found {:.4f}", wanted, tol, v);
}

std::string ExpectParticles(play::Context& ctx, const play::Line& l) {
  if (l.args.size() != 2) return play::Usage(l);
  const std::string& want = l.args[1];
  if (want != "playing" && want != "stopped" && want != "some" && want != "none")
    return play::Usage(l);
  if (!ctx.engine) return fmt::format("expected particles {}, found no running game", want);
  int systems = 0, playing = 0, live = 0;
  for (eng::GameObject* g : play::FindObjects(l.args[0]))
    for (eng::ParticleSystem* ps : g->GetComponentsInChildren<eng::ParticleSystem>(true)) {
      ++systems;
      playing += ps->isPlaying() ? 1 : 0;
      live += ps->particleCount();
    }
  if (systems == 0)
    return fmt::format("expected particles {}, found no effect on '{}'", want, l.args[0]);
  const bool ok = want == "playing"   ? playing > 0
                  : want == "stopped" ? playing == 0
                  : want == "some"    ? live > 0
                                      : live == 0;
  if (ok) return {};
  return fmt::format("expected particles {}, found {} of {} effects playing, {} particles alive",
                     want, playing, systems, live);
}

// levels FILE: the driving scenes read this level file (relative to the script) instead of the
// shipped one of the scene it declares.
std::string Levels(play::Context& c, const play::Line& l) {
  if (l.args.size() != 1) return play::Usage(l);
  std::filesystem::path p(l.args[0]);
  if (p.is_relative() && !c.scriptDir.empty()) p = std::filesystem::path(c.scriptDir) / p;
  std::error_code ec;
  p = std::filesystem::absolute(p, ec).lexically_normal();
  if (!std::filesystem::is_regular_file(p, ec)) return "no level file " + p.string();
  // The next scene build reads it; the scene already built keeps what it read.
  platform::Settings::Set(driving::kLevelsSetting, p.string());
  return {};
}

}  // namespace

namespace driving {

void AddPlayVerbs(play::VerbTable& t) {
  t.Add("drive", &DriveVerb, "THROTTLE STEER SECONDS");
  t.Add("place", &PlaceVerb, "X Z HEADING | bay DX DZ DEGREES | checkpoint DX DZ DEGREES");
  t.Add("hold", &HoldVerb, "NAME SECONDS");
  t.Add(
      "expect interactable",
      [](play::Context& c, const play::Line& l) { return ExpectInteractable(c, l, true); }, "NAME");
  t.Add(
      "expect not-interactable",
      [](play::Context& c, const play::Line& l) { return ExpectInteractable(c, l, false); },
      "NAME");
  t.Add("expect near", &ExpectNear, "NAME|current X Z TOLERANCE");
  t.Add("expect panel", &ExpectPanel, "N");
  t.Add("expect fill", &ExpectFill, "NAME VALUE [TOL]");
  t.Add("expect particles", &ExpectParticles, "NAME playing|stopped|some|none");
  t.Add("levels", &Levels, "FILE");
  t.Add("tilt", &TiltVerb, "X");
  t.Add("wheel", &WheelVerb, "NAME VALUE SECONDS");
  t.Add("expect input", &ExpectInput, "FIELD VALUE TOL");
}

}  // namespace driving
