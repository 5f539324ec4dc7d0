#pragma once
// The aeroplane: boarded once per scene visit, flown with the aircraft set, and left by bailing out,
// which plays its crash in slow motion and removes it.
#include "game/Script.h"

namespace game {

class Samalot : public Component {
 public:
  Ref<SceneObject> Door;
  Ref<SceneObject> Helic;
  Ref<SceneObject> Heliccam;
  Ref<SceneObject> Mard;
  Ref<SceneObject> Mardbuttons;
  Ref<SceneObject> Mardcamera;
  Ref<SceneObject> helnel;
  Ref<SceneObject> HelicButton;
  Ref<SceneObject> kardinatfiqsich;
  Ref<SceneObject> Particl;
  Ref<SceneObject> Gmpun;
  int trgNumber = 0;

  void func3();
  void func5();
  void func6();
  void func7();

  static void reflect(ClassBuilder<Samalot>& b);

 protected:
  void onStart() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

 private:
  // The animator, engine sound and landing gear; the user control only when `withControls`.
  void setAircraft(bool on, bool withControls);

  bool bailedOut = false;
};

}  // namespace game
