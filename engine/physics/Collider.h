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

// A field that gives a collider its shape. Assigning one counts as an edit; the physics world
// compares colliders' shapes with what it placed only after an edit, as nearly all never change.
inline std::uint64_t shapeFieldEdits = 0;
// Set once an animation curve drives a shape field (it writes through a pointer): from then on
// shapes are compared every step.
inline bool shapeFieldsAnimated = false;

template <class T>
class ShapeField {
 public:
  ShapeField(const T& v = T{}) : v_(v) {}  // NOLINT: stands for a plain T
  ShapeField(const ShapeField&) = default;
  ShapeField& operator=(const ShapeField& other) { return *this = other.v_; }
  ShapeField& operator=(const T& v) {
    v_ = v;
    ++shapeFieldEdits;
    return *this;
  }
  operator const T&() const { return v_; }  // NOLINT: reads as a plain T
  const T& get() const { return v_; }
  friend bool operator==(const ShapeField& a, const T& b) { return a.v_ == b; }
  // Where an animation curve writes it.
  T& animatedValue() {
    shapeFieldsAnimated = true;
    return v_;
  }

 private:
  T v_;
};

template <class T>
struct FieldTraits<ShapeField<T>> {
  static const char* typeName() { return FieldTraits<T>::typeName(); }
  static bool read(const nlohmann::json& j, ShapeField<T>& out, LoadContext& ctx) {
    T v = out.get();
    if (!FieldTraits<T>::read(j, v, ctx)) return false;
    out = v;
    return true;
  }
  static nlohmann::json write(const ShapeField<T>& v) { return FieldTraits<T>::write(v.get()); }
  static void remap(ShapeField<T>&, const RefRemap&) {}
};

namespace detail {
template <class T>
struct FloatChannels<ShapeField<T>> {
  static constexpr int count = FloatChannels<T>::count;
  static constexpr const char* names = FloatChannels<T>::names;
  static float* at(ShapeField<T>& v, int i) { return FloatChannels<T>::at(v.animatedValue(), i); }
};
}  // namespace detail

class Collider : public Component {
 public:
  ShapeField<bool> isTrigger = false;
  ShapeField<Vec3> center{Vec3(0.0f)};  // in the object's frame

  // The Rigidbody on this object or its nearest ancestor, or nullptr (a static collider).
  Rigidbody* attachedRigidbody() const;

  // Changes to the shape fields (isTrigger and center too) are picked up at the next physics step.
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
