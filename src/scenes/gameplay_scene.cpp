// The driving gameplay scenes: 7 "GamePlay" (crane, pro-plaza and plaza levels, the test drive
// and boss roots), 8 "Classic" and 9 "parking levels". Each reads its level file
// (driving::LevelFilePathFor) and builds from the records: the static world, one mode root per
// mode with its GameManager and level groups (vehicles, start points, check points, bays, crane
// machines, obstacles), the follow camera and the HUD (content/ui/gameplay_hud.json). A refused
// level file shows an error panel that names the file and its first problems; the game goes on.

#include <glm/glm.hpp>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driving/assign_target.h"
#include "driving/camera_settings.h"
#include "driving/car_inputs.h"
#include "driving/check_point_manager.h"
#include "driving/change_arrow_pos.h"
#include "driving/direction_arrow.h"
#include "driving/game_manager.h"
#include "driving/level_source.h"
#include "driving/model/car_catalog.h"
#include "driving/minimap_target_assign.h"
#include "driving/model/level_file.h"
#include "driving/parking.h"
#include "driving/player_collision.h"
#include "driving/truck_cam_change.h"
#include "driving/ui_manager.h"
#include "driving/vending_machine.h"
#include "frontend/vehicle_selection.h"
#include "engine/animator.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "platform/follow_camera.h"
#include "platform/minimap.h"
#include "platform/vehicle_kit.h"
#include "scenes/boss_scene.h"
#include "scenes/gameplay_rewards.h"
#include "scenes/gameplay_traffic.h"
#include "scenes/prop_look.h"
#include "scenes/particle_effects.h"
#include "scenes/rate_us_panel.h"
#include "scenes/scene_list.h"
#include "scenes/vehicle_look.h"
#include "state/selection.h"

namespace {

using driving::LevelFile;
using eng::GameObject;

glm::vec3 V(const driving::Vec3& v) {
  return {v.x, v.y, v.z};
}
glm::vec4 C(const driving::Color& c) {
  return {c.r, c.g, c.b, c.a};
}

// Switches the right mode root on when the scene opens (the roots are built inactive).
class ActivateModes : public eng::Behaviour {
 public:
  eng::Ref<GameObject> CraneMode, ProPlazaMode, PlazaMode, TestDriveMode, BossMode;
  eng::Ref<GameObject> single;  // scenes 8 and 9: their one root

 protected:
  void Awake() override {
    auto set = [](const eng::Ref<GameObject>& r, bool on) {
      if (GameObject* g = r.get()) g->SetActive(on);
    };
    if (single.get()) {
      set(single, true);
      return;
    }
    if (eng::PlayerPrefs::GetInt("bossMode") == 1) {
      set(BossMode, true);
      set(ProPlazaMode, false), set(CraneMode, false), set(PlazaMode, false),
          set(TestDriveMode, false);
    } else if (eng::PlayerPrefs::GetInt("CarTestDrive") == 1) {
      set(TestDriveMode, true);
      set(ProPlazaMode, false), set(CraneMode, false), set(PlazaMode, false), set(BossMode, false);
      eng::PlayerPrefs::SetInt("CarTestDrive", 0);
    } else if (ModeSelection::isCraneMode) {
      set(CraneMode, true), set(ProPlazaMode, false), set(PlazaMode, false), set(BossMode, false);
    } else if (ModeSelection::isProPlazaMode) {
      set(ProPlazaMode, true), set(PlazaMode, false), set(CraneMode, false), set(BossMode, false);
    } else if (ModeSelection::isPlazaMode) {
      set(PlazaMode, true), set(ProPlazaMode, false), set(CraneMode, false), set(BossMode, false);
    }
  }
};

// The light of a level: the sun (or the moon), the sky's colours and the lamps, from its time of
// day, set when the level's group opens. By night the player's headlights are on.
class LevelLight : public eng::Behaviour {
 public:
  driving::TimeOfDay timeOfDay = driving::TimeOfDay::Day;
  eng::Ref<eng::Light> sun;
  std::vector<eng::Ref<eng::Camera>> cameras;

 protected:
  void OnEnable() override {
    struct Look {
      glm::vec3 direction, color;
      float ambient;
      glm::vec3 ambientColor;
      float lampGlow;
      glm::vec4 horizon, top;
    };
    static constexpr glm::vec3 kNight = SkyBoxHandler::kNightAmbient;
    static const Look looks[] = {
        {{-0.45f, -0.85f, -0.3f},
         {1.0f, 0.97f, 0.9f},
         0.36f,
         {1.0f, 1.0f, 1.0f},
         1.0f,
         {0.66f, 0.78f, 0.9f, 1},
         {0.2f, 0.42f, 0.82f, 1}},
        {{-0.75f, -0.3f, 0.6f},
         {1.0f, 0.6f, 0.34f},
         0.3f,
         {0.8f, 0.7f, 0.85f},
         1.4f,
         {0.98f, 0.62f, 0.42f, 1},
         {0.2f, 0.22f, 0.45f, 1}},
        // The night's ambient colour lights the scene at its mean strength.
        {{0.3f, -0.9f, 0.4f},
         kNight,
         (kNight.x + kNight.y + kNight.z) / 3.0f,
         kNight,
         1.8f,
         {0.06f, 0.08f, 0.16f, 1},
         {0.01f, 0.015f, 0.05f, 1}},
    };
    const Look& l = looks[static_cast<int>(timeOfDay)];
    if (eng::Light* s = sun.get()) {
      s->direction = l.direction, s->color = l.color, s->ambient = l.ambient;
      s->ambientColor = l.ambientColor, s->lampGlow = l.lampGlow;
    }
    for (auto& c : cameras)
      if (eng::Camera* cam = c.get()) cam->clearColor = l.horizon, cam->skyTop = l.top;
    lit_ = nullptr;
  }
  void Update() override {
    if (timeOfDay == driving::TimeOfDay::Day) return;
    platform::CarController* car = platform::CarController::Current();
    if (car && car != lit_) {
      car->SetLights(true);
      lit_ = car;
    }
  }

 private:
  const platform::CarController* lit_ = nullptr;
};

// Places an object at a base position (y 0 stands on the ground) with its shape's centre
// half its height up.
GameObject* MakeProp(eng::Scene& s, const driving::Prop& p, GameObject* parent) {
  GameObject* g = s.CreateObject(p.name.empty() ? "Prop" : p.name, parent);
  if (!p.tag.empty()) g->tag = p.tag;
  g->transform.SetPosition(V(p.position));
  g->transform.SetEulerAngles(V(p.rotation));
  const glm::vec4 color = C(driving::PropColor(p));
  glm::vec3 size = V(p.size);
  std::vector<glm::vec3> verts;
  std::vector<int> idx = p.indices;
  for (auto& v : p.vertices) verts.push_back(V(v));
  if (p.shape == driving::Shape::Ramp) {
    // A wedge rising along +Z from 0 to size.y.
    const float hx = size.x / 2, hz = size.z / 2, h = size.y;
    verts = {{-hx, 0, -hz}, {hx, 0, -hz}, {hx, 0, hz}, {-hx, 0, hz}, {-hx, h, hz}, {hx, h, hz}};
    idx = {0, 1, 2, 0, 2, 3, 0, 5, 1, 0, 4, 5, 3, 2, 5, 3, 5, 4, 0, 3, 4, 1, 5, 2};
  }
  // What is drawn: the shape (a mesh and a ramp draw as their bounds, a plane flat).
  GameObject* look = s.CreateObject("Look", g);
  auto* shape = look->AddComponent<eng::Shape>();
  shape->color = color;
  if (const driving::Material* mat = driving::PropMaterial(p)) {
    shape->roughness = mat->roughness;
    if (mat->lamp) shape->emission = glm::vec3(color) * 0.8f;
  }
  glm::vec3 lo(0.0f), hi(0.0f);
  if (!verts.empty()) {
    lo = hi = verts[0];
    for (auto& v : verts) lo = glm::min(lo, v), hi = glm::max(hi, v);
  }
  switch (p.shape) {
    case driving::Shape::Box:
      shape->kind = eng::Shape::Kind::Box;
      shape->size = size;
      look->transform.localPosition = {0, size.y / 2, 0};
      break;
    case driving::Shape::Cylinder:
      shape->kind = eng::Shape::Kind::Cylinder;
      shape->size = size;
      look->transform.localPosition = {0, size.y / 2, 0};
      break;
    case driving::Shape::Plane:
      shape->kind = eng::Shape::Kind::Plane;
      shape->size = {size.x, 0, size.z};
      // A long strip of asphalt is a road: it carries its lane lines.
      if (p.material == "asphalt" && std::max(size.x, size.z) > 3.0f * std::min(size.x, size.z) &&
          std::min(size.x, size.z) >= 6.0f)
        shape->paint = eng::Shape::Paint::Lanes;
      break;
    case driving::Shape::Ramp:
    case driving::Shape::Mesh:
      shape->kind = eng::Shape::Kind::Box;
      shape->size = glm::max(hi - lo, glm::vec3(0.02f));
      look->transform.localPosition = (lo + hi) * 0.5f;
      break;
  }
  const bool meshShaped = p.shape == driving::Shape::Mesh || p.shape == driving::Shape::Ramp;
  // Its model, where it has one, in the shape's box (a cylinder's is as deep as it is wide).
  if (!p.model.empty() && p.shape != driving::Shape::Plane) {
    const glm::vec3 half(size.x / 2, 0,
                         (p.shape == driving::Shape::Cylinder ? size.x : size.z) / 2);
    if (meshShaped)
      scenes::DressProp(s, p, g, look, lo, hi);
    else
      scenes::DressProp(s, p, g, look, -half, half + glm::vec3(0, size.y, 0));
  }
  switch (p.collider) {
    case driving::ColliderKind::None:
      break;
    case driving::ColliderKind::Mesh: {
      auto* mc = g->AddComponent<eng::MeshCollider>();
      mc->vertices = verts;
      mc->indices = idx;
      break;
    }
    case driving::ColliderKind::Box:
    case driving::ColliderKind::Trigger: {
      if (meshShaped && p.collider == driving::ColliderKind::Box) {
        auto* mc = g->AddComponent<eng::MeshCollider>();
        mc->vertices = verts;
        mc->indices = idx;
        break;
      }
      auto* bc = g->AddComponent<eng::BoxCollider>();
      bc->isTrigger = p.collider == driving::ColliderKind::Trigger;
      if (meshShaped) {
        bc->size = glm::max(hi - lo, glm::vec3(0.02f));
        bc->center = (lo + hi) * 0.5f;
      } else {
        // A plane stands for the ground: a slab a metre thick below its surface, so that
        // nothing falls through it.
        bc->size = {size.x, p.shape == driving::Shape::Plane ? 1.0f : size.y, size.z};
        bc->center = {0, p.shape == driving::Shape::Plane ? -0.5f : size.y / 2, 0};
      }
      break;
    }
  }
  return g;
}

GameObject* MakeMarker(eng::Scene& s, const std::string& name, GameObject* parent, glm::vec3 pos,
                       float heading, glm::vec3 size, glm::vec4 color, bool trigger) {
  GameObject* g = s.CreateObject(name, parent);
  g->transform.SetPosition(pos);
  g->transform.SetEulerAngles({0, heading, 0});
  GameObject* look = s.CreateObject("Look", g);
  auto* sh = look->AddComponent<eng::Shape>();
  sh->kind = eng::Shape::Kind::Box;
  sh->size = {size.x, 0.04f, size.z};
  sh->color = color;
  sh->emissive = true;
  look->transform.localPosition = {0, 0.03f, 0};
  if (trigger) {
    auto* bc = g->AddComponent<eng::BoxCollider>();
    bc->isTrigger = true;
    bc->size = size;
    bc->center = {0, size.y / 2, 0};
  }
  return g;
}

platform::CarConfig ConfigFrom(const driving::CarHandling& h) {
  platform::CarConfig c;
  c.mass = h.mass, c.motorForce = h.motorForce, c.brakeForce = h.brakeForce;
  c.handbrakeForce = h.handbrakeForce, c.idleBrakeForce = h.idleBrakeForce;
  c.maxReverseSpeed = h.maxReverseSpeed, c.steerAngle = h.steerAngle, c.steerSpeed = h.steerSpeed;
  c.highSpeedSteer = h.highSpeedSteer;
  c.drive = h.drive == driving::DriveLayout::Front ? platform::DriveWheels::Front
            : h.drive == driving::DriveLayout::All ? platform::DriveWheels::All
                                                   : platform::DriveWheels::Rear;
  c.wheelbase = h.wheelbase, c.track = h.track, c.wheelRadius = h.wheelRadius, c.wheelY = h.wheelY;
  c.suspensionRestLength = h.suspensionRestLength, c.suspensionStiffness = h.suspensionStiffness;
  c.suspensionCompression = h.suspensionCompression;
  c.suspensionRelaxation = h.suspensionRelaxation, c.suspensionTravel = h.suspensionTravel;
  c.tyreGrip = h.tyreGrip, c.rollInfluence = h.rollInfluence;
  c.centerOfMass = V(h.centerOfMass), c.bodySize = V(h.bodySize), c.bodyCenter = V(h.bodyCenter);
  c.truckMassScale = h.truckMassScale, c.truckMaxSpeed = h.truckMaxSpeed;
  return c;
}

// A vehicle from its catalogue entry: body, cab (a truck's camera target is its child at
// count - 2), the controller and its camera configuration. Hidden until a task drives it.
GameObject* MakeVehicle(eng::Scene& s, const driving::CarEntry& e, const std::string& name,
                        GameObject* parent, glm::vec3 pos, float heading,
                        platform::FollowCamera* cam = nullptr) {
  GameObject* g = s.CreateObject(name, parent);
  g->tag = "Player";
  g->transform.SetPosition(pos);
  g->transform.SetEulerAngles({0, heading, 0});
  const glm::vec3 body = V(e.handling.bodySize);
  // The solid colliders, first among the children (a truck's camera target stays at count - 2):
  // the front three quarters tagged "Player" (check points and bays see it), the rear quarter
  // tagged "backCollider" (what a reverse bay accepts). Together they are the body's box.
  const glm::vec3 bodyCenter = V(e.handling.bodyCenter);
  const float rear = body.z * 0.25f;
  GameObject* front = s.CreateObject("Collider", g);
  front->tag = "Player";
  auto* fc = front->AddComponent<eng::BoxCollider>();
  fc->size = {body.x, body.y, body.z - rear};
  fc->center = bodyCenter + glm::vec3(0, 0, rear * 0.5f);
  GameObject* back = s.CreateObject("BackCollider", g);
  back->tag = "backCollider";
  auto* bc = back->AddComponent<eng::BoxCollider>();
  bc->size = {body.x, body.y, rear};
  bc->center = bodyCenter + glm::vec3(0, 0, (rear - body.z) * 0.5f);
  GameObject* b = s.CreateObject("Body", g);
  b->transform.localPosition = V(e.handling.bodyCenter);
  auto* sh = b->AddComponent<eng::Shape>();
  sh->kind = eng::Shape::Kind::Box;
  sh->size = body;
  sh->color = C(e.color);
  GameObject* cab = s.CreateObject("Cab", g);
  cab->transform.localPosition =
      V(e.handling.bodyCenter) + glm::vec3(0, body.y * 0.75f, body.z * 0.1f);
  auto* csh = cab->AddComponent<eng::Shape>();
  csh->kind = eng::Shape::Kind::Box;
  csh->size = {body.x * 0.85f, body.y * 0.6f, body.z * 0.45f};
  csh->color = {0.2f, 0.24f, 0.3f, 1};
  s.CreateObject("CameraPoint", g)->transform.localPosition = {0, 1.5f, 0};
  auto* rb = g->AddComponent<eng::Rigidbody>();
  rb->mass = e.handling.mass;
  auto* car = g->AddComponent<platform::CarController>();
  car->config = ConfigFrom(e.handling);
  car->maxSpeed = e.topSpeed;
  car->vehicleType = e.type == driving::CarType::Truck ? platform::VehicleType::Truck
                     : e.type == driving::CarType::ParkingTruck
                         ? platform::VehicleType::ParkingTruck
                     : e.type == driving::CarType::CraneTruck ? platform::VehicleType::CraneTruck
                                                              : platform::VehicleType::Car;
  auto* cfg = g->AddComponent<platform::CarCameraConfig>();
  cfg->isTruck = e.type != driving::CarType::Car;
  // Drawn as its model when the model file loads; the boxes above stand in otherwise.
  scenes::DressVehicle(s, e.name, b, cab, *car, *cfg);
  // The headlights light the road ahead while they are on.
  if (GameObject* lamps = car->headLights.get()) {
    GameObject* beam = s.CreateObject("HeadBeam", lamps);
    beam->transform.SetPosition(
        g->transform.TransformPoint({0, body.y * 0.7f, bodyCenter.z + body.z * 0.5f}));
    beam->transform.SetRotation(g->transform.rotation() *
                                glm::quat(glm::radians(glm::vec3(9.0f, 0.0f, 0.0f))));
    auto* spot = beam->AddComponent<eng::SpotLight>();
    spot->intensity = 4.0f;
    spot->range = 32.0f;
    spot->angle = 32.0f;
  }
  g->AddComponent<driving::PlayerCollision>();
  scenes::AddVehicleEffects(g, cam);
  // The guidance arrow floats over the roof and turns to the next bay; hidden until a mode
  // with arrows drives the vehicle.
  GameObject* arrow = s.CreateObject("GuidanceArrow", g);
  arrow->transform.localPosition =
      V(e.handling.bodyCenter) + glm::vec3(0, body.y * 0.5f + body.y * 0.6f + 0.35f, 0);
  GameObject* arrowBody = s.CreateObject("ArrowBody", arrow);
  arrowBody->transform.localPosition = {0, 0, 0.4f};
  auto* ash = arrowBody->AddComponent<eng::Shape>();
  ash->kind = eng::Shape::Kind::Box;
  ash->size = {0.5f, 0.3f, 1.6f};
  ash->color = {1.0f, 0.84f, 0.1f, 1};
  ash->emissive = true;
  GameObject* tipObj = s.CreateObject("ArrowTip", arrowBody);
  tipObj->transform.localPosition = {0, 0, 0.9f};
  tipObj->transform.SetLocalEulerAngles({0, 45, 0});
  auto* tip = tipObj->AddComponent<eng::Shape>();
  tip->kind = eng::Shape::Kind::Box;
  tip->size = {0.8f, 0.3f, 0.8f};
  tip->color = ash->color;
  tip->emissive = true;
  auto* dir = arrow->AddComponent<driving::DirectionArrow>();
  dir->meshBody = arrowBody;
  arrowBody->SetActive(false);
  cfg->arrowObject = arrow;
  // A car's camera button steps the follow camera through three angles: behind the car, low and
  // looking ahead from over its bonnet, and further back. Trucks keep their own camera. (The
  // button reaches the angles of the car that woke last: the one a task drives.)
  if (e.type == driving::CarType::Car) {
    auto* angles = g->AddComponent<driving::CameraSettings>();
    angles->controller = cam;
    angles->distance = platform::FollowCamera::kDefaultDistance;
    angles->height = platform::FollowCamera::kDefaultHeight;
    GameObject* ahead = s.CreateObject("CamAhead", g);
    ahead->transform.localPosition = {0, 0.6f, body.z * 0.5f + 5.0f};
    GameObject* far = s.CreateObject("CamFar", g);
    far->transform.localPosition = {0, 0.3f, -body.z * 0.5f - 2.0f};
    angles->camAngles = {g, ahead, far};
  }
  g->SetActive(false);
  return g;
}

// The machine: child 0 the body (mesh collider, off until its task), 1 the object with the
// VendingMachine, 2 the task marker (child count - 4), 3 the segment, 4 the target, 5 the
// fixed camera.
void MakeMachine(eng::Scene& s, const driving::CraneMachine& m, GameObject* group,
                 std::map<std::string, GameObject*>& names) {
  GameObject* root = s.CreateObject(m.name, group);
  root->transform.SetPosition(V(m.position));
  root->transform.SetEulerAngles({0, m.heading, 0});
  GameObject* body = s.CreateObject("Body", root);
  auto* sh = body->AddComponent<eng::Shape>();
  sh->kind = eng::Shape::Kind::Box;
  sh->size = V(m.size);
  sh->color = C(m.color);
  body->transform.localPosition = {0, m.size.y / 2, 0};
  auto* mc = body->AddComponent<eng::MeshCollider>();
  const glm::vec3 h = V(m.size) * 0.5f;
  for (int i = 0; i < 8; ++i)
    mc->vertices.push_back({i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z});
  mc->indices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                 2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
  mc->SetEnabled(false);
  GameObject* vo = s.CreateObject(m.vendingObject, root);
  GameObject* marker =
      MakeMarker(s, m.name + "_TaskMarker", root, V(m.distObject.position) * glm::vec3(1, 0, 1), 0,
                 {3, 1, 3}, {1, 0.82f, 0.1f, 1}, false);
  marker->SetActive(false);
  GameObject* seg = s.CreateObject(m.segment.name, root);
  seg->transform.SetPosition(V(m.segment.position));
  auto* ssh = seg->AddComponent<eng::Shape>();
  ssh->kind = eng::Shape::Kind::Box;
  ssh->size = V(m.segment.size);
  ssh->color = {0.9f, 0.3f, 0.1f, 1};
  GameObject* target = s.CreateObject(m.distObject.name, root);
  target->transform.SetPosition(V(m.distObject.position));
  GameObject* cam = s.CreateObject(m.fixedCam.name, root);
  cam->transform.SetPosition(V(m.fixedCam.position));
  cam->transform.LookAt(V(m.fixedCam.lookAt));
  scenes::DressCraneMachine(s, m, root, body, seg);

  // The clip: from min to max metres along the axis, the rest pose at 0, at `speed` m/s when
  // the multiplier is 1.
  auto* anim = root->AddComponent<eng::Animator>();
  const glm::vec3 rest = seg->transform.localPosition;
  glm::vec3 axisWorld = V(m.motion.axis);
  const float len = glm::length(axisWorld);
  axisWorld = len > 0 ? axisWorld / len : glm::vec3(0, 0, 1);
  const glm::vec3 axis =
      root->transform.InverseTransformPoint(root->transform.position() + axisWorld);
  const float spd = m.motion.speed > 0 ? m.motion.speed : 1.0f;
  const float span = std::max(m.motion.max - m.motion.min, 0.001f);
  eng::Animator::Clip clip =
      eng::Animator::Between("segment", {0, rest + axis * m.motion.min, {}},
                             {0, rest + axis * m.motion.max, {}}, span / spd);
  clip.target = seg;
  clip.parameter = "multiplier";
  clip.playhead = std::clamp(-m.motion.min / spd, 0.0f, span / spd);
  anim->AddClip(std::move(clip));
  anim->SetEnabled(false);

  auto* vm = vo->AddComponent<driving::VendingMachine>();
  vm->distObject = target;
  vm->segment = seg;
  vm->animator = anim;
  vm->SetEnabled(false);
  names[m.name] = root;
  names[m.vendingObject] = vo;
  names[m.segment.name] = seg;
  names[m.distObject.name] = target;
  names[m.fixedCam.name] = cam;
}

// The cameras and the HUD's view and minimap objects the mode roots share.
struct SceneViews {
  platform::FollowCamera* cam = nullptr;
  eng::Camera* carCamera = nullptr;
  eng::Camera* craneCamera = nullptr;
  GameObject* gamePlayRender = nullptr;
  GameObject* craneGamePlayRender = nullptr;
  GameObject* minimapObject = nullptr;
  platform::Minimap* minimap = nullptr;
  GameObject* camButtonCars = nullptr;
  eng::Light* sun = nullptr;
};

GameObject* BuildMode(eng::Scene& s, const driving::ModeLevels& mode,
                      const driving::CarCatalog& cars,
                      const std::map<std::string, GameObject*>& world, const SceneViews& views) {
  platform::FollowCamera* cam = views.cam;
  eng::Camera* carCamera = views.carCamera;
  GameObject* root = s.CreateObject(driving::ModeRootName(mode.root));
  const bool boss = mode.root == driving::ModeRoot::BossMode;
  GameObject* gmGo = s.CreateObject(boss ? "BossModeManager" : "GameManager", root);
  // A boss root's records are gathered on a holder that never runs, then handed to its manager.
  GameObject* holder = gmGo;
  if (boss) {
    holder = s.CreateObject("BossRecords");
    holder->SetActive(false);
  }
  auto* gm = holder->AddComponent<driving::GameManager>();
  gm->useCheckpoints = mode.useCheckpoints;
  gm->currentSelectedCar = mode.currentSelectedCar;
  gm->VehicleCamera = cam;
  gm->_modeName = driving::ModeRootName(mode.root);
  // The player cars and the mode's own vehicles, hidden until chosen.
  GameObject* vehicles = s.CreateObject("Vehicles", root);
  std::map<std::string, GameObject*> shared = world;
  GameObject* trafficSpawner = scenes::BuildTrafficSpawner(s, root);
  gm->TrafficSpawner_City = trafficSpawner;
  for (int idx : mode.AllVehicle) {
    if (!cars.Has(idx)) continue;
    const auto& e = cars.cars[static_cast<size_t>(idx)];
    GameObject* v = MakeVehicle(s, e, e.name, vehicles, {0, 0.1f, 0}, 0, cam);
    gm->AllVehicle.push_back(v);
    shared[e.name] = v;
  }
  for (const auto& lg : mode.levels) {
    GameObject* group = s.CreateObject(lg.name.empty() ? "Level" : lg.name, gmGo);
    // The level's light, set when its group opens.
    group->AddComponent<LevelStuff>()->isNight = lg.timeOfDay == driving::TimeOfDay::Night;
    auto* light = group->AddComponent<LevelLight>();
    light->timeOfDay = lg.timeOfDay;
    light->sun = views.sun;
    light->cameras = {views.carCamera, views.craneCamera};
    std::map<std::string, GameObject*> names = shared;
    for (const auto& pv : lg.vehicles)
      if (cars.Has(pv.car)) {
        const auto& e = cars.cars[static_cast<size_t>(pv.car)];
        names[pv.name.empty() ? e.name : pv.name] =
            MakeVehicle(s, e, pv.name.empty() ? e.name : pv.name, group,
                        V(pv.position) + glm::vec3(0, 0.1f, 0), pv.heading, cam);
      }
    for (const auto& sp : lg.startPoints) {
      GameObject* g = s.CreateObject(sp.name, group);
      g->transform.SetPosition(V(sp.position) + glm::vec3(0, 0.1f, 0));
      g->transform.SetEulerAngles({0, sp.heading, 0});
      names[sp.name] = g;
    }
    // A chain's run starts when its task enables the manager; its points are hidden until
    // the run shows them, one at a time.
    for (const auto& chain : lg.checkPoints) {
      GameObject* c = s.CreateObject(chain.name, group);
      int n = 0;
      for (const auto& cp : chain.points) {
        GameObject* p = MakeMarker(s, "CheckPoint_" + std::to_string(n++), c, V(cp.position),
                                   cp.heading, V(cp.size), {0.1f, 0.8f, 1.0f, 0.8f}, true);
        p->tag = "CheckPoint";
        p->AddComponent<driving::CheckPoints>();
        p->SetActive(false);
        // On the minimap a check point is a marker while it is out (its chain active).
        auto* mark = p->AddComponent<platform::MinimapItem>();
        mark->color = {0.1f, 0.8f, 1.0f, 1.0f};
        mark->radius = 2.0f;
      }
      c->AddComponent<driving::CheckPointManager>()->SetEnabled(false);
      names[chain.name] = c;
    }
    for (const auto& bay : lg.bays) {
      GameObject* b = MakeMarker(s, bay.name, group, V(bay.position), bay.heading, V(bay.size),
                                 {1, 1, 1, 1}, true);
      // Painted on the ground: white lines on three sides, the entry open (a reverse bay is
      // entered from its front), over a soft green glow.
      if (auto* look = b->child(0)->GetComponent<eng::Shape>()) {
        look->kind = eng::Shape::Kind::Plane;
        look->size = {bay.size.x, 0, bay.size.z};
        look->color = {0.3f, 0.95f, 0.45f, 0.3f};
        look->emissive = false;
        look->paint = eng::Shape::Paint::Bay;
        look->paintOpenFront = bay.kind == driving::BayKind::Reverse;
      }
      b->tag = bay.kind == driving::BayKind::Reverse   ? "ReverseParking"
               : bay.kind == driving::BayKind::PickUp  ? "PickUpParking"
               : bay.kind == driving::BayKind::Segment ? "SegmentParking"
                                                       : "Parking";
      auto* parking = b->AddComponent<driving::Parking>();
      parking->rules.minDist = bay.minDist;
      parking->rules.isReverseParking = bay.kind == driving::BayKind::Reverse;
      parking->rules.vehicleType = bay.kind == driving::BayKind::PickUp ? 1 : 0;
      parking->rules.segmentParking = bay.kind == driving::BayKind::Segment;
      parking->rules.isCheckRotation = bay.kind == driving::BayKind::Segment || bay.checkRotation;
      // In a mode with guidance arrows the car's arrow turns to the bay when it shows.
      b->AddComponent<driving::AssignTarget>();
      // ... and it stands out on the minimap while it is shown.
      b->AddComponent<platform::MinimapItem>()->color = {0.2f, 0.9f, 0.35f, 1.0f};
      b->SetActive(false);
      names[bay.name] = b;
    }
    for (const auto& m : lg.machines) MakeMachine(s, m, group, names);
    for (const auto& o : lg.objects) {
      GameObject* g = MakeProp(s, o, group);
      if (!o.name.empty()) names[o.name] = g;
      // A pedestrian plays its death through its animator's trigger "dead".
      if (o.tag == "human")
        g->AddComponent<driving::AnimatorControl>()->anim = g->AddComponent<eng::Animator>();
    }
    scenes::BuildGroupTraffic(s, lg.traffic, cars, group, trafficSpawner);
    driving::LevelDetailsObjects rec;
    rec.timer = lg.details.timer;
    rec.totalTask = lg.details.totalTask;
    rec.refused = lg.refused;
    auto find = [&names](const std::string& n) -> GameObject* {
      if (n.empty()) return nullptr;
      auto it = names.find(n);
      return it == names.end() ? nullptr : it->second;
    };
    for (const auto& t : lg.details.tasks) {
      driving::GMTaskObjects o;
      o.isVendingObject = t.isVendingObject;
      o.vendingObject = find(t.vendingObject);
      o.segment = find(t.segment);
      o.fixedCam = find(t.fixedCam);
      o.isAttach = t.isAttach;
      o.isActive = t.isActive;
      o.smartCrane = find(t.smartCrane);
      o.vehicleType = static_cast<int>(t.vehicleType);
      o.isVehicle = t.isVehicle;
      o.vehicle = find(t.vehicle);
      o.vehiclePos = find(t.vehiclePos);
      o.checkPointContainer = find(t.checkPointContainer);
      o.isParking = t.isParking;
      o.ParkingObject = find(t.ParkingObject);
      o.objective = t.objective;
      o.ReSpawnPos = find(t.ReSpawnPos);
      rec.tasks.push_back(std::move(o));
    }
    // The level's start object: it hands the controller the point its arrow starts from (the
    // target of its minimap item, the level's first bay, which is not drawn twice).
    eng::GameObject* goal = nullptr;
    for (const auto& t : rec.tasks)
      if (!goal && t.ParkingObject.get()) goal = t.ParkingObject.get();
    GameObject* goalMark = s.CreateObject("LevelGoal", group);
    auto* item = goalMark->AddComponent<platform::MinimapItem>();
    item->target = goal;
    item->SetEnabled(false);
    goalMark->AddComponent<driving::MiniMapTargetAssign>();
    goalMark->AddComponent<driving::ChangeArrowPos>();
    gm->levelDetails.push_back(std::move(rec));
    group->SetActive(false);
    if (!mode.parkingObjectForRef.empty() && !gm->parkingObjectForRef.get())
      gm->parkingObjectForRef = find(mode.parkingObjectForRef);
    // A name among the world's props resolves in every group: take each object once.
    for (const auto& n : mode.vendingMachineDiablePoints)
      if (GameObject* g = find(n)) {
        bool have = false;
        for (auto& r : gm->vendingMachineDiablePoints) have = have || r.get() == g;
        if (!have) gm->vendingMachineDiablePoints.push_back(g);
      }
  }
  if (mode.hasFollowCameraTruck) gm->FollowCameraTruck = cam ? cam->gameObject() : nullptr;
  gm->carCamera = carCamera;
  gm->camButtonCars = views.camButtonCars;
  // A mode with a crane view: its game camera, the two render sets, and the crane truck's
  // camera held at the authored view point.
  if (mode.gameCamera.set && views.craneCamera && views.gamePlayRender &&
      views.craneGamePlayRender) {
    gm->gameCamera = views.craneCamera;
    gm->GamePlayRender = views.gamePlayRender;
    gm->CraneGamePlayRender = views.craneGamePlayRender;
    GameObject* point = s.CreateObject("CraneViewPoint", root);
    point->transform.SetPosition(V(mode.gameCamera.position));
    point->transform.LookAt(V(mode.gameCamera.lookAt));
    auto* tc = s.CreateObject("TruckCamChange", root)->AddComponent<driving::TruckCamChange>();
    tc->defaultCamPos = point;
    tc->VehicleCamera = cam;
    tc->carCamera = carCamera ? carCamera->gameObject() : nullptr;
    tc->gameCamera = views.craneCamera->gameObject();
    tc->CraneGamePlayRender = views.craneGamePlayRender;
    tc->GamePlayRender = views.gamePlayRender;
    gm->truckCamChange = tc;
  }
  if (mode.hasMinimap && views.minimap) {
    gm->Minimap = views.minimapObject;
    gm->miniMap = views.minimap;
    views.minimap->range = std::max(mode.minimapHeight, 10.0f);
  }
  if (boss) {
    scenes::MakeBossManager(mode, *gm, gmGo, cam, carCamera);
    GameObject::Destroy(holder);
  }
  root->SetActive(false);
  return root;
}

// The follow camera's rig carries two cameras on objects of their own: the car view and the
// wider crane view (higher depth, so it renders while its object is on).
platform::FollowCamera* BuildCamera(eng::Scene& s, eng::Camera** carOut, eng::Camera** craneOut) {
  GameObject* cam = s.CreateObject("Main Camera");
  cam->transform.SetPosition({0, 8, -12});
  auto* c = s.CreateObject("CarCamera", cam)->AddComponent<eng::Camera>();
  c->fieldOfView = 55.0f;
  *carOut = c;
  GameObject* craneView = s.CreateObject("CraneCamera", cam);
  auto* crane = craneView->AddComponent<eng::Camera>();
  crane->fieldOfView = 68.0f;
  crane->depth = 1;
  craneView->SetActive(false);
  *craneOut = crane;
  return cam->AddComponent<platform::FollowCamera>();
}

driving::UIManager* BuildHud(const eng::UiLayout& ui) {
  GameObject* canvas = ui.Build(nullptr);
  auto* hud = canvas->AddComponent<driving::UIManager>();
  for (int i = 0; i <= 10; ++i)
    hud->panels.push_back(eng::FindWidget(canvas, "Panel_" + std::to_string(i)));
  hud->gamePlayTimer = eng::FindWidget<eng::Text>(canvas, "gamePlayTimer");
  hud->healthFillImage = eng::FindWidget<eng::Image>(canvas, "healthFillImage");
  hud->messageText = eng::FindWidget(canvas, "messageText");
  hud->craneSlider = eng::FindWidget<eng::Slider>(canvas, "craneSlider");
  hud->craneSliderTutorial = eng::FindWidget(canvas, "craneSliderTutorial");
  hud->carControls = eng::FindWidget(canvas, "CarControls");
  // The car's own controls (pedals, the wheel or the steer buttons, gear, camera, lights) go
  // under the HUD's CarControls, so that a crane task hides them with the rest.
  if (GameObject* holder = hud->carControls.get()) {
    std::string err;
    if (auto controls = eng::LoadUiLayout(driving::CarInputs::kLayout, &err)) {
      auto* inputs = holder->AddComponent<driving::CarInputs>();
      std::string missing = inputs->BindControls(controls->Build(holder));
      if (!missing.empty()) eng::Log::Warn("[UIManager] the car controls have no {}", missing);
    } else {
      eng::BuildLayoutErrorPanel(holder, err);
    }
  }
  hud->policeSirenButton = eng::FindWidget(canvas, "policeSirenButton");
  hud->MinimapCanvas = eng::FindWidget(canvas, "MinimapCanvas");
  hud->RespawnBtn = eng::FindWidget(canvas, "RespawnBtn");
  hud->LaodingScreen = eng::FindWidget(canvas, "LaodingScreen");
  hud->RateUsPanel = eng::FindWidget(canvas, "RateUsPanel");
  hud->ObjectiveText = eng::FindWidget<eng::Text>(canvas, "ObjectiveText");
  hud->TaskObjective = eng::FindWidget<eng::Text>(canvas, "TaskObjective");
  hud->RewardedPanel = eng::FindWidget(canvas, "RewardedPanel");
  hud->NotRewardedVideo = eng::FindWidget(canvas, "NotRewardedVideo");
  hud->StarsHolder = eng::FindWidget(canvas, "Stars");
  for (int i = 0; i < 4; ++i)
    if (GameObject* star = eng::FindWidget(canvas, "Star_" + std::to_string(i)))
      hud->Stars.push_back(star);
  eng::OpBinder ops(ui.file());
  eng::Ref<driving::UIManager> ref(hud);
  ops.BindArg("btnEvent", [ref](const std::string& name) {
    if (auto* h = ref.get()) h->btnEvent(name);
  });
  ops.Bind("LevelEndRestartButton",
           [ref] {
             if (auto* h = ref.get()) h->LevelEndRestartButton();
           })
      .Bind("LevelEndHomeButton", [ref] {
        if (auto* h = ref.get()) h->LevelEndHomeButton();
      });
  for (const std::string& op : driving::UIManager::ButtonOperations())
    ops.Bind(op, [ref, op] {
      if (auto* h = ref.get()) h->CallOp(op);
    });
  ops.Apply(canvas);
  // The rating panel has a layout of its own, built over the rest of the HUD.
  hud->RateUsPanel = scenes::BuildRateUsPanel(canvas);
  scenes::BuildReviveOffer(canvas, hud);
  scenes::BuildBossHud(canvas, hud);
  return hud;
}

std::string ErrorText(const std::string& path, const std::vector<std::string>& errors) {
  std::string msg = "The level file " + path + " was refused:";
  for (size_t i = 0; i < errors.size() && i < 5; ++i) msg += "\n" + errors[i];
  if (errors.size() > 5) msg += "\n... (" + std::to_string(errors.size() - 5) + " more)";
  return msg;
}

void BuildGameplay(eng::Scene& s, int index) {
  GameObject* sun = s.CreateObject("Sun");
  sun->AddComponent<eng::Light>();
  const std::string path = driving::LevelFilePathFor(index);
  driving::CarCatalog cars;
  std::vector<std::string> errors;
  if (!driving::LoadCarCatalog(driving::DefaultCarCatalogPath(), &cars, &errors)) {
    eng::BuildLayoutErrorPanel(nullptr, ErrorText(driving::DefaultCarCatalogPath(), errors));
    return;
  }
  LevelFile file;
  // A damaged level is refused on its own: the other levels of the file still play.
  if (!driving::LoadLevelFileForPlay(path, cars, &file, &errors)) {
    eng::BuildLayoutErrorPanel(nullptr, ErrorText(path, errors));
    return;
  }
  for (const auto& m : file.modes)
    for (size_t i = 0; i < m.levels.size(); ++i)
      if (!m.levels[i].refused.empty()) {
        std::string lines;
        for (const auto& line : m.levels[i].refused) lines += (lines.empty() ? "" : "; ") + line;
        eng::Log::Warn("[GamePlay] {} level group {} refused: {}", driving::ModeRootName(m.root), i,
                       lines);
      }
  std::string error;
  auto layout = eng::LoadUiLayout("gameplay_hud", &error);
  if (layout)
    error = layout->Require({"Panel_0", "Panel_1", "Panel_2", "Panel_3", "Panel_5", "Panel_7",
                             "Panel_8", "Panel_10", "gamePlayTimer", "healthFillImage",
                             "craneSlider", "ObjectiveText", "TaskObjective"});
  if (!layout || !error.empty()) {
    eng::BuildLayoutErrorPanel(nullptr, error);
    return;
  }
  std::map<std::string, GameObject*> world;
  GameObject* worldRoot = s.CreateObject("World");
  for (const auto& p : file.world) {
    GameObject* g = MakeProp(s, p, worldRoot);
    if (!p.name.empty()) world[p.name] = g;
  }
  SceneViews views;
  views.sun = sun->GetComponent<eng::Light>();
  views.cam = BuildCamera(s, &views.carCamera, &views.craneCamera);
  scenes::AddCelebration(s, views.cam->gameObject(), views.carCamera->gameObject());
  driving::UIManager* hud = BuildHud(*layout);
  GameObject* hudCanvas = hud->gameObject();
  views.gamePlayRender = eng::FindWidget(hudCanvas, "GamePlayRender");
  views.camButtonCars = eng::FindWidget(hudCanvas, "Camera");
  views.craneGamePlayRender = eng::FindWidget(hudCanvas, "CraneGamePlayRender");
  if ((views.minimapObject = eng::FindWidget(hudCanvas, "Minimap")))
    views.minimap = views.minimapObject->AddComponent<platform::Minimap>();
  const scenes::RewardStage rewards = scenes::BuildRewardOffers(s, hud, sun);
  platform::FollowCamera* cam = views.cam;
  auto makeVehicle = [&s, cam](const driving::CarEntry& e, const std::string& name,
                               GameObject* parent) {
    return MakeVehicle(s, e, name, parent, {0, 0.1f, 0}, 0, cam);
  };
  auto* switcher = s.CreateObject("ActivateModes")->AddComponent<ActivateModes>();
  for (const auto& m : file.modes) {
    if (m.root == driving::ModeRoot::TestDriveMode) {
      switcher->TestDriveMode = scenes::BuildTestDriveMode(s, m, cars, hud, cam, makeVehicle);
      continue;
    }
    GameObject* root = BuildMode(s, m, cars, world, views);
    scenes::AttachRewardCars(s, m, cars, root, rewards, makeVehicle);
    switch (m.root) {
      case driving::ModeRoot::CraneMode:
        switcher->CraneMode = root;
        break;
      case driving::ModeRoot::ProPlazaMode:
        switcher->ProPlazaMode = root;
        break;
      case driving::ModeRoot::PlazaMode:
        switcher->PlazaMode = root;
        break;
      case driving::ModeRoot::TestDriveMode:
        switcher->TestDriveMode = root;
        break;
      case driving::ModeRoot::BossMode:
        switcher->BossMode = root;
        scenes::SetBossPanelFill(hud, m.fillDuration);
        break;
      case driving::ModeRoot::ClassicMode:
      case driving::ModeRoot::TrickyMode:
        switcher->single = root;
        break;
    }
  }
}

}  // namespace

eng::GameObject* scenes::MakePlayerVehicle(eng::Scene& s, const driving::CarEntry& e,
                                           const std::string& name, eng::GameObject* parent,
                                           glm::vec3 position, float heading) {
  return MakeVehicle(s, e, name, parent, position, heading);
}

void scenes::BuildGamePlay(eng::Scene& scene) {
  BuildGameplay(scene, 7);
}
void scenes::BuildClassic(eng::Scene& scene) {
  BuildGameplay(scene, 8);
}
void scenes::BuildParkingLevels(eng::Scene& scene) {
  BuildGameplay(scene, 9);
}
