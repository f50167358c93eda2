#pragma once
// When a parking bay accepts the vehicle. A forward bay tests, on every physics step while the
// vehicle's main collider is inside, the distance from the bay to the vehicle root and (unless
// it is told not to) the turn between their rotations; a reverse bay accepts the vehicle's rear
// collider as it enters and warns when the front comes in first. ParkingBay is the state of one
// bay's Parking component, which applies what it answers (freeze the car, advance the task).

#include <string_view>

namespace driving {

inline constexpr float kDefaultMinDist = 1.3f;
// A forward bay with the heading test accepts a vehicle turned less than this from the bay.
inline constexpr float kMaxParkingTurnDegrees = 10.0f;
// The reverse bay's warning stays this many game seconds.
inline constexpr float kReverseWarningSeconds = 1.0f;

// A rotation as a unit quaternion.
struct Quat {
  float w = 1.0f, x = 0.0f, y = 0.0f, z = 0.0f;
};
// The rotation of a heading in degrees about +Y.
Quat QuatFromHeading(float degrees);

// The angle in degrees between two rotations, about any axis: with d = min(|a . b|, 1), 0 when
// d > 0.999999, else 2 acos(d). A rotation and the same one facing the other way are 180 apart.
float RotationAngleDegrees(const Quat& a, const Quat& b);

enum class BayAccept {
  None,       // nothing happens
  Park,       // freeze the car, advance the task once, hide the bay
  WarnFront,  // reverse bay entered front first: show the message and sound the alarm
};

// What a forward bay does with the car when it accepts it.
struct ForwardPark {
  bool stopEngine = false;   // with the heading test: kinematic body and engine off
  bool rideSegment = false;  // parent the task's vehicle to the task's segment
  bool hideArrow = false;    // without the heading test: kinematic body, guidance arrow hidden
};

// How the task advances once a bay accepted the vehicle.
enum class NextTaskKind {
  None,    // the bay has not accepted
  Boss,    // the boss manager's task counter and its task check
  PickUp,  // the load rides on the car, then the controller's next task
  Plain,   // the controller's next task
};

class ParkingBay {
 public:
  // Authored.
  int vehicleType = 0;  // 1: a pick-up bay
  bool segmentParking = false;
  float minDist = kDefaultMinDist;
  bool isReverseParking = false;
  bool isCheckRotation = true;

  // Run time.
  bool isParking = false;
  float dist = 0.0f;
  bool frontInside = false;  // a reverse bay: the main collider entered and has not left

  // A physics step with an object inside, tagged `tag`, its root `distance` from the bay and
  // turned `turnDegrees` from it. Only a forward bay parks here.
  BayAccept Stay(std::string_view tag, float distance, float turnDegrees);
  // How the accepted car is frozen (after Stay answered Park).
  ForwardPark ForwardParkPlan() const;
  // An object tagged `tag` entered. Only a reverse bay answers: the rear collider parks the car
  // unless the front came in first and is still inside (a car driven in forwards is warned and
  // never accepted, however far it goes in).
  BayAccept Enter(std::string_view tag);
  // An object tagged `tag` left the bay.
  void Exit(std::string_view tag);

  // nextTask(): only while the bay holds the car it accepted.
  NextTaskKind NextTask(bool bossLevel) const;
};

}  // namespace driving
