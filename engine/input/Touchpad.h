#pragma once
// The on-screen joystick's touchpad control. It names the joystick axes it feeds; the window client
// (or a scenario) writes their values, and scripts read them with joystickAxis(name).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace eng {

class Touchpad : public Component {
 public:
  std::string horizontalAxisName = "Horizontal";
  std::string verticalAxisName = "Vertical";

  float horizontal() const;
  float vertical() const;

  static void reflect(ClassBuilder<Touchpad>& b) {
    b.field("horizontalAxisName", &Touchpad::horizontalAxisName).field("verticalAxisName", &Touchpad::verticalAxisName);
  }
};

}  // namespace eng
