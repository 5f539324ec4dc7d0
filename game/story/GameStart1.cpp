/*
 * Stages a water rescue as a chain of timed calls and trigger steps. onStart queues func4, and
 * from there func4, func5, func6 and func8 follow one another by invoke, while update counts
 * currntTime down as long as timeText is active. Volumes work on each other only through the scene
 * objects their Ref fields point at; currntTime and animPivot belong to one volume. onStart has to
 * run first, because it fills countdownText and animPivot, which the later steps use untested.
 */
#include "game/story/GameStart1.h"

#include "engine/effects/ScreenEffects.h"
#include "engine/kits/FollowCamera.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/render/Renderer.h"
#include "game/ads/SaveSystem.h"
#include "game/camera/CharacterFootsteps.h"
#include "game/flow/SaveKeys.h"
#include "game/story/CountdownLabel.h"

namespace game {

namespace {

// An entering collider whose object lacks this tag is ignored.
constexpr const char* kPlayerTag = "dambul";

Ref<eng::Animator> animatorOf(const Ref<SceneObject>& object) { return object->getComponent<eng::Animator>(); }
Ref<eng::FollowCamera> followCamera(const Ref<SceneObject>& camera) {
  return camera->getComponent<eng::FollowCamera>();
}
Ref<eng::Renderer> mesh(const Ref<SceneObject>& object) { return object->getComponent<eng::Renderer>(); }
// Takes the object itself, not a Ref, so that a volume can pass its own object().
Ref<eng::BoxCollider> box(const SceneObject& object) { return object.getComponent<eng::BoxCollider>(); }
Ref<CharacterFootsteps> footsteps(const Ref<SceneObject>& character) {
  return character->getComponent<CharacterFootsteps>();
}

}  // namespace

void GameStart1::onStart() {
  animatorOf(Mard)->play("Sitting Idle (1)");
  countdownText = timeText->getComponent<eng::Text>();
  // Stays off until func2, so the camera animation that func1 plays does not compete with the
  // follow camera.
  followCamera(MardCam)->setEnabled(false);
  animatorOf(Girl)->play("Xextve");
  animPivot = MyPivot->getComponent<eng::Animator>();
  hide(Button);
  // Counted from here, func4 runs at 15 s, func9 at 19, func5 at 20, func6 at 21.2 and func8 at
  // 33.2.
  invoke("func4", 15.0);
}

void GameStart1::func1() {
  hide(Buttonskizb);
  animPivot->play("Sitting Idle2");
  animatorOf(MardCam)->play("camera Anim 3");
  invoke("func2", 6.0);
}

void GameStart1::func2() {
  // Off and on again: the follow camera starts over from where the camera animation left it.
  followCamera(MardCam)->setEnabled(false);
  followCamera(MardCam)->setEnabled(true);
  show(Button);
}

// Runs 1 s after volume 1 is entered. AudioJlmp sounds once here, provided func5 has already
// cleared the loop flag that func4 sets.
void GameStart1::func3() {
  BlurEffect->play("BlurEffect");
  show(Water);
  AudioJlmp->play();
  show(WaterEffect);
}

void GameStart1::func4() {
  show(Text1);
  invoke("func9", 4.0);
  ActionMusic->getComponent<eng::AudioSource>()->play();
  animatorOf(MardCam)->setBool("Dubl2", false);
  show(GirlParticle);
  AudioJlmp->play();
  AudioJlmp->setLoop(true);
  show(WaterEffect);
  invoke("func5", 5.0);
}

void GameStart1::func5() {
  // Gives the clock its full time whatever it has lost so far: with StartingTime at 100, a count
  // already down to 80 goes back to 100.
  currntTime = StartingTime;
  AudioJlmp->stop();
  AudioJlmp->setLoop(false);
  animatorOf(MardCam)->setBool("Dubl2", true);
  invoke("func6", 1.2);
}

void GameStart1::func6() {
  show(Buttonskizb);
  hide(WaterEffect);
  countdownText->object().getComponent<eng::Animator>()->play("Time Anim");
  show(Text2);
  mesh(Punkt1)->setEnabled(true);
  invoke("func8", 12.0);
}

// Takes the girl out and moves the goal from Punkt1 to Punkt2. Hiding her makes activeSelf false,
// which the reach step in onTriggerEnter tests besides the reference, so switching the volume's
// box back on does not start the step over.
void GameStart1::func7() {
  box(object())->setEnabled(true);
  hide(Girl);
  destroy(*Girl);
  mesh(Punkt1)->setEnabled(false);
  mesh(Punkt2)->setEnabled(true);
  box(*Punkt2)->setEnabled(true);
  show(GirlPrkvox);
  hide(GirlParticle);
}

void GameStart1::func8() { hide(Text2); }

void GameStart1::func9() {
  // The object lives one second more, 5 s in all since func4 showed it, although the reference is
  // dropped at once.
  destroy(*Text1, 1.0);
  Text1 = {};
}

void GameStart1::func10() { show(Kestrova); }

void GameStart1::func11() {
  // Set before the 3 s wait, so the flag is in the store by the time func12 loads the next scene.
  store().setInt(keys::FirstScene, 1);
  mutbaceffect->play("Mtecucich 1");
  hide(Kestrova);
  invoke("func12", 3.0);
}

void GameStart1::func12() {
  if (SaveSystem* ads = SaveSystem::instance.get()) ads->ShowInterstitialADS();
  scenes().load("Depi Tun");
}

void GameStart1::func13() {
  eng::Scene* current = scenes().active();
  // Reports a missing active scene by name instead of dereferencing null on the next line.
  if (!current) throw eng::MissingReferenceError("no active scene to reload");
  scenes().load(current->buildIndex());
}

void GameStart1::update() {
  // The clock runs only while its text is shown. When ashore hides the text with 12 s left, the
  // count stays at 12 and the failure branch below is not reached.
  if (timeText->activeInHierarchy()) {
    currntTime -= deltaTime();
    countdownText->setText(wholeSeconds(currntTime));
  }
  // Runs again on each frame once the count is at zero or below, since hiding timeText stops it
  // from changing. Whatever is added here must bear repetition.
  if (currntTime <= 0.0f) {
    show(MissionFailed);
    hide(Button);
    hide(timeText);
    MardCam->getComponent<eng::Vignette>()->setEnabled(true);
  }
}

void GameStart1::onTriggerEnter(Collider& other) {
  if (!other.object().hasTag(kPlayerTag)) return;
  switch (trgNumber) {
    case 1:  // the jump
      invoke("func3", 1.0);
      animPivot->setBool("IsJumping", true);
      break;
    case 2:  // in the water
      Mard->getComponent<eng::CapsuleCollider>()->height = 1.2f;
      // onTriggerExit turns the footsteps on again and clears Swiming.
      footsteps(Mard)->footsSoundActive = false;
      animPivot->setBool("Swiming", true);
      hide(Box);
      break;
    case 3:  // the girl reached
      // func7 switches the volume back on under the player, which reads as a new reach; once the
      // girl has been taken there is no one left to hand over.
      if (!Girl || !Girl->activeSelf()) break;
      // Off during the 0.9 s before func7, so a second entry cannot queue func7 twice.
      box(object())->setEnabled(false);
      mutbaceffect->play("Mtecucich 0");
      invoke("func7", 0.9);
      break;
    case 4:
      ashore();
      break;
    default:
      break;
  }
}

void GameStart1::ashore() {
  Help->play();
  ActionMusic->getComponent<eng::Animator>()->setEnabled(true);
  // Also stops the countdown, because update counts only while this object is active.
  hide(timeText);
  mutbaceffect->play("Mtecucich");
  animatorOf(GirlPrkvox)->setEnabled(true);
  animatorOf(GirlPrkvox)->play("girl_idle2");
  // The world rotation and position are set further down, after the change of parent, so the final
  // pose does not depend on where the new parent stands.
  GirlPrkvox->setParent(Target->parent());
  followCamera(MardCam)->setEnabled(false);
  animatorOf(MardCam)->play("Camera anim 4");
  // A yaw of 478.856 is one full turn more than 118.856 and gives the same heading.
  Mard->setPositionAndRotation({1112.75f, 20.10424f, 564.44f}, eng::quatFromEuler({0.0f, 478.856f, 0.0f}));
  show(Text3);
  destroy(*Text3, 6.0);
  GirlPrkvox->setEulerAngles({-180.683f, 141.4f, -179.081f});
  box(*Punkt2)->setEnabled(false);
  Girl = {};
  GirlPrkvox->setPosition(Target->position());
  mesh(Punkt2)->setEnabled(false);
  invoke("func10", 15.0);
  hide(Button);
}

void GameStart1::onTriggerExit(Collider& other) {
  if (other.object().hasTag(kPlayerTag)) footsteps(Mard)->footsSoundActive = true;
  animPivot->setBool("Swiming", false);
  animPivot->setBool("IsJumping", false);
}

void GameStart1::reflect(ClassBuilder<GameStart1>& b) {
  // The names given to op are the strings that the invoke calls use, so a renamed step has to
  // change in both places. countdownText and animPivot are registered as state because onStart
  // fills them.
  b.field("MyPivot", &GameStart1::MyPivot)
      .field("MardCam", &GameStart1::MardCam)
      .field("Button", &GameStart1::Button)
      .field("Box", &GameStart1::Box)
      .field("Mard", &GameStart1::Mard)
      .field("Water", &GameStart1::Water)
      .field("Girl", &GameStart1::Girl)
      .field("GirlParticle", &GameStart1::GirlParticle)
      .field("AudioJlmp", &GameStart1::AudioJlmp)
      .field("Buttonskizb", &GameStart1::Buttonskizb)
      .field("WaterEffect", &GameStart1::WaterEffect)
      .field("ActionMusic", &GameStart1::ActionMusic)
      .field("Help", &GameStart1::Help)
      .field("GirlPrkvox", &GameStart1::GirlPrkvox)
      .field("mutbaceffect", &GameStart1::mutbaceffect)
      .field("BlurEffect", &GameStart1::BlurEffect)
      .field("Text1", &GameStart1::Text1)
      .field("Text2", &GameStart1::Text2)
      .field("Text3", &GameStart1::Text3)
      .field("Punkt1", &GameStart1::Punkt1)
      .field("Punkt2", &GameStart1::Punkt2)
      .field("Target", &GameStart1::Target)
      .field("Kestrova", &GameStart1::Kestrova)
      .field("MissionFailed", &GameStart1::MissionFailed)
      .field("currntTime", &GameStart1::currntTime)
      .field("StartingTime", &GameStart1::StartingTime)
      .field("timeText", &GameStart1::timeText)
      .state("countdownText", &GameStart1::countdownText)
      .field("trgNumber", &GameStart1::trgNumber)
      .state("animPivot", &GameStart1::animPivot);
  b.op("func1", &GameStart1::func1)
      .op("func2", &GameStart1::func2)
      .op("func3", &GameStart1::func3)
      .op("func4", &GameStart1::func4)
      .op("func5", &GameStart1::func5)
      .op("func6", &GameStart1::func6)
      .op("func7", &GameStart1::func7)
      .op("func8", &GameStart1::func8)
      .op("func9", &GameStart1::func9)
      .op("func10", &GameStart1::func10)
      .op("func11", &GameStart1::func11)
      .op("func12", &GameStart1::func12)
      .op("func13", &GameStart1::func13);
}

}  // namespace game
