#pragma once
// The booster: a turntable carrying four crosses, each with four gondolas that swing irregularly
// about their start angle on a random mix of three slow sine waves.
#include <vector>

#include "game/rides/Ride.h"

namespace game {

class RideBooster : public Ride {
 public:
  RideBooster() : RideBooster(kBooster) {}

  static void reflect(ClassBuilder<RideBooster>& b);

 protected:
  // Where the breakdancer's model differs.
  struct Model {
    const char* turntable;
    const char* crossFormat;    // with the cross number 1..4
    const char* gondolaFormat;  // with the arm number 1..4, under the cross
    bool gondolaTurnsAboutY;
  };
  static constexpr Model kBooster{"plattform_typ_01b/teller_null/teller", "kreuz{}", "arm{}/gondel_achse/gondel", false};

  explicit RideBooster(const Model& model) : model_(model) {}

  void findParts() override;
  void begin() override { step(deltaTime()); }
  void step(float dt) override;

 private:
  static constexpr int kCrosses = 4;
  static constexpr int kGondolas = 16;

  const Model& model_;
  Ref<SceneObject> teller;
  std::vector<Ref<SceneObject>> kreuze = std::vector<Ref<SceneObject>>(kCrosses);
  std::vector<Ref<SceneObject>> gondeln = std::vector<Ref<SceneObject>>(kGondolas);
  float teller_rotation = 0.0f;
  float kreuz_rotation = 0.0f;
  std::vector<float> gondel_start_rot = std::vector<float>(kGondolas);
  std::vector<float> gondel_sin1 = std::vector<float>(kGondolas);
  std::vector<float> gondel_sin2 = std::vector<float>(kGondolas);
  std::vector<float> gondel_sin3 = std::vector<float>(kGondolas);
  std::vector<float> gondel_add1 = std::vector<float>(kGondolas);
  std::vector<float> gondel_add2 = std::vector<float>(kGondolas);
  std::vector<float> gondel_add3 = std::vector<float>(kGondolas);
};

}  // namespace game
