#pragma once
// The home interior: spots that make a character sit, lean or rest when the player walks in, a door
// prompt, and the on-screen actions (door, take, sit and get up, run out, the night, calling the
// girl). One class serves several volumes and controls; `trgNumber` selects a volume's step, and the
// toggling actions of one instance share one `state`.
#include "engine/anim/Animator.h"
#include "game/Script.h"

namespace game {

class CameraRotete : public Component {
 public:
  Ref<SceneObject> MyPivot;
  Ref<SceneObject> MyPivot2;
  Ref<SceneObject> Door;
  Ref<SceneObject> Mard;
  int trgNumber = 0;
  Ref<SceneObject> GirlButtonCul;

  void func3();
  void func4();
  void func5();
  void func6();
  void func7();
  void func8();
  void func9();
  void func10();
  void func11();
  void func12();
  void func13();

  static void reflect(ClassBuilder<CameraRotete>& b);

 protected:
  void onStart() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

 private:
  // Plays `whenTrue` or `whenFalse` by `state`, then flips it.
  void toggle(const char* whenTrue, const char* whenFalse);
  void placeCameraAndBody(Vec3 targetOffset, bool standing);

  Ref<eng::Animator> animPivot;
  Ref<eng::Animator> animPivot2;
  bool state = false;
  bool GirlCall = false;
};

}  // namespace game
