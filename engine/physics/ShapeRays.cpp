/*
 * Closed-form tests for where a ray first enters a box, a sphere or a capsule centred on the
 * origin of its own frame. A hit needs 0 < t <= maxT, and `hit` is written only when the result is
 * true. The capsule test combines its cylindrical side with two calls of the sphere test and keeps
 * the nearest entry.
 */
#include "engine/physics/ShapeRays.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace eng::physics_detail {

bool rayEntersBox(const glm::dvec3& o, const glm::dvec3& d, const glm::dvec3& half, double maxT, ShapeRayHit& hit) {
  double tNear = -std::numeric_limits<double>::infinity();
  double tFar = std::numeric_limits<double>::infinity();
  int axis = -1;
  for (int k = 0; k < 3; ++k) {
    // Nearly parallel to this pair of faces: dividing by d[k] would be meaningless, so the ray
    // misses unless its origin already lies between them.
    if (std::abs(d[k]) < 1e-15) {
      if (o[k] < -half[k] || o[k] > half[k]) return false;
      continue;
    }
    double t1 = (-half[k] - o[k]) / d[k];
    double t2 = (half[k] - o[k]) / d[k];
    if (t1 > t2) std::swap(t1, t2);
    // The ray is inside once it has passed the last of its near faces, so the largest t1 wins.
    // With half (1, 1, 1), o (-3, 0, 0) and d (1, 0, 0), x gives t1 = 2 and t2 = 4: t is 2 and the
    // normal (-1, 0, 0).
    if (t1 > tNear) {
      tNear = t1;
      axis = k;
    }
    tFar = std::min(tFar, t2);
    if (tNear > tFar) return false;
  }
  if (axis < 0 || !(tNear > 0.0) || tNear > maxT) return false;
  hit.t = tNear;
  hit.normal = glm::dvec3(0.0);
  hit.normal[axis] = d[axis] > 0 ? -1.0 : 1.0;
  return true;
}

bool rayEntersSphere(const glm::dvec3& o, const glm::dvec3& d, double radius, double maxT, ShapeRayHit& hit) {
  const double b = glm::dot(o, d);
  const double c = glm::dot(o, o) - radius * radius;
  if (c <= 0.0) return false;  // inside
  // The quadratic's leading coefficient is 1 only because `d` has unit length. For o (0, 0, -3), d
  // (0, 0, 1) and radius 1: b = -3, c = 8, disc = 1, t = 2.
  const double disc = b * b - c;
  if (disc < 0.0) return false;
  const double t = -b - std::sqrt(disc);
  if (!(t > 0.0) || t > maxT) return false;
  hit.t = t;
  hit.normal = (o + d * t) / radius;
  return true;
}

namespace {
double segmentDistance2(const glm::dvec3& p, double halfLength) {
  const double y = std::clamp(p.y, -halfLength, halfLength);
  const glm::dvec3 q(p.x, p.y - y, p.z);
  return glm::dot(q, q);
}
}  // namespace

bool rayEntersCapsule(const glm::dvec3& o, const glm::dvec3& d, double radius, double halfLength, double maxT,
                      ShapeRayHit& hit) {
  if (segmentDistance2(o, halfLength) <= radius * radius) return false;  // inside
  bool found = false;
  ShapeRayHit best;
  best.t = maxT;
  // The side: the infinite cylinder, where the hit lies between the caps.
  const double a = d.x * d.x + d.z * d.z;
  // A ray along y never crosses the side, and `a` is a divisor below.
  if (a > 1e-15) {
    const double b = o.x * d.x + o.z * d.z;
    const double c = o.x * o.x + o.z * o.z - radius * radius;
    const double disc = b * b - a * c;
    if (disc >= 0.0) {
      const double t = (-b - std::sqrt(disc)) / a;
      const double y = o.y + d.y * t;
      if (t > 0.0 && t <= best.t && std::abs(y) <= halfLength) {
        const glm::dvec3 p = o + d * t;
        best.t = t;
        best.normal = glm::dvec3(p.x, 0.0, p.z) / radius;
        found = true;
      }
    }
  }
  // The caps: spheres at both ends, where the hit lies beyond the side.
  for (double end : {-halfLength, halfLength}) {
    ShapeRayHit h;
    const glm::dvec3 local = o - glm::dvec3(0.0, end, 0.0);
    // Passing best.t as the limit lets a cap replace an earlier hit only when it is no farther
    // away.
    if (!rayEntersSphere(local, d, radius, best.t, h)) continue;
    const double y = local.y + d.y * h.t;
    // The half of the sphere facing the capsule's middle lies inside the capsule, so an entry
    // there is not on its surface.
    if ((end > 0 && y < 0.0) || (end < 0 && y > 0.0)) continue;
    best = h;
    found = true;
  }
  if (found) hit = best;
  return found;
}

}  // namespace eng::physics_detail
