// A small 3D scene for checking the renderer and driving a car: a ground plane, boxes, a
// check-point ring, a scripted box car driving in a circle, the player's car (the vehicle kit's
// CarController, driven by the on-screen controls, the keys or a gamepad) with the follow camera,
// its camera angles and guidance arrow pointing at the bay, and a minimap.

#include <cmath>

#include "driving/assign_target.h"
#include "driving/camera_settings.h"
#include "driving/car_inputs.h"
#include "driving/direction_arrow.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "platform/follow_camera.h"
#include "platform/minimap.h"
#include "platform/vehicle_kit.h"
#include "scenes/scene_list.h"

namespace {

constexpr float kPi = 3.14159265f;

// Drives its object around a circle on game time, facing along the path.
class CircleMover : public eng::Behaviour {
 public:
  glm::vec3 centre{0.0f};
  float radius = 12.0f;
  float speed = 0.35f;  // radians a second, counter-clockwise seen from above

 protected:
  void Update() override { Place(eng::Time::time()); }
  void Start() override { Place(0.0f); }

 private:
  void Place(float t) {
    float a = t * speed;
    transform().SetPosition(centre + glm::vec3(std::cos(a), 0.0f, std::sin(a)) * radius);
    // Moving along +a: the tangent is (-sin a, 0, cos a); heading 0 faces +Z.
    float heading = std::atan2(-std::sin(a), std::cos(a));
    transform().SetEulerAngles({0.0f, heading * 180.0f / kPi, 0.0f});
  }
};

eng::GameObject* MakeShape(eng::Scene& s, const char* name, eng::Shape::Kind kind, glm::vec3 pos,
                           glm::vec3 size, glm::vec4 color, float yaw = 0.0f) {
  eng::GameObject* g = s.CreateObject(name);
  g->transform.SetPosition(pos);
  g->transform.SetEulerAngles({0.0f, yaw, 0.0f});
  auto* shape = g->AddComponent<eng::Shape>();
  shape->kind = kind;
  shape->size = size;
  shape->color = color;
  return g;
}

// A lamp: a small unlit box on the car, hidden until its light is switched on.
eng::GameObject* Lamp(eng::Scene& s, eng::GameObject* car, const char* name, glm::vec3 at,
                      glm::vec4 color) {
  eng::GameObject* g = s.CreateObject(name, car);
  eng::GameObject* l = s.CreateObject(std::string(name) + "Left", g);
  eng::GameObject* r = s.CreateObject(std::string(name) + "Right", g);
  for (eng::GameObject* side : {l, r}) {
    side->transform.localPosition = {side == l ? -at.x : at.x, at.y, at.z};
    auto* sh = side->AddComponent<eng::Shape>();
    sh->size = {0.45f, 0.18f, 0.06f};
    sh->color = color;
    sh->emissive = true;
  }
  g->SetActive(false);
  return g;
}

// The player's car: a body box, cabin, four wheels the kit turns, lamps and a guidance arrow.
eng::GameObject* BuildPlayerCar(eng::Scene& s) {
  using K = eng::Shape::Kind;
  eng::GameObject* car = s.CreateObject("PlayerCar");
  car->tag = "Player";
  car->transform.SetPosition({0, 0.05f, -16});
  car->AddComponent<eng::Rigidbody>()->interpolation = eng::RigidbodyInterpolation::Interpolate;
  auto* box = car->AddComponent<eng::BoxCollider>();
  box->size = {1.8f, 0.9f, 4.2f};
  box->center = {0, 0.85f, 0};
  auto part = [&](const char* name, eng::GameObject* parent, K kind, glm::vec3 pos, glm::vec3 size,
                  glm::vec4 color) {
    eng::GameObject* p = s.CreateObject(name, parent);
    p->transform.localPosition = pos;
    auto* sh = p->AddComponent<eng::Shape>();
    sh->kind = kind;
    sh->size = size;
    sh->color = color;
    return p;
  };
  part("Body", car, K::Box, {0, 0.8f, 0}, {1.9f, 0.75f, 4.2f}, {0.85f, 0.12f, 0.12f, 1});
  part("Cabin", car, K::Box, {0, 1.45f, -0.3f}, {1.6f, 0.6f, 2.1f}, {0.20f, 0.24f, 0.30f, 1});
  const glm::vec3 at[4] = {
      {-0.85f, 0.35f, 1.3f}, {0.85f, 0.35f, 1.3f}, {-0.85f, 0.35f, -1.3f}, {0.85f, 0.35f, -1.3f}};
  for (int i = 0; i < 4; ++i) {
    eng::GameObject* w = s.CreateObject(platform::CarController::kWheelNames[i], car);
    w->transform.localPosition = at[i];
    part("Tyre", w, K::Wheel, {0, 0, 0}, {0.7f, 0.3f, 0.7f}, {0.08f, 0.08f, 0.09f, 1});
  }
  auto* cc = car->AddComponent<platform::CarController>();
  cc->isLight = true;
  cc->maxSpeed = 90.0f;
  cc->headLights = Lamp(s, car, "HeadLights", {0.6f, 0.85f, 2.11f}, {1.0f, 0.97f, 0.80f, 1});
  cc->brakeLights = Lamp(s, car, "BrakeLights", {0.6f, 0.9f, -2.11f}, {1.0f, 0.05f, 0.05f, 1});
  cc->reverseLights = Lamp(s, car, "ReverseLights", {0.35f, 0.7f, -2.11f}, {1, 1, 1, 1});
  cc->StartEngine();

  // The guidance arrow floats over the roof and turns towards the bay.
  auto* config = car->AddComponent<platform::CarCameraConfig>();
  eng::GameObject* arrow = s.CreateObject("GuideArrow", car);
  arrow->transform.localPosition = {0, 2.4f, 0};
  eng::GameObject* mesh = s.CreateObject("ArrowMesh", arrow);
  part("ArrowShaft", mesh, K::Box, {0, 0, -0.2f}, {0.3f, 0.2f, 1.1f}, {1.0f, 0.82f, 0.1f, 1});
  eng::GameObject* head =
      part("ArrowHead", mesh, K::Box, {0, 0, 0.45f}, {0.7f, 0.2f, 0.7f}, {1.0f, 0.82f, 0.1f, 1});
  head->transform.SetLocalEulerAngles({0, 45, 0});
  auto* dir = arrow->AddComponent<driving::DirectionArrow>();
  dir->meshBody = mesh;
  config->arrowObject = arrow;
  platform::CarCameraConfig::hasArrow = true;
  car->AddComponent<platform::MinimapItem>()->color = {1, 0.3f, 0.3f, 1};
  return car;
}

void Build(eng::Scene& s) {
  using K = eng::Shape::Kind;
  eng::GameObject* sun = s.CreateObject("Sun");
  sun->AddComponent<eng::Light>();

  auto* ground =
      MakeShape(s, "Ground", K::Plane, {0, 0, 0}, {160, 0, 160}, {0.36f, 0.55f, 0.30f, 1});
  auto* groundBox = ground->AddComponent<eng::BoxCollider>();
  groundBox->size = {160, 1, 160};
  groundBox->center = {0, -0.5f, 0};
  MakeShape(s, "Road", K::Plane, {0, 0.01f, 0}, {8, 0, 120}, {0.28f, 0.29f, 0.32f, 1});
  MakeShape(s, "Plaza", K::Plane, {0, 0.02f, 0}, {34, 0, 34}, {0.42f, 0.43f, 0.46f, 1});
  // A parking bay: a marked rectangle on the plaza.
  auto* bay = MakeShape(s, "Bay", K::Plane, {6, 0.03f, -6}, {3, 0, 5.5f}, {1, 1, 1, 1}, 30);
  bay->GetComponent<eng::Shape>()->emissive = true;
  MakeShape(s, "BayInner", K::Plane, {6, 0.04f, -6}, {2.6f, 0, 5.1f}, {0.42f, 0.43f, 0.46f, 1}, 30);

  // Tall blocks stand well outside the car's circle (the camera swings up to 23 m out), low
  // ones inside it, so nothing comes between the camera and the car.
  const struct {
    glm::vec3 pos, size;
    glm::vec4 color;
    float yaw;
  } boxes[] = {
      {{-30, 4, 12}, {8, 8, 8}, {0.85f, 0.55f, 0.20f, 1}, 20},
      {{28, 6, 18}, {7, 12, 7}, {0.30f, 0.48f, 0.80f, 1}, -15},
      {{-26, 3, -24}, {12, 6, 6}, {0.78f, 0.78f, 0.74f, 1}, 45},
      {{30, 9, -26}, {9, 18, 9}, {0.62f, 0.40f, 0.62f, 1}, 0},
      {{2, 14, 40}, {14, 28, 10}, {0.55f, 0.58f, 0.62f, 1}, 10},
      {{-3, 0.6f, 2}, {1.2f, 1.2f, 1.2f}, {0.95f, 0.45f, 0.15f, 1}, 30},
      {{2, 0.4f, -3}, {2.5f, 0.8f, 1.2f}, {0.20f, 0.62f, 0.55f, 1}, -20},
  };
  int n = 0;
  for (auto& b : boxes) {
    std::string name = "Box_" + std::to_string(n++);
    MakeShape(s, name.c_str(), K::Box, b.pos, b.size, b.color, b.yaw)
        ->AddComponent<eng::BoxCollider>()
        ->size = b.size;
  }
  MakeShape(s, "Pillar", K::Cylinder, {-5, 2, -4}, {1.2f, 4, 1.2f}, {0.9f, 0.9f, 0.85f, 1})
      ->AddComponent<eng::BoxCollider>()
      ->size = {1.2f, 4, 1.2f};

  auto* ring = MakeShape(s, "CheckPoint", K::Ring, {12, 0.6f, 0}, {4.5f, 1.2f, 4.5f},
                         {1.0f, 0.82f, 0.10f, 0.9f});
  ring->GetComponent<eng::Shape>()->emissive = true;
  ring->AddComponent<platform::MinimapItem>()->color = {1.0f, 0.82f, 0.1f, 1};

  // The moving "car": a body, a cabin and four wheels.
  eng::GameObject* car = s.CreateObject("Mover");
  car->AddComponent<CircleMover>();
  auto addPart = [&](const char* name, K kind, glm::vec3 pos, glm::vec3 size, glm::vec4 color) {
    eng::GameObject* p = s.CreateObject(name, car);
    p->transform.localPosition = pos;
    auto* sh = p->AddComponent<eng::Shape>();
    sh->kind = kind;
    sh->size = size;
    sh->color = color;
  };
  addPart("Body", K::Box, {0, 0.75f, 0}, {1.9f, 0.8f, 4.2f}, {0.16f, 0.36f, 0.85f, 1});
  addPart("Cabin", K::Box, {0, 1.45f, -0.3f}, {1.6f, 0.65f, 2.1f}, {0.20f, 0.24f, 0.30f, 1});
  for (int i = 0; i < 4; ++i) {
    glm::vec3 p{i % 2 ? 0.95f : -0.95f, 0.4f, i / 2 ? 1.35f : -1.35f};
    addPart("Wheel", K::Wheel, p, {0.8f, 0.35f, 0.8f}, {0.08f, 0.08f, 0.09f, 1});
  }

  eng::GameObject* player = BuildPlayerCar(s);
  bay->AddComponent<driving::AssignTarget>();

  eng::GameObject* cam = s.CreateObject("Main Camera");
  auto* camera = cam->AddComponent<eng::Camera>();
  camera->fieldOfView = 55.0f;
  cam->transform.SetPosition({0, 4, -14});
  auto* follow = cam->AddComponent<platform::FollowCamera>();
  follow->SetTarget(player);
  follow->followVelocity = true;
  // The camera button's angles: behind, from the right, from the front.
  auto* angles = cam->AddComponent<driving::CameraSettings>();
  angles->controller = follow;
  angles->distance = 8.0f;
  angles->height = 4.6f;
  const float yaws[] = {0.0f, 90.0f, 180.0f};
  const char* names[] = {"CamBehind", "CamSide", "CamFront"};
  for (int i = 0; i < 3; ++i) {
    eng::GameObject* a = s.CreateObject(names[i], player);
    a->transform.SetLocalEulerAngles({0, yaws[i], 0});
    angles->camAngles.push_back(a);
  }

  eng::GameObject* map = s.CreateObject("Minimap");
  auto* minimap = map->AddComponent<platform::Minimap>();
  minimap->target = player;
  minimap->range = 40.0f;

  // The on-screen controls, over the whole screen.
  eng::GameObject* canvas = s.CreateObject("ControlsCanvas");
  canvas->AddComponent<eng::RectTransform>();
  canvas->AddComponent<eng::Canvas>()->sortingOrder = 1;
  auto* inputs = canvas->AddComponent<driving::CarInputs>();
  inputs->setCarInput(player->GetComponent<platform::CarController>());
  std::string err;
  auto layout = eng::LoadUiLayout(driving::CarInputs::kLayout, &err);
  if (!layout) {
    eng::BuildLayoutErrorPanel(canvas, err);
    return;
  }
  inputs->BindControls(layout->Build(canvas));
}

}  // namespace

void scenes::BuildTest3D(eng::Scene& s) {
  Build(s);
}
