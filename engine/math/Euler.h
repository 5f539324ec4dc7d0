#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

// Euler angles for transforms, in degrees, in the world frame: left-handed,
// x right, y up, z forward. A triple (x, y, z) rotates about world z first,
// then world x, then world y: q = qy * qx * qz. So x pitches (positive looks
// down), y yaws (positive turns forward towards right), z rolls.
namespace eng {

using Vec3 = glm::vec3;
using Quat = glm::quat;

// Accepts any finite angles, including negative and beyond a full turn.
Quat quatFromEuler(Vec3 degrees);

// Canonical triple, each angle in [0, 360). Inverts quatFromEuler when the
// pitch lies in (-90, 90) mod 360; other pitches fold into that range with
// yaw and roll turned by 180. At gimbal lock roll is 0 and y carries the yaw.
// q need not be unit length; a zero quaternion reads as no rotation.
Vec3 eulerFromQuat(Quat q);

// Each component into [0, 360); never 360 after rounding, never -0.
Vec3 normalizeEulerDegrees(Vec3 degrees);

// q and -q are the same rotation.
bool sameRotation(Quat a, Quat b, float toleranceDegrees = 0.01f);

// Angle of the rotation taking a to b, in degrees, in [0, 180].
float angleBetween(Quat a, Quat b);

// These expect a unit quaternion (as quatFromEuler returns); they do not
// renormalise, as they sit on hot paths.
Vec3 rotateVector(Quat q, Vec3 v);
Vec3 forwardOf(Quat q);  // local +z in world space
Vec3 upOf(Quat q);       // local +y
Vec3 rightOf(Quat q);    // local +x

}  // namespace eng
