// Records of colliders and bodies, and where they sit in Bullet's worlds: a collider is static
// (in the dynamics world on its own), part of its body's compound shape, a character's kinematic
// capsule, or a trigger (only in the trigger broadphase). Placements that scripts change reach the
// world here, before each step and before each query.

#include "engine/physics/PhysicsWorldImpl.h"

#include <cmath>
#include <functional>

#include "engine/core/Runtime.h"
#include "engine/physics/CharacterController.h"

namespace eng {

using namespace physics_detail;

namespace {

// Broadphase groups of the dynamics world: static colliders and kinematic bodies only meet dynamic
// bodies; characters do their own sweeps against everything and only push dynamic bodies.
constexpr int kGroupDynamic = 1;
constexpr int kGroupStatic = 2;
constexpr int kGroupCharacter = 64;

// Entries of the trigger broadphase are larger than their colliders, so that a collider moving a
// little leaves its entry and pairs as they are: by much for the colliders of bodies and characters
// (most of them are moving), by little for triggers (most stay where they are).
constexpr btScalar kMoverMargin = 2.0f;
constexpr btScalar kTriggerMargin = 0.25f;

btVector3 nearMargin(const Proxy& p) {
  const btScalar m = p.trigger ? kTriggerMargin : kMoverMargin;
  return {m, m, m};
}

std::unique_ptr<btCollisionShape> buildShape(const ColliderShape& d, Vec3 s) {
  switch (d.kind) {
    case ColliderShape::Kind::Box: {
      const Vec3 half = glm::max(glm::abs(d.size) * s * 0.5f, Vec3(0.005f));
      auto box = std::make_unique<btBoxShape>(toBt(half));
      box->setMargin(std::min(btScalar(0.04), btScalar(0.2f * std::min({half.x, half.y, half.z}))));
      return box;
    }
    case ColliderShape::Kind::Sphere:
      return std::make_unique<btSphereShape>(std::max(std::abs(d.radius) * std::max({s.x, s.y, s.z}), 0.001f));
    case ColliderShape::Kind::Capsule: {
      const float r = std::max(std::abs(d.radius) * std::max(s.x, s.z), 0.001f);
      const float h = std::max(std::abs(d.height) * s.y, 2.0f * r);
      return std::make_unique<btCapsuleShape>(r, h - 2.0f * r);
    }
  }
  return nullptr;
}

// Velocity kept per step, 1 / (1 + drag dt), as Bullet's per-second damping coefficient.
btScalar dampingFor(float drag, float dt) {
  if (drag <= 0 || dt <= 0) return 0;
  const double keep = 1.0 / (1.0 + double(drag) * double(dt));
  return btScalar(std::clamp(1.0 - std::pow(keep, 1.0 / double(dt)), 0.0, 1.0));
}

bool nearlySame(const btTransform& a, const btTransform& b) {
  return (a.getOrigin() - b.getOrigin()).length2() < btScalar(1e-12) &&
         std::abs(std::abs(a.getRotation().dot(b.getRotation())) - 1) < btScalar(1e-7);
}

btTransform bodyTransformOf(const Body& b) {
  return btTransform(toBt(b.object->rotation()), toBt(b.object->position()));
}

// Whether the collider's shape fields are still what it was placed with.
bool samePlacedShape(const Proxy& p) {
  const Collider& c = *p.collider;
  return c.shape() == p.desc && c.center.get() == p.center && (c.isTrigger && !p.isCharacter) == p.trigger;
}

}  // namespace

void PhysicsWorld::Impl::addCollider(Collider& c) {
  if (c.proxy_) return;
  std::uint32_t id;
  if (!freeProxies.empty()) {
    std::pop_heap(freeProxies.begin(), freeProxies.end(), std::greater<>());
    id = freeProxies.back();
    freeProxies.pop_back();
  } else {
    id = std::uint32_t(proxies.size());
    proxies.emplace_back();
  }
  auto p = std::make_unique<Proxy>();
  p->id = id;
  p->collider = &c;
  p->handle = c.handle();
  p->object = &c.object();
  p->isCharacter = dynamic_cast<CharacterController*>(&c) != nullptr;
  markDirty(*p);
  proxies[id] = std::move(p);
  c.proxy_ = id;
  c.object().watchPlacement();
  // Which of the object's components are colliders is learned now, at load, rather than in the
  // first step that finds the object moved.
  for (Component* x : c.object().components()) detail::componentAs<Collider>(x);
  ++proxyCount;
}

void PhysicsWorld::Impl::removeCollider(Collider& c) {
  Proxy* p = proxy(c);
  if (!p) return;
  // Ended by disabling, deactivating or destroying: no leave, no further contact.
  const auto h = p->handle.packed();
  std::erase_if(overlaps, [h](const TriggerPair& o) { return o.key.a == h || o.key.b == h; });
  std::erase_if(touching, [h](const PairKey& k) { return k.a == h || k.b == h; });
  unplace(*p);
  p->object->unwatchPlacement();
  proxies[c.proxy_].reset();
  freeProxies.push_back(c.proxy_);
  std::push_heap(freeProxies.begin(), freeProxies.end(), std::greater<>());
  c.proxy_ = 0;
  --proxyCount;
}

void PhysicsWorld::Impl::addBody(Rigidbody& rb) {
  if (rb.body_) return;
  auto b = std::make_unique<Body>();
  b->rb = &rb;
  b->handle = rb.handle();
  b->object = &rb.object();
  b->compound = std::make_unique<btCompoundShape>();
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, b->compound.get(), btVector3(1, 1, 1));
  b->body = std::make_unique<btRigidBody>(info);
  b->body->setUserPointer(b.get());
  b->body->setSleepingThresholds(0.05f, 0.05f);
  b->body->setFlags(b->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  rb.body_ = b.get();
  auto slot = std::find(bodies.begin(), bodies.end(), nullptr);
  if (slot == bodies.end()) bodies.push_back(std::move(b));
  else *slot = std::move(b);
  ++bodyCount;
  markSubtree(rb.object());
  rb.body_->rebuild = true;
  dirty = true;
}

void PhysicsWorld::Impl::removeBody(Rigidbody& rb) {
  Body* b = rb.body_;
  if (!b) return;
  if (b->inWorld) leaveWorld(*b);
  for (Proxy* p : std::vector<Proxy*>(b->attached)) {
    unplace(*p);
    markDirty(*p);
  }
  rb.body_ = nullptr;
  for (auto& slot : bodies)
    if (slot.get() == b) slot.reset();
  --bodyCount;
}

// The records of the colliders at or below an object. Every collider in the world watches its
// object's placement, so the walk goes only where the watches are.
template <class F>
void PhysicsWorld::Impl::forEachProxyBelow(const SceneObject& o, F&& f) {
  if (o.placementWatched())
    for (Component* c : o.components())
      if (auto* col = detail::componentAs<Collider>(c))
        if (Proxy* p = proxy(*col)) f(*p);
  for (const SceneObject* ch : o.children())
    if (ch->watchedBelow()) forEachProxyBelow(*ch, f);
}

// Colliders below an object, whose carrying body may have changed.
void PhysicsWorld::Impl::markSubtree(const SceneObject& o) {
  forEachProxyBelow(o, [this](Proxy& p) { markDirty(p); });
}

// The shape's bounds where it now is, from the record alone; its trigger broadphase entry
// follows when they leave it.
void PhysicsWorld::Impl::refreshBounds(Proxy& p) {
  if (p.desc.kind == ColliderShape::Kind::Sphere && !p.isCharacter) {
    p.boundsMin = p.placed.getOrigin() - p.reach;
    p.boundsMax = p.placed.getOrigin() + p.reach;
  } else {
    btTransformAabb(p.reach, 0, p.placed, p.boundsMin, p.boundsMax);
  }
  if (!p.near) return;
  const btVector3& lo = p.near->m_aabbMin;
  const btVector3& hi = p.near->m_aabbMax;
  if (lo.x() <= p.boundsMin.x() && lo.y() <= p.boundsMin.y() && lo.z() <= p.boundsMin.z() &&
      p.boundsMax.x() <= hi.x() && p.boundsMax.y() <= hi.y() && p.boundsMax.z() <= hi.z())
    return;
  const btVector3 grow = nearMargin(p);
  nearPhase->setAabb(p.near, p.boundsMin - grow, p.boundsMax + grow, qdispatcher.get());
}

void PhysicsWorld::Impl::unplace(Proxy& p) {
  if (p.near) {
    nearPhase->destroyProxy(p.near, qdispatcher.get());
    p.near = nullptr;
  }
  dropQueryLeaf(p);
  if (p.solid && p.solid->getBroadphaseHandle()) world->removeCollisionObject(p.solid.get());
  if (Body* b = p.body) {
    std::erase(b->attached, &p);
    if (p.placement == Placement::Compound) {
      if (b->inWorld) leaveWorld(*b);
      std::erase(b->children, &p);
      b->rebuild = true;
      dirty = true;
    }
  }
  p.body = nullptr;
  p.placement = Placement::None;
}

void PhysicsWorld::Impl::place(Proxy& p) {
  p.dirty = false;
  unplace(p);
  const ColliderShape desc = p.collider->shape();
  const Vec3 scale = glm::abs(p.object->lossyScale());
  if (!p.shape || !(desc == p.desc) || scale != p.scale) {
    p.shape = buildShape(desc, scale);
    p.desc = desc;
    p.scale = scale;
  }
  Body* body = nullptr;
  if (!p.isCharacter)
    if (Rigidbody* rb = p.collider->attachedRigidbody()) body = rb->body_;
  p.trigger = p.collider->isTrigger && !p.isCharacter;
  p.center = p.collider->center;
  p.body = body;
  const btTransform t = worldTransformOf(p);

  if (!p.query) {
    p.query = std::make_unique<btCollisionObject>();
    p.query->setUserPointer(&p);
    p.query->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
    p.query->forceActivationState(DISABLE_DEACTIVATION);
  }
  p.query->setCollisionShape(p.shape.get());
  p.query->setWorldTransform(t);
  p.serial = ++serials;
  p.placed = t;
  btVector3 lo, hi;
  p.shape->getAabb(btTransform::getIdentity(), lo, hi);
  p.reach = (hi - lo) * btScalar(0.5);
  p.shape->getAabb(t, p.boundsMin, p.boundsMax);
  if (p.trigger || p.mobile()) {
    const btVector3 grow = nearMargin(p);
    p.near = nearPhase->createProxy(p.boundsMin - grow, p.boundsMax + grow, p.shape->getShapeType(), &p, 1, -1,
                                    qdispatcher.get());
  }
  noteMoved(p);

  if (body) {
    auto at = std::lower_bound(body->attached.begin(), body->attached.end(), &p,
                               [](const Proxy* x, const Proxy* y) { return x->id < y->id; });
    body->attached.insert(at, &p);
    if (!p.trigger) {
      p.placement = Placement::Compound;
      if (body->inWorld) leaveWorld(*body);
      body->rebuild = true;
    }
  } else if (p.isCharacter || !p.trigger) {
    if (!p.solid) {
      p.solid = std::make_unique<btCollisionObject>();
      p.solid->setUserPointer(&p);
    }
    p.solid->setCollisionShape(p.shape.get());
    p.solid->setWorldTransform(t);
    DynamicsWorld::boundsChanged(*p.solid);
    if (p.isCharacter) {
      p.solid->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
      p.solid->forceActivationState(DISABLE_DEACTIVATION);
      world->addCollisionObject(p.solid.get(), kGroupCharacter, kGroupDynamic);
      p.placement = Placement::Character;
    } else {
      p.solid->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      world->addCollisionObject(p.solid.get(), kGroupStatic, kGroupDynamic);
      p.placement = Placement::Static;
    }
    addQueryLeaf(p);
  }
  p.stamp = p.object->placementStamp();
}

void PhysicsWorld::Impl::applySettings(Body& b, float dt) {
  Rigidbody& rb = *b.rb;
  btRigidBody& body = *b.body;
  b.kinematic = rb.isKinematic;
  const int flags = body.getCollisionFlags();
  if (b.kinematic) {
    body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setMassProps(0, btVector3(0, 0, 0));
    body.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    body.setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    const btScalar mass = std::max(rb.mass, 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (b.children.empty()) inertia = btVector3(1, 1, 1) * (0.1f * mass);
    else b.compound->calculateLocalInertia(mass, inertia);
    body.setMassProps(mass, inertia);
    if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
  }
  body.setDamping(dampingFor(rb.drag, dt), dampingFor(rb.angularDrag, dt));
  const int c = rb.constraints;
  body.setLinearFactor(btVector3(c & Rigidbody::FreezePositionX ? 0 : 1, c & Rigidbody::FreezePositionY ? 0 : 1,
                                 c & Rigidbody::FreezePositionZ ? 0 : 1));
  body.setAngularFactor(btVector3(c & Rigidbody::FreezeRotationX ? 0 : 1, c & Rigidbody::FreezeRotationY ? 0 : 1,
                                  c & Rigidbody::FreezeRotationZ ? 0 : 1));
  body.setGravity(rb.useGravity ? toBt(gravity) : btVector3(0, 0, 0));
  body.updateInertiaTensor();
  b.mass = rb.mass;
  b.useGravity = rb.useGravity;
  b.gravity = gravity;
  b.drag = rb.drag;
  b.angularDrag = rb.angularDrag;
  b.dampingDt = dt;
  b.constraints = rb.constraints;
}

bool PhysicsWorld::Impl::settingsChanged(const Body& b, float dt) const {
  const Rigidbody& rb = *b.rb;
  return rb.mass != b.mass || rb.useGravity != b.useGravity || gravity != b.gravity || rb.drag != b.drag ||
         rb.angularDrag != b.angularDrag || dt != b.dampingDt || rb.constraints != b.constraints;
}

void PhysicsWorld::Impl::rebuildBody(Body& b) {
  if (b.inWorld) leaveWorld(b);
  b.children.clear();
  for (Proxy* p : b.attached)
    if (p->placement == Placement::Compound) b.children.push_back(p);
  auto compound = std::make_unique<btCompoundShape>(b.children.size() > 8, int(b.children.size()));
  const btTransform bodyT = bodyTransformOf(b);
  const btTransform inv = bodyT.inverse();
  for (Proxy* p : b.children) {
    p->localInBody = inv * worldTransformOf(*p);
    compound->addChildShape(p->localInBody, p->shape.get());
  }
  b.body->setCollisionShape(compound.get());
  DynamicsWorld::boundsChanged(*b.body);
  b.compound = std::move(compound);
  b.body->setWorldTransform(bodyT);
  b.body->setInterpolationWorldTransform(bodyT);
  applySettings(b, lastDt);
  int group = kGroupDynamic, mask = -1;
  if (b.children.empty()) group = mask = 0;
  else if (b.kinematic) group = kGroupStatic, mask = kGroupDynamic;
  enterWorld(b, group, mask);
  b.rebuild = false;
  b.stamp = b.object->placementStamp();

  Rigidbody& rb = *b.rb;
  if (!b.kinematic) {
    if (rb.pendingVelocity_ != Vec3(0.0f))
      b.body->setLinearVelocity(toBt(rb.pendingVelocity_) * b.body->getLinearFactor());
    if (rb.pendingAngularVelocity_ != Vec3(0.0f))
      b.body->setAngularVelocity(toBt(rb.pendingAngularVelocity_) * b.body->getAngularFactor());
    if (rb.pendingForce_ != Vec3(0.0f)) b.body->applyCentralForce(toBt(rb.pendingForce_));
  }
  rb.pendingVelocity_ = rb.pendingAngularVelocity_ = rb.pendingForce_ = Vec3(0.0f);
}

// Structural changes: new, removed and re-parented colliders, new shapes, new bodies.
void PhysicsWorld::Impl::sync() {
  if (!dirty) return;
  dirty = false;
  // In id order, as a pass over every collider would take them.
  std::sort(dirtyIds.begin(), dirtyIds.end());
  dirtyIds.erase(std::unique(dirtyIds.begin(), dirtyIds.end()), dirtyIds.end());
  placing.swap(dirtyIds);
  dirtyIds.clear();
  for (const std::uint32_t id : placing)
    if (id < proxies.size() && proxies[id] && proxies[id]->dirty) place(*proxies[id]);
  for (auto& b : bodies)
    if (b && b->rebuild) rebuildBody(*b);
}

void PhysicsWorld::Impl::pushPlacements() {
  if (shapeFieldEdits != shapeEditsSeen || shapeFieldsAnimated) {
    shapeEditsSeen = shapeFieldEdits;
    for (std::size_t i = 1; i < proxies.size(); ++i) {
      Proxy* p = proxies[i].get();
      if (p && !p->dirty && !samePlacedShape(*p)) markDirty(*p);
    }
  }
  // Only colliders whose object or an ancestor moved can have a new placement; they are taken in
  // id order, as Bullet's trees grow by the order of their updates.
  movedProxies.clear();
  rt.takeMovedObjects([this](const SceneObject& o) {
    forEachProxyBelow(o, [this](const Proxy& p) { movedProxies.push_back(p.id); });
  });
  std::sort(movedProxies.begin(), movedProxies.end());
  movedProxies.erase(std::unique(movedProxies.begin(), movedProxies.end()), movedProxies.end());
  for (const std::uint32_t id : movedProxies) {
    Proxy* p = id < proxies.size() ? proxies[id].get() : nullptr;
    if (!p || p->dirty) continue;
    const std::uint64_t stamp = p->object->placementStamp();
    if (stamp == p->stamp) continue;
    p->stamp = stamp;
    if (!p->isCharacter) {
      Rigidbody* rb = p->collider->attachedRigidbody();
      if ((rb ? rb->body_ : nullptr) != p->body) {
        markDirty(*p);
        continue;
      }
    }
    if (glm::abs(p->object->lossyScale()) != p->scale) {
      markDirty(*p);
      continue;
    }
    const btTransform t = worldTransformOf(*p);
    setSnapshot(*p, t);
    switch (p->placement) {
      case Placement::Static:
      case Placement::Character:
        p->solid->setWorldTransform(t);
        world->updateSingleAabb(p->solid.get());
        if (p->placement == Placement::Static) moveStatic(*p);
        else moversStale = true;
        break;
      case Placement::Compound: {
        Body& b = *p->body;
        if (p->object == b.object || b.rebuild) break;
        const btTransform local = bodyTransformOf(b).inverse() * t;
        if (nearlySame(local, p->localInBody)) break;
        const auto at = std::find(b.children.begin(), b.children.end(), p);
        if (at == b.children.end()) break;
        p->localInBody = local;
        b.compound->updateChildTransform(int(at - b.children.begin()), local, true);
        DynamicsWorld::boundsChanged(*b.body);
        if (!b.kinematic) b.body->activate(true);
        break;
      }
      case Placement::None: break;
    }
  }
  for (auto& b : bodies) {
    if (!b || !b->inWorld) continue;
    const std::uint64_t stamp = b->object->placementStamp();
    if (stamp == b->stamp) continue;
    b->stamp = stamp;
    const btTransform t = bodyTransformOf(*b);
    b->body->setWorldTransform(t);
    // A kinematic body moved through movePosition sweeps (and pushes); any other change teleports.
    if (!(b->kinematic && b->sweptMove)) b->body->setInterpolationWorldTransform(t);
    if (!b->kinematic) b->body->activate(true);
    world->updateSingleAabb(b->body.get());
    b->sweptMove = false;
  }
}

}  // namespace eng
