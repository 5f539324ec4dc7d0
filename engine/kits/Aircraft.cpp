/*
 * Flies a simple aeroplane and drives what depends on it. On a fixed step the user control reads
 * axes and keys and passes them to the controller through move(), and the controller's own fixed
 * step turns them into thrust, lift, drag and turn rates on the Rigidbody. The control surfaces
 * and the engine sound read the controller's inputs, throttle and speed back on each update. The
 * landing gear works apart from the controller, from the Rigidbody's velocity and a ray to the
 * ground.
 */
#include "engine/kits/Aircraft.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/kits/KitMath.h"
#include "engine/kits/KitPhysics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace eng {

namespace {
float easeFactor(float ratePerSecond, float dt) { return ratePerSecond > 0 ? 1.0f - std::exp(-ratePerSecond * dt) : 1.0f; }
// The finite test comes first because clamp lets NaN through. Infinity also reads as 0, not as 1.
float unit(float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; }
}  // namespace

// ---- AeroplaneController ----

void AeroplaneController::reflect(ClassBuilder<AeroplaneController>& b) {
  b.field("maxThrust", &AeroplaneController::maxThrust)
      .field("throttleChangeSpeed", &AeroplaneController::throttleChangeSpeed)
      .field("lift", &AeroplaneController::lift)
      .field("maxLiftFactor", &AeroplaneController::maxLiftFactor)
      .field("dragCoefficient", &AeroplaneController::dragCoefficient)
      .field("airBrakeDrag", &AeroplaneController::airBrakeDrag)
      .field("pitchRate", &AeroplaneController::pitchRate)
      .field("rollRate", &AeroplaneController::rollRate)
      .field("yawRate", &AeroplaneController::yawRate);
}

void AeroplaneController::move(float roll, float pitch, float yaw, float throttleInput, bool airBrakes) {
  roll_ = unit(roll);
  pitch_ = unit(pitch);
  yaw_ = unit(yaw);
  throttleInput_ = unit(throttleInput);
  airBrakes_ = airBrakes;
  // Marks the inputs as good for one fixed step. A pilot has to call move() again for each step to
  // keep control.
  fed_ = true;
}

void AeroplaneController::fixedUpdate() {
  if (!fed_) {  // nobody at the controls
    roll_ = pitch_ = yaw_ = 0.0f;
    // Without a pilot the throttle winds down at throttleChangeSpeed instead of cutting out at
    // once.
    throttleInput_ = -1.0f;
    airBrakes_ = false;
  }
  // Cleared before the parked return, so a move() made while parked does not count as fresh input
  // on a later step.
  fed_ = false;
  Rigidbody* rb = object().getComponent<Rigidbody>().get();
  if (!rb || rb->isKinematic) {  // parked: held still, the lever does not move either
    forwardSpeed_ = 0.0f;
    return;
  }
  const float dt = runtime().time().fixedDeltaTime();
  // The input moves the lever and does not set it. With throttleChangeSpeed at 0.3 and a step of
  // 0.02 s, full input adds 0.006 per step, and centred input leaves the throttle where it is.
  throttle_ = kit::clamp01(throttle_ + throttleInput_ * throttleChangeSpeed * dt);

  const Quat rot = object().rotation();
  const Vec3 fwd = rot * Vec3(0, 0, 1);
  const Vec3 up = rot * Vec3(0, 1, 0);
  const Vec3 v = rb->velocity();
  // Floored at 0 because lift squares it: sliding backwards would otherwise lift as much as flying
  // forwards.
  forwardSpeed_ = std::max(0.0f, glm::dot(v, fwd));
  PhysicsWorld* world = PhysicsWorld::of(runtime());
  const float g = world ? glm::length(world->gravity) : 9.81f;

  Vec3 accel = fwd * (throttle_ * maxThrust);
  // Lift grows with the square of speed up to maxLiftFactor times gravity. With lift 0.002, speed
  // 50 gives 5, and a factor of 2 caps it at 19.62, reached near speed 99. It acts along the
  // craft's own up, so a banked plane is pulled into the turn.
  accel += up * std::min(lift * forwardSpeed_ * forwardSpeed_, maxLiftFactor * g);
  accel -= v * (dragCoefficient + (airBrakes_ ? airBrakeDrag : 0.0f));
  // The terms above are accelerations, so multiplying by mass makes the tuning independent of the
  // body's mass.
  rb->addForce(accel * rb->mass);

  // Positive x pitches the nose down and positive z rolls left in our frame.
  const Vec3 localRates(-pitch_ * pitchRate, yaw_ * yawRate, -roll_ * rollRate);
  // The spin is replaced on each step, not added to, so centred controls stop the rotation at
  // once. The rates are degrees per second about the craft's own axes, converted to radians and
  // turned into world space.
  rb->setAngularVelocity(rot * (localRates * kit::kRadPerDeg));
}

// ---- AeroplaneUserControl4Axis ----

void AeroplaneUserControl4Axis::reflect(ClassBuilder<AeroplaneUserControl4Axis>& b) {
  b.field("rollAxis", &AeroplaneUserControl4Axis::rollAxis)
      .field("pitchAxis", &AeroplaneUserControl4Axis::pitchAxis)
      .field("yawAxis", &AeroplaneUserControl4Axis::yawAxis)
      .field("throttleAxis", &AeroplaneUserControl4Axis::throttleAxis)
      .field("airBrakeButton", &AeroplaneUserControl4Axis::airBrakeButton)
      .field("yawLeftKey", &AeroplaneUserControl4Axis::yawLeftKey)
      .field("yawRightKey", &AeroplaneUserControl4Axis::yawRightKey);
  b.check(&AeroplaneUserControl4Axis::checkKeys);
}

void AeroplaneUserControl4Axis::checkKeys(std::vector<std::string>& problems) const {
  // An empty name means no key is bound and is no problem. An unknown name is reported here, and
  // at run time reads as not held.
  for (const std::string* k : {&yawLeftKey, &yawRightKey})
    if (!k->empty() && !keyFromName(*k)) problems.push_back("no key is named \"" + *k + "\"");
}

void AeroplaneUserControl4Axis::fixedUpdate() {
  auto plane = object().getComponent<AeroplaneController>();
  Input* in = Input::of(runtime());
  // Returning without calling move() leaves the controller to act as if nobody were at the
  // controls.
  if (!plane || !in) return;
  auto axis = [in](const std::string& name) { return name.empty() ? 0.0f : in->axis(name); };
  auto held = [in](const std::string& name) {
    const auto k = name.empty() ? std::nullopt : keyFromName(name);
    return k && in->key(*k) ? 1.0f : 0.0f;
  };
  // Both keys together cancel out. The sum can pass 1, as with a full axis plus the right key, and
  // move() clamps it.
  const float yaw = axis(yawAxis) + held(yawRightKey) - held(yawLeftKey);
  plane->move(axis(rollAxis), axis(pitchAxis), yaw, axis(throttleAxis), !airBrakeButton.empty() && in->button(airBrakeButton));
}

// ---- AeroplaneControlSurfaceAnimator ----

void AeroplaneControlSurfaceAnimator::reflect(ClassBuilder<AeroplaneControlSurfaceAnimator>& b) {
  b.field("leftAileron", &AeroplaneControlSurfaceAnimator::leftAileron)
      .field("rightAileron", &AeroplaneControlSurfaceAnimator::rightAileron)
      .field("elevator", &AeroplaneControlSurfaceAnimator::elevator)
      .field("rudder", &AeroplaneControlSurfaceAnimator::rudder)
      .field("maxDeflection", &AeroplaneControlSurfaceAnimator::maxDeflection)
      .field("smoothing", &AeroplaneControlSurfaceAnimator::smoothing);
}

void AeroplaneControlSurfaceAnimator::onStart() {
  const Ref<SceneObject>* parts[4] = {&leftAileron, &rightAileron, &elevator, &rudder};
  // Deflections are applied on top of these rest rotations, so they do not build up from frame to
  // frame.
  for (int i = 0; i < 4; ++i)
    if (SceneObject* o = parts[i]->get()) rest_[i] = o->localRotation();
}

void AeroplaneControlSurfaceAnimator::update() {
  auto plane = object().getComponent<AeroplaneController>();
  if (!plane) return;
  const float k = easeFactor(smoothing, runtime().time().deltaTime());
  aileron_ += (plane->rollInput() * maxDeflection - aileron_) * k;
  elevator_ += (plane->pitchInput() * maxDeflection - elevator_) * k;
  rudder_ += (plane->yawInput() * maxDeflection - rudder_) * k;
  auto turn = [](float degrees, Vec3 axis) { return glm::angleAxis(degrees * kit::kRadPerDeg, axis); };
  // The ailerons turn opposite ways: full roll with maxDeflection 25 eases the left one to +25
  // degrees and the right one to -25.
  if (SceneObject* o = leftAileron.get()) o->setLocalRotation(rest_[0] * turn(aileron_, Vec3(1, 0, 0)));
  if (SceneObject* o = rightAileron.get()) o->setLocalRotation(rest_[1] * turn(-aileron_, Vec3(1, 0, 0)));
  if (SceneObject* o = elevator.get()) o->setLocalRotation(rest_[2] * turn(-elevator_, Vec3(1, 0, 0)));
  if (SceneObject* o = rudder.get()) o->setLocalRotation(rest_[3] * turn(rudder_, Vec3(0, 1, 0)));
}

// ---- AeroplaneAudio ----

void AeroplaneAudio::reflect(ClassBuilder<AeroplaneAudio>& b) {
  b.field("idlePitch", &AeroplaneAudio::idlePitch)
      .field("fullPitch", &AeroplaneAudio::fullPitch)
      .field("speedForFullPitch", &AeroplaneAudio::speedForFullPitch)
      .field("idleVolume", &AeroplaneAudio::idleVolume);
}

void AeroplaneAudio::update() {
  auto plane = object().getComponent<AeroplaneController>();
  if (!plane) return;
  const float bySpeed = speedForFullPitch > 0 ? plane->forwardSpeed() / speedForFullPitch : 0.0f;
  // The larger of throttle and speed share sets the pitch, so a fast dive with the throttle closed
  // still sounds high. With pitches 0.5 to 1.5, throttle 0.2 and 60% speed give 1.1. Volume
  // follows the throttle alone.
  const float load = kit::clamp01(std::max(plane->throttle(), bySpeed));
  pitch_ = idlePitch + (fullPitch - idlePitch) * load;
  volume_ = idleVolume + (1.0f - idleVolume) * plane->throttle();
  if (auto source = object().getComponent<AudioSource>()) source->setVolume(volume_);
}

// ---- LandingGear ----

void LandingGear::reflect(ClassBuilder<LandingGear>& b) {
  b.field("raiseAltitude", &LandingGear::raiseAltitude)
      .field("lowerAltitude", &LandingGear::lowerAltitude)
      .field("gear", &LandingGear::gear);
}

void LandingGear::update() {
  PhysicsWorld* world = PhysicsWorld::of(runtime());
  Rigidbody* rb = object().getComponent<Rigidbody>().get();
  // Finding no ground counts as being very high, so the gear may go up but does not come down.
  float altitude = 1e9f;
  RaycastHit hit;
  if (world && kit::raycastIgnoring(*world, object(), object().position(), Vec3(0, -1, 0), 10000.0f, hit))
    altitude = hit.distance;
  const bool climbing = rb && rb->velocity().y > 0.0f;
  // The gap between the two heights stops flicker: with 40 to raise and 20 to lower, the gear
  // keeps its state at 30. raiseAltitude must not be below lowerAltitude, or a climb between them
  // would switch the gear on each update. Without a Rigidbody the gear does not go up.
  if (down_ && climbing && altitude > raiseAltitude) down_ = false;
  else if (!down_ && altitude < lowerAltitude) down_ = true;
  if (SceneObject* g = gear.get(); g && g->activeSelf() != down_) g->setActive(down_);
}

}  // namespace eng
