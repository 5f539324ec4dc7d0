/*
 * Swaps the view and controls between the flying car and the set used outside it by showing and
 * hiding objects. A "dambul" contact offers ButtonOn; DoorOn and Dooroff then make the opposite
 * switches. No separate flag is kept, so the shown objects are the only record of the current
 * mode.
 */
#include "game/vehicles/FlyingCar.h"

#include "engine/physics/Collider.h"

namespace game {

void FlyingCar::onTriggerEnter(Collider& other) {
  if (other.object().hasTag("dambul")) show(ButtonOn);
}

void FlyingCar::onTriggerExit(Collider& other) {
  if (other.object().hasTag("dambul")) hide(ButtonOn);
}

void FlyingCar::DoorOn() {
  show(FlCanvas);
  show(FlCamera);
  show(FlSound);
  show(ButtonOff);
  hide(ButtonOn);
  hide(CarCanvas);
  hide(CarCamera);
  hide(Mard);
}

void FlyingCar::Dooroff() {
  hide(FlCanvas);
  hide(FlCamera);
  hide(FlSound);
  show(CarCanvas);
  show(CarCamera);
  // The entry button stays hidden after getting out, until a new trigger entry shows it.
  hide(ButtonOn);
  hide(ButtonOff);
  // Mard returns at an offset from where the car is now, not where it was boarded: a car at (10,
  // 0, 20) puts it at (16, 6, 26).
  show(Mard);
  // Along the world axes whatever the car's heading; the body drops from above the car.
  Mard->setPosition(object().position() + Vec3(6, 6, 6));
}

void FlyingCar::reflect(ClassBuilder<FlyingCar>& b) {
  b.field("FlCanvas", &FlyingCar::FlCanvas)
      .field("FlCamera", &FlyingCar::FlCamera)
      .field("FlSound", &FlyingCar::FlSound)
      .field("ButtonOn", &FlyingCar::ButtonOn)
      .field("ButtonOff", &FlyingCar::ButtonOff)
      .field("CarCanvas", &FlyingCar::CarCanvas)
      .field("CarCamera", &FlyingCar::CarCamera)
      .field("Mard", &FlyingCar::Mard)
      .op("DoorOn", &FlyingCar::DoorOn)
      .op("Dooroff", &FlyingCar::Dooroff);
}

}  // namespace game
