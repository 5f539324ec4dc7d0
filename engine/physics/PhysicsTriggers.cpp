// Trigger pairs and collision contacts, and their reports to components. Trigger overlaps are
// found anew only for colliders placed or moved since the last step (the trigger broadphase pairs
// them, the dynamics world's broadphase finds static colliders); contacts come from the solve's
// manifolds. Reports go out by component handle, so scripts may add or destroy as they are called.

#include "engine/physics/PhysicsWorldImpl.h"

#include <cmath>
#include <iterator>

#include "engine/core/Runtime.h"

namespace eng {

using namespace physics_detail;

namespace {

// A contact this close counts as touching for collision reports; the pair stays touching until
// the contact is gone altogether, so resting bodies do not report again and again.
constexpr btScalar kTouchDistance = 0.005f;

bool boundsMeet(const Proxy& a, const Proxy& b) {
  return TestAabbAgainstAabb2(a.boundsMin, a.boundsMax, b.boundsMin, b.boundsMax);
}

// Bullet's test sees a box as its core box grown by its margin, rounded at the edges, and a sphere
// as its centre grown by its radius. Farther than this from touching, the answer is beyond doubt.
constexpr btScalar kSure = 1e-3f;

enum class Overlap { No, Yes, Unsure };

Overlap sphereAndBox(const Proxy& s, const Proxy& b) {
  const auto& box = static_cast<const btBoxShape&>(*b.shape);
  const btVector3 p = b.query->getWorldTransform().invXform(s.query->getWorldTransform().getOrigin());
  const btVector3& core = box.getHalfExtentsWithoutMargin();
  const btVector3 out(std::max(std::abs(p.x()) - core.x(), btScalar(0)), std::max(std::abs(p.y()) - core.y(), btScalar(0)),
                      std::max(std::abs(p.z()) - core.z(), btScalar(0)));
  const btScalar gap = out.length() - (static_cast<const btSphereShape&>(*s.shape).getRadius() + box.getMargin());
  return gap < -kSure ? Overlap::Yes : gap > kSure ? Overlap::No : Overlap::Unsure;
}

// The common pair a closed form settles without Bullet's general (iterative) test.
Overlap plainly(const Proxy& a, const Proxy& b) {
  using Kind = ColliderShape::Kind;
  if (a.desc.kind == Kind::Sphere && b.desc.kind == Kind::Box) return sphereAndBox(a, b);
  if (a.desc.kind == Kind::Box && b.desc.kind == Kind::Sphere) return sphereAndBox(b, a);
  return Overlap::Unsure;
}

// A collider whose destruction, or its object's or an ancestor's, has been asked for: it takes part
// in no further report, so a coin taken by the first of a car's colliders is not taken again by
// the second in the same step.
bool goingAway(const Collider& c) {
  if (c.destroyPending()) return true;
  for (const SceneObject* o = &c.object(); o; o = o->parent())
    if (o->destroyPending()) return true;
  return false;
}

Vec3 velocityOf(const Proxy& p) { return p.body ? p.body->preVelocity : Vec3(0.0f); }

}  // namespace

// Whether a test just run found the shapes inside each other.
bool PhysicsWorld::Impl::penetrationIn(btCollisionAlgorithm& algorithm) {
  manifolds.resize(0);
  algorithm.getAllContactManifolds(manifolds);
  for (int i = 0; i < manifolds.size(); ++i)
    for (int j = 0; j < manifolds[i]->getNumContacts(); ++j)
      if (manifolds[i]->getContactPoint(j).getDistance() < 0) return true;
  return false;
}

// Whether two colliders' shapes overlap where they were last placed. The older goes first, and
// the test starts afresh, so the answer does not hang on what was tested before.
bool PhysicsWorld::Impl::penetrating(const Proxy& x, const Proxy& y) {
  if (const Overlap o = plainly(x, y); o != Overlap::Unsure) return o == Overlap::Yes;
  const Proxy& a = x.serial < y.serial ? x : y;
  const Proxy& b = x.serial < y.serial ? y : x;
  const btCollisionObjectWrapper wa(nullptr, a.shape.get(), a.query.get(), a.query->getWorldTransform(), -1, -1);
  const btCollisionObjectWrapper wb(nullptr, b.shape.get(), b.query.get(), b.query->getWorldTransform(), -1, -1);
  btCollisionAlgorithm* algorithm = qdispatcher->findAlgorithm(&wa, &wb, nullptr, BT_CONTACT_POINT_ALGORITHMS);
  if (!algorithm) return false;
  btManifoldResult result(&wa, &wb);
  algorithm->processCollision(&wa, &wb, qworld->getDispatchInfo(), &result);
  const bool inside = penetrationIn(*algorithm);
  algorithm->~btCollisionAlgorithm();
  qdispatcher->freeCollisionAlgorithm(algorithm);
  return inside;
}

void PhysicsWorld::Impl::addPair(std::vector<TriggerPair>& now, const Proxy& m, const Proxy& c) {
  const PairKey k = keyOf(m, c);
  const bool mFirst = m.handle.packed() == k.a;
  now.push_back(TriggerPair{k, mFirst ? m.id : c.id, mFirst ? c.id : m.id});
}

// The same test for a pair of the trigger broadphase, whose test stays with the pair; the manifold
// is emptied first, so only contacts of now count.
bool PhysicsWorld::Impl::penetrating(btBroadphasePair& pair, const Proxy& a, const Proxy& b) {
  if (const Overlap o = plainly(a, b); o != Overlap::Unsure) return o == Overlap::Yes;
  const btCollisionObjectWrapper wa(nullptr, a.shape.get(), a.query.get(), a.query->getWorldTransform(), -1, -1);
  const btCollisionObjectWrapper wb(nullptr, b.shape.get(), b.query.get(), b.query->getWorldTransform(), -1, -1);
  if (!pair.m_algorithm) pair.m_algorithm = qdispatcher->findAlgorithm(&wa, &wb, nullptr, BT_CONTACT_POINT_ALGORITHMS);
  if (!pair.m_algorithm) return false;
  manifolds.resize(0);
  pair.m_algorithm->getAllContactManifolds(manifolds);
  for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
  btManifoldResult result(&wa, &wb);
  pair.m_algorithm->processCollision(&wa, &wb, qworld->getDispatchInfo(), &result);
  return penetrationIn(*pair.m_algorithm);
}

// A pair overlaps only if its shapes overlap now. Only pairs with a collider that was placed or
// moved since the last step are tested again; the others keep what they were.
void PhysicsWorld::Impl::collectTriggers(std::vector<PairKey>& enters, std::vector<PairKey>& exits) {
  enters.clear();
  exits.clear();
  std::vector<TriggerPair>& now = triggerNow;
  now.clear();
  for (const TriggerPair& o : overlaps)
    if (!moved(*proxies[o.a]) && !moved(*proxies[o.b])) now.push_back(o);
  // Those kept are in key order already; the pairs found again (each with a collider that moved, so
  // none of them among those kept) are sorted on their own and merged in.
  const std::size_t kept = now.size();
  // Static solid colliders are only in the dynamics world: triggers carried by bodies look for
  // them there (below), and a static collider a script moved looks for those triggers.
  std::vector<Proxy*>& found = triggerCandidates;
  for (const std::uint32_t id : movedIds) {
    Proxy* m = id < proxies.size() ? proxies[id].get() : nullptr;
    if (!m || !moved(*m) || !m->query) continue;
    refreshBounds(*m);
    if (m->placement != Placement::Static) continue;
    found.clear();
    GatherTriggers gather(found);
    nearPhase->aabbTest(m->boundsMin, m->boundsMax, gather);
    for (const Proxy* c : found)
      if (c->mobile() && !moved(*c) && boundsMeet(*m, *c) && penetrating(*m, *c)) addPair(now, *m, *c);
  }
  // The trigger broadphase finds new pairs as entries move; pairs whose entries parted go here
  // (it is never asked to tidy up itself, which would shuffle its entries between its trees).
  nearPhase->m_sets[0].optimizeIncremental(1);
  btOverlappingPairCache& cache = *nearPhase->getOverlappingPairCache();
  btBroadphasePairArray& pairs = cache.getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) {
    btBroadphasePair& pair = pairs[i];
    const Proxy& a = recordOf(pair.m_pProxy0);
    const Proxy& b = recordOf(pair.m_pProxy1);
    if (!moved(a) && !moved(b)) continue;
    if (!TestAabbAgainstAabb2(pair.m_pProxy0->m_aabbMin, pair.m_pProxy0->m_aabbMax, pair.m_pProxy1->m_aabbMin,
                              pair.m_pProxy1->m_aabbMax)) {
      cache.removeOverlappingPair(pair.m_pProxy0, pair.m_pProxy1, qdispatcher.get());
      --i;  // the last pair took its place
      continue;
    }
    if (boundsMeet(a, b) && penetrating(pair, a, b)) addPair(now, a, b);
  }
  std::sort(movedTriggers.begin(), movedTriggers.end());
  movedTriggers.erase(std::unique(movedTriggers.begin(), movedTriggers.end()), movedTriggers.end());
  for (const std::uint32_t id : movedTriggers) {
    Proxy* m = id < proxies.size() ? proxies[id].get() : nullptr;
    if (!m || !moved(*m) || !m->near) continue;
    found.clear();
    forEachSolidInBox(m->boundsMin, m->boundsMax, false, [&found](Proxy* p) { found.push_back(p); });
    for (const Proxy* c : found)
      if (c->placement == Placement::Static && boundsMeet(*m, *c) && tracked(*m, *c) && penetrating(*m, *c))
        addPair(now, *m, *c);
  }
  ++pass;
  movedIds.clear();
  movedTriggers.clear();
  const auto byKey = [](const TriggerPair& x, const TriggerPair& y) { return x.key < y.key; };
  const auto sameKey = [](const TriggerPair& x, const TriggerPair& y) { return x.key == y.key; };
  const auto fresh = now.begin() + std::ptrdiff_t(kept);
  std::sort(fresh, now.end(), byKey);
  now.erase(std::unique(fresh, now.end(), sameKey), now.end());
  if (kept > 0 && kept < now.size()) {
    std::vector<TriggerPair>& merged = triggerMerged;
    merged.clear();
    std::merge(now.begin(), now.begin() + std::ptrdiff_t(kept), now.begin() + std::ptrdiff_t(kept), now.end(),
               std::back_inserter(merged), byKey);
    now.swap(merged);
  }
  std::size_t i = 0, j = 0;
  while (i < now.size() || j < overlaps.size()) {
    if (j == overlaps.size() || (i < now.size() && now[i].key < overlaps[j].key)) enters.push_back(now[i++].key);
    else if (i == now.size() || overlaps[j].key < now[i].key) exits.push_back(overlaps[j++].key);
    else ++i, ++j;
  }
  overlaps.swap(now);
}

Proxy* PhysicsWorld::Impl::proxyInDynamics(const btCollisionObject* o, int childIndex) const {
  if (o->getInternalType() != btCollisionObject::CO_RIGID_BODY) return proxyOf(o);
  const Body* b = static_cast<const Body*>(o->getUserPointer());
  if (!b) return nullptr;
  if (childIndex >= 0 && std::size_t(childIndex) < b->children.size()) return b->children[std::size_t(childIndex)];
  return b->children.size() == 1 ? b->children[0] : nullptr;
}

void PhysicsWorld::Impl::collectCollisions(std::vector<std::pair<PairKey, Vec3>>& enters) {
  enters.clear();
  std::vector<PairKey>& now = contactNow;
  std::vector<PairKey>& near = contactNear;
  std::vector<Contact>& fresh = freshContacts;
  now.clear();
  near.clear();
  fresh.clear();
  for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
    const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    // The points of a manifold mostly join the same two colliders: a run of them is one pair, and
    // only its first point (and its first touching one) tells anything new.
    const Proxy* a = nullptr;
    const Proxy* b = nullptr;
    PairKey k;
    int index0 = 0, index1 = 0;
    bool pairKnown = false, nearSeen = false, touchSeen = false;
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      if (!pairKnown || pt.m_index0 != index0 || pt.m_index1 != index1) {
        index0 = pt.m_index0;
        index1 = pt.m_index1;
        pairKnown = true;
        nearSeen = touchSeen = false;
        a = proxyInDynamics(m->getBody0(), index0);
        b = proxyInDynamics(m->getBody1(), index1);
        if (a && b && a != b) k = keyOf(*a, *b);
      }
      if (!a || !b || a == b) continue;
      if (!nearSeen) near.push_back(k);
      nearSeen = true;
      if (!touchSeen && pt.getDistance() <= kTouchDistance) {
        touchSeen = true;
        now.push_back(k);
        // The velocity of the lower handle's side relative to the other, before the step.
        const bool aFirst = a->handle.packed() == k.a;
        const Vec3 v = aFirst ? velocityOf(*a) - velocityOf(*b) : velocityOf(*b) - velocityOf(*a);
        fresh.push_back(Contact{k, std::uint32_t(fresh.size()), v});
      }
    }
  }
  std::sort(near.begin(), near.end());
  std::sort(now.begin(), now.end());
  now.erase(std::unique(now.begin(), now.end()), now.end());
  // Sorted by pair, then as found (std::stable_sort would take a buffer every step).
  std::sort(fresh.begin(), fresh.end(), [](const Contact& x, const Contact& y) {
    return x.key < y.key || (!(y.key < x.key) && x.order < y.order);
  });
  for (const Contact& c : fresh) {
    if (std::binary_search(touching.begin(), touching.end(), c.key)) continue;
    if (!enters.empty() && enters.back().first == c.key) continue;
    enters.emplace_back(c.key, c.velocity);
  }
  // Still touching: touching now, or touching before and still in contact.
  std::vector<PairKey>& kept = stillTouching;
  kept.clear();
  for (const PairKey& k : touching)
    if (std::binary_search(near.begin(), near.end(), k)) kept.push_back(k);
  touchingNext.clear();
  std::set_union(now.begin(), now.end(), kept.begin(), kept.end(), std::back_inserter(touchingNext));
  touching.swap(touchingNext);
}

Collider* PhysicsWorld::Impl::liveCollider(std::uint64_t packed) const {
  auto* c = detail::componentAs<Collider>(rt.component(Handle::unpack(packed)));
  return c && proxy(*c) ? c : nullptr;
}

PhysicsWorld::Impl::Recipients PhysicsWorld::Impl::recipients(const Collider& c) const {
  Recipients out{{&c.object(), nullptr}, 1};
  if (const Proxy* p = proxy(c); p && p->body && p->body->object != &c.object()) out.objects[out.count++] = p->body->object;
  return out;
}

template <class F>
void PhysicsWorld::Impl::deliver(const Recipients& objects, bool disabledToo, const char* name, F&& call) {
  for (SceneObject* o : objects) {
    if (!o->activeInHierarchy()) continue;
    // By handle, as calls may add or destroy components; the list is the step's own, reused.
    std::vector<Handle>& handles = deliverHandles;
    const std::size_t first = handles.size();
    for (Component* c : o->components()) handles.push_back(c->handle());
    const std::size_t last = handles.size();
    for (std::size_t i = first; i < last; ++i) {
      const Handle h = handles[i];
      Component* c = rt.component(h);
      if (!c || &c->object() != o || !o->activeInHierarchy() || c->destroyPending()) continue;
      if (!disabledToo && !c->enabled()) continue;
      rt.guard(c, name, [&] { call(*c); });
    }
    handles.resize(first);
  }
}

void PhysicsWorld::Impl::deliverTrigger(const PairKey& k, bool enter) {
  Collider* a = liveCollider(k.a);
  Collider* b = liveCollider(k.b);
  if (!a || !b || goingAway(*a) || goingAway(*b)) return;  // disabled, gone or going since the step
  const Collider* trigger = a->isTrigger ? a : b;
  const Collider* other = trigger == a ? b : a;
  const char* name = enter ? "trigger enter" : "trigger exit";
  if (rt.trace().active())
    rt.trace().emit(name, {{"object", trigger->object().path()}, {"other", other->object().path()}});
  const auto ra = recipients(*a);
  const auto rb = recipients(*b);
  deliver(ra, true, name, [&](Component& c) {
    enter ? LifecycleAccess::triggerEnter(c, *b) : LifecycleAccess::triggerExit(c, *b);
  });
  deliver(rb, true, name, [&](Component& c) {
    enter ? LifecycleAccess::triggerEnter(c, *a) : LifecycleAccess::triggerExit(c, *a);
  });
}

void PhysicsWorld::Impl::deliverCollision(const PairKey& k, Vec3 relative) {
  Collider* a = liveCollider(k.a);
  Collider* b = liveCollider(k.b);
  if (!a || !b || goingAway(*a) || goingAway(*b)) return;
  if (rt.trace().active())
    rt.trace().emit("collision", {{"object", a->object().path()}, {"other", b->object().path()}});
  const auto ra = recipients(*a);
  const auto rb = recipients(*b);
  const Collision forA{&b->object(), b, relative};
  const Collision forB{&a->object(), a, -relative};
  deliver(ra, false, "collision enter", [&](Component& c) { LifecycleAccess::collisionEnter(c, forA); });
  deliver(rb, false, "collision enter", [&](Component& c) { LifecycleAccess::collisionEnter(c, forB); });
}

}  // namespace eng
