#pragma once
// The pizza-carrying walk: a carrying animation and a slower, heavier gait.
#include "engine/anim/Animator.h"
#include "game/Script.h"

namespace game {

class Pizza : public Component {
 public:
  Ref<SceneObject> Mard;
  Ref<SceneObject> MyPivot;

  void PizzaiRejim();

  static void reflect(ClassBuilder<Pizza>& b);

 protected:
  void onStart() override;

 private:
  Ref<eng::Animator> animPivot;
};

}  // namespace game
