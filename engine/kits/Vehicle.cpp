/*
 * Drives a car from player input and moves the player in and out of one; the two halves share
 * Vehicle::status. CarEntry writes the status, and CarDrive reads it at each fixed step, updating
 * the engine sound first and the car's motion only while the player drives. Entering searches by
 * tag and distance, hides the walking body and points the camera at the car; leaving reverses
 * that. inCar_ decides which of the two EnterExit does next.
 */
#include "engine/kits/Vehicle.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/kits/FollowCamera.h"
#include "engine/kits/KitMath.h"
#include "engine/physics/Rigidbody.h"

namespace eng {

void CarDrive::reflect(ClassBuilder<CarDrive>& b) {
  b.field("maxSpeed", &CarDrive::maxSpeed)
      .field("maxReverseSpeed", &CarDrive::maxReverseSpeed)
      .field("acceleration", &CarDrive::acceleration)
      .field("brakeDeceleration", &CarDrive::brakeDeceleration)
      .field("coastDeceleration", &CarDrive::coastDeceleration)
      .field("steerRate", &CarDrive::steerRate)
      .field("engineSound", &CarDrive::engineSound);
}

void CarDrive::runEngine(bool driven) {
  AudioSource* engine = engineSound.get();
  if (!engine) return;
  if (!driven) {
    if (engine->isPlaying()) engine->stop();
    return;
  }
  // Idling at a third, full at top speed; set only when it changes by a step a player could hear.
  const float top = std::max(maxSpeed, 1.0f);
  // Rounded to steps of 0.05: at speed 5 of 20, 0.5125 becomes 0.5. Equal steps give equal floats,
  // so the != test below holds. The floor of 1 on top prevents division by zero.
  const float want = std::round((0.35f + 0.65f * kit::clamp01(std::abs(speed_) / top)) * 20.0f) / 20.0f;
  if (engine->volume() != want) engine->setVolume(want);
  if (!engine->isPlaying()) {
    engine->setLoop(true);
    engine->play();
  }
}

void CarDrive::fixedUpdate() {
  auto vehicle = object().getComponent<Vehicle>();
  const bool driven = vehicle && vehicle->drivenByPlayer();
  // Comes before the early return, so the sound also stops once the player has left.
  runEngine(driven);
  if (!driven) return;
  Input* in = Input::of(runtime());
  const float throttle = in ? std::clamp(in->axis("Vertical"), -1.0f, 1.0f) : 0.0f;
  const float steer = in ? std::clamp(in->axis("Horizontal"), -1.0f, 1.0f) : 0.0f;
  const float dt = runtime().time().fixedDeltaTime();

  Rigidbody* rb = object().getComponent<Rigidbody>().get();
  const Vec3 heading = kit::flatDir(object().forward());
  // Rereading the body's velocity lets speed lost in a collision count; without a body, the last
  // step's speed carries over.
  float s = rb ? glm::dot(rb->velocity(), heading) : speed_;
  if (throttle > 0.0f) {
    // Braking stops at zero, so reversing direction takes another step: -0.1 plus 0.32 gives 0,
    // not 0.22.
    s = s < 0.0f ? std::min(0.0f, s + brakeDeceleration * throttle * dt) : std::min(maxSpeed, s + acceleration * throttle * dt);
  } else if (throttle < 0.0f) {
    s = s > 0.0f ? std::max(0.0f, s + brakeDeceleration * throttle * dt)
                 : std::max(-maxReverseSpeed, s + acceleration * throttle * dt);
  } else {
    const float c = coastDeceleration * dt;
    s = s > 0.0f ? std::max(0.0f, s - c) : std::min(0.0f, s + c);
  }
  // Steering bites with speed and turns the other way in reverse, as a car does.
  const float grip = kit::clamp01(std::abs(s) / 5.0f) * (s < 0.0f ? -1.0f : 1.0f);
  // At full steer and rate 60, speed 2.5 gives 30 degrees per second, and -2.5 gives -30.
  const float yawRate = steer * steerRate * grip;  // degrees per second
  if (rb) {
    // Keeps the vertical velocity, so falling continues; sideways slip is dropped.
    Vec3 v = rb->velocity();
    v.x = heading.x * s;
    v.z = heading.z * s;
    rb->setVelocity(v);
    rb->setAngularVelocity(Vec3(0.0f, yawRate * kit::kRadPerDeg, 0.0f));
  } else {
    object().setRotation(glm::normalize(kit::yawRotation(yawRate * dt) * object().rotation()));
    object().setPosition(object().position() + heading * s * dt);
  }
  speed_ = s;
}

void CarEntry::reflect(ClassBuilder<CarEntry>& b) {
  b.field("carTags", &CarEntry::carTags)
      .field("radius", &CarEntry::radius)
      .field("body", &CarEntry::body)
      .field("followCamera", &CarEntry::followCamera)
      .field("exitOffset", &CarEntry::exitOffset)
      .op("EnterExit", &CarEntry::EnterExit);
}

SceneObject& CarEntry::bodyObject() const { return body ? *body : object(); }

FollowCamera* CarEntry::camera() const {
  if (followCamera) return followCamera.get();
  auto cams = runtime().componentsOf<FollowCamera>();
  if (cams.empty()) cams = runtime().componentsOf<FollowCamera>(true);
  return cams.empty() ? nullptr : cams.front();
}

void CarEntry::EnterExit() {
  if (inCar_) exit();
  else enter();
}

void CarEntry::enter() {
  SceneObject& b = bodyObject();
  const Vec3 from = b.position();
  SceneObject* best = nullptr;
  float bestDistance = 0.0f;
  for (const std::string& tag : carTags)
    for (SceneObject* o : runtime().findAllWithTag(tag)) {
      // The Vehicle test also protects the unchecked dereference after the search.
      if (!o->activeInHierarchy() || o == &b || !o->getComponent<Vehicle>()) continue;
      const float d = glm::distance(from, o->position());
      if (d <= radius && (!best || d < bestDistance)) {
        best = o;
        bestDistance = d;
      }
    }
  // Nothing has changed yet, so a failed search leaves the player on foot.
  if (!best) return;
  car_ = best;
  inCar_ = true;
  best->getComponent<Vehicle>()->status = Vehicle::Player;
  b.setActive(false);
  if (FollowCamera* cam = camera()) cam->target = best;
}

void CarEntry::exit() {
  SceneObject& b = bodyObject();
  inCar_ = false;
  if (SceneObject* c = car_.get()) {
    if (auto v = c->getComponent<Vehicle>()) v->status = Vehicle::EmptyOn;
    // Placed before it is reactivated. An unrotated car at x 10 with offset -2 puts the body at x
    // 8.
    b.setPositionAndRotation(c->position() + c->rotation() * exitOffset, kit::facing(c->forward()));
  }
  // A car destroyed under the player leaves the body where it was hidden.
  car_.reset();
  b.setActive(true);
  if (FollowCamera* cam = camera()) cam->target = &b;
}

}  // namespace eng
