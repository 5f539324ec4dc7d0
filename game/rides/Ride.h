#pragma once
// What every fairground ride shares: it finds its moving parts by child path once, when it is
// created, and moves them every frame by the scaled frame time. A ride with a start step also steps
// when its scene starts, so its first frame steps twice.
#include <cmath>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "game/Script.h"

namespace game {

class Ride : public Component {
 protected:
  virtual void findParts() = 0;
  virtual void begin() {}  // when the scene starts
  virtual void step(float dt) = 0;

  // The descendant at `path` ("plattform/staender/arm") below `under`, by default the ride's own
  // object. A missing part is a data error: it is logged once and the ride stays still.
  Ref<SceneObject> part(std::string_view path);
  Ref<SceneObject> part(const Ref<SceneObject>& under, std::string_view path);
  // The component of class T on a part, with the same rule.
  template <class T>
  Ref<T> partComponent(const Ref<SceneObject>& on, std::string_view className) {
    Ref<T> found = on ? on->getComponent<T>() : Ref<T>();
    if (on && !found) missing(fmt::format("no {} on \"{}\"", className, on->name()));
    return found;
  }

  // Turning at `speed` degrees per second; fmod keeps the dividend's sign, so a negative speed
  // stays in (-360, 0].
  static float turn(float& angle, float speed, float dt) {
    angle = std::fmod(angle + speed * dt, 360.0f);
    return angle;
  }
  // A sine swing read from the phase before this frame's advance. The phase wraps at 360 although
  // the sine reads it in radians, so the pose jumps at the wrap.
  static float swing(float& phase, float amplitude, float rate, float dt) {
    const float value = amplitude * std::sin(phase);
    phase = std::fmod(phase + rate * dt, 360.0f);
    return value;
  }
  static void pose(const Ref<SceneObject>& part, float x, float y, float z) { part->setLocalEulerAngles({x, y, z}); }

 private:
  void onCreate() final;
  void onStart() final;
  void update() final;
  void missing(const std::string& what);

  bool complete_ = true;
};

// The wait-up-wait-down cycle of the lifting and tilting rides, on their mode field: 0 waits at the
// low end, 1 moves up, 2 waits at the high end, any other value moves down. The moving value is not
// clamped; it stops at the first frame that reaches or passes the limit.
struct LiftCycle {
  float waitTime;
  float speed;
  float low;
  float high;

  void step(int& mode, float& timer, float& value, float dt) const;
};

}  // namespace game
