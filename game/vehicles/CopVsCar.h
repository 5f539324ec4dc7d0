#pragma once
// A police car of the traffic that notices the player's car (or the race car) entering its volume,
// switches on lights and siren and chases the object tagged "MardPolice"; it arrests a target that
// stays close and gives up on one that gets away. Noticing works while the component is off: scene
// data starts it disabled, and the notice switches it on 2 s later.
#include "game/Script.h"

namespace eng {
class AudioSource;
class Rigidbody;
}  // namespace eng

namespace game {

class CopVsCar : public Component {
 public:
  float speed = 30.0f;
  float rotatingSpeed = 8.0f;
  Ref<SceneObject> migalkeq;
  Ref<eng::AudioSource> PoliceSound;
  Ref<eng::AudioSource> PoliceActionMusic;
  // Shown at an arrest (optional).
  Ref<SceneObject> arrestPanel;

  void miacnox();
  void stopscript();
  void Arrested();

  static void reflect(ClassBuilder<CopVsCar>& b);

 protected:
  void onTriggerEnter(Collider& other) override;
  void onStart() override;
  void fixedUpdate() override;

 private:
  void standDown();

  Ref<SceneObject> target;
  Ref<eng::Rigidbody> mybody;
  bool activ2 = false;
};

}  // namespace game
