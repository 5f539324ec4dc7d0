/*
 * A box-shaped collider, sized by full edge lengths before the object's scale.
 */
#pragma once
#include "engine/physics/Collider.h"

namespace eng {

class BoxCollider : public Collider {
 public:
  ShapeField<Vec3> size{Vec3(1.0f)};

  ColliderShape shape() const override;
  static void reflect(ClassBuilder<BoxCollider>& b);
};

}  // namespace eng
