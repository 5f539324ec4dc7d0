/*
 * Turns a number of seconds into rounded, whole-number text.
 */
#include "game/story/CountdownLabel.h"

#include <cmath>
#include <cstdio>

namespace game {

std::string wholeSeconds(float seconds) {
  double rounded = std::round(double(seconds));
  // Negative zero equals 0.0, so -0.3, which rounds to -0.0, becomes plain zero and prints without
  // a sign.
  if (rounded == 0.0) rounded = 0.0;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.0f", rounded);
  return buffer;
}

}  // namespace game
