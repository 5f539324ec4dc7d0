#pragma once
// The octopus: a turning hub with four arms that rise and fall in alternation, a spinning cross of
// gondolas at the end of each.
#include <vector>

#include "game/rides/Ride.h"

namespace game {

class RideOctopus : public Ride {
 public:
  static void reflect(ClassBuilder<RideOctopus>& b);

 protected:
  void findParts() override;
  void begin() override { step(deltaTime()); }
  void step(float dt) override;

 private:
  Ref<SceneObject> dreharm;
  std::vector<Ref<SceneObject>> arm = std::vector<Ref<SceneObject>>(4);
  std::vector<Ref<SceneObject>> kreuz = std::vector<Ref<SceneObject>>(4);
  float dreharm_rot = 0.0f;
  float arm_rot = 0.0f;
  float arm_sin = 0.0f;
  float kreuz_rot = 0.0f;
};

}  // namespace game
