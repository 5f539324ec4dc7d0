/*
 * Looks up the touchpad's two named axes in the runtime's Input on every call, giving 0 without an
 * Input.
 */
#include "engine/input/Touchpad.h"

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"

namespace eng {

float Touchpad::horizontal() const {
  Input* in = Input::of(runtime());
  return in ? in->joystickAxis(horizontalAxisName) : 0.0f;
}

float Touchpad::vertical() const {
  Input* in = Input::of(runtime());
  return in ? in->joystickAxis(verticalAxisName) : 0.0f;
}

}  // namespace eng
