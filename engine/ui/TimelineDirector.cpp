#include "engine/ui/TimelineDirector.h"

#include "engine/core/Runtime.h"

namespace eng {

void TimelineDirector::onCreate() {
  if (playOnAwake) play();
}

void TimelineDirector::play() {
  if (duration > 0.0 && time >= duration) time = 0.0;
  if (playing_) return;
  playing_ = true;
  runtime().trace().emit("timeline played", {{"object", object().path()}, {"time", time}});
}

void TimelineDirector::pause() {
  if (!playing_) return;
  playing_ = false;
  runtime().trace().emit("timeline paused", {{"object", object().path()}, {"time", time}});
}

void TimelineDirector::stop() {
  const bool was = playing_;
  playing_ = false;
  time = 0.0;
  if (was) runtime().trace().emit("timeline stopped", {{"object", object().path()}});
}

void TimelineDirector::setTime(double t) {
  time = t < 0.0 ? 0.0 : t;
  runtime().trace().emit("timeline time set", {{"object", object().path()}, {"time", time}});
}

void TimelineDirector::update() {
  if (!playing_) return;
  time += double(runtime().time().deltaTime());
  if (duration > 0.0 && time >= duration) {
    time = duration;
    playing_ = false;
    runtime().trace().emit("timeline finished", {{"object", object().path()}});
  }
}

void TimelineDirector::reflect(ClassBuilder<TimelineDirector>& b) {
  b.field("time", &TimelineDirector::time)
      .field("duration", &TimelineDirector::duration)
      .field("playOnAwake", &TimelineDirector::playOnAwake);
  b.op("play", &TimelineDirector::play).op("pause", &TimelineDirector::pause).op("stop", &TimelineDirector::stop);
}

}  // namespace eng
