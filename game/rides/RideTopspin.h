#pragma once
// The top spin: the arm turns over one way for 16 to 32 s, rests 2 to 5 s, then turns the other way;
// the gondola is held against the arm's turn and swings ±45 degrees about that.
#include "game/rides/Ride.h"

namespace game {

class RideTopspin : public Ride {
 public:
  static void reflect(ClassBuilder<RideTopspin>& b);

 protected:
  void findParts() override;
  void begin() override { step(deltaTime()); }
  void step(float dt) override;

 private:
  Ref<SceneObject> arme;
  Ref<SceneObject> gondel;
  float arm_rot = 0.0f;     // never wrapped
  float gondel_sin = 0.0f;  // never wrapped
  int arm_mode = 0;         // 0 resting, 1 turning
  float arm_timer = 0.0f;   // time left in the spell
  bool arm_direction = true;
};

}  // namespace game
