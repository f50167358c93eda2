#pragma once
// The spline path animator of the traffic cars: a Catmull-Rom curve through authored waypoints,
// followed at a steady speed (metres a second, measured along the curve), with its progress from
// 0 at the first waypoint to 1 at the last.
//
// CatmullRomPath is the curve alone (no objects): it passes through every waypoint, with the
// ends held by mirrored points, and is measured by a table of chord lengths so that a distance
// along it maps to a point evenly. SplinePathAnimator moves its object along one: enabled, it
// advances `speed` metres a second of game time, each physics step, and turns the object to
// face along the curve; at the end it stays there (progress 1). A kinematic Rigidbody on the
// object is moved with MovePosition / MoveRotation, so what it meets is pushed and sees the
// contact; without one the transform is set.

#include <glm/glm.hpp>

#include <vector>

#include "engine/component.h"

namespace platform {

class CatmullRomPath {
 public:
  CatmullRomPath() = default;
  // Waypoints closer than a millimetre to the one before are dropped. Fewer than two distinct
  // points make an empty path (length 0, every sample at the one point or the origin).
  explicit CatmullRomPath(std::vector<glm::vec3> waypoints, int samplesPerSpan = 16);

  float length() const { return along_.empty() ? 0.0f : along_.back(); }
  bool empty() const { return points_.size() < 2; }
  const std::vector<glm::vec3>& waypoints() const { return points_; }

  // The point `distance` metres along the curve (clamped to 0..length).
  glm::vec3 PointAt(float distance) const;
  // The unit direction of travel there (+Z when the path is empty).
  glm::vec3 TangentAt(float distance) const;
  // The curve at parameter t of span i (0 <= t <= 1): the plain Catmull-Rom form.
  glm::vec3 Evaluate(int span, float t) const;

 private:
  void Locate(float distance, int* span, float* t) const;

  std::vector<glm::vec3> points_;
  int samples_ = 16;
  std::vector<float> along_;  // length from the start to each sample (span * samples + k)
};

class SplinePathAnimator : public eng::Behaviour {
 public:
  float speed = 0.0f;  // metres a second along the path; 0 stands still

  void SetPath(std::vector<glm::vec3> waypoints);
  const CatmullRomPath& path() const { return path_; }
  // 0 at the first waypoint, 1 at the last (1 for an empty path).
  float progress() const;
  float distance() const { return distance_; }
  // Back to the first waypoint, facing along the path.
  void ResetToStart();
  // Moving: enabled, with a speed, and not at the end yet.
  bool moving() const;

 protected:
  void FixedUpdate() override;

 private:
  void Place(bool teleport);

  CatmullRomPath path_;
  float distance_ = 0.0f;
};

}  // namespace platform
