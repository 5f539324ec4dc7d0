#pragma once
// Private to engine/physics: the Bullet side of the physics world. Nothing outside this folder
// includes it, so no other code sees a Bullet type.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wdeprecated-copy"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wclass-memaccess"  // GCC's own: clang knows no such group
#endif
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#pragma GCC diagnostic pop

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace eng::physics_detail {

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 toVec(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat toQuat(const btQuaternion& q) { return Quat(float(q.w()), float(q.x()), float(q.y()), float(q.z())); }

struct Body;

// Where a collider sits in the dynamics world. Triggers are not in it.
enum class Placement { None, Static, Compound, Character };

// The world's record of one enabled collider.
struct Proxy {
  std::uint32_t id = 0;
  Collider* collider = nullptr;
  Handle handle;
  SceneObject* object = nullptr;
  bool isCharacter = false;
  bool trigger = false;        // as placed
  bool dirty = true;           // placement or shape to be redone at the next sync
  std::uint32_t movedAt = 0;   // the trigger pass it was last placed or moved before
  std::uint64_t serial = 0;    // when it was last placed: the older of a pair goes first into Bullet
  Body* body = nullptr;        // the body carrying it
  Placement placement = Placement::None;
  ColliderShape desc;          // what the shape was built from
  Vec3 scale{1.0f};
  Vec3 center{0.0f};
  std::unique_ptr<btCollisionShape> shape;   // world-sized, shared by the objects below
  // Its shape where queries and trigger tests see it (as of the last step, or its last move). It is
  // in no collision world: candidates come from the dynamics world's and the trigger broadphase.
  std::unique_ptr<btCollisionObject> query;
  std::unique_ptr<btCollisionObject> solid;  // static and character colliders in the dynamics world
  btDbvtNode* queryLeaf = nullptr;  // its entry among the static newcomers, or the movers' (a character)
  std::int32_t packedSlot = -1;     // a settled static collider's slot in the packed query tree
  // Triggers and the colliders of bodies and characters have an entry in the trigger broadphase,
  // with bounds grown so that small moves leave it as it is.
  btBroadphaseProxy* near = nullptr;
  btVector3 boundsMin{0, 0, 0};  // bounds of the shape where it was last placed
  btVector3 boundsMax{0, 0, 0};
  btTransform placed = btTransform::getIdentity();  // as `query` has it, kept here beside the rest
  btVector3 reach{0, 0, 0};  // the shape's half extents in its own frame; a sphere's in any frame
  btTransform localInBody = btTransform::getIdentity();
  std::uint64_t stamp = 0;     // placement stamp of the object when last pushed

  bool mobile() const { return body != nullptr || isCharacter; }
};

struct Body {
  Rigidbody* rb = nullptr;
  Handle handle;
  SceneObject* object = nullptr;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<Proxy*> attached;  // every collider it carries, by proxy id
  std::vector<Proxy*> children;  // the solid ones, in compound child order
  bool inWorld = false;
  btDbvtNode* queryLeaf = nullptr;  // its entry in the movers' query tree, while in the world with solid colliders
  bool rebuild = true;
  std::uint64_t stamp = 0;
  bool sweptMove = false;        // the next push came from movePosition / moveRotation
  // The settings last applied, to notice changes made by scripts.
  float mass = -1.0f;
  bool kinematic = false;
  bool useGravity = true;
  Vec3 gravity{0.0f};
  float drag = -1.0f;
  float angularDrag = -1.0f;
  float dampingDt = 0.0f;
  int constraints = -1;
  // The state before the current step.
  btVector3 prePosition{0, 0, 0};
  btQuaternion preRotation = btQuaternion::getIdentity();
  Vec3 preVelocity{0.0f};
};

}  // namespace eng::physics_detail
