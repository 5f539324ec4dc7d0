#pragma once
// The city's opening: on the very first visit the player sits with the girl while the camera flies a
// 35.4-second scripted shot, then control passes to the player; on every later visit control passes
// at once. A control can skip the opening.
#include "engine/anim/Animator.h"
#include "game/Script.h"

namespace game {

class GameStart : public Component {
 public:
  Ref<SceneObject> Girl;
  Ref<SceneObject> Boy;
  Ref<SceneObject> Xar;
  Ref<SceneObject> MyPivot;   // the player character's animator
  Ref<SceneObject> MyPivot1;  // the girl's animator
  Ref<SceneObject> MyPivot2;  // the screen fade's animator
  Ref<SceneObject> MardCam;
  Ref<SceneObject> Button;
  Ref<SceneObject> JriDzen;
  Ref<SceneObject> FoniDzen;
  Ref<SceneObject> Shor;
  Ref<SceneObject> Skip;
  Ref<SceneObject> Txt;

  void func3();  // hand-over to the player
  void func4();  // fade-out before the hand-over
  void func5();  // skip

  static void reflect(ClassBuilder<GameStart>& b);

 protected:
  void onStart() override;

 private:
  Ref<eng::Animator> animPivot;
  Ref<eng::Animator> animPivot1;
  Ref<eng::Animator> animPivot2;
  Ref<eng::Animator> camAnimator;  // the camera's own, found at start rather than at the hand-over
};

}  // namespace game
