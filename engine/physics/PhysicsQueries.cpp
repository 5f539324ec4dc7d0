// Rays, sweeps and overlaps. Candidates come from the query trees for solid colliders (found where
// the dynamics world's broadphase would find them) and the trigger broadphase for triggers; the
// exact tests are ours for rays and Bullet's one-to-one tests for shapes, collider by collider in
// handle order, so equal answers do not hang on the shape of the trees.

#include "engine/physics/PhysicsWorldImpl.h"

#include "engine/physics/ShapeRays.h"

namespace eng {

using namespace physics_detail;

namespace {

// A movers' entry is this much larger than the broadphase's bounds of its body or character.
constexpr btScalar kMoverGrowth = 1.0f;
// A static entry takes in the broadphase's bounds after the collider's first step too, which grow
// by the contact threshold and the broadphase's own margin (0.02 + 0.05 m).
constexpr btScalar kStaticGrowth = 0.1f;

btDbvtVolume grown(const btDbvtVolume& v, btScalar by) {
  btDbvtVolume g = v;
  g.Expand(btVector3(by, by, by));
  return g;
}

// Where a ray (unit `dir`) enters the proxy's shape within `maxT`, in world space.
bool rayEnters(const Proxy& p, const glm::dvec3& from, const glm::dvec3& dir, double maxT, ShapeRayHit& hit) {
  const btTransform& t = p.query->getWorldTransform();
  const btMatrix3x3& basis = t.getBasis();
  const btVector3& origin = t.getOrigin();
  glm::dmat3 rot;  // shape frame to world, column by column
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) rot[c][r] = double(basis[r][c]);
  const glm::dvec3 o = glm::transpose(rot) * (from - glm::dvec3(origin.x(), origin.y(), origin.z()));
  const glm::dvec3 d = glm::transpose(rot) * dir;
  bool ok = false;
  switch (p.desc.kind) {
    case ColliderShape::Kind::Box: {
      const btVector3 h = static_cast<const btBoxShape*>(p.shape.get())->getHalfExtentsWithMargin();
      ok = rayEntersBox(o, d, glm::dvec3(h.x(), h.y(), h.z()), maxT, hit);
      break;
    }
    case ColliderShape::Kind::Sphere:
      ok = rayEntersSphere(o, d, static_cast<const btSphereShape*>(p.shape.get())->getRadius(), maxT, hit);
      break;
    case ColliderShape::Kind::Capsule: {
      const auto* c = static_cast<const btCapsuleShape*>(p.shape.get());
      ok = rayEntersCapsule(o, d, c->getRadius(), c->getHalfHeight(), maxT, hit);
      break;
    }
  }
  if (ok) hit.normal = rot * hit.normal;
  return ok;
}

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  OverlapCallback(const btCollisionObject* probe, bool triggers) : probe(probe), triggers(triggers) {}
  bool accepts(const Proxy* p) const { return acceptsQuery(p, triggers); }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    if (cp.getDistance() > 0) return 0;
    const btCollisionObject* other = w0->getCollisionObject() == probe ? w1->getCollisionObject() : w0->getCollisionObject();
    if (Proxy* p = proxyOf(other)) found.push_back(p);
    return 0;
  }
  const btCollisionObject* probe;
  bool triggers;
  std::vector<Proxy*> found;
};

template <class Result>
void fillHit(RaycastHit& hit, const Proxy& p, const Result& cb, float dist, const btVector3& point,
             const btVector3& normal) {
  hit.collider = p.collider;
  hit.point = toVec(point);
  hit.normal = toVec(normal.length2() > 0 ? normal.normalized() : normal);
  hit.distance = float(cb.m_closestHitFraction) * dist;
}

}  // namespace

void PhysicsWorld::Impl::enterWorld(Body& b, int group, int mask) {
  world->addRigidBody(b.body.get(), group, mask);
  b.inWorld = true;
  if (!b.children.empty()) b.queryLeaf = moverTree.insert(grown(heldBounds(*b.body), kMoverGrowth), b.body.get());
}

void PhysicsWorld::Impl::leaveWorld(Body& b) {
  if (b.queryLeaf) moverTree.remove(b.queryLeaf);
  b.queryLeaf = nullptr;
  world->removeRigidBody(b.body.get());
  b.inWorld = false;
}

// After the collider's entry went into the dynamics world.
void PhysicsWorld::Impl::addQueryLeaf(Proxy& p) {
  if (p.placement == Placement::Static) {
    p.queryLeaf = newStatics.insert(grown(heldBounds(*p.solid), kStaticGrowth), p.solid.get());
    ++staticChanges;
  } else if (p.placement == Placement::Character) {
    p.queryLeaf = moverTree.insert(grown(heldBounds(*p.solid), kMoverGrowth), p.solid.get());
  }
}

void PhysicsWorld::Impl::dropQueryLeaf(Proxy& p) {
  if (p.packedSlot >= 0) {
    settledStatics.remove(p.packedSlot);
    p.packedSlot = -1;
    ++staticChanges;
  }
  if (!p.queryLeaf) return;
  (p.placement == Placement::Static ? newStatics : moverTree).remove(p.queryLeaf);
  p.queryLeaf = nullptr;
}

void PhysicsWorld::Impl::moveStatic(Proxy& p) {
  btDbvtVolume v = grown(heldBounds(*p.solid), kStaticGrowth);
  if (p.queryLeaf) {
    newStatics.update(p.queryLeaf, v);
    return;
  }
  // Out of the packed tree, into the newcomers' (a collider that keeps moving stays there).
  dropQueryLeaf(p);
  p.queryLeaf = newStatics.insert(v, p.solid.get());
}

void PhysicsWorld::Impl::prepareQueries() {
  // A world loaded collider by collider is packed once, at its first query; later changes go to the
  // newcomers' tree until they are many.
  if (staticChanges > std::max<std::size_t>(32, settledStatics.live() / 8)) {
    staticChanges = 0;
    packing.clear();
    const auto take = [this](void* data) {
      auto* o = static_cast<btCollisionObject*>(data);
      packing.push_back({grown(heldBounds(*o), kStaticGrowth), o});
      Proxy* p = proxyOf(o);
      p->packedSlot = -1;
      p->queryLeaf = nullptr;
    };
    settledStatics.visitSlots([&](void* data, std::int32_t) {
      if (data) take(data);
    });
    LeafVisitor newcomers(take);
    if (newStatics.m_root) btDbvt::enumLeaves(newStatics.m_root, newcomers);
    newStatics.clear();
    settledStatics.build(packing);
    settledStatics.visitSlots(
        [](void* data, std::int32_t slot) { proxyOf(static_cast<btCollisionObject*>(data))->packedSlot = slot; });
  }
  if (!moversStale) return;
  moversStale = false;
  struct Stale : btDbvt::ICollide {
    explicit Stale(std::vector<btDbvtNode*>& out) : out(out) {}
    void Process(const btDbvtNode* n) override {
      if (!n->volume.Contain(heldBounds(*static_cast<const btCollisionObject*>(n->data))))
        out.push_back(const_cast<btDbvtNode*>(n));
    }
    std::vector<btDbvtNode*>& out;
  } stale(staleMovers);
  staleMovers.clear();
  if (moverTree.m_root) btDbvt::enumLeaves(moverTree.m_root, stale);
  for (btDbvtNode* n : staleMovers) {
    btDbvtVolume v = grown(heldBounds(*static_cast<const btCollisionObject*>(n->data)), kMoverGrowth);
    moverTree.update(n, v);
  }
}

// The nearest hit of a convex shape swept from `from` to `to`, tested collider by collider.
void PhysicsWorld::Impl::sweepNearest(const btConvexShape* shape, const btTransform& from, const btTransform& to,
                                      SweepCallback& cb) {
  std::vector<Proxy*>& found = rayCandidates;
  found.clear();
  {
    // The shape's bounds about its centre, turning as the sweep turns it, as Bullet's sweep takes them.
    btVector3 linear, angular, lo, hi;
    btTransformUtil::calculateVelocity(from, to, 1, linear, angular);
    btTransform turn = btTransform::getIdentity();
    turn.setRotation(from.getRotation());
    shape->calculateTemporalAabb(turn, btVector3(0, 0, 0), angular, 1, lo, hi);
    forEachSolidOnRay(RayWalk(from.getOrigin(), to.getOrigin()), lo, hi, [&found](Proxy* p) { found.push_back(p); });
  }
  if (cb.triggers) {
    btVector3 lo, hi, lo2, hi2;
    shape->getAabb(from, lo, hi);
    shape->getAabb(to, lo2, hi2);
    lo.setMin(lo2);
    hi.setMax(hi2);
    GatherTriggers gather(found);
    nearPhase->aabbTest(lo, hi, gather);
  }
  sortCandidates(found);
  for (const Proxy* p : found) {
    if (cb.m_closestHitFraction == 0) break;
    if (!cb.accepts(p)) continue;
    btCollisionWorld::objectQuerySingle(shape, from, to, p->query.get(), p->shape.get(), p->query->getWorldTransform(),
                                        cb, 0);
  }
}

bool PhysicsWorld::Impl::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, bool hitTriggers,
                                 const SceneObject* ignore) {
  sync();
  const float len = glm::length(direction);
  if (!(len > 1e-9f) || !(maxDistance > 0)) return false;
  const float dist = std::min(maxDistance, 1e6f);
  const btVector3 from = toBt(origin);
  const btVector3 to = toBt(origin + direction / len * dist);
  std::vector<Proxy*>& found = rayCandidates;
  found.clear();
  const btVector3 none(0, 0, 0);
  const RayWalk ray(from, to);
  forEachSolidOnRay(ray, none, none, [&found](Proxy* p) { found.push_back(p); });
  if (hitTriggers) {
    GatherTriggers gather(found, ray);
    nearPhase->rayTest(from, to, gather);
  }
  const glm::dvec3 o(origin);
  const glm::dvec3 dir = glm::normalize(glm::dvec3(direction));
  const Proxy* best = nullptr;
  ShapeRayHit nearest;
  nearest.t = dist;
  for (const Proxy* p : found) {
    if (!acceptsQuery(p, hitTriggers) || ignored(p, ignore)) continue;
    ShapeRayHit h;
    // Equal distances go to the lower handle, so the answer does not hang on broadphase order.
    if (!rayEnters(*p, o, dir, nearest.t, h)) continue;
    if (best && h.t == nearest.t && best->handle.packed() < p->handle.packed()) continue;
    best = p;
    nearest = h;
  }
  if (!best) return false;
  hit.collider = best->collider;
  hit.point = Vec3(o + dir * nearest.t);
  hit.normal = Vec3(glm::normalize(nearest.normal));
  hit.distance = float(nearest.t);
  return true;
}

bool PhysicsWorld::Impl::sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, RaycastHit& hit,
                                    bool hitTriggers, const SceneObject* ignore) {
  sync();
  const float len = glm::length(direction);
  if (!(len > 1e-9f) || !(maxDistance > 0) || !(radius > 0)) return false;
  const float dist = std::min(maxDistance, 1e6f);
  const btVector3 from = toBt(origin);
  const btVector3 to = toBt(origin + direction / len * dist);
  btSphereShape sphere(radius);
  SweepCallback cb(from, to, nullptr, hitTriggers, ignore);
  sweepNearest(&sphere, btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to),
               cb);
  const Proxy* p = cb.hasHit() ? proxyOf(cb.m_hitCollisionObject) : nullptr;
  if (!p) return false;
  fillHit(hit, *p, cb, dist, cb.m_hitPointWorld, cb.m_hitNormalWorld);
  return true;
}

std::vector<Collider*> PhysicsWorld::Impl::overlapSphere(Vec3 centre, float radius, bool hitTriggers) {
  sync();
  std::vector<Collider*> out;
  if (!(radius > 0)) return out;
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(centre)));
  OverlapCallback cb(&probe, hitTriggers);
  contactsWith(probe, hitTriggers, cb);
  sortCandidates(cb.found);
  for (Proxy* p : cb.found) out.push_back(p->collider);
  return out;
}

}  // namespace eng
