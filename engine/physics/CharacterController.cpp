/*
 * Passes scripted moves to the physics world and keeps the resulting flags, grounded state and
 * velocity for the getters until the next move.
 */
#include "engine/physics/CharacterController.h"

#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng {

ColliderShape CharacterController::shape() const {
  // The size means nothing for a capsule; held constant, it never makes two shapes compare
  // unequal.
  return {ColliderShape::Kind::Capsule, Vec3(1.0f), radius, height};
}

void CharacterController::reflect(ClassBuilder<CharacterController>& b) {
  b.field("radius", &CharacterController::radius);
  b.field("height", &CharacterController::height);
  b.field("stepOffset", &CharacterController::stepOffset);
  b.field("slopeLimit", &CharacterController::slopeLimit);
  b.field("skinWidth", &CharacterController::skinWidth);
}

int CharacterController::move(Vec3 displacement) {
  PhysicsWorld* w = PhysicsWorld::of(runtime());
  if (!w || !isActiveAndEnabled()) {
    if (!warned_)
      runtime().log().warning("CharacterController.move on a controller that is disabled or inactive", &object());
    warned_ = true;
    // Clears the last results, so the getters don't report ground or speed from an earlier move.
    grounded_ = false;
    velocity_ = Vec3(0.0f);
    flags_ = None;
    return None;
  }
  warned_ = false;
  flags_ = w->moveCharacter(*this, displacement, grounded_, velocity_);
  return flags_;
}

}  // namespace eng
