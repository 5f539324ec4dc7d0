#pragma once
// A cinematic timeline's playhead. The film itself is scene data the window client plays; here the
// playback time is what scripts and tests see, and the film's signals call operations at their
// times.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/ui/UiBinding.h"

namespace eng {

// An operation the film calls when its playhead passes `time`:
//   {"time": 12.5, "target": "Path", "component": "Class", "op": "Name", "arg": value}
struct TimelineSignal {
  double time = 0.0;
  UiBinding call;
};

template <>
struct FieldTraits<TimelineSignal> {
  static const char* typeName() { return "timeline signal"; }
  static bool read(const nlohmann::json& j, TimelineSignal& out, LoadContext& ctx);
  static nlohmann::json write(const TimelineSignal& s);
  static void remap(TimelineSignal& s, const RefRemap& m) { FieldTraits<UiBinding>::remap(s.call, m); }
};

// Scene data: "duration" (0: no end), "playOnAwake", "pausePoints" (seconds at which the playhead
// stops until played on), "signals". Every time is from 0 to kMaxFilmSeconds: past that a frame's
// step no longer moves the playhead.
inline constexpr double kMaxFilmSeconds = 86400.0;
class TimelineDirector final : public Component {
 public:
  double time = 0.0;       // playback time in seconds
  double duration = 0.0;   // 0: the film has no end
  bool playOnAwake = true; // plays from its start each time its object is shown
  std::vector<double> pausePoints;
  std::vector<TimelineSignal> signals;

  // From where it stands (on past a pause point it stands at), or from the start when it had
  // reached its end.
  void play();
  // Holds the playback time.
  void pause();
  // Back to the start, not playing.
  void stop();
  bool isPlaying() const { return playing_; }
  // Jumps the playhead (a skip control); negative times count as 0. Signals and pause points it
  // jumps over are passed by.
  void setTime(double t);
  double getTime() const { return time; }

  static void reflect(ClassBuilder<TimelineDirector>& b);
  void checkTimes(std::vector<std::string>& problems) const;

 protected:
  void onEnable() override;
  // Advances on game time; hidden or switched off, the playhead holds.
  void update() override;

 private:
  void setTimeOp(float t) { setTime(double(t)); }
  void fireSignals(double from, double to);

  bool playing_ = false;
  double heldAt_ = -1.0;  // the pause point it stopped at, so playing on does not stop there again
};

}  // namespace eng
