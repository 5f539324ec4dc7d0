#include "engine/physics/Rigidbody.h"

#include <algorithm>

#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsInternal.h"

namespace eng {

using namespace physics_detail;

namespace {
btRigidBody* live(Body* b) { return b && b->inWorld ? b->body.get() : nullptr; }

Vec3 masked(Vec3 v, int constraints) {
  if (constraints & Rigidbody::FreezePositionX) v.x = 0;
  if (constraints & Rigidbody::FreezePositionY) v.y = 0;
  if (constraints & Rigidbody::FreezePositionZ) v.z = 0;
  return v;
}
}  // namespace

void Rigidbody::reflect(ClassBuilder<Rigidbody>& b) {
  b.field("mass", &Rigidbody::mass);
  b.field("drag", &Rigidbody::drag);
  b.field("angularDrag", &Rigidbody::angularDrag);
  b.field("isKinematic", &Rigidbody::isKinematic);
  b.field("useGravity", &Rigidbody::useGravity);
  b.field("constraints", &Rigidbody::constraints);
  b.op("WakeUp", &Rigidbody::wakeUp);
}

void Rigidbody::onEnable() {
  if (auto* w = PhysicsWorld::of(runtime())) w->addBody(*this);
}

void Rigidbody::onDisable() {
  if (auto* w = PhysicsWorld::of(runtime())) w->removeBody(*this);
}

// The world body as it stands now, when it takes velocities and pushes. A body that a script has
// just switched from kinematic to dynamic becomes dynamic at the next step; until then (and before
// the body reaches the world) what is asked of it is kept and applied at that moment, so a switch
// followed by a push in the same call moves it.
btRigidBody* Rigidbody::dynamicBody() const {
  btRigidBody* b = live(body_);
  return b && !b->isKinematicObject() && !isKinematic ? b : nullptr;
}

Vec3 Rigidbody::velocity() const {
  if (auto* b = live(body_); b && (!b->isKinematicObject() || isKinematic)) return toVec(b->getLinearVelocity());
  return pendingVelocity_;
}

void Rigidbody::setVelocity(Vec3 v) {
  if (isKinematic) return;
  v = masked(v, constraints);
  if (auto* b = dynamicBody()) {
    b->setLinearVelocity(toBt(v));
    if (v != Vec3(0.0f)) b->activate(true);
  } else {
    pendingVelocity_ = v;
  }
}

Vec3 Rigidbody::angularVelocity() const {
  if (auto* b = live(body_); b && (!b->isKinematicObject() || isKinematic)) return toVec(b->getAngularVelocity());
  return pendingAngularVelocity_;
}

void Rigidbody::setAngularVelocity(Vec3 w) {
  if (isKinematic) return;
  if (auto* b = dynamicBody()) {
    b->setAngularVelocity(toBt(w) * b->getAngularFactor());
    if (w != Vec3(0.0f)) b->activate(true);
  } else {
    pendingAngularVelocity_ = w;
  }
}

void Rigidbody::addImpulse(Vec3 impulse) {
  if (isKinematic) return;
  if (auto* b = dynamicBody()) {
    b->applyCentralImpulse(toBt(impulse));
    b->activate(true);
  } else {
    pendingVelocity_ += masked(impulse / std::max(mass, 1e-4f), constraints);
  }
}

void Rigidbody::addForce(Vec3 force) {
  if (isKinematic) return;
  if (auto* b = dynamicBody()) {
    b->applyCentralForce(toBt(force));
    b->activate(true);
  } else {
    pendingForce_ += force;
  }
}

void Rigidbody::movePosition(Vec3 position) {
  movePosition_ = position;
  hasMovePosition_ = true;
}

void Rigidbody::moveRotation(Quat rotation) {
  moveRotation_ = rotation;
  hasMoveRotation_ = true;
}

bool Rigidbody::isSleeping() const {
  auto* b = live(body_);
  return b && b->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::wakeUp() {
  if (auto* b = live(body_)) b->activate(true);
}

}  // namespace eng
