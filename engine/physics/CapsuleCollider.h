#pragma once
#include "engine/physics/Collider.h"

namespace eng {

// Upright (object y axis); `height` includes both end caps and is never less than 2 x radius.
class CapsuleCollider : public Collider {
 public:
  ShapeField<float> radius = 0.5f;
  ShapeField<float> height = 2.0f;

  ColliderShape shape() const override;
  static void reflect(ClassBuilder<CapsuleCollider>& b);
};

}  // namespace eng
