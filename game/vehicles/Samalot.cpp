#include "game/vehicles/Samalot.h"

#include "engine/kits/Aircraft.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace game {

void Samalot::onStart() {
  hide(Door);
  hide(HelicButton);
  hide(Heliccam);
  // With `withControls` false the user control keeps the state the scene gave it.
  setAircraft(false, false);
  // A kinematic body ignores gravity and forces, so the parked aeroplane stays put until func5.
  Helic->getComponent<eng::Rigidbody>()->isKinematic = true;
  hide(Particl);
  hide(helnel);
}

// Once bailed out the aeroplane is crashing and then gone: the board button is not offered again, and
// a board already under way does not put the player into the wreck.
void Samalot::onTriggerEnter(Collider& other) {
  if (other.object().hasTag("dambul") && trgNumber == 1 && !bailedOut) show(Door);
}

// The button goes with the aeroplane; after that the spot is just ground.
void Samalot::onTriggerExit(Collider&) {
  if (Door) hide(Door);
}

void Samalot::func3() {
  if (!bailedOut) invoke("func5", 0.4);
}

void Samalot::func5() {
  if (bailedOut) return;
  setAircraft(true, true);
  Helic->getComponent<eng::Rigidbody>()->isKinematic = false;
  show(Heliccam);
  hide(Mardcamera);
  hide(Mardbuttons);
  hide(Mard);
  show(helnel);
  show(HelicButton);
}

void Samalot::func6() {
  bailedOut = true;
  hide(Door);
  // The body stays physical: the pilotless aeroplane falls.
  setAircraft(false, true);
  setTimeScale(0.3f);
  show(Particl);
  hide(Heliccam);
  Mard->setPosition(kardinatfiqsich->position());
  show(Mardcamera);
  show(Mardbuttons);
  show(Mard);
  hide(helnel);
  hide(HelicButton);
  show(Gmpun);
  Helic->setTag("Untagged");
  invoke("func7", 1.0);
}

void Samalot::func7() {
  // The wreck stays for a further delay of 2.0, while the door goes at once.
  destroy(*Helic, 2.0);
  destroy(*Door);
  setTimeScale(1.4f);
}

void Samalot::setAircraft(bool on, bool withControls) {
  Helic->getComponent<eng::AeroplaneControlSurfaceAnimator>()->setEnabled(on);
  Helic->getComponent<eng::AeroplaneAudio>()->setEnabled(on);
  Helic->getComponent<eng::LandingGear>()->setEnabled(on);
  if (withControls) Helic->getComponent<eng::AeroplaneUserControl4Axis>()->setEnabled(on);
}

void Samalot::reflect(ClassBuilder<Samalot>& b) {
  b.field("Door", &Samalot::Door)
      .field("Helic", &Samalot::Helic)
      .field("Heliccam", &Samalot::Heliccam)
      .field("Mard", &Samalot::Mard)
      .field("Mardbuttons", &Samalot::Mardbuttons)
      .field("Mardcamera", &Samalot::Mardcamera)
      .field("helnel", &Samalot::helnel)
      .field("HelicButton", &Samalot::HelicButton)
      .field("kardinatfiqsich", &Samalot::kardinatfiqsich)
      .field("Particl", &Samalot::Particl)
      .field("Gmpun", &Samalot::Gmpun)
      .field("trgNumber", &Samalot::trgNumber)
      .state("bailedOut", &Samalot::bailedOut)
      .op("func3", &Samalot::func3)
      .op("func5", &Samalot::func5)
      .op("func6", &Samalot::func6)
      .op("func7", &Samalot::func7);
}

}  // namespace game
