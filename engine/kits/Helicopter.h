#pragma once
// The helicopter: movement flies it only while enabled (it hovers against gravity, climbs and
// descends on keys R and F, flies forward and back on "Vertical", turns on "Horizontal"); the rotor
// spins its rotor object only while enabled.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Types.h"

namespace eng {

class HelicopterMovement : public Component {
 public:
  float climbSpeed = 6.0f;        // units per second
  float maxForwardSpeed = 15.0f;
  float turnRate = 60.0f;         // degrees per second
  float response = 2.0f;          // per second: how fast the velocity follows the controls
  std::string forwardAxis = "Vertical";
  std::string turnAxis = "Horizontal";

  static void reflect(ClassBuilder<HelicopterMovement>& b);

 protected:
  void fixedUpdate() override;
};

class HelicopterRotor : public Component {
 public:
  Ref<SceneObject> rotor;          // empty: this component's object
  float rotorSpeed = 900.0f;       // degrees per second
  Vec3 axis{0.0f, 1.0f, 0.0f};     // in the rotor's own frame

  static void reflect(ClassBuilder<HelicopterRotor>& b);

 protected:
  void update() override;
};

}  // namespace eng
