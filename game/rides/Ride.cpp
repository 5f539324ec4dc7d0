/*
 * Gates the ride hooks on one flag: onCreate sets it and calls findParts(), any failed lookup
 * clears it through missing(), and begin() and step() run only while it holds.
 */
#include "game/rides/Ride.h"

namespace game {

void Ride::onCreate() {
  // Must come before findParts(), whose lookups may clear it.
  complete_ = true;
  findParts();
}

void Ride::onStart() {
  if (complete_) begin();
}

void Ride::update() {
  if (complete_) step(deltaTime());
}

Ref<SceneObject> Ride::part(std::string_view path) { return part(Ref<SceneObject>(&object()), path); }

Ref<SceneObject> Ride::part(const Ref<SceneObject>& under, std::string_view path) {
  if (!under) return {};  // already reported
  SceneObject* found = under->find(path);
  if (!found) missing(fmt::format("no \"{}\" under \"{}\"", path, under->name()));
  return found;
}

// Only the first missing part is logged, since the flag is already down for later ones.
void Ride::missing(const std::string& what) {
  if (complete_)
    debugLog().error(fmt::format("{} on \"{}\": the model has {}; the ride stays still", classInfo().name,
                                 object().path(), what),
                     &object());
  complete_ = false;
}

// With speed 4, dt 0.5 and high 5, a rise from 0 goes 2, 4, 6 and stops at 6. The timer is zeroed
// as a move ends, so each following wait counts from zero.
void LiftCycle::step(int& mode, float& timer, float& value, float dt) const {
  switch (mode) {
    case 0:
      timer += dt;
      if (timer >= waitTime) mode = 1;
      break;
    case 1:
      value += speed * dt;
      if (value >= high) {
        mode = 2;
        timer = 0.0f;
      }
      break;
    case 2:
      timer += dt;
      if (timer >= waitTime) mode = 3;
      break;
    default:
      value -= speed * dt;
      if (value <= low) {
        mode = 0;
        timer = 0.0f;
      }
      break;
  }
}

}  // namespace game
