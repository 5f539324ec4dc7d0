/*
 * Each volume acts on a "dambul" body according to its `trgNumber`: it plays an animation,
 * switches a sound on, or shows the door. Take-off runs from func3 through a delayed func5 to
 * setFlying(true), and func6 undoes it with setFlying(false). Between flights `Samol` is watched
 * every frame and swapped for `EmptyObject` once it is gone or no longer tagged "Player".
 */
#include "game/vehicles/Helicopter.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/kits/Helicopter.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"

namespace game {

namespace {

void enableSoundOf(std::string_view name) { find(name)->getComponent<eng::AudioSource>()->setEnabled(true); }

}  // namespace

// Only the flying side is switched off here; unlike setFlying(false), this leaves the on-foot
// objects in the state the scene gave them.
void Helicopter::onStart() {
  hide(Door);
  animPivot = MyPivot->getComponent<eng::Animator>();
  Helic->getComponent<eng::HelicopterMovement>()->setEnabled(false);
  Helic->getComponent<eng::HelicopterRotor>()->setEnabled(false);
  hide(Heliccam);
  hide(Helicsound);
  hide(helnel);
}

void Helicopter::onTriggerEnter(Collider& other) {
  if (!other.object().hasTag("dambul")) return;
  switch (trgNumber) {
    case 1:
      animPivot->play("Girl xar@ 0");
      enableSoundOf("Triggaxjik");
      break;
    case 2:
      animPivot->play("sleep");
      find("ThirdPersonController (Player)")->getComponent<eng::CapsuleCollider>()->setEnabled(false);
      show(Door);
      break;
    case 3:
    case 4:
      show(Door);
      break;
    case 5:
      enableSoundOf("Triggaxjik1");
      animPivot->play("female_Idle wall 0");
      break;
    case 6:
      // This case switches the animator on before playing, so it does not depend on it being
      // enabled already.
      animPivot->setEnabled(true);
      enableSoundOf("DogTrigger");
      animPivot->play("Rest 0");
      break;
    default:
      break;
  }
}

void Helicopter::onTriggerExit(Collider&) { hide(Door); }

void Helicopter::update() { keepPlaceholder(); }

// The aeroplane counts only while it can be flown; a bailed-out (or destroyed) one falls back to
// the placeholder for good.
void Helicopter::keepPlaceholder() {
  // The empty check comes first, so the tag is read only from an object that still exists.
  if (!Samol || !Samol->hasTag("Player")) Samol = EmptyObject;
}

void Helicopter::func3() {
  animPivot->play("mutqbacacum");
  // The 0.4 delay lets the animation show before func5 hides `Mard`. The name must match the op
  // registered in reflect.
  invoke("func5", 0.4);
}

void Helicopter::func5() {
  // Without its tag `Samol` fails the check in keepPlaceholder, so the next update replaces it.
  Samol->setTag("Untagged");
  animPivot->play("mutqmtecum");
  setFlying(true);
}

void Helicopter::func6() {
  keepPlaceholder();
  // `Mard` is moved while still inactive, so the player reappears at the exit point and not where
  // boarding began.
  Mard->setPosition(kardinatfiqsich->position());
  setFlying(false);
}

void Helicopter::setFlying(bool flying) {
  Helic->getComponent<eng::HelicopterMovement>()->setEnabled(flying);
  Helic->getComponent<eng::HelicopterRotor>()->setEnabled(flying);
  Heliccam->setActive(flying);
  Helicsound->setActive(flying);
  Mardbuttons->setActive(!flying);
  Mardcamera->setActive(!flying);
  Mard->setActive(!flying);
  helnel->setActive(flying);
  jump->setActive(!flying);
}

void Helicopter::reflect(ClassBuilder<Helicopter>& b) {
  b.field("MyPivot", &Helicopter::MyPivot)
      .field("Door", &Helicopter::Door)
      .field("Helic", &Helicopter::Helic)
      .field("Heliccam", &Helicopter::Heliccam)
      .field("Helicsound", &Helicopter::Helicsound)
      .field("Mard", &Helicopter::Mard)
      .field("Mardbuttons", &Helicopter::Mardbuttons)
      .field("Mardcamera", &Helicopter::Mardcamera)
      .field("helnel", &Helicopter::helnel)
      .field("jump", &Helicopter::jump)
      .field("kardinatfiqsich", &Helicopter::kardinatfiqsich)
      .field("Samol", &Helicopter::Samol)
      .field("EmptyObject", &Helicopter::EmptyObject)
      .field("trgNumber", &Helicopter::trgNumber)
      .state("animPivot", &Helicopter::animPivot)
      .op("func3", &Helicopter::func3)
      .op("func5", &Helicopter::func5)
      .op("func6", &Helicopter::func6);
}

}  // namespace game
