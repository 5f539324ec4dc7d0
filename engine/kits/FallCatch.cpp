/*
 * Each physics step either records the current placement or, after a fall or a long sink, returns
 * the object to the last recorded one. Until a usable placement is known, nothing is put back.
 */
#include "engine/kits/FallCatch.h"

#include <algorithm>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/kits/ThirdPersonController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace eng {

void FallCatch::reflect(ClassBuilder<FallCatch>& b) {
  b.field("floor", &FallCatch::floor).field("sinkSeconds", &FallCatch::sinkSeconds);
  b.state("lastGround", &FallCatch::lastGround_);
}

void FallCatch::onStart() {
  walker_ = object().getComponent<ThirdPersonController>();
  body_ = object().getComponent<Rigidbody>();
  lastGround_ = object().position();
  lastTurn_ = object().rotation();
  // A start already below the floor is no place to return to: it would trip the floor check again
  // on the next step.
  known_ = lastGround_.y >= floor;
}

bool FallCatch::standing() const {
  const SceneObject& self = object();
  if (const ThirdPersonController* w = walker_.get()) return w->isGrounded();
  PhysicsWorld* physics = PhysicsWorld::of(runtime());
  RaycastHit hit;
  // The ray starts 0.5 above the position and is 1.5 long, so it reaches 1.0 below it.
  return physics && physics->raycast(self.position() + Vec3(0, 0.5f, 0), Vec3(0, -1, 0), 1.5f, hit, false, &self);
}

void FallCatch::putBack() {
  SceneObject& self = object();
  self.setPosition(lastGround_);
  self.setRotation(lastTurn_);
  if (Rigidbody* rb = body_.get()) {
    rb->setVelocity(Vec3(0.0f));
    rb->setAngularVelocity(Vec3(0.0f));
  }
  underFor_ = 0.0f;
}

void FallCatch::fixedUpdate() {
  const Vec3 at = object().position();
  if (at.y < floor) {
    if (known_) putBack();
    return;
  }
  // Walkers swim; a car's middle under the surface counts toward sinking.
  float surface = 0.0f;
  const bool inWater = !walker_.valid() && waters_.surface(surface);
  if (inWater && at.y < surface) {
    underFor_ += runtime().time().fixedDeltaTime();
    if (underFor_ >= std::max(0.0f, sinkSeconds) && known_) putBack();
    return;
  }
  underFor_ = 0.0f;
  // Water blocks recording even while the middle is above the surface, so a car is not put back
  // into the shallows.
  if (!inWater && standing()) {
    lastGround_ = at;
    lastTurn_ = object().rotation();
    known_ = true;
  }
}

}  // namespace eng
