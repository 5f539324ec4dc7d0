#pragma once
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace eng {

// A particle effect. Scene data: "playOnAwake" (true: plays each time it comes on, so an effect
// shown again restarts), "duration" (seconds, 5), "loop" (true). It plays on game time; hiding or
// switching it off stops it.
class ParticleEffect : public Component {
 public:
  bool playOnAwake() const { return playOnAwake_; }
  void setPlayOnAwake(bool on) { playOnAwake_ = on; }
  float duration() const { return duration_; }
  void setDuration(float seconds) { duration_ = seconds; }
  bool loop() const { return loop_; }
  void setLoop(bool on) { loop_ = on; }

  // From the start (again, when it plays). Nothing happens while it is off or hidden.
  void play();
  void stop();
  // True from play() until stop(), or for `duration` seconds when it does not loop.
  bool isPlaying() const;
  double time() const;  // seconds since it started playing

  static void reflect(ClassBuilder<ParticleEffect>& b);

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  bool playOnAwake_ = true;
  float duration_ = 5.0f;
  bool loop_ = true;

  bool playing_ = false;
  double startedAt_ = 0.0;  // game time
};

}  // namespace eng
