#pragma once
// A body moved by the physics world: its object and the colliders on it and its descendants move
// together. A kinematic body follows its object's placement and pushes dynamic bodies aside; it is
// not moved by physics. A Rigidbody takes part while it is enabled on an active object.
// `isKinematic` may change at any time; velocities, pushes and forces given to a body whose switch
// to dynamic has not reached the world yet wait for it (the next step), so a prop switched and
// pushed in one call moves. A kinematic body ignores them.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Types.h"

class btRigidBody;

namespace eng {

class PhysicsWorld;
namespace physics_detail {
struct Body;
}

class Rigidbody : public Component {
 public:
  // Bit flags for `constraints`, on the world axes.
  enum Constraint : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezePosition = 14,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezeRotation = 112,
    FreezeAll = 126,
  };

  float mass = 1.0f;
  float drag = 0.0f;          // linear damping, per second
  float angularDrag = 0.05f;  // angular damping, per second
  bool isKinematic = false;
  bool useGravity = true;
  int constraints = None;

  Vec3 velocity() const;
  // Replaces the velocity; doing it every step overrides whatever else drives the body.
  void setVelocity(Vec3 v);
  Vec3 angularVelocity() const;  // radians per second, world axes
  void setAngularVelocity(Vec3 w);
  // Instantaneous change of momentum: velocity changes by impulse / mass.
  void addImpulse(Vec3 impulse);
  // Applied over the next physics step only.
  void addForce(Vec3 force);
  // Moves the body to a world position / rotation at the next physics step (a kinematic body
  // sweeps there and pushes what is in the way).
  void movePosition(Vec3 position);
  void moveRotation(Quat rotation);
  bool isSleeping() const;
  void wakeUp();

  static void reflect(ClassBuilder<Rigidbody>& b);

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  btRigidBody* dynamicBody() const;

  friend class PhysicsWorld;
  friend struct physics_detail::Body;
  physics_detail::Body* body_ = nullptr;  // set while the body is in a world
  // What scripts asked for before the body reached the world; applied when it gets there.
  Vec3 pendingVelocity_{0.0f};
  Vec3 pendingAngularVelocity_{0.0f};
  Vec3 pendingForce_{0.0f};
  bool hasMovePosition_ = false;
  bool hasMoveRotation_ = false;
  Vec3 movePosition_{0.0f};
  Quat moveRotation_ = identityQuat();
};

}  // namespace eng
