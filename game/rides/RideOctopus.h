#pragma once
// The octopus: a turning hub with four arms that rise and fall in alternation, a spinning cross of
// gondolas at the end of each.
#include <array>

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
  std::array<Ref<SceneObject>, 4> arm;
  std::array<Ref<SceneObject>, 4> kreuz;
  float dreharm_rot = 0.0f;
  float arm_rot = 0.0f;
  float arm_sin = 0.0f;
  float kreuz_rot = 0.0f;
};

}  // namespace game
