#include "engine/kits/FallCatch.h"

#include "engine/core/SceneObject.h"
#include "engine/kits/ThirdPersonController.h"
#include "engine/physics/Rigidbody.h"

namespace eng {

void FallCatch::reflect(ClassBuilder<FallCatch>& b) {
  b.field("floor", &FallCatch::floor);
  b.state("lastGround", &FallCatch::lastGround_);
}

void FallCatch::onStart() {
  lastGround_ = object().position();
  known_ = lastGround_.y >= floor;
}

void FallCatch::fixedUpdate() {
  SceneObject& self = object();
  const Vec3 at = self.position();
  if (at.y >= floor) {
    if (auto walker = self.getComponent<ThirdPersonController>(); walker && walker->isGrounded()) {
      lastGround_ = at;
      known_ = true;
    }
    return;
  }
  if (!known_) return;
  self.setPosition(lastGround_);
  if (auto rb = self.getComponent<Rigidbody>()) {
    rb->setVelocity(Vec3(0.0f));
    rb->setAngularVelocity(Vec3(0.0f));
  }
}

}  // namespace eng
