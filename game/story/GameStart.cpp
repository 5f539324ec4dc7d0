/*
 * Plays the opening on the first run and then hands over to play; later runs go straight to the
 * hand-over. func3 is that hand-over, reached directly, by timer or through the skip action func5.
 * It relies on the animators cached in onStart.
 */
#include "game/story/GameStart.h"

#include "engine/kits/FollowCamera.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/store/SettingsStore.h"
#include "game/flow/SaveKeys.h"

namespace game {

void GameStart::onStart() {
  eng::SettingsStore::Batch together(store());  // where to start and the first opening seen: both or neither
  store().setInt(keys::StartSave, 1);
  // The follow camera stays off during the opening; func3 turns it on.
  MardCam->getComponent<eng::FollowCamera>()->setEnabled(false);
  animPivot = MyPivot->getComponent<eng::Animator>();
  animPivot1 = MyPivot1->getComponent<eng::Animator>();
  animPivot2 = MyPivot2->getComponent<eng::Animator>();
  camAnimator = MardCam->getComponent<eng::Animator>();
  // Read before the flag is written below, so the first run sees 0 and plays the opening. A later
  // run returns here and sets no timers.
  if (store().getInt(keys::FirstTime, 0) != 0) {
    func3();
    return;
  }
  animPivot->play("Sitting");
  animPivot1->play("Girl xar@ 1");
  // The transition starts half a second before the hand-over, at 34.9 against 35.4 seconds.
  invoke("func4", 34.9);
  invoke("func3", 35.4);
  store().setInt(keys::FirstTime, 1);
}

// Must bear being run twice, so its steps set fixed values rather than relative ones.
void GameStart::func3() {
  show(Txt);
  MardCam->setEulerAngles({6.114f, -23.839f, 0.003f});
  MardCam->getComponent<eng::FollowCamera>()->setEnabled(true);
  hide(Skip);
  // Detaches the camera from its parent, so it no longer moves with it.
  MardCam->setParent(nullptr);
  animPivot->play("Grounded");
  animPivot1->play("Girl xar@");
  show(JriDzen);
  Girl->setPosition({-6.74f, -1.205f, 4.152f});
  Boy->setPosition({7.750151f, -1.2658f, -4.08358f});
  Boy->getComponent<eng::CapsuleCollider>()->center = {0.0f, 0.8f, 0.0f};
  Boy->getComponent<eng::Rigidbody>()->isKinematic = false;
  MardCam->getComponent<eng::Camera>()->setEnabled(true);
  // Stops the animator from driving the camera now that the follow camera is on.
  camAnimator->setEnabled(false);
  hide(Shor);
  show(FoniDzen);
  show(Button);
  // A skip runs the hand-over twice; the scenery is gone the second time.
  if (Xar) destroy(*Xar);
}

void GameStart::func4() { animPivot2->play("Mtecucich 0"); }

// Brings the hand-over forward to 0.2 seconds from now. The timers set in onStart are not
// cancelled, so func3 still runs again at its own time.
void GameStart::func5() {
  animPivot2->play("Mtecucich 0");
  invoke("func3", 0.2);
}

void GameStart::reflect(ClassBuilder<GameStart>& b) {
  b.field("Girl", &GameStart::Girl)
      .field("Boy", &GameStart::Boy)
      .field("Xar", &GameStart::Xar)
      .field("MyPivot", &GameStart::MyPivot)
      .field("MyPivot1", &GameStart::MyPivot1)
      .field("MyPivot2", &GameStart::MyPivot2)
      .field("MardCam", &GameStart::MardCam)
      .field("Button", &GameStart::Button)
      .field("JriDzen", &GameStart::JriDzen)
      .field("FoniDzen", &GameStart::FoniDzen)
      .field("Shor", &GameStart::Shor)
      .field("Skip", &GameStart::Skip)
      .field("Txt", &GameStart::Txt)
      .state("animPivot", &GameStart::animPivot)
      .state("animPivot1", &GameStart::animPivot1)
      .state("animPivot2", &GameStart::animPivot2);
  b.op("func3", &GameStart::func3).op("func4", &GameStart::func4).op("func5", &GameStart::func5);
}

}  // namespace game
