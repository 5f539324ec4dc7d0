#include "engine/kits/FollowCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/kits/KitMath.h"
#include "engine/render/Camera.h"

namespace eng {

namespace {
constexpr float kSwingBack = 0.8f;  // per second: how fast an undragged chase view returns behind
constexpr float kLongestGlide = 40.0f;  // metres; farther, a glide would sweep through the town
constexpr float kWallClose = 1.5f;      // metres a wall may take off the chase distance before the view rises
}

void FollowCamera::reflect(ClassBuilder<FollowCamera>& b) {
  b.field("target", &FollowCamera::target)
      .field("targetOffset", &FollowCamera::targetOffset)
      .field("distance", &FollowCamera::distance)
      .field("height", &FollowCamera::height)
      .field("damping", &FollowCamera::damping)
      .field("orbit", &FollowCamera::orbit)
      .field("turnAxisName", &FollowCamera::turnAxisName)
      .field("turnSpeed", &FollowCamera::turnSpeed)
      .field("handOverTime", &FollowCamera::handOverTime)
      .state("turn", &FollowCamera::turn_);
}

void FollowCamera::onEnable() {
  snap_ = true;
  glide_ = 1.0f;
  followed_ = target;
  turn_ = 0.0f;
  if (Ref<Camera> main = Camera::main(runtime()); main && &main->object() != &object() && main->enabled()) {
    // A vehicle's camera taking over from the player's: the view glides from where the player's was.
    startGlide(main->object().position(), main->object().rotation());
  } else if (orbit) {
    // The player's camera back from a vehicle's that went off this frame: from where that one was.
    const HandOver& last = runtime().runState<HandOver>();
    const FollowCamera* other = last.camera.get();
    if (other && other != this && last.frame == runtime().time().frameCount() + 1)
      startGlide(other->offPosition_, other->offRotation_);
  }
  if (!orbit) return;
  orbit->setDriven(true);
  // The rig starts circling from where the chase camera would have put the view.
  if (!handedOver_) place();
  handedOver_ = true;
  orbit->setEnabled(true);
}

void FollowCamera::onDisable() {
  if (orbit) orbit->setEnabled(false);
  // Where the view was when it went off, for the player's camera coming back in the same frame.
  const std::uint64_t offFrame = runtime().time().frameCount() + 1;
  offPosition_ = object().position();
  offRotation_ = object().rotation();
  if (!orbit) {
    // The first vehicle camera to go off in a frame is the one the player's camera comes back from.
    HandOver& last = runtime().runState<HandOver>();
    if (last.frame != offFrame || !last.camera) last = {offFrame, Ref<FollowCamera>(this)};
  }
}

bool FollowCamera::desiredPlacement(Vec3& position, Vec3& pivot) const {
  SceneObject* t = target.get();
  if (!t) return false;
  pivot = t->position() + t->rotation() * targetOffset;
  const Vec3 behind = kit::yawRotation(turn_) * kit::flatDir(t->forward());
  position = t->position() - behind * distance + Vec3(0.0f, height, 0.0f);
  return true;
}

bool FollowCamera::onFoot() const { return orbit && (!target || target.get() == orbit->target.get()); }

void FollowCamera::startGlide(Vec3 position, Quat rotation) {
  if (handOverTime <= 0.0f) return;
  glideFromPosition_ = position;
  glideFromRotation_ = rotation;
  glide_ = 0.0f;
}

void FollowCamera::lateUpdate() {
  SceneObject& self = object();
  if (target.get() != followed_.get()) {
    // Into a car or out of it: from the view as it is now, not with a jump.
    followed_ = target;
    turn_ = 0.0f;
    startGlide(self.position(), self.rotation());
    // Back on foot the rig goes on from the way the chase view looked.
    if (orbit && onFoot()) orbit->setYaw(self.eulerAngles().y);
  }
  if (orbit && onFoot()) {
    if (orbit->isActiveAndEnabled() && orbit->ready()) orbit->place();
  } else {
    chase();
  }
  if (orbit) rigYaw_ = orbit->yaw();
  if (glide_ >= 1.0f) return;
  if (glide_ == 0.0f && glm::distance(glideFromPosition_, self.position()) > kLongestGlide) {
    glide_ = 1.0f;
    return;
  }
  const float dt = runtime().time().deltaTime();
  glide_ = handOverTime > 0.0f ? std::min(1.0f, glide_ + dt / handOverTime) : 1.0f;
  const float s = glide_ * glide_ * (3.0f - 2.0f * glide_);
  self.setPositionAndRotation(glm::mix(glideFromPosition_, self.position(), s),
                              glm::normalize(glm::slerp(glideFromRotation_, self.rotation(), s)));
}

void FollowCamera::readTurn() {
  // The drag turns the view; left alone, the view swings back behind the target.
  float dragged = 0.0f;
  if (orbit) {
    dragged = std::remainder(orbit->yaw() - rigYaw_, 360.0f);
  } else if (!turnAxisName.empty()) {
    if (Input* in = Input::of(runtime())) dragged = in->hookedAxis(turnAxisName) * turnSpeed;
  }
  if (!std::isfinite(dragged)) dragged = 0.0f;
  if (dragged != 0.0f) {
    turn_ = std::remainder(turn_ + dragged, 360.0f);
  } else if (turn_ != 0.0f) {
    turn_ *= std::exp(-kSwingBack * runtime().time().deltaTime());
    if (std::abs(turn_) < 0.01f) turn_ = 0.0f;
  }
}

void FollowCamera::chase() {
  readTurn();
  place();
}

void FollowCamera::place() {
  Vec3 want, pivot;
  if (!desiredPlacement(want, pivot)) return;
  Vec3 p = want;
  if (!snap_ && damping > 0.0f) {
    // Exponential ease, the same for any frame length.
    const float k = 1.0f - std::exp(-damping * runtime().time().deltaTime());
    p = object().position() + (want - object().position()) * k;
  }
  snap_ = false;
  // Kept out of the buildings the target drives past: cast from a little above the target.
  SceneObject* t = target.get();
  const Vec3 from = t->position() + Vec3(0.0f, std::clamp(height, 0.0f, 1.5f), 0.0f);
  const Vec3 cleared = OrbitCameraRig::clearOfWalls(runtime(), from, p, t);
  if (glm::distance(cleared, p) > kWallClose) {
    // A wall close behind would leave the lens at the bumper with the car filling the view: look
    // down over the target from above instead, when that is clear.
    const Vec3 behind = kit::yawRotation(turn_) * kit::flatDir(t->forward());
    const Vec3 above = t->position() + Vec3(0.0f, height + distance * 0.6f, 0.0f) - behind * (distance * 0.3f);
    const Vec3 high = OrbitCameraRig::clearOfWalls(runtime(), from, above, t);
    p = glm::distance(high, from) > glm::distance(cleared, from) ? high : cleared;
  } else {
    p = cleared;
  }
  object().setPosition(p);
  if (glm::length(pivot - p) > 1e-4f) object().lookAt(pivot);
}

}  // namespace eng
