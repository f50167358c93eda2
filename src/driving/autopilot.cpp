#include "driving/autopilot.h"

#include <fmt/format.h>
#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "driving/boss_link.h"
#include "driving/boss_mode_manager.h"
#include "driving/game_manager.h"
#include "driving/ui_manager.h"
#include "driving/vending_machine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "driving/model/traffic_rules.h"
#include "platform/spline_path.h"
#include "platform/vehicle_kit.h"

namespace driving {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg = kPi / 180.0f;

float HeadingGap(float a, float b) {
  float d = std::fmod(std::abs(a - b), 360.0f);
  return d > 180.0f ? 360.0f - d : d;
}

bool Below(const eng::GameObject* go, const eng::GameObject* root) {
  for (const eng::GameObject* g = go; g; g = g->parent())
    if (g == root) return true;
  return false;
}

// A footprint from world points of a collider, in the frame of its object's heading.
bool FootprintOf(const std::vector<glm::vec3>& world, float headingDeg, Footprint* out, float* top,
                 float* bottom) {
  if (world.empty()) return false;
  const float h = headingDeg * kDeg;
  const float rx = std::cos(h), rz = -std::sin(h), fx = std::sin(h), fz = std::cos(h);
  float r0 = std::numeric_limits<float>::max(), r1 = -r0, f0 = r0, f1 = -r0;
  *top = -r0, *bottom = r0;
  for (const glm::vec3& p : world) {
    const float r = p.x * rx + p.z * rz, f = p.x * fx + p.z * fz;
    r0 = std::min(r0, r), r1 = std::max(r1, r);
    f0 = std::min(f0, f), f1 = std::max(f1, f);
    *top = std::max(*top, p.y), *bottom = std::min(*bottom, p.y);
  }
  const float mr = (r0 + r1) / 2, mf = (f0 + f1) / 2;
  out->x = mr * rx + mf * fx;
  out->z = mr * rz + mf * fz;
  out->heading = headingDeg;
  out->halfWidth = std::max((r1 - r0) / 2, 0.01f);
  out->halfLength = std::max((f1 - f0) / 2, 0.01f);
  return true;
}

// Backing up is slow and hard to hold on a line over a long way: the follower's plans keep it
// to the last manoeuvre.
PlanOptions Options() {
  PlanOptions o;
  o.reverseCost = 3.0f;
  return o;
}

// Every traffic car's path animator in the loaded scenes.
std::vector<platform::SplinePathAnimator*> TrafficCars() {
  std::vector<platform::SplinePathAnimator*> out;
  for (int i = 0; i < eng::SceneManager::sceneCount(); ++i)
    if (eng::Scene* s = eng::SceneManager::GetSceneAt(i))
      for (eng::GameObject* root : s->roots())
        for (auto* a : root->GetComponentsInChildren<platform::SplinePathAnimator>())
          out.push_back(a);
  return out;
}

// Under a traffic car that is driving its path now.
bool OnMovingTraffic(const eng::GameObject* go) {
  for (; go; go = go->parent())
    if (auto* a = go->GetComponent<platform::SplinePathAnimator>()) return a->moving();
  return false;
}

}  // namespace

void ContactCounter::OnCollisionEnter(const eng::Collision& c) {
  // The ground and ramps push up; walls, kerbs' sides, cars and posts push sideways.
  if (std::abs(c.normal.y) < 0.7f) ++contacts;
}

std::vector<Footprint> SceneObstacles(const eng::GameObject* skip) {
  std::vector<Footprint> out;
  for (int i = 0; i < eng::SceneManager::sceneCount(); ++i) {
    eng::Scene* s = eng::SceneManager::GetSceneAt(i);
    if (!s) continue;
    for (eng::GameObject* root : s->roots()) {
      for (eng::Collider* c : root->GetComponentsInChildren<eng::Collider>()) {
        if (c->isTrigger || !c->enabled() || !c->gameObject()->activeInHierarchy()) continue;
        if (skip && Below(c->gameObject(), skip)) continue;
        // A moving traffic car is not where the plan would meet it: the follower waits for it.
        if (OnMovingTraffic(c->gameObject())) continue;
        const eng::Transform& t = c->gameObject()->transform;
        std::vector<glm::vec3> pts;
        if (auto* box = dynamic_cast<eng::BoxCollider*>(c)) {
          for (int k = 0; k < 8; ++k) {
            glm::vec3 h = box->size * 0.5f;
            glm::vec3 l =
                box->center + glm::vec3(k & 1 ? h.x : -h.x, k & 2 ? h.y : -h.y, k & 4 ? h.z : -h.z);
            pts.push_back(t.TransformPoint(l));
          }
        } else if (auto* mesh = dynamic_cast<eng::MeshCollider*>(c)) {
          for (const glm::vec3& v : mesh->vertices) pts.push_back(t.TransformPoint(v + c->center));
        } else {
          continue;
        }
        Footprint f;
        float top = 0, bottom = 0;
        if (!FootprintOf(pts, t.eulerAngles().y, &f, &top, &bottom)) continue;
        if (top <= 0.06f || bottom > 2.5f) continue;  // the ground; things overhead
        f.low = top < 0.35f;
        out.push_back(f);
      }
    }
  }
  return out;
}

VehicleGeometry GeometryOf(const platform::CarController& car) {
  VehicleGeometry v;
  const platform::CarConfig& c = car.config;
  v.wheelbase = std::max(c.wheelbase, 0.5f);
  // The kit's tyres slip a little in a turn at full lock: plan a wider circle than the
  // geometry's, so the follower keeps some lock in hand.
  // A heavy truck slides wider still.
  v.turnRadius = TurnRadiusFor(v.wheelbase, c.steerAngle) * (car.truck() ? 1.6f : 1.25f);
  v.width = c.bodySize.x;
  v.length = c.bodySize.z;
  v.bodyOffset = c.bodyCenter.z;
  v.clearance = 0.15f;
  return v;
}

int Autopilot::contacts() const {
  int n = 0;
  for (const auto& r : counters_)
    if (ContactCounter* c = r.get()) n += c->contacts;
  return n;
}

void Autopilot::SetStatus(std::string s) {
  if (s == status_ && s.rfind("driving to ", 0) != 0) return;
  status_ = std::move(s);
  eng::Log::Info("[Autopilot] {}", status_);
}

void Autopilot::OnDisable() {
  Release();
}

void Autopilot::Release() {
  if (platform::CarController* c = held_.get()) c->ReleaseInput();
  held_ = nullptr;
}

void Autopilot::Hold(platform::CarController& car, float throttle, float brake, float steer) {
  if (held_.get() != &car) {
    Release();
    held_ = &car;
  }
  car.HoldInput({std::clamp(throttle, -1.0f, 1.0f), std::clamp(brake, 0.0f, 1.0f), 0.0f,
                 std::clamp(steer, -1.0f, 1.0f)});
}

void Autopilot::CountContacts(eng::GameObject* vehicle) {
  if (!vehicle) return;
  for (const auto& r : counters_)
    if (ContactCounter* c = r.get(); c && c->gameObject() == vehicle) return;
  counters_.push_back(vehicle->AddComponent<ContactCounter>());
}

void Autopilot::FixedUpdate() {
  GameManager* gm = GameManager::Instance.get();
  if (!gm) {
    if (BossModeManager* bm = BossModeManager::Instance.get(); bm && BossLevel()) {
      BossStep(*bm, eng::Time::fixedDeltaTime());
      return;
    }
    SetStatus("no driving level");
    return;
  }
  LevelDetailsObjects* level = gm->level();
  if (!level || gm->currentTask >= level->totalTask) {
    if (platform::CarController* c = held_.get()) Hold(*c, 0, 1, 0);
    SetStatus("the level's tasks are done");
    return;
  }
  GMTaskObjects* t = gm->currentTaskRecord();
  if (!t) return;
  if (gm->currentTask != task_) NewTask(gm->currentTask);
  const float dt = eng::Time::fixedDeltaTime();
  VendingMachine* vm = gm->vendingMachine.get();
  if (t->isVendingObject && vm && vm->enabled() && !vm->isReach) {
    Crane(*gm, *t, dt);
    return;
  }
  if (t->isVehicle) Drive(gm->vehicleController.get(), *t, dt);
}

void Autopilot::NewTask(int task) {
  task_ = task;
  havePlan_ = false;
  target_ = nullptr;
  kind_ = Target::None;
  retries_ = 0;
  craneLast_ = -1.0f;
  craneWorse_ = 0.0f;
}

void Autopilot::BossStep(BossModeManager& bm, float dt) {
  BMLevelDetails* level = bm.bosslevel();
  if (!level || bm.currentBossTask >= level->totalTask) {
    if (platform::CarController* c = held_.get()) Hold(*c, 0, 1, 0);
    SetStatus("the level's tasks are done");
    return;
  }
  BMTask* t = bm.currentTaskRecord();
  if (!t) return;
  if (bm.currentBossTask != task_) NewTask(bm.currentBossTask);
  if (!t->isVehicle) return;
  // The same targets as a driving task: the chain's shown point, else the bay.
  GMTaskObjects g;
  g.isVehicle = true;
  g.checkPointContainer = t->checkPointContainer;
  g.ParkingObject = t->ParkingObject;
  Drive(bm.vehicleController.get(), g, dt);
}

void Autopilot::Crane(GameManager& gm, GMTaskObjects& t, float dt) {
  (void)t;
  UIManager* hud = UIManager::Instance.get();
  eng::Slider* slider = hud ? hud->craneSlider.get() : nullptr;
  VendingMachine* vm = gm.vendingMachine.get();
  if (!slider || !vm || !vm->segment.get() || !vm->distObject.get()) {
    SetStatus("a crane task without its slider or machine");
    if (problem_.empty()) problem_ = status_;
    return;
  }
  const float d =
      glm::length(vm->segment->transform.position() - vm->distObject->transform.position());
  // Which way the slider moves the arm is the machine's: keep a direction while the arm comes
  // closer, turn round when it has gone further for a while.
  if (craneLast_ >= 0.0f) {
    if (d > craneLast_ + 1e-4f)
      craneWorse_ += dt;
    else if (d < craneLast_ - 1e-4f)
      craneWorse_ = 0.0f;
    if (craneWorse_ > 0.4f) {
      craneSign_ = -craneSign_;
      craneWorse_ = 0.0f;
    }
  }
  craneLast_ = d;
  const float amount = std::clamp(d, 0.3f, 1.0f);  // slow down near the target
  const float want = std::clamp(craneSign_ * amount, slider->minValue, slider->maxValue);
  if (slider->value() != want) slider->SetValue(want);
  SetStatus("moving the crane arm to its target");
}

void Autopilot::Drive(platform::CarController* car, GMTaskObjects& t, float dt) {
  if (!car || !car->gameObject()->activeInHierarchy()) {
    SetStatus("waiting for the task's vehicle");
    return;
  }
  CountContacts(car->gameObject());
  if (!car->engineRunning || car->isKinematic()) {
    Hold(*car, 0, 1, 0);
    SetStatus("waiting for the engine");
    return;
  }
  // The target: the first shown check point of the chain, else the bay.
  eng::GameObject* want = nullptr;
  Target kind = Target::None;
  if (eng::GameObject* chain = t.checkPointContainer.get(); chain && chain->activeInHierarchy())
    for (size_t i = 0; i < chain->childCount(); ++i)
      if (eng::GameObject* cp = chain->child(i); cp->activeInHierarchy()) {
        want = cp;
        kind = Target::CheckPoint;
        break;
      }
  if (!want && t.ParkingObject.get()) {
    want = t.ParkingObject.get();
    kind = Target::Bay;
  }
  if (!want) {
    Hold(*car, 0, 1, 0);
    SetStatus("a driven task with no check point and no bay");
    if (problem_.empty()) problem_ = status_;
    return;
  }
  if (want != target_.get()) {
    target_ = want;
    kind_ = kind;
    havePlan_ = false;
    retries_ = 0;
    retryTime_ = 0.0f;
  }
  if (escapeTime_ > 0.0f) {
    // Pressed against something: move away the way it came, then plan from there.
    escapeTime_ -= dt;
    Hold(*car, lastReverse_ ? 0.6f : -0.6f, 0, 0);
    return;
  }
  if (!havePlan_) {
    retryTime_ -= dt;
    if (retryTime_ > 0.0f) {
      Hold(*car, 0, 1, 0);
      return;
    }
    // Stop before planning, so the path starts where the car stands.
    if (std::abs(car->speed()) > 1.0f) {
      Hold(*car, 0, 1, 0);
      return;
    }
    if (!Plan(*car)) {
      Hold(*car, 0, 1, 0);
      if (escapeTime_ <= 0.0f) retryTime_ = 2.0f;  // things may move out of the way
      return;
    }
  }
  if (WaitForTraffic(*car)) return;
  Follow(*car, dt);
}

bool Autopilot::WaitForTraffic(platform::CarController& car) {
  // One that was moving has stopped: plan again round it where it stands.
  for (auto& r : movingAtPlan_) {
    platform::SplinePathAnimator* a = r.get();
    if (a && !a->moving()) {
      havePlan_ = false;
      Hold(car, 0, 1, 0);
      SetStatus("planning again round a traffic car that stopped");
      return true;
    }
  }
  const eng::Transform& tr = car.gameObject()->transform;
  const GroundPose me{tr.position().x, tr.position().z, tr.eulerAngles().y};
  const bool reversing = segment_ < segments_.size() && segments_[segment_].reverse;
  for (platform::SplinePathAnimator* a : TrafficCars()) {
    if (!a->moving()) continue;
    bool known = false;
    for (auto& r : movingAtPlan_) known = known || r.get() == a;
    if (!known) movingAtPlan_.push_back(a);
    const eng::Transform& t = a->gameObject()->transform;
    const GroundPose other{t.position().x, t.position().z, t.eulerAngles().y};
    if (YieldToTraffic(me, reversing, other, a->speed, 9.0f, geometry_.width * 0.5f)) {
      Hold(car, 0, 1, 0);
      SetStatus(fmt::format("waiting for {} to pass", a->gameObject()->name));
      return true;
    }
  }
  return false;
}

bool Autopilot::Plan(platform::CarController& car) {
  eng::GameObject* target = target_.get();
  if (!target) return false;
  geometry_ = GeometryOf(car);
  const eng::Transform& tr = car.gameObject()->transform;
  const Pose2 start{tr.position().x, tr.position().z, tr.eulerAngles().y};
  PlanGoal g;
  g.pose = {target->transform.position().x, target->transform.position().z,
            target->transform.eulerAngles().y};
  reverseBay_ = false;
  if (kind_ == Target::CheckPoint) {
    // Through the gate, either way along it.
    g.distance = 2.0f;
    g.headingDegrees = 30.0f;
    g.eitherEnd = true;
    g.arrival = Arrival::Forward;
  } else if (target->tag == "ReverseParking") {
    // The rear goes in first: the bay's pose reached backwards, from either end.
    reverseBay_ = true;
    g.distance = 0.4f;
    g.headingDegrees = 4.0f;
    g.eitherEnd = true;
    g.arrival = Arrival::Reverse;
  } else {
    g.distance = 0.4f;
    g.headingDegrees = 4.0f;
    g.arrival = Arrival::Forward;
  }
  goal_ = g;
  std::vector<Footprint> obstacles = SceneObstacles(car.gameObject());
  ++plans_;
  ++retries_;
  // Into a bay the last metres are a straight run along it: the planner aims a few metres
  // short, and the follower settles on the bay's line before it gets there. For a reverse bay
  // either end will do; the shorter path wins.
  PlanResult r;
  if (kind_ == Target::Bay) {
    const float run = std::min(4.0f, geometry_.length);
    std::vector<float> ends = {g.pose.heading};
    if (g.eitherEnd) ends.push_back(g.pose.heading + 180.0f);
    for (float heading : ends) {
      const float hr = heading * kDeg;
      const float back = reverseBay_ ? 1.0f : -1.0f;  // where the run starts, along the heading
      PlanGoal pre = g;
      pre.eitherEnd = false;
      pre.pose = {g.pose.x + back * run * std::sin(hr), g.pose.z + back * run * std::cos(hr),
                  heading};
      pre.distance = 0.3f;
      pre.headingDegrees = 3.0f;
      bool clear = true;
      for (float s = 0.0f; s <= run + 1e-3f && clear; s += 0.25f)
        clear = !PoseCollides(
            {pre.pose.x - back * s * std::sin(hr), pre.pose.z - back * s * std::cos(hr), heading},
            obstacles, geometry_);
      if (!clear) continue;
      PlanResult part = planner_.Plan(start, pre, obstacles, geometry_, Options());
      if (!part.found) continue;
      // The run itself.
      const PathPoint last = part.points.back();
      const float lh = last.heading * kDeg;
      const float dx = g.pose.x - last.x, dz = g.pose.z - last.z;
      const float len = std::hypot(dx, dz);
      const int n = std::max(1, static_cast<int>(std::ceil(len / 0.25f)));
      for (int i = 1; i <= n; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(n);
        part.points.push_back({last.x + dx * f, last.z + dz * f, heading, reverseBay_});
      }
      (void)lh;
      part.length += len;
      if (!r.found || part.length < r.length) r = std::move(part);
    }
  }
  if (!r.found) r = planner_.Plan(start, g, obstacles, geometry_, Options());
  if (!r.found) {
    SetStatus(fmt::format("no path to {}: {}", target->name, r.why));
    if (r.why == "the start is blocked" && retries_ < 8) {
      escapeTime_ = 1.2f;
      return false;
    }
    if (problem_.empty()) problem_ = status_;
    return false;
  }
  problem_.clear();
  movingAtPlan_.clear();
  for (platform::SplinePathAnimator* a : TrafficCars())
    if (a->moving()) movingAtPlan_.push_back(a);
  path_ = std::move(r.points);
  if (path_.size() < 2)
    path_.push_back(path_.empty() ? PathPoint{start.x, start.z, start.heading} : path_.back());
  along_.assign(path_.size(), 0.0f);
  for (size_t i = 1; i < path_.size(); ++i)
    along_[i] =
        along_[i - 1] + std::hypot(path_[i].x - path_[i - 1].x, path_[i].z - path_[i - 1].z);
  segments_.clear();
  // Each point carries the way it was driven into; a segment runs while that stays the same.
  size_t first = 0;
  for (size_t i = 2; i < path_.size(); ++i)
    if (path_[i].reverse != path_[i - 1].reverse) {
      segments_.push_back({first, i - 1, path_[i - 1].reverse});
      first = i - 1;
    }
  segments_.push_back({first, path_.size() - 1, path_.back().reverse});
  segment_ = 0;
  near_ = segments_.empty() ? 0 : segments_[0].first;
  havePlan_ = true;
  stopping_ = false;
  arrived_ = false;
  waitTime_ = stuckTime_ = 0.0f;
  SetStatus(fmt::format("driving to {} ({:.0f} m, {} changes of direction)", target->name, r.length,
                        r.switches));
  return true;
}

void Autopilot::Follow(platform::CarController& car, float dt) {
  const eng::Transform& tr = car.gameObject()->transform;
  const float h = tr.eulerAngles().y * kDeg;
  const float half = geometry_.wheelbase * 0.5f;
  const glm::vec3 pos = tr.position();
  const float fx = std::sin(h), fz = std::cos(h);
  const float rx = pos.x - half * fx, rz = pos.z - half * fz;  // the rear axle
  const float kmh = car.speed();
  const float v = kmh / 3.6f;
  if (std::abs(v) > 0.3f) lastReverse_ = v < 0.0f;
  const bool lastSegment = segment_ + 1 >= segments_.size();
  const bool bay = kind_ == Target::Bay;

  if (arrived_) {
    Hold(car, 0, 1, 0);
    waitTime_ += dt;
    const Pose2 now{pos.x, pos.z, tr.eulerAngles().y};
    PlanGoal loose = goal_;
    loose.distance = bay ? 1.0f : goal_.distance;
    loose.headingDegrees = bay ? 8.0f : goal_.headingDegrees;
    if (waitTime_ > 2.0f) {
      if (!MeetsGoal(now, loose) || !bay) {
        // Short of the goal (or a check point still shown): try again from here.
        if (retries_ < 6) {
          havePlan_ = false;
        } else {
          SetStatus(fmt::format("gave up on {} after {} plans",
                                target_.get() ? target_->name : std::string(), retries_));
          if (problem_.empty()) problem_ = status_;
        }
      } else {
        SetStatus(fmt::format("parked in {}, waiting for the bay", target_->name));
      }
      waitTime_ = 0.0f;
    }
    return;
  }

  const Segment& seg = segments_[segment_];
  const float dir = seg.reverse ? -1.0f : 1.0f;
  // Rear-axle points of the path.
  auto rearOf = [&](size_t i, float* x, float* z) {
    const float ph = path_[i].heading * kDeg;
    *x = path_[i].x - half * std::sin(ph);
    *z = path_[i].z - half * std::cos(ph);
  };
  // The nearest point ahead in this segment.
  size_t best = near_;
  float bestD = std::numeric_limits<float>::max();
  for (size_t i = near_; i <= seg.last && i < near_ + 60; ++i) {
    float px, pz;
    rearOf(i, &px, &pz);
    const float d = std::hypot(px - rx, pz - rz);
    if (d < bestD) bestD = d, best = i;
  }
  near_ = best;
  const float headingErr = HeadingGap(path_[near_].heading, tr.eulerAngles().y);
  if (bestD > 1.6f || headingErr > 40.0f) {
    havePlan_ = false;  // drifted off: plan again
    SetStatus("off the path, planning again");
    return;
  }
  const float remaining = along_[seg.last] - along_[near_];
  // The end of the segment: past it or on it.
  float ex, ez;
  rearOf(seg.last, &ex, &ez);
  const float eh = path_[seg.last].heading * kDeg;
  const float past = ((rx - ex) * std::sin(eh) + (rz - ez) * std::cos(eh)) * dir;
  const bool stopAtEnd = !lastSegment || bay;
  if (stopping_ || remaining < 0.25f || (remaining < 2.5f && past > -0.05f)) {
    if (stopAtEnd) {
      stopping_ = true;
      Hold(car, 0, 1, 0);
      if (std::abs(kmh) < 0.5f) {
        stopping_ = false;
        if (lastSegment) {
          arrived_ = true;
          waitTime_ = 0.0f;
        } else {
          ++segment_;
          near_ = segments_[segment_].first;
        }
      }
      return;
    }
    // A check point: keep going through it until the next one shows.
    if (past > 6.0f) {
      arrived_ = true;
      waitTime_ = 0.0f;
      return;
    }
  }
  // Pure pursuit on the rear axle.
  const float ld = seg.reverse ? 2.6f : std::clamp(2.5f + 0.45f * std::abs(v), 3.0f, 8.0f);
  float tx = ex, tz = ez;
  bool found = false;
  for (size_t i = near_; i <= seg.last; ++i) {
    float px, pz;
    rearOf(i, &px, &pz);
    if (std::hypot(px - rx, pz - rz) >= ld) {
      tx = px, tz = pz;
      found = true;
      break;
    }
  }
  if (!found) {
    // Beyond the end: carry on along the end's heading.
    const float over = ld - std::hypot(ex - rx, ez - rz);
    tx = ex + std::max(over, 0.0f) * std::sin(eh) * dir;
    tz = ez + std::max(over, 0.0f) * std::cos(eh) * dir;
  }
  const float dx = tx - rx, dz = tz - rz;
  const float lx = dx * std::cos(h) - dz * std::sin(h);  // to the right
  const float lz = dx * std::sin(h) + dz * std::cos(h);  // ahead
  const float l2 = std::max(lx * lx + lz * lz, 0.01f);
  const float curvature = 2.0f * lx / l2;
  const float wheelDeg = std::atan(curvature * geometry_.wheelbase) / kDeg;
  const platform::CarConfig& cfg = car.config;
  const float cap = std::max(car.topSpeed(), 1.0f);
  const float lock = cfg.steerAngle * (1.0f + (cfg.highSpeedSteer - 1.0f) *
                                                  std::clamp(std::abs(kmh) / cap, 0.0f, 1.0f));
  const float steer = lock > 0.1f ? wheelDeg / lock : 0.0f;

  // Speed: down to a stop at the end of the segment, slower in turns and backwards.
  const bool truck = car.truck();
  float vmax = seg.reverse ? (truck ? 1.6f : 2.2f) : (truck ? 5.0f : 9.0f);
  if (std::abs(steer) > 0.5f) vmax = std::min(vmax, truck ? 2.5f : 4.0f);
  // A bend ahead (within the braking distance and some): slow down before it.
  {
    const float look = along_[near_] + v * v / 2.4f + 6.0f;
    for (size_t i = near_ + 1; i <= seg.last && along_[i] <= look; ++i)
      if (HeadingGap(path_[i].heading, path_[i - 1].heading) > 1.5f) {  // 0.1 rad a metre
        vmax = std::min(vmax, truck ? 2.5f : 4.5f);
        break;
      }
  }
  float vt = vmax;
  if (stopAtEnd) {
    vt = std::min(vt, std::sqrt(2.0f * 1.2f * std::max(remaining - 0.2f, 0.0f)) + 0.3f);
    if (bay && lastSegment && remaining < 8.0f) vt = std::min(vt, 1.6f);
  }
  const float along = v * dir;  // speed the way the segment goes
  float throttle = 0.0f, brake = 0.0f;
  if (along < -0.3f) {
    brake = 1.0f;  // rolling the wrong way
  } else {
    const float err = vt - along;
    if (err > 0.0f)
      throttle = std::clamp(0.2f + 0.35f * err, 0.0f, 1.0f);
    else if (err < -0.6f)
      brake = std::clamp(-err * 0.3f, 0.0f, 1.0f);
  }
  Hold(car, throttle * dir, brake, steer);
  // Stuck against something: plan again.
  if (throttle > 0.3f && std::abs(v) < 0.15f)
    stuckTime_ += dt;
  else
    stuckTime_ = 0.0f;
  if (stuckTime_ > 2.5f) {
    havePlan_ = false;
    SetStatus("stuck, planning again");
  }
}

AutopilotReport& LastAutopilotReport() {
  static AutopilotReport report;
  return report;
}

}  // namespace driving
