#pragma once
// Private to engine/physics: exact ray tests against the collider shapes, in the shape's own frame
// and in double precision. Bullet's general ray test against convex shapes iterates to a tolerance
// that grows with the shape, so a short ray just above a huge box (a character's ground check on a
// city floor) misses now and then; these closed forms do not.
#include <glm/glm.hpp>

namespace eng::physics_detail {

struct ShapeRayHit {
  double t = 0.0;           // along the ray's unit direction
  glm::dvec3 normal{0.0};   // the shape's frame, unit length
};

// Where the ray from `o` along unit `d` enters the shape at 0 < t <= maxT. A ray that starts inside
// (or on the surface) does not hit it.
bool rayEntersBox(const glm::dvec3& o, const glm::dvec3& d, const glm::dvec3& half, double maxT, ShapeRayHit& hit);
bool rayEntersSphere(const glm::dvec3& o, const glm::dvec3& d, double radius, double maxT, ShapeRayHit& hit);
// A capsule along y: the segment from -halfLength to +halfLength, swept by `radius`.
bool rayEntersCapsule(const glm::dvec3& o, const glm::dvec3& d, double radius, double halfLength, double maxT,
                      ShapeRayHit& hit);

}  // namespace eng::physics_detail
