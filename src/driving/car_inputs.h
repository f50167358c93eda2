#pragma once
// The car's controls: the on-screen pedals, steer buttons, steering wheel and gear slider, plus
// the keys, a gamepad and the tilt, all through the same operations onto the drive controller's
// input fields (never through its hold, which belongs to the play scripts' `drive`).
//
// Steering follows the preference "SteerValue": 0 (or absent) the steering wheel, 2 the sideways
// tilt, anything else the steer buttons. Each takes only its own source: in wheel mode the
// "Horizontal" axis (keys, a stick) turns the on-screen wheel, in button mode it presses the
// steer buttons, and in tilt mode the desktop makes the tilt from those same keys and stick.
//
// Device inputs are read right before each physics step (the car asks, see InputFeeder), so a
// key or trigger that lands in a frame drives that frame's step, as a screen press does.

#include <string>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "platform/vehicle_kit.h"

namespace driving {

class CarInputs : public eng::Behaviour, public platform::InputFeeder {
 public:
  static constexpr float kReverseLightDelay = 0.5f;  // game seconds before the reverse lamps
  // The widget names the controls' layout (content/ui/car_controls.json) carries.
  static constexpr const char* kLayout = "car_controls";

  eng::Ref<platform::CarController> vehicleController;
  eng::Ref<eng::Slider> gearSlider;
  int gearBox = 0;
  eng::Ref<eng::SteeringWheel> steeringWheel;
  bool isLights = false;  // this component's own brake and flare lamps, for the handbrake
  eng::Ref<eng::GameObject> brakeLight, flareLight;
  bool inReverse = false;
  // The steer buttons' row; shown only when steering by buttons (wheel mode shows the wheel).
  eng::Ref<eng::GameObject> steerButtons;

  void Race();
  void Reverse();
  void neutral();
  void Brake(float v);
  void handBrake(float v);
  void steerInput(float v);
  void setCarInput(platform::CarController* c);
  void disableLights();
  void gearBoxValueChange();

  // Wires the widgets of a built controls layout under `root` by their names: "Race",
  // "Reverse", "Brake", "HandBrake", "SteerLeft", "SteerRight" (hold buttons), "SteeringWheel",
  // "GearSlider", "Camera" and "Lights" (buttons), "SteerButtons" (the buttons' row). Returns the
  // names it did not find, comma separated (empty: all there).
  std::string BindControls(eng::GameObject* root);

  // The steering source now: 0 wheel, 1 buttons, 2 tilt.
  int steerMode() const { return mode_; }
  static int SteerModeOf(int steerValue) { return steerValue == 0 ? 0 : steerValue == 2 ? 2 : 1; }

  void FeedInputs(platform::CarController& car) override;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  platform::CarController* Car() const { return vehicleController.get(); }
  void ReadMode();
  void HookGearSlider();
  void FollowGameManager();
  eng::Ref<eng::Slider> hookedSlider_;
  void Steer(platform::CarController& car);
  int throttleSign_ = 0;  // what the devices drove last step: 1 forward, -1 reverse, 0 none
  float deviceBrake_ = 0.0f;
  bool deviceHandbrake_ = false;
  float deviceSteer_ = 0.0f;  // button mode: what the axis pressed last step
  int mode_ = 0;
};

}  // namespace driving
