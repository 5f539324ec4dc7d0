#pragma once
// Getting into and out of the flying car: its own canvas, camera and sound stand in for the on-foot
// ones while the player is inside. Its flight lives in the car's controller, switched by the canvas.
#include "game/Script.h"

namespace game {

class FlyingCar : public Component {
 public:
  Ref<SceneObject> FlCanvas;
  Ref<SceneObject> FlCamera;
  Ref<SceneObject> FlSound;
  Ref<SceneObject> ButtonOn;
  Ref<SceneObject> ButtonOff;
  Ref<SceneObject> CarCanvas;
  Ref<SceneObject> CarCamera;
  Ref<SceneObject> Mard;

  void DoorOn();
  void Dooroff();

  static void reflect(ClassBuilder<FlyingCar>& b);

 protected:
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;
};

}  // namespace game
