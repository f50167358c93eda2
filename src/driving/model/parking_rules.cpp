/*
 * Decides when a bay takes the vehicle and what follows. Stay serves forward bays by distance and
 * turn, Enter serves reverse bays by which collider comes first, and both set isParking on
 * acceptance. Exit clears it, so the bay can accept again.
 */
#include "driving/model/parking_rules.h"

#include <algorithm>
#include <cmath>

namespace driving {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kSameRotation = 0.999999f;
}  // namespace

Quat QuatFromHeading(float degrees) {
  // A quaternion holds half the angle, hence 360 and not 180: a heading of 90 gives w and y of
  // about 0.707.
  const float half = degrees * kPi / 360.0f;
  return {std::cos(half), 0.0f, std::sin(half), 0.0f};
}

float RotationAngleDegrees(const Quat& a, const Quat& b) {
  const float dot = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
  // An infinite product would otherwise be clamped to 1 below and read as perfectly aligned.
  if (!std::isfinite(dot)) return 180.0f;  // no rotation at all: never aligned
  const float d = std::min(std::abs(dot), 1.0f);
  if (d > kSameRotation) return 0.0f;
  return 2.0f * std::acos(d) * 180.0f / kPi;
}

BayAccept ParkingBay::Stay(std::string_view tag, float distance, float turnDegrees) {
  if (tag != "Player" || isParking || isReverseParking) return BayAccept::None;
  dist = distance;
  // Written as a negated less-than so that a NaN distance is refused; the turn test below does the
  // same.
  if (!(dist < minDist)) return BayAccept::None;
  if (isCheckRotation && !(turnDegrees < kMaxParkingTurnDegrees)) return BayAccept::None;
  isParking = true;
  return BayAccept::Park;
}

ForwardPark ParkingBay::ForwardParkPlan() const {
  ForwardPark p;
  if (isCheckRotation) {
    p.stopEngine = true;
    p.rideSegment = segmentParking;
  } else {
    p.hideArrow = true;
  }
  return p;
}

BayAccept ParkingBay::Enter(std::string_view tag) {
  if (!isReverseParking || isParking) return BayAccept::None;
  if (tag == "backCollider") {
    if (frontInside) return BayAccept::None;
    isParking = true;
    return BayAccept::Park;
  }
  if (tag == "Player") {
    isParking = false;
    frontInside = true;
    return BayAccept::WarnFront;
  }
  return BayAccept::None;
}

void ParkingBay::Exit(std::string_view tag) {
  // An object with another tag leaving also ends the acceptance, after which NextTask answers
  // None.
  isParking = false;
  if (tag == "Player") frontInside = false;
}

NextTaskKind ParkingBay::NextTask(bool bossLevel) const {
  if (!isParking) return NextTaskKind::None;
  if (bossLevel) return NextTaskKind::Boss;
  return vehicleType == 1 ? NextTaskKind::PickUp : NextTaskKind::Plain;
}

}  // namespace driving
