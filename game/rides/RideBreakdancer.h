#pragma once
// The breakdancer: the booster's ride on another model, its gondolas turning about their own y axis.
#include "game/rides/RideBooster.h"

namespace game {

class RideBreakdancer : public RideBooster {
 public:
  RideBreakdancer() : RideBooster(kBreakdancer) {}

 private:
  static constexpr Model kBreakdancer{"plattform_typ_01a/teller_null/teller", "kreuz_0{}", "gondel{}", true};
};

}  // namespace game
