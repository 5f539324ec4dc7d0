/*
 * Runs numbered trigger volumes, each answering the tagged player with the step that `nmbr` picks.
 * Steps 2 and 5 carry the body: func4 or func8 takes it from physics, func5 or func9 raises a
 * flag, fixedUpdate moves the body while the flag is up, and func3 or func10 lowers the flag and
 * gives the body back. The flags belong to one volume, but the time scale is global and the
 * animators and markers are scene objects, so a later volume can undo what an earlier one set.
 */
#include "game/story/HudController.h"

#include "engine/math/MoveTowards.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/TimelineDirector.h"
#include "game/ads/SaveSystem.h"
#include "game/camera/CharacterFootsteps.h"
#include "game/flow/SaveKeys.h"

namespace game {

// One string for the whole class, and separate from NewMission::opshisave in spite of the same
// name.
std::string HudController::opshisave;

// Marker 1 is left as it is. target1 moves from 1 to 0, func7 moves on to 2, and func11 hides 2.
void HudController::onStart() {
  manager->hideMarker(0);
  manager->hideMarker(2);
}

void HudController::onTriggerEnter(Collider& other) {
  if (!other.object().hasTag("dambul")) return;
  switch (nmbr) {
    case 1:
      MutBac->play("Mtecucich 0");
      show(Cam);
      invoke("func6", 1.0);
      break;
    case 2:  // the dive
      // Volume 4 clears both flags and turns the footsteps on again when the player leaves it;
      // this volume does not.
      Dzuk->setBool("IsJumping", true);
      Dzuk->setBool("Swiming", true);
      setFootsteps(false);
      func4();
      break;
    case 3:
      MutBac->play("Mtecucich 0");
      invoke("func7", 1.0);
      break;
    case 4:  // the water
      show(tmln);
      show(Canvas);
      break;
    case 5:  // the jump
      Dzuk->setBool("Jumping", true);
      show(tmln);
      // Slow motion holds until func10 sets the scale to 1.3 at the end of the carry.
      setTimeScale(0.4f);
      MutBac->play("Jartvel");
      func8();
      break;
    case 6:  // the arrival
      MutBac->play("Mtecucich 0");
      Sound->play("SoundMinus");
      invoke("func11", 1.0);
      break;
    case 7:
      show(tmln);
      time->EndMission();
      hide(Canvas);
      setTimeScale(0.4f);
      break;
    default:
      break;
  }
}

void HudController::onTriggerExit(Collider& other) {
  if (!other.object().hasTag("dambul") || nmbr != 4) return;
  Dzuk->setBool("Swiming", false);
  Dzuk->setBool("IsJumping", false);
  setFootsteps(true);
  hide(Canvas);
}

// Every step of a carry asks for its end call again, so the end calls pile up: the first ends the
// carry on time whether or not the body arrived, the rest repeat the end steps for as long again.
void HudController::fixedUpdate() {
  // At the default speed of 5, 1.9 s of steps bring the body up to 9.5 units nearer, and the
  // jump's 2.4 s up to 12. A target farther off is not reached.
  if (isClicked) {
    carry();
    invoke("func3", 1.9);
  }
  if (isClicked2) {
    carry();
    invoke("func10", 2.4);
  }
}

// Goes straight for the target without passing it. A fixed step of 0.02 s at speed 5 moves the
// body 0.1 units. The position is written directly, so the body has to be kinematic first.
void HudController::carry() {
  SceneObject& body = mard->object();
  body.setPosition(eng::moveTowards(body.position(), target->position(), speed * fixedDeltaTime()));
}

void HudController::target1() {
  manager->hideMarker(1);
  manager->showMarker(0);
}

void HudController::Reload() {
  // Volumes 5 and 7 leave the scale at 0.4, so it is put back to 1.3 before the scene starts over.
  setTimeScale(1.3f);
  scenes().load(scenes().active()->name());
}

void HudController::NextLevel() {
  invoke("Mtnel", 4.0);
  {
    eng::SettingsStore::Batch together(store());  // where to start and the race won: both or neither
    store().setInt(keys::StartSave, 1);
    // NewMission::onStart asks only whether this key exists, so storing it is what sets up the
    // race there.
    store().setString(keys::Race, opshisave);
  }
  MutBac->play("Mtecucich 1");
}

void HudController::Mtnel() { scenes().load("Depi City"); }

// The queued calls run this many times over, so a step that must happen just once does not belong
// here. The same goes for func10.
void HudController::func3() {
  isClicked = false;
  setBodyHeld(false, true);
}

// The capsule is off, so it collides with nothing on the way; func8 keeps it on for the jump. Only
// the volume's box is disabled, which bars a second entry while fixedUpdate goes on running.
void HudController::func4() {
  setBodyHeld(true, false);
  disableOwnBox();
  invoke("func5", 1.0);
}

void HudController::func5() { isClicked = true; }

void HudController::func6() {
  show(tmln);
  Dzuk->play("DzukGnal");
}

void HudController::func7() {
  show(tmln);
  mard->object().setActive(false);
  Dzuk->object().setActive(true);
  manager->hideMarker(0);
  manager->hideMarker(1);
  manager->showMarker(2);
}

void HudController::func8() {
  setBodyHeld(true, true);
  disableOwnBox();
  invoke("func9", 0.2);
}

void HudController::func9() { isClicked2 = true; }

void HudController::func10() {
  Dzuk->setBool("Jumping", false);
  setTimeScale(1.3f);
  isClicked2 = false;
  setBodyHeld(false, true);
}

void HudController::func11() {
  SceneObject& girl = Dzuk->object();
  SceneObject& body = mard->object();
  girl.getComponent<eng::Animator>()->setEnabled(true);

  body.getComponent<eng::Animator>()->play("Sitting");
  body.setPosition({1101.496f, 19.932f, 592.713f});
  body.setLocalEulerAngles({0.0f, 353.65f, 0.0f});
  // Keeps forces and gravity from moving the body out of its seated pose.
  mard->isKinematic = true;

  girl.getComponent<eng::Animator>()->play("Sitting Idle");
  girl.setPosition({1101.79f, 20.24834f, 593.9741f});
  girl.setLocalEulerAngles({-182.374f, 268.637f, -164.322f});

  // Beside this volume, so the girl stays when the volume goes.
  girl.setParent(object().parent());
  object().setActive(false);

  hide(Canvas);
  show(Cam);
  Cam->getComponent<eng::Animator>()->play("Camera avart");
  manager->hideMarker(2);
  time->EndMission();
  // Without the facade the interstitial is skipped and the cut goes on.
  if (SaveSystem* ads = SaveSystem::instance.get()) ads->ShowInterstitialADS();
  // The volume is already inactive here, so the closing fade depends on invoke serving an inactive
  // object.
  invoke("func12", 15.0);
}

void HudController::func12() {
  show(tmln);
  Cam2->play("BlurEffectMinus");
}

void HudController::func13() { tmln->getComponent<eng::TimelineDirector>()->setTime(20.0); }

void HudController::setFootsteps(bool on) { Dzuk->object().getComponent<CharacterFootsteps>()->footsSoundActive = on; }

// The dive holds the body with (true, false), the jump with (true, true), and both carries end
// with (false, true), which returns it to physics with its capsule on.
void HudController::setBodyHeld(bool kinematic, bool capsuleOn) {
  mard->isKinematic = kinematic;
  mard->object().getComponent<eng::CapsuleCollider>()->setEnabled(capsuleOn);
}

void HudController::disableOwnBox() { object().getComponent<eng::BoxCollider>()->setEnabled(false); }

void HudController::reflect(ClassBuilder<HudController>& b) {
  b.field("manager", &HudController::manager)
      .field("nmbr", &HudController::nmbr)
      .field("tmln", &HudController::tmln)
      .field("Dzuk", &HudController::Dzuk)
      .field("target", &HudController::target)
      .field("speed", &HudController::speed)
      .field("mard", &HudController::mard)
      .field("MutBac", &HudController::MutBac)
      .field("Cam", &HudController::Cam)
      .field("Cam2", &HudController::Cam2)
      .field("Canvas", &HudController::Canvas)
      .field("Sound", &HudController::Sound)
      .field("time", &HudController::time)
      .state("isClicked", &HudController::isClicked)
      .state("isClicked2", &HudController::isClicked2);
  b.staticField("opshisave", &HudController::opshisave);
  // invoke finds its steps under these names, so the strings in both places must match.
  b.op("target1", &HudController::target1)
      .op("Reload", &HudController::Reload)
      .op("NextLevel", &HudController::NextLevel)
      .op("Mtnel", &HudController::Mtnel)
      .op("func3", &HudController::func3)
      .op("func4", &HudController::func4)
      .op("func5", &HudController::func5)
      .op("func6", &HudController::func6)
      .op("func7", &HudController::func7)
      .op("func8", &HudController::func8)
      .op("func9", &HudController::func9)
      .op("func10", &HudController::func10)
      .op("func11", &HudController::func11)
      .op("func12", &HudController::func12)
      .op("func13", &HudController::func13);
}

}  // namespace game
