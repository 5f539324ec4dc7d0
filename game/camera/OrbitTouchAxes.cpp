#include "game/camera/OrbitTouchAxes.h"

#include <string>

#include "engine/input/Input.h"

namespace game {

void OrbitTouchAxes::onStart() {
  // The hook outlives this component (nothing takes it back); once the component is gone the rig
  // reads the engine's own axes again.
  eng::setAxisHook([self = Ref<OrbitTouchAxes>(this)](std::string_view axisName) {
    if (OrbitTouchAxes* axes = self.get()) return axes->HandleAxisInput(axisName);
    eng::Input* in = eng::Input::of(eng::Runtime::current());
    return in ? in->axis(axisName) : 0.0f;
  });
}

float OrbitTouchAxes::HandleAxisInput(std::string_view axisName) {
  const bool horizontal = axisName == "Mouse X";
  if (!horizontal && axisName != "Mouse Y") {
    debugLog().error("Input <" + std::string(axisName) + "> not recognyzed.", &object());
    return 0.0f;
  }
  eng::Input* in = eng::Input::of(runtime());
  if (!in) return 0.0f;
  if (in->touchCount() > 0) {
    const eng::Vec2 moved = in->touch(0).deltaPosition;
    return horizontal ? moved.x / TouchSensitivity_x : moved.y / TouchSensitivity_y;
  }
  return in->axis(axisName);
}

void OrbitTouchAxes::reflect(ClassBuilder<OrbitTouchAxes>& b) {
  b.field("TouchSensitivity_x", &OrbitTouchAxes::TouchSensitivity_x)
      .field("TouchSensitivity_y", &OrbitTouchAxes::TouchSensitivity_y);
}

}  // namespace game
