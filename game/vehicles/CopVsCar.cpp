/*
 * Runs a police chase from notice to removal. A qualifying car in the trigger starts lights and
 * siren, and miacnox enables the component 2 s later; onStart then finds the target and
 * fixedUpdate steers toward it. Distance schedules either Arrested or stopscript, and an arrest
 * also ends in stopscript, which destroys the car after a further 10 s.
 */
#include "game/vehicles/CopVsCar.h"

#include <fmt/format.h>

#include <glm/geometric.hpp>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/kits/Traffic.h"
#include "engine/kits/Vehicle.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace game {

namespace {

constexpr double kArrestDelay = 25.0;
constexpr double kGiveUpDelay = 20.0;
constexpr float kArrestRange = 14.0f;
constexpr float kEscapeRange = 30.0f;
constexpr double kStandDownAfterArrest = 5.0;

}  // namespace

void CopVsCar::onTriggerEnter(Collider& other) {
  // Ignores further entries while a notice is waiting for its delayed start.
  if (activ2) return;
  SceneObject& car = other.object();
  const bool racing = car.hasTag("RacingCar");
  if (!racing && !car.hasTag("Vehicle")) return;
  auto vehicle = car.getComponent<eng::Vehicle>();
  if (!vehicle) return;
  // Ordinary "Vehicle" cars count only while their status is Player; a "RacingCar" needs just the
  // tag and a Vehicle component.
  if (!racing && vehicle->status != eng::Vehicle::Player) return;
  // Stays off through the chase; onStart turns it back on only when there is no target.
  object().getComponent<eng::DistanceDespawn>()->setEnabled(false);
  show(migalkeq);
  PoliceSound->play();
  invoke("miacnox", 2.0);
  activ2 = true;
}

void CopVsCar::miacnox() { setEnabled(true); }

void CopVsCar::onStart() {
  activ2 = false;
  target = findWithTag("MardPolice");
  mybody = object().getComponent<eng::Rigidbody>();
  if (!target) {
    // Nothing to chase: back to plain traffic rather than steering at nothing every step.
    debugLog().error(fmt::format("CopVsCar on \"{}\": no object tagged \"MardPolice\"; the police car stays idle",
                                 object().path()),
                     &object());
    standDown();
    setEnabled(false);
    object().getComponent<eng::DistanceDespawn>()->setEnabled(true);
    return;
  }
  PoliceActionMusic->play();
  PoliceActionMusic->object().getComponent<eng::Animator>()->play("AudioMinus 0");
}

void CopVsCar::fixedUpdate() {
  if (!target) return;
  mybody->constraints = eng::Rigidbody::FreezeRotationX | eng::Rigidbody::FreezeRotationZ |
                        eng::Rigidbody::FreezePositionY;
  const Vec3 p = object().position();
  const Vec3 t = target->position();
  const Vec3 away = p - t;
  const float distance = glm::length(away);
  // Coinciding positions give a zero direction instead of a division by zero, and so no turn.
  const Vec3 d = distance > 1e-5f ? away / distance : Vec3(0.0f);
  const Vec3 f = object().forward();
  // The y part of the cross product of d and f, which gives the turn its side and strength. Facing
  // +z with the target at +x, d is (-1, 0, 0) and c is 1, so the car turns toward +x at
  // rotatingSpeed. A target straight ahead or straight behind gives 0.
  const float c = d.z * f.x - d.x * f.z;
  mybody->setAngularVelocity({0.0f, rotatingSpeed * c, 0.0f});
  // Overwrites the velocity at each step, so the car holds `speed` along its heading whatever it
  // has bumped into.
  mybody->setVelocity(f * speed);
  // Both pile up one call per step, as the chase always has.
  if (distance < kArrestRange) invoke("Arrested", kArrestDelay);
  // Between 14 and 30 units nothing new is scheduled and a pending arrest stays due; only getting
  // beyond 30 cancels it.
  if (distance > kEscapeRange) {
    cancelInvoke("Arrested");
    invoke("stopscript", kGiveUpDelay);
  }
}

void CopVsCar::stopscript() {
  // After an arrest this runs 5 s later, so the car is gone about 15 s after the catch.
  destroy(object(), 10.0);
  PoliceActionMusic->object().getComponent<eng::Animator>()->play("AudioMinus");
  standDown();
  mybody->constraints = eng::Rigidbody::None;
  setEnabled(false);
  if (arrestPanel) hide(arrestPanel);
}

// The driver is caught: the police car pulls up, the arrest is shown, and the police stand down a
// few seconds later as after a give-up. Only the first of the piled-up calls acts.
void CopVsCar::Arrested() {
  if (!isActiveAndEnabled()) return;
  // Makes later Arrested calls return at the check above, and stops the steering that would
  // overwrite the zeroed velocities.
  setEnabled(false);
  mybody->setVelocity(Vec3(0.0f));
  mybody->setAngularVelocity(Vec3(0.0f));
  if (arrestPanel) show(arrestPanel);
  invoke("stopscript", kStandDownAfterArrest);
}

void CopVsCar::standDown() {
  hide(migalkeq);
  PoliceSound->stop();
}

void CopVsCar::reflect(ClassBuilder<CopVsCar>& b) {
  b.field("speed", &CopVsCar::speed)
      .field("rotatingSpeed", &CopVsCar::rotatingSpeed)
      .field("migalkeq", &CopVsCar::migalkeq)
      .field("PoliceSound", &CopVsCar::PoliceSound)
      .field("PoliceActionMusic", &CopVsCar::PoliceActionMusic)
      .field("arrestPanel", &CopVsCar::arrestPanel)
      .state("target", &CopVsCar::target)
      .state("mybody", &CopVsCar::mybody)
      .state("activ2", &CopVsCar::activ2)
      .op("miacnox", &CopVsCar::miacnox)
      .op("stopscript", &CopVsCar::stopscript)
      .op("Arrested", &CopVsCar::Arrested);
}

}  // namespace game
