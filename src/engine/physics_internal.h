#pragma once
// The physics layer's own bookkeeping, shared by physics*.cpp only.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/game_object.h"
#include "engine/physics.h"

namespace eng {

inline btVector3 ToBt(const glm::vec3& v) {
  return {v.x, v.y, v.z};
}
inline glm::vec3 ToGlm(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const glm::quat& q) {
  return {q.x, q.y, q.z, q.w};
}
inline glm::quat ToGlm(const btQuaternion& q) {
  return {q.w(), q.x(), q.y(), q.z()};
}

// What a Bullet collision object's user pointer stands for (its user index says which).
enum : int { kUserBody = 1, kUserCollider = 2 };

struct Pose {
  glm::vec3 pos{0.0f};
  glm::quat rot{1.0f, 0.0f, 0.0f, 0.0f};
  bool operator==(const Pose& o) const { return pos == o.pos && rot == o.rot; }
};

struct PhysicsBodyRec;

struct PhysicsColliderRec {
  Collider* col = nullptr;
  Scene* scene = nullptr;              // its object's scene when last looked at
  uint32_t id = 0;                     // registration order, for a stable event order
  PhysicsBodyRec* attached = nullptr;  // the body it belongs to (solid: a compound child)
  int childIndex = -1;                 // solid and attached: index in the compound
  // Own Bullet object: static solids, static triggers, and triggers riding on a body.
  std::unique_ptr<btCollisionObject> obj;
  std::unique_ptr<btCollisionShape> shape;
  bool inWorld = false;
  bool built = false;
  int wakeSteps = 0;  // static: steps left awake after a move
  // Static: its object's entry in the world's table of static transforms (-1: none yet, or to
  // be looked at in full once more), and whether this sync looks at its place, scale and body
  // again (something above it changed).
  int node = -1;
  bool check = true;
  // What the shape was built from, compared each step to spot edits.
  Collider::Kind kind = Collider::Kind::Box;
  glm::vec4 params{0.0f};
  glm::vec3 scale{1.0f};
  glm::vec3 center{0.0f};
  bool trigger = false;
  Pose pose;  // static: the object's world pose when last pushed
  Pose rel;   // attached: pose of the shape in the body object's frame (metres)
  float volume = 0.0f;
};

struct PhysicsBodyRec {
  Rigidbody* rb = nullptr;
  Scene* scene = nullptr;  // its object's scene when last looked at
  uint32_t id = 0;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<PhysicsColliderRec*> solids;  // compound child index -> collider
  std::vector<PhysicsColliderRec*> triggers;
  glm::vec3 com{0.0f};  // body frame origin in the object's frame
  bool dirty = true;    // compound and mass to rebuild
  bool inWorld = false;
  bool notified = false;     // listeners were told it is in the world
  bool moveApplied = false;  // MovePosition / MoveRotation went into this step
  // Settings as applied to Bullet.
  bool kinematic = false;
  float mass = -1.0f, drag = -1.0f, angularDrag = -1.0f, sleep = -1.0f;
  bool gravity = true;
  int constraints = -1;
  glm::vec3 inertia{0.0f};
  // The object pose we last wrote into (or read from) the transform: a different transform
  // means game code moved the object.
  Pose last;
  // Interpolation: the object pose at the last two steps.
  bool interpolate = false;
  Pose prev, curr;
};

// A pointer that is good while its target exists, destroyed-but-not-yet-freed included (an exit
// about a collider being destroyed still names it).
template <class T>
struct Alive {
  T* p = nullptr;
  std::weak_ptr<char> token;
  Alive() = default;
  Alive(T* x) : p(x) {  // NOLINT: implicit, like a pointer
    if (x) token = x->AliveToken();
  }
  T* get() const { return p && !token.expired() ? p : nullptr; }
};

struct PhysicsEvent {
  enum class Type : uint8_t {
    TriggerEnter,
    TriggerStay,
    TriggerExit,
    CollisionEnter,
    CollisionExit
  };
  Type type = Type::TriggerEnter;
  Alive<GameObject> recv[2];  // the receiving side: collider object, rigidbody object
  Alive<Collider> other;
  Alive<GameObject> otherObject;  // collisions: the other side's body object (or collider object)
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float impulse = 0.0f;
};

// A pair seen in contact. Trigger pairs are per collider; solid pairs per body (owner).
struct PairState {
  uint64_t key = 0;
  PhysicsColliderRec* a = nullptr;  // a's owner id < b's owner id (solid) or a->id < b->id
  PhysicsColliderRec* b = nullptr;
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};  // from b towards a
  float impulse = 0.0f;
  float depth = 0.0f;
};

// One object of the trees that hold static colliders, as the world last saw it. A static
// collider moves only when its object or an ancestor changes its local transform or parent, so
// each sync compares every such object once (parents before children) instead of working out
// every collider's world pose through its ancestors.
struct StaticNode {
  GameObject* go = nullptr;  // compared, and read only while `alive` holds
  std::weak_ptr<char> alive;
  int parent = -1;                  // index of the parent's entry
  GameObject* parentPtr = nullptr;  // the parent it had
  glm::vec3 lp{0.0f};
  glm::quat lr{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 ls{1.0f};
  bool fresh = true;    // not seen yet: counts as changed
  bool changed = true;  // at the last sync
};

struct PhysicsWorldImpl {
  explicit PhysicsWorldImpl(PhysicsWorld& w);
  ~PhysicsWorldImpl();

  PhysicsWorld& self;
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::unique_ptr<btOverlapFilterCallback> filter;

  std::vector<std::unique_ptr<PhysicsBodyRec>> bodies;
  std::vector<std::unique_ptr<PhysicsColliderRec>> colliders;
  uint32_t nextId = 1;
  bool unloading = false;                // the world is going: no callbacks
  std::vector<PhysicsEvent> syncEvents;  // exits found while syncing, sent when it is done

  // The static transform table, parents before children. Rebuilt when a parent changes or an
  // object in it goes; colliders that become static add their objects on the way.
  std::vector<StaticNode> nodes;
  std::unordered_map<const GameObject*, int> nodeIndex, oldIndex;
  bool nodesDirty = true;

  std::vector<PairState> triggerPairs, contactPairs;  // sorted by key
  std::vector<PairState> scanTriggers, scanContacts;  // scratch

  // registration
  void AddBody(Rigidbody* rb);
  void RemoveBody(Rigidbody* rb, bool events);
  void AddCollider(Collider* c);
  void RemoveCollider(Collider* c, bool events);

  // stepping
  void Sync(bool forStep);
  void Step(float dt, std::vector<PhysicsEvent>& events);
  void Present(float alpha);

  // static transforms
  void RefreshNodes();
  void RebuildNodes();
  int EnsureNode(GameObject* g, const std::vector<StaticNode>* old);
  void RecheckStaticsUnder(GameObject* g);

  // helpers
  PhysicsBodyRec* FindAttach(Collider* c) const;
  void RebuildBody(PhysicsBodyRec* b);
  void ApplySettings(PhysicsBodyRec* b, bool force);
  void BuildOwnObject(PhysicsColliderRec* c);
  void RemoveOwnObject(PhysicsColliderRec* c);
  void DetachFromBody(PhysicsColliderRec* c);
  void PushBodyPose(PhysicsBodyRec* b);
  void PushRidingTriggers(PhysicsBodyRec* b);
  void WriteBack(PhysicsBodyRec* b);
  void Scan(std::vector<PhysicsEvent>& events);
  void DropPairsOf(PhysicsColliderRec* c, uint32_t ownerId, std::vector<PhysicsEvent>& events);
  void AddPairEvents(const PairState& p, bool trigger, PhysicsEvent::Type t,
                     std::vector<PhysicsEvent>& events) const;
  void SendNowOrLater(std::vector<PhysicsEvent>& events);

  PhysicsColliderRec* ColliderAt(const btCollisionObject* o, int childIndex) const;
  Pose BodyObjectPose(const PhysicsBodyRec* b) const;  // object pose from the Bullet body
  btTransform BodyTransformFor(const PhysicsBodyRec* b, const Pose& objectPose) const;
};

// What a scene keeps of the world its bodies are in: a share of it, so that the world lives while
// one of the scenes loaded together does.
struct PhysicsWorldSlot : SceneExtension {
  explicit PhysicsWorldSlot(Scene& /*scene*/) {}
  std::shared_ptr<PhysicsWorld> world;
};

// The world of a loaded scene; with `create`, a scene with none yet joins the world of the
// other loaded scenes (the persistent scene gets its own), else a new one. Null for a scene
// that is not loaded.
PhysicsWorld* SceneWorld(Scene* scene, bool create);
// Every world of the loaded scenes, once each, the persistent scene's first.
std::vector<PhysicsWorld*> LoadedWorlds();

// Owner id of a collider in contact pairs: its body, or itself when static.
inline uint32_t OwnerId(const PhysicsColliderRec* c) {
  return c->attached ? c->attached->id : c->id;
}
inline uint64_t PairKey(uint32_t a, uint32_t b) {
  if (a > b) std::swap(a, b);
  return (static_cast<uint64_t>(a) << 32) | b;
}

// The world pose of an object.
Pose WorldPose(const GameObject* g);
// True when the layer of `g` is in the mask.
bool LayerInMask(const GameObject* g, int mask);

}  // namespace eng
