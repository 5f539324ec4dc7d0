#pragma once
// The physics world: rigid-body dynamics, collision and trigger reports, and queries.
//
// Each fixed step: placements that scripts changed since the last step go into the world (static
// colliders and kinematic bodies follow their objects; a dynamic body set by script is teleported),
// the world steps by exactly the fixed delta time, dynamic bodies' placements come back to their
// objects, then trigger and collision reports go out in a stable order (by component handles).
//
// Trigger rules:
//  - A pair of a trigger collider and any other collider is tracked when at least one of the two
//    is carried by a Rigidbody or is a CharacterController. Colliders of the same body (or, for
//    static ones, of the same object) never pair.
//  - When a tracked pair starts to overlap, every component of both colliders' objects (and of
//    the objects of the bodies carrying them, when those are other objects) gets onTriggerEnter
//    with the other collider, disabled components too, as long as their object is active; when it
//    stops overlapping, onTriggerExit in the same way.
//  - An overlap ended by disabling a collider, deactivating or destroying its object sends no
//    leave. A pair that overlaps when the collider is enabled again, or its object shown again,
//    enters anew.
//  - A placement set by script is seen at the next step.
//  - Once the destruction of a collider, its object or an ancestor has been asked for (without a
//    delay), its pairs report nothing more, enter, leave or collision; nor does a component whose
//    own destruction has been asked for receive any.
// Collision reports: when two solid colliders (at least one of them on a dynamic body) start
// touching, every enabled component of both objects (and of their bodies' objects) gets
// onCollisionEnter with the other collider and its object; they touch again only after parting.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/Subsystem.h"
#include "engine/math/Types.h"

namespace eng {

class Runtime;
class Collider;
class Rigidbody;
class CharacterController;

struct RaycastHit {
  Collider* collider = nullptr;
  Vec3 point{0.0f};
  Vec3 normal{0.0f};
  float distance = 0.0f;
};

class PhysicsWorld : public Subsystem {
 public:
  explicit PhysicsWorld(Runtime& runtime);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The runtime's physics world, or nullptr when physics is not installed.
  static PhysicsWorld* of(Runtime& runtime);

  Vec3 gravity{0.0f, -9.81f, 0.0f};

  // Queries see the world as of the last step plus colliders added since. `direction` need not be
  // unit length. The nearest hit wins; a collider the query starts inside is not hit. `ignore`
  // (and its descendants) is left out, e.g. a character casting from inside its own colliders.
  bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, bool hitTriggers = false,
               const SceneObject* ignore = nullptr);
  // A sphere of `radius` swept from `origin`; `hit.point` is the contact point.
  bool sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, RaycastHit& hit,
                  bool hitTriggers = false, const SceneObject* ignore = nullptr);
  // Colliders overlapping the sphere, in a stable order.
  std::vector<Collider*> overlapSphere(Vec3 centre, float radius, bool hitTriggers = false);

  // Counts for tests and diagnostics.
  std::size_t colliderCount() const;
  std::size_t bodyCount() const;
  // Wall-clock time spent since the world was made: the dynamics solve, and finding trigger
  // overlaps (candidates of the colliders that moved, and their narrowphase). For benchmarks; never
  // in the trace.
  struct StepCosts {
    double solveSeconds = 0;
    double triggerSeconds = 0;
  };
  const StepCosts& costs() const;

  // Subsystem hooks.
  void fixedStep(float dt) override;

  // For the physics components.
  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  void addBody(Rigidbody& rb);
  void removeBody(Rigidbody& rb);
  int moveCharacter(CharacterController& cc, Vec3 displacement, bool& grounded, Vec3& moved);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
