#pragma once
// The vehicle kit's follow camera. It moves its own object (which carries the eng::Camera):
//   Follow  behind the target at `distance`, `height` above it, swinging round behind it and
//           rising or falling smoothly, always looking at it;
//   Fixed   at the position of `targetFixedPosition`, looking at the target (or, with no target,
//           facing the way that object faces).
// With `followVelocity` the camera lines up behind the direction the target moves (a car
// reversing is seen from the front) once it moves faster than a walk.

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/object.h"

namespace eng {
class GameObject;
}

namespace platform {

class FollowCamera : public eng::Behaviour {
 public:
  enum class Mode { Fixed = 0, Follow = 1 };

  Mode mode = Mode::Follow;
  eng::Ref<eng::GameObject> target;
  eng::Ref<eng::GameObject> targetFixedPosition;
  static constexpr float kDefaultDistance = 6.0f;
  static constexpr float kDefaultHeight = 2.5f;
  float distance = kDefaultDistance;  // metres behind the target (the third-person distance)
  float height = kDefaultHeight;      // metres above it
  float lookHeight = 1.0f;            // aims this far above the target's origin
  float rotationDamping = 3.0f;       // 1/s: how fast it swings round behind
  float heightDamping = 2.0f;         // 1/s: how fast it rises and falls with the target
  bool followVelocity = false;

  void SetTarget(eng::GameObject* t);
  void SetMode(Mode m);
  // Jumps to where it wants to be, with no smoothing (after a respawn or a restart).
  void ResetCamera();
  // A knock: the camera is thrown about by up to `strength` metres, less and less over `seconds`
  // of game time (so a paused game holds still). A weaker knock during a shake adds nothing.
  void Shake(float strength, float seconds);
  bool shaking() const { return shakeLeft_ > 0.0f; }
  // Where the shake puts the camera this frame, from where it would be.
  glm::vec3 shakeOffset() const { return shakeOffset_; }

 protected:
  void OnEnable() override { snap_ = true; }
  void LateUpdate() override;

 private:
  float DesiredYaw(const eng::GameObject* t) const;
  void ApplyShake(bool placed);
  bool snap_ = true;
  float yaw_ = 0.0f;     // degrees, the heading the camera looks along
  float height_ = 0.0f;  // world height of the camera
  float shakeStrength_ = 0.0f, shakeLength_ = 0.0f, shakeLeft_ = 0.0f;
  glm::vec3 shakeOffset_{0.0f};
};

}  // namespace platform
