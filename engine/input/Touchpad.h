#pragma once
// The on-screen joystick's touchpad control. It names the joystick axes it feeds; the window client
// (or a scenario) writes their values, and scripts read them with joystickAxis(name). One that
// `feedsAxes` also drives the input axes of the same names while it is switched on and deflected, as
// a controller's stick does: the on-foot joystick moves the walker that reads "Horizontal".
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace eng {

class Touchpad : public Component {
 public:
  std::string horizontalAxisName = "Horizontal";
  std::string verticalAxisName = "Vertical";
  bool feedsAxes = false;

  float horizontal() const;
  float vertical() const;

  void onEnable() override;
  void onDisable() override;

  static void reflect(ClassBuilder<Touchpad>& b) {
    b.field("horizontalAxisName", &Touchpad::horizontalAxisName)
        .field("verticalAxisName", &Touchpad::verticalAxisName)
        .field("feedsAxes", &Touchpad::feedsAxes);
  }

 private:
  std::string fedHorizontal_, fedVertical_;  // what onEnable handed to the input, for onDisable
};

}  // namespace eng
