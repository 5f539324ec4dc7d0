#include "engine/kits/FallCatch.h"

#include "engine/core/SceneObject.h"
#include "engine/kits/ThirdPersonController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace eng {

void FallCatch::reflect(ClassBuilder<FallCatch>& b) {
  b.field("floor", &FallCatch::floor);
  b.state("lastGround", &FallCatch::lastGround_);
}

void FallCatch::onStart() {
  lastGround_ = object().position();
  lastTurn_ = object().rotation();
  known_ = lastGround_.y >= floor;
}

bool FallCatch::standing() const {
  const SceneObject& self = object();
  if (auto walker = self.getComponent<ThirdPersonController>()) return walker->isGrounded();
  PhysicsWorld* physics = PhysicsWorld::of(runtime());
  RaycastHit hit;
  return physics && physics->raycast(self.position() + Vec3(0, 0.5f, 0), Vec3(0, -1, 0), 1.5f, hit, false, &self);
}

void FallCatch::fixedUpdate() {
  SceneObject& self = object();
  const Vec3 at = self.position();
  if (at.y >= floor) {
    if (standing()) {
      lastGround_ = at;
      lastTurn_ = self.rotation();
      known_ = true;
    }
    return;
  }
  if (!known_) return;
  self.setPosition(lastGround_);
  self.setRotation(lastTurn_);
  if (auto rb = self.getComponent<Rigidbody>()) {
    rb->setVelocity(Vec3(0.0f));
    rb->setAngularVelocity(Vec3(0.0f));
  }
}

}  // namespace eng
