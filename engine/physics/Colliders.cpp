/*
 * Ties colliders to the physics world: enabling one registers it, disabling one removes it, and
 * shape() describes it in the object's frame, unscaled. The reflected fields are the same ones
 * shape() reads, so loaded values reach the world through it.
 */
#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace eng {

Rigidbody* Collider::attachedRigidbody() const { return object().getComponentInParent<Rigidbody>().get(); }

void Collider::reflect(ClassBuilder<Collider>& b) {
  b.field("isTrigger", &Collider::isTrigger);
  b.field("center", &Collider::center);
}

// In the world exactly while enabled on an active object; leaving it ends its overlaps silently.
void Collider::onEnable() {
  // Without a physics world in the runtime, the collider simply stays unregistered.
  if (auto* w = PhysicsWorld::of(runtime())) w->addCollider(*this);
}

void Collider::onDisable() {
  if (auto* w = PhysicsWorld::of(runtime())) w->removeCollider(*this);
}

// Radius and height are fixed fillers: ColliderShape equality compares every member, so only size
// can make two boxes differ.
ColliderShape BoxCollider::shape() const { return {ColliderShape::Kind::Box, size, 0.5f, 2.0f}; }
void BoxCollider::reflect(ClassBuilder<BoxCollider>& b) { b.field("size", &BoxCollider::size); }

ColliderShape SphereCollider::shape() const { return {ColliderShape::Kind::Sphere, Vec3(1.0f), radius, 2.0f}; }
void SphereCollider::reflect(ClassBuilder<SphereCollider>& b) { b.field("radius", &SphereCollider::radius); }

// Passes both values on as set; a height below twice the radius is not raised here.
ColliderShape CapsuleCollider::shape() const { return {ColliderShape::Kind::Capsule, Vec3(1.0f), radius, height}; }
void CapsuleCollider::reflect(ClassBuilder<CapsuleCollider>& b) {
  b.field("radius", &CapsuleCollider::radius);
  b.field("height", &CapsuleCollider::height);
}

}  // namespace eng
