/*
 * Passes a touchpad's joystick axes on to its readers and, while the touchpad is enabled, has
 * Input feed the input axes of the same names.
 */
#include "engine/input/Touchpad.h"

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"

namespace eng {

float Touchpad::horizontal() const {
  Input* in = Input::of(runtime());
  return in ? in->joystickAxis(horizontalAxisName) : 0.0f;
}

void Touchpad::onEnable() {
  if (!feedsAxes) return;
  Input* in = Input::of(runtime());
  if (!in) return;
  // The names are copied because feeding is counted per name: onDisable must release the same
  // names even if the fields changed meanwhile. Empty copies mean nothing was fed.
  fedHorizontal_ = horizontalAxisName;
  fedVertical_ = verticalAxisName;
  in->feedAxisFromJoystick(fedHorizontal_, true);
  in->feedAxisFromJoystick(fedVertical_, true);
}

void Touchpad::onDisable() {
  if (fedHorizontal_.empty() && fedVertical_.empty()) return;
  Input* in = Input::of(runtime());
  if (!in) return;
  in->feedAxisFromJoystick(fedHorizontal_, false);
  in->feedAxisFromJoystick(fedVertical_, false);
  fedHorizontal_.clear();
  fedVertical_.clear();
}

float Touchpad::vertical() const {
  Input* in = Input::of(runtime());
  return in ? in->joystickAxis(verticalAxisName) : 0.0f;
}

}  // namespace eng
