// The character controller's move: out of whatever it was left inside, up by the step height,
// across with slides along what is in the way, then down onto the ground. Its capsule sweeps
// against every solid collider and is placed where the move ends.

#include "engine/physics/PhysicsWorldImpl.h"

#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/physics/CharacterController.h"

namespace eng {

using namespace physics_detail;

namespace {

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

}  // namespace

PhysicsWorld::Impl::SweepResult PhysicsWorld::Impl::sweep(const Proxy& self, const btVector3& from,
                                                           const btVector3& to) {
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
btVector3 PhysicsWorld::Impl::depenetrate(Proxy& self, btVector3 pos) {
  for (int i = 0; i < 4; ++i) {
    self.query->setWorldTransform(btTransform(btQuaternion::getIdentity(), pos));
    PenetrationCallback cb(&self);
    contactsWith(*self.query, false, cb);
    if (cb.deepest <= 0) break;
    pos += cb.push;
  }
  return pos;
}

int PhysicsWorld::Impl::moveCharacter(CharacterController& cc, Vec3 displacement, bool& grounded, Vec3& moved) {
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
    moversStale = true;
  }
  p->stamp = o.placementStamp();

  const float dt = rt.time().deltaTime();
  moved = dt > 0 ? (endObject - startObject) / dt : Vec3(0.0f);
  grounded = (flags & CharacterController::Below) != 0;
  return flags;
}

}  // namespace eng
