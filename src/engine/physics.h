#pragma once
// Physics on Bullet. The PhysicsSystem steps every world at the engine's fixed step, after the
// components' FixedUpdate, and then calls the trigger and contact operations, all on the main
// thread.
//
// - Worlds: the scenes loaded at a time share one world (made on first use), so a level's parts
//   loaded additively hold up, hit and trigger the cars of the scene they were loaded onto. A
//   single load starts a fresh world with the new scene (the old scenes are gone by then). The
//   scene of objects living across loads keeps a world of its own. Unloading a scene takes its
//   bodies and colliders out of the shared world, and the objects that stay hear the exits of
//   what they were touching (the leaving scene's own objects hear nothing). The world lives as
//   long as one scene that uses it is loaded: when the scene the others were loaded onto goes
//   first, the rest go on in the same world, contacts and all.
// - A Rigidbody makes its object a moving body. Every solid Collider on that object and on its
//   children (down to the next Rigidbody) becomes part of one compound body.
// - A Collider with no Rigidbody above it is static; it follows its transform when game code
//   moves it.
// - Triggers (isTrigger) sense overlaps and push nothing. A pair counts when at least one side
//   has a Rigidbody (kinematic or not). OnTriggerEnter, OnTriggerStay (each later step while
//   they overlap) and OnTriggerExit go to both sides: to the collider's object and, when it is
//   another object, to its rigidbody's object. An exit also comes when one side is
//   deactivated, disabled or destroyed while inside, or its scene unloads (then only to the
//   side that stays).
// - Solid contacts need a non-kinematic body on one side. OnCollisionEnter / Exit come once per
//   pair of bodies (a compound counts as one), to the same objects as triggers. The Collision
//   names the other collider and the other side's object: its rigidbody's object when it has
//   one, else the collider's; its normal points from the other side towards the receiver.
// - Only enabled components of active objects are called.
// - Game code changes fields (mass, isKinematic, size, center ...) freely; the world picks the
//   change up before the next step. Setting the transform of a body teleports it (a kinematic
//   body moved that way pushes what it meets, as MovePosition does).
//
// Bullet stays out of this header: the kits that need the Bullet world or body include
// <btBulletDynamicsCommon.h> themselves and use dynamicsWorld() / body().

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/scene.h"

class btDiscreteDynamicsWorld;
class btRigidBody;

namespace eng {

class Collider;
class PhysicsWorld;
class Rigidbody;
struct PhysicsEvent;
struct PhysicsBodyRec;
struct PhysicsColliderRec;
struct PhysicsWorldImpl;

enum class ForceMode {
  Force,           // newtons, over the step
  Acceleration,    // m/s², whatever the mass
  Impulse,         // newton-seconds, at once
  VelocityChange,  // m/s, at once, whatever the mass
};

enum class RigidbodyInterpolation { None, Interpolate };

// Bit flags for Rigidbody::constraints (world axes).
struct RigidbodyConstraints {
  enum : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
  };
};

class Rigidbody : public Component {
 public:
  ~Rigidbody() override;

  float mass = 1.0f;          // kg
  float drag = 0.0f;          // linear damping, 1/s
  float angularDrag = 0.05f;  // angular damping, 1/s
  bool useGravity = true;
  bool isKinematic = false;  // moved only by its transform or MovePosition / MoveRotation
  // Interpolate: the transform shows the body between the last two steps (smooth at any frame
  // rate; one step behind the simulation).
  RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;
  int constraints = RigidbodyConstraints::None;
  // Mass-normalised kinetic energy below which the body may fall asleep; 0: never sleeps.
  float sleepThreshold = 0.005f;

  glm::vec3 velocity() const;  // m/s, world
  void SetVelocity(const glm::vec3& v);
  glm::vec3 angularVelocity() const;  // rad/s, world
  void SetAngularVelocity(const glm::vec3& w);
  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint,
                          ForceMode mode = ForceMode::Force);
  // Velocity of a world point fixed to the body.
  glm::vec3 GetPointVelocity(const glm::vec3& worldPoint) const;

  // Centre of mass in the object's frame (metres along its axes). By default the volume-weighted
  // centre of its solid colliders; SetCenterOfMass fixes it until ResetCenterOfMass.
  glm::vec3 centerOfMass() const;
  void SetCenterOfMass(const glm::vec3& local);
  void ResetCenterOfMass();
  glm::vec3 worldCenterOfMass() const;

  // Where the simulation has the object now (the transform may show an interpolated pose).
  glm::vec3 position() const;
  glm::quat rotation() const;
  // Kinematic bodies: move there in the next step, pushing what is in the way. Dynamic bodies
  // are put there.
  void MovePosition(const glm::vec3& world);
  void MoveRotation(const glm::quat& world);

  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  // For kits (the vehicle kit): the Bullet body while it is in the world, else null, and the
  // world it is in. Listeners hear when the body enters and leaves the Bullet world (enable,
  // disable, destroy, a move to another scene), so an action tied to it can come and go.
  btRigidBody* body() const;
  PhysicsWorld* world() const { return world_; }
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void OnBodyAdded(Rigidbody& /*rb*/) {}
    virtual void OnBodyRemoved(Rigidbody& /*rb*/) {}
  };
  void AddListener(Listener* l);
  void RemoveListener(Listener* l);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  friend class PhysicsSystem;
  friend struct PhysicsWorldImpl;

  PhysicsWorld* world_ = nullptr;
  PhysicsBodyRec* rec_ = nullptr;
  std::vector<Listener*> listeners_;
  // What is asked for before the body exists, or between steps.
  glm::vec3 pendingVelocity_{0.0f}, pendingAngular_{0.0f};
  glm::vec3 force_{0.0f}, torque_{0.0f};  // accumulated for the next step
  bool comFixed_ = false;
  glm::vec3 comLocal_{0.0f};
  bool hasMovePos_ = false, hasMoveRot_ = false;
  glm::vec3 movePos_{0.0f};
  glm::quat moveRot_{1.0f, 0.0f, 0.0f, 0.0f};
  bool sleepRequested_ = false;
};

class Collider : public Component {
 public:
  ~Collider() override;

  bool isTrigger = false;
  glm::vec3 center{0.0f};  // in the object's local space

  // The rigidbody this collider moves with (on its object or the nearest parent), or null.
  Rigidbody* attachedRigidbody() const;

  // What the world builds the shape from (local units, before the object's scale).
  enum class Kind { Box, Sphere, Capsule, Mesh };
  virtual Kind kind() const = 0;
  virtual glm::vec4 shapeParams() const = 0;

 protected:
  Collider() = default;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  friend class PhysicsSystem;
  friend struct PhysicsWorldImpl;
  PhysicsWorld* world_ = nullptr;
  PhysicsColliderRec* rec_ = nullptr;
};

class BoxCollider : public Collider {
 public:
  glm::vec3 size{1.0f};  // full extents, local units
  Kind kind() const override { return Kind::Box; }
  glm::vec4 shapeParams() const override { return {size, 0.0f}; }
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  Kind kind() const override { return Kind::Sphere; }
  glm::vec4 shapeParams() const override { return {radius, 0.0f, 0.0f, 0.0f}; }
};

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;  // end to end, caps included
  int direction = 1;    // axis: 0 x, 1 y, 2 z
  Kind kind() const override { return Kind::Capsule; }
  glm::vec4 shapeParams() const override {
    return {radius, height, static_cast<float>(direction), 0.0f};
  }
};

// A triangle mesh in the object's frame (before its scale): the shape of static props and of
// kinematic parts (a machine's body, a ramp). A moving body should use boxes and capsules: two
// meshes do not push each other. A mesh with no whole triangle hits nothing. The
// vertices and indices are read when the world builds the shape; after changing them, call
// MarkChanged() so the world builds it again.
class MeshCollider : public Collider {
 public:
  std::vector<glm::vec3> vertices;
  std::vector<int>
      indices;  // three per triangle; a triangle with an index out of range is left out
  Kind kind() const override { return Kind::Mesh; }
  glm::vec4 shapeParams() const override {
    return {static_cast<float>(vertices.size()), static_cast<float>(indices.size()),
            static_cast<float>(revision_), 0.0f};
  }
  void MarkChanged() { ++revision_; }

 private:
  unsigned revision_ = 0;
};

struct RaycastHit {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the collider's attached rigidbody, if any
  GameObject* gameObject() const;  // the collider's object
};

// A Bullet world, shared by the scenes loaded together.
class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The world a scene's bodies are in, if it has put any there.
  static PhysicsWorld* Of(const Scene* scene);

  btDiscreteDynamicsWorld* dynamicsWorld() const;
  glm::vec3 gravity() const;
  void SetGravity(const glm::vec3& g);

  // Brings bodies and colliders enabled or edited since the last step into the Bullet world.
  // Every step and every query does this first; kits call it before they need a body.
  void SyncNow();

  bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
               RaycastHit* hit, int layerMask, bool hitTriggers);
  void RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                  int layerMask, bool hitTriggers, std::vector<RaycastHit>& out);
  void OverlapSphere(const glm::vec3& c, float radius, int layerMask, bool hitTriggers,
                     std::vector<Collider*>& out);
  void OverlapBox(const glm::vec3& c, const glm::vec3& halfExtents, const glm::quat& rot,
                  int layerMask, bool hitTriggers, std::vector<Collider*>& out);

  int bodyCount() const;
  int colliderCount() const;

 private:
  friend class Rigidbody;
  friend class Collider;
  friend class PhysicsSystem;
  friend struct PhysicsWorldImpl;
  std::unique_ptr<PhysicsWorldImpl> impl_;
};

// Steps the worlds of the loaded scenes and delivers their callbacks.
class PhysicsSystem : public EngineSystem {
 public:
  explicit PhysicsSystem(Engine& engine);
  ~PhysicsSystem() override;

  void BeginFrame() override;
  void FixedStep(float dt) override;

  int steps() const { return steps_; }  // fixed steps run since the engine started
  // Calls the callbacks now, or after the current batch when one is being delivered.
  void Deliver(std::vector<PhysicsEvent>& events);

 private:
  void DeliverOne(const PhysicsEvent& e);
  void Present(float alpha);

  Engine& engine_;
  int steps_ = 0;
  bool delivering_ = false;
  std::vector<PhysicsEvent> pending_;
};

// Queries over every world of the loaded scenes.
class Physics {
 public:
  static constexpr int AllLayers = ~0;
  static constexpr float Infinity = std::numeric_limits<float>::infinity();

  // The nearest hit along the ray within maxDistance. A layer mask tests 1 << GameObject::layer;
  // triggers are hit only when asked.
  static bool Raycast(const glm::vec3& origin, const glm::vec3& direction,
                      float maxDistance = Infinity, RaycastHit* hit = nullptr,
                      int layerMask = AllLayers, bool hitTriggers = false);
  // Every hit, nearest first.
  static std::vector<RaycastHit> RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                            float maxDistance = Infinity, int layerMask = AllLayers,
                                            bool hitTriggers = false);
  // Colliders overlapping the volume.
  static std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius,
                                              int layerMask = AllLayers, bool hitTriggers = false);
  static std::vector<Collider*> OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents,
                                           const glm::quat& rotation = {1, 0, 0, 0},
                                           int layerMask = AllLayers, bool hitTriggers = false);

  // Gravity of every world (new worlds take it too); (0, -9.81, 0) at the start of a run.
  static glm::vec3 gravity();
  static void SetGravity(const glm::vec3& g);
};

}  // namespace eng
