#pragma once
// Roadside props that a car knocks over once: the intact look gives way to the wrecked one, the
// prop becomes physical, is pushed, may leave an impact effect, and goes 10.2 s later. `AutoUdar`
// reacts to "Vehicle" and "Enemy", `AutoUdar1` to "Vehicle" and "RacingCar". In the night city a
// prop may also carry a street light's glow above it.
#include <string>
#include <vector>

#include "game/Script.h"

namespace game {

class AutoUdar : public Component {
 public:
  Ref<SceneObject> anjatvox;
  Ref<SceneObject> Miacox;
  int trgNumber = 0;
  bool activeLight = false;
  eng::TemplateRef myTemplate;

  static void reflect(ClassBuilder<AutoUdar>& b);

 protected:
  void onStart() override;
  void onTriggerEnter(Collider& other) override;

  // The tag besides "Vehicle" that knocks this prop over.
  virtual const char* otherCarTag() const { return "Enemy"; }

 private:
  void checkData(std::vector<std::string>& problems) const;

  bool active = true;
  std::string lightTemplate;  // "LightEffectGroup" when the resources have it
  Ref<SceneObject> Light;     // the placed glow
  Ref<SceneObject> effect;    // the copy of myTemplate
};

// Its fields and data check are AutoUdar's.
class AutoUdar1 : public AutoUdar {
 protected:
  const char* otherCarTag() const override { return "RacingCar"; }
};

}  // namespace game
