#pragma once
// The game's pace from a control: the pause button binds "SetTimeScale" with 0 so a paused game
// stands still, and whatever restores play sets its own pace. Scene data:
// {"type": "TimeScaleControl"}; a binding {"component": "TimeScaleControl", "op": "SetTimeScale", "arg": 0}.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace eng {

class TimeScaleControl final : public Component {
 public:
  // A value below 0 (or not a number) stops the clock, as 0 does.
  void setTimeScale(float scale);

  static void reflect(ClassBuilder<TimeScaleControl>& b);
};

}  // namespace eng
