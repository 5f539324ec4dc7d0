/*
 * Registers the physics component types with the runtime's registry, giving Collider alongside
 * each shape and the character controller, and sets up the physics world they need.
 */
#include "engine/physics/PhysicsModule.h"

#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/WaterVolume.h"

namespace eng {

void installPhysics(Runtime& runtime) {
  Registry& r = runtime.registry();
  r.add<Collider>("Collider");
  r.add<BoxCollider, Collider>("BoxCollider");
  r.add<SphereCollider, Collider>("SphereCollider");
  r.add<CapsuleCollider, Collider>("CapsuleCollider");
  r.add<CharacterController, Collider>("CharacterController");
  r.add<Rigidbody>("Rigidbody");
  r.add<WaterVolume>("WaterVolume");
  // Guarded by a lookup, so installing again on a runtime that has a world keeps that one.
  if (!PhysicsWorld::of(runtime)) runtime.addSubsystem<PhysicsWorld>(runtime);
}

}  // namespace eng
