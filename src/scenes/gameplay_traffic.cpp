/*
 * Turns level data into scene objects for AI traffic, and separately builds the root of the test
 * drive mode. A group's traffic goes under one holder, and each listed car the catalog knows is
 * built there as a body with wheels, a path to follow and a separate trigger zone. Path and wheel
 * spin start disabled, and the zone is handed the path, the car's manager and the drive speed. A
 * holder placed outside its group is switched on and off by a link component on that group. The
 * test drive root is returned inactive, with its cars, spawn point and HUD references already
 * filled in.
 */
#include "scenes/gameplay_traffic.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

#include "driving/ai_cars_manager.h"
#include "driving/model/car_catalog.h"
#include "driving/model/level_file.h"
#include "driving/test_drive_status.h"
#include "driving/tyre_rotation.h"
#include "driving/ui_manager.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "platform/follow_camera.h"
#include "platform/spline_path.h"
#include "platform/vehicle_kit.h"
#include "scenes/vehicle_look.h"

namespace scenes {

namespace {

using eng::GameObject;

glm::vec3 V(const driving::Vec3& v) {
  return {v.x, v.y, v.z};
}

// The position is local to the parent. Only a Shape is added, so collision has to come from
// colliders set up elsewhere on the car.
eng::Shape* Look(eng::Scene& s, GameObject* parent, const std::string& name, eng::Shape::Kind kind,
                 glm::vec3 size, glm::vec3 at, glm::vec4 color) {
  GameObject* g = s.CreateObject(name, parent);
  g->transform.localPosition = at;
  auto* sh = g->AddComponent<eng::Shape>();
  sh->kind = kind;
  sh->size = size;
  sh->color = color;
  return sh;
}

// On a level group: its traffic (under the mode's traffic spawner) is out while the group is.
class TrafficGroupLink : public eng::Behaviour {
 public:
  // The holder hangs under the spawner, outside this group's hierarchy, so the group's active
  // state has to be passed on by hand. Both handlers skip a ref that yields null.
  eng::Ref<GameObject> holder;

 protected:
  void OnEnable() override {
    if (GameObject* h = holder.get()) h->SetActive(true);
  }
  void OnDisable() override {
    if (GameObject* h = holder.get()) h->SetActive(false);
  }
};

}  // namespace

GameObject* BuildTrafficSpawner(eng::Scene& s, GameObject* modeRoot) {
  return s.CreateObject("TrafficSpawner_City", modeRoot);
}

void BuildGroupTraffic(eng::Scene& s, const std::vector<driving::TrafficCar>& traffic,
                       const driving::CarCatalog& cars, GameObject* group, GameObject* spawner) {
  if (traffic.empty()) return;
  // Without a spawner the holder becomes a child of the group and follows its active state through
  // the hierarchy, so the link below is not needed.
  GameObject* holder = s.CreateObject("Traffic_" + group->name, spawner ? spawner : group);
  for (const auto& t : traffic) BuildTrafficCar(s, t, cars, holder);
  if (holder->parent() == group) return;
  holder->SetActive(false);
  group->AddComponent<TrafficGroupLink>()->holder = holder;
}

GameObject* BuildTrafficCar(eng::Scene& s, const driving::TrafficCar& t,
                            const driving::CarCatalog& cars, GameObject* group) {
  // Checked before the index is used and before any object is created, so an unknown car leaves
  // nothing half built.
  if (!cars.Has(t.car)) return nullptr;  // the loader refuses such a file
  const driving::CarEntry& e = cars.cars[static_cast<size_t>(t.car)];
  const driving::CarHandling& h = e.handling;
  GameObject* car = s.CreateObject(t.name, group);
  car->tag = "TrafficCar";
  const glm::vec3 body = V(h.bodySize), center = V(h.bodyCenter);
  auto* solid = car->AddComponent<eng::BoxCollider>();
  solid->size = body;
  solid->center = center;
  // What the car sees round it: the wheels stop while the player, a pedestrian or another
  // traffic car is this close.
  GameObject* detector = s.CreateObject("Detector", car);
  detector->tag = "TrafficCar";
  auto* trig = detector->AddComponent<eng::BoxCollider>();
  trig->isTrigger = true;
  // The margin is split between opposite sides: a 2 x 1.5 x 4 body gives a 3 x 1.7 x 6 trigger,
  // reaching 0.5 past each side, 0.1 above and below, and 1 past each end.
  trig->size = body + glm::vec3(1.0f, 0.2f, 2.0f);
  trig->center = center;
  Look(s, car, "Body", eng::Shape::Kind::Box, body, center,
       {e.color.r, e.color.g, e.color.b, e.color.a});
  // For a body 1 high the cab is 0.6 high and centred 0.75 above the body's centre, so it spans
  // 0.45 to 1.05 and sinks 0.05 into the body's top at 0.5.
  Look(s, car, "Cab", eng::Shape::Kind::Box, {body.x * 0.85f, body.y * 0.6f, body.z * 0.45f},
       center + glm::vec3(0, body.y * 0.75f, body.z * 0.1f), {0.2f, 0.24f, 0.3f, 1});
  auto* manager = car->AddComponent<driving::AICarsManager>();
  const float hx = h.track * 0.5f, hz = h.wheelbase * 0.5f;
  // The order must match kWheelNames, since one index picks both name and position. A track of 1.6
  // and a wheelbase of 2.6 put the wheels at x ±0.8 and z ±1.3.
  const glm::vec3 wheelAt[4] = {
      {-hx, h.wheelY, hz}, {hx, h.wheelY, hz}, {-hx, h.wheelY, -hz}, {hx, h.wheelY, -hz}};
  for (int i = 0; i < 4; ++i) {
    GameObject* w = s.CreateObject(platform::CarController::kWheelNames[i], car);
    w->transform.localPosition = wheelAt[i];
    // The drawn tyre lies on its side: its axle is the wheel's X axis, which it spins about.
    GameObject* tyre = s.CreateObject("Tyre", w);
    tyre->transform.SetLocalEulerAngles({0, 0, 90});
    auto* sh = tyre->AddComponent<eng::Shape>();
    sh->kind = eng::Shape::Kind::Cylinder;
    sh->size = {h.wheelRadius * 2.0f, 0.25f, h.wheelRadius * 2.0f};
    sh->color = {0.08f, 0.08f, 0.09f, 1};
    // The spin sits on the wheel and not on the tyre, so it leaves the tyre's 90 degree tilt
    // alone.
    auto* spin = w->AddComponent<driving::TyreRotation>();
    spin->rotationSpeed = t.tyreSpeed;
    spin->SetEnabled(false);
    manager->carTyres.push_back(spin);
  }
  DressTrafficCar(s, e.name, car);  // its model over the boxes, when the file loads
  auto* rb = car->AddComponent<eng::Rigidbody>();
  // The path animator moves the car, so forces and gravity must not.
  rb->isKinematic = true;
  rb->useGravity = false;
  rb->mass = h.mass;
  auto* path = car->AddComponent<platform::SplinePathAnimator>();
  std::vector<glm::vec3> points;
  for (const auto& p : t.path) points.push_back(V(p));
  path->SetPath(std::move(points));
  path->SetEnabled(false);
  manager->carModel = path;

  // The ignition zone stays where it is authored while the car drives off.
  GameObject* zone = s.CreateObject(t.name + "_Zone", group);
  zone->transform.SetPosition(V(t.zone.position));
  zone->transform.SetEulerAngles({0, t.zone.heading, 0});
  auto* zc = zone->AddComponent<eng::BoxCollider>();
  zc->isTrigger = true;
  zc->size = V(t.zone.size);
  // Raised by half its height so the box stands on the authored position: a height of 3 spans 0 to
  // 3 above it.
  zc->center = {0, t.zone.size.y * 0.5f, 0};
  auto* ignition = zone->AddComponent<driving::IgnitionTriggerAI>();
  ignition->refAICar = path;
  ignition->refAICarsManager = manager;
  // Drive speed and tyreSpeed are separate authored values; changing one does not adjust the
  // other.
  ignition->speed = t.speed;
  return car;
}

GameObject* BuildTestDriveMode(eng::Scene& s, const driving::ModeLevels& mode,
                               const driving::CarCatalog& cars, driving::UIManager* hud,
                               platform::FollowCamera* cam, const VehicleMaker& makeVehicle) {
  GameObject* root = s.CreateObject(driving::ModeRootName(mode.root));
  GameObject* vehicles = s.CreateObject("Vehicles", root);
  GameObject* spawn = s.CreateObject("SpawnVehicle", root);
  spawn->transform.SetPosition(V(mode.SpawnVehicle.position) + glm::vec3(0, 0.1f, 0));
  spawn->transform.SetEulerAngles({0, mode.SpawnVehicle.heading, 0});
  GameObject* go = s.CreateObject("TestDriveStatus", root);
  auto* td = go->AddComponent<driving::TestDriveStatus>();
  for (int idx : mode.AllVehicle) {
    // Unknown cars are skipped, so positions in Selected_Car can differ from those in AllVehicle:
    // with 0, 99, 2 and no car 99, car 2 lands at position 1.
    if (!cars.Has(idx)) continue;
    const auto& e = cars.cars[static_cast<size_t>(idx)];
    td->Selected_Car.push_back(makeVehicle(e, e.name, vehicles));
  }
  td->SpawnVehicle = spawn;
  td->VehicleCamera = cam;
  if (GameObject* canvas = hud ? hud->gameObject() : nullptr) {
    td->Timer = eng::FindWidget(canvas, "gamePlayTimer");
    td->HealthBar = eng::FindWidget(canvas, "HealthBar");
    td->Pause = eng::FindWidget(canvas, "Pause");
    td->CameraChanger = eng::FindWidget(canvas, "Camera");
    td->TopAreaFboss = eng::FindWidget(canvas, "TopAreaFboss");
  }
  std::string error;
  auto layout = eng::LoadUiLayout("gameplay_test_drive", &error);
  if (layout) error = layout->Require({"Return_Btn", "TimeUpText"});
  // Covers both a layout that did not load and one lacking a required widget. The mode is still
  // built, but Return_Btn and TimeUpText are not assigned.
  if (!layout || !error.empty()) {
    eng::Log::Warn("[TestDriveStatus] the test drive's HUD is off: {}", error);
    eng::BuildLayoutErrorPanel(nullptr, error, 13);
  } else {
    GameObject* ui = layout->Build(nullptr);
    td->Return_Btn = eng::FindWidget(ui, "Return_Btn");
    td->TimeUpText = eng::FindWidget<eng::Text>(ui, "TimeUpText");
    // The handler runs later, on a click, so it holds a Ref and does nothing if the HUD is gone or
    // was null.
    eng::Ref<driving::UIManager> ref(hud);
    eng::OpBinder ops(layout->file());
    ops.Bind("ReturnToVS", [ref] {
      if (auto* h = ref.get()) h->ReturnToVS();
    });
    ops.Apply(ui);
  }
  root->SetActive(false);
  return root;
}

}  // namespace scenes
