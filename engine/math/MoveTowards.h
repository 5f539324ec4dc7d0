#pragma once
#include <cmath>

#include "engine/math/Types.h"

namespace eng {

// `current` moved toward `target` by at most `maxDelta`. When the target is no farther than that
// (squared distance against squared step, so no root is taken at the end) it lands exactly on it.
// A negative step moves away.
inline Vec3 moveTowards(Vec3 current, Vec3 target, float maxDelta) {
  const Vec3 toTarget = target - current;
  const float sq = glm::dot(toTarget, toTarget);
  if (sq == 0.0f || (maxDelta >= 0.0f && sq <= maxDelta * maxDelta)) return target;
  return current + toTarget / std::sqrt(sq) * maxDelta;
}

}  // namespace eng
