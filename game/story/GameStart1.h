#pragma once
// The rescue at the water: the girl falls in, a countdown runs, and the player swims out, brings her
// back to the shore and leaves for the next scene; at zero the mission fails. One class serves every
// trigger volume of the mission: `trgNumber` picks what the volume does when the player enters it.
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Text.h"
#include "game/Script.h"

namespace game {

class GameStart1 : public Component {
 public:
  Ref<SceneObject> MyPivot;  // the player character's animator
  Ref<SceneObject> MardCam;
  Ref<SceneObject> Button;
  Ref<SceneObject> Box;
  Ref<SceneObject> Mard;
  Ref<SceneObject> Water;
  Ref<SceneObject> Girl;
  Ref<SceneObject> GirlParticle;
  Ref<eng::AudioSource> AudioJlmp;
  Ref<SceneObject> Buttonskizb;
  Ref<SceneObject> WaterEffect;
  Ref<SceneObject> ActionMusic;
  Ref<eng::AudioSource> Help;
  Ref<SceneObject> GirlPrkvox;
  Ref<eng::Animator> mutbaceffect;
  Ref<eng::Animator> BlurEffect;
  Ref<SceneObject> Text1;
  Ref<SceneObject> Text2;
  Ref<SceneObject> Text3;
  Ref<SceneObject> Punkt1;
  Ref<SceneObject> Punkt2;
  Ref<SceneObject> Target;
  Ref<SceneObject> Kestrova;
  Ref<SceneObject> MissionFailed;
  float StartingTime = 100.0f;
  Ref<SceneObject> timeText;
  int trgNumber = 0;

  void func1();   // start
  void func2();   // give control
  void func3();   // splash
  void func4();   // the girl falls in
  void func5();   // countdown (re)start
  void func6();   // mission brief
  void func7();   // girl taken
  void func8();
  void func9();
  void func10();
  void func11();  // leave
  void func12();
  void func13();  // retry

  static void reflect(ClassBuilder<GameStart1>& b);

 protected:
  void onStart() override;
  void update() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

 private:
  void ashore();

  float currntTime = 100.0f;
  Ref<eng::Text> countdownText;
  Ref<eng::Animator> animPivot;
};

}  // namespace game
