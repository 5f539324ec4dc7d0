#include "game/rides/RideAutoscooter.h"

namespace game {

void RideAutoscooter::findParts() {
  wagen = part("wagen_center");
}

void RideAutoscooter::step(float dt) {
  pose(wagen, 0, turn(wagen_rot, 25, dt), 0);
}

void RideAutoscooter::reflect(ClassBuilder<RideAutoscooter>& b) {
  // All of it is the ride's own: scene data gives only the model.
  b.state("wagen", &RideAutoscooter::wagen)
      .state("wagen_rot", &RideAutoscooter::wagen_rot);
}

}  // namespace game
