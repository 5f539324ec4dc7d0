#pragma once
// Colliders: the shapes the physics world knows. A collider on an object with a Rigidbody on itself
// or an ancestor moves with that body; any other collider is static (it follows its object when a
// script moves it, and needs no body). Only enabled colliders on active objects take part.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Types.h"

namespace eng {

class Rigidbody;
class PhysicsWorld;

// What a collider looks like in its object's frame, before the object's scale.
struct ColliderShape {
  enum class Kind { Box, Sphere, Capsule };
  Kind kind = Kind::Box;
  Vec3 size{1.0f};      // box: full extents
  float radius = 0.5f;  // sphere, capsule
  float height = 2.0f;  // capsule: full height along y, end caps included
  friend bool operator==(const ColliderShape&, const ColliderShape&) = default;
};

class Collider : public Component {
 public:
  bool isTrigger = false;
  Vec3 center{0.0f};  // in the object's frame

  // The Rigidbody on this object or its nearest ancestor, or nullptr (a static collider).
  Rigidbody* attachedRigidbody() const;

  // Changes to the shape fields are picked up at the next physics step.
  virtual ColliderShape shape() const = 0;

  static void reflect(ClassBuilder<Collider>& b);

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsWorld;
  std::uint32_t proxy_ = 0;  // the world's record of this collider; 0 while not in a world
};

}  // namespace eng
