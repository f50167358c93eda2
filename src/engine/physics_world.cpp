// The Bullet world of a scene: registration, the sync of game-side state into Bullet before a
// step, the write-back after it, and the contact scan that turns manifolds into callbacks.

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics_internal.h"

namespace eng {
namespace {

// A solid contact starts when two bodies come this close (or overlap) and lasts while they stay
// within the keep distance; triggers start on a real overlap. The gap keeps resting contacts
// from flickering.
constexpr float kContactEnter = 0.002f;
constexpr float kContactKeep = 0.02f;
constexpr float kTriggerEnter = 0.0f;
constexpr float kTriggerKeep = 0.01f;

float Finite(float v, float def) {
  return std::isfinite(v) ? v : def;
}

struct Classified {
  PhysicsBodyRec* owner = nullptr;  // the body it moves with
  bool trigger = false;
  bool dynamic = false;
};

Classified Classify(const btCollisionObject* o) {
  Classified c;
  if (!o) return c;
  if (o->getUserIndex() == kUserBody) {
    c.owner = static_cast<PhysicsBodyRec*>(o->getUserPointer());
    c.dynamic = c.owner && !c.owner->kinematic;
  } else if (o->getUserIndex() == kUserCollider) {
    auto* r = static_cast<PhysicsColliderRec*>(o->getUserPointer());
    c.owner = r ? r->attached : nullptr;
    c.trigger = r && r->trigger;
  }
  return c;
}

// Which broadphase pairs are worth a narrowphase at all.
struct OverlapFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    Classified a = Classify(o0), b = Classify(o1);
    if (!a.owner && !b.owner) return false;           // two static things
    if (a.owner && a.owner == b.owner) return false;  // parts of one body
    // Kinematic against static or kinematic: nothing to push and nothing to report.
    if (!a.trigger && !b.trigger && !a.dynamic && !b.dynamic) return false;
    return true;
  }
};

struct ShapeBuild {
  std::unique_ptr<btCollisionShape> shape;
  float volume = 0.0f;
};

// A triangle-mesh shape that owns its triangles (Bullet's mesh shape only points at them).
struct MeshHolder {
  std::unique_ptr<btTriangleMesh> mesh;
};
struct OwnedMeshShape : MeshHolder, btBvhTriangleMeshShape {
  explicit OwnedMeshShape(std::unique_ptr<btTriangleMesh> m)
      : MeshHolder{std::move(m)}, btBvhTriangleMeshShape(mesh.get(), true) {}
};

// The mesh's triangles with the object's scale baked in; null when no triangle is whole.
std::unique_ptr<btCollisionShape> MakeMeshShape(const MeshCollider& mc, glm::vec3 s) {
  auto mesh = std::make_unique<btTriangleMesh>();
  const int n = static_cast<int>(mc.vertices.size());
  auto vertex = [&](int i) {
    glm::vec3 v = mc.vertices[static_cast<size_t>(i)] * s;
    for (int k = 0; k < 3; ++k) v[k] = Finite(v[k], 0.0f);
    return ToBt(v);
  };
  for (size_t t = 0; t + 2 < mc.indices.size(); t += 3) {
    int a = mc.indices[t], b = mc.indices[t + 1], c = mc.indices[t + 2];
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
    btVector3 va = vertex(a), vb = vertex(b), vc = vertex(c);
    if ((vb - va).cross(vc - va).length2() < 1e-12f) continue;  // no area: nothing to hit
    mesh->addTriangle(va, vb, vc);
  }
  if (mesh->getNumTriangles() == 0) return nullptr;
  return std::make_unique<OwnedMeshShape>(std::move(mesh));
}

ShapeBuild MakeShape(const Collider* col, glm::vec3 s) {
  const Collider::Kind kind = col->kind();
  glm::vec4 p = col->shapeParams();
  constexpr float kMin = 1e-3f;
  s = glm::abs(s);
  for (int i = 0; i < 3; ++i) s[i] = Finite(s[i], 1.0f);
  for (int i = 0; i < 4; ++i) p[i] = Finite(p[i], 0.0f);
  ShapeBuild out;
  switch (kind) {
    case Collider::Kind::Box: {
      glm::vec3 half = glm::max(glm::abs(glm::vec3(p)) * s * 0.5f, glm::vec3(kMin));
      auto box = std::make_unique<btBoxShape>(ToBt(half));
      float smallest = std::min({half.x, half.y, half.z});
      box->setMargin(std::min(0.04f, 0.2f * smallest));
      out.volume = 8.0f * half.x * half.y * half.z;
      out.shape = std::move(box);
      break;
    }
    case Collider::Kind::Sphere: {
      float r = std::max(std::abs(p.x) * std::max({s.x, s.y, s.z}), kMin);
      out.shape = std::make_unique<btSphereShape>(r);
      out.volume = 4.18879f * r * r * r;
      break;
    }
    case Collider::Kind::Capsule: {
      int dir = std::clamp(static_cast<int>(p.z), 0, 2);
      float axisScale = s[dir];
      float radial = std::max(s[(dir + 1) % 3], s[(dir + 2) % 3]);
      float r = std::max(std::abs(p.x) * radial, kMin);
      float cyl = std::max(std::abs(p.y) * axisScale - 2.0f * r, 0.0f);
      if (dir == 0) {
        out.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
      } else if (dir == 2) {
        out.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
      } else {
        out.shape = std::make_unique<btCapsuleShape>(r, cyl);
      }
      out.volume = 3.14159265f * r * r * cyl + 4.18879f * r * r * r;
      break;
    }
    case Collider::Kind::Mesh: {
      // A mesh has no inside, so it adds nothing to a body's centre of mass.
      out.shape = MakeMeshShape(static_cast<const MeshCollider&>(*col), s);
      if (!out.shape) out.shape = std::make_unique<btEmptyShape>();
      break;
    }
  }
  return out;
}

glm::vec3 AbsScale(const GameObject* g) {
  return glm::abs(g->transform.lossyScale());
}

bool SignatureDiffers(const PhysicsColliderRec* c, const Collider* col, const glm::vec3& scale) {
  return !c->built || c->kind != col->kind() || c->params != col->shapeParams() ||
         c->scale != scale || c->center != col->center;
}

void StoreSignature(PhysicsColliderRec* c, const Collider* col, const glm::vec3& scale) {
  c->kind = col->kind();
  c->params = col->shapeParams();
  c->scale = scale;
  c->center = col->center;
  c->built = true;
}

// The world pose of a collider's shape: its object's pose moved to the centre.
Pose ShapeWorldPose(const Collider* col) {
  const GameObject* g = col->gameObject();
  Pose p = WorldPose(g);
  if (col->center != glm::vec3(0.0f)) p.pos = g->transform.TransformPoint(col->center);
  return p;
}

// The shape's pose in the frame of the body object whose world pose is `w` (metres).
Pose RelativeTo(const Pose& w, const Pose& shape) {
  glm::quat inv = glm::inverse(w.rot);
  return {inv * (shape.pos - w.pos), inv * shape.rot};
}

btTransform ToBtTransform(const Pose& p) {
  return btTransform(ToBt(glm::normalize(p.rot)), ToBt(p.pos));
}

void SetObjectPose(GameObject* g, const Pose& p) {
  g->transform.SetPosition(p.pos);
  g->transform.SetRotation(p.rot);
}

}  // namespace

// ---------------------------------------------------------------- helpers

Pose WorldPose(const GameObject* g) {
  if (!g->parent()) return {g->transform.localPosition, g->transform.localRotation};
  return {g->transform.position(), g->transform.rotation()};
}

bool LayerInMask(const GameObject* g, int mask) {
  if (mask == ~0) return true;
  if (!g || g->layer < 0 || g->layer > 31) return false;
  return (static_cast<unsigned>(mask) >> g->layer) & 1u;
}

// ---------------------------------------------------------------- world

PhysicsWorldImpl::PhysicsWorldImpl(PhysicsWorld& w) : self(w) {
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                    solver.get(), config.get());
  filter = std::make_unique<OverlapFilter>();
  world->getPairCache()->setOverlapFilterCallback(filter.get());
  // Static things are moved by hand (and their boxes refreshed then); only awake ones each step.
  world->setForceUpdateAllAabbs(false);
  world->setGravity(ToBt(Physics::gravity()));
}

PhysicsWorldImpl::~PhysicsWorldImpl() {
  unloading = true;
  // Only components that left the scenes of this world are still here (the rest went as their
  // scenes unloaded): an object handed to another scene in the frame the last of them unloaded.
  // Let them go quietly (kits hear it, so nothing keeps a hold on this world) and take them to
  // the world of the scene they are in now.
  std::vector<Rigidbody*> rbs;
  std::vector<Collider*> cols;
  for (auto& b : bodies) rbs.push_back(b->rb);
  for (auto& c : colliders) cols.push_back(c->col);
  for (Rigidbody* rb : rbs) RemoveBody(rb, false);
  for (Collider* c : cols) RemoveCollider(c, false);
  auto rehome = [this](Component* c) -> PhysicsWorld* {
    if (!c->isActiveAndEnabled()) return nullptr;
    PhysicsWorld* w = SceneWorld(c->gameObject()->scene(), true);
    return w == &self ? nullptr : w;
  };
  for (Rigidbody* rb : rbs)
    if (PhysicsWorld* w = rehome(rb)) w->impl_->AddBody(rb);
  for (Collider* c : cols)
    if (PhysicsWorld* w = rehome(c)) w->impl_->AddCollider(c);
  world.reset();
}

PhysicsColliderRec* PhysicsWorldImpl::ColliderAt(const btCollisionObject* o, int child) const {
  if (!o) return nullptr;
  if (o->getUserIndex() == kUserCollider)
    return static_cast<PhysicsColliderRec*>(o->getUserPointer());
  if (o->getUserIndex() != kUserBody) return nullptr;
  auto* b = static_cast<PhysicsBodyRec*>(o->getUserPointer());
  if (child >= 0 && child < static_cast<int>(b->solids.size())) return b->solids[child];
  if (child < 0 && b->solids.size() == 1) return b->solids[0];
  return nullptr;
}

Pose PhysicsWorldImpl::BodyObjectPose(const PhysicsBodyRec* b) const {
  const btTransform& t = b->body->getWorldTransform();
  glm::quat r = ToGlm(t.getRotation());
  return {ToGlm(t.getOrigin()) - r * b->com, r};
}

btTransform PhysicsWorldImpl::BodyTransformFor(const PhysicsBodyRec* b, const Pose& p) const {
  return btTransform(ToBt(glm::normalize(p.rot)), ToBt(p.pos + p.rot * b->com));
}

// ---------------------------------------------------------------- registration

void PhysicsWorldImpl::AddBody(Rigidbody* rb) {
  if (rb->rec_) return;
  auto rec = std::make_unique<PhysicsBodyRec>();
  rec->rb = rb;
  rec->scene = rb->gameObject()->scene();
  rec->id = nextId++;
  rec->last = WorldPose(rb->gameObject());
  rec->prev = rec->curr = rec->last;
  rb->rec_ = rec.get();
  rb->world_ = &self;
  bodies.push_back(std::move(rec));
  RecheckStaticsUnder(rb->gameObject());
}

void PhysicsWorldImpl::RecheckStaticsUnder(GameObject* g) {
  // Static colliders at or below a new body may now belong to it.
  for (auto& comp : g->components()) {
    auto* col = dynamic_cast<Collider*>(comp.get());
    if (col && col->rec_ && col->world_ == &self && !col->rec_->attached) col->rec_->node = -1;
  }
  for (GameObject* ch : g->children()) RecheckStaticsUnder(ch);
}

void PhysicsWorldImpl::AddCollider(Collider* c) {
  if (c->rec_) return;
  auto rec = std::make_unique<PhysicsColliderRec>();
  rec->col = c;
  rec->scene = c->gameObject()->scene();
  rec->id = nextId++;
  c->rec_ = rec.get();
  c->world_ = &self;
  colliders.push_back(std::move(rec));
}

void PhysicsWorldImpl::RemoveBody(Rigidbody* rb, bool events) {
  PhysicsBodyRec* b = rb->rec_;
  if (!b) return;
  std::vector<PhysicsEvent> ev;
  DropPairsOf(nullptr, b->id, ev);
  for (auto& c : colliders) {
    if (c->attached != b) continue;
    if (c->trigger) RemoveOwnObject(c.get());
    c->attached = nullptr;
    c->childIndex = -1;
    c->node = -1;  // looks for a body further up at the next sync
  }
  if (b->notified) {
    b->notified = false;
    auto listeners = rb->listeners_;
    for (auto* l : listeners) l->OnBodyRemoved(*rb);
  }
  if (b->inWorld) world->removeRigidBody(b->body.get());
  b->inWorld = false;
  // Keep the asked-for velocity for a later return to the world.
  if (b->body) {
    rb->pendingVelocity_ = ToGlm(b->body->getLinearVelocity());
    rb->pendingAngular_ = ToGlm(b->body->getAngularVelocity());
  }
  b->body.reset();
  b->compound.reset();
  rb->rec_ = nullptr;
  rb->world_ = nullptr;
  std::erase_if(bodies, [b](auto& p) { return p.get() == b; });
  if (events) SendNowOrLater(ev);
}

void PhysicsWorldImpl::RemoveCollider(Collider* col, bool events) {
  PhysicsColliderRec* c = col->rec_;
  if (!c) return;
  std::vector<PhysicsEvent> ev;
  DropPairsOf(c, 0, ev);
  if (c->attached && !c->trigger) {
    PhysicsBodyRec* b = c->attached;
    c->attached = nullptr;
    if (b->body) {
      RebuildBody(b);  // at once: the compound must let go of this shape
    } else {
      b->dirty = true;
    }
  }
  RemoveOwnObject(c);
  col->rec_ = nullptr;
  col->world_ = nullptr;
  std::erase_if(colliders, [c](auto& p) { return p.get() == c; });
  // Its entries stay (checked, harmless) until there are many such.
  if (nodes.size() > 2 * colliders.size() + 64) nodesDirty = true;
  if (events) SendNowOrLater(ev);
}

void PhysicsWorldImpl::RemoveOwnObject(PhysicsColliderRec* c) {
  if (c->inWorld) world->removeCollisionObject(c->obj.get());
  c->inWorld = false;
  c->obj.reset();
}

// ---------------------------------------------------------------- pairs

void PhysicsWorldImpl::AddPairEvents(const PairState& p, bool trigger, PhysicsEvent::Type t,
                                     std::vector<PhysicsEvent>& events) const {
  const PhysicsColliderRec* side[2] = {p.a, p.b};
  for (int s = 0; s < 2; ++s) {
    const PhysicsColliderRec* me = side[s];
    const PhysicsColliderRec* other = side[1 - s];
    // The objects of a scene that is unloading hear nothing more; the other side still does.
    const Scene* home = me->col->gameObject()->scene();
    if (!home || !home->isLoaded()) continue;
    PhysicsEvent e;
    e.type = t;
    e.recv[0] = me->col->gameObject();
    if (me->attached) e.recv[1] = me->attached->rb->gameObject();
    e.other = other->col;
    if (!trigger) {
      e.otherObject =
          other->attached ? other->attached->rb->gameObject() : other->col->gameObject();
      e.point = p.point;
      e.normal = s == 0 ? p.normal : -p.normal;
      e.impulse = p.impulse;
    }
    events.push_back(std::move(e));
  }
}

void PhysicsWorldImpl::DropPairsOf(PhysicsColliderRec* c, uint32_t ownerId,
                                   std::vector<PhysicsEvent>& events) {
  auto involved = [&](const PairState& p) {
    if (c && (p.a == c || p.b == c)) return true;
    return ownerId != 0 && (OwnerId(p.a) == ownerId || OwnerId(p.b) == ownerId);
  };
  bool send = !unloading;
  for (auto& p : triggerPairs)
    if (involved(p) && send) AddPairEvents(p, true, PhysicsEvent::Type::TriggerExit, events);
  for (auto& p : contactPairs)
    if (involved(p) && send) AddPairEvents(p, false, PhysicsEvent::Type::CollisionExit, events);
  std::erase_if(triggerPairs, involved);
  std::erase_if(contactPairs, involved);
}

void PhysicsWorldImpl::SendNowOrLater(std::vector<PhysicsEvent>& events) {
  if (events.empty() || unloading) return;
  Engine* e = Engine::Current();
  PhysicsSystem* sys = e ? e->System<PhysicsSystem>() : nullptr;
  if (sys) sys->Deliver(events);
}

// ---------------------------------------------------------------- sync

PhysicsBodyRec* PhysicsWorldImpl::FindAttach(Collider* col) const {
  for (const GameObject* g = col->gameObject(); g; g = g->parent()) {
    for (auto& comp : g->components()) {
      auto* rb = dynamic_cast<Rigidbody*>(comp.get());
      if (rb && rb->rec_ && rb->world_ == &self) return rb->rec_;
    }
  }
  return nullptr;
}

void PhysicsWorldImpl::ApplySettings(PhysicsBodyRec* b, bool force) {
  Rigidbody* rb = b->rb;
  btRigidBody* body = b->body.get();
  float mass = Finite(rb->mass, 1.0f);
  mass = mass > 0.0f ? std::clamp(mass, 1e-4f, 1e7f) : 1.0f;
  bool kin = rb->isKinematic;
  bool kinChanged = kin != b->kinematic;
  if (force || kinChanged || mass != b->mass) {
    bool wasInWorld = b->inWorld;
    if (kinChanged && wasInWorld) world->removeRigidBody(body);
    if (kin) {
      body->setMassProps(0.0f, btVector3(0, 0, 0));
      body->setCollisionFlags((body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                              btCollisionObject::CF_KINEMATIC_OBJECT);
      body->forceActivationState(DISABLE_DEACTIVATION);
    } else {
      btVector3 inertia(0, 0, 0);
      if (!b->solids.empty()) {
        body->getCollisionShape()->calculateLocalInertia(mass, inertia);
      } else {
        inertia = btVector3(1, 1, 1) * (0.4f * mass);
      }
      body->setMassProps(mass, inertia);
      body->setCollisionFlags(
          body->getCollisionFlags() &
          ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT));
      body->updateInertiaTensor();
      if (kinChanged && !force) {
        // Leaving kinematic: start from rest, not from the speed of the last scripted move.
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
      }
      body->forceActivationState(b->sleep == 0.0f ? DISABLE_DEACTIVATION : ACTIVE_TAG);
      body->activate(true);
    }
    b->kinematic = kin;
    b->mass = mass;
    b->gravity = !rb->useGravity;  // force the gravity refresh below (it depends on the mass)
    if (kinChanged && wasInWorld) world->addRigidBody(body);
  }
  if (force || rb->useGravity != b->gravity) {
    b->gravity = rb->useGravity;
    body->setFlags(rb->useGravity ? (body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY)
                                  : (body->getFlags() | BT_DISABLE_WORLD_GRAVITY));
    body->setGravity(rb->useGravity ? world->getGravity() : btVector3(0, 0, 0));
  }
  float drag = std::max(Finite(rb->drag, 0.0f), 0.0f);
  float adrag = std::max(Finite(rb->angularDrag, 0.0f), 0.0f);
  if (force || drag != b->drag || adrag != b->angularDrag) {
    b->drag = drag;
    b->angularDrag = adrag;
    body->setDamping(1.0f - std::exp(-drag), 1.0f - std::exp(-adrag));
  }
  if (force || rb->constraints != b->constraints) {
    b->constraints = rb->constraints;
    int k = rb->constraints;
    using C = RigidbodyConstraints;
    body->setLinearFactor(btVector3((k & C::FreezePositionX) ? 0 : 1,
                                    (k & C::FreezePositionY) ? 0 : 1,
                                    (k & C::FreezePositionZ) ? 0 : 1));
    body->setAngularFactor(btVector3((k & C::FreezeRotationX) ? 0 : 1,
                                     (k & C::FreezeRotationY) ? 0 : 1,
                                     (k & C::FreezeRotationZ) ? 0 : 1));
  }
  float sleep = std::max(Finite(rb->sleepThreshold, 0.0f), 0.0f);
  if (force || sleep != b->sleep) {
    b->sleep = sleep;
    // Kinetic energy per kilogram e = v²/2: the same speed limit for moving and turning.
    float v = std::sqrt(2.0f * sleep);
    body->setSleepingThresholds(v, v);
    if (!b->kinematic) {
      if (sleep == 0.0f) {
        body->forceActivationState(DISABLE_DEACTIVATION);
      } else if (body->getActivationState() == DISABLE_DEACTIVATION) {
        body->forceActivationState(ACTIVE_TAG);
      }
    }
  }
}

void PhysicsWorldImpl::RebuildBody(PhysicsBodyRec* b) {
  Rigidbody* rb = b->rb;
  GameObject* go = rb->gameObject();
  Pose w = WorldPose(go);
  bool fresh = !b->body;
  Pose objectPose = fresh ? w : BodyObjectPose(b);
  if (b->inWorld) world->removeRigidBody(b->body.get());
  b->inWorld = false;

  // Shapes still used by the old compound stay alive until it is gone.
  std::vector<std::unique_ptr<btCollisionShape>> graveyard;
  b->solids.clear();
  b->triggers.clear();
  glm::vec3 weighted(0.0f);
  float volume = 0.0f;
  for (auto& cp : colliders) {
    PhysicsColliderRec* c = cp.get();
    if (c->attached != b) continue;
    if (c->trigger) {
      b->triggers.push_back(c);
      continue;
    }
    Collider* col = c->col;
    glm::vec3 scale = AbsScale(col->gameObject());
    if (SignatureDiffers(c, col, scale) || !c->shape) {
      if (c->shape) graveyard.push_back(std::move(c->shape));
      ShapeBuild sb = MakeShape(col, scale);
      c->shape = std::move(sb.shape);
      c->volume = sb.volume;
      StoreSignature(c, col, scale);
    }
    c->rel = RelativeTo(w, ShapeWorldPose(col));
    c->childIndex = static_cast<int>(b->solids.size());
    b->solids.push_back(c);
    weighted += c->rel.pos * c->volume;
    volume += c->volume;
  }
  glm::vec3 com =
      rb->comFixed_ ? rb->comLocal_ : (volume > 0.0f ? weighted / volume : glm::vec3(0.0f));
  for (int i = 0; i < 3; ++i) com[i] = Finite(com[i], 0.0f);
  b->com = com;

  auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b->solids.size()));
  for (PhysicsColliderRec* c : b->solids) {
    Pose child{c->rel.pos - com, c->rel.rot};
    compound->addChildShape(ToBtTransform(child), c->shape.get());
  }
  // One shape centred on the body (a crate, a ball) needs no compound around it: cheaper
  // contacts, and its own exact inertia.
  btCollisionShape* use = compound.get();
  if (b->solids.size() == 1) {
    const PhysicsColliderRec* c = b->solids[0];
    if (glm::length(c->rel.pos - com) < 1e-6f && std::abs(c->rel.rot.w) > 1.0f - 1e-7f)
      use = c->shape.get();
  }
  if (fresh) {
    btRigidBody::btRigidBodyConstructionInfo ci(1.0f, nullptr, use);
    b->body = std::make_unique<btRigidBody>(ci);
    b->body->setUserPointer(b);
    b->body->setUserIndex(kUserBody);
    b->kinematic = !rb->isKinematic;  // so the settings below apply in full
  } else {
    b->body->setCollisionShape(use);
  }
  b->compound = std::move(compound);
  graveyard.clear();

  btTransform t = BodyTransformFor(b, objectPose);
  b->body->setWorldTransform(t);
  b->body->setInterpolationWorldTransform(t);
  ApplySettings(b, true);
  if (fresh) {
    if (!b->kinematic) {
      b->body->setLinearVelocity(ToBt(rb->pendingVelocity_) * b->body->getLinearFactor());
      b->body->setAngularVelocity(ToBt(rb->pendingAngular_) * b->body->getAngularFactor());
    }
    b->last = w;
    b->prev = b->curr = w;
  }
  world->addRigidBody(b->body.get());
  b->inWorld = true;
  b->dirty = false;
  if (rb->sleepRequested_) {
    rb->sleepRequested_ = false;
    rb->Sleep();
  }
  if (!b->notified) {
    b->notified = true;
    auto listeners = rb->listeners_;
    for (auto* l : listeners) l->OnBodyAdded(*rb);
  }
}

void PhysicsWorldImpl::BuildOwnObject(PhysicsColliderRec* c) {
  RemoveOwnObject(c);
  Collider* col = c->col;
  glm::vec3 scale = AbsScale(col->gameObject());
  if (SignatureDiffers(c, col, scale) || !c->shape) {
    ShapeBuild sb = MakeShape(col, scale);
    c->shape = std::move(sb.shape);
    c->volume = sb.volume;
    StoreSignature(c, col, scale);
  }
  c->obj = std::make_unique<btCollisionObject>();
  btCollisionObject* o = c->obj.get();
  o->setCollisionShape(c->shape.get());
  o->setUserPointer(c);
  o->setUserIndex(kUserCollider);
  int flags = c->trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
  if (c->attached) {
    // A trigger riding on a body: moved to the body's pose before every step.
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    o->setCollisionFlags(flags);
    o->forceActivationState(DISABLE_DEACTIVATION);
    Pose bodyPose = BodyObjectPose(c->attached);
    o->setWorldTransform(
        ToBtTransform({bodyPose.pos + bodyPose.rot * c->rel.pos, bodyPose.rot * c->rel.rot}));
  } else {
    flags |= btCollisionObject::CF_STATIC_OBJECT;
    o->setCollisionFlags(flags);
    o->forceActivationState(ISLAND_SLEEPING);
    c->pose = ShapeWorldPose(col);
    o->setWorldTransform(ToBtTransform(c->pose));
  }
  world->addCollisionObject(o);
  c->inWorld = true;
}

void PhysicsWorldImpl::PushBodyPose(PhysicsBodyRec* b) {
  Rigidbody* rb = b->rb;
  GameObject* go = rb->gameObject();
  btRigidBody* body = b->body.get();
  Pose now = WorldPose(go);
  bool moved = !(now == b->last);
  bool scripted = rb->hasMovePos_ || rb->hasMoveRot_;
  if (!moved && !scripted) return;
  Pose target = moved ? now : BodyObjectPose(b);
  if (rb->hasMovePos_) target.pos = rb->movePos_;
  if (rb->hasMoveRot_) target.rot = rb->moveRot_;
  rb->hasMovePos_ = rb->hasMoveRot_ = false;
  btTransform t = BodyTransformFor(b, target);
  body->setWorldTransform(t);
  if (b->kinematic) {
    // The step works out the kinematic body's speed from where it was: it pushes.
    b->moveApplied = scripted;
  } else {
    body->setInterpolationWorldTransform(t);
    body->activate(true);
    if (scripted) b->moveApplied = true;
  }
  if (moved) {
    b->last = now;
    b->prev = b->curr = target;
  }
}

void PhysicsWorldImpl::PushRidingTriggers(PhysicsBodyRec* b) {
  if (b->triggers.empty()) return;
  Pose bodyPose = BodyObjectPose(b);
  for (PhysicsColliderRec* c : b->triggers) {
    if (!c->inWorld) continue;
    c->obj->setWorldTransform(
        ToBtTransform({bodyPose.pos + bodyPose.rot * c->rel.pos, bodyPose.rot * c->rel.rot}));
    world->updateSingleAabb(c->obj.get());
  }
}

// ---------------------------------------------------------------- static transforms

int PhysicsWorldImpl::EnsureNode(GameObject* g, const std::vector<StaticNode>* old) {
  if (auto it = nodeIndex.find(g); it != nodeIndex.end()) {
    if (!nodes[it->second].alive.expired()) return it->second;
    nodesDirty = true;  // an object gone and another at its address: start the table again
    return -1;
  }
  int parent = -1;
  if (GameObject* p = g->parent()) {
    parent = EnsureNode(p, old);
    if (parent < 0) return -1;
  }
  StaticNode n;
  n.go = g;
  n.alive = g->AliveToken();
  n.parent = parent;
  const StaticNode* before = nullptr;
  if (old) {
    // From the table being replaced: what the last sync saw, so changes since still show.
    auto it = oldIndex.find(g);
    if (it != oldIndex.end() && !(*old)[it->second].alive.expired()) before = &(*old)[it->second];
  }
  if (before) {
    n.parentPtr = before->parentPtr;
    n.lp = before->lp;
    n.lr = before->lr;
    n.ls = before->ls;
    n.fresh = before->fresh;
  } else if (old) {
    n.fresh = true;
  } else {
    // Added during a sync that placed its collider from the hierarchy as it is now.
    n.parentPtr = g->parent();
    n.lp = g->transform.localPosition;
    n.lr = g->transform.localRotation;
    n.ls = g->transform.localScale;
    n.fresh = false;
  }
  n.changed = n.fresh;
  nodes.push_back(std::move(n));
  int index = static_cast<int>(nodes.size()) - 1;
  nodeIndex[g] = index;
  return index;
}

void PhysicsWorldImpl::RebuildNodes() {
  std::vector<StaticNode> old;
  old.swap(nodes);
  oldIndex.swap(nodeIndex);
  nodeIndex.clear();
  nodesDirty = false;
  for (auto& cp : colliders) {
    PhysicsColliderRec* c = cp.get();
    c->node = c->attached ? -1 : EnsureNode(c->col->gameObject(), &old);
  }
  oldIndex.clear();
}

void PhysicsWorldImpl::RefreshNodes() {
  if (nodesDirty) RebuildNodes();
  for (StaticNode& n : nodes) {
    if (n.alive.expired()) {
      n.changed = true;
      nodesDirty = true;
      continue;
    }
    const GameObject* g = n.go;
    const Transform& t = g->transform;
    bool reparented = g->parent() != n.parentPtr;
    bool changed = n.fresh || reparented || (n.parent >= 0 && nodes[n.parent].changed) ||
                   t.localPosition != n.lp || t.localRotation != n.lr || t.localScale != n.ls;
    if (reparented) nodesDirty = true;  // the table's order no longer holds: rebuilt next time
    if (changed) {
      n.parentPtr = g->parent();
      n.lp = t.localPosition;
      n.lr = t.localRotation;
      n.ls = t.localScale;
      n.fresh = false;
    }
    n.changed = changed;
  }
}

void PhysicsWorldImpl::Sync(bool forStep) {
  RefreshNodes();
  // 1. Which body each collider belongs to, and whether its shape or place changed.
  for (auto& cp : colliders) {
    PhysicsColliderRec* c = cp.get();
    Collider* col = c->col;
    // A static collider whose object and ancestors kept their transforms and parents (and under
    // which no body came) is where it was and still static: only its own fields may change.
    c->check = c->attached || c->node < 0 || nodes[c->node].changed;
    // A collider on its body's own object stays with it (one body per object): no search.
    bool onBody = c->attached && c->attached->rb->gameObject() == col->gameObject();
    PhysicsBodyRec* want = !c->check ? nullptr : onBody ? c->attached : FindAttach(col);
    bool trig = col->isTrigger;
    if (want != c->attached || trig != c->trigger) {
      if (c->attached && !c->trigger) c->attached->dirty = true;
      RemoveOwnObject(c);
      // The contacts it had no longer hold as they were.
      DropPairsOf(c, 0, syncEvents);
      c->attached = want;
      c->trigger = trig;
      c->childIndex = -1;
      if (want && !trig) want->dirty = true;
    }
    if (c->attached) {
      GameObject* bodyObj = c->attached->rb->gameObject();
      glm::vec3 scale = AbsScale(col->gameObject());
      // On the body's own object the shape sits at its centre; elsewhere ask the hierarchy.
      Pose rel = bodyObj == col->gameObject() ? Pose{scale * col->center, glm::quat(1, 0, 0, 0)}
                                              : RelativeTo(WorldPose(bodyObj), ShapeWorldPose(col));
      bool changed = SignatureDiffers(c, col, scale) ||
                     glm::any(glm::greaterThan(glm::abs(rel.pos - c->rel.pos), glm::vec3(1e-5f))) ||
                     std::abs(glm::dot(rel.rot, c->rel.rot)) < 1.0f - 1e-6f;
      if (!c->trigger) {
        if (changed) c->attached->dirty = true;
      } else {
        c->rel = rel;
        if (changed && c->inWorld && SignatureDiffers(c, col, scale)) RemoveOwnObject(c);
      }
    } else {
      if (c->inWorld && SignatureDiffers(c, col, c->check ? AbsScale(col->gameObject()) : c->scale))
        RemoveOwnObject(c);
      if (c->node < 0 && !nodesDirty) c->node = EnsureNode(col->gameObject(), nullptr);
    }
  }
  // 2. Bodies: rebuilds, settings, poses moved by game code.
  for (auto& bp : bodies) {
    PhysicsBodyRec* b = bp.get();
    Rigidbody* rb = b->rb;
    bool interp = rb->interpolation == RigidbodyInterpolation::Interpolate;
    if (b->dirty || !b->body) {
      RebuildBody(b);
    } else {
      ApplySettings(b, false);
    }
    if (interp != b->interpolate) {
      b->interpolate = interp;
      b->prev = b->curr = BodyObjectPose(b);
    }
    PushBodyPose(b);
  }
  // 3. Own objects: static solids, static triggers, triggers riding on bodies.
  for (auto& cp : colliders) {
    PhysicsColliderRec* c = cp.get();
    if (c->attached && !c->trigger) continue;
    if (!c->inWorld) {
      BuildOwnObject(c);
      continue;
    }
    if (c->attached) continue;  // placed with its body below
    if (!c->check) {
      if (forStep && c->wakeSteps > 0 && --c->wakeSteps == 0)
        c->obj->forceActivationState(ISLAND_SLEEPING);
      continue;
    }
    Pose now = ShapeWorldPose(c->col);
    if (!(now == c->pose)) {
      c->pose = now;
      c->obj->setWorldTransform(ToBtTransform(now));
      world->updateSingleAabb(c->obj.get());
      // Awake for a couple of steps, so that bodies asleep by it see it come or go; bodies asleep
      // on it wake now (once it has gone from under them nothing else would).
      c->obj->forceActivationState(ACTIVE_TAG);
      c->wakeSteps = 2;
      for (const PairState& p : contactPairs) {
        const PhysicsColliderRec* other = p.a == c ? p.b : p.b == c ? p.a : nullptr;
        if (other && other->attached && other->attached->inWorld)
          other->attached->body->activate(true);
      }
    } else if (forStep && c->wakeSteps > 0 && --c->wakeSteps == 0) {
      c->obj->forceActivationState(ISLAND_SLEEPING);
    }
  }
  for (auto& bp : bodies) PushRidingTriggers(bp.get());
  if (!syncEvents.empty()) {
    std::vector<PhysicsEvent> ev;
    ev.swap(syncEvents);
    SendNowOrLater(ev);
  }
}

// ---------------------------------------------------------------- step

void PhysicsWorldImpl::Step(float dt, std::vector<PhysicsEvent>& events) {
  Sync(true);
  for (auto& bp : bodies) {
    PhysicsBodyRec* b = bp.get();
    Rigidbody* rb = b->rb;
    if (b->inWorld && !b->kinematic) {
      btRigidBody* body = b->body.get();
      if (rb->force_ != glm::vec3(0.0f)) {
        body->applyCentralForce(ToBt(rb->force_));
        body->activate(true);
      }
      if (rb->torque_ != glm::vec3(0.0f)) {
        body->applyTorque(ToBt(rb->torque_));
        body->activate(true);
      }
    }
    rb->force_ = rb->torque_ = glm::vec3(0.0f);
  }
  world->stepSimulation(dt, 0, dt);
  for (auto& bp : bodies) WriteBack(bp.get());
  Scan(events);
}

void PhysicsWorldImpl::WriteBack(PhysicsBodyRec* b) {
  if (!b->inWorld) return;
  bool driven = !b->kinematic || b->moveApplied;
  b->moveApplied = false;
  if (!driven) {
    b->prev = b->curr;  // at rest where the simulation has it
    return;
  }
  if (!b->kinematic && !b->body->isActive()) {
    b->prev = b->curr;
    return;
  }
  Pose p = BodyObjectPose(b);
  if (b->interpolate) {
    b->prev = b->curr;
    b->curr = p;
    return;
  }
  GameObject* go = b->rb->gameObject();
  SetObjectPose(go, p);
  b->last = WorldPose(go);
}

void PhysicsWorldImpl::Present(float alpha) {
  for (auto& bp : bodies) {
    PhysicsBodyRec* b = bp.get();
    if (!b->inWorld || !b->interpolate) continue;
    Pose p{glm::mix(b->prev.pos, b->curr.pos, alpha), glm::slerp(b->prev.rot, b->curr.rot, alpha)};
    if (p == b->last) continue;
    GameObject* go = b->rb->gameObject();
    SetObjectPose(go, p);
    b->last = WorldPose(go);
  }
}

void PhysicsWorldImpl::Scan(std::vector<PhysicsEvent>& events) {
  scanTriggers.clear();
  scanContacts.clear();
  int n = dispatcher->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    int np = m->getNumContacts();
    if (np == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    bool trig = Classify(o0).trigger || Classify(o1).trigger;
    std::vector<PairState>& into = trig ? scanTriggers : scanContacts;
    size_t first = into.size();  // this manifold's entries start here
    for (int j = 0; j < np; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      float d = pt.getDistance();
      if (d >= (trig ? kTriggerKeep : kContactKeep)) continue;
      PhysicsColliderRec* c0 = ColliderAt(o0, pt.m_index0);
      PhysicsColliderRec* c1 = ColliderAt(o1, pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      PairState p;
      p.depth = d;
      if (trig) {
        if (c0->id > c1->id) std::swap(c0, c1);
        p.a = c0;
        p.b = c1;
        p.key = PairKey(c0->id, c1->id);
      } else {
        glm::vec3 normalOnB = ToGlm(pt.m_normalWorldOnB);  // points from body 1 to body 0
        p.point = (ToGlm(pt.m_positionWorldOnA) + ToGlm(pt.m_positionWorldOnB)) * 0.5f;
        p.impulse = pt.getAppliedImpulse();
        if (OwnerId(c0) < OwnerId(c1)) {
          p.a = c0;
          p.b = c1;
          p.normal = normalOnB;
        } else {
          p.a = c1;
          p.b = c0;
          p.normal = -normalOnB;
        }
        p.key = PairKey(OwnerId(c0), OwnerId(c1));
      }
      // Points of one manifold mostly name the same pair: fold them in at once.
      if (into.size() > first && into.back().key == p.key) {
        PairState& q = into.back();
        float imp = q.impulse + p.impulse;
        if (p.depth < q.depth) q = p;
        q.impulse = imp;
      } else {
        into.push_back(p);
      }
    }
  }

  auto byKey = [](const PairState& x, const PairState& y) { return x.key < y.key; };
  // Merge the points of one pair: the deepest one speaks for it, impulses add up.
  auto merge = [&](std::vector<PairState>& v) {
    std::sort(v.begin(), v.end(), byKey);
    size_t w = 0;
    for (size_t r = 0; r < v.size(); ++r) {
      if (w > 0 && v[w - 1].key == v[r].key) {
        PairState& into = v[w - 1];
        float imp = into.impulse + v[r].impulse;
        if (v[r].depth < into.depth) into = v[r];
        into.impulse = imp;
      } else {
        v[w++] = v[r];
      }
    }
    v.resize(w);
  };
  merge(scanTriggers);
  merge(scanContacts);

  // Old against new: enter, stay, exit.
  auto diff = [&](std::vector<PairState>& old, std::vector<PairState>& now, bool trigger) {
    using T = PhysicsEvent::Type;
    float enter = trigger ? kTriggerEnter : kContactEnter;
    std::vector<PairState> kept;
    kept.reserve(now.size());
    size_t i = 0, j = 0;
    while (i < old.size() || j < now.size()) {
      if (j >= now.size() || (i < old.size() && old[i].key < now[j].key)) {
        AddPairEvents(old[i], trigger, trigger ? T::TriggerExit : T::CollisionExit, events);
        ++i;
      } else if (i >= old.size() || now[j].key < old[i].key) {
        if (now[j].depth < enter) {
          AddPairEvents(now[j], trigger, trigger ? T::TriggerEnter : T::CollisionEnter, events);
          kept.push_back(now[j]);
        }
        ++j;
      } else {
        // Still touching. A contact keeps the colliders it started with, so its exit names them.
        PairState p = now[j];
        if (!trigger) {
          p.a = old[i].a;
          p.b = old[i].b;
        }
        if (trigger) AddPairEvents(p, true, T::TriggerStay, events);
        kept.push_back(p);
        ++i;
        ++j;
      }
    }
    old.swap(kept);
  };
  diff(triggerPairs, scanTriggers, true);
  diff(contactPairs, scanContacts, false);
}

}  // namespace eng
