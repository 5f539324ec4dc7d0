#pragma once
// Hovering flight, shared by the helicopter and the flying car.
#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/kits/KitMath.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace eng::kit {

// One physics step of `object` flying toward the velocity `target` (reached at `response` per
// second) while turning at `yawRate` degrees per second about world up, its weight carried. A
// dynamic Rigidbody on the object is driven by velocity; otherwise (none, or kinematic) the
// placement moves at `target` directly.
inline void hover(SceneObject& object, Vec3 target, float yawRate, float response, float dt) {
  Rigidbody* rb = object.getComponent<Rigidbody>().get();
  if (rb && !rb->isKinematic) {
    const float k = response > 0 ? 1.0f - std::exp(-response * dt) : 1.0f;
    const Vec3 v = rb->velocity();
    rb->setVelocity(v + (target - v) * k);
    rb->setAngularVelocity(Vec3(0.0f, yawRate * kRadPerDeg, 0.0f));
    if (PhysicsWorld* world = PhysicsWorld::of(rb->runtime()); world && rb->useGravity)
      rb->addForce(-world->gravity * rb->mass);
  } else {
    object.setPositionAndRotation(object.position() + target * dt,
                                  glm::normalize(yawRotation(yawRate * dt) * object.rotation()));
  }
}

}  // namespace eng::kit
