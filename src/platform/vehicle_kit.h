#pragma once
// The vehicle kit: a car controller on Bullet's raycast vehicle, the car's camera
// configuration (truck flag, guidance arrow, police lights) and, in follow_camera.h, the follow
// camera.
//
// A car is an object with a Rigidbody and solid colliders (a box is added when it has none),
// plus a CarController. Its wheels are child objects named WheelFL, WheelFR, WheelRL and WheelRR
// (front left ... rear right); where they sit at rest is where the wheels go. A car without
// them gets wheels from its CarConfig geometry; a model's wheel nodes (Wheel_FL, Wheel_FR,
// Wheel_RL, Wheel_RR) then follow those wheels, so a model never changes how the car drives. The
// kit moves the wheel objects (suspension, steering, spin) for rendering. +Z is the car's
// forward, +X its right.
//
// Inputs are plain fields the controls set (throttle, brake, handbrake, steer); they act on the
// next physics step. Who owns the inputs: the controls write the fields; a hold (HoldInput, which
// the play scripts' `drive` uses) owns them until ReleaseInput, so each step then uses the held
// values, and what the controls write meanwhile stays in the fields unused, to act again once the
// hold ends. Speeds are in km/h.

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/physics.h"

namespace eng {
class GameObject;
}

namespace platform {

enum class DriveWheels { Rear, Front, All };

// The kind of vehicle, for handling and for the game's camera and HUD choice. Every kind but Car
// drives as a truck (heavier, slower; see CarConfig): Truck the delivery truck, ParkingTruck the
// truck parked in the tricky bays (slowest, for tight turns), CraneTruck the crane machine's
// carrier (the heaviest).
enum class VehicleType { Car = 0, Truck = 1, ParkingTruck = 2, CraneTruck = 3 };

// One set of inputs: throttle -1..1 (negative: reverse), brake and handbrake 0..1, steer -1..1.
struct CarInput {
  float throttle = 0.0f;
  float brake = 0.0f;
  float handbrake = 0.0f;
  float steer = 0.0f;
};

// The handling of one car, filled by content. Units: kg, N, degrees, metres, km/h.
struct CarConfig {
  float mass = 1200.0f;
  float motorForce = 4000.0f;      // at the driven wheels, full throttle
  float brakeForce = 9000.0f;      // all wheels, full brake
  float handbrakeForce = 7000.0f;  // rear wheels
  float idleBrakeForce = 400.0f;   // rolling resistance with no throttle or the engine off
  float maxReverseSpeed = 25.0f;
  float steerAngle = 32.0f;      // front wheels at full lock
  float steerSpeed = 150.0f;     // degrees a second the wheels turn towards the input
  float highSpeedSteer = 0.45f;  // share of full lock left at the maximum speed
  DriveWheels drive = DriveWheels::Rear;
  // Wheels, when the car has no wheel objects: the object's origin is on the ground midway
  // between the axles.
  float wheelbase = 2.6f;
  float track = 1.6f;
  float wheelRadius = 0.35f;
  float wheelY = 0.35f;  // wheel centres above the origin at rest
  // Suspension.
  float suspensionRestLength = 0.3f;
  float suspensionStiffness = 30.0f;   // per kilogram of car (1/s²)
  float suspensionCompression = 3.3f;  // damping while compressing
  float suspensionRelaxation = 5.5f;   // damping while extending
  float suspensionTravel = 0.2f;
  float tyreGrip = 2.5f;                      // friction slip of the tyres
  float rollInfluence = 0.05f;                // 0: no body roll in turns, 1: full
  glm::vec3 centerOfMass{0.0f, 0.45f, 0.0f};  // in the object's frame; low keeps it upright
  // Body box added when the car has no collider of its own.
  glm::vec3 bodySize{1.8f, 0.9f, 4.2f};
  glm::vec3 bodyCenter{0.0f, 0.85f, 0.0f};
  // A truck is heavier and slower; the parking and crane trucks have their own limits.
  float truckMassScale = 2.5f;
  float truckMaxSpeed = 70.0f;
  float parkingTruckMassScale = 2.5f;
  float parkingTruckMaxSpeed = 40.0f;
  float craneTruckMassScale = 4.0f;
  float craneTruckMaxSpeed = 35.0f;

  // A copy with every out-of-range or non-number value replaced by its default; each
  // replacement is described in `problems` ("mass -5 is out of range (1..100000)").
  CarConfig Sanitized(std::vector<std::string>* problems) const;
};

class CarCameraConfig;
class CarController;

// What feeds a car its inputs from devices (keys, a stick, the tilt): the car asks it right
// before each physics step, so an input that lands in a frame acts in that frame's step.
class InputFeeder {
 public:
  virtual ~InputFeeder() = default;
  virtual void FeedInputs(CarController& car) = 0;
};

class CarController : public eng::Behaviour, public eng::Rigidbody::Listener {
 public:
  static constexpr const char* kWheelNames[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
  static constexpr const char* kModelWheelNames[4] = {"Wheel_FL", "Wheel_FR", "Wheel_RL",
                                                      "Wheel_RR"};
  static constexpr float kSpeedLimit = 400.0f;  // no maximum speed goes above this

  CarController();
  ~CarController() override;

  CarConfig config;         // read again whenever it changes
  float maxSpeed = 120.0f;  // forward, km/h; the game changes it at run time
  bool isTruck = false;     // truck handling for a vehicle of type Car too
  VehicleType vehicleType = VehicleType::Car;
  // Drives as a truck: `isTruck`, or a type other than Car.
  bool truck() const { return isTruck || vehicleType != VehicleType::Car; }
  bool engineRunning = false;
  bool isLight = false;  // the car has lights the controls switch

  // Inputs: throttle -1..1 (negative: reverse), brake and handbrake 0..1, steer -1..1 (right +).
  float throttleInput = 0.0f;
  float brakeInput = 0.0f;
  float handbrakeInput = 0.0f;
  float steerInput = 0.0f;
  // The hold that owns the inputs (see the top of this file).
  void HoldInput(const CarInput& in);
  void ReleaseInput();
  bool inputHeld() const { return held_; }
  // What the next step acts on: the hold while there is one, else the fields.
  CarInput input() const;
  // Asked before each physics step (see InputFeeder); a component that is also an InputFeeder.
  // Gone or disabled, it is skipped.
  eng::Ref<eng::Component> inputFeeder;

  // The horn: the car's own source, when it has one. Returns whether it sounded (the game falls
  // back to the sound manager's horn when not).
  eng::Ref<eng::AudioSource> hornSound;
  bool SoundHorn();

  // The body switches the game makes, safe at any time (also while the car rides on a moving
  // part with its body kinematic): kinematic stops the car's own driving, and leaving it the car
  // starts at rest where it was carried to; interpolation none while it rides on a part (the
  // part's pose is the car's), Interpolate for driving.
  void SetKinematic(bool on);
  bool isKinematic() const;
  void SetInterpolation(eng::RigidbodyInterpolation mode);
  eng::RigidbodyInterpolation interpolation() const;

  // Lamps: objects shown and hidden.
  eng::Ref<eng::GameObject> headLights, brakeLights, reverseLights;
  bool lightsOn() const { return lightsOn_; }
  void SetLights(bool on);
  void ToggleLights() { SetLights(!lightsOn_); }
  void ShowBrakeLights(bool on);
  void ShowReverseLights(bool on);

  // Engine sound. An engine source, when set, plays at a volume and pitch from these; all zero
  // silences the car.
  eng::Ref<eng::AudioSource> engineSound;
  float maxEngineSoundVolume = 1.0f;
  float idleEngineSoundVolume = 0.4f;
  float minEngineSoundVolume = 0.2f;
  float minEnginePitch = 0.8f;
  float maxEnginePitch = 2.0f;
  float engineVolume() const;
  float enginePitch() const;

  // Speed along the car's heading: negative when rolling backwards.
  float speed() const;
  // The maximum speed in force: `maxSpeed` within 0..kSpeedLimit (a bad value falls back to
  // 120), and no more than the truck limit for a truck.
  float topSpeed() const;
  void StartEngine();
  void StopEngine();
  // Puts the car at rest at a position, facing `headingDegrees` (0: +Z, 90: +X), inputs cleared
  // and a hold released.
  void Respawn(const glm::vec3& position, float headingDegrees);
  void ResetInputs();

  eng::Rigidbody* rigidbody() const { return rb_.get(); }
  CarCameraConfig* cameraConfig() const;
  bool hasVehicle() const;
  bool WheelOnGround(int wheel) const;
  // How fast the tyre slides over the ground, m/s (0 while it grips and rolls): the sideways
  // speed of its contact patch; a rear tyre the handbrake locks slides at the patch's whole
  // speed, and a tyre past its grip at Bullet's share of it. 0 off the ground. Read only: the
  // effects (tyre smoke) look, the physics does not change.
  float WheelSlip(int wheel) const;
  // Where the tyre meets the ground (world); the wheel's centre while it is off the ground.
  glm::vec3 WheelContactPoint(int wheel) const;
  float steerAngle() const { return steerDeg_; }  // front wheels now, degrees (right +)

  // The car the player drives: the last one whose engine started (or the first one enabled).
  static CarController* Current();
  static void SetCurrent(CarController* car);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;
  void Update() override;
  void LateUpdate() override;

 private:
  void OnBodyAdded(eng::Rigidbody& rb) override;
  void OnBodyRemoved(eng::Rigidbody& rb) override;
  void Prepare();
  void ApplyConfig();
  void CreateVehicle();
  void DestroyVehicle();
  void ApplyMass();
  void PlaceWheels();

  struct Impl;
  std::unique_ptr<Impl> impl_;
  eng::Ref<eng::Rigidbody> rb_;
  CarConfig cfg_;      // the sanitised config in use
  CarConfig applied_;  // the config it was made from
  bool prepared_ = false;
  bool lightsOn_ = false;
  float steerDeg_ = 0.0f;
  bool held_ = false;
  CarInput hold_;
};

// The car's camera configuration: what the game's camera and guidance code reads per car.
class CarCameraConfig : public eng::Behaviour {
 public:
  static bool hasArrow;  // cars show the guidance arrow in this mode
  bool isTruck = false;
  eng::Ref<eng::GameObject> arrowObject;   // the guidance arrow of this car
  eng::Ref<eng::GameObject> policeLights;  // the light bar, when the car has one

  // The light bar's two lamp groups (children of `policeLights`, optional): while the bar is on
  // they flash in turn, each lit for `policeFlashSeconds` of game time (so they stand still
  // while the game is paused, like the rest of the street). Group A is lit first.
  eng::Ref<eng::GameObject> policeFlashA, policeFlashB;
  float policeFlashSeconds = 0.25f;

  void PoliceLightsOff();
  void PoliceLightsOn();
  void TogglePoliceLights();
  bool policeLightsOn() const;

 protected:
  void Update() override;

 private:
  void Flash();
  double flashStart_ = 0.0;
};

}  // namespace platform
