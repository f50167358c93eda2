/*
 * Turns keys, device axes, on-screen controls and tilt into throttle, brake, handbrake and steer
 * values on one car. That car is the game manager's current vehicle when it has one, and
 * setCarInput makes this component its inputFeeder. Update follows changes of vehicle and steering
 * mode, while FeedInputs reads the devices for the car passed to it. Devices and screen buttons
 * write the same fields, so the last device state is remembered to let an idle device leave them
 * alone. Throttle changes go through Race, Reverse and neutral, which share inReverse and the
 * delayed "ReverseLights" call.
 */
#include "driving/car_inputs.h"

#include "driving/game_manager.h"

#include <algorithm>
#include <cmath>

#include "driving/camera_settings.h"
#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/ui_layout.h"

namespace driving {
namespace {

constexpr float kDeadZone = 0.02f;

// std::clamp lets a NaN through, so values are made finite before clamping; an infinite one
// becomes 0 too, not full input.
float Finite(float v) {
  return std::isfinite(v) ? v : 0.0f;
}

}  // namespace

void CarInputs::Awake() {
  ReadMode();
}

void CarInputs::Start() {
  FollowGameManager();
  // The fallback applies only when no car is set yet and the game manager supplied none.
  if (!vehicleController) setCarInput(platform::CarController::Current());
  HookGearSlider();
}

void CarInputs::FollowGameManager() {
  // In a gameplay scene the controls drive the controller's vehicle of the current task, which
  // can change from one task to the next (a crane task, then the truck).
  GameManager* gm = GameManager::Instance.get();
  if (!gm) return;
  // A manager without a vehicle leaves the present car in place. Update comes here every frame, so
  // the comparison keeps the same car from being registered again each time.
  if (platform::CarController* c = gm->vehicleController.get(); c && c != Car()) setCarInput(c);
}

void CarInputs::HookGearSlider() {
  eng::Slider* s = gearSlider.get();
  if (!s || s == hookedSlider_.get()) return;  // each slider is listened to once
  hookedSlider_ = s;
  // The callback holds a reference and looks it up on each change, so it does nothing once this
  // component is gone. Its slider comparison makes a replaced slider stop driving gearBox.
  eng::Ref<CarInputs> self(this);
  s->onValueChanged.Add(
      [self, s](float) {
        CarInputs* c = self.get();
        if (c && c->gearSlider.get() == s) c->gearBoxValueChange();
      },
      "gearBoxValueChange");
  // Takes the slider's present position at once instead of waiting for the first change.
  gearBoxValueChange();
}

void CarInputs::setCarInput(platform::CarController* c) {
  // The old car's feeder is cleared only while it is still this component, so a feeder that has
  // since taken over that car stays registered.
  if (platform::CarController* old = Car(); old && old != c && old->inputFeeder.get() == this)
    old->inputFeeder = {};
  vehicleController = eng::Ref<platform::CarController>(c);
  if (c) c->inputFeeder = eng::Ref<eng::Component>(this);
}

void CarInputs::ReadMode() {
  const int before = mode_;
  mode_ = SteerModeOf(eng::PlayerPrefs::GetInt("SteerValue", 0));
  // Polled each frame, so an unchanged mode stops here. On a change the steer is zeroed, or the
  // car would hold the last angle of a source no longer in use.
  if (mode_ == before) return;
  if (Car()) Car()->steerInput = 0.0f;
  // Only the source in use is on screen.
  if (eng::SteeringWheel* w = steeringWheel.get()) w->gameObject()->SetActive(mode_ == 0);
  if (eng::GameObject* b = steerButtons.get()) b->SetActive(mode_ == 1);
}

void CarInputs::Race() {
  // A reverse lamp change still waiting from Reverse must not come on after the car has gone
  // forward.
  CancelInvoke("ReverseLights");
  if (platform::CarController* c = Car()) {
    c->throttleInput = 1.0f;
    // Straight from reverse to forward (keys): the reverse lamps go out with the gear.
    if (inReverse && c->isLight) {
      c->ShowReverseLights(false);
      c->ShowBrakeLights(false);
    }
  }
  inReverse = false;
}

void CarInputs::Reverse() {
  platform::CarController* c = Car();
  if (c) {
    c->throttleInput = -1.0f;
    if (c->isLight) {
      c->ShowBrakeLights(true);
      // Pressing again restarts the delay, leaving one pending change. Until it runs the brake
      // lamps are lit; then the reverse lamps replace them.
      CancelInvoke("ReverseLights");
      // The delayed call keeps the car that began reversing, so a vehicle change during the delay
      // does not light the new car's lamps.
      eng::Ref<platform::CarController> car(c);
      Invoke("ReverseLights", kReverseLightDelay, [this, car] {
        platform::CarController* now = car.get();
        if (!inReverse || !now) return;
        now->ShowReverseLights(true);
        now->ShowBrakeLights(false);
      });
    }
  }
  inReverse = true;
}

void CarInputs::neutral() {
  CancelInvoke("ReverseLights");
  if (platform::CarController* c = Car()) {
    c->throttleInput = 0.0f;
    if (c->isLight) {
      c->ShowReverseLights(false);
      c->ShowBrakeLights(false);
    }
  }
  inReverse = false;
}

void CarInputs::Brake(float v) {
  if (platform::CarController* c = Car()) c->brakeInput = std::clamp(Finite(v), 0.0f, 1.0f);
}

void CarInputs::handBrake(float v) {
  v = std::clamp(Finite(v), 0.0f, 1.0f);
  if (platform::CarController* c = Car()) c->handbrakeInput = v;
  if (isLights) {
    // The lamps need the full value: 1 lights them, 0.5 turns them off.
    if (eng::GameObject* g = brakeLight.get()) g->SetActive(v == 1.0f);
    if (eng::GameObject* g = flareLight.get()) g->SetActive(v == 1.0f);
  }
}

void CarInputs::steerInput(float v) {
  if (platform::CarController* c = Car()) c->steerInput = std::clamp(Finite(v), -1.0f, 1.0f);
}

void CarInputs::disableLights() {
  if (eng::GameObject* g = brakeLight.get()) g->SetActive(false);
  if (eng::GameObject* g = flareLight.get()) g->SetActive(false);
}

void CarInputs::gearBoxValueChange() {
  // Rounds down, so a slider at 2.9 gives gear box value 2.
  if (eng::Slider* s = gearSlider.get()) gearBox = static_cast<int>(std::floor(s->value()));
}

void CarInputs::Steer(platform::CarController& car) {
  const float axis = std::clamp(Finite(eng::Input::GetAxis("Horizontal")), -1.0f, 1.0f);
  switch (mode_) {
    case 0:
      if (eng::SteeringWheel* w = steeringWheel.get()) {
        // Keys and a stick turn the wheel itself; the car follows the wheel.
        w->restValue = axis;
        car.steerInput = std::clamp(w->value(), -1.0f, 1.0f);
      }
      break;
    case 2:
      car.steerInput = std::clamp(Finite(eng::Input::acceleration().x), -1.0f, 1.0f);
      break;
    default:
      // The axis presses the steer buttons: it writes only while pressed and once on letting
      // go, so the on-screen buttons keep working beside it.
      if (std::abs(axis) > kDeadZone || std::abs(deviceSteer_) > kDeadZone) steerInput(axis);
      // With the axis at 0.5 and then 0.01, the second call still writes, because 0.5 was
      // remembered; it then stores 0 and later calls leave the steer to the screen buttons.
      deviceSteer_ = std::abs(axis) > kDeadZone ? axis : 0.0f;
      break;
  }
}

void CarInputs::FeedInputs(platform::CarController& car) {
  // A car that has been replaced gets nothing from the devices.
  if (&car != Car()) return;
  Steer(car);
  // Throttle: forward from the "Vertical" axis (up) or "Throttle" (a trigger), reverse from the
  // axis (down) or "Reverse" (a button). Each change of direction goes through the gear
  // operations (their lamp rules); a device that lets go leaves the field to the screen.
  const float vertical = std::clamp(Finite(eng::Input::GetAxis("Vertical")), -1.0f, 1.0f);
  const float forward = std::max({vertical, Finite(eng::Input::GetAxis("Throttle")), 0.0f});
  const float back = std::max({-vertical, Finite(eng::Input::GetAxis("Reverse")), 0.0f});
  // Forward wins when both are given: vertical -0.6 with a trigger at 0.3 makes forward 0.3 and
  // back 0.6, and the amount is 0.3.
  const float amount = forward > kDeadZone ? std::min(forward, 1.0f)
                       : back > kDeadZone  ? -std::min(back, 1.0f)
                                           : 0.0f;
  const int sign = amount > 0.0f ? 1 : amount < 0.0f ? -1 : 0;
  // Acting only on a change of sign means idle devices do not call neutral each step, which would
  // cancel a held on-screen pedal.
  if (sign != throttleSign_) {
    if (sign > 0) Race();
    if (sign < 0) Reverse();
    if (sign == 0) neutral();
  }
  // Must follow the gear calls, since Race and Reverse set a full 1 or -1 that the analogue amount
  // then replaces.
  if (sign != 0) car.throttleInput = amount;
  throttleSign_ = sign;

  const float brake = std::clamp(Finite(eng::Input::GetAxis("Brake")), 0.0f, 1.0f);
  // The remembered value allows one more write after release, and that write is exactly 0 even if
  // the axis rests at 0.01.
  if (brake > kDeadZone || deviceBrake_ > kDeadZone) Brake(brake > kDeadZone ? brake : 0.0f);
  deviceBrake_ = brake;

  const bool hand = eng::Input::GetKey(eng::Key::Space);
  // Written only when the key changes, so the on-screen handbrake holds while Space is untouched.
  if (hand != deviceHandbrake_) handBrake(hand ? 1.0f : 0.0f);
  deviceHandbrake_ = hand;
}

void CarInputs::Update() {
  FollowGameManager();
  ReadMode();
  if (platform::CarController* c = Car()) {
    // Wheel and tilt also set the steer each frame (the step reads them again before it acts).
    if (mode_ != 1 && !c->inputHeld()) Steer(*c);
    if (eng::Input::GetKeyDown(eng::Key::L)) c->ToggleLights();
  }
  if (eng::Input::GetKeyDown(eng::Key::C))
    if (CameraSettings* cs = CameraSettings::instance.get()) cs->ChangeCamAngle();
}

void CarInputs::OnDisable() {
  CancelInvoke("ReverseLights");
  if (platform::CarController* c = Car()) c->steerInput = 0.0f;
}

// Returns the names of the widgets not found, comma separated, or an empty string when all are
// there. A missing widget does not stop the others from being bound.
std::string CarInputs::BindControls(eng::GameObject* root) {
  std::string missing;
  auto note = [&](const char* n) { missing += (missing.empty() ? "" : ", ") + std::string(n); };
  eng::Ref<CarInputs> self(this);
  // The press and release actions look up the current car when they run, so the buttons carry over
  // to a new vehicle without being bound again.
  auto hold = [&](const char* name, auto press, auto release) {
    auto* b = eng::FindWidget<eng::HoldButton>(root, name);
    if (!b) return note(name);
    b->onPress.Add(
        [self, press] {
          if (CarInputs* c = self.get()) press(*c);
        },
        name);
    b->onRelease.Add(
        [self, release] {
          if (CarInputs* c = self.get()) release(*c);
        },
        name);
  };
  hold(
      "Race", [](CarInputs& c) { c.Race(); }, [](CarInputs& c) { c.neutral(); });
  hold(
      "Reverse", [](CarInputs& c) { c.Reverse(); }, [](CarInputs& c) { c.neutral(); });
  hold(
      "Brake", [](CarInputs& c) { c.Brake(1); }, [](CarInputs& c) { c.Brake(0); });
  hold(
      "HandBrake", [](CarInputs& c) { c.handBrake(1); }, [](CarInputs& c) { c.handBrake(0); });
  hold(
      "SteerLeft", [](CarInputs& c) { c.steerInput(-1); }, [](CarInputs& c) { c.steerInput(0); });
  hold(
      "SteerRight", [](CarInputs& c) { c.steerInput(1); }, [](CarInputs& c) { c.steerInput(0); });
  steeringWheel =
      eng::Ref<eng::SteeringWheel>(eng::FindWidget<eng::SteeringWheel>(root, "SteeringWheel"));
  if (!steeringWheel) note("SteeringWheel");
  gearSlider = eng::Ref<eng::Slider>(eng::FindWidget<eng::Slider>(root, "GearSlider"));
  if (!gearSlider) note("GearSlider");
  // Start may have run before this slider was known, so it is hooked here as well; the check in
  // HookGearSlider makes the repeat harmless.
  HookGearSlider();
  steerButtons = eng::Ref<eng::GameObject>(eng::FindWidget(root, "SteerButtons"));
  if (!steerButtons) note("SteerButtons");
  if (auto* cam = eng::FindWidget<eng::Button>(root, "Camera")) {
    cam->onClick.Add(
        [] {
          if (CameraSettings* cs = CameraSettings::instance.get()) cs->ChangeCamAngle();
        },
        "ChangeCamAngle");
  } else {
    note("Camera");
  }
  if (auto* lights = eng::FindWidget<eng::Button>(root, "Lights")) {
    lights->onClick.Add(
        [self] {
          if (CarInputs* c = self.get())
            if (platform::CarController* car = c->Car()) car->ToggleLights();
        },
        "Lights");
  } else {
    note("Lights");
  }
  // Resetting the mode makes ReadMode treat the stored one as changed, so the wheel and steer
  // buttons just found are shown or hidden to match it.
  mode_ = -1;
  ReadMode();
  if (!missing.empty()) eng::Log::Warn("[CarInputs] the controls lack {}", missing);
  return missing;
}

}  // namespace driving
