/*
 * Declares a sphere collider that supplies its own shape and whose radius starts at 0.5.
 */
#pragma once
#include "engine/physics/Collider.h"

namespace eng {

class SphereCollider : public Collider {
 public:
  ShapeField<float> radius = 0.5f;

  ColliderShape shape() const override;
  static void reflect(ClassBuilder<SphereCollider>& b);
};

}  // namespace eng
