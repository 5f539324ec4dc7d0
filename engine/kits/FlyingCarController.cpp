/*
 * Turns axes, on-screen joystick and keys into a target velocity and a turn rate at each physics
 * step, and leaves the motion itself to kit::hover. Without a pilot the three inputs stay zero,
 * and the same call then brakes the car.
 */
#include "engine/kits/FlyingCarController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/kits/KitMath.h"
#include "engine/kits/KitFlight.h"

namespace eng {

void FlyingCarController::reflect(ClassBuilder<FlyingCarController>& b) {
  b.field("controls", &FlyingCarController::controls)
      .field("maxSpeed", &FlyingCarController::maxSpeed)
      .field("maxReverseSpeed", &FlyingCarController::maxReverseSpeed)
      .field("climbSpeed", &FlyingCarController::climbSpeed)
      .field("turnRate", &FlyingCarController::turnRate)
      .field("response", &FlyingCarController::response)
      .field("forwardAxis", &FlyingCarController::forwardAxis)
      .field("turnAxis", &FlyingCarController::turnAxis)
      .field("climbAxis", &FlyingCarController::climbAxis);
}

// An empty reference counts as piloted, but one that is set and finds no object does not.
bool FlyingCarController::piloted() const {
  if (!isActiveAndEnabled()) return false;
  if (controls.handle().empty()) return true;
  const SceneObject* c = controls.get();
  return c && c->activeInHierarchy();
}

void FlyingCarController::fixedUpdate() {
  float forward = 0.0f, turn = 0.0f, climb = 0.0f;
  Input* in = Input::of(runtime());
  if (in && piloted()) {
    auto stick = [in](const std::string& name) { return name.empty() ? 0.0f : in->joystickAxis(name); };
    auto axis = [in](const std::string& name) { return in->hasAxis(name) ? in->axis(name) : 0.0f; };
    // Both sources add up before the clamp: keys at 1 plus joystick at 0.5 give 1, not 1.5.
    forward = kit::clampAxis(axis(forwardAxis) + stick(forwardAxis));
    turn = kit::clampAxis(axis(turnAxis) + stick(turnAxis));
    climb = kit::clampAxis(stick(climbAxis) + float(in->key(Key::R)) - float(in->key(Key::F)));
  }
  // Flattened, so a tilted car neither climbs nor dives on forward input.
  const Vec3 heading = kit::flatDir(object().forward());
  // With the default speeds, 0.5 gives 15 forward and -0.5 gives 5 backward.
  const float speed = forward >= 0.0f ? forward * maxSpeed : forward * maxReverseSpeed;
  const Vec3 target = heading * speed + Vec3(0.0f, climb * climbSpeed, 0.0f);
  kit::hover(object(), target, turn * turnRate, response, runtime().time().fixedDeltaTime());
}

}  // namespace eng
