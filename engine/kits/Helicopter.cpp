#include "engine/kits/Helicopter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/kits/KitMath.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace eng {

void HelicopterMovement::reflect(ClassBuilder<HelicopterMovement>& b) {
  b.field("climbSpeed", &HelicopterMovement::climbSpeed)
      .field("maxForwardSpeed", &HelicopterMovement::maxForwardSpeed)
      .field("turnRate", &HelicopterMovement::turnRate)
      .field("response", &HelicopterMovement::response)
      .field("forwardAxis", &HelicopterMovement::forwardAxis)
      .field("turnAxis", &HelicopterMovement::turnAxis);
}

void HelicopterMovement::fixedUpdate() {
  Input* in = Input::of(runtime());
  auto axis = [in](const std::string& name) {
    const float v = (in && !name.empty()) ? in->axis(name) : 0.0f;
    return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
  };
  const float forward = axis(forwardAxis);
  const float turn = axis(turnAxis);
  const float lift = in ? float(in->key(Key::R)) - float(in->key(Key::F)) : 0.0f;
  const float dt = runtime().time().fixedDeltaTime();

  const Vec3 heading = kit::flatDir(object().forward());
  const Vec3 target = heading * (forward * maxForwardSpeed) + Vec3(0.0f, lift * climbSpeed, 0.0f);
  const float k = response > 0 ? 1.0f - std::exp(-response * dt) : 1.0f;
  Rigidbody* rb = object().getComponent<Rigidbody>().get();
  if (rb && !rb->isKinematic) {
    const Vec3 v = rb->velocity();
    rb->setVelocity(v + (target - v) * k);
    rb->setAngularVelocity(Vec3(0.0f, turn * turnRate * kit::kRadPerDeg, 0.0f));
    // Hovering: the rotor carries the weight.
    if (PhysicsWorld* world = PhysicsWorld::of(runtime()); world && rb->useGravity)
      rb->addForce(-world->gravity * rb->mass);
  } else {
    object().setPositionAndRotation(object().position() + target * dt,
                                    glm::normalize(kit::yawRotation(turn * turnRate * dt) * object().rotation()));
  }
}

void HelicopterRotor::reflect(ClassBuilder<HelicopterRotor>& b) {
  b.field("rotor", &HelicopterRotor::rotor).field("rotorSpeed", &HelicopterRotor::rotorSpeed).field("axis", &HelicopterRotor::axis);
}

void HelicopterRotor::update() {
  SceneObject& r = rotor ? *rotor : object();
  const float len = glm::length(axis);
  if (len <= 0.0f) return;
  const float degrees = rotorSpeed * runtime().time().deltaTime();
  r.setLocalRotation(glm::normalize(r.localRotation() * glm::angleAxis(degrees * kit::kRadPerDeg, axis / len)));
}

}  // namespace eng
