#include "engine/math/Euler.h"

#include <cmath>
#include <cstring>

namespace eng {
namespace {

// Below this cos(pitch) yaw and roll share one axis and cannot be told apart
// from a float quaternion. Snapping roll to 0 here costs at most about
// 2 * 1e-5 rad (~0.001 degrees) of rotation, well inside sameRotation's
// default tolerance, while float noise on an exact 90-degree pitch stays
// around 1e-7.
constexpr double kGimbalCos = 1e-5;

double reduceDegrees(double deg) {
  const double r = std::fmod(deg, 360.0);
  return r < 0.0 ? r + 360.0 : r;
}

// Into [0, 360) as float. Values just below 360 round up to 360.0f, so wrap
// those to 0; also turn -0 into +0.
float wrapDegrees(double deg) {
  float f = static_cast<float>(reduceDegrees(deg));
  if (f >= 360.0f || f == 0.0f) f = 0.0f;
  return f;
}

// Unit quaternion in double; a zero (or denormal-small) quaternion counts
// as no rotation rather than producing NaN.
glm::dquat unitDouble(Quat q) {
  glm::dquat d(static_cast<double>(q.w), static_cast<double>(q.x),
               static_cast<double>(q.y), static_cast<double>(q.z));
  const double len = glm::length(d);
  if (!(len > 1e-30)) return glm::dquat(1.0, 0.0, 0.0, 0.0);
  return d / len;
}

double toDegrees(double rad) { return rad * (180.0 / 3.14159265358979323846); }

// The turn about one axis. Reduced first and in double so large angles keep their precision. Most
// poses turn about one axis only: an angle of +0 gives exactly the identity that the trigonometry
// would (-0 would not: its sine is -0), without it.
glm::dquat axisTurn(float deg, glm::dvec3 axis) {
  if (deg == 0.0f && !std::signbit(deg)) return glm::dquat(1.0, 0.0, 0.0, 0.0);
  return glm::angleAxis(glm::radians(reduceDegrees(static_cast<double>(deg))), axis);
}

}  // namespace

Vec3 normalizeEulerDegrees(Vec3 degrees) {
  return Vec3(wrapDegrees(degrees.x), wrapDegrees(degrees.y),
              wrapDegrees(degrees.z));
}

Quat quatFromEuler(Vec3 degrees) {
  // The parts of a ride turned to the same angles are read one after another: the last answer is
  // kept, by the bits of its angles (no rotation to start with, which is what all three zeros give).
  thread_local Vec3 lastDegrees(0.0f);
  thread_local Quat lastTurn(1.0f, 0.0f, 0.0f, 0.0f);
  if (std::memcmp(&degrees, &lastDegrees, sizeof degrees) == 0) return lastTurn;
  const glm::dquat qx = axisTurn(degrees.x, glm::dvec3(1.0, 0.0, 0.0));
  const glm::dquat qy = axisTurn(degrees.y, glm::dvec3(0.0, 1.0, 0.0));
  const glm::dquat qz = axisTurn(degrees.z, glm::dvec3(0.0, 0.0, 1.0));
  lastDegrees = degrees;
  lastTurn = Quat(qy * qx * qz);
  return lastTurn;
}

Vec3 eulerFromQuat(Quat q) {
  // glm matrices are column-major: m[col][row]. With M = Ry * Rx * Rz in
  // row/column notation M(r, c) = m[c][r], and
  //   M(1,2) = -sx          M(0,2) = sy*cx   M(2,2) = cy*cx
  //   M(1,0) =  cx*sz       M(1,1) = cx*cz
  // At cx = 0: M(0,0) = cos(y - sx*z), M(0,1) = sx * sin(y - sx*z).
  const glm::dmat3 m = glm::mat3_cast(unitDouble(q));
  const double sx = -m[2][1];
  // cos(pitch) from the other two column entries rather than asin(sx): asin
  // is ill-conditioned near +-1, exactly where this matters.
  const double cx = std::hypot(m[2][0], m[2][2]);
  const double x = std::atan2(sx, cx);
  double y;
  double z;
  if (cx < kGimbalCos) {
    y = std::atan2(sx < 0.0 ? -m[1][0] : m[1][0], m[0][0]);
    z = 0.0;
  } else {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  }
  return Vec3(wrapDegrees(toDegrees(x)), wrapDegrees(toDegrees(y)),
              wrapDegrees(toDegrees(z)));
}

float angleBetween(Quat a, Quat b) {
  // Angle of the relative rotation from its vector part and scalar part;
  // atan2 keeps small angles accurate where acos(dot) would not. |w| folds
  // q and -q together and bounds the result to [0, 180].
  const glm::dquat d = glm::conjugate(unitDouble(a)) * unitDouble(b);
  const double s = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  return static_cast<float>(toDegrees(2.0 * std::atan2(s, std::abs(d.w))));
}

bool sameRotation(Quat a, Quat b, float toleranceDegrees) {
  return angleBetween(a, b) <= toleranceDegrees;
}

Vec3 rotateVector(Quat q, Vec3 v) { return q * v; }
Vec3 forwardOf(Quat q) { return q * Vec3(0.0f, 0.0f, 1.0f); }
Vec3 upOf(Quat q) { return q * Vec3(0.0f, 1.0f, 0.0f); }
Vec3 rightOf(Quat q) { return q * Vec3(1.0f, 0.0f, 0.0f); }

}  // namespace eng
