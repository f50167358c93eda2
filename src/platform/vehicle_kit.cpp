// The car controller on Bullet's raycast vehicle, and the car's camera configuration.

#include "platform/vehicle_kit.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/fresh_run.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/time.h"

namespace platform {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kKmh = 3.6f;  // km/h per m/s

// The current car. The first car enabled takes the place while it is empty, StartEngine and
// SetCurrent take it over, and OnDisable gives it up.
eng::Ref<CarController> g_current;
eng::FreshRun reset_([] {
  g_current.reset();
  CarCameraConfig::hasArrow = false;
});

btVector3 Bt(const glm::vec3& v) {
  return {v.x, v.y, v.z};
}

// A value that is not finite gives 0, not lo, so a NaN input counts as no input; std::clamp alone
// would pass NaN through. The ranges used with it all contain 0.
float Clamp(float v, float lo, float hi) {
  return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f;
}

// Wheel rays see solid things only, and never the car itself.
class CarRaycaster : public btVehicleRaycaster {
 public:
  CarRaycaster(btCollisionWorld* world, const btCollisionObject* chassis)
      : world_(world), chassis_(chassis) {}

  void* castRay(const btVector3& from, const btVector3& to,
                btVehicleRaycasterResult& result) override {
    struct Callback : btCollisionWorld::ClosestRayResultCallback {
      const btCollisionObject* skip;
      Callback(const btVector3& f, const btVector3& t, const btCollisionObject* s)
          : ClosestRayResultCallback(f, t), skip(s) {}
      bool needsCollision(btBroadphaseProxy* p) const override {
        auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
        // This replaces Bullet's own group and mask test, so collision filters have no say in what
        // the wheels stand on.
        return o != skip && o->hasContactResponse();
      }
    } cb(from, to, chassis_);
    // The default sub-simplex cast is centimetres off on big boxes (a ground slab); GJK is not.
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    world_->rayTest(from, to, cb);
    // A null return tells the vehicle that the wheel hangs in the air; non-null counts as ground
    // under it.
    if (!cb.hasHit()) return nullptr;
    result.m_hitPointInWorld = cb.m_hitPointWorld;
    result.m_hitNormalInWorld = cb.m_hitNormalWorld;
    result.m_hitNormalInWorld.normalize();
    // Bullet gets the suspension length from this. With rest length 0.3 and radius 0.35 the ray is
    // 0.65 long; a fraction of 0.8 is 0.52, less the radius 0.17.
    result.m_distFraction = cb.m_closestHitFraction;
    return const_cast<btCollisionObject*>(cb.m_collisionObject);
  }

 private:
  // Borrowed, as is chassis_: CreateVehicle makes a new raycaster for each body.
  btCollisionWorld* world_;
  const btCollisionObject* chassis_;
};

// The record changed since it was read (bit for bit: a NaN left in it is no change).
bool Changed(const CarConfig& a, const CarConfig& b) {
  // memcmp looks at padding bytes as well. Fields of 4 bytes leave none, so keep new fields to
  // that size, or equal records may compare as changed.
  static_assert(sizeof(CarConfig) % sizeof(float) == 0, "CarConfig holds 4-byte fields only");
  return std::memcmp(&a, &b, sizeof(CarConfig)) != 0;
}

// Bounds of the config values: {min, max}.
struct Range {
  float lo, hi;
};

}  // namespace

bool CarCameraConfig::hasArrow = false;

// ---------------------------------------------------------------- CarConfig

CarConfig CarConfig::Sanitized(std::vector<std::string>* problems) const {
  // Works on a copy, so the caller's config keeps its bad values. A bad value is replaced by the
  // default, not moved to the nearest bound: a tyreGrip of 5000 becomes the default grip, not
  // 1000.
  CarConfig out = *this;
  const CarConfig def;
  auto check = [&](float& v, float d, Range r, const char* name) {
    if (std::isfinite(v) && v >= r.lo && v <= r.hi) return;
    if (problems) {
      problems->push_back(
          fmt::format("{} {} is out of range ({}..{}), using {}", name, v, r.lo, r.hi, d));
    }
    v = d;
  };
  // The minimum stays above 0 because Bullet treats a body of mass 0 as static.
  check(out.mass, def.mass, {1.0f, 100000.0f}, "mass");
  check(out.motorForce, def.motorForce, {0.0f, 1.0e6f}, "motorForce");
  check(out.brakeForce, def.brakeForce, {0.0f, 1.0e6f}, "brakeForce");
  check(out.handbrakeForce, def.handbrakeForce, {0.0f, 1.0e6f}, "handbrakeForce");
  check(out.idleBrakeForce, def.idleBrakeForce, {0.0f, 1.0e6f}, "idleBrakeForce");
  // Kept as a positive number of km/h, although speed() is negative when the car rolls backwards.
  check(out.maxReverseSpeed, def.maxReverseSpeed, {0.0f, CarController::kSpeedLimit},
        "maxReverseSpeed");
  check(out.steerAngle, def.steerAngle, {0.0f, 80.0f}, "steerAngle");
  // In degrees a second. It must stay positive, because FixedUpdate clamps the steering change to
  // -step..step.
  check(out.steerSpeed, def.steerSpeed, {1.0f, 5000.0f}, "steerSpeed");
  // The share of steerAngle left at top speed: 1 keeps all of it, 0 leaves none.
  check(out.highSpeedSteer, def.highSpeedSteer, {0.0f, 1.0f}, "highSpeedSteer");
  check(out.wheelbase, def.wheelbase, {0.2f, 50.0f}, "wheelbase");
  check(out.track, def.track, {0.2f, 20.0f}, "track");
  check(out.wheelRadius, def.wheelRadius, {0.05f, 5.0f}, "wheelRadius");
  check(out.wheelY, def.wheelY, {-10.0f, 10.0f}, "wheelY");
  check(out.suspensionRestLength, def.suspensionRestLength, {0.01f, 5.0f}, "suspensionRestLength");
  check(out.suspensionStiffness, def.suspensionStiffness, {1.0f, 1000.0f}, "suspensionStiffness");
  check(out.suspensionCompression, def.suspensionCompression, {0.0f, 100.0f},
        "suspensionCompression");
  check(out.suspensionRelaxation, def.suspensionRelaxation, {0.0f, 100.0f}, "suspensionRelaxation");
  check(out.suspensionTravel, def.suspensionTravel, {0.01f, 5.0f}, "suspensionTravel");
  check(out.tyreGrip, def.tyreGrip, {0.01f, 1000.0f}, "tyreGrip");
  check(out.rollInfluence, def.rollInfluence, {0.0f, 1.0f}, "rollInfluence");
  check(out.truckMassScale, def.truckMassScale, {0.1f, 100.0f}, "truckMassScale");
  check(out.truckMaxSpeed, def.truckMaxSpeed, {1.0f, CarController::kSpeedLimit}, "truckMaxSpeed");
  check(out.parkingTruckMassScale, def.parkingTruckMassScale, {0.1f, 100.0f},
        "parkingTruckMassScale");
  check(out.parkingTruckMaxSpeed, def.parkingTruckMaxSpeed, {1.0f, CarController::kSpeedLimit},
        "parkingTruckMaxSpeed");
  check(out.craneTruckMassScale, def.craneTruckMassScale, {0.1f, 100.0f}, "craneTruckMassScale");
  check(out.craneTruckMaxSpeed, def.craneTruckMaxSpeed, {1.0f, CarController::kSpeedLimit},
        "craneTruckMaxSpeed");
  // Each axis is checked alone, so one bad part does not reset the other two.
  for (int i = 0; i < 3; ++i) {
    check(out.centerOfMass[i], def.centerOfMass[i], {-50.0f, 50.0f}, "centerOfMass");
    check(out.bodySize[i], def.bodySize[i], {0.05f, 100.0f}, "bodySize");
    check(out.bodyCenter[i], def.bodyCenter[i], {-50.0f, 50.0f}, "bodyCenter");
  }
  // An enum can hold a number that names none of its values. Left in, it would differ from both
  // Rear and Front, and FixedUpdate would drive all four wheels.
  int drive = static_cast<int>(out.drive);
  if (drive < 0 || drive > 2) {
    if (problems)
      problems->push_back(fmt::format("drive {} is not a drive layout, using rear", drive));
    out.drive = DriveWheels::Rear;
  }
  return out;
}

// ---------------------------------------------------------------- CarController

// A handbrake pulled this far locks the rear tyres (for the slide reading).
constexpr float kHandbrakeLock = 0.5f;

struct CarController::Impl {
  // Declared before the vehicle so that it is destroyed after it; the vehicle keeps a bare pointer
  // to it.
  std::unique_ptr<CarRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  // World and chassis are borrowed from the Rigidbody, and both are null while there is no
  // vehicle.
  btDiscreteDynamicsWorld* world = nullptr;
  btRigidBody* chassis = nullptr;
  // Wheel objects and where each wheel centre sits at rest, in the car's frame.
  eng::Ref<eng::GameObject> wheelObj[4];
  glm::vec3 wheelRest[4];
  bool wheelPlaced[4] = {};  // a WheelXX object says where the wheel goes (a model's only follows)
  bool wheelsFound = false;
  // -1 matches no real mass (the smallest is 1 * 0.1), so the next ApplyMass is sure to write.
  float appliedMass = -1.0f;
  glm::vec3 massCom{0.0f};
  // The wheels the last step held with the handbrake (a locked tyre slides, it does not roll):
  // for the slide reading only, the step's forces are Bullet's.
  bool handbrakeLocked[4] = {};
};

CarController::CarController() : impl_(std::make_unique<Impl>()) {}

CarController::~CarController() {
  // The Rigidbody may already be gone, hence the test. If it lives on, it must not call back into
  // a destroyed controller.
  if (eng::Rigidbody* rb = rb_.get()) rb->RemoveListener(this);
  DestroyVehicle();
}

CarController* CarController::Current() {
  return g_current.get();
}
void CarController::SetCurrent(CarController* car) {
  g_current = car;
}

void CarController::Awake() {
  Prepare();
}

void CarController::ApplyConfig() {
  // The raw record is kept for FixedUpdate to compare with. Comparing against the sanitized cfg_
  // instead would find a bad value changed at every step, and rebuild and warn each time.
  applied_ = config;
  std::vector<std::string> problems;
  cfg_ = config.Sanitized(&problems);
  for (auto& p : problems) eng::Log::Warn("[CarController] {}: {}", gameObject()->name, p);
  if (eng::Rigidbody* rb = rb_.get()) rb->SetCenterOfMass(cfg_.centerOfMass);
  impl_->appliedMass = -1.0f;
  ApplyMass();
  // Mounts, tuning and centre of mass are fixed when a vehicle is built, so new values need a new
  // vehicle. Without one, the next CreateVehicle picks them up.
  if (impl_->vehicle) CreateVehicle();
}

// Runs once, from whichever of Awake and OnEnable comes first.
void CarController::Prepare() {
  if (prepared_) return;
  prepared_ = true;
  std::vector<std::string> problems;
  // Needed already for the box below. The problems found here are dropped, because ApplyConfig
  // finds them again and logs them.
  cfg_ = config.Sanitized(&problems);
  auto* rb = GetComponent<eng::Rigidbody>();
  if (!rb) rb = gameObject()->AddComponent<eng::Rigidbody>();
  rb_ = rb;
  bool hasSolid = false;
  for (auto* c : gameObject()->GetComponentsInChildren<eng::Collider>(true))
    if (!c->isTrigger) hasSolid = true;
  // Triggers do not count as solid, so a car that has only those is given a box from the config.
  if (!hasSolid) {
    auto* box = gameObject()->AddComponent<eng::BoxCollider>();
    box->size = cfg_.bodySize;
    box->center = cfg_.bodyCenter;
  }
  rb->sleepThreshold = 0.0f;  // a parked car must answer the throttle at once
  rb->angularDrag = 0.5f;
  ApplyConfig();
}

// Runs at every physics step, so a change of vehicleType or isTruck takes effect while driving;
// isTruck counts only for types without a case here. The mass is written only when the product
// changes: 1500 kg at a scale of 3 writes 4500 once.
void CarController::ApplyMass() {
  eng::Rigidbody* rb = rb_.get();
  if (!rb) return;
  float scale = 1.0f;
  switch (vehicleType) {
    case VehicleType::ParkingTruck:
      scale = cfg_.parkingTruckMassScale;
      break;
    case VehicleType::CraneTruck:
      scale = cfg_.craneTruckMassScale;
      break;
    case VehicleType::Truck:
      scale = cfg_.truckMassScale;
      break;
    default:
      scale = isTruck ? cfg_.truckMassScale : 1.0f;
      break;
  }
  float m = cfg_.mass * scale;
  if (m != impl_->appliedMass) {
    impl_->appliedMass = m;
    rb->mass = m;
  }
}

// Listens only after Prepare has made sure of a Rigidbody. The vehicle itself comes later, through
// OnBodyAdded or the next physics step.
void CarController::OnEnable() {
  Prepare();
  if (eng::Rigidbody* rb = rb_.get()) rb->AddListener(this);
  if (!g_current.get()) g_current = this;
}

void CarController::OnDisable() {
  if (eng::Rigidbody* rb = rb_.get()) rb->RemoveListener(this);
  // A disabled car must leave the world's actions, or Bullet would go on working its wheels.
  DestroyVehicle();
  if (g_current.get() == this) g_current.reset();
}

void CarController::OnBodyAdded(eng::Rigidbody& /*rb*/) {
  CreateVehicle();
}
// The vehicle points at the body, so it goes with it and is built anew for the next one.
void CarController::OnBodyRemoved(eng::Rigidbody& /*rb*/) {
  DestroyVehicle();
}

bool CarController::hasVehicle() const {
  return impl_->vehicle != nullptr;
}

// Builds the vehicle for the body as it is now, taking down the old one first, so it can be called
// again after any change. Without a body or world it leaves none, and OnBodyAdded or FixedUpdate
// tries again later.
void CarController::CreateVehicle() {
  DestroyVehicle();
  eng::Rigidbody* rb = rb_.get();
  if (!rb || !rb->body() || !rb->world()) return;
  Impl& im = *impl_;
  im.world = rb->world()->dynamicsWorld();
  im.chassis = rb->body();
  if (!im.wheelsFound) {
    // Looked up late, so that a scene may add the wheels after the controller; read once,
    // before the kit starts moving them.
    im.wheelsFound = true;
    for (int i = 0; i < 4; ++i) {
      im.wheelObj[i] = gameObject()->FindDeep(kWheelNames[i]);
      if (eng::GameObject* w = im.wheelObj[i].get()) {
        // Held in the car's frame, so it does not matter where the car stands when the wheels are
        // read.
        im.wheelRest[i] = transform().InverseTransformPoint(w->transform.position());
        im.wheelPlaced[i] = true;
      } else {
        im.wheelObj[i] = gameObject()->FindDeep(kModelWheelNames[i]);
      }
    }
  }
  const float halfBase = cfg_.wheelbase * 0.5f, halfTrack = cfg_.track * 0.5f;
  // Wheels 0 and 1 are the front pair; steering, drive and handbrake all rely on this order. A
  // wheelbase of 2.6 and a track of 1.6 put wheel 0 at (-0.8, wheelY, 1.3).
  const glm::vec3 fallback[4] = {{-halfTrack, cfg_.wheelY, halfBase},
                                 {halfTrack, cfg_.wheelY, halfBase},
                                 {-halfTrack, cfg_.wheelY, -halfBase},
                                 {halfTrack, cfg_.wheelY, -halfBase}};
  btRaycastVehicle::btVehicleTuning tuning;
  tuning.m_suspensionStiffness = cfg_.suspensionStiffness;
  tuning.m_suspensionCompression = cfg_.suspensionCompression;
  // Bullet's name for the damping while the spring extends again.
  tuning.m_suspensionDamping = cfg_.suspensionRelaxation;
  // Bullet wants centimetres here: 0.3 m becomes 30.
  tuning.m_maxSuspensionTravelCm = cfg_.suspensionTravel * 100.0f;
  tuning.m_frictionSlip = cfg_.tyreGrip;
  // Bullet's default limit is 6000 a wheel, too little for heavy cars: under normal gravity 3000
  // kg needs about 3000 * 9.81 / 4 = 7358 on each wheel just to stand.
  tuning.m_maxSuspensionForce = 1.0e7f;
  im.raycaster = std::make_unique<CarRaycaster>(im.world, im.chassis);
  im.vehicle = std::make_unique<btRaycastVehicle>(tuning, im.chassis, im.raycaster.get());
  // Axis numbers for right, up and forward: X, Y and Z.
  im.vehicle->setCoordinateSystem(0, 1, 2);
  glm::vec3 com = rb->centerOfMass();
  for (int i = 0; i < 4; ++i) {
    glm::vec3 rest = im.wheelPlaced[i] && im.wheelObj[i].get() ? im.wheelRest[i] : fallback[i];
    // The mount sits one rest length above the resting wheel centre and is measured from the
    // centre of mass, which is the origin of a Bullet body. Wheel centre 0.35, rest length 0.3 and
    // centre of mass 0.5 give a height of 0.15.
    glm::vec3 connection = rest + glm::vec3(0, cfg_.suspensionRestLength, 0) - com;
    // Bullet takes up cross axle as a wheel's forward, so the axle must be -X for the wheel to
    // face +Z.
    btWheelInfo& wi =
        im.vehicle->addWheel(Bt(connection), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                             cfg_.suspensionRestLength, cfg_.wheelRadius, tuning, i < 2);
    wi.m_rollInfluence = cfg_.rollInfluence;
  }
  // The world steps the vehicle from here on but does not own it.
  im.world->addAction(im.vehicle.get());
}

// The order matters: out of the world's actions first, then the vehicle, then the raycaster it
// points at. With no vehicle there is nothing to remove and the fields are just cleared.
void CarController::DestroyVehicle() {
  Impl& im = *impl_;
  if (im.vehicle && im.world) im.world->removeAction(im.vehicle.get());
  im.vehicle.reset();
  im.raycaster.reset();
  im.world = nullptr;
  im.chassis = nullptr;
}

// In km/h. A truck's own limit can only lower the result: maxSpeed 90 with truckMaxSpeed 80 gives
// 80, and maxSpeed 60 gives 60. A maxSpeed that is not finite counts as 120.
float CarController::topSpeed() const {
  float cap = std::isfinite(maxSpeed) ? std::clamp(maxSpeed, 0.0f, kSpeedLimit) : 120.0f;
  switch (vehicleType) {
    case VehicleType::ParkingTruck:
      return std::min(cap, cfg_.parkingTruckMaxSpeed);
    case VehicleType::CraneTruck:
      return std::min(cap, cfg_.craneTruckMaxSpeed);
    case VehicleType::Truck:
      return std::min(cap, cfg_.truckMaxSpeed);
    default:
      return isTruck ? std::min(cap, cfg_.truckMaxSpeed) : cap;
  }
}

// Signed km/h, negative when the car moves against its own +Z. Sideways sliding counts too: 3 m/s
// ahead and 4 m/s sideways make 5 m/s, or 18 km/h.
float CarController::speed() const {
  eng::Rigidbody* rb = rb_.get();
  if (!rb) return 0.0f;
  // Along the ground only: the wheels' support for the next step is already in the body's
  // vertical speed (about g times the step), which is no motion.
  glm::quat r = rb->rotation();
  glm::vec3 up = r * glm::vec3(0, 1, 0);
  glm::vec3 v = rb->velocity();
  v -= up * glm::dot(v, up);
  float s = glm::length(v) * kKmh;
  return glm::dot(v, r * glm::vec3(0, 0, 1)) < 0.0f ? -s : s;
}

void CarController::StartEngine() {
  engineRunning = true;
  g_current = this;
}

// The car stays the current one. FixedUpdate now reads the throttle as 0, while brakes and
// steering still answer.
void CarController::StopEngine() {
  engineRunning = false;
}

// Also ends a hold, and straightens the steering at once instead of at steerSpeed.
void CarController::ResetInputs() {
  throttleInput = brakeInput = handbrakeInput = steerInput = 0.0f;
  steerDeg_ = 0.0f;
  ReleaseInput();
}

// Held input stands in for the public input fields until ReleaseInput or ResetInputs. The fields
// keep their own values meanwhile, and input() returns to them afterwards.
void CarController::HoldInput(const CarInput& in) {
  held_ = true;
  hold_ = in;
}

void CarController::ReleaseInput() {
  held_ = false;
  hold_ = {};
}

CarInput CarController::input() const {
  if (held_) return hold_;
  return {throttleInput, brakeInput, handbrakeInput, steerInput};
}

bool CarController::SoundHorn() {
  eng::AudioSource* src = hornSound.get();
  if (!src || src->clip.name.empty()) return false;
  src->Play();
  return true;
}

void CarController::SetKinematic(bool on) {
  eng::Rigidbody* rb = rb_.get();
  if (!rb || rb->isKinematic == on) return;
  // The physics world takes the switch before its next step and starts a body that leaves
  // kinematic at rest; the wheels start over from where the body is then.
  rb->isKinematic = on;
  if (btRaycastVehicle* v = impl_->vehicle.get()) {
    v->resetSuspension();
    for (int i = 0; i < v->getNumWheels(); ++i) {
      v->applyEngineForce(0.0f, i);
      // Bullet keeps turning a wheel that is off the ground by its last m_deltaRotation, so
      // without this it would spin on.
      v->getWheelInfo(i).m_deltaRotation = 0.0f;
    }
  }
}

bool CarController::isKinematic() const {
  eng::Rigidbody* rb = rb_.get();
  return rb && rb->isKinematic;
}

void CarController::SetInterpolation(eng::RigidbodyInterpolation mode) {
  if (eng::Rigidbody* rb = rb_.get()) rb->interpolation = mode;
}

eng::RigidbodyInterpolation CarController::interpolation() const {
  eng::Rigidbody* rb = rb_.get();
  return rb ? rb->interpolation : eng::RigidbodyInterpolation::None;
}

// Puts the car down upright and at rest, with nothing of the earlier drive carried over: inputs,
// body speeds, suspension, steering and wheel spin are all cleared. engineRunning stays as it was.
void CarController::Respawn(const glm::vec3& position, float headingDegrees) {
  ResetInputs();
  transform().SetPosition(position);
  transform().SetEulerAngles({0.0f, std::isfinite(headingDegrees) ? headingDegrees : 0.0f, 0.0f});
  if (eng::Rigidbody* rb = rb_.get()) {
    rb->SetVelocity(glm::vec3(0.0f));
    rb->SetAngularVelocity(glm::vec3(0.0f));
  }
  if (btRaycastVehicle* v = impl_->vehicle.get()) {
    v->resetSuspension();
    for (int i = 0; i < v->getNumWheels(); ++i) {
      v->setSteeringValue(0.0f, i);
      v->getWheelInfo(i).m_rotation = 0.0f;
      v->getWheelInfo(i).m_deltaRotation = 0.0f;
    }
  }
}

bool CarController::WheelOnGround(int wheel) const {
  btRaycastVehicle* v = impl_->vehicle.get();
  if (!v || wheel < 0 || wheel >= v->getNumWheels()) return false;
  return v->getWheelInfo(wheel).m_raycastInfo.m_isInContact;
}

// The speed in m/s at which the tyre slides over the ground; 0 in the air, without a vehicle or
// for a bad index. A locked wheel slides with the full speed of the contact point, any other with
// the larger of its sideways speed and its skid share. At 10 m/s, with 2 m/s sideways and
// m_skidInfo 0.7, that is max(2, 0.3 * 10) = 3.
float CarController::WheelSlip(int wheel) const {
  btRaycastVehicle* v = impl_->vehicle.get();
  if (!v || wheel < 0 || wheel >= v->getNumWheels()) return 0.0f;
  const btWheelInfo& wi = v->getWheelInfo(wheel);
  if (!wi.m_raycastInfo.m_isInContact) return 0.0f;
  const btRigidBody* body = v->getRigidBody();
  // getVelocityInLocalPoint wants the offset from the centre of mass, in world axes.
  const btVector3 rel = wi.m_raycastInfo.m_contactPointWS - body->getCenterOfMassPosition();
  const btVector3 vel = body->getVelocityInLocalPoint(rel);
  const float side = std::abs(static_cast<float>(vel.dot(wi.m_raycastInfo.m_wheelAxleWS)));
  const float patch = static_cast<float>(vel.length());
  if (impl_->handbrakeLocked[wheel]) return patch;
  // Bullet's skid share: 1 while the tyre grips, less the harder it slides.
  const float skid = std::clamp(1.0f - static_cast<float>(wi.m_skidInfo), 0.0f, 1.0f);
  return std::max(side, skid * patch);
}

// Falls back to the wheel's centre while it is in the air, and to the car's position without a
// vehicle or for a bad index.
glm::vec3 CarController::WheelContactPoint(int wheel) const {
  btRaycastVehicle* v = impl_->vehicle.get();
  if (!v || wheel < 0 || wheel >= v->getNumWheels()) return transform().position();
  const btWheelInfo& wi = v->getWheelInfo(wheel);
  const btVector3 p = wi.m_raycastInfo.m_isInContact ? wi.m_raycastInfo.m_contactPointWS
                                                     : wi.m_worldTransform.getOrigin();
  return {p.x(), p.y(), p.z()};
}

// Sets up one physics step: inputs first, then config and mass, then the vehicle, and last the
// force, brake and steering of each wheel, which Bullet uses when the world steps.
void CarController::FixedUpdate() {
  if (eng::Component* c = inputFeeder.get())
    if (auto* f = dynamic_cast<InputFeeder*>(c); f && c->isActiveAndEnabled()) f->FeedInputs(*this);
  if (Changed(config, applied_)) ApplyConfig();
  ApplyMass();
  eng::Rigidbody* rb = rb_.get();
  if (!rb) return;
  if (!impl_->vehicle) {
    // A body not yet built: build it now, which brings the vehicle (OnBodyAdded).
    if (rb->world() && !rb->body()) rb->world()->SyncNow();
    if (!impl_->vehicle && rb->body()) CreateVehicle();
  }
  // Fetched only now, because ApplyConfig and CreateVehicle above can replace the vehicle and
  // leave an earlier pointer dangling.
  btRaycastVehicle* v = impl_->vehicle.get();
  if (!v) return;
  const float dt = eng::Time::fixedDeltaTime();
  const float kmh = speed();
  const float cap = topSpeed();
  const float reverseCap = std::min(cfg_.maxReverseSpeed, cap);
  const CarInput in = input();
  float throttle = engineRunning ? Clamp(in.throttle, -1.0f, 1.0f) : 0.0f;
  float brake = Clamp(in.brake, 0.0f, 1.0f);
  float handbrake = Clamp(in.handbrake, 0.0f, 1.0f);
  // Steering is left in, so the front wheels of a kinematic car still turn.
  if (rb->isKinematic) throttle = brake = handbrake = 0.0f;

  // Throttle against the way the car rolls brakes first; the engine takes over near a stop.
  float brakeN = brake * cfg_.brakeForce;
  float drive = 0.0f;
  // Full throttle at -10 km/h brakes with the whole brakeForce; from -2 km/h upwards the engine
  // pushes instead.
  if (throttle > 0.0f && kmh < -2.0f) {
    brakeN = std::max(brakeN, throttle * cfg_.brakeForce);
  } else if (throttle < 0.0f && kmh > 2.0f) {
    brakeN = std::max(brakeN, -throttle * cfg_.brakeForce);
  } else if (throttle > 0.0f) {
    // The engine fades out over the last 5 km/h: with a cap of 100 it gives 2 / 5 = 0.4 of its
    // force at 98 and none at 100.
    drive = throttle * cfg_.motorForce * std::clamp((cap - kmh) / 5.0f, 0.0f, 1.0f);
  } else if (throttle < 0.0f) {
    // kmh is negative here: with a reverse cap of 30, -28 gives (30 - 28) / 5 = 0.4.
    drive = throttle * cfg_.motorForce * std::clamp((reverseCap + kmh) / 5.0f, 0.0f, 1.0f);
  }
  // Any braking cuts the engine. Without drive at least the idle brake acts, so a coasting car
  // slows down, and so does one at its cap with the throttle open.
  if (brakeN > 0.0f) drive = 0.0f;
  if (drive == 0.0f) brakeN = std::max(brakeN, cfg_.idleBrakeForce);

  bool front = cfg_.drive != DriveWheels::Rear, rear = cfg_.drive != DriveWheels::Front;
  // The layout cannot be Rear and Front at once, so this is 2 or 4 and the division below is never
  // by 0.
  int driven = (front ? 2 : 0) + (rear ? 2 : 0);
  for (int i = 0; i < 4; ++i) {
    bool isFront = i < 2;
    bool powered = isFront ? front : rear;
    float force = powered ? drive / driven : 0.0f;
    // Bullet takes the brake as the most impulse a wheel may take off in one step.
    float impulse = brakeN * dt / 4.0f;
    if (!isFront && handbrake > 0.0f) {
      // Shared by the two rear wheels, where the foot brake is shared by four: a force of 8000 at
      // a step of 0.02 s gives 80 a wheel, against 40. A front-driven car can still pull against
      // it.
      impulse += handbrake * cfg_.handbrakeForce * dt / 2.0f;
      force = 0.0f;
    }
    impl_->handbrakeLocked[i] = !isFront && handbrake >= kHandbrakeLock;
    v->applyEngineForce(force, i);
    // Bullet ignores the brake of a wheel that has an engine force, so each wheel gets one or the
    // other.
    v->setBrake(force != 0.0f ? 0.0f : impulse, i);
  }

  // The lock narrows with speed. With steerAngle 30 and highSpeedSteer 0.4 it is 30 degrees at
  // rest, 21 at half the top speed and 12 at the top. The floor of 1 keeps a cap of 0 from
  // dividing by zero.
  float lock =
      cfg_.steerAngle * (1.0f + (cfg_.highSpeedSteer - 1.0f) *
                                    std::clamp(std::abs(kmh) / std::max(cap, 1.0f), 0.0f, 1.0f));
  float target = Clamp(in.steer, -1.0f, 1.0f) * lock;
  float step = cfg_.steerSpeed * dt;
  // Turns towards the target by at most one step: 120 degrees a second at 0.02 s is 2.4 degrees.
  steerDeg_ += std::clamp(target - steerDeg_, -step, step);
  float rad = steerDeg_ * kPi / 180.0f;
  v->setSteeringValue(rad, 0);
  v->setSteeringValue(rad, 1);

  // Never above the maximum: a car rolling downhill or a maximum just lowered is held to it.
  if (!rb->isKinematic && kmh > cap + 1.0f && kmh > 0.0f) {
    glm::vec3 vel = rb->velocity();
    // Scales the whole vector, so the direction of travel stays: 120 km/h with a cap of 100 is
    // multiplied by 0.833. Reversing has a negative kmh and is not held here.
    rb->SetVelocity(vel * (cap / kmh));
  }
}

void CarController::Update() {
  if (eng::AudioSource* src = engineSound.get()) {
    src->SetVolume(engineVolume());
    src->pitch = enginePitch();
  }
}

// Load is the larger of throttle and share of top speed, so revving on the spot is heard too. Idle
// 0.3, maximum 1 and a load of 0.5 give 0.3 + 0.7 * 0.5 = 0.65.
float CarController::engineVolume() const {
  if (!engineRunning) return 0.0f;
  float load = std::max(std::abs(Clamp(input().throttle, -1.0f, 1.0f)),
                        std::abs(speed()) / std::max(topSpeed(), 1.0f));
  load = std::clamp(load, 0.0f, 1.0f);
  float v = idleEngineSoundVolume + (maxEngineSoundVolume - idleEngineSoundVolume) * load;
  // std::clamp needs its low bound no higher than its high one, hence the inner min.
  return std::clamp(v, std::min(minEngineSoundVolume, maxEngineSoundVolume), maxEngineSoundVolume);
}

// Follows speed alone, not throttle: between 0.8 and 1.6, half the top speed gives 1.2.
float CarController::enginePitch() const {
  float r = std::clamp(std::abs(speed()) / std::max(topSpeed(), 1.0f), 0.0f, 1.0f);
  return minEnginePitch + (maxEnginePitch - minEnginePitch) * r;
}

void CarController::LateUpdate() {
  PlaceWheels();
}

void CarController::PlaceWheels() {
  btRaycastVehicle* v = impl_->vehicle.get();
  if (!v) return;
  eng::Rigidbody* rb = rb_.get();
  glm::vec3 com = rb ? rb->centerOfMass() : glm::vec3(0.0f);
  for (int i = 0; i < 4 && i < v->getNumWheels(); ++i) {
    eng::GameObject* w = impl_->wheelObj[i].get();
    if (!w) continue;
    const btWheelInfo& wi = v->getWheelInfo(i);
    // In the car's own frame: hanging below its mount by the suspension's length.
    glm::vec3 mount(wi.m_chassisConnectionPointCS.x(), wi.m_chassisConnectionPointCS.y(),
                    wi.m_chassisConnectionPointCS.z());
    // Adding com undoes the subtraction in CreateVehicle: 0.15 + 0.5 - 0.3 is the resting height
    // 0.35 again, and a spring pressed to 0.2 lifts the wheel to 0.45.
    glm::vec3 local = mount + com - glm::vec3(0, wi.m_raycastInfo.m_suspensionLength, 0);
    // The right-hand factor applies first: the wheel rolls about its axle and is then steered.
    // Swapped, a steered wheel would tumble.
    glm::quat rot = glm::angleAxis(wi.m_steering, glm::vec3(0, 1, 0)) *
                    glm::angleAxis(wi.m_rotation, glm::vec3(1, 0, 0));
    w->transform.SetPosition(transform().TransformPoint(local));
    w->transform.SetRotation(transform().rotation() * rot);
  }
}

void CarController::SetLights(bool on) {
  // Remembered even when the car has no headlight object.
  lightsOn_ = on;
  if (eng::GameObject* g = headLights.get()) g->SetActive(on);
}

void CarController::ShowBrakeLights(bool on) {
  if (eng::GameObject* g = brakeLights.get()) g->SetActive(on);
}

void CarController::ShowReverseLights(bool on) {
  if (eng::GameObject* g = reverseLights.get()) g->SetActive(on);
}

CarCameraConfig* CarController::cameraConfig() const {
  return gameObject()->GetComponentInChildren<CarCameraConfig>(true);
}

// ---------------------------------------------------------------- CarCameraConfig

void CarCameraConfig::PoliceLightsOff() {
  if (eng::GameObject* g = policeLights.get()) g->SetActive(false);
}

// Calling this while the lights are on does not restart the count. Flash runs at once, so the
// lamps are right before the next Update.
void CarCameraConfig::PoliceLightsOn() {
  eng::GameObject* g = policeLights.get();
  if (!g) return;
  if (!g->activeSelf()) flashStart_ = eng::Time::timeAsDouble();  // each run starts on A
  g->SetActive(true);
  Flash();
}

void CarCameraConfig::TogglePoliceLights() {
  if (policeLightsOn()) {
    PoliceLightsOff();
  } else {
    PoliceLightsOn();
  }
}

void CarCameraConfig::Update() {
  if (policeLightsOn()) Flash();
}

void CarCameraConfig::Flash() {
  // Zero, tiny or non-finite periods would spoil the division below, so they become 0.25.
  const double period =
      std::isfinite(policeFlashSeconds) && policeFlashSeconds > 0.01f ? policeFlashSeconds : 0.25;
  // Counted from the switch-on on game time; the small bias keeps a step that lands exactly on a
  // boundary on the later lamp.
  const auto n = static_cast<long long>((eng::Time::timeAsDouble() - flashStart_) / period + 1e-6);
  // Even periods light A and odd ones B: with a period of 0.25, 0.3 s is period 1 (B) and 0.6 s is
  // period 2 (A).
  const bool a = n % 2 == 0;
  if (eng::GameObject* g = policeFlashA.get()) g->SetActive(a);
  if (eng::GameObject* g = policeFlashB.get()) g->SetActive(!a);
}

// Read from the object itself, so lights switched from elsewhere count too.
bool CarCameraConfig::policeLightsOn() const {
  eng::GameObject* g = policeLights.get();
  return g && g->activeSelf();
}

}  // namespace platform
