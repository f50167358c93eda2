// Ray and overlap queries of one world.

#include <algorithm>
#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "engine/physics_internal.h"

namespace eng {
namespace {

// Rays longer than this are cut: the game's levels are a few hundred metres across.
constexpr float kMaxRay = 1.0e5f;

bool Finite3(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A null record is refused here, so callers can pass what ColliderAt returns unchecked. The layer
// tested is that of the collider's own object, which may differ from its rigidbody's object.
bool Wanted(const PhysicsColliderRec* c, int mask, bool triggers) {
  if (!c) return false;
  if (c->trigger && !triggers) return false;
  return LayerInMask(c->col->gameObject(), mask);
}

// Quick rejection of whole objects before the exact test; compound children are checked on hit.
bool ObjectWanted(const btCollisionObject* o, int mask, bool triggers) {
  if (!o) return false;
  if (o->getUserIndex() == kUserCollider)
    return Wanted(static_cast<const PhysicsColliderRec*>(o->getUserPointer()), mask, triggers);
  // A body passes whatever the mask: its compound can hold colliders of several objects, each with
  // its own layer, so no single answer fits yet.
  return o->getUserIndex() == kUserBody;
}

// Rays use the GJK cast: the default sub-simplex one is centimetres off on big boxes.
struct RayCollect : btCollisionWorld::RayResultCallback {
  const PhysicsWorldImpl* w;
  int mask;
  bool triggers;
  // True: each wanted hit goes into `out`, which must then be set. False: only `best` is kept.
  bool all;
  glm::vec3 from, dir;
  float length;
  std::vector<RaycastHit>* out = nullptr;
  RaycastHit best;

  // Replaces Bullet's own group and mask test without calling it, so only the layer mask and the
  // trigger flag decide.
  bool needsCollision(btBroadphaseProxy* p) const override {
    return ObjectWanted(static_cast<const btCollisionObject*>(p->m_clientObject), mask, triggers);
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    PhysicsColliderRec* c = w->ColliderAt(r.m_collisionObject, child);
    // Handing back the current fraction leaves the ray uncut, so an unwanted collider does not
    // hide what lies behind it.
    if (!Wanted(c, mask, triggers)) return m_closestHitFraction;
    glm::vec3 n = ToGlm(r.m_hitNormalLocal);
    if (!normalInWorld)
      n = ToGlm(r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal);
    RaycastHit h;
    // The fraction runs from 0 to 1 over the whole ray: 0.2 of a 50 m ray is 10 m. `dir` has unit
    // length, so the point is 10 m along it.
    h.distance = r.m_hitFraction * length;
    h.point = from + dir * h.distance;
    h.normal = glm::length(n) > 0.0f ? glm::normalize(n) : n;
    h.collider = c->col;
    h.rigidbody = c->attached ? c->attached->rb : nullptr;
    if (all) {
      // The fraction stays as it was, so farther hits still come in. They are appended in the
      // order Bullet finds them, not by distance.
      out->push_back(h);
      return m_closestHitFraction;
    }
    best = h;
    // Shortens the ray to this hit, so a later one replaces it only when nearer. Setting
    // m_collisionObject as well is what makes hasHit() true.
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    return r.m_hitFraction;
  }
};

bool RaySetup(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
              glm::vec3* dir, float* length) {
  // NaN needs its own test because it would pass the `<= 0` comparison. An infinite distance is
  // accepted and cut to kMaxRay below.
  if (!Finite3(origin) || !Finite3(direction) || std::isnan(maxDistance) || maxDistance <= 0.0f)
    return false;
  float l = glm::length(direction);
  if (l < 1e-9f) return false;
  *dir = direction / l;
  *length = std::min(maxDistance, kMaxRay);
  return true;
}

struct OverlapCollect : btCollisionWorld::ContactResultCallback {
  const PhysicsWorldImpl* w;
  const btCollisionObject* probe;
  int mask;
  bool triggers;
  std::vector<Collider*>* out;

  bool needsCollision(btBroadphaseProxy* p) const override {
    return ObjectWanted(static_cast<const btCollisionObject*>(p->m_clientObject), mask, triggers);
  }

  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                           const btCollisionObjectWrapper* w1, int, int i1) override {
    // Bullet also reports points where the shapes are close but still apart; those have a positive
    // distance. Exact touching, at 0, counts as overlap.
    if (cp.getDistance() > 0.0f) return 0;
    // Bullet may hand over the pair in either order, so the probe's side is looked up before the
    // other side's object and child index are taken.
    bool firstIsProbe = w0->getCollisionObject() == probe;
    const btCollisionObject* o = firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject();
    PhysicsColliderRec* c = w->ColliderAt(o, firstIsProbe ? i1 : i0);
    if (!Wanted(c, mask, triggers)) return 0;
    // One collider can give several contact points, so it is listed once. The search also covers
    // entries the caller's vector already held.
    if (std::find(out->begin(), out->end(), c->col) == out->end()) out->push_back(c->col);
    return 0;
  }
};

void Overlap(PhysicsWorldImpl& impl, btCollisionShape& shape, const glm::vec3& c,
             const glm::quat& rot, int mask, bool triggers, std::vector<Collider*>& out) {
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  // Normalised because callers may pass a quaternion of another length; OverlapBox has already
  // refused one near zero.
  probe.setWorldTransform(btTransform(ToBt(glm::normalize(rot)), ToBt(c)));
  OverlapCollect cb;
  cb.w = &impl;
  cb.probe = &probe;
  cb.mask = mask;
  cb.triggers = triggers;
  cb.out = &out;
  impl.world->contactTest(&probe, cb);
}

}  // namespace

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                           RaycastHit* hit, int layerMask, bool hitTriggers) {
  glm::vec3 dir;
  float length;
  // Checked before syncing, so a refused ray costs no sync.
  if (!RaySetup(origin, direction, maxDistance, &dir, &length)) return false;
  SyncNow();
  RayCollect cb;
  cb.w = impl_.get();
  cb.mask = layerMask;
  cb.triggers = hitTriggers;
  cb.all = false;
  cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  cb.from = origin;
  cb.dir = dir;
  cb.length = length;
  impl_->world->rayTest(ToBt(origin), ToBt(origin + dir * length), cb);
  if (!cb.hasHit()) return false;
  // Written only on a hit; a miss leaves the caller's struct as it was.
  if (hit) *hit = cb.best;
  return true;
}

void PhysicsWorld::RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                              float maxDistance, int layerMask, bool hitTriggers,
                              std::vector<RaycastHit>& out) {
  glm::vec3 dir;
  float length;
  if (!RaySetup(origin, direction, maxDistance, &dir, &length)) return;
  SyncNow();
  RayCollect cb;
  cb.w = impl_.get();
  cb.mask = layerMask;
  cb.triggers = hitTriggers;
  cb.all = true;
  cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  cb.from = origin;
  cb.dir = dir;
  cb.length = length;
  cb.out = &out;
  impl_->world->rayTest(ToBt(origin), ToBt(origin + dir * length), cb);
}

void PhysicsWorld::OverlapSphere(const glm::vec3& c, float radius, int layerMask, bool hitTriggers,
                                 std::vector<Collider*>& out) {
  // A refused query leaves `out` untouched, as one that finds nothing does.
  if (!Finite3(c) || !std::isfinite(radius) || radius <= 0.0f) return;
  SyncNow();
  btSphereShape shape(radius);
  Overlap(*impl_, shape, c, glm::quat(1, 0, 0, 0), layerMask, hitTriggers, out);
}

void PhysicsWorld::OverlapBox(const glm::vec3& c, const glm::vec3& halfExtents,
                              const glm::quat& rot, int layerMask, bool hitTriggers,
                              std::vector<Collider*>& out) {
  if (!Finite3(c) || !Finite3(halfExtents) || glm::length(rot) < 1e-6f) return;
  // Negative extents count by their size and flat ones get 1 mm: (-2, 0, 1) becomes (2, 0.001, 1).
  glm::vec3 h = glm::max(glm::abs(halfExtents), glm::vec3(1e-3f));
  SyncNow();
  btBoxShape shape(ToBt(h));
  // The margin lies inside the box's extents, so it must shrink with a thin box: a smallest half
  // extent of 0.05 gives 0.01, and from 0.2 upwards it stays 0.04.
  shape.setMargin(std::min(0.04f, 0.2f * std::min({h.x, h.y, h.z})));
  Overlap(*impl_, shape, c, rot, layerMask, hitTriggers, out);
}

}  // namespace eng
