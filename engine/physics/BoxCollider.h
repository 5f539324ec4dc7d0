#pragma once
#include "engine/physics/Collider.h"

namespace eng {

class BoxCollider : public Collider {
 public:
  Vec3 size{1.0f};

  ColliderShape shape() const override;
  static void reflect(ClassBuilder<BoxCollider>& b);
};

}  // namespace eng
