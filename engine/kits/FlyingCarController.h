#pragma once
// The flying car's flight, on the Rigidbody on its object (or its placement without one): it
// hovers with its weight carried, flies forward and back, turns, climbs and descends. It answers
// the controls only while `controls` is shown: the car's own user interface, which boarding shows
// and leaving hides (empty: whenever the component is enabled). Otherwise it brakes to a hover and
// stays where it is.
//
// Input, each clamped to -1..1: forward is the axis `forwardAxis` plus the on-screen joystick's axis
// of that name, turn likewise with `turnAxis`; climb is the joystick axis `climbAxis` plus key R
// (up) minus key F (down).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Reflection.h"
#include "engine/math/Types.h"

namespace eng {

class FlyingCarController : public Component {
 public:
  Ref<SceneObject> controls;
  float maxSpeed = 30.0f;         // units per second forward at full input
  float maxReverseSpeed = 10.0f;
  float climbSpeed = 8.0f;
  float turnRate = 90.0f;         // degrees per second at full input
  float response = 1.5f;          // per second: how fast the velocity follows the controls
  std::string forwardAxis = "Vertical";
  std::string turnAxis = "Horizontal";
  std::string climbAxis = "Climb";

  // The controls are live: the player is flying it.
  bool piloted() const;

  static void reflect(ClassBuilder<FlyingCarController>& b);

 protected:
  void fixedUpdate() override;
};

}  // namespace eng
