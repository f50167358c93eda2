// A small 3D scene for checking the renderer: a ground plane, boxes, a check-point ring, a box
// driving in a circle, a camera that follows it while slowly orbiting, and a minimap.

#include <cmath>

#include "engine/game_object.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "platform/minimap.h"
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

// Keeps the camera behind and above its target, swinging slowly around it.
class OrbitFollow : public eng::Behaviour {
 public:
  eng::Ref<eng::GameObject> target;
  float distance = 11.0f;
  float height = 4.5f;
  float orbitSpeed = 12.0f;  // degrees a second around the target
  float orbitSwing = 35.0f;  // how far the camera swings to either side of behind

 protected:
  void LateUpdate() override {
    eng::GameObject* t = target.get();
    if (!t) return;
    float swing = std::sin(eng::Time::time() * orbitSpeed * kPi / 180.0f) * orbitSwing;
    float yaw = t->transform.eulerAngles().y + 180.0f + swing;
    float r = yaw * kPi / 180.0f;
    glm::vec3 at = t->transform.position() + glm::vec3(0.0f, 1.0f, 0.0f);
    glm::vec3 from = at + glm::vec3(std::sin(r) * distance, height, std::cos(r) * distance);
    transform().SetPosition(from);
    transform().LookAt(at);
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

void Build(eng::Scene& s) {
  using K = eng::Shape::Kind;
  eng::GameObject* sun = s.CreateObject("Sun");
  sun->AddComponent<eng::Light>();

  MakeShape(s, "Ground", K::Plane, {0, 0, 0}, {160, 0, 160}, {0.36f, 0.55f, 0.30f, 1});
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
    MakeShape(s, name.c_str(), K::Box, b.pos, b.size, b.color, b.yaw);
  }
  MakeShape(s, "Pillar", K::Cylinder, {-5, 2, -4}, {1.2f, 4, 1.2f}, {0.9f, 0.9f, 0.85f, 1});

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
  addPart("Body", K::Box, {0, 0.75f, 0}, {1.9f, 0.8f, 4.2f}, {0.85f, 0.12f, 0.12f, 1});
  addPart("Cabin", K::Box, {0, 1.45f, -0.3f}, {1.6f, 0.65f, 2.1f}, {0.20f, 0.24f, 0.30f, 1});
  for (int i = 0; i < 4; ++i) {
    glm::vec3 p{i % 2 ? 0.95f : -0.95f, 0.4f, i / 2 ? 1.35f : -1.35f};
    addPart("Wheel", K::Wheel, p, {0.8f, 0.35f, 0.8f}, {0.08f, 0.08f, 0.09f, 1});
  }

  eng::GameObject* cam = s.CreateObject("Main Camera");
  auto* camera = cam->AddComponent<eng::Camera>();
  camera->fieldOfView = 55.0f;
  cam->AddComponent<OrbitFollow>()->target = car;

  eng::GameObject* map = s.CreateObject("Minimap");
  auto* minimap = map->AddComponent<platform::Minimap>();
  minimap->target = car;
  minimap->range = 40.0f;
}

}  // namespace

void scenes::BuildTest3D(eng::Scene& s) {
  Build(s);
}
