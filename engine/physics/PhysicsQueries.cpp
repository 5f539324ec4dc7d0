// Rays, sweeps and overlaps. Candidates come from the broadphases (the dynamics world's for solid
// colliders, the trigger broadphase for triggers); the exact tests are ours for rays and Bullet's
// one-to-one tests for shapes, collider by collider in handle order, so equal answers do not hang
// on the shape of the trees.

#include "engine/physics/PhysicsWorldImpl.h"

#include "engine/physics/ShapeRays.h"

namespace eng {

using namespace physics_detail;

namespace {

// The solid colliders whose bounds a ray or a swept shape crosses; the exact test is ours (see
// ShapeRays.h for rays; a sweep is tested against each on its own), so Bullet's narrow phase is skipped.
template <class Callback, class Result>
struct Candidates : Callback {
  explicit Candidates(std::vector<Proxy*>& found) : found(found) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    forEachCollider(proxy, [this](Proxy* p) { found.push_back(p); });
    return false;
  }
  btScalar addSingleResult(Result&, bool) override { return 1; }
  std::vector<Proxy*>& found;
};

using RayCandidates = Candidates<btCollisionWorld::RayResultCallback, btCollisionWorld::LocalRayResult>;
using SweepCandidates = Candidates<btCollisionWorld::ConvexResultCallback, btCollisionWorld::LocalConvexResult>;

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

// The nearest hit of a convex shape swept from `from` to `to`, tested collider by collider.
void PhysicsWorld::Impl::sweepNearest(const btConvexShape* shape, const btTransform& from, const btTransform& to,
                                      SweepCallback& cb) {
  std::vector<Proxy*>& found = rayCandidates;
  found.clear();
  SweepCandidates candidates(found);
  world->convexSweepTest(shape, from, to, candidates);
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
  RayCandidates cb(found);
  world->rayTest(from, to, cb);
  if (hitTriggers) {
    GatherTriggers gather(found, from, to);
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
