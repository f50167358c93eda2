// Rigidbody and Collider components, the PhysicsSystem that steps the worlds and calls the
// callbacks, and the world-wide gravity.

#include "engine/physics.h"

#include <algorithm>
#include <cmath>

#include "engine/engine_internal.h"
#include "engine/fresh_run.h"
#include "engine/log.h"
#include "engine/physics_internal.h"
#include "engine/time.h"

namespace eng {
namespace {

const glm::vec3 kDefaultGravity(0.0f, -9.81f, 0.0f);
glm::vec3 g_gravity = kDefaultGravity;
FreshRun reset_([] { g_gravity = kDefaultGravity; });

// The setters below use this to drop NaN and infinite input without a word, before it reaches
// Bullet, where it would spread through the simulation.
bool Finite3(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

PhysicsWorld* WorldFor(Component* c) {
  GameObject* go = c->gameObject();
  return SceneWorld(go ? go->scene() : nullptr, true);
}

}  // namespace

// Scenes may share one world, so each world is listed once; a repeat would step it twice in
// FixedStep. Index -1 stands for the persistent scene, which comes first. Worlds are looked up
// here, never created.
std::vector<PhysicsWorld*> LoadedWorlds() {
  std::vector<PhysicsWorld*> out;
  for (int i = -1; i < SceneManager::sceneCount(); ++i) {
    Scene* s = i < 0 ? SceneManager::Persistent() : SceneManager::GetSceneAt(i);
    if (!s || !s->isLoaded()) continue;
    auto* slot = s->FindExtension<PhysicsWorldSlot>();
    PhysicsWorld* w = slot ? slot->world.get() : nullptr;
    if (w && std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
  }
  return out;
}

// With create set, a scene without a world joins the first one found among the other loaded
// scenes, and a new one is made only when there is none. The persistent scene skips that search
// and gets its own. Shared ownership keeps the world alive when the scene that made it goes.
PhysicsWorld* SceneWorld(Scene* s, bool create) {
  if (!s || !s->isLoaded()) return nullptr;
  auto* slot = s->FindExtension<PhysicsWorldSlot>();
  if (slot && slot->world) return slot->world.get();
  if (!create) return nullptr;
  std::shared_ptr<PhysicsWorld> w;
  if (s != SceneManager::Persistent()) {
    for (int i = 0; i < SceneManager::sceneCount() && !w; ++i) {
      Scene* o = SceneManager::GetSceneAt(i);
      if (!o || o == s || !o->isLoaded()) continue;
      if (auto* os = o->FindExtension<PhysicsWorldSlot>()) w = os->world;
    }
  }
  if (!w) w = std::make_shared<PhysicsWorld>();
  s->Extension<PhysicsWorldSlot>().world = w;
  return w.get();
}

// ---------------------------------------------------------------- Rigidbody

Rigidbody::~Rigidbody() {
  // The world's record holds a plain pointer to this component, so a body destroyed while still in
  // a world must be taken out first.
  if (world_ && rec_) world_->impl_->RemoveBody(this, false);
}

void Rigidbody::OnEnable() {
  if (PhysicsWorld* w = WorldFor(this)) w->impl_->AddBody(this);
}

void Rigidbody::OnDisable() {
  if (world_) world_->impl_->RemoveBody(this, true);
}

// Null unless the body is in a world now. The getters and setters branch on this and fall back to
// pending values or the transform.
btRigidBody* Rigidbody::body() const {
  return rec_ && rec_->inWorld ? rec_->body.get() : nullptr;
}

void Rigidbody::AddListener(Listener* l) {
  if (l && std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end())
    listeners_.push_back(l);
}

void Rigidbody::RemoveListener(Listener* l) {
  std::erase(listeners_, l);
}

glm::vec3 Rigidbody::velocity() const {
  if (btRigidBody* b = body()) return ToGlm(b->getLinearVelocity());
  return pendingVelocity_;
}

// The value is kept in pendingVelocity_ too, so velocity() can return it while there is no body.
// On a live body the linear factor masks it: factor (1, 0, 1) turns (3, 2, 0) into (3, 0, 0).
// Setting zero does not wake a sleeping body.
void Rigidbody::SetVelocity(const glm::vec3& v) {
  if (!Finite3(v)) return;
  pendingVelocity_ = v;
  if (btRigidBody* b = body(); b && !rec_->kinematic) {
    b->setLinearVelocity(ToBt(v) * b->getLinearFactor());  // frozen axes stay still
    if (v != glm::vec3(0.0f)) b->activate(true);
  }
}

glm::vec3 Rigidbody::angularVelocity() const {
  if (btRigidBody* b = body()) return ToGlm(b->getAngularVelocity());
  return pendingAngular_;
}

void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
  if (!Finite3(w)) return;
  pendingAngular_ = w;
  if (btRigidBody* b = body(); b && !rec_->kinematic) {
    b->setAngularVelocity(ToBt(w) * b->getAngularFactor());
    if (w != glm::vec3(0.0f)) b->activate(true);
  }
}

// Force and Acceleration gather in force_, while Impulse and VelocityChange alter the velocity at
// once. On a mass of 2, an impulse of 10 adds 5 to the velocity and an acceleration of 10 gathers
// a force of 20. A mass that is zero, negative or not finite counts as 1.
void Rigidbody::AddForce(const glm::vec3& f, ForceMode mode) {
  if (!Finite3(f) || isKinematic) return;
  float m = std::isfinite(mass) && mass > 0.0f ? mass : 1.0f;
  switch (mode) {
    case ForceMode::Force:
      force_ += f;
      break;
    case ForceMode::Acceleration:
      force_ += f * m;
      break;
    case ForceMode::Impulse:
      SetVelocity(velocity() + f / m);
      break;
    case ForceMode::VelocityChange:
      SetVelocity(velocity() + f);
      break;
  }
}

void Rigidbody::AddTorque(const glm::vec3& t, ForceMode mode) {
  if (!Finite3(t) || isKinematic) return;
  btRigidBody* b = body();
  switch (mode) {
    case ForceMode::Force:
      torque_ += t;
      break;
    case ForceMode::Impulse:
      if (b) {
        b->applyTorqueImpulse(ToBt(t));
        b->activate(true);
      }
      break;
    case ForceMode::Acceleration:
    case ForceMode::VelocityChange: {
      // Angular acceleration or speed change, whatever the inertia.
      glm::vec3 dw = mode == ForceMode::Acceleration ? t * Time::fixedDeltaTime() : t;
      // Acceleration lands at once as one fixed step's worth: 10 at a step of 0.02 s adds 0.2.
      // Torque given as Force waits in torque_ instead.
      SetAngularVelocity(angularVelocity() + dw);
      break;
    }
  }
}

void Rigidbody::AddForceAtPosition(const glm::vec3& f, const glm::vec3& p, ForceMode mode) {
  if (!Finite3(f) || !Finite3(p) || isKinematic) return;
  glm::vec3 arm = p - worldCenterOfMass();
  btRigidBody* b = body();
  // Bullet applies the push and the spin from the arm together. VelocityChange is first turned
  // into an impulse by the mass.
  if ((mode == ForceMode::Impulse || mode == ForceMode::VelocityChange) && b) {
    float m = std::isfinite(mass) && mass > 0.0f ? mass : 1.0f;
    glm::vec3 j = mode == ForceMode::Impulse ? f : f * m;
    b->applyImpulse(ToBt(j), ToBt(arm));
    b->activate(true);
    return;
  }
  AddForce(f, mode);
  // The spin part of an off-centre force: arm (1, 0, 0) and force (0, 5, 0) give a torque of (0,
  // 0, 5).
  if (mode == ForceMode::Force) torque_ += glm::cross(arm, f);
}

glm::vec3 Rigidbody::GetPointVelocity(const glm::vec3& p) const {
  return velocity() + glm::cross(angularVelocity(), p - worldCenterOfMass());
}

glm::vec3 Rigidbody::centerOfMass() const {
  if (comFixed_) return comLocal_;
  return rec_ ? rec_->com : glm::vec3(0.0f);
}

void Rigidbody::SetCenterOfMass(const glm::vec3& local) {
  if (!Finite3(local)) return;
  comFixed_ = true;
  comLocal_ = local;
  if (rec_) rec_->dirty = true;
}

void Rigidbody::ResetCenterOfMass() {
  comFixed_ = false;
  if (rec_) rec_->dirty = true;
}

glm::vec3 Rigidbody::worldCenterOfMass() const {
  if (btRigidBody* b = body()) return ToGlm(b->getCenterOfMassPosition());
  return position() + rotation() * centerOfMass();
}

// In a world the pose comes from the simulation, as the transform may show an interpolated one
// between two steps.
glm::vec3 Rigidbody::position() const {
  if (body()) return world_->impl_->BodyObjectPose(rec_).pos;
  return gameObject()->transform.position();
}

glm::quat Rigidbody::rotation() const {
  if (body()) return world_->impl_->BodyObjectPose(rec_).rot;
  return gameObject()->transform.rotation();
}

void Rigidbody::MovePosition(const glm::vec3& p) {
  if (!Finite3(p)) return;
  hasMovePos_ = true;
  movePos_ = p;
}

void Rigidbody::MoveRotation(const glm::quat& q) {
  // A near-zero quaternion has no direction to normalise, so it is dropped like a non-finite one.
  if (!std::isfinite(q.w) || !Finite3({q.x, q.y, q.z}) || glm::length(q) < 1e-6f) return;
  hasMoveRot_ = true;
  moveRot_ = glm::normalize(q);
}

void Rigidbody::Sleep() {
  btRigidBody* b = body();
  if (!b) {
    sleepRequested_ = true;
    return;
  }
  if (rec_->kinematic) return;
  // Speeds are cleared first so the body does not resume its old motion on waking. The state is
  // forced because setActivationState leaves a body marked DISABLE_DEACTIVATION as it is.
  b->setLinearVelocity(btVector3(0, 0, 0));
  b->setAngularVelocity(btVector3(0, 0, 0));
  b->forceActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  sleepRequested_ = false;
  btRigidBody* b = body();
  if (!b || rec_->kinematic) return;
  // With a sleep value of 0 the body is kept from ever dozing off by itself. activate then resets
  // its idle timer and leaves DISABLE_DEACTIVATION in place.
  b->forceActivationState(rec_->sleep == 0.0f ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  b->activate(true);
}

bool Rigidbody::IsSleeping() const {
  btRigidBody* b = body();
  if (!b) return sleepRequested_;
  return !rec_->kinematic && !b->isActive();
}

// ---------------------------------------------------------------- Collider

Collider::~Collider() {
  if (world_ && rec_) world_->impl_->RemoveCollider(this, false);
}

void Collider::OnEnable() {
  if (PhysicsWorld* w = WorldFor(this)) w->impl_->AddCollider(this);
}

void Collider::OnDisable() {
  if (world_) world_->impl_->RemoveCollider(this, true);
}

Rigidbody* Collider::attachedRigidbody() const {
  if (rec_) {
    if (rec_->attached) return rec_->attached->rb;
    if (PhysicsBodyRec* b = world_->impl_->FindAttach(const_cast<Collider*>(this))) return b->rb;
    return nullptr;
  }
  // Not in a world (inactive): the rigidbody it would move with.
  for (const GameObject* g = gameObject(); g; g = g->parent())
    if (auto* rb = g->GetComponent<Rigidbody>()) return rb;
  return nullptr;
}

GameObject* RaycastHit::gameObject() const {
  return collider ? collider->gameObject() : nullptr;
}

// ---------------------------------------------------------------- PhysicsWorld

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<PhysicsWorldImpl>(*this)) {}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::Of(const Scene* scene) {
  auto* slot = scene ? scene->FindExtension<PhysicsWorldSlot>() : nullptr;
  return slot ? slot->world.get() : nullptr;
}

btDiscreteDynamicsWorld* PhysicsWorld::dynamicsWorld() const {
  return impl_->world.get();
}

glm::vec3 PhysicsWorld::gravity() const {
  return ToGlm(impl_->world->getGravity());
}

void PhysicsWorld::SetGravity(const glm::vec3& g) {
  if (!Finite3(g)) return;
  impl_->world->setGravity(ToBt(g));
  // Bullet's own setGravity passes the new value only to bodies that are awake, so each body that
  // feels gravity is set here and woken; otherwise one at rest would hang where it is.
  for (auto& b : impl_->bodies) {
    if (!b->body || !b->gravity || b->kinematic) continue;
    b->body->setGravity(ToBt(g));
    b->body->activate(true);
  }
}

void PhysicsWorld::SyncNow() {
  impl_->Sync(false);
}

int PhysicsWorld::bodyCount() const {
  return static_cast<int>(impl_->bodies.size());
}
int PhysicsWorld::colliderCount() const {
  return static_cast<int>(impl_->colliders.size());
}

// ---------------------------------------------------------------- PhysicsSystem

PhysicsSystem::PhysicsSystem(Engine& engine) : engine_(engine) {}
PhysicsSystem::~PhysicsSystem() = default;

void PhysicsSystem::BeginFrame() {
  // A frame with no fixed step (a fast display) still moves interpolated bodies along.
  float fdt = engine_.options().fixedDeltaTime;
  double acc = engine_.fixedAccumulator() + engine_.frameDeltaTime();
  // Below one fixed step no FixedStep is due this frame, so the blend is presented here: 0.005
  // left over plus a 0.008 frame against a 0.02 step gives 0.65. FixedStep tests with the same
  // 1e-7 margin.
  if (acc < fdt - 1e-7 && fdt > 0.0f) Present(static_cast<float>(acc / fdt));
}

// Moves bodies and colliders whose scene changed to their new worlds, steps each world once, then
// delivers the events. While delivering_ is set, Deliver only queues, so events raised during the
// step wait until it is over. A call made from inside a callback leaves its events in pending_ for
// the outer delivery loop.
void PhysicsSystem::FixedStep(float dt) {
  ++steps_;
  std::vector<PhysicsEvent> events;
  bool outer = !delivering_;
  delivering_ = true;  // anything found while stepping waits for the batch
  auto worlds = LoadedWorlds();
  // Objects moved to another scene (DontDestroyOnLoad, a new parent) change worlds when that
  // scene is in another one.
  std::vector<Rigidbody*> movedBodies;
  std::vector<Collider*> movedColliders;
  for (PhysicsWorld* w : worlds) {
    for (auto& b : w->impl_->bodies) {
      Scene* now = b->rb->gameObject()->scene();
      if (now == b->scene) continue;
      if (SceneWorld(now, true) == w) {
        b->scene = now;
      } else {
        // Gathered now and moved later, because removing a body here would alter the list being
        // walked.
        movedBodies.push_back(b->rb);
      }
    }
    for (auto& c : w->impl_->colliders) {
      Scene* now = c->col->gameObject()->scene();
      if (now == c->scene) continue;
      if (SceneWorld(now, true) == w) {
        c->scene = now;
      } else {
        movedColliders.push_back(c->col);
      }
    }
  }
  for (Rigidbody* rb : movedBodies) {
    rb->world_->impl_->RemoveBody(rb, true);
    // WorldFor is null when the new scene is not loaded; the body then stays out of every world.
    if (PhysicsWorld* w = WorldFor(rb)) w->impl_->AddBody(rb);
  }
  for (Collider* c : movedColliders) {
    c->world_->impl_->RemoveCollider(c, true);
    if (PhysicsWorld* w = WorldFor(c)) w->impl_->AddCollider(c);
  }
  // A move may have created a world, which must be in the list to be stepped.
  if (!movedBodies.empty() || !movedColliders.empty()) worlds = LoadedWorlds();

  for (PhysicsWorld* w : worlds) w->impl_->Step(dt, events);

  if (outer) {
    // Exits found while syncing came first.
    std::vector<PhysicsEvent> all;
    all.swap(pending_);
    all.insert(all.end(), events.begin(), events.end());
    // Cleared before the call, or Deliver would only queue the batch again.
    delivering_ = false;
    Deliver(all);
  } else {
    pending_.insert(pending_.end(), events.begin(), events.end());
  }

  float fdt = engine_.options().fixedDeltaTime;
  const double acc = engine_.fixedAccumulator();
  bool last = acc < fdt - 1e-7;  // the frame's last fixed step
  if (last) Present(fdt > 0.0f ? static_cast<float>(std::clamp(acc / fdt, 0.0, 1.0)) : 0.0f);
}

void PhysicsSystem::Present(float alpha) {
  alpha = std::clamp(alpha, 0.0f, 1.0f);
  for (PhysicsWorld* w : LoadedWorlds()) w->impl_->Present(alpha);
}

void PhysicsSystem::Deliver(std::vector<PhysicsEvent>& events) {
  if (delivering_) {
    pending_.insert(pending_.end(), events.begin(), events.end());
    return;
  }
  delivering_ = true;
  for (const PhysicsEvent& e : events) DeliverOne(e);
  // Callbacks may queue more events, so pending_ is swapped out before each pass: the walk stays
  // valid and events go out in the order they came.
  while (!pending_.empty()) {
    std::vector<PhysicsEvent> batch;
    batch.swap(pending_);
    for (const PhysicsEvent& e : batch) DeliverOne(e);
  }
  delivering_ = false;
}

void PhysicsSystem::DeliverOne(const PhysicsEvent& e) {
  Collider* other = e.other.get();
  // An event whose other collider is gone by now is dropped, exits included.
  if (!other) return;
  GameObject* first = nullptr;
  std::vector<Ref<Component>> comps;
  for (int k = 0; k < 2; ++k) {
    GameObject* g = e.recv[k].get();
    // Both receivers may be the same object, which must hear of the event only once.
    if (!g || g == first) continue;
    if (k == 0) first = g;
    if (g->destroyed() || !g->activeInHierarchy()) continue;
    comps.clear();
    // A copy made of weak references, because a callback may add, remove or destroy components.
    // Each is checked again just before its own call.
    for (auto& c : g->components()) comps.emplace_back(c.get());
    for (auto& r : comps) {
      Component* c = r.get();
      if (!c || !c->isActiveAndEnabled()) continue;
      switch (e.type) {
        case PhysicsEvent::Type::TriggerEnter:
          c->OnTriggerEnter(other);
          break;
        case PhysicsEvent::Type::TriggerStay:
          c->OnTriggerStay(other);
          break;
        case PhysicsEvent::Type::TriggerExit:
          c->OnTriggerExit(other);
          break;
        case PhysicsEvent::Type::CollisionEnter:
        case PhysicsEvent::Type::CollisionExit: {
          Collision col;
          col.gameObject = e.otherObject.get() ? e.otherObject.get() : other->gameObject();
          col.collider = other;
          col.point = e.point;
          col.normal = e.normal;
          col.impulse = e.impulse;
          if (e.type == PhysicsEvent::Type::CollisionEnter) {
            c->OnCollisionEnter(col);
          } else {
            c->OnCollisionExit(col);
          }
          break;
        }
      }
    }
  }
}

// ---------------------------------------------------------------- Physics

glm::vec3 Physics::gravity() {
  return g_gravity;
}

// Overwrites the gravity of every loaded world, also one set through PhysicsWorld::SetGravity.
void Physics::SetGravity(const glm::vec3& g) {
  if (!Finite3(g)) return;
  g_gravity = g;
  for (PhysicsWorld* w : LoadedWorlds()) w->SetGravity(g);
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                      RaycastHit* hit, int layerMask, bool hitTriggers) {
  bool any = false;
  RaycastHit best;
  for (PhysicsWorld* w : LoadedWorlds()) {
    RaycastHit h;
    // The strict comparison keeps the earlier world's hit on a tie. The caller's hit is left
    // untouched on a miss.
    if (w->Raycast(origin, direction, maxDistance, &h, layerMask, hitTriggers) &&
        (!any || h.distance < best.distance)) {
      best = h;
      any = true;
    }
  }
  if (any && hit) *hit = best;
  return any;
}

std::vector<RaycastHit> Physics::RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                            float maxDistance, int layerMask, bool hitTriggers) {
  std::vector<RaycastHit> out;
  for (PhysicsWorld* w : LoadedWorlds())
    w->RaycastAll(origin, direction, maxDistance, layerMask, hitTriggers, out);
  // Each world appends its own hits, so the joined list needs sorting; equal distances stay in the
  // order they were added.
  std::stable_sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) {
    return a.distance < b.distance;
  });
  return out;
}

std::vector<Collider*> Physics::OverlapSphere(const glm::vec3& center, float radius, int layerMask,
                                              bool hitTriggers) {
  std::vector<Collider*> out;
  // Results are joined world by world, with no order by distance.
  for (PhysicsWorld* w : LoadedWorlds())
    w->OverlapSphere(center, radius, layerMask, hitTriggers, out);
  return out;
}

std::vector<Collider*> Physics::OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents,
                                           const glm::quat& rotation, int layerMask,
                                           bool hitTriggers) {
  std::vector<Collider*> out;
  for (PhysicsWorld* w : LoadedWorlds())
    w->OverlapBox(center, halfExtents, rotation, layerMask, hitTriggers, out);
  return out;
}

}  // namespace eng
