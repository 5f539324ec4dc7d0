/*
 * Looks up a turntable, its crosses and their gondolas, gives each gondola random phases and
 * rates, then turns all three levels every step. Poses are local, so a gondola also carries the
 * motion of its cross and the turntable. Part names and the gondola's axis come from model_, so a
 * derived ride can reuse both methods.
 */
#include "game/rides/RideBooster.h"

#include <fmt/format.h>

namespace game {

void RideBooster::findParts() {
  teller = part(model_.turntable);
  for (int k = 0; k < kCrosses; ++k) {
    kreuze[k] = part(teller, fmt::format(fmt::runtime(model_.crossFormat), k + 1));
    // Gondolas are stored cross by cross, while the names count from 1: k = 1, a = 2 is cross 2,
    // arm 3, at index 6.
    for (int a = 0; a < 4; ++a) gondeln[4 * k + a] = part(kreuze[k], fmt::format(fmt::runtime(model_.gondolaFormat), a + 1));
  }
  teller_rotation = 0.0f;
  kreuz_rotation = 0.0f;
  auto& random = runtime().random();
  for (int i = 0; i < kGondolas; ++i) {
    gondel_start_rot[i] = gondeln[i] ? gondeln[i]->localEulerAngles().y : 0.0f;
    gondel_sin1[i] = random.range(0.0f, 360.0f);
    gondel_sin2[i] = random.range(0.0f, 360.0f);
    gondel_sin3[i] = random.range(0.0f, 360.0f);
    // Rates are in radians per second: 0.2 repeats after about 31 s, 3 after about 2.1 s.
    gondel_add1[i] = random.range(0.2f, 3.0f);
    gondel_add2[i] = random.range(0.2f, 3.0f);
    gondel_add3[i] = random.range(0.2f, 3.0f);
  }
}

void RideBooster::step(float dt) {
  pose(teller, 0, turn(teller_rotation, 60, dt), 0);
  // All crosses share this angle, so it advances once, before the loop; inside, it would turn four
  // times as fast.
  turn(kreuz_rotation, -210, dt);
  for (const auto& kreuz : kreuze) pose(kreuz, 0, kreuz_rotation, 0);
  for (int i = 0; i < kGondolas; ++i) {
    // The amplitudes sum to 1020, so the swing stays within about 291 degrees either side of the
    // start angle.
    const float angle =
        (360 * std::sin(gondel_sin1[i]) + 210 * std::sin(gondel_sin2[i]) + 450 * std::sin(gondel_sin3[i])) / 3.5f +
        gondel_start_rot[i];
    // The booster's start angle was read from y, yet its gondolas turn about z.
    if (model_.gondolaTurnsAboutY) pose(gondeln[i], 0, angle, 0);
    else pose(gondeln[i], 0, 0, angle);
    // Only the step is reduced; the phases themselves never wrap.
    gondel_sin1[i] += std::fmod(gondel_add1[i] * dt, 360.0f);
    gondel_sin2[i] -= std::fmod(gondel_add2[i] * dt, 360.0f);
    gondel_sin3[i] += std::fmod(gondel_add3[i] * dt, 360.0f);
  }
}

void RideBooster::reflect(ClassBuilder<RideBooster>& b) {
  // All of it is the ride's own: scene data gives only the model.
  b.state("teller", &RideBooster::teller)
      .state("kreuze", &RideBooster::kreuze)
      .state("gondeln", &RideBooster::gondeln)
      .state("teller_rotation", &RideBooster::teller_rotation)
      .state("kreuz_rotation", &RideBooster::kreuz_rotation)
      .state("gondel_start_rot", &RideBooster::gondel_start_rot)
      .state("gondel_sin1", &RideBooster::gondel_sin1)
      .state("gondel_sin2", &RideBooster::gondel_sin2)
      .state("gondel_sin3", &RideBooster::gondel_sin3)
      .state("gondel_add1", &RideBooster::gondel_add1)
      .state("gondel_add2", &RideBooster::gondel_add2)
      .state("gondel_add3", &RideBooster::gondel_add3);
}

}  // namespace game
