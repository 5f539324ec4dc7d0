/*
 * Computes a spot behind and above the target and moves the camera there after the frame's
 * updates, or leaves the moving to the orbit rig when one is set. Enabling arms a snap, which the
 * next successful placement uses up.
 */
#include "engine/kits/FollowCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/kits/KitMath.h"

namespace eng {

void FollowCamera::reflect(ClassBuilder<FollowCamera>& b) {
  b.field("target", &FollowCamera::target)
      .field("targetOffset", &FollowCamera::targetOffset)
      .field("distance", &FollowCamera::distance)
      .field("height", &FollowCamera::height)
      .field("damping", &FollowCamera::damping)
      .field("orbit", &FollowCamera::orbit);
}

void FollowCamera::onEnable() {
  snap_ = true;
  if (!orbit) return;
  // The rig starts circling from where the chase camera would have put the view.
  if (!handedOver_) place();
  handedOver_ = true;
  orbit->setEnabled(true);
}

void FollowCamera::onDisable() {
  if (orbit) orbit->setEnabled(false);
}

bool FollowCamera::desiredPlacement(Vec3& position, Vec3& pivot) const {
  SceneObject* t = target.get();
  if (!t) return false;
  pivot = t->position() + t->rotation() * targetOffset;
  // The flattened heading keeps the target's pitch and roll from swinging the camera, while the
  // pivot above follows its full rotation.
  position = t->position() - kit::flatDir(t->forward()) * distance + Vec3(0.0f, height, 0.0f);
  return true;
}

void FollowCamera::lateUpdate() {
  if (!orbit) place();
}

void FollowCamera::place() {
  Vec3 want, pivot;
  if (!desiredPlacement(want, pivot)) return;
  Vec3 p = want;
  if (!snap_ && damping > 0.0f) {
    // Exponential ease, the same for any frame length.
    const float k = 1.0f - std::exp(-damping * runtime().time().deltaTime());
    // With damping 5 and a frame of 0.1 s, k is about 0.39 of the remaining way.
    p = object().position() + (want - object().position()) * k;
  }
  // Cleared only once a target was found, so a snap waits for one.
  snap_ = false;
  object().setPosition(p);
  if (glm::length(pivot - p) > 1e-4f) object().lookAt(pivot);
}

}  // namespace eng
