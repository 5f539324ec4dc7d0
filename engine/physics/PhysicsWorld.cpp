// The physics world and its step: moves asked for through bodies, placements pushed in, the solve,
// dynamic bodies' placements back to their objects, then trigger and collision reports. Also the
// Bullet worlds themselves, made and torn down here, and the public face of PhysicsWorld.

#include "engine/physics/PhysicsWorldImpl.h"

#include <chrono>

#include "engine/core/Runtime.h"
#include "engine/physics/CharacterController.h"

namespace eng {

using namespace physics_detail;

// The parts are made before the world that takes raw pointers to them. Queries and trigger tests
// get a dispatcher of their own, so the manifolds those tests make do not turn up among the
// solve's, which collectCollisions() walks.
PhysicsWorld::Impl::Impl(Runtime& r) : rt(r) {
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
  qconfig = std::make_unique<btDefaultCollisionConfiguration>();
  qdispatcher = std::make_unique<btCollisionDispatcher>(qconfig.get());
  qbroadphase = std::make_unique<btDbvtBroadphase>();
  qworld = std::make_unique<btCollisionWorld>(qdispatcher.get(), qbroadphase.get(), qconfig.get());
  nearPhase = std::make_unique<btDbvtBroadphase>();
  nearPhase->getOverlappingPairCache()->setOverlapFilterCallback(&trackedPairs);
  proxies.emplace_back();  // id 0 is "not in the world"
}

// Objects leave the Bullet worlds while their records still own them. The links back from
// components are cleared too, so a component that outlives the world does not point into freed
// records.
PhysicsWorld::Impl::~Impl() {
  for (auto& b : bodies)
    if (b) {
      if (b->inWorld) world->removeRigidBody(b->body.get());
      b->rb->body_ = nullptr;
    }
  for (auto& p : proxies)
    if (p) {
      if (p->solid && p->solid->getBroadphaseHandle()) world->removeCollisionObject(p->solid.get());
      if (p->near) nearPhase->destroyProxy(p->near, qdispatcher.get());
      p->collider->proxy_ = 0;
    }
  proxies.clear();
  bodies.clear();
}

void PhysicsWorld::Impl::step(float dt) {
  lastDt = dt;
  // Moves asked for through the body go through its object, like any other placement change.
  for (auto& b : bodies) {
    if (!b) continue;
    Rigidbody& rb = *b->rb;
    if (rb.hasMovePosition_) b->object->setPosition(rb.movePosition_);
    if (rb.hasMoveRotation_) b->object->setRotation(rb.moveRotation_);
    if (rb.hasMovePosition_ || rb.hasMoveRotation_) b->sweptMove = true;
    // Cleared once used, so each request moves the body in one step only.
    rb.hasMovePosition_ = rb.hasMoveRotation_ = false;
    // A change between kinematic and dynamic needs the body rebuilt, so it is marked here, ahead
    // of sync(); other settings are applied in place.
    if (rb.isKinematic != b->kinematic) {
      b->rebuild = true;
      dirty = true;
    } else if (b->inWorld && settingsChanged(*b, dt)) {
      applySettings(*b, dt);
    }
  }
  pushPlacements();
  sync();

  // Kept from before the solve: pullBodies() restores held axes from the placement, and collision
  // reports take their relative velocity from preVelocity, as the solve has already changed the
  // body's own by then.
  for (auto& b : bodies) {
    if (!b || !b->inWorld) continue;
    b->prePosition = b->body->getWorldTransform().getOrigin();
    b->preRotation = b->body->getWorldTransform().getRotation();
    b->preVelocity = toVec(b->body->getLinearVelocity());
  }
  const auto solveStart = std::chrono::steady_clock::now();
  // With no substeps allowed, Bullet takes a single step of dt itself and neither saves up time
  // nor interpolates.
  world->stepSimulation(dt, 0, dt);
  const auto solveEnd = std::chrono::steady_clock::now();
  pullBodies();
  // The movers' query tree is only marked here; prepareQueries() refits the entries whose bodies
  // have left their enlarged bounds.
  moversStale = true;

  const auto triggersStart = std::chrono::steady_clock::now();
  collectTriggers(enters, exits);
  const auto triggersEnd = std::chrono::steady_clock::now();
  collectCollisions(collisions);
  costs.solveSeconds += std::chrono::duration<double>(solveEnd - solveStart).count();
  costs.triggerSeconds += std::chrono::duration<double>(triggersEnd - triggersStart).count();

  // Every list is complete before the first call goes out, and pairs are looked up again by
  // handle, so a collider destroyed by one report is passed over in the next. Exits go before
  // enters.
  for (const PairKey& k : exits) deliverTrigger(k, false);
  for (const PairKey& k : enters) deliverTrigger(k, true);
  for (const auto& [k, v] : collisions) deliverCollision(k, v);
}

void PhysicsWorld::Impl::pullBodies() {
  for (auto& bp : bodies) {
    if (!bp || !bp->inWorld || bp->kinematic) continue;
    Body& b = *bp;
    btRigidBody& body = *b.body;
    btTransform t = body.getWorldTransform();
    const int c = b.rb->constraints;
    if (c & Rigidbody::FreezePosition) {
      btVector3 o = t.getOrigin();
      btVector3 v = body.getLinearVelocity();
      for (int axis = 0; axis < 3; ++axis)
        if (c & (Rigidbody::FreezePositionX << axis)) {
          o[axis] = b.prePosition[axis];
          v[axis] = 0;
        }
      t.setOrigin(o);
      body.setLinearVelocity(v);
    }
    // Unlike position, rotation is put back only as a whole, when all the FreezeRotation bits are
    // set.
    if ((c & Rigidbody::FreezeRotation) == Rigidbody::FreezeRotation) {
      t.setRotation(b.preRotation);
      body.setAngularVelocity(btVector3(0, 0, 0));
    }
    if (t.getOrigin() == b.prePosition && t.getRotation() == b.preRotation) continue;
    // Held axes put the body back after the broadphase saw it: its bounds follow, as queries
    // and trigger tests find bodies by them.
    const bool held = !(t == body.getWorldTransform());
    body.setWorldTransform(t);
    if (held) world->updateSingleAabb(&body);
    b.object->setPosition(toVec(t.getOrigin()));
    b.object->setRotation(toQuat(t.getRotation()));
    // Read after both writes above, so the stamp takes in this pull's own changes.
    b.stamp = b.object->placementStamp();
    for (Proxy* p : b.attached) {
      setSnapshot(*p, worldTransformOf(*p));
      p->stamp = p->object->placementStamp();
    }
  }
}

// -----------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Runtime& runtime) : impl_(std::make_unique<Impl>(runtime)) {}
// Defaulted here because destroying impl_ needs the complete Impl.
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::of(Runtime& runtime) { return runtime.subsystem<PhysicsWorld>(); }

void PhysicsWorld::fixedStep(float dt) {
  // Copied at each step, so a new value in the public field counts from the next one.
  impl_->gravity = gravity;
  impl_->step(dt);
}

// The direction need not be of unit length: (0, 0, 2) with a maxDistance of 5 reaches 5 units, not
// 10. On false, hit is left as it was.
bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, bool hitTriggers,
                           const SceneObject* ignore) {
  return impl_->raycast(origin, direction, maxDistance, hit, hitTriggers, ignore);
}

bool PhysicsWorld::sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, RaycastHit& hit,
                              bool hitTriggers, const SceneObject* ignore) {
  return impl_->sphereCast(origin, radius, direction, maxDistance, hit, hitTriggers, ignore);
}

std::vector<Collider*> PhysicsWorld::overlapSphere(Vec3 centre, float radius, bool hitTriggers) {
  return impl_->overlapSphere(centre, radius, hitTriggers);
}

std::size_t PhysicsWorld::colliderCount() const { return impl_->proxyCount; }
std::size_t PhysicsWorld::bodyCount() const { return impl_->bodyCount; }
// Running totals that step() adds to and does not reset; the reference follows them, so copy the
// values to compare two moments.
const PhysicsWorld::StepCosts& PhysicsWorld::costs() const { return impl_->costs; }

void PhysicsWorld::addCollider(Collider& c) { impl_->addCollider(c); }
void PhysicsWorld::removeCollider(Collider& c) { impl_->removeCollider(c); }
void PhysicsWorld::addBody(Rigidbody& rb) { impl_->addBody(rb); }
void PhysicsWorld::removeBody(Rigidbody& rb) { impl_->removeBody(rb); }

int PhysicsWorld::moveCharacter(CharacterController& cc, Vec3 displacement, bool& grounded, Vec3& moved) {
  // Copied here as well, since a character may move before the next fixedStep() would pass on a
  // changed gravity.
  impl_->gravity = gravity;
  return impl_->moveCharacter(cc, displacement, grounded, moved);
}

}  // namespace eng
