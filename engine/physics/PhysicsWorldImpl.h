#pragma once
// Private to engine/physics: the physics world's own state, shared by the files that make it up.
//   PhysicsWorld.cpp      the world and its step (the order of a fixed step, bodies' placements back)
//   PhysicsBodies.cpp     records of colliders and bodies, and where they sit in Bullet's worlds
//   PhysicsTriggers.cpp   trigger pairs and collision contacts, and their reports to components
//   PhysicsQueries.cpp    rays, sweeps and overlaps
//   PhysicsCharacter.cpp  the character controller's move
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/physics/PackedTree.h"
#include "engine/physics/PhysicsInternal.h"

namespace eng {

class Runtime;
class CharacterController;

namespace physics_detail {

struct PairKey {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  friend auto operator<=>(const PairKey&, const PairKey&) = default;
};

inline PairKey keyOf(const Proxy& x, const Proxy& y) {
  const auto p = x.handle.packed();
  const auto q = y.handle.packed();
  return p < q ? PairKey{p, q} : PairKey{q, p};
}

inline bool sameOwner(const Proxy& a, const Proxy& b) {
  if (a.body || b.body) return a.body == b.body;
  return a.object == b.object;
}

// The trigger rule: a trigger and any other collider, one of them carried by a body or a character.
inline bool tracked(const Proxy& a, const Proxy& b) {
  return (a.trigger || b.trigger) && (a.mobile() || b.mobile()) && !sameOwner(a, b);
}

inline Proxy* proxyOf(const btCollisionObject* o) { return o ? static_cast<Proxy*>(o->getUserPointer()) : nullptr; }

// The colliders an entry of the dynamics world's broadphase stands for: itself, or a body's solid ones.
template <class F>
inline void forEachCollider(const btBroadphaseProxy* bp, F&& f) {
  const auto* o = static_cast<const btCollisionObject*>(bp->m_clientObject);
  if (o->getInternalType() == btCollisionObject::CO_RIGID_BODY) {
    if (const auto* b = static_cast<const Body*>(o->getUserPointer()))
      for (Proxy* p : b->children) f(p);
  } else if (Proxy* p = proxyOf(o)) {
    f(p);
  }
}

// The bounds the dynamics world's broadphase holds for an entry (grown while it moves): queries
// take a body or a character as a candidate exactly where the broadphase would.
inline const btDbvtVolume& heldBounds(const btCollisionObject& o) {
  return static_cast<const btDbvtProxy*>(o.getBroadphaseHandle())->leaf->volume;
}

// A ray as Bullet's world queries set it up, for a walk down the query trees.
struct RayWalk {
  RayWalk(const btVector3& from, const btVector3& to) : from(from), to(to) {
    const btVector3 along = to - from;
    const btVector3 dir = along.normalized();
    for (int i = 0; i < 3; ++i) {
      inverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
      signs[i] = inverse[i] < 0;
    }
    lambdaMax = dir.dot(along);
  }
  // Whether the ray, with a shape of bounds lo..hi about its centre, crosses `v`.
  bool crosses(const btDbvtVolume& v, const btVector3& lo, const btVector3& hi) const {
    const btVector3 bounds[2] = {v.Mins() - hi, v.Maxs() - lo};
    btScalar tmin = 1, lambdaMin = 0;
    return btRayAabb2(from, inverse, signs, bounds, tmin, lambdaMin, lambdaMax);
  }
  btVector3 from, to, inverse;
  unsigned int signs[3];
  btScalar lambdaMax;
};

// The trigger broadphase holds triggers and the colliders of bodies and characters; its entries
// stand for the world's records themselves.
inline Proxy& recordOf(const btBroadphaseProxy* bp) { return *static_cast<Proxy*>(bp->m_clientObject); }

// Pairs in the trigger broadphase are the tracked ones only.
struct TrackedPairs : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    return tracked(recordOf(p0), recordOf(p1));
  }
};

// Triggers whose (grown) bounds meet a box or a ray, from the trigger broadphase.
struct GatherTriggers : btBroadphaseRayCallback {
  explicit GatherTriggers(std::vector<Proxy*>& out) : out(out) {}
  GatherTriggers(std::vector<Proxy*>& out, const RayWalk& ray) : out(out) {
    m_rayDirectionInverse = ray.inverse;
    for (int i = 0; i < 3; ++i) m_signs[i] = ray.signs[i];
    m_lambda_max = ray.lambdaMax;
  }
  bool process(const btBroadphaseProxy* bp) override {
    if (Proxy& p = recordOf(bp); p.trigger) out.push_back(&p);
    return true;
  }
  std::vector<Proxy*>& out;
};

// Hands each leaf's data of a btDbvt walk to `f`.
template <class F>
struct LeafVisitor : btDbvt::ICollide {
  explicit LeafVisitor(const F& f) : f(f) {}
  void Process(const btDbvtNode* n) override { f(n->data); }
  const F& f;
};

// In handle order, once each: equally good answers then do not hang on the shape of the trees.
inline void sortCandidates(std::vector<Proxy*>& v) {
  std::sort(v.begin(), v.end(), [](const Proxy* x, const Proxy* y) { return x->handle.packed() < y->handle.packed(); });
  v.erase(std::unique(v.begin(), v.end()), v.end());
}


inline bool acceptsQuery(const Proxy* p, bool hitTriggers) { return p && (hitTriggers || !p->trigger); }

inline bool ignored(const Proxy* p, const SceneObject* ignore) {
  return ignore && (p->object == ignore || p->object->isDescendantOf(*ignore));
}

// Closest hit of a swept shape, ignoring `self` (its object and descendants) and surfaces that the
// motion leaves rather than approaches.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
  SweepCallback(const btVector3& from, const btVector3& to, const Proxy* self, bool triggers,
                const SceneObject* ignore = nullptr)
      : ClosestConvexResultCallback(from, to), self(self), motion(to - from), triggers(triggers),
        ignore(self ? self->object : ignore) {}
  bool accepts(const Proxy* p) const { return acceptsQuery(p, triggers) && p != self && !ignored(p, ignore); }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                           : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.dot(motion) >= 0) return m_closestHitFraction;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  const Proxy* self;
  btVector3 motion;
  bool triggers;
  const SceneObject* ignore;
};

// Each step refreshes the broadphase bounds of everything that may have moved. Static colliders,
// characters and kinematic bodies only move when this world places them, and it sets their bounds
// then, so the step leaves them alone once it has set them the first time (an entry is made without
// the contact margin). `userIndex2` says the bounds held are current.
// The passes of a step that only concern bodies and entries not yet settled go over those alone, in
// the world's own order (the broadphase's trees grow by the order of their updates), not over every
// static collider. The list follows the world's array as entries come and go (an entry leaving puts
// the last one in its place); a static collider or a character is unsettled only from its arrival
// to its first step.
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                btCollisionConfiguration* config)
      : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
    m_islandManager = new (btAlignedAlloc(sizeof(Islands), 16)) Islands(stepped_);
  }
  static void boundsChanged(btCollisionObject& o) { o.setUserIndex2(0); }

  void updateAabbs() override {
    bool settled = false;
    for (btCollisionObject* o : stepped_) {
      if (!m_forceUpdateAllAabbs && !o->isActive()) continue;
      if (o->getUserIndex2() == 1) continue;
      updateSingleAabb(o);
      if (o->isStaticOrKinematicObject()) o->setUserIndex2(1);
      settled = settled || !btRigidBody::upcast(o);
    }
    if (settled) std::erase_if(stepped_, [](const btCollisionObject* o) { return !listed(o); });
  }
  void saveKinematicState(btScalar timeStep) override {
    for (btCollisionObject* o : stepped_)
      if (btRigidBody* body = btRigidBody::upcast(o); body && body->getActivationState() != ISLAND_SLEEPING)
        if (body->isKinematicObject()) body->saveKinematicState(timeStep);
  }

  void addCollisionObject(btCollisionObject* o, int group, int mask) override {
    btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
    if (listed(o)) stepped_.push_back(o);  // the last of the world's array
  }
  void removeCollisionObject(btCollisionObject* o) override {
    if (btRigidBody::upcast(o)) {
      btDiscreteDynamicsWorld::removeCollisionObject(o);  // through removeRigidBody
      return;
    }
    leaving(o, [&] { btDiscreteDynamicsWorld::removeCollisionObject(o); });
  }
  void removeRigidBody(btRigidBody* body) override {
    leaving(body, [&] { btDiscreteDynamicsWorld::removeRigidBody(body); });
  }

 private:
  // Rigid bodies (a body's bounds are marked changed without it leaving the world) and entries
  // whose bounds are not yet current.
  static bool listed(const btCollisionObject* o) { return btRigidBody::upcast(o) || o->getUserIndex2() != 1; }
  static bool before(const btCollisionObject* o, int index) { return o->getWorldArrayIndex() < index; }

  template <class Remove>
  void leaving(btCollisionObject* o, Remove&& remove) {
    const int at = o->getWorldArrayIndex();
    const int count = m_collisionObjects.size();
    btCollisionObject* last = count > 0 ? m_collisionObjects[count - 1] : nullptr;
    const bool lastListed = last && last != o && !stepped_.empty() && stepped_.back() == last;
    if (lastListed) stepped_.pop_back();
    if (auto it = std::lower_bound(stepped_.begin(), stepped_.end(), at, before); it != stepped_.end() && *it == o)
      stepped_.erase(it);
    remove();
    // The last entry took the leaving one's place.
    if (lastListed)
      stepped_.insert(std::lower_bound(stepped_.begin(), stepped_.end(), last->getWorldArrayIndex(), before), last);
  }

  // The simulation islands as Bullet numbers them (bodies that move, in the world's order), without
  // the passes over every static collider: those never join an island and keep their island tag at -1.
  struct Islands : btSimulationIslandManager {
    explicit Islands(const std::vector<btCollisionObject*>& stepped) : stepped(stepped) {}
    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override {
      int index = 0;
      for (btCollisionObject* o : stepped) {
        if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
        o->setCompanionId(-1);
        o->setHitFraction(1);
      }
      initUnionFind(index);
      findUnions(dispatcher, world);
    }
    void storeIslandActivationState(btCollisionWorld*) override {
      int index = 0;
      for (btCollisionObject* o : stepped) {
        if (!o->isStaticOrKinematicObject()) {
          o->setIslandTag(getUnionFind().find(index));
          getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();
          o->setCompanionId(-1);
          ++index;
        } else {
          o->setIslandTag(-1);
          o->setCompanionId(-2);
        }
      }
    }
    const std::vector<btCollisionObject*>& stepped;
  };

  std::vector<btCollisionObject*> stepped_;  // by place in the world's array
};

}  // namespace physics_detail

struct PhysicsWorld::Impl {
  using Proxy = physics_detail::Proxy;
  using Body = physics_detail::Body;
  using PairKey = physics_detail::PairKey;
  using SweepCallback = physics_detail::SweepCallback;

  explicit Impl(Runtime& r);
  ~Impl();

  Runtime& rt;
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<physics_detail::DynamicsWorld> world;
  // A world with no objects: the one-to-one tests of queries and trigger overlaps go through its
  // dispatcher, one collider's shape against another's where the colliders were last placed.
  std::unique_ptr<btDefaultCollisionConfiguration> qconfig;
  std::unique_ptr<btCollisionDispatcher> qdispatcher;
  std::unique_ptr<btDbvtBroadphase> qbroadphase;
  std::unique_ptr<btCollisionWorld> qworld;
  // The trigger broadphase: triggers and the colliders of bodies and characters, paired when the
  // trigger rule tracks them. Static solid colliders are found through the dynamics world's.
  physics_detail::TrackedPairs trackedPairs;
  std::unique_ptr<btDbvtBroadphase> nearPhase;
  btAlignedObjectArray<btPersistentManifold*> manifolds;
  std::uint64_t serials = 0;

  std::vector<std::unique_ptr<Proxy>> proxies;
  std::vector<std::uint32_t> freeProxies;  // a min-heap: the lowest free id is reused first
  std::size_t proxyCount = 0;
  std::vector<std::unique_ptr<Body>> bodies;
  std::size_t bodyCount = 0;
  bool dirty = false;
  std::vector<std::uint32_t> dirtyIds, placing;  // colliders marked since the last sync, perhaps twice or gone
  float lastDt = 0.02f;
  Vec3 gravity{0.0f, -9.81f, 0.0f};

  // Query trees: rays, sweeps and overlaps find solid colliders here instead of in the dynamics
  // world's broadphase, whose static tree grows deep as the world grows and whose shape (it decides
  // the order of the solve's pairs) is left alone. Settled static colliders sit in a packed tree,
  // built again when many have come, moved or gone, and static newcomers in a small tree beside it;
  // bodies and characters in one whose entries are grown so that most steps leave them as they
  // are. Entries stand for dynamics-world entries.
  physics_detail::PackedTree settledStatics;
  btDbvt newStatics;
  btDbvt moverTree;
  std::size_t staticChanges = 0;  // since the packed tree was built
  std::vector<physics_detail::PackedTree::Entry> packing;
  bool moversStale = false;       // the broadphase bounds of some body or character may have changed
  btAlignedObjectArray<const btDbvtNode*> rayStack;
  btNodeStack boxStack;
  std::vector<btDbvtNode*> staleMovers;
  void enterWorld(Body& b, int group, int mask);
  void leaveWorld(Body& b);
  void addQueryLeaf(Proxy& p);
  void dropQueryLeaf(Proxy& p);
  void moveStatic(Proxy& p);
  void prepareQueries();
  template <class F>
  void forEachSolidOnRay(const physics_detail::RayWalk& ray, const btVector3& lo, const btVector3& hi, F&& f);
  template <class F>
  void forEachSolidInBox(const btVector3& lo, const btVector3& hi, bool movers, F&& f);

  std::vector<Proxy*> rayCandidates;  // kept between queries, so a ground check allocates nothing
  std::vector<Proxy*> triggerCandidates;
  std::vector<std::uint32_t> movedProxies;  // of the step being pushed
  std::uint64_t shapeEditsSeen = 0;         // shapeFieldEdits when shapes were last compared
  std::uint32_t pass = 1;  // trigger passes so far, plus one
  bool moved(const Proxy& p) const { return p.movedAt == pass; }
  std::vector<std::uint32_t> movedIds;  // colliders moved before this pass, perhaps some twice or gone
  std::vector<std::uint32_t> movedTriggers;  // the triggers carried by bodies among them
  struct TriggerPair {
    PairKey key;
    std::uint32_t a, b;  // proxy ids, in key order
  };
  std::vector<TriggerPair> overlaps;  // trigger pairs overlapping after the last step, by key
  std::vector<TriggerPair> triggerNow;
  std::vector<TriggerPair> triggerMerged;
  std::vector<PairKey> touching;  // solid pairs touching after the last step
  // Kept between steps, so a step with nothing new allocates nothing.
  std::vector<PairKey> enters, exits, contactNow, contactNear, stillTouching, touchingNext;
  std::vector<std::pair<PairKey, Vec3>> collisions;
  struct Contact {
    PairKey key;
    std::uint32_t order;  // as found: the first of a pair's contacts gives its velocity
    Vec3 velocity;
  };
  std::vector<Contact> freshContacts;
  std::vector<Handle> deliverHandles;
  PhysicsWorld::StepCosts costs;

  // The world and its step (PhysicsWorld.cpp).
  void step(float dt);
  void pullBodies();

  // Records and placements (PhysicsBodies.cpp).
  Proxy* proxy(const Collider& c) const {
    return c.proxy_ && c.proxy_ < proxies.size() ? proxies[c.proxy_].get() : nullptr;
  }
  void markDirty(Proxy& p) {
    p.dirty = true;
    dirty = true;
    dirtyIds.push_back(p.id);
  }
  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  void addBody(Rigidbody& rb);
  void removeBody(Rigidbody& rb);
  template <class F>
  void forEachProxyBelow(const SceneObject& o, F&& f);
  void markSubtree(const SceneObject& o);
  btTransform worldTransformOf(const Proxy& p) const {
    const SceneObject& o = *p.object;
    const Quat r = o.rotation();
    const Vec3 centre = o.position() + r * (p.collider->center.get() * o.lossyScale());
    using physics_detail::toBt;
    return btTransform(p.isCharacter ? btQuaternion::getIdentity() : toBt(r), toBt(centre));
  }
  void noteMoved(Proxy& p) {
    if (p.movedAt == pass) return;
    p.movedAt = pass;
    movedIds.push_back(p.id);
    if (p.trigger && p.mobile()) movedTriggers.push_back(p.id);
  }
  // Where queries and trigger tests see the collider from now on.
  void setSnapshot(Proxy& p, const btTransform& t) {
    p.query->setWorldTransform(t);
    p.placed = t;
    noteMoved(p);
  }
  void refreshBounds(Proxy& p);
  void unplace(Proxy& p);
  void place(Proxy& p);
  void applySettings(Body& b, float dt);
  bool settingsChanged(const Body& b, float dt) const;
  void rebuildBody(Body& b);
  void sync();
  void pushPlacements();

  // Trigger pairs and collision contacts (PhysicsTriggers.cpp).
  bool penetrationIn(btCollisionAlgorithm& algorithm);
  bool penetrating(const Proxy& x, const Proxy& y);
  void addPair(std::vector<TriggerPair>& now, const Proxy& m, const Proxy& c);
  bool penetrating(btBroadphasePair& pair, const Proxy& a, const Proxy& b);
  void collectTriggers(std::vector<PairKey>& enters, std::vector<PairKey>& exits);
  Proxy* proxyInDynamics(const btCollisionObject* o, int childIndex) const;
  void collectCollisions(std::vector<std::pair<PairKey, Vec3>>& enters);
  Collider* liveCollider(std::uint64_t packed) const;
  // The collider's object, and the object of the body carrying it when that is another one.
  struct Recipients {
    SceneObject* objects[2];
    std::size_t count;
    SceneObject* const* begin() const { return objects; }
    SceneObject* const* end() const { return objects + count; }
  };
  Recipients recipients(const Collider& c) const;
  template <class F>
  void deliver(const Recipients& objects, bool disabledToo, const char* name, F&& call);
  void deliverTrigger(const PairKey& k, bool enter);
  void deliverCollision(const PairKey& k, Vec3 relative);

  // The character's move (PhysicsCharacter.cpp).
  struct SweepResult {
    bool hit = false;
    btScalar fraction = 1;
    btVector3 normal{0, 1, 0};
  };
  SweepResult sweep(const Proxy& self, const btVector3& from, const btVector3& to);
  btVector3 depenetrate(Proxy& self, btVector3 pos);
  int moveCharacter(CharacterController& cc, Vec3 displacement, bool& grounded, Vec3& moved);

  // Queries (PhysicsQueries.cpp).
  void sweepNearest(const btConvexShape* shape, const btTransform& from, const btTransform& to, SweepCallback& cb);
  // Every collider (triggers when asked) the probe's shape touches, tested collider by collider.
  template <class Callback>
  void contactsWith(btCollisionObject& probe, bool triggers, Callback& cb) {
    btVector3 lo, hi;
    probe.getCollisionShape()->getAabb(probe.getWorldTransform(), lo, hi);
    std::vector<Proxy*>& found = rayCandidates;
    found.clear();
    forEachSolidInBox(lo, hi, true, [&found](Proxy* p) { found.push_back(p); });
    physics_detail::GatherTriggers triggersToo(found);
    if (triggers) nearPhase->aabbTest(lo, hi, triggersToo);
    physics_detail::sortCandidates(found);
    for (Proxy* p : found)
      if (cb.accepts(p)) qworld->contactPairTest(&probe, p->query.get(), cb);
  }
  bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, bool hitTriggers,
               const SceneObject* ignore);
  bool sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, RaycastHit& hit, bool hitTriggers,
                  const SceneObject* ignore);
  std::vector<Collider*> overlapSphere(Vec3 centre, float radius, bool hitTriggers);
};

// Both query trees hold dynamics-world entries with bounds that take in the broadphase's own; each
// entry is then tested against the broadphase's bounds, so a query finds exactly what it would find
// in the broadphase itself.
// The query trees hold dynamics-world entries with bounds that take in the broadphase's own; each
// entry is then tested against the broadphase's bounds, so a query finds exactly what it would find
// in the broadphase itself.
template <class F>
void PhysicsWorld::Impl::forEachSolidOnRay(const physics_detail::RayWalk& ray, const btVector3& lo, const btVector3& hi,
                                           F&& f) {
  prepareQueries();
  const auto visit = [&](const void* data) {
    const auto* o = static_cast<const btCollisionObject*>(data);
    if (ray.crosses(physics_detail::heldBounds(*o), lo, hi))
      physics_detail::forEachCollider(o->getBroadphaseHandle(), f);
  };
  settledStatics.walk([&](const btDbvtVolume& v) { return ray.crosses(v, lo, hi); }, visit);
  physics_detail::LeafVisitor leaves(visit);
  auto* signs = const_cast<unsigned*>(ray.signs);
  for (const btDbvt* tree : {&newStatics, &moverTree})
    tree->rayTestInternal(tree->m_root, ray.from, ray.to, ray.inverse, signs, ray.lambdaMax, lo, hi, rayStack, leaves);
}

template <class F>
void PhysicsWorld::Impl::forEachSolidInBox(const btVector3& lo, const btVector3& hi, bool movers, F&& f) {
  prepareQueries();
  const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
  const auto visit = [&](const void* data) {
    const auto* o = static_cast<const btCollisionObject*>(data);
    if (Intersect(physics_detail::heldBounds(*o), box))
      physics_detail::forEachCollider(o->getBroadphaseHandle(), f);
  };
  settledStatics.walk([&](const btDbvtVolume& v) { return Intersect(v, box); }, visit);
  physics_detail::LeafVisitor leaves(visit);
  newStatics.collideTVNoStackAlloc(newStatics.m_root, box, boxStack, leaves);
  if (movers) moverTree.collideTVNoStackAlloc(moverTree.m_root, box, boxStack, leaves);
}

}  // namespace eng
