#include "engine/kits/OrbitCameraRig.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/math/Euler.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace eng {

void OrbitCameraRig::reflect(ClassBuilder<OrbitCameraRig>& b) {
  b.field("target", &OrbitCameraRig::target)
      .field("distance", &OrbitCameraRig::distance)
      .field("height", &OrbitCameraRig::height)
      .field("xAxisValue", &OrbitCameraRig::xAxisValue)
      .field("xAxisName", &OrbitCameraRig::xAxisName)
      .field("yAxisName", &OrbitCameraRig::yAxisName)
      .field("xSpeed", &OrbitCameraRig::xSpeed)
      .field("ySpeed", &OrbitCameraRig::ySpeed)
      .field("pitch", &OrbitCameraRig::pitch)
      .field("minPitch", &OrbitCameraRig::minPitch)
      .field("maxPitch", &OrbitCameraRig::maxPitch);
}

void OrbitCameraRig::onStart() {
  yaw_ = object().eulerAngles().y;
  ready_ = true;
}

void OrbitCameraRig::update() {
  Input* in = Input::of(runtime());
  if (in && !xAxisName.empty()) xAxisValue = in->hookedAxis(xAxisName);
  // Yaw accumulates, so a single NaN would stay in it for good. The wrap keeps it small: 350 plus
  // 20 becomes 10.
  if (std::isfinite(xAxisValue)) yaw_ = std::fmod(yaw_ + xAxisValue * xSpeed, 360.0f);
  if (in && !yAxisName.empty()) {
    const float y = in->hookedAxis(yAxisName);
    if (std::isfinite(y)) pitch -= y * ySpeed;
  }
  // Ordering the limits first keeps std::clamp defined when minPitch is above maxPitch.
  pitch = std::clamp(pitch, std::min(minPitch, maxPitch), std::max(minPitch, maxPitch));
}

void OrbitCameraRig::lateUpdate() {
  if (!driven_) place();
}

Vec3 OrbitCameraRig::clearOfWalls(Runtime& runtime, Vec3 pivot, Vec3 wanted, const SceneObject* ignore) {
  constexpr float kRadius = 0.2f;  // the lens keeps this far from a wall
  PhysicsWorld* physics = PhysicsWorld::of(runtime);
  const Vec3 way = wanted - pivot;
  const float length = glm::length(way);
  if (!physics || length < 1e-3f) return wanted;
  // Things that move (a car behind, the police on the player's tail) are looked through: pulling the
  // lens in front of them would park it on the roof of the car being chased.
  const Vec3 dir = way / length;
  float travelled = 0.0f;
  for (int tries = 0; tries < 4; ++tries) {
    RaycastHit hit;
    const float left = length - travelled;
    if (left <= 0.0f || !physics->sphereCast(pivot + dir * travelled, kRadius, dir, left, hit, false, ignore))
      return wanted;
    const float at = travelled + std::max(0.0f, hit.distance);
    if (!hit.collider || !hit.collider->attachedRigidbody()) return pivot + dir * at;
    // On from where it was met, past the whole of that body (the target is behind by then).
    travelled = at;
    ignore = &hit.collider->attachedRigidbody()->object();
  }
  return wanted;
}

void OrbitCameraRig::place() {
  const Quat rot = quatFromEuler(Vec3(pitch, yaw_, 0.0f));
  if (SceneObject* t = target.get()) {
    const Vec3 pivot = t->position() + Vec3(0.0f, height, 0.0f);
    object().setPositionAndRotation(clearOfWalls(runtime(), pivot, pivot - forwardOf(rot) * distance, t), rot);
  } else {
    object().setRotation(rot);
  }
}

}  // namespace eng
