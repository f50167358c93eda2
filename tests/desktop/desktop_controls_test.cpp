// The car's controls in the window with real SDL events on Test3D's car: the on-screen pedal and
// wheel under the mouse, a key, and a gamepad (a virtual SDL joystick with a game-controller
// layout) each move the car.
#include <cmath>

#include "app/game_app.h"
#include "desktop_test_support.h"
#include "engine/prefs.h"
#include "engine/ui_layout.h"
#include "platform/vehicle_kit.h"

namespace {

using platform::CarController;

class DesktopControls : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop_test::PrepareEnvironment();
    // The offscreen window never has the focus, which SDL otherwise wants for stick input.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    std::string err;
    f = desktop_test::Open(desktop_test::SmallWindow("Test3D"), &err);
    ASSERT_EQ(err, "");
    desktop_test::Frames(*f, 30);  // the car settles on its wheels
    car = CarController::Current();
    ASSERT_NE(car, nullptr);
    ASSERT_EQ(car->name(), "PlayerCar");
    start = car->gameObject()->transform.position();
  }
  void TearDown() override {
    if (joystick >= 0) SDL_JoystickDetachVirtual(joystick);
    f.reset();
  }
  glm::vec2 At(const char* name) {
    eng::GameObject* g = eng::SceneManager::GetActiveScene()->FindDeep(name);
    EXPECT_NE(g, nullptr) << name;
    return g ? desktop_test::CentreOf(*f, g) : glm::vec2(0.0f);
  }
  // Metres moved along the car's start heading (+Z).
  float Ahead() const { return car->gameObject()->transform.position().z - start.z; }
  void Frame() { f->Frame(1.0f / 60.0f, false); }

  std::unique_ptr<desktop::Frontend> f;
  CarController* car = nullptr;
  glm::vec3 start{0.0f};
  int joystick = -1;
};

TEST_F(DesktopControls, HoldingTheOnScreenPedalDrivesForwardsAndLettingGoLiftsTheThrottle) {
  const glm::vec2 gas = At("Race");
  desktop_test::PushMouse(*f, SDL_MOUSEMOTION, gas);
  desktop_test::PushMouse(*f, SDL_MOUSEBUTTONDOWN, gas);
  Frame();
  EXPECT_FLOAT_EQ(car->throttleInput, 1.0f);
  desktop_test::Frames(*f, 90);
  EXPECT_GT(Ahead(), 2.0f);
  EXPECT_FLOAT_EQ(car->throttleInput, 1.0f);
  desktop_test::PushMouse(*f, SDL_MOUSEBUTTONUP, gas);
  Frame();
  EXPECT_FLOAT_EQ(car->throttleInput, 0.0f);
  EXPECT_FALSE(car->inputHeld());
}

TEST_F(DesktopControls, DraggingTheWheelSteersTheCar) {
  eng::GameObject* w = eng::SceneManager::GetActiveScene()->FindDeep("SteeringWheel");
  ASSERT_NE(w, nullptr);
  eng::Rect r = w->GetComponent<eng::RectTransform>()->WorldRect();
  const glm::vec2 c = r.center();
  const float rad = r.size().x * 0.4f;
  // From the top of the rim a quarter round to the right, in steps as a hand turns.
  desktop_test::PushMouse(*f, SDL_MOUSEMOTION, f->CanvasToWindow(c + glm::vec2(0, rad)));
  desktop_test::PushMouse(*f, SDL_MOUSEBUTTONDOWN, f->CanvasToWindow(c + glm::vec2(0, rad)));
  Frame();
  for (int i = 1; i <= 6; ++i) {
    float a = 3.14159265f / 2.0f * i / 6.0f;
    desktop_test::PushMouse(*f, SDL_MOUSEMOTION,
                            f->CanvasToWindow(c + glm::vec2(std::sin(a), std::cos(a)) * rad));
    Frame();
  }
  EXPECT_NEAR(car->steerInput, 0.5f, 0.05f);
  desktop_test::Frames(*f, 20);
  EXPECT_GT(car->steerAngle(), 5.0f);  // the front wheels turned right
  desktop_test::PushMouse(*f, SDL_MOUSEBUTTONUP, f->CanvasToWindow(c + glm::vec2(rad, 0)));
  desktop_test::Frames(*f, 40);
  EXPECT_FLOAT_EQ(car->steerInput, 0.0f);  // sprung back
}

TEST_F(DesktopControls, AKeyDrivesTheCarFromTheFrameItLandsIn) {
  desktop_test::PushKey(SDLK_w, true);
  Frame();
  EXPECT_GT(car->throttleInput, 0.0f);  // the step of this very frame saw it
  desktop_test::Frames(*f, 90);
  EXPECT_FLOAT_EQ(car->throttleInput, 1.0f);
  EXPECT_GT(Ahead(), 2.0f);
  desktop_test::PushKey(SDLK_w, false);
  desktop_test::Frames(*f, 20);  // a keyboard axis eases out over a third of a second
  EXPECT_FLOAT_EQ(car->throttleInput, 0.0f);
}

TEST_F(DesktopControls, AGamepadPluggedInDrivesAndSteersAndItsButtonsWork) {
  joystick = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                       SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(joystick, 0) << SDL_GetError();
  desktop_test::Frames(*f, 2);  // the hot-plug arrives
  ASSERT_EQ(f->inputMapper().gamepads(), 1);
  SDL_Joystick* js = SDL_JoystickOpen(joystick);
  ASSERT_NE(js, nullptr);
  // A virtual trigger's raw range is the whole axis: its lowest value is the trigger at rest.
  SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
  SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_LEFTX, 16000);
  SDL_JoystickUpdate();
  desktop_test::Frames(*f, 90);
  EXPECT_GT(car->throttleInput, 0.9f);
  EXPECT_GT(Ahead(), 2.0f);
  EXPECT_GT(car->steerInput, 0.2f);  // the stick turned the wheel, the wheel the car
  EXPECT_FLOAT_EQ(car->brakeInput, 0.0f);
  // The handbrake button.
  SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickUpdate();
  desktop_test::Frames(*f, 2);
  EXPECT_FLOAT_EQ(car->handbrakeInput, 1.0f);
  SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_A, 0);
  SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
  SDL_JoystickUpdate();
  desktop_test::Frames(*f, 2);
  EXPECT_FLOAT_EQ(car->handbrakeInput, 0.0f);
  EXPECT_FLOAT_EQ(car->throttleInput, 0.0f);
  SDL_JoystickClose(js);
  // Pulled out: it closes and nothing is left held.
  SDL_JoystickDetachVirtual(joystick);
  joystick = -1;
  desktop_test::Frames(*f, 2);
  EXPECT_EQ(f->inputMapper().gamepads(), 0);
}

}  // namespace
