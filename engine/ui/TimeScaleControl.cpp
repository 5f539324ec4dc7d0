/*
 * Passes a finite positive scale on to the runtime's clock unchanged and turns every other value,
 * infinity included, into 0.
 */
#include "engine/ui/TimeScaleControl.h"

#include <cmath>

#include "engine/core/Runtime.h"

namespace eng {

void TimeScaleControl::setTimeScale(float scale) {
  runtime().time().setTimeScale(std::isfinite(scale) && scale > 0.0f ? scale : 0.0f);
}

void TimeScaleControl::reflect(ClassBuilder<TimeScaleControl>& b) { b.op("SetTimeScale", &TimeScaleControl::setTimeScale); }

}  // namespace eng
