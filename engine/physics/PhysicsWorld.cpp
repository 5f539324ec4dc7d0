#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <iterator>

#include "engine/core/Runtime.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/ShapeRays.h"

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

// A contact this close counts as touching for collision reports; the pair stays touching until
// the contact is gone altogether, so resting bodies do not report again and again.
constexpr btScalar kTouchDistance = 0.005f;

struct PairKey {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  friend auto operator<=>(const PairKey&, const PairKey&) = default;
};

PairKey keyOf(const Proxy& x, const Proxy& y) {
  const auto p = x.handle.packed();
  const auto q = y.handle.packed();
  return p < q ? PairKey{p, q} : PairKey{q, p};
}

bool sameOwner(const Proxy& a, const Proxy& b) {
  if (a.body || b.body) return a.body == b.body;
  return a.object == b.object;
}

// The trigger rule: a trigger and any other collider, one of them carried by a body or a character.
bool tracked(const Proxy& a, const Proxy& b) {
  return (a.trigger || b.trigger) && (a.mobile() || b.mobile()) && !sameOwner(a, b);
}

Proxy* proxyOf(const btCollisionObject* o) { return o ? static_cast<Proxy*>(o->getUserPointer()) : nullptr; }

// The colliders an entry of the dynamics world's broadphase stands for: itself, or a body's solid ones.
template <class F>
void forEachCollider(const btBroadphaseProxy* bp, F&& f) {
  const auto* o = static_cast<const btCollisionObject*>(bp->m_clientObject);
  if (o->getInternalType() == btCollisionObject::CO_RIGID_BODY) {
    if (const auto* b = static_cast<const Body*>(o->getUserPointer()))
      for (Proxy* p : b->children) f(p);
  } else if (Proxy* p = proxyOf(o)) {
    f(p);
  }
}

// Solid colliders whose bounds meet a box, from the dynamics world's broadphase.
struct Gather : btBroadphaseAabbCallback {
  explicit Gather(std::vector<Proxy*>& out) : out(out) {}
  bool process(const btBroadphaseProxy* bp) override {
    forEachCollider(bp, [this](Proxy* p) { out.push_back(p); });
    return true;
  }
  std::vector<Proxy*>& out;
};

// The trigger broadphase holds triggers and the colliders of bodies and characters; its entries
// stand for the world's records themselves.
Proxy& recordOf(const btBroadphaseProxy* bp) { return *static_cast<Proxy*>(bp->m_clientObject); }

// Pairs in the trigger broadphase are the tracked ones only.
struct TrackedPairs : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    return tracked(recordOf(p0), recordOf(p1));
  }
};

// Triggers whose (grown) bounds meet a box or a ray, from the trigger broadphase.
struct GatherTriggers : btBroadphaseRayCallback {
  explicit GatherTriggers(std::vector<Proxy*>& out) : out(out) {}
  GatherTriggers(std::vector<Proxy*>& out, const btVector3& from, const btVector3& to) : out(out) {
    const btVector3 along = to - from;
    const btVector3 dir = along.normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = dir.dot(along);
  }
  bool process(const btBroadphaseProxy* bp) override {
    if (Proxy& p = recordOf(bp); p.trigger) out.push_back(&p);
    return true;
  }
  std::vector<Proxy*>& out;
};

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

// In handle order, once each: equally good answers then do not hang on the shape of the trees.
void sortCandidates(std::vector<Proxy*>& v) {
  std::sort(v.begin(), v.end(), [](const Proxy* x, const Proxy* y) { return x->handle.packed() < y->handle.packed(); });
  v.erase(std::unique(v.begin(), v.end()), v.end());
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

bool acceptsQuery(const Proxy* p, bool hitTriggers) { return p && (hitTriggers || !p->trigger); }

bool ignored(const Proxy* p, const SceneObject* ignore) {
  return ignore && (p->object == ignore || p->object->isDescendantOf(*ignore));
}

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

// The deepest penetration of a character's capsule into solid colliders.
struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
  explicit PenetrationCallback(const Proxy* self) : self(self) {}
  bool accepts(const Proxy* p) const {
    return !p->trigger && p != self && p->object != self->object && !p->object->isDescendantOf(*self->object);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    const btScalar d = cp.getDistance();
    if (d >= btScalar(-1e-4)) return 0;
    btVector3 n = cp.m_normalWorldOnB;
    if (w0->getCollisionObject() != self->query.get()) n = -n;
    if (-d > deepest) {
      deepest = -d;
      push = n * -d;
    }
    return 0;
  }
  const Proxy* self;
  btScalar deepest = 0;
  btVector3 push{0, 0, 0};
};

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

// Each step refreshes the broadphase bounds of everything that may have moved. Static colliders,
// characters and kinematic bodies only move when this world places them, and it sets their bounds
// then, so the step leaves them alone once it has set them the first time (an entry is made without
// the contact margin). `userIndex2` says the bounds held are current.
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  static void boundsChanged(btCollisionObject& o) { o.setUserIndex2(0); }

  void updateAabbs() override {
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
      btCollisionObject* o = m_collisionObjects[i];
      if (!m_forceUpdateAllAabbs && !o->isActive()) continue;
      if (o->getUserIndex2() == 1) continue;
      updateSingleAabb(o);
      if (o->isStaticOrKinematicObject()) o->setUserIndex2(1);
    }
  }
};

}  // namespace

struct PhysicsWorld::Impl {
  explicit Impl(Runtime& r) : rt(r) {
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

  ~Impl() {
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

  Runtime& rt;
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<DynamicsWorld> world;
  // A world with no objects: the one-to-one tests of queries and trigger overlaps go through its
  // dispatcher, one collider's shape against another's where the colliders were last placed.
  std::unique_ptr<btDefaultCollisionConfiguration> qconfig;
  std::unique_ptr<btCollisionDispatcher> qdispatcher;
  std::unique_ptr<btDbvtBroadphase> qbroadphase;
  std::unique_ptr<btCollisionWorld> qworld;
  // The trigger broadphase: triggers and the colliders of bodies and characters, paired when the
  // trigger rule tracks them. Static solid colliders are found through the dynamics world's.
  TrackedPairs trackedPairs;
  std::unique_ptr<btDbvtBroadphase> nearPhase;
  btAlignedObjectArray<btPersistentManifold*> manifolds;
  std::uint64_t serials = 0;

  std::vector<std::unique_ptr<Proxy>> proxies;
  std::vector<std::uint32_t> freeProxies;  // a min-heap: the lowest free id is reused first
  std::size_t proxyCount = 0;
  std::vector<std::unique_ptr<Body>> bodies;
  std::size_t bodyCount = 0;
  bool dirty = false;
  float lastDt = 0.02f;
  Vec3 gravity{0.0f, -9.81f, 0.0f};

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

  // ---------------------------------------------------------------------------------------------
  // Records

  Proxy* proxy(const Collider& c) const {
    return c.proxy_ && c.proxy_ < proxies.size() ? proxies[c.proxy_].get() : nullptr;
  }

  void markDirty(Proxy& p) {
    p.dirty = true;
    dirty = true;
  }

  void addCollider(Collider& c) {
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
    ++proxyCount;
  }

  void removeCollider(Collider& c) {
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

  void addBody(Rigidbody& rb) {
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

  void removeBody(Rigidbody& rb) {
    Body* b = rb.body_;
    if (!b) return;
    if (b->inWorld) world->removeRigidBody(b->body.get());
    b->inWorld = false;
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
  void forEachProxyBelow(const SceneObject& o, F&& f) {
    if (o.placementWatched())
      for (Component* c : o.components())
        if (auto* col = dynamic_cast<Collider*>(c))
          if (Proxy* p = proxy(*col)) f(*p);
    for (const SceneObject* ch : o.children())
      if (ch->watchedBelow()) forEachProxyBelow(*ch, f);
  }

  // Colliders below an object, whose carrying body may have changed.
  void markSubtree(const SceneObject& o) {
    forEachProxyBelow(o, [this](Proxy& p) { markDirty(p); });
  }

  // ---------------------------------------------------------------------------------------------
  // Placement

  btTransform worldTransformOf(const Proxy& p) const {
    const SceneObject& o = *p.object;
    const Quat r = o.rotation();
    const Vec3 centre = o.position() + r * (p.collider->center.get() * o.lossyScale());
    return btTransform(p.isCharacter ? btQuaternion::getIdentity() : toBt(r), toBt(centre));
  }

  static btTransform bodyTransformOf(const Body& b) {
    return btTransform(toBt(b.object->rotation()), toBt(b.object->position()));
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

  // The shape's bounds where it now is, from the record alone; its trigger broadphase entry
  // follows when they leave it.
  void refreshBounds(Proxy& p) {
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

  void unplace(Proxy& p) {
    if (p.near) {
      nearPhase->destroyProxy(p.near, qdispatcher.get());
      p.near = nullptr;
    }
    if (p.solid && p.solid->getBroadphaseHandle()) world->removeCollisionObject(p.solid.get());
    if (Body* b = p.body) {
      std::erase(b->attached, &p);
      if (p.placement == Placement::Compound) {
        if (b->inWorld) {
          world->removeRigidBody(b->body.get());
          b->inWorld = false;
        }
        std::erase(b->children, &p);
        b->rebuild = true;
        dirty = true;
      }
    }
    p.body = nullptr;
    p.placement = Placement::None;
  }

  void place(Proxy& p) {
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
        if (body->inWorld) {
          world->removeRigidBody(body->body.get());
          body->inWorld = false;
        }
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
    }
    p.stamp = p.object->placementStamp();
  }

  void applySettings(Body& b, float dt) {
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

  bool settingsChanged(const Body& b, float dt) const {
    const Rigidbody& rb = *b.rb;
    return rb.mass != b.mass || rb.useGravity != b.useGravity || gravity != b.gravity || rb.drag != b.drag ||
           rb.angularDrag != b.angularDrag || dt != b.dampingDt || rb.constraints != b.constraints;
  }

  void rebuildBody(Body& b) {
    if (b.inWorld) {
      world->removeRigidBody(b.body.get());
      b.inWorld = false;
    }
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
    world->addRigidBody(b.body.get(), group, mask);
    b.inWorld = true;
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
  void sync() {
    if (!dirty) return;
    dirty = false;
    for (std::size_t i = 1; i < proxies.size(); ++i)
      if (proxies[i] && proxies[i]->dirty) place(*proxies[i]);
    for (auto& b : bodies)
      if (b && b->rebuild) rebuildBody(*b);
  }

  // ---------------------------------------------------------------------------------------------
  // The step

  void step(float dt) {
    lastDt = dt;
    // Moves asked for through the body go through its object, like any other placement change.
    for (auto& b : bodies) {
      if (!b) continue;
      Rigidbody& rb = *b->rb;
      if (rb.hasMovePosition_) b->object->setPosition(rb.movePosition_);
      if (rb.hasMoveRotation_) b->object->setRotation(rb.moveRotation_);
      if (rb.hasMovePosition_ || rb.hasMoveRotation_) b->sweptMove = true;
      rb.hasMovePosition_ = rb.hasMoveRotation_ = false;
      if (rb.isKinematic != b->kinematic) {
        b->rebuild = true;
        dirty = true;
      } else if (b->inWorld && settingsChanged(*b, dt)) {
        applySettings(*b, dt);
      }
    }
    pushPlacements();
    sync();

    for (auto& b : bodies) {
      if (!b || !b->inWorld) continue;
      b->prePosition = b->body->getWorldTransform().getOrigin();
      b->preRotation = b->body->getWorldTransform().getRotation();
      b->preVelocity = toVec(b->body->getLinearVelocity());
    }
    const auto solveStart = std::chrono::steady_clock::now();
    world->stepSimulation(dt, 0, dt);
    const auto solveEnd = std::chrono::steady_clock::now();
    pullBodies();

    const auto triggersStart = std::chrono::steady_clock::now();
    collectTriggers(enters, exits);
    const auto triggersEnd = std::chrono::steady_clock::now();
    collectCollisions(collisions);
    costs.solveSeconds += std::chrono::duration<double>(solveEnd - solveStart).count();
    costs.triggerSeconds += std::chrono::duration<double>(triggersEnd - triggersStart).count();

    for (const PairKey& k : exits) deliverTrigger(k, false);
    for (const PairKey& k : enters) deliverTrigger(k, true);
    for (const auto& [k, v] : collisions) deliverCollision(k, v);
  }

  // Whether the collider's shape fields are still what it was placed with.
  static bool samePlacedShape(const Proxy& p) {
    const Collider& c = *p.collider;
    return c.shape() == p.desc && c.center.get() == p.center && (c.isTrigger && !p.isCharacter) == p.trigger;
  }

  void pushPlacements() {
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

  void pullBodies() {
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
      b.stamp = b.object->placementStamp();
      for (Proxy* p : b.attached) {
        setSnapshot(*p, worldTransformOf(*p));
        p->stamp = p->object->placementStamp();
      }
    }
  }

  // ---------------------------------------------------------------------------------------------
  // Reports

  // Whether a test just run found the shapes inside each other.
  bool penetrationIn(btCollisionAlgorithm& algorithm) {
    manifolds.resize(0);
    algorithm.getAllContactManifolds(manifolds);
    for (int i = 0; i < manifolds.size(); ++i)
      for (int j = 0; j < manifolds[i]->getNumContacts(); ++j)
        if (manifolds[i]->getContactPoint(j).getDistance() < 0) return true;
    return false;
  }

  // Whether two colliders' shapes overlap where they were last placed. The older goes first, and
  // the test starts afresh, so the answer does not hang on what was tested before.
  bool penetrating(const Proxy& x, const Proxy& y) {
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

  void addPair(std::vector<TriggerPair>& now, const Proxy& m, const Proxy& c) {
    const PairKey k = keyOf(m, c);
    const bool mFirst = m.handle.packed() == k.a;
    now.push_back(TriggerPair{k, mFirst ? m.id : c.id, mFirst ? c.id : m.id});
  }

  // The same test for a pair of the trigger broadphase, whose test stays with the pair; the manifold
  // is emptied first, so only contacts of now count.
  bool penetrating(btBroadphasePair& pair, const Proxy& a, const Proxy& b) {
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
  void collectTriggers(std::vector<PairKey>& enters, std::vector<PairKey>& exits) {
    enters.clear();
    exits.clear();
    std::vector<TriggerPair>& now = triggerNow;
    now.clear();
    for (const TriggerPair& o : overlaps)
      if (!moved(*proxies[o.a]) && !moved(*proxies[o.b])) now.push_back(o);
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
      Gather gather(found);
      broadphase->aabbTest(m->boundsMin, m->boundsMax, gather);
      for (const Proxy* c : found)
        if (c->placement == Placement::Static && boundsMeet(*m, *c) && tracked(*m, *c) && penetrating(*m, *c))
          addPair(now, *m, *c);
    }
    ++pass;
    movedIds.clear();
    movedTriggers.clear();
    const auto byKey = [](const TriggerPair& x, const TriggerPair& y) { return x.key < y.key; };
    std::sort(now.begin(), now.end(), byKey);
    now.erase(std::unique(now.begin(), now.end(), [](const TriggerPair& x, const TriggerPair& y) { return x.key == y.key; }),
              now.end());
    std::size_t i = 0, j = 0;
    while (i < now.size() || j < overlaps.size()) {
      if (j == overlaps.size() || (i < now.size() && now[i].key < overlaps[j].key)) enters.push_back(now[i++].key);
      else if (i == now.size() || overlaps[j].key < now[i].key) exits.push_back(overlaps[j++].key);
      else ++i, ++j;
    }
    overlaps.swap(now);
  }

  Proxy* proxyInDynamics(const btCollisionObject* o, int childIndex) const {
    if (o->getInternalType() != btCollisionObject::CO_RIGID_BODY) return proxyOf(o);
    const Body* b = static_cast<const Body*>(o->getUserPointer());
    if (!b) return nullptr;
    if (childIndex >= 0 && std::size_t(childIndex) < b->children.size()) return b->children[std::size_t(childIndex)];
    return b->children.size() == 1 ? b->children[0] : nullptr;
  }

  static Vec3 velocityOf(const Proxy& p) { return p.body ? p.body->preVelocity : Vec3(0.0f); }

  void collectCollisions(std::vector<std::pair<PairKey, Vec3>>& enters) {
    enters.clear();
    std::vector<PairKey>& now = contactNow;
    std::vector<PairKey>& near = contactNear;
    std::vector<Contact>& fresh = freshContacts;
    now.clear();
    near.clear();
    fresh.clear();
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
      const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
      for (int j = 0; j < m->getNumContacts(); ++j) {
        const btManifoldPoint& pt = m->getContactPoint(j);
        const Proxy* a = proxyInDynamics(m->getBody0(), pt.m_index0);
        const Proxy* b = proxyInDynamics(m->getBody1(), pt.m_index1);
        if (!a || !b || a == b) continue;
        const PairKey k = keyOf(*a, *b);
        near.push_back(k);
        if (pt.getDistance() <= kTouchDistance) {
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

  Collider* liveCollider(std::uint64_t packed) const {
    auto* c = dynamic_cast<Collider*>(rt.component(Handle::unpack(packed)));
    return c && proxy(*c) ? c : nullptr;
  }

  // The collider's object, and the object of the body carrying it when that is another one.
  struct Recipients {
    SceneObject* objects[2];
    std::size_t count;
    SceneObject* const* begin() const { return objects; }
    SceneObject* const* end() const { return objects + count; }
  };
  Recipients recipients(const Collider& c) const {
    Recipients out{{&c.object(), nullptr}, 1};
    if (const Proxy* p = proxy(c); p && p->body && p->body->object != &c.object()) out.objects[out.count++] = p->body->object;
    return out;
  }

  template <class F>
  void deliver(const Recipients& objects, bool disabledToo, const char* name, F&& call) {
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

  void deliverTrigger(const PairKey& k, bool enter) {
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

  void deliverCollision(const PairKey& k, Vec3 relative) {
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

  // ---------------------------------------------------------------------------------------------
  // Character moves

  struct SweepResult {
    bool hit = false;
    btScalar fraction = 1;
    btVector3 normal{0, 1, 0};
  };

  SweepResult sweep(const Proxy& self, const btVector3& from, const btVector3& to) {
    SweepResult r;
    if ((to - from).length2() < btScalar(1e-12)) return r;
    SweepCallback cb(from, to, &self, false);
    sweepNearest(static_cast<const btConvexShape*>(self.shape.get()), btTransform(btQuaternion::getIdentity(), from),
                 btTransform(btQuaternion::getIdentity(), to), cb);
    if (!cb.hasHit()) return r;
    r.hit = true;
    r.fraction = cb.m_closestHitFraction;
    r.normal = cb.m_hitNormalWorld.length2() > 0 ? cb.m_hitNormalWorld.normalized() : btVector3(0, 1, 0);
    return r;
  }

  // Pushes the capsule out of whatever it was left inside (something moved into it, or a script
  // placed it there).
  btVector3 depenetrate(Proxy& self, btVector3 pos) {
    for (int i = 0; i < 4; ++i) {
      self.query->setWorldTransform(btTransform(btQuaternion::getIdentity(), pos));
      PenetrationCallback cb(&self);
      contactsWith(*self.query, false, cb);
      if (cb.deepest <= 0) break;
      pos += cb.push;
    }
    return pos;
  }

  int moveCharacter(CharacterController& cc, Vec3 displacement, bool& grounded, Vec3& moved) {
    sync();
    Proxy* p = proxy(cc);
    grounded = false;
    moved = Vec3(0.0f);
    if (!p || !p->query) return CharacterController::None;
    if (!(glm::all(glm::equal(displacement, displacement)))) return CharacterController::None;  // NaN

    SceneObject& o = cc.object();
    const Vec3 startObject = o.position();
    const btTransform t0 = worldTransformOf(*p);
    const btVector3 offset = t0.getOrigin() - toBt(startObject);
    const auto* capsule = static_cast<const btCapsuleShape*>(p->shape.get());
    const btScalar radius = capsule->getRadius();
    const btScalar skin = std::clamp(btScalar(cc.skinWidth), btScalar(0.001), btScalar(0.5) * radius);
    const btScalar cosLimit = std::cos(glm::radians(std::clamp(cc.slopeLimit, 0.0f, 90.0f)));
    const btScalar stepOffset =
        std::clamp(btScalar(cc.stepOffset), btScalar(0), 2 * (capsule->getHalfHeight() + radius));
    const btVector3 up(0, 1, 0);
    int flags = CharacterController::None;

    btVector3 pos = depenetrate(*p, t0.getOrigin());
    const btVector3 horizontal(displacement.x, 0, displacement.z);
    const btScalar vertical = displacement.y;

    // Up: the upward part of the move, plus the step height when walking on the ground.
    const btScalar stepUp = cc.isGrounded() && horizontal.length2() > btScalar(1e-10) ? stepOffset : btScalar(0);
    const btScalar rise = std::max(vertical, btScalar(0)) + stepUp;
    btScalar risen = rise;
    if (rise > 0) {
      const SweepResult r = sweep(*p, pos, pos + up * rise);
      if (r.hit) {
        risen = std::max(btScalar(0), r.fraction * rise - skin);
        if (vertical > 0 && risen < vertical) flags |= CharacterController::Above;
      }
      pos += up * risen;
    }
    const btScalar stepped = std::max(btScalar(0), risen - std::max(vertical, btScalar(0)));

    // Across: slide along what is in the way.
    btVector3 remaining = horizontal;
    for (int i = 0; i < 4 && remaining.length2() > btScalar(1e-10); ++i) {
      const SweepResult r = sweep(*p, pos, pos + remaining);
      if (!r.hit) {
        pos += remaining;
        break;
      }
      const btScalar length = remaining.length();
      const btVector3 dir = remaining / length;
      const btScalar go = std::max(btScalar(0), r.fraction * length - skin);
      pos += dir * go;
      remaining = dir * (length - go);
      const btVector3 n = r.normal;
      if (n.y() < -cosLimit) flags |= CharacterController::Above;
      else if (n.y() <= cosLimit) flags |= CharacterController::Sides;
      remaining -= n * remaining.dot(n);
      // Walls and steep slopes are not climbed by sliding along them.
      if (n.y() <= cosLimit) remaining.setY(std::min(remaining.y(), btScalar(0)));
    }

    // Down: undo the step, fall by the downward part, and look for ground just below.
    const btScalar drop = stepped + std::max(-vertical, btScalar(0));
    const btScalar probe = vertical <= 0 ? skin + btScalar(0.01) : btScalar(0);
    if (drop + probe > 0) {
      const btScalar reach = drop + probe;
      const SweepResult r = sweep(*p, pos, pos - up * reach);
      if (!r.hit) {
        pos -= up * drop;
      } else {
        const btScalar go = std::clamp(r.fraction * reach - skin, btScalar(0), drop);
        pos -= up * go;
        if (r.normal.y() > cosLimit) {
          flags |= CharacterController::Below;
        } else {
          // Too steep to stand on: slide down along it.
          flags |= CharacterController::Sides;
          btVector3 slide = -up * (drop - go);
          slide -= r.normal * slide.dot(r.normal);
          const btScalar length = slide.length();
          if (length > btScalar(1e-6)) {
            const SweepResult s = sweep(*p, pos, pos + slide);
            const btScalar along = s.hit ? std::max(btScalar(0), s.fraction * length - skin) : length;
            pos += slide / length * along;
          }
        }
      }
    }

    const Vec3 endObject = toVec(pos - offset);
    o.setPosition(endObject);
    const btTransform t = worldTransformOf(*p);
    setSnapshot(*p, t);
    if (p->solid && p->solid->getBroadphaseHandle()) {
      p->solid->setWorldTransform(t);
      world->updateSingleAabb(p->solid.get());
    }
    p->stamp = o.placementStamp();

    const float dt = rt.time().deltaTime();
    moved = dt > 0 ? (endObject - startObject) / dt : Vec3(0.0f);
    grounded = (flags & CharacterController::Below) != 0;
    return flags;
  }

  // ---------------------------------------------------------------------------------------------
  // Queries

  // The nearest hit of a convex shape swept from `from` to `to`, tested collider by collider.
  void sweepNearest(const btConvexShape* shape, const btTransform& from, const btTransform& to, SweepCallback& cb) {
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

  // Every collider (triggers when asked) the probe's shape touches, tested collider by collider.
  template <class Callback>
  void contactsWith(btCollisionObject& probe, bool triggers, Callback& cb) {
    btVector3 lo, hi;
    probe.getCollisionShape()->getAabb(probe.getWorldTransform(), lo, hi);
    std::vector<Proxy*>& found = rayCandidates;
    found.clear();
    Gather gather(found);
    broadphase->aabbTest(lo, hi, gather);
    GatherTriggers triggersToo(found);
    if (triggers) nearPhase->aabbTest(lo, hi, triggersToo);
    sortCandidates(found);
    for (Proxy* p : found)
      if (cb.accepts(p)) qworld->contactPairTest(&probe, p->query.get(), cb);
  }

  template <class Result>
  static void fillHit(RaycastHit& hit, const Proxy& p, const Result& cb, float dist, const btVector3& point,
                      const btVector3& normal) {
    hit.collider = p.collider;
    hit.point = toVec(point);
    hit.normal = toVec(normal.length2() > 0 ? normal.normalized() : normal);
    hit.distance = float(cb.m_closestHitFraction) * dist;
  }

  bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, bool hitTriggers,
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

  bool sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, RaycastHit& hit, bool hitTriggers,
                  const SceneObject* ignore) {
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

  std::vector<Collider*> overlapSphere(Vec3 centre, float radius, bool hitTriggers) {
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
};

// -----------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Runtime& runtime) : impl_(std::make_unique<Impl>(runtime)) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::of(Runtime& runtime) { return runtime.subsystem<PhysicsWorld>(); }

void PhysicsWorld::fixedStep(float dt) {
  impl_->gravity = gravity;
  impl_->step(dt);
}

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
const PhysicsWorld::StepCosts& PhysicsWorld::costs() const { return impl_->costs; }

void PhysicsWorld::addCollider(Collider& c) { impl_->addCollider(c); }
void PhysicsWorld::removeCollider(Collider& c) { impl_->removeCollider(c); }
void PhysicsWorld::addBody(Rigidbody& rb) { impl_->addBody(rb); }
void PhysicsWorld::removeBody(Rigidbody& rb) { impl_->removeBody(rb); }

int PhysicsWorld::moveCharacter(CharacterController& cc, Vec3 displacement, bool& grounded, Vec3& moved) {
  impl_->gravity = gravity;
  return impl_->moveCharacter(cc, displacement, grounded, moved);
}

}  // namespace eng
