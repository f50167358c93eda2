/*
 * Turns waypoints into a curve that can be read by distance, and moves a game object along it. The
 * constructor samples the curve into a table of summed chord lengths; Locate searches that table
 * to turn a distance into a span and parameter, and Evaluate turns those into a point. The
 * animator's only state along the path is the distance travelled, from which Place works out
 * position and heading.
 */
#include "platform/spline_path.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/physics.h"
#include "engine/time.h"

namespace platform {

CatmullRomPath::CatmullRomPath(std::vector<glm::vec3> waypoints, int samplesPerSpan)
    : samples_(std::clamp(samplesPerSpan, 1, 256)) {
  for (const glm::vec3& p : waypoints) {
    // One NaN would spread through every later sum in the table.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
    if (!points_.empty() && glm::length(p - points_.back()) < 1e-3f) continue;
    points_.push_back(p);
  }
  if (points_.size() < 2) return;
  const int spans = static_cast<int>(points_.size()) - 1;
  along_.reserve(static_cast<size_t>(spans * samples_ + 1));
  // Entry span * samples_ + k belongs to sample k of that span: 3 waypoints at 16 samples make 33
  // entries.
  along_.push_back(0.0f);
  glm::vec3 last = points_.front();
  for (int s = 0; s < spans; ++s)
    for (int k = 1; k <= samples_; ++k) {
      const glm::vec3 p = Evaluate(s, static_cast<float>(k) / static_cast<float>(samples_));
      along_.push_back(along_.back() + glm::length(p - last));
      last = p;
    }
}

glm::vec3 CatmullRomPath::Evaluate(int span, float t) const {
  if (points_.empty()) return glm::vec3(0.0f);
  if (points_.size() == 1) return points_[0];
  const int n = static_cast<int>(points_.size());
  span = std::clamp(span, 0, n - 2);
  t = std::clamp(t, 0.0f, 1.0f);
  const glm::vec3 p1 = points_[static_cast<size_t>(span)];
  const glm::vec3 p2 = points_[static_cast<size_t>(span + 1)];
  // The ends are held by points mirrored through the first and last waypoints, so the curve
  // leaves the start and reaches the end heading along the first and last legs.
  const glm::vec3 p0 = span > 0 ? points_[static_cast<size_t>(span - 1)] : p1 * 2.0f - p2;
  const glm::vec3 p3 = span + 2 < n ? points_[static_cast<size_t>(span + 2)] : p2 * 2.0f - p1;
  const float t2 = t * t, t3 = t2 * t;
  // At t = 0 this leaves p1, and at t = 1 the other terms cancel and leave p2, so neighbouring
  // spans meet at the waypoint.
  return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

void CatmullRomPath::Locate(float distance, int* span, float* t) const {
  *span = 0;
  *t = 0.0f;
  if (along_.size() < 2) return;
  distance = std::clamp(distance, 0.0f, along_.back());
  // Finds the first entry beyond the distance; at full length there is none, and the last chord is
  // used.
  auto it = std::upper_bound(along_.begin(), along_.end(), distance);
  size_t hi = it == along_.end() ? along_.size() - 1 : static_cast<size_t>(it - along_.begin());
  hi = std::max<size_t>(hi, 1);
  const size_t lo = hi - 1;
  const float seg = along_[hi] - along_[lo];
  const float f = seg > 0.0f ? (distance - along_[lo]) / seg : 0.0f;
  // With 16 samples, lo 20 and f 0.5, u is 20.5 / 16 = 1.28125: span 1, t 0.28125.
  const float u = (static_cast<float>(lo) + f) / static_cast<float>(samples_);
  // At the far end u equals the number of spans, so the span is held to the last one and t becomes
  // 1.
  const int spans = static_cast<int>(points_.size()) - 1;
  *span = std::min(static_cast<int>(u), spans - 1);
  *t = std::clamp(u - static_cast<float>(*span), 0.0f, 1.0f);
}

glm::vec3 CatmullRomPath::PointAt(float distance) const {
  if (points_.size() < 2) return points_.empty() ? glm::vec3(0.0f) : points_[0];
  int span = 0;
  float t = 0.0f;
  Locate(distance, &span, &t);
  return Evaluate(span, t);
}

glm::vec3 CatmullRomPath::TangentAt(float distance) const {
  if (points_.size() < 2) return {0, 0, 1};
  const float d = std::clamp(distance, 0.0f, length());
  // Takes the chord from up to 5 cm behind to 5 cm ahead; at either end of the path only the inner
  // side remains.
  const float h = std::min(0.05f, length() * 0.5f);
  const float a = std::max(0.0f, d - h), b = std::min(length(), d + h);
  glm::vec3 dir = PointAt(b) - PointAt(a);
  const float len = glm::length(dir);
  return len > 1e-6f ? dir / len : glm::vec3(0, 0, 1);
}

void SplinePathAnimator::SetPath(std::vector<glm::vec3> waypoints) {
  path_ = CatmullRomPath(std::move(waypoints));
  ResetToStart();
}

float SplinePathAnimator::progress() const {
  const float len = path_.length();
  return len > 0.0f ? std::clamp(distance_ / len, 0.0f, 1.0f) : 1.0f;
}

bool SplinePathAnimator::moving() const {
  return isActiveAndEnabled() && speed > 0.0f && progress() < 1.0f;
}

void SplinePathAnimator::ResetToStart() {
  distance_ = 0.0f;
  Place(true);
}

void SplinePathAnimator::FixedUpdate() {
  // Written as !(speed > 0) so that a NaN speed stops here too.
  if (path_.empty() || !(speed > 0.0f) || !std::isfinite(speed)) return;
  if (distance_ >= path_.length()) return;
  distance_ = std::min(path_.length(), distance_ + speed * eng::Time::fixedDeltaTime());
  Place(false);
}

void SplinePathAnimator::Place(bool teleport) {
  if (path_.empty() || !gameObject()) return;
  const glm::vec3 pos = path_.PointAt(distance_);
  glm::vec3 dir = path_.TangentAt(distance_);
  // Cars stay upright: they face along the path's heading on the ground plane.
  dir.y = 0.0f;
  // Heading 0 faces +Z and a direction of +X gives 90 degrees; a vertical path gives 0.
  const float heading = glm::length(dir) > 1e-6f ? glm::degrees(std::atan2(dir.x, dir.z)) : 0.0f;
  const glm::quat rot = glm::angleAxis(glm::radians(heading), glm::vec3(0, 1, 0));
  auto* rb = gameObject()->GetComponent<eng::Rigidbody>();
  // A reset writes the transform outright, so the car does not push what lies between.
  if (rb && rb->isKinematic && !teleport && rb->body()) {
    rb->MovePosition(pos);
    rb->MoveRotation(rot);
  } else {
    gameObject()->transform.SetPosition(pos);
    gameObject()->transform.SetRotation(rot);
  }
}

}  // namespace platform
