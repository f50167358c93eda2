#pragma once
// The parking sensor on the player's car and the HUD speedometer.
//
// ProximitySensor casts rays from three origins on the car (front, middle, back) and shows how
// near the nearest obstacle is on two HUD bars, front and rear, with a warning beep for each
// (the bar rule is driving/model/traffic_rules.h: SensorBarFor). It works only in the scene
// named kSensorScene; elsewhere it does nothing. Its HUD pieces are found by name when it
// starts: "FrontProximityParent", "RearProximityParent", "FrontProximityFill",
// "RearProximityFill", "FrontSensorSound", "BackSensorSound".
//
// SpeedoMeter turns its needle by the player car's speed (10 degrees per km/h, clockwise); a
// car rolling backwards leaves the needle where it is.

#include <string_view>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/physics.h"

namespace eng {
class AudioSource;
class GameObject;
class Image;
}  // namespace eng

namespace driving {

class ProximitySensor : public eng::Behaviour {
 public:
  static constexpr std::string_view kSensorScene = "Day_Car";

  eng::Ref<eng::AudioSource> frontSensorSound, backSensorSound;
  bool proximitySensor = true;
  float proximitySesnorLength = 10.0f;
  eng::Ref<eng::GameObject> frontProximityMeterParent, backProximityMeterParent;
  eng::Ref<eng::Image> frontProximityFillImage, backProximityFillImage;
  eng::RaycastHit raycastHit;
  eng::Ref<eng::GameObject> frontRaycastPos, middleRaycastPos, backRaycastPos;

  // Whether the active scene is the one the sensor works in.
  static bool InSensorScene();

 protected:
  void Start() override;
  void FixedUpdate() override;

 private:
  // The nearest hit along the origin's forward axis (backwards with `back`) that is not the
  // car itself; false when nothing is within the ray's length.
  bool Cast(eng::GameObject* origin, bool back, float* distance);
  void Bar(bool back, eng::GameObject* endOrigin);
};

class SpeedoMeter : public eng::Behaviour {
 public:
  eng::Ref<eng::GameObject> KMHNeedle;
  float KMHNeedleRotation = 0.0f;
  static constexpr float kDegreesPerKmh = 10.0f;

 protected:
  void Update() override;
};

}  // namespace driving
