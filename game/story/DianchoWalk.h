#pragma once
// Diana walks to a point on the navigation mesh and turns idle within 2 units of it; controls make
// her idle again or dance.
#include "engine/anim/Animator.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/Script.h"

namespace game {

class DianchoWalk : public Component {
 public:
  Ref<SceneObject> target;
  Ref<eng::NavMeshAgent> agent;

  void DiannaWaking();
  void DiannaWaking2();
  void DiannaDance();
  void WALK();

  static void reflect(ClassBuilder<DianchoWalk>& b);

 protected:
  void onStart() override;
  void update() override;

 private:
  Ref<eng::Animator> dianAninator;
  bool isClicked = false;
};

}  // namespace game
