/*
 * Flies the helicopter by handing kit::hover a target velocity and turn rate at each physics step,
 * and separately spins a rotor object once per frame. The two components share no state, so either
 * runs without the other.
 */
#include "engine/kits/Helicopter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/kits/KitFlight.h"
#include "engine/kits/KitMath.h"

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
  // A missing input system or an empty name reads as a centred axis.
  auto axis = [in](const std::string& name) { return (in && !name.empty()) ? kit::clampAxis(in->axis(name)) : 0.0f; };
  const float forward = axis(forwardAxis);
  const float turn = axis(turnAxis);
  // Both keys held cancel out to 0.
  const float lift = in ? float(in->key(Key::R)) - float(in->key(Key::F)) : 0.0f;

  const Vec3 heading = kit::flatDir(object().forward());
  const Vec3 target = heading * (forward * maxForwardSpeed) + Vec3(0.0f, lift * climbSpeed, 0.0f);
  // Hovering: the rotor carries the weight.
  kit::hover(object(), target, turn * turnRate, response, runtime().time().fixedDeltaTime());
}

void HelicopterRotor::reflect(ClassBuilder<HelicopterRotor>& b) {
  b.field("rotor", &HelicopterRotor::rotor).field("rotorSpeed", &HelicopterRotor::rotorSpeed).field("axis", &HelicopterRotor::axis);
}

void HelicopterRotor::update() {
  SceneObject& r = rotor ? *rotor : object();
  const float len = glm::length(axis);
  // A zero axis has no direction, and dividing by its length below would put NaN in the rotation.
  if (len <= 0.0f) return;
  const float degrees = rotorSpeed * runtime().time().deltaTime();
  // Multiplying on the right turns about the rotor's own axis; at 900 degrees per second a 0.02 s
  // frame adds 18 degrees. Normalizing stops rounding errors from building up over many frames.
  r.setLocalRotation(glm::normalize(r.localRotation() * glm::angleAxis(degrees * kit::kRadPerDeg, axis / len)));
}

}  // namespace eng
