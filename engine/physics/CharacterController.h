#pragma once
// An upright capsule moved by script through move(), not by dynamics: it slides along walls, climbs
// steps up to `stepOffset`, stands on slopes up to `slopeLimit` degrees and pushes nothing. Trigger
// volumes report it entering and leaving like a body; dynamic bodies collide with it. It is always
// solid (isTrigger has no effect) and never part of a Rigidbody.
#include "engine/physics/Collider.h"

namespace eng {

class CharacterController : public Collider {
 public:
  enum CollisionFlags : int { None = 0, Below = 1, Sides = 2, Above = 4 };

  ShapeField<float> radius = 0.5f;
  ShapeField<float> height = 2.0f;
  float stepOffset = 0.3f;
  float slopeLimit = 45.0f;  // degrees
  float skinWidth = 0.08f;

  // Moves by `displacement` (world units), stopping at and sliding along what is in the way.
  // Returns the CollisionFlags of what was touched during the move.
  int move(Vec3 displacement);
  bool isGrounded() const { return grounded_; }
  // The last move's actual displacement over the frame's delta time.
  Vec3 velocity() const { return velocity_; }
  int collisionFlags() const { return flags_; }

  ColliderShape shape() const override;
  static void reflect(ClassBuilder<CharacterController>& b);

 private:
  bool grounded_ = false;
  Vec3 velocity_{0.0f};
  int flags_ = None;
  bool warned_ = false;  // one log line per run of moves while disabled
};

}  // namespace eng
