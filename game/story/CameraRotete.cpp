/*
 * Answers trigger volumes and named actions by playing animator states, switching sounds and
 * placing objects. At start it caches the animators of the two pivots, which the later methods use
 * unchecked. Two actions finish in a second method through a delayed invoke: func7 leads to func8
 * and func9 to func10. The shared state flag carries over between actions, so the order in which
 * they are called decides which animation plays.
 */
#include "game/story/CameraRotete.h"

#include "engine/audio/AudioSource.h"
#include "engine/kits/FollowCamera.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/ads/SaveSystem.h"

namespace game {

namespace {

// Searches by name on every call. The object must exist and carry an audio source, as neither
// result is checked.
eng::AudioSource& soundOf(std::string_view name) { return *find(name)->getComponent<eng::AudioSource>(); }

void place(SceneObject& object, Vec3 position, Vec3 euler) {
  object.setPosition(position);
  object.setRotation(eng::quatFromEuler(euler));
}

}  // namespace

void CameraRotete::onStart() {
  hide(Door);
  soundOf("OpenDoor").stop();
  // Starting from true makes the first toggle play its first clip.
  state = true;
  animPivot = MyPivot->getComponent<eng::Animator>();
  animPivot2 = MyPivot2->getComponent<eng::Animator>();
}

void CameraRotete::onTriggerEnter(Collider& other) {
  if (!other.object().hasTag("Player")) return;
  // Each volume handles one step; a number without a case does nothing on entry.
  switch (trgNumber) {
    case 2:
      animPivot->play("female_sitt-s-loop 0");
      break;
    case 3:
      show(Door);
      break;
    case 4:
      soundOf("Triggaxjik").setEnabled(true);
      animPivot->play("girl_idle1 0 1");
      break;
    case 5:
      soundOf("Triggaxjik1").setEnabled(true);
      animPivot->play("female_Idle wall 0");
      break;
    case 6:
      // This step enables the animator before asking it to play.
      animPivot->setEnabled(true);
      soundOf("DogTrigger").setEnabled(true);
      animPivot->play("Rest 0");
      break;
    default:
      break;
  }
}

void CameraRotete::onTriggerExit(Collider&) { hide(Door); }

// After start, func3 plays "Open Door", then "Close Door" on the next call. If another toggling
// action of the same instance runs in between, the flag has flipped and "Open Door" plays again.
void CameraRotete::toggle(const char* whenTrue, const char* whenFalse) {
  animPivot->play(state ? whenTrue : whenFalse);
  state = !state;
}

void CameraRotete::func3() {
  soundOf("OpenDoor").play();
  toggle("Open Door", "Close Door");
}

void CameraRotete::func4() {
  // The ad is optional: with no save system instance the action simply goes on.
  if (SaveSystem* ads = SaveSystem::instance.get()) ads->ShowInterstitialADS();
  soundOf("Par").play();
  toggle("Take", "Take 0");
}

void CameraRotete::func5() {
  soundOf("NstelTrig").play();
  toggle("13_03", "Grounded");
}

// Flips state by hand instead of through toggle, because only the running branch also places Mard.
void CameraRotete::func6() {
  if (state) {
    place(*Mard, {3.18f, -1.140246f, -12.82f}, {6.114f, 0.363f, 0.003f});
    animPivot->play("Running");
    state = false;
  } else {
    animPivot->play("Grounded");
    state = true;
  }
}

void CameraRotete::func7() {
  // Only the night animation depends on state; func8 follows a second later either way.
  if (state) animPivot2->play("night");
  invoke("func8", 1.0);
}

void CameraRotete::func8() {
  GirlCall = true;
  hide(Door);
  // Switches off this object's own box, not one on the pivot.
  object().getComponent<eng::BoxCollider>()->setEnabled(false);
  place(*MyPivot, {-6.91f, -1.12f, 1.97f}, {2.044f, -264.27f, 1.09f});
  // Enabled after the move, so the agent begins at the new spot.
  MyPivot->getComponent<eng::NavMeshAgent>()->setEnabled(true);
}

void CameraRotete::func9() {
  animPivot2->play("night");
  invoke("func10", 0.5);
}

void CameraRotete::func10() {
  animPivot->play("Sit_Hands");
  placeCameraAndBody({0.32f, 1.36f, 0.0f}, false);
  place(*MyPivot, {-0.42f, -1.092f, -2.89f}, {2.044f, 95.73f, 1.09f});
  // Leaves state false, so a following func7 skips the night animation and a following func6 plays
  // "Grounded".
  state = false;
}

// Undoes the seated setup of func10: the camera offset rises from 1.36 to 1.87 and the body is
// restored. The character is not moved and state stays as it was.
void CameraRotete::func11() {
  animPivot->play("Getup");
  placeCameraAndBody({0.32f, 1.87f, 0.0f}, true);
}

// Sitting takes the character off gravity and out of collisions; getting up gives both back.
void CameraRotete::placeCameraAndBody(Vec3 targetOffset, bool standing) {
  MyPivot2->getComponent<eng::FollowCamera>()->targetOffset = targetOffset;
  MyPivot->getComponent<eng::Rigidbody>()->useGravity = standing;
  auto capsule = MyPivot->getComponent<eng::CapsuleCollider>();
  capsule->setEnabled(standing);
  // The height is the same seated or standing.
  capsule->height = 1.6f;
}

void CameraRotete::func12() {
  GirlCall = true;
  show(GirlButtonCul);
}

// Shows the button once func8 or func12 has set GirlCall, and hides it before that; nothing here
// clears the flag again.
void CameraRotete::func13() { GirlButtonCul->setActive(GirlCall); }

void CameraRotete::reflect(ClassBuilder<CameraRotete>& b) {
  b.field("MyPivot", &CameraRotete::MyPivot)
      .field("MyPivot2", &CameraRotete::MyPivot2)
      .field("Door", &CameraRotete::Door)
      .field("Mard", &CameraRotete::Mard)
      .field("trgNumber", &CameraRotete::trgNumber)
      .field("GirlButtonCul", &CameraRotete::GirlButtonCul)
      .state("animPivot", &CameraRotete::animPivot)
      .state("animPivot2", &CameraRotete::animPivot2)
      .state("state", &CameraRotete::state)
      .state("GirlCall", &CameraRotete::GirlCall);
  // func8 and func10 are also named as strings in the invoke calls, so a rename must cover both
  // places.
  b.op("func3", &CameraRotete::func3)
      .op("func4", &CameraRotete::func4)
      .op("func5", &CameraRotete::func5)
      .op("func6", &CameraRotete::func6)
      .op("func7", &CameraRotete::func7)
      .op("func8", &CameraRotete::func8)
      .op("func9", &CameraRotete::func9)
      .op("func10", &CameraRotete::func10)
      .op("func11", &CameraRotete::func11)
      .op("func12", &CameraRotete::func12)
      .op("func13", &CameraRotete::func13);
}

}  // namespace game
