#pragma once
// The home-coming: numbered trigger volumes along the way home, fades, the timeline, a dive and a
// jump during which the player's body is carried to a fixed point, the final cut where the two sit
// side by side, and the hand-over to "Depi City" with the race unlocked. One class serves every
// volume; `nmbr` selects the step.
#include <string>

#include "engine/anim/Animator.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/MarkerHud.h"
#include "game/Script.h"
#include "game/story/Timeing.h"

namespace game {

class HudController : public Component {
 public:
  static std::string opshisave;  // saved under "Race"; nothing assigns it

  Ref<eng::MarkerHud> manager;
  int nmbr = 0;
  Ref<SceneObject> tmln;
  Ref<eng::Animator> Dzuk;
  Ref<SceneObject> target;
  float speed = 5.0f;
  Ref<eng::Rigidbody> mard;
  Ref<eng::Animator> MutBac;
  Ref<SceneObject> Cam;
  Ref<eng::Animator> Cam2;
  Ref<SceneObject> Canvas;
  Ref<eng::Animator> Sound;
  Ref<Timeing> time;

  void target1();
  void Reload();
  void NextLevel();
  void Mtnel();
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

  static void reflect(ClassBuilder<HudController>& b);

 protected:
  void onStart() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;
  void fixedUpdate() override;

 private:
  void carry();
  void setFootsteps(bool on);
  void setBodyHeld(bool kinematic, bool capsuleOn);
  void disableOwnBox();

  bool isClicked = false;
  bool isClicked2 = false;
};

}  // namespace game
