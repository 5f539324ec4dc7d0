#pragma once
// A cinematic timeline's playhead. The film itself is scene data the window client plays; here the
// playback time is what scripts and tests see.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace eng {

class TimelineDirector final : public Component {
 public:
  double time = 0.0;       // playback time in seconds
  double duration = 0.0;   // 0: the film has no end
  bool playOnAwake = true; // starts when its object is first shown

  // From where it stands, or from the start when it had reached its end.
  void play();
  // Holds the playback time.
  void pause();
  // Back to the start, not playing.
  void stop();
  bool isPlaying() const { return playing_; }
  // Jumps the playhead (a skip control); negative times count as 0.
  void setTime(double t);
  double getTime() const { return time; }

  static void reflect(ClassBuilder<TimelineDirector>& b);

 protected:
  void onCreate() override;
  // Advances on game time; hidden or switched off, the playhead holds.
  void update() override;

 private:
  bool playing_ = false;
};

}  // namespace eng
