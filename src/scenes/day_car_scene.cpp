// Scene "Day_Car": the parking practice yard in daylight. The player's car carries the parking
// sensor (front, middle and back ray origins; the HUD's front and rear bars and their beeps),
// the HUD shows the speedometer, a city sedan drives through the yard once the car reaches the
// gate, and a sign spins on its post. Walls, parked cars and a low kerb give the sensor
// something to see.

#include <glm/glm.hpp>

#include <string>
#include <vector>

#include "driving/car_inputs.h"
#include "driving/model/car_catalog.h"
#include "driving/model/level_file.h"
#include "driving/parking_sensor.h"
#include "driving/player_collision.h"
#include "driving/tyre_rotation.h"
#include "engine/audio.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "platform/follow_camera.h"
#include "platform/vehicle_kit.h"
#include "scenes/gameplay_traffic.h"
#include "scenes/scene_list.h"

namespace {

using eng::GameObject;

// A static box standing on the ground (y 0).
GameObject* Block(eng::Scene& s, const std::string& name, glm::vec3 pos, glm::vec3 size,
                  glm::vec4 color, float heading = 0.0f) {
  GameObject* g = s.CreateObject(name);
  g->transform.SetPosition(pos);
  g->transform.SetEulerAngles({0, heading, 0});
  GameObject* look = s.CreateObject("Look", g);
  look->transform.localPosition = {0, size.y / 2, 0};
  auto* sh = look->AddComponent<eng::Shape>();
  sh->kind = eng::Shape::Kind::Box;
  sh->size = size;
  sh->color = color;
  auto* bc = g->AddComponent<eng::BoxCollider>();
  bc->size = size;
  bc->center = {0, size.y / 2, 0};
  return g;
}

GameObject* Point(eng::Scene& s, const char* name, GameObject* parent, glm::vec3 at) {
  GameObject* g = s.CreateObject(name, parent);
  g->transform.localPosition = at;
  return g;
}

}  // namespace

void scenes::BuildDayCar(eng::Scene& s) {
  s.CreateObject("Sun")->AddComponent<eng::Light>();
  driving::CarCatalog cars;
  std::vector<std::string> errors;
  if (!driving::LoadCarCatalog(driving::DefaultCarCatalogPath(), &cars, &errors) ||
      !cars.Has(kDayCarVehicle) || !cars.Has(15)) {
    eng::BuildLayoutErrorPanel(nullptr, "The car catalogue " + driving::DefaultCarCatalogPath() +
                                            " was refused:\n" + (errors.empty() ? "" : errors[0]));
    return;
  }
  // The ground: a slab a metre thick under y 0.
  GameObject* ground = s.CreateObject("Ground");
  auto* gs = ground->AddComponent<eng::Shape>();
  gs->kind = eng::Shape::Kind::Plane;
  gs->size = {120, 0, 120};
  gs->color = {0.22f, 0.23f, 0.25f, 1};
  auto* gc = ground->AddComponent<eng::BoxCollider>();
  gc->size = {120, 1, 120};
  gc->center = {0, -0.5f, 0};
  const glm::vec4 wall{0.62f, 0.30f, 0.22f, 1}, parked{0.55f, 0.58f, 0.62f, 1};
  Block(s, "Wall_N", {0, 0, 20.25f}, {30, 2.5f, 0.5f}, wall);
  Block(s, "Wall_W", {-15.25f, 0, 0}, {0.5f, 2.5f, 41}, wall);
  Block(s, "Wall_E", {15.25f, 0, 0}, {0.5f, 2.5f, 41}, wall);
  Block(s, "ParkedCar_1", {-8, 0, 14}, {1.9f, 1.4f, 4.5f}, parked);
  Block(s, "ParkedCar_2", {8, 0, 14}, {1.9f, 1.4f, 4.5f}, parked);
  Block(s, "Kerb", {0, 0, -12}, {6, 0.3f, 0.3f}, {0.80f, 0.78f, 0.72f, 1});
  // The sign by the gate spins on its post.
  Block(s, "SignPost", {12, 0, -18}, {0.2f, 3, 0.2f}, {0.55f, 0.58f, 0.62f, 1});
  GameObject* sign = s.CreateObject("Sign");
  sign->transform.SetPosition({12, 3.4f, -18});
  auto* ss = sign->AddComponent<eng::Shape>();
  ss->kind = eng::Shape::Kind::Box;
  ss->size = {1.6f, 0.8f, 0.1f};
  ss->color = {0.18f, 0.45f, 0.85f, 1};
  sign->AddComponent<driving::Rotate>();

  // The player's car, with the sensor's ray origins: the front and back at bumper height just
  // outside the body, the middle low under it (it catches kerbs the bumper rays pass over).
  const driving::CarEntry& e = cars.cars[static_cast<size_t>(kDayCarVehicle)];
  GameObject* car = MakePlayerVehicle(s, e, e.name, nullptr, {0, 0.1f, 0}, 0.0f);
  const float halfLength = e.handling.bodySize.z * 0.5f;
  const float z0 = e.handling.bodyCenter.z;
  auto* sensor = car->AddComponent<driving::ProximitySensor>();
  sensor->frontRaycastPos = Point(s, "FrontRaycastPos", car, {0, 0.55f, z0 + halfLength + 0.05f});
  sensor->middleRaycastPos = Point(s, "MiddleRaycastPos", car, {0, 0.15f, z0});
  sensor->backRaycastPos = Point(s, "BackRaycastPos", car, {0, 0.55f, z0 - halfLength - 0.05f});
  for (const char* name : {"FrontSensorSound", "BackSensorSound"}) {
    auto* src = Point(s, name, car, {0, 0.5f, 0})->AddComponent<eng::AudioSource>();
    src->clip = eng::Audio::Clip("sfx_alarm", 0.5f);
    src->loop = true;
  }
  // A practice run: no level, no health to lose.
  if (auto* pc = car->GetComponent<driving::PlayerCollision>()) pc->SetEnabled(false);
  car->SetActive(true);
  if (auto* cc = car->GetComponent<platform::CarController>()) {
    cc->StartEngine();
    platform::CarController::SetCurrent(cc);
  }

  // A sedan crosses the yard from east to west once the car rolls up to the gate.
  driving::TrafficCar sedan;
  sedan.name = "YardSedan";
  sedan.car = 15;
  sedan.path = {{13, 0, -6}, {4, 0, -5}, {-4, 0, -5}, {-13, 0, -6}};
  sedan.zone.position = {0, 0, -4};
  sedan.zone.size = {8, 3, 4};
  scenes::BuildTrafficCar(s, sedan, cars, s.CreateObject("Traffic"));

  GameObject* camGo = s.CreateObject("Main Camera");
  camGo->transform.SetPosition({0, 6, -10});
  camGo->AddComponent<eng::Camera>()->fieldOfView = 55.0f;
  auto* follow = camGo->AddComponent<platform::FollowCamera>();
  follow->SetMode(platform::FollowCamera::Mode::Follow);
  follow->SetTarget(car);

  std::string error;
  auto layout = eng::LoadUiLayout("day_car", &error);
  if (layout)
    error = layout->Require({"CarControls", "FrontProximityParent", "RearProximityParent",
                             "FrontProximityFill", "RearProximityFill", "KMHNeedle"});
  if (!layout || !error.empty()) {
    eng::BuildLayoutErrorPanel(nullptr, error);
    return;
  }
  GameObject* canvas = layout->Build(nullptr);
  if (GameObject* holder = eng::FindWidget(canvas, "CarControls")) {
    std::string err;
    if (auto controls = eng::LoadUiLayout(driving::CarInputs::kLayout, &err)) {
      auto* inputs = holder->AddComponent<driving::CarInputs>();
      std::string missing = inputs->BindControls(controls->Build(holder));
      if (!missing.empty()) eng::Log::Warn("[Day_Car] the car controls have no {}", missing);
    } else {
      eng::BuildLayoutErrorPanel(holder, err);
    }
  }
  canvas->AddComponent<driving::SpeedoMeter>()->KMHNeedle = eng::FindWidget(canvas, "KMHNeedle");
}
