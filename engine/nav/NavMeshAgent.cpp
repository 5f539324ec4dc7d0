/*
 * Walks an object along a list of corners that NavMeshWorld plans once per setDestination. Each
 * update turns speed into a distance budget, spends it corner by corner, then writes the position
 * and heading back. Corners are points for the feet, so baseOffset comes off when the object is
 * read and goes back on when it is written. The body is taken over in update once there is
 * distance left to walk.
 */
#include "engine/nav/NavMeshAgent.h"

#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/math/Euler.h"
#include "engine/nav/NavMeshWorld.h"
#include "engine/physics/Rigidbody.h"

namespace eng {

void NavMeshAgent::reflect(ClassBuilder<NavMeshAgent>& b) {
  b.field("speed", &NavMeshAgent::speed);
  b.field("angularSpeed", &NavMeshAgent::angularSpeed);
  b.field("stoppingDistance", &NavMeshAgent::stoppingDistance);
  b.field("baseOffset", &NavMeshAgent::baseOffset);
  b.op("ResetPath", &NavMeshAgent::resetPath);
}

Vec3 NavMeshAgent::feet() const { return object().position() - Vec3(0.0f, baseOffset, 0.0f); }

bool NavMeshAgent::setDestination(Vec3 target) {
  NavMeshWorld* nav = NavMeshWorld::of(runtime());
  // A failure also drops the path being walked. The body is not handed back here: the next update
  // finds no path and does it.
  auto failed = [&](const char* why) {
    corners_.clear();
    next_ = 0;
    hasPath_ = false;
    status_ = Invalid;
    velocity_ = Vec3(0.0f);
    if (!warned_) runtime().log().warning(std::string("NavMeshAgent: ") + why, &object());
    warned_ = true;
    return false;
  };
  if (!nav) return failed("no navigation in this runtime");
  const Vec3 extents = nav->settings.searchExtents;
  Vec3 start, end;
  if (!nav->samplePosition(feet(), extents, start)) return failed("the agent is not on a navigation mesh");
  if (!nav->samplePosition(target, extents, end)) return failed("no navigation mesh near the destination");
  NavMeshWorld::Path path;
  if (!nav->findPath(start, end, path)) return failed("no path to the destination");
  warned_ = false;
  corners_ = std::move(path.corners);
  // The first corner is the start itself, so walking begins at the second; a path of one corner
  // has just index 0.
  next_ = corners_.size() > 1 ? 1 : 0;
  // On a partial path this is the point that can be reached, not the target asked for.
  destination_ = corners_.back();
  hasPath_ = true;
  status_ = path.partial ? Partial : Complete;
  return true;
}

float NavMeshAgent::remainingDistance() const {
  if (!hasPath_) return 0.0f;
  float d = 0.0f;
  Vec3 at = feet();
  for (std::size_t i = next_; i < corners_.size(); ++i) {
    d += glm::length(corners_[i] - at);
    at = corners_[i];
  }
  return d;
}

void NavMeshAgent::warp(Vec3 position) {
  Vec3 onMesh = position;
  // samplePosition writes onMesh only when it succeeds, so a miss leaves the position asked for.
  if (NavMeshWorld* nav = NavMeshWorld::of(runtime())) nav->samplePosition(position, nav->settings.searchExtents, onMesh);
  object().setPosition(onMesh + Vec3(0.0f, baseOffset, 0.0f));
  resetPath();
}

void NavMeshAgent::resetPath() {
  corners_.clear();
  next_ = 0;
  hasPath_ = false;
  velocity_ = Vec3(0.0f);
  releaseBody();
}

void NavMeshAgent::onDisable() { releaseBody(); }

void NavMeshAgent::holdBody() {
  if (held_) return;
  Rigidbody* rb = object().getComponent<Rigidbody>().get();
  // A body that was kinematic already is not recorded in held_, so releaseBody will not turn it
  // dynamic.
  if (!rb || rb->isKinematic) return;
  rb->isKinematic = true;
  held_ = rb;
}

void NavMeshAgent::releaseBody() {
  if (Rigidbody* rb = held_.get()) rb->isKinematic = false;
  held_.reset();
}

void NavMeshAgent::update() {
  velocity_ = Vec3(0.0f);
  if (!hasPath_ || corners_.empty()) {
    releaseBody();
    return;
  }
  if (remainingDistance() <= stoppingDistance) {
    // With a positive stopping distance the path is kept, so an agent moved away from its end
    // walks on.
    if (stoppingDistance <= 0) resetPath();
    releaseBody();
    return;
  }
  holdBody();
  const float dt = runtime().time().deltaTime();
  if (dt <= 0) return;
  Vec3 at = feet();
  const Vec3 from = at;
  float budget = std::max(speed, 0.0f) * dt;
  // Never closer to the end than the stopping distance.
  float allowed = remainingDistance() - stoppingDistance;
  // At speed 3.5 and dt 0.02 the budget is 0.07; with 1.03 left and a stopping distance of 1 it is
  // cut to 0.03.
  budget = std::min(budget, allowed);
  Vec3 heading(0.0f);
  // One frame can pass several corners: a budget of 0.5 with the next corner 0.2 away leaves 0.3
  // for the leg after it.
  while (budget > 0 && next_ < corners_.size()) {
    const Vec3 to = corners_[next_] - at;
    const float len = glm::length(to);
    if (len > 1e-6f) heading = to / len;
    if (len <= budget) {
      at = corners_[next_];
      budget -= len;
      ++next_;
    } else {
      at += heading * budget;
      budget = 0;
    }
  }
  object().setPosition(at + Vec3(0.0f, baseOffset, 0.0f));
  velocity_ = (at - from) / dt;
  if (next_ >= corners_.size() && stoppingDistance <= 0) {
    hasPath_ = false;
    releaseBody();
  }

  // Turn towards the way it walks, about the vertical only.
  const Vec3 flat(heading.x, 0.0f, heading.z);
  if (glm::length(flat) > 1e-4f && angularSpeed > 0) {
    const float want = glm::degrees(std::atan2(flat.x, flat.z));
    const float have = object().eulerAngles().y;
    // Wraps the difference into [-180, 180) to turn the short way: want 10, have 350 gives 200
    // after fmod, so +20 and not -340.
    float delta = std::fmod(want - have + 540.0f, 360.0f) - 180.0f;
    const float maxTurn = angularSpeed * dt;
    delta = std::clamp(delta, -maxTurn, maxTurn);
    object().setRotation(quatFromEuler(Vec3(0.0f, have + delta, 0.0f)));
  }
}

}  // namespace eng
