#pragma once
// What the police chase: keeps its object (tagged "MardPolice" in scene data) on whatever the player
// is in, the car one of `drivers` drives, else the player's body, at `offset` in that object's frame.
// It follows by placement rather than by parenting, so a car that goes away does not take it along.
#include <vector>

#include "game/Script.h"

namespace eng {
class CarEntry;
}  // namespace eng

namespace game {

class PursuitTarget : public Component {
 public:
  std::vector<Ref<eng::CarEntry>> drivers;  // the player's ways into cars
  Ref<SceneObject> body;                    // the player on foot
  Vec3 offset{0.0f};

  static void reflect(ClassBuilder<PursuitTarget>& b);

 protected:
  void lateUpdate() override;

 private:
  SceneObject* carrier() const;

  Ref<SceneObject> on;  // what it rode on last frame
};

}  // namespace game
