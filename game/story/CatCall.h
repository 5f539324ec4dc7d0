#pragma once
// A called runner: once armed it runs to the object tagged "GirlTarget" whenever it is 8 units or
// more away, and within 2 units it is pinned at its end place, falling. A prompt shows while the
// player is near.
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/Script.h"

namespace game {

class CatCall : public Component {
 public:
  Ref<SceneObject> Player;  // replaced at start by the object tagged "GirlTarget"
  Ref<eng::Animator> anim;
  Ref<eng::AudioSource> Audio;
  Ref<SceneObject> but;

  void GirlTalk();
  void func1();
  void myau();
  void MardTransform();

  static void reflect(ClassBuilder<CatCall>& b);

 protected:
  void onStart() override;
  void update() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

 private:
  Ref<eng::NavMeshAgent> _agent;
  bool isClicked = true;  // waits until func1 arms it
};

}  // namespace game
