#pragma once
// The top scan: an arm and a cross turning, six gondolas on the cross each swinging with its own offset.
#include <vector>

#include "game/rides/Ride.h"

namespace game {

class RideTopscan : public Ride {
 public:
  static void reflect(ClassBuilder<RideTopscan>& b);

 protected:
  void findParts() override;
  void begin() override { step(deltaTime()); }
  void step(float dt) override;

 private:
  Ref<SceneObject> arm;
  Ref<SceneObject> kreuz;
  std::vector<Ref<SceneObject>> gondeln = std::vector<Ref<SceneObject>>(6);
  float arm_rot = 0.0f;
  float kreuz_rot = 0.0f;
  float gondel_sin = 0.0f;
};

}  // namespace game
