/*
 * Turns player input into a walking, jumping, crouching and swimming body. ThirdPersonUserControl
 * catches jump presses in update and, in the fixed step, hands a world-space vector to
 * ThirdPersonController::move(). There ground and water are probed first, because turning,
 * crouching, speed and jumping depend on the result; the animator is fed last, from the finished
 * state. The flag driven_ links move() to the controller's fixedUpdate, which does the probing
 * itself only when no move() came since its last run.
 */
#include "engine/kits/ThirdPersonController.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/kits/KitMath.h"
#include "engine/kits/KitPhysics.h"
#include "engine/math/Euler.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WaterVolume.h"

namespace eng {

namespace {
constexpr float kFeetLift = 0.1f;      // the ground ray starts this far above the feet
// Just after take-off the feet are still within reach of the ground ray; without this limit the
// character would count as grounded again and could jump a second time.
constexpr float kRisingSpeed = 0.5f;   // rising faster than this is airborne, whatever is below
constexpr float kWadeOutMargin = 0.25f;  // swimming stops this much shallower than it starts
constexpr float kSwimSettleRate = 2.0f;  // vertical speed toward the swimming depth per unit of depth off
}  // namespace

void ThirdPersonController::reflect(ClassBuilder<ThirdPersonController>& b) {
  b.field("m_MoveSpeedMultiplier", &ThirdPersonController::m_MoveSpeedMultiplier)
      .field("m_AnimSpeedMultiplier", &ThirdPersonController::m_AnimSpeedMultiplier)
      .field("moveSpeed", &ThirdPersonController::moveSpeed)
      .field("movingTurnSpeed", &ThirdPersonController::movingTurnSpeed)
      .field("stationaryTurnSpeed", &ThirdPersonController::stationaryTurnSpeed)
      .field("jumpPower", &ThirdPersonController::jumpPower)
      .field("gravityMultiplier", &ThirdPersonController::gravityMultiplier)
      .field("groundCheckDistance", &ThirdPersonController::groundCheckDistance)
      .field("crouchHeightFactor", &ThirdPersonController::crouchHeightFactor)
      .field("crouchSpeedFactor", &ThirdPersonController::crouchSpeedFactor)
      .field("swimSpeed", &ThirdPersonController::swimSpeed)
      .field("swimDepth", &ThirdPersonController::swimDepth)
      .field("buoyancy", &ThirdPersonController::buoyancy);
}

Rigidbody* ThirdPersonController::rigidbody() const { return object().getComponent<Rigidbody>().get(); }
CapsuleCollider* ThirdPersonController::capsule() const { return object().getComponent<CapsuleCollider>().get(); }

void ThirdPersonController::onStart() {
  if (CapsuleCollider* cap = capsule()) {
    standHeight_ = cap->height;
    standCenter_ = cap->center;
  }
  checkGround();
}

void ThirdPersonController::onDisable() {
  // Overlaps that end while the character is off send no leave; they enter anew when it is back.
  waters_.clear();
  swimming_ = false;
}

void ThirdPersonController::fixedUpdate() {
  // An undriven character still knows whether it stands on something, or swims.
  if (!driven_) {
    checkGround();
    updateSwimming();
    if (swimming_) {
      grounded_ = false;
      swim(rigidbody(), runtime().time().fixedDeltaTime());
    }
  }
  // Cleared at the end of the step, so the scheme works whichever of move() and this method runs
  // first.
  driven_ = false;
}

void ThirdPersonController::onTriggerEnter(Collider& other) { waters_.enter(other); }

void ThirdPersonController::onTriggerExit(Collider& other) { waters_.exit(other); }

bool ThirdPersonController::waterSurface(float& surfaceY) { return waters_.surface(surfaceY); }

void ThirdPersonController::updateSwimming() {
  float surface = 0.0f;
  const bool inWater = waterSurface(surface);
  const float depth = inWater ? surface - object().position().y : 0.0f;
  // Two thresholds keep the state from flickering at the edge: with swimDepth 1.2, a walker at
  // depth 1.1 keeps walking, while a swimmer at 1.1 swims on until the depth falls below 0.95.
  const bool now = swimming_ ? inWater && depth >= swimDepth - kWadeOutMargin : inWater && depth > swimDepth;
  if (now == swimming_) return;
  swimming_ = now;
  if (Animator* a = object().getComponent<Animator>().get()) setBoolParam(*a, "Swiming", swimming_);
}

// Below the surface: gravity is cancelled and the vertical speed eases toward the speed that brings
// the feet to `swimDepth`, changing by at most `buoyancy` per second.
void ThirdPersonController::swim(Rigidbody* rb, float dt) {
  if (!rb || rb->isKinematic) return;
  float surface = 0.0f;
  if (!waterSurface(surface)) return;
  const float off = (surface - object().position().y) - swimDepth;  // positive: too deep
  const float limit = std::max(swimSpeed, 0.5f);
  // Feet 1.7 deep with swimDepth 1.2 give off 0.5 and a target of 1.0 upward; with buoyancy 10 and
  // a 0.02 s step, v.y moves toward it by at most 0.2.
  const float target = std::clamp(off * kSwimSettleRate, -limit, limit);
  Vec3 v = rb->velocity();
  const float change = std::max(buoyancy, 0.0f) * dt;
  v.y += std::clamp(target - v.y, -change, change);
  rb->setVelocity(v);
  // The force is the body's weight reversed. A body without gravity must not get it, or it would
  // accelerate upward.
  if (rb->useGravity)
    if (PhysicsWorld* world = PhysicsWorld::of(runtime())) rb->addForce(-world->gravity * rb->mass);
}

void ThirdPersonController::checkGround() {
  // Airborne with an upright normal is the default, so the early returns below leave a usable
  // state.
  grounded_ = false;
  groundNormal_ = Vec3(0, 1, 0);
  PhysicsWorld* world = PhysicsWorld::of(runtime());
  if (!world) return;
  if (Rigidbody* rb = rigidbody(); rb && rb->velocity().y > kRisingSpeed) return;
  RaycastHit hit;
  const Vec3 origin = object().position() + Vec3(0, kFeetLift, 0);
  if (kit::raycastIgnoring(*world, object(), origin, Vec3(0, -1, 0), kFeetLift + groundCheckDistance, hit)) {
    grounded_ = true;
    groundNormal_ = hit.normal;
  }
}

void ThirdPersonController::move(Vec3 m, bool crouch, bool jump) {
  driven_ = true;
  if (!std::isfinite(m.x) || !std::isfinite(m.y) || !std::isfinite(m.z)) m = Vec3(0.0f);
  const float len = glm::length(m);
  if (len > 1.0f) m /= len;
  const float dt = runtime().time().fixedDeltaTime();

  checkGround();
  updateSwimming();
  // A bed within reach of the ground ray must not count: its slope would tilt the move vector, and
  // the animator would be told the swimmer is on the ground.
  if (swimming_) {
    grounded_ = false;
    groundNormal_ = Vec3(0, 1, 0);
    jump = false;
    crouch = false;
  }
  // Along the ground, in the character's own frame.
  const Vec3 along = m - groundNormal_ * glm::dot(m, groundNormal_);
  const Quat rot = object().rotation();
  const Vec3 local = glm::inverse(rot) * along;
  // The zero test matters because atan2 of 0 and -0 is pi, which would turn a character that has
  // no input.
  turn_ = (local.x == 0.0f && local.z == 0.0f) ? 0.0f : std::atan2(local.x, local.z);
  forward_ = local.z;

  // Blends the two rates by how far the move points ahead: with the defaults, forward_ 0 gives
  // 180, 0.5 gives 270 and 1 gives 360.
  const float turnSpeed = stationaryTurnSpeed + (movingTurnSpeed - stationaryTurnSpeed) * kit::clamp01(forward_);
  if (turn_ != 0.0f) object().setRotation(glm::normalize(kit::yawRotation(turn_ * turnSpeed * dt) * rot));

  // Must come before the gait is chosen, since it settles crouching_, and before a jump clears
  // grounded_.
  updateCrouch(crouch);

  float verticalSpeed = 0.0f;
  Rigidbody* rb = rigidbody();
  const float gait = swimming_ ? swimSpeed : moveSpeed * (crouching_ ? crouchSpeedFactor : 1.0f);
  // Only the forward part of the move counts: asked to go backward, the character turns on the
  // spot until its heading comes round.
  const float speed = std::max(forward_, 0.0f) * gait * m_MoveSpeedMultiplier;
  const Vec3 heading = kit::flatDir(object().forward());
  if (rb) {
    Vec3 v = rb->velocity();
    if (swimming_) {
      v.x = heading.x * speed;
      v.z = heading.z * speed;
      rb->setVelocity(v);
      // swim() reads the velocity back from the body and changes only its vertical part, so the
      // horizontal part has to be stored first; the re-read gives the animator the eased value.
      swim(rb, dt);
      v = rb->velocity();
    } else if (grounded_) {
      v.x = heading.x * speed;
      v.z = heading.z * speed;
      // crouching_ can outlast the key when headroom is missing, so both are tested and no jump
      // starts under a low ceiling.
      if (jump && !crouch && !crouching_) {
        v.y = jumpPower;
        grounded_ = false;
      }
      rb->setVelocity(v);
    } else if (rb->useGravity && !rb->isKinematic) {
      // Input does not change the horizontal velocity in the air. The world already applies
      // gravity once, so only the share above 1 is added: a multiplier of 2 gives double gravity
      // in all.
      if (PhysicsWorld* world = PhysicsWorld::of(runtime()))
        rb->addForce(world->gravity * (gravityMultiplier - 1.0f) * rb->mass);
    }
    verticalSpeed = v.y;
  } else {
    object().setPosition(object().position() + heading * speed * dt);
  }

  updateAnimator(verticalSpeed);
  if (!crouching_) ProgressStepCycle(glm::length(m));
}

void ThirdPersonController::updateCrouch(bool crouch) {
  CapsuleCollider* cap = capsule();
  if (grounded_ && crouch) {
    if (crouching_) return;
    crouching_ = true;
    if (cap) {
      standHeight_ = cap->height;
      standCenter_ = cap->center;
      cap->height = standHeight_ * crouchHeightFactor;
      // Scaling the centre with the height keeps the feet in place: at factor 0.5, a capsule 1.8
      // high centred at 0.9 becomes 0.9 high centred at 0.45, its bottom still at 0.
      cap->center = standCenter_ * crouchHeightFactor;
    }
    return;
  }
  if (!crouching_ || crouch) return;
  if (cap && blockedAbove(*cap)) return;  // no headroom: stay down
  crouching_ = false;
  if (cap) {
    cap->height = standHeight_;
    cap->center = standCenter_;
  }
}

bool ThirdPersonController::blockedAbove(const CapsuleCollider& cap) const {
  PhysicsWorld* world = PhysicsWorld::of(runtime());
  if (!world) return false;
  // A capsule crouched from 1.8 to 0.9 is probed from 0.9 up to 1.8, the space that standing up
  // would fill.
  const float top = cap.center.get().y + cap.height * 0.5f;
  const float standingTop = standCenter_.y + standHeight_ * 0.5f;
  if (standingTop <= top) return false;
  RaycastHit hit;
  const Vec3 origin = object().position() + Vec3(0, top, 0);
  return kit::raycastIgnoring(*world, object(), origin, Vec3(0, 1, 0), standingTop - top, hit);
}

void ThirdPersonController::setBoolParam(Animator& a, const char* name, bool v) {
  const auto& c = a.controller();
  if (!c) return;
  if (const AnimatorParameter* p = c->parameter(name); p && p->type == ParameterType::Bool) a.setBool(name, v);
}

void ThirdPersonController::setFloatParam(Animator& a, const char* name, float v) {
  const auto& c = a.controller();
  if (!c) return;
  if (const AnimatorParameter* p = c->parameter(name); p && p->type == ParameterType::Float) a.setFloat(name, v);
}

void ThirdPersonController::updateAnimator(float verticalSpeed) {
  Animator* a = object().getComponent<Animator>().get();
  if (!a) return;
  setFloatParam(*a, "Forward", forward_);
  setFloatParam(*a, "Turn", turn_);
  setBoolParam(*a, "Crouch", crouching_);
  setBoolParam(*a, "OnGround", grounded_);
  if (!grounded_) setFloatParam(*a, "Jump", verticalSpeed);
  // The gait quickens the steps; a jump plays at the animator's own pace.
  a->setSpeedMultiplier(grounded_ ? m_AnimSpeedMultiplier : 1.0f);
}

// ---- ThirdPersonUserControl ----

bool ThirdPersonUserControl::inControl() const {
  const SceneObject* c = controls.get();
  // An empty handle means no controls were assigned, so input counts; a handle whose object no
  // longer resolves is treated as hidden.
  return controls.handle().empty() || (c && c->activeInHierarchy());
}

void ThirdPersonUserControl::update() {
  // A press in a frame without fixed steps is kept for the next one.
  Input* in = inControl() ? Input::of(runtime()) : nullptr;
  const auto frame = runtime().time().frameCount();
  if (in && frame != jumpFrame_ && in->buttonDown("Jump")) {
    jumpPending_ = true;
    jumpFrame_ = frame;
  }
}

void ThirdPersonUserControl::fixedUpdate() {
  auto controller = object().getComponent<ThirdPersonController>();
  if (!controller) return;
  Input* in = Input::of(runtime());
  float h = 0.0f, v = 0.0f;
  bool crouch = false;
  bool jump = jumpPending_;
  // Consumed before the control test, so a press still pending when control is lost is dropped
  // instead of firing later.
  jumpPending_ = false;
  if (!inControl()) {
    in = nullptr;
    jump = false;
  }
  if (in) {
    h = in->axis("Horizontal");
    v = in->axis("Vertical");
    crouch = in->key(Key::C);
    const auto frame = runtime().time().frameCount();
    // Several fixed steps can fall in one frame; jumpFrame_ lets them and update() take that
    // frame's press only once.
    if (frame != jumpFrame_ && in->buttonDown("Jump")) {
      jump = true;
      jumpFrame_ = frame;
    }
  }
  Vec3 forward(0, 0, 1), right(1, 0, 0);
  SceneObject* cam = nullptr;
  for (const Ref<SceneObject>& v : views)
    if (v && v->activeInHierarchy()) {
      cam = v.get();
      break;
    }
  if (!cam) cam = runtime().findWithTag("MainCamera");
  if (cam) {
    forward = kit::flatDir(cam->forward());
    right = Vec3(forward.z, 0.0f, -forward.x);
  }
  // Called even with zero input, so that a grounded character stops. Full forward and right
  // together have length 1.41, which move() shortens to 1.
  controller->move(forward * v + right * h, crouch, jump);
}

void ThirdPersonUserControl::reflect(ClassBuilder<ThirdPersonUserControl>& b) {
  b.field("controls", &ThirdPersonUserControl::controls).field("views", &ThirdPersonUserControl::views);
}

}  // namespace eng
