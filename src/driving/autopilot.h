#pragma once
// The autopilot: plays the current driving level through the same inputs a player has. A
// crane-slider task moves the HUD's crane slider until the arm reaches its target; a driven
// task drives the task's vehicle through its check points in order (always the first shown
// one of the task's chain: the rules show one at a time) and then into the bay, forwards or
// backwards by the bay's kind, and stops there. Then the next task.
//
// Driving is a path from the planner (driving/model/car_path_planner.h) over the scene's solid
// colliders seen from above, followed by pure pursuit on the rear axle with a speed that comes
// down to a stop at every change of direction and at the bay. The inputs go to the car as a
// hold (the path the play scripts' `drive` takes), so the on-screen controls' writes wait until
// the autopilot lets go. When the car drifts off the path, sticks against something or stops
// short of its goal, it plans again from where it is.

#include <string>
#include <vector>

#include "driving/model/car_path_planner.h"
#include "engine/component.h"
#include "engine/object.h"

namespace eng {
class GameObject;
}
namespace platform {
class CarController;
class SplinePathAnimator;
}  // namespace platform

namespace driving {

// Counts the solid contacts of the vehicle it sits on (ground contacts aside).
class ContactCounter : public eng::Behaviour {
 public:
  int contacts = 0;

 protected:
  void OnCollisionEnter(const eng::Collision& c) override;
};

// The solid colliders of the loaded scenes as footprints (colliders of `skip` and below left
// out, triggers and the ground too). A collider whose top is below 0.35 m (a kerb) is low.
std::vector<Footprint> SceneObstacles(const eng::GameObject* skip);
// The planner's view of a car: its body, wheelbase and turning circle (with a margin the
// follower needs at low speed).
VehicleGeometry GeometryOf(const platform::CarController& car);

class Autopilot : public eng::Behaviour {
 public:
  // What it does now, for the log and the play verb ("driving to Bay_0", "no path to ...").
  const std::string& status() const { return status_; }
  // The first problem it could not get past (empty: none), e.g. a bay it finds no path to.
  const std::string& problem() const { return problem_; }
  int contacts() const;
  int plans() const { return plans_; }
  // The way the car last moved under the autopilot (true: backwards).
  bool lastMoveReverse() const { return lastReverse_; }

 protected:
  void FixedUpdate() override;
  void OnDisable() override;

 private:
  enum class Target { None, CheckPoint, Bay };
  struct Segment {
    size_t first = 0, last = 0;  // point indices
    bool reverse = false;
  };
  void Release();
  void SetStatus(std::string s);
  void Crane(class GameManager& gm, struct GMTaskObjects& t, float dt);
  void Drive(platform::CarController* car, struct GMTaskObjects& t, float dt);
  // A boss level: its manager's task and vehicle.
  void BossStep(class BossModeManager& bm, float dt);
  // A task other than the last one seen: start afresh.
  void NewTask(int task);
  bool Plan(platform::CarController& car);
  void Follow(platform::CarController& car, float dt);
  void Hold(platform::CarController& car, float throttle, float brake, float steer);
  void CountContacts(eng::GameObject* vehicle);
  // Traffic cars on the move are not planned round: the car waits while one is in its way, and
  // plans again once one that was moving has stopped (it is then a standing obstacle).
  bool WaitForTraffic(platform::CarController& car);

  std::string status_, problem_;
  int plans_ = 0;
  // The task and target the plan is for.
  int task_ = -1;
  eng::Ref<eng::GameObject> target_;
  Target kind_ = Target::None;
  bool reverseBay_ = false;
  PlanGoal goal_;
  VehicleGeometry geometry_;
  PathPlanner planner_;  // keeps the obstacle raster and cost to go between re-plans
  std::vector<PathPoint> path_;
  std::vector<float> along_;  // path length to each point
  std::vector<Segment> segments_;
  size_t segment_ = 0, near_ = 0;
  bool havePlan_ = false;
  bool stopping_ = false;  // braking to a stop at the end of a segment
  bool arrived_ = false;   // stopped at the end of the path
  bool lastReverse_ = false;
  float waitTime_ = 0.0f, stuckTime_ = 0.0f, retryTime_ = 0.0f, escapeTime_ = 0.0f;
  int retries_ = 0;  // plans for this target
  // The crane slider.
  float craneSign_ = -1.0f, craneLast_ = -1.0f, craneWorse_ = 0.0f;
  // Contacts of the vehicles driven so far.
  std::vector<eng::Ref<ContactCounter>> counters_;
  eng::Ref<platform::CarController> held_;
  // The traffic cars seen moving since the plan was made.
  std::vector<eng::Ref<platform::SplinePathAnimator>> movingAtPlan_;
};

// What the last `autopilot` run ended with (the play verb fills it; the level tool reads it).
struct AutopilotReport {
  bool ran = false;       // a game with a driving level was running
  bool finished = false;  // the level's last task ended
  bool failed = false;    // the fail or time-out panel came up
  float seconds = 0.0f;   // game seconds the autopilot drove
  float realSeconds = 0.0f;
  int contacts = 0;
  float health = -1.0f;      // the HUD health bar's fill, or -1 without one
  float timer = 0.0f;        // the level's clock at the start
  std::string level;         // "ClassicMode level 1"
  std::string problem;       // what stopped it, if anything
  bool lastReverse = false;  // the car's last move was backwards
  std::string status;        // what the autopilot was doing at the end
};
AutopilotReport& LastAutopilotReport();

}  // namespace driving
