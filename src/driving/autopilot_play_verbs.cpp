// Play-script verbs of the autopilot:
//   autopilot [SECONDS]      lets the autopilot play the running driving level on simulated
//                            time until the level ends (its last task done, or the fail or
//                            time-out panel up) or SECONDS of game time pass (default 600);
//                            it closes the objective and task-complete panels as a player
//                            would, then lets go of the car
//   expect parked BAY        the current car stands in bay BAY: within 1.3 m of its centre and
//                            10 degrees of its heading for a forward bay; for a reverse bay
//                            along it (either way round), its rear inside the bay, and the
//                            autopilot's last move was backwards
//   expect autopilot finished|failed|unfinished   how the last autopilot run ended

#include "driving/autopilot_play_verbs.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <string>

#include "driving/autopilot.h"
#include "driving/boss_link.h"
#include "driving/boss_mode_manager.h"
#include "driving/game_manager.h"
#include "driving/ui_manager.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/play_verbs.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "platform/vehicle_kit.h"

namespace {

constexpr float kDefaultSeconds = 600.0f;
constexpr float kMaxSeconds = 3600.0f;
constexpr float kChunk = 0.1f;  // game seconds between looks at the panels

float HeadingGap(float a, float b) {
  float d = std::fmod(std::abs(a - b), 360.0f);
  return d > 180.0f ? 360.0f - d : d;
}

// The boss level being played, when the scene runs one.
driving::BossModeManager* Boss() {
  return driving::BossLevel() ? driving::BossModeManager::Instance.get() : nullptr;
}

bool Outcome(bool* finished, bool* failed) {
  *finished = *failed = false;
  driving::GameManager* gm = driving::GameManager::Instance.get();
  driving::BossModeManager* bm = Boss();
  if (!gm && !bm) return false;
  if (gm) {
    if (driving::LevelDetailsObjects* l = gm->level(); l && gm->currentTask >= l->totalTask)
      *finished = true;
  } else if (driving::BMLevelDetails* l = bm->bosslevel();
             l && bm->currentBossTask >= l->totalTask) {
    *finished = true;
  }
  if (driving::UIManager* hud = driving::UIManager::Instance.get()) {
    const int p = hud->shownPanel();
    if (p == 2 || p == 5) *finished = true;
    if (p == 3 || p == 10) *failed = !*finished;
  }
  return *finished || *failed;
}

std::string AutopilotVerb(play::Context& ctx, const play::Line& l) {
  float seconds = kDefaultSeconds;
  if (l.args.size() > 1 || (l.args.size() == 1 && (!play::ParseFloat(l.args[0], &seconds) ||
                                                   seconds < 0.0f || seconds > kMaxSeconds)))
    return play::Usage(l) + " (SECONDS: 0 to 3600)";
  if (!ctx.engine) return "no game is running (launch first)";
  driving::AutopilotReport& report = driving::LastAutopilotReport();
  report = {};
  driving::GameManager* gm = driving::GameManager::Instance.get();
  eng::Scene* scene = eng::SceneManager::GetActiveScene();
  driving::BossModeManager* bm = gm ? nullptr : Boss();
  if ((!gm && !bm) || !scene) return "no driving level is running (launch a gameplay scene first)";
  report.ran = true;
  if (gm) {
    if (driving::LevelDetailsObjects* lv = gm->level()) report.timer = lv->timer;
    report.level = fmt::format("{} level {}", gm->_modeName, gm->currentLevel + 1);
  } else {
    if (driving::BMLevelDetails* lv = bm->bosslevel()) report.timer = lv->timer;
    report.level = fmt::format("{} level {}", bm->_modeName, bm->currentBossLevel + 1);
  }
  eng::GameObject* go = scene->CreateObject("Autopilot");
  eng::Ref<driving::Autopilot> pilot(go->AddComponent<driving::Autopilot>());
  eng::Ref<eng::GameObject> holder(go);
  const auto realStart = std::chrono::steady_clock::now();
  float done = 0.0f;
  std::string err;
  bool finished = false, failed = false;
  while (done < seconds) {
    if (Outcome(&finished, &failed)) break;
    // The panels a player closes to go on.
    if (driving::UIManager* hud = driving::UIManager::Instance.get()) {
      const int p = hud->shownPanel();
      if (p == 7) eng::UI::ClickByName("ObjectiveOk");
      if (p == 8) eng::UI::ClickByName("TaskNext_btn");
    }
    const float step = std::min(kChunk, seconds - done);
    err = ctx.advance(step, false);
    done += step;
    if (!err.empty()) break;
    if (!pilot.get()) break;  // the scene went away
  }
  Outcome(&finished, &failed);
  report.finished = finished;
  report.failed = failed;
  report.seconds = done;
  report.realSeconds =
      std::chrono::duration<float>(std::chrono::steady_clock::now() - realStart).count();
  if (driving::Autopilot* p = pilot.get()) {
    report.contacts = p->contacts();
    report.problem = p->problem();
    report.lastReverse = p->lastMoveReverse();
    report.status = p->status();
  }
  if (driving::UIManager* hud = driving::UIManager::Instance.get())
    if (eng::Image* bar = hud->healthFillImage.get()) report.health = bar->fillAmount;
  // Let go of the car: the player (or the next line of the script) has it again.
  if (eng::GameObject* g = holder.get()) {
    if (driving::Autopilot* p = pilot.get()) p->SetEnabled(false);
    eng::GameObject::Destroy(g);
  }
  return err;
}

std::string ExpectParked(play::Context& ctx, const play::Line& l) {
  if (l.args.size() != 1) return play::Usage(l);
  const std::string want = fmt::format("the car parked in {}", l.args[0]);
  if (!ctx.engine) return fmt::format("expected {}, found no running game", want);
  platform::CarController* car = platform::CarController::Current();
  if (!car) return fmt::format("expected {}, found no current car", want);
  eng::GameObject* bay = nullptr;
  for (eng::GameObject* g : play::FindObjects(l.args[0]))
    if (!bay || g->activeInHierarchy()) bay = g;
  if (!bay) return fmt::format("expected {}, found no object '{}'", want, l.args[0]);
  const glm::vec3 b = bay->transform.position(), c = car->gameObject()->transform.position();
  const float bh = bay->transform.eulerAngles().y,
              ch = car->gameObject()->transform.eulerAngles().y;
  const float dist = std::hypot(c.x - b.x, c.z - b.z);
  const float gap = HeadingGap(bh, ch);
  if (bay->tag != "ReverseParking") {
    if (dist < 1.3f && gap < 10.0f) return {};
    return fmt::format("expected {}, found the car {:.2f} m from its centre, {:.1f} degrees off",
                       want, dist, gap);
  }
  // A reverse bay: along it, the rear inside, backed in.
  const float along = std::min(gap, 180.0f - gap);
  glm::vec3 size{3, 1, 6};
  if (auto* box = bay->GetComponent<eng::BoxCollider>()) size = box->size;
  const float h = ch * 3.14159265f / 180.0f;
  const float half = car->config.bodySize.z * 0.5f - 0.3f;
  const float rearX = c.x - half * std::sin(h), rearZ = c.z - half * std::cos(h);
  const float bhr = bh * 3.14159265f / 180.0f;
  const float lx = (rearX - b.x) * std::cos(bhr) - (rearZ - b.z) * std::sin(bhr);
  const float lz = (rearX - b.x) * std::sin(bhr) + (rearZ - b.z) * std::cos(bhr);
  const bool rearIn = std::abs(lx) <= size.x / 2 && std::abs(lz) <= size.z / 2;
  const bool backed = driving::LastAutopilotReport().lastReverse;
  if (along < 10.0f && rearIn && backed) return {};
  return fmt::format(
      "expected {}, found the car {:.1f} degrees off the bay's line, its rear {}, last moving {}",
      want, along, rearIn ? "inside" : fmt::format("outside ({:.2f}, {:.2f})", lx, lz),
      backed ? "backwards" : "forwards");
}

std::string ExpectAutopilot(play::Context&, const play::Line& l) {
  if (l.args.size() != 1 ||
      (l.args[0] != "finished" && l.args[0] != "failed" && l.args[0] != "unfinished"))
    return play::Usage(l) + " (finished, failed or unfinished)";
  const driving::AutopilotReport& r = driving::LastAutopilotReport();
  const char* found = !r.ran       ? "no autopilot run"
                      : r.finished ? "finished"
                      : r.failed   ? "failed"
                                   : "unfinished";
  if (l.args[0] == found) return {};
  return fmt::format("expected {}, found {}{}", l.args[0], found,
                     r.problem.empty() ? "" : " (" + r.problem + ")");
}

}  // namespace

namespace driving {

void AddAutopilotPlayVerbs(play::VerbTable& t) {
  t.Add("autopilot", &AutopilotVerb, "[SECONDS]");
  t.Add("expect parked", &ExpectParked, "BAY");
  t.Add("expect autopilot", &ExpectAutopilot, "finished|failed|unfinished");
}

}  // namespace driving
