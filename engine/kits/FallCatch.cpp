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
  known_ = lastGround_.y >= floor;
}

bool FallCatch::standing() const {
  const SceneObject& self = object();
  if (const ThirdPersonController* w = walker_.get()) return w->isGrounded();
  PhysicsWorld* physics = PhysicsWorld::of(runtime());
  RaycastHit hit;
  return physics && physics->raycast(self.position() + Vec3(0, 0.5f, 0), Vec3(0, -1, 0), 1.5f, hit, false, &self);
}

// Counts the time a car's middle has spent under water; true once it has been long enough.
bool FallCatch::sunk() {
  float surface = 0.0f;
  if (walker_.valid() || !waters_.surface(surface) || object().position().y >= surface) {
    underFor_ = 0.0f;
    return false;
  }
  underFor_ += runtime().time().fixedDeltaTime();
  return underFor_ >= std::max(0.0f, sinkSeconds);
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
  float surface = 0.0f;
  const bool inWater = !walker_.valid() && waters_.surface(surface);
  if (at.y >= floor) {
    if (sunk()) {
      if (known_) putBack();
      return;
    }
    if (!inWater && standing()) {
      lastGround_ = at;
      lastTurn_ = object().rotation();
      known_ = true;
    }
    return;
  }
  if (known_) putBack();
}

}  // namespace eng
