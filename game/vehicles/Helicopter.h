#pragma once
// Boarding, flying and leaving the helicopter, and the story spots that share its trigger volumes:
// `trgNumber` picks what the player's body entering the volume does.
#include "game/Script.h"

namespace eng {
class Animator;
}

namespace game {

class Helicopter : public Component {
 public:
  Ref<SceneObject> MyPivot;
  Ref<SceneObject> Door;
  Ref<SceneObject> Helic;
  Ref<SceneObject> Heliccam;
  Ref<SceneObject> Helicsound;
  Ref<SceneObject> Mard;
  Ref<SceneObject> Mardbuttons;
  Ref<SceneObject> Mardcamera;
  Ref<SceneObject> helnel;
  Ref<SceneObject> jump;
  Ref<SceneObject> kardinatfiqsich;
  Ref<SceneObject> Samol;
  Ref<SceneObject> EmptyObject;
  int trgNumber = 0;

  void func3();
  void func5();
  void func6();

  static void reflect(ClassBuilder<Helicopter>& b);

 protected:
  void onStart() override;
  void update() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

 private:
  void keepPlaceholder();
  void setFlying(bool flying);

  Ref<eng::Animator> animPivot;
};

}  // namespace game
