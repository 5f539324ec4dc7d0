/*
 * Short names for the glm types used across the engine, with a colour that starts as opaque white
 * and the quaternion for no rotation.
 */
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// Linear RGBA, each channel in [0, 1].
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Quat identityQuat() { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }

}  // namespace eng
