#pragma once
// Small geometry helpers the kits share.
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/math/Types.h"

namespace eng::kit {

inline constexpr float kDegPerRad = 57.29577951308232f;
inline constexpr float kRadPerDeg = 0.017453292519943295f;

// On the ground plane; zero stays zero.
inline Vec3 flat(Vec3 v) { return Vec3(v.x, 0.0f, v.z); }
inline Vec3 flatDir(Vec3 v, Vec3 fallback = Vec3(0, 0, 1)) {
  const Vec3 f = flat(v);
  const float len = glm::length(f);
  return len > 1e-6f ? f / len : fallback;
}

// Signed angle in radians about world up from `from` to `to` (both on the ground plane); positive
// turns toward the right in the left-handed y-up frame.
inline float yawBetween(Vec3 from, Vec3 to) {
  return std::atan2(from.z * to.x - from.x * to.z, from.x * to.x + from.z * to.z);
}

inline Quat yawRotation(float degrees) { return glm::angleAxis(degrees * kRadPerDeg, Vec3(0, 1, 0)); }

// Facing `dir` on the ground plane, upright.
inline Quat facing(Vec3 dir) {
  const Vec3 d = flatDir(dir);
  return yawRotation(std::atan2(d.x, d.z) * kDegPerRad);
}

inline float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// A control input in -1..1; anything not finite reads as centred.
inline float clampAxis(float v) { return std::isfinite(v) ? (v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v)) : 0.0f; }

}  // namespace eng::kit
