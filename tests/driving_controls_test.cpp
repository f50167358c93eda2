// The car's controls and cameras on a small scene: a car with lamps on the ground, the shipped
// controls layout wired to CarInputs, a follow camera with three angles, the crane-truck camera
// switch and the guidance arrow.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driving/assign_target.h"
#include "driving/camera_settings.h"
#include "driving/change_arrow_pos.h"
#include "driving/car_inputs.h"
#include "driving/direction_arrow.h"
#include "driving/m_rotating.h"
#include "driving/texture_selector.h"
#include "driving/truck_cam_change.h"
#include "driving/tween_trigger.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/render.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "platform/follow_camera.h"
#include "platform/minimap.h"
#include "platform/vehicle_kit.h"

namespace {

using eng::GameObject;
using platform::CarController;

constexpr float kFrame = 1.0f / 60.0f;

class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = std::make_unique<eng::Engine>();
    GameObject* ground = GameObject::Create("ground");
    ground->transform.localPosition = {0, -0.5f, 0};
    ground->AddComponent<eng::BoxCollider>()->size = {400, 1, 400};
    GameObject* go = GameObject::Create("car");
    go->AddComponent<eng::Rigidbody>();
    car = go->AddComponent<CarController>();
    car->isLight = true;
    car->brakeLights = GameObject::Create("BrakeLights", go);
    car->reverseLights = GameObject::Create("ReverseLights", go);
    car->brakeLights->SetActive(false);
    car->reverseLights->SetActive(false);
    car->StartEngine();

    GameObject* canvas = GameObject::Create("canvas");
    canvas->AddComponent<eng::RectTransform>();
    canvas->AddComponent<eng::Canvas>();
    inputs = canvas->AddComponent<driving::CarInputs>();
    inputs->setCarInput(car);
    std::string err;
    auto layout = eng::LoadUiLayout(driving::CarInputs::kLayout, &err);
    ASSERT_TRUE(layout) << err;
    EXPECT_EQ(inputs->BindControls(layout->Build(canvas)), "");
    Frames(30);  // settled on its wheels
  }
  void TearDown() override {
    eng::PlayerPrefs::DeleteKey("SteerValue");
    engine.reset();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Step(kFrame);
  }
  glm::vec2 Centre(const char* name) {
    auto* rt = eng::FindWidget<eng::RectTransform>(GameObject::Find("canvas"), name);
    EXPECT_NE(rt, nullptr) << name;
    return rt ? rt->WorldRect().center() : glm::vec2(0.0f);
  }
  void Pointer(eng::PointerEvent::Type t, glm::vec2 at) {
    engine->input().pointerEvents.push_back({t, 0, at});
  }
  float ForwardSpeed() const { return car->rigidbody()->velocity().z; }

  std::unique_ptr<eng::Engine> engine;
  CarController* car = nullptr;
  driving::CarInputs* inputs = nullptr;
};

TEST_F(Controls, ThePedalDrivesWhileHeldAndLetsGoOnLiftOrWhenThePointerLeavesIt) {
  using T = eng::PointerEvent::Type;
  const glm::vec2 race = Centre("Race");
  Pointer(T::Down, race);
  Frames(1);
  EXPECT_FLOAT_EQ(car->throttleInput, 1.0f);
  EXPECT_FALSE(car->inputHeld());  // the screen writes the fields; it never takes the hold
  Frames(60);
  EXPECT_GT(ForwardSpeed(), 1.0f);
  Pointer(T::Up, race);
  Frames(1);
  EXPECT_FLOAT_EQ(car->throttleInput, 0.0f);

  // Slid off the pedal while still down: it lets go at once, and a slide back does not press.
  Pointer(T::Down, race);
  Frames(1);
  EXPECT_FLOAT_EQ(car->throttleInput, 1.0f);
  Pointer(T::Move, race + glm::vec2(-600.0f, 0.0f));
  Frames(1);
  EXPECT_FLOAT_EQ(car->throttleInput, 0.0f);
  Pointer(T::Move, race);
  Frames(1);
  EXPECT_FLOAT_EQ(car->throttleInput, 0.0f);
  Pointer(T::Up, race);
  Frames(1);
}

TEST_F(Controls, AScreenPressOrADeviceInputActsInThePhysicsStepOfItsOwnFrame) {
  ASSERT_LT(std::abs(ForwardSpeed()), 0.01f);
  // A press pushed before a frame: that frame's step already pushes the car.
  Pointer(eng::PointerEvent::Type::Down, Centre("Race"));
  Frames(1);
  EXPECT_GT(ForwardSpeed(), 0.02f);
  Pointer(eng::PointerEvent::Type::Up, Centre("Race"));
  Frames(120);
  car->Respawn({0, 0, 0}, 0);
  Frames(30);
  ASSERT_LT(std::abs(ForwardSpeed()), 0.01f);
  // A key or a trigger (an engine axis) the same way: read right before the step.
  engine->input().axes["Throttle"] = 1.0f;
  Frames(1);
  EXPECT_FLOAT_EQ(car->throttleInput, 1.0f);
  EXPECT_GT(ForwardSpeed(), 0.02f);
  engine->input().axes["Throttle"] = 0.0f;
  Frames(1);
  EXPECT_FLOAT_EQ(car->throttleInput, 0.0f);  // the device let go: neutral
}

TEST_F(Controls, EachSteeringChoiceSteersFromItsOwnSourceOnly) {
  struct Case {
    int steerValue;
    float want;  // wheel at 0.6, tilt at 0.3, steer button right (+1)
    bool wheelShown, buttonsShown;
  } cases[] = {{0, 0.6f, true, false},
               {1, 1.0f, false, true},
               {2, 0.3f, false, false},
               {7, 1.0f, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steerValue);
    eng::PlayerPrefs::SetInt("SteerValue", c.steerValue);
    Frames(1);
    auto* wheel = eng::FindWidget<eng::SteeringWheel>(GameObject::Find("canvas"), "SteeringWheel");
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->gameObject()->activeSelf(), c.wheelShown);
    EXPECT_EQ(GameObject::Find("SteerButtons") != nullptr, c.buttonsShown);
    wheel->returnSpeed = 0.0f;  // stays where it was turned, as under a finger
    wheel->SetValue(0.6f);
    engine->input().acceleration.x = 0.3f;
    inputs->steerInput(1.0f);  // the right steer button
    Frames(2);
    EXPECT_NEAR(car->steerInput, c.want, 1e-4f);
    wheel->SetValue(0.0f);
    engine->input().acceleration.x = 0.0f;
    inputs->steerInput(0.0f);
  }
  // No choice stored: the wheel.
  eng::PlayerPrefs::DeleteKey("SteerValue");
  Frames(1);
  EXPECT_EQ(inputs->steerMode(), 0);
}

TEST_F(Controls, TheWheelTurnsWithADragIsClampedAndSpringsBack) {
  using T = eng::PointerEvent::Type;
  auto* wheel = eng::FindWidget<eng::SteeringWheel>(GameObject::Find("canvas"), "SteeringWheel");
  ASSERT_NE(wheel, nullptr);
  const glm::vec2 c = Centre("SteeringWheel");
  const float r = 120.0f;
  Pointer(T::Down, c + glm::vec2(0, r));
  Pointer(T::Move, c + glm::vec2(r, 0));  // a quarter turn right
  Frames(1);
  EXPECT_NEAR(wheel->angle(), 90.0f, 0.5f);
  EXPECT_NEAR(car->steerInput, 0.5f, 0.01f);
  // On round past the lock: it stops at full lock.
  for (glm::vec2 p : {glm::vec2(0, -r), glm::vec2(-r, 0), glm::vec2(0, r), glm::vec2(r, 0)})
    Pointer(T::Move, c + p);
  Frames(1);
  EXPECT_FLOAT_EQ(wheel->value(), 1.0f);
  EXPECT_FLOAT_EQ(car->steerInput, 1.0f);
  Pointer(T::Up, c + glm::vec2(r, 0));
  Frames(30);  // 0.5 s at 540 degrees a second
  EXPECT_FLOAT_EQ(wheel->value(), 0.0f);
  EXPECT_FLOAT_EQ(car->steerInput, 0.0f);
}

TEST_F(Controls, ReverseLampsComeHalfASecondAfterReverseAndNotWhenReverseEndedSooner) {
  inputs->Reverse();
  EXPECT_FLOAT_EQ(car->throttleInput, -1.0f);
  EXPECT_TRUE(inputs->inReverse);
  EXPECT_TRUE(car->brakeLights->activeSelf());
  EXPECT_FALSE(car->reverseLights->activeSelf());
  Frames(27);  // 0.45 s
  EXPECT_FALSE(car->reverseLights->activeSelf());
  Frames(6);
  EXPECT_TRUE(car->reverseLights->activeSelf());
  EXPECT_FALSE(car->brakeLights->activeSelf());
  inputs->neutral();
  EXPECT_FALSE(car->reverseLights->activeSelf());
  EXPECT_FLOAT_EQ(car->throttleInput, 0.0f);

  // Released at 0.3 s, pressed again at 0.4 s: the first press's lamps never come, the second's
  // come half a second after it.
  inputs->Reverse();
  Frames(18);
  inputs->neutral();
  Frames(6);
  EXPECT_FALSE(car->reverseLights->activeSelf());
  inputs->Reverse();
  Frames(12);  // 0.6 s after the first press
  EXPECT_FALSE(car->reverseLights->activeSelf());
  Frames(20);
  EXPECT_TRUE(car->reverseLights->activeSelf());
  inputs->neutral();

  // A car without lamps to switch: the gear still changes, no lamp moves.
  car->isLight = false;
  inputs->Reverse();
  Frames(40);
  EXPECT_FALSE(car->reverseLights->activeSelf());
  EXPECT_FALSE(car->brakeLights->activeSelf());
}

TEST_F(Controls, TheHandbrakeLightsItsLampsWhenTheControlsHaveThem) {
  GameObject* brake = GameObject::Create("brake");
  GameObject* flare = GameObject::Create("flare");
  inputs->brakeLight = brake;
  inputs->flareLight = flare;
  inputs->isLights = true;
  inputs->handBrake(1);
  EXPECT_FLOAT_EQ(car->handbrakeInput, 1.0f);
  EXPECT_TRUE(brake->activeSelf());
  EXPECT_TRUE(flare->activeSelf());
  inputs->handBrake(0);
  EXPECT_FLOAT_EQ(car->handbrakeInput, 0.0f);
  EXPECT_FALSE(brake->activeSelf());
  EXPECT_FALSE(flare->activeSelf());
  inputs->isLights = false;
  inputs->handBrake(1);
  EXPECT_FALSE(brake->activeSelf());
  // The space key (a gamepad button on the desktop) is the same handbrake.
  inputs->handBrake(0);
  engine->input().keysHeld.insert(eng::Key::Space);
  Frames(1);
  EXPECT_FLOAT_EQ(car->handbrakeInput, 1.0f);
  engine->input().keysHeld.erase(eng::Key::Space);
  Frames(1);
  EXPECT_FLOAT_EQ(car->handbrakeInput, 0.0f);
}

TEST_F(Controls, TheGearSliderSetsTheWholeGear) {
  auto* slider = eng::FindWidget<eng::Slider>(GameObject::Find("canvas"), "GearSlider");
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(inputs->gearBox, 1);  // the layout's starting gear
  slider->wholeNumbers = false;
  slider->SetValue(3.7f);
  EXPECT_EQ(inputs->gearBox, 3);
  // Bound again (a HUD rebuilt): the slider is still heard once, and still works.
  inputs->BindControls(GameObject::Find("canvas"));
  slider->SetValue(2.2f);
  EXPECT_EQ(inputs->gearBox, 2);
}

TEST_F(Controls, CameraAnglesStepRoundAndWrapToTheFirst) {
  GameObject* cam = GameObject::Create("camera");
  auto* follow = cam->AddComponent<platform::FollowCamera>();
  auto* cs = cam->AddComponent<driving::CameraSettings>();
  cs->controller = follow;
  for (const char* n : {"a0", "a1", "a2"}) cs->camAngles.push_back(GameObject::Create(n));
  Frames(1);
  EXPECT_EQ(driving::CameraSettings::instance.get(), cs);
  EXPECT_FLOAT_EQ(follow->distance, 5.67f);
  EXPECT_FLOAT_EQ(follow->height, 3.22f);
  EXPECT_EQ(follow->target.get(), cs->camAngles[0].get());
  for (int want : {1, 2, 0, 1}) {
    cs->ChangeCamAngle();
    EXPECT_EQ(cs->CamNo, want);
    EXPECT_EQ(follow->target.get(), cs->camAngles[want].get());
  }
  // The camera button goes through the same operation.
  eng::UI::ClickByName("Camera");
  EXPECT_EQ(cs->CamNo, 2);
  // No angles: nothing to step to, nothing breaks.
  cs->camAngles.clear();
  cs->ChangeCamAngle();
  EXPECT_EQ(cs->CamNo, 2);
  GameObject* bar = GameObject::Create("bar");
  cs->policelights = bar;
  cs->PoliceLightsOff();
  EXPECT_FALSE(bar->activeSelf());
}

TEST_F(Controls, TheCraneTruckCameraTakesOverOneSecondAfterAParkingTruckTaskStarts) {
  GameObject* camObj = GameObject::Create("VehicleCamera");
  auto* follow = camObj->AddComponent<platform::FollowCamera>();
  auto* tc = GameObject::Create("truckCam")->AddComponent<driving::TruckCamChange>();
  tc->VehicleCamera = follow;
  tc->defaultCamPos = GameObject::Create("defaultCamPos");
  tc->carCamera = GameObject::Create("carCamera");
  tc->gameCamera = GameObject::Create("gameCamera");
  tc->CraneGamePlayRender = GameObject::Create("CraneGamePlayRender");
  tc->GamePlayRender = GameObject::Create("GamePlayRender");
  tc->gameCamera->SetActive(false);
  tc->CraneGamePlayRender->SetActive(false);
  EXPECT_EQ(driving::TruckCamChange::instance.get(), tc);

  auto switched = [&] {
    return !tc->carCamera->activeSelf() && tc->gameCamera->activeSelf() &&
           tc->CraneGamePlayRender->activeSelf() && !tc->GamePlayRender->activeSelf();
  };
  // A car task and a truck task: no switch.
  for (int type : {0, 1}) {
    tc->TaskStarted(type);
    Frames(90);
    EXPECT_FALSE(switched()) << type;
  }
  tc->TaskStarted(2);
  Frames(57);  // 0.95 s
  EXPECT_FALSE(switched());
  Frames(6);
  EXPECT_TRUE(switched());
  EXPECT_EQ(follow->mode, platform::FollowCamera::Mode::Fixed);
  EXPECT_EQ(follow->targetFixedPosition.get(), tc->defaultCamPos.get());
}

TEST_F(Controls, AnArrowTurnsToItsTargetOnlyWhereTheModeHasArrows) {
  auto* config = car->gameObject()->AddComponent<platform::CarCameraConfig>();
  GameObject* arrowObj = GameObject::Create("Arrow", car->gameObject());
  arrowObj->transform.localPosition = {0, 2, 0};
  GameObject* mesh = GameObject::Create("ArrowMesh", arrowObj);
  auto* arrow = arrowObj->AddComponent<driving::DirectionArrow>();
  arrow->meshBody = mesh;
  config->arrowObject = arrowObj;

  for (bool hasArrow : {false, true}) {
    SCOPED_TRACE(hasArrow);
    platform::CarCameraConfig::hasArrow = hasArrow;
    GameObject* bay = GameObject::Create(hasArrow ? "bayWith" : "bayWithout");
    bay->transform.localPosition = {20, 0, 0};  // due +X of the car
    auto* at = bay->AddComponent<driving::AssignTarget>();
    Frames(2);
    EXPECT_EQ(arrow->targetPoint.get() == bay, hasArrow);
    EXPECT_EQ(at->arrowObject.get() == arrow, hasArrow);
  }
  // Facing the bay across the ground: its forward points along +X.
  glm::vec3 f = arrowObj->transform.forward();
  EXPECT_NEAR(f.x, 1.0f, 0.01f);
  EXPECT_NEAR(f.y, 0.0f, 0.01f);
  arrow->ArrowVisibility(false);
  EXPECT_FALSE(mesh->activeSelf());
  platform::CarCameraConfig::hasArrow = false;
}

}  // namespace

namespace {

TEST_F(Controls, TheArrowStartPointIsHandedOverAtStartAndTheCarsArrowsCheckedLater) {
  eng::GameObject* handed = nullptr;
  int checks = 0;
  driving::ChangeArrowPos::setArrowChangePos = [&](eng::GameObject* g) { handed = g; };
  driving::ChangeArrowPos::checkingCurrentCarforarrow = [&] { ++checks; };
  GameObject* go = GameObject::Create("start");
  GameObject* point = GameObject::Create("point");
  go->AddComponent<platform::MinimapItem>()->target = point;
  go->AddComponent<driving::ChangeArrowPos>();
  Frames(1);
  EXPECT_EQ(handed, point);
  Frames(85);  // 1.43 s
  EXPECT_EQ(checks, 0);
  Frames(6);
  EXPECT_EQ(checks, 1);
  driving::ChangeArrowPos::setArrowChangePos = {};
  driving::ChangeArrowPos::checkingCurrentCarforarrow = {};
}

}  // namespace

namespace {

// A trigger over the car's spot: the car (tagged "Player" or not) is inside from the next step.
driving::TweenTrigger* TriggerOver(CarController* car, float* value) {
  GameObject* t = GameObject::Create("tweenTrigger");
  t->transform.localPosition = car->gameObject()->transform.position();
  auto* box = t->AddComponent<eng::BoxCollider>();
  box->size = {6, 4, 8};
  box->isTrigger = true;
  auto* tt = t->AddComponent<driving::TweenTrigger>();
  tt->tweenAnimation = eng::Tween::Float(t, 0.0f, 1.0f, 0.5f, [value](float v) { *value = v; })
                           .SetAutoKill(false)
                           .Pause();
  return tt;
}

TEST_F(Controls, ATweenTriggerPlaysForwardsForThePlayerOnlyAndForwardsWinsOverBackwards) {
  float value = -1.0f;
  driving::TweenTrigger* tt = TriggerOver(car, &value);
  tt->backwardTween = true;  // both set: forwards
  tt->changeVehicleSpeed = true;
  GameObject* city = GameObject::Create("city");
  GameObject* plaza = GameObject::Create("plaza");
  plaza->SetActive(false);
  tt->cityDirectionalLight = city;
  tt->plazaDirectionalLight = plaza;
  Frames(60);
  EXPECT_LT(value, 0.0f);  // the car is not the player yet: nothing played
  EXPECT_NE(car->maxSpeed, 50.0f);
  tt->gameObject()->SetActive(false);
  car->gameObject()->tag = "Player";
  Frames(1);
  tt->gameObject()->SetActive(true);  // entered again, now as the player
  Frames(60);
  EXPECT_FLOAT_EQ(value, 1.0f);
  EXPECT_FLOAT_EQ(car->maxSpeed, 50.0f);
  EXPECT_FALSE(city->activeSelf());
  EXPECT_TRUE(plaza->activeSelf());
}

TEST_F(Controls, PropsSpinAndThePaintFollowsTheChosenCar) {
  GameObject* fan = GameObject::Create("fan");
  fan->AddComponent<driving::MRotating>()->speed = 90.0f;
  Frames(30);                                                      // half a second
  EXPECT_NEAR(fan->transform.localEulerAngles().z, 315.0f, 1.0f);  // 45 degrees clockwise

  const struct {
    int carId;
    bool outside;
    int levelChoice;
    int paint;
  } cases[] = {{1, true, 0, 1}, {2, true, 0, 2}, {5, true, 1, 0}, {5, false, 1, 1}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.carId);
    eng::PlayerPrefs::SetInt("CarID", c.carId);
    GameObject* body = GameObject::Create("body");
    auto* shape = body->AddComponent<eng::Shape>();
    GameObject* g = GameObject::Create("paint");
    g->SetActive(false);
    auto* ts = g->AddComponent<driving::TextureSelector>();
    ts->meshMaterial = shape;
    ts->textures = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    ts->selectFromOustide = c.outside;
    ts->vehicleTextureNo = c.levelChoice;
    g->SetActive(true);
    EXPECT_EQ(shape->color, ts->textures[c.paint]);
    EXPECT_EQ(driving::TextureSelector::instance.get(), ts);
  }
  eng::PlayerPrefs::DeleteKey("CarID");
}

}  // namespace
