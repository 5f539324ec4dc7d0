#pragma once
// Queries that look past the caster's own colliders.
#include <glm/glm.hpp>

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng::kit {

inline bool isOwnCollider(const Collider& c, const SceneObject& self) {
  const SceneObject& o = c.object();
  return &o == &self || o.isDescendantOf(self);
}

// The nearest solid hit along the ray that is not a collider of `self` or its descendants. A ray
// that starts inside the caster's own capsule is the usual case, so own hits are stepped past.
inline bool raycastIgnoring(PhysicsWorld& world, const SceneObject& self, Vec3 origin, Vec3 direction,
                            float maxDistance, RaycastHit& hit) {
  const float dirLen = glm::length(direction);
  if (dirLen <= 0.0f || maxDistance <= 0.0f) return false;
  const Vec3 dir = direction / dirLen;
  float travelled = 0.0f;
  for (int i = 0; i < 8 && travelled < maxDistance; ++i) {
    RaycastHit h;
    if (!world.raycast(origin + dir * travelled, dir, maxDistance - travelled, h)) return false;
    if (h.collider && !isOwnCollider(*h.collider, self)) {
      hit = h;
      hit.distance += travelled;
      return true;
    }
    travelled += h.distance + 0.001f;
  }
  return false;
}

}  // namespace eng::kit
