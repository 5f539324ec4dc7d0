/*
 * Adds the ambience component types to the runtime's registry, each under a string equal to its
 * class name; the names are literals, so they don't follow a renamed class.
 */
#include "game/ambience/AmbienceModule.h"

#include "engine/core/Runtime.h"
#include "game/ambience/CarsRandomColor.h"
#include "game/ambience/Enabler.h"
#include "game/ambience/LightNightTimer1.h"
#include "game/ambience/RandomMusic.h"
#include "game/ambience/ShowMoney.h"

namespace game {

void installAmbience(eng::Runtime& runtime) {
  auto& r = runtime.registry();
  r.add<LightNightTimer1>("LightNightTimer1");
  r.add<CarsRandomColor>("CarsRandomColor");
  r.add<RandomMusic>("RandomMusic");
  r.add<Enabler>("Enabler");
  r.add<ShowMoney>("ShowMoney");
}

}  // namespace game
