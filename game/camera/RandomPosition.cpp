/*
 * Start-up warns about empty lists and schedules a repeating call to func1, which moves and turns
 * the object by two independent draws. An empty list disables its own half and leaves the other
 * working.
 */
#include "game/camera/RandomPosition.h"

#include <fmt/format.h>

namespace game {

void RandomPosition::onStart() {
  // An empty list has nothing to draw from: that half of the hop is skipped rather than reading
  // past the end.
  if (positions.empty() || rotate.empty())
    debugLog().warning(fmt::format("RandomPosition on \"{}\": no {}; its hops skip them", object().path(),
                                   positions.empty() && rotate.empty() ? "positions or rotations"
                                   : positions.empty()                 ? "positions"
                                                                       : "rotations"),
                       &object());
  invokeRepeating("func1", 0.0, 26.0);
}

void RandomPosition::func1() {
  if (!positions.empty()) {
    const auto i = std::size_t(runtime().random().range(0, int(positions.size())));
    object().setLocalPosition(object().localPosition() + positions[i]);
  }
  if (!rotate.empty()) {
    // Drawn apart from i, so entries of the two lists are not paired and their lengths may differ:
    // 2 offsets and 3 rotations give 6 combinations.
    const auto j = std::size_t(runtime().random().range(0, int(rotate.size())));
    object().setRotation(rotate[j]);
  }
}

void RandomPosition::reflect(ClassBuilder<RandomPosition>& b) {
  b.field("positions", &RandomPosition::positions).field("rotate", &RandomPosition::rotate).op("func1", &RandomPosition::func1);
}

}  // namespace game
