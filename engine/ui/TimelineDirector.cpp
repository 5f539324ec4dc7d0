/*
 * Moves a playhead through a film on game time and calls the operations bound to the times it
 * passes. An update works out where the frame's step ends, cut short by the film's end or the
 * first pause point, stores that as `time`, and then fires the signals in between. A signal may
 * call this component's own operations, so the code after it checks that the playhead still stands
 * where the step left it before finishing or pausing.
 */
#include "engine/ui/TimelineDirector.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "engine/core/Runtime.h"

namespace eng {

bool FieldTraits<TimelineSignal>::read(const nlohmann::json& j, TimelineSignal& out, LoadContext& ctx) {
  if (!j.is_object() || !j.contains("time") || !j["time"].is_number() || j["time"].get<double>() < 0)
    return detail::typeError(ctx, "a signal with a \"time\" of at least 0 and a binding", j);
  out.time = j["time"].get<double>();
  // The time is stripped from a copy, so the binding's own reader gets only the binding's fields.
  nlohmann::json binding = j;
  binding.erase("time");
  return FieldTraits<UiBinding>::read(binding, out.call, ctx);
}

nlohmann::json FieldTraits<TimelineSignal>::write(const TimelineSignal& s) {
  nlohmann::json j = FieldTraits<UiBinding>::write(s.call);
  j["time"] = s.time;
  return j;
}

void TimelineDirector::onEnable() {
  if (!playOnAwake) return;
  playing_ = false;
  time = 0.0;
  heldAt_ = -1.0;
  // Signals at the very start belong to this showing.
  fireSignals(-1.0, 0.0);
  play();
}

void TimelineDirector::play() {
  // With a duration of 10 and the playhead at 10, playing starts over from 0; with a duration of 0
  // there is no end to start over from.
  if (duration > 0.0 && time >= duration) {
    time = 0.0;
    heldAt_ = -1.0;
  }
  if (playing_) return;
  playing_ = true;
  if (runtime().trace().active()) runtime().trace().emit("timeline played", {{"object", object().path()}, {"time", time}});
}

void TimelineDirector::pause() {
  if (!playing_) return;
  playing_ = false;
  if (runtime().trace().active()) runtime().trace().emit("timeline paused", {{"object", object().path()}, {"time", time}});
}

void TimelineDirector::stop() {
  const bool was = playing_;
  playing_ = false;
  time = 0.0;
  heldAt_ = -1.0;
  if (was && runtime().trace().active()) runtime().trace().emit("timeline stopped", {{"object", object().path()}});
}

void TimelineDirector::setTime(double t) {
  time = t < 0.0 ? 0.0 : t;
  heldAt_ = -1.0;
  if (runtime().trace().active()) runtime().trace().emit("timeline time set", {{"object", object().path()}, {"time", time}});
}

void TimelineDirector::update() {
  if (!playing_) return;
  const double from = time;
  double to = time + double(runtime().time().deltaTime());
  // The first pause point passed in this frame stops the playhead on it.
  double pauseAt = std::numeric_limits<double>::infinity();
  // A pause point at `from` itself counts, so a jump onto one stops there, unless it is the one in
  // `heldAt_`. With a point at 5, a step from 4.9 to 5.1 stops at 5, and the step after play()
  // passes it.
  for (double p : pausePoints)
    if (p > from - 1e-9 && p <= to && p != heldAt_ && p < pauseAt) pauseAt = p;
  // A pause point exactly at the end loses to the end: the film finishes instead of pausing.
  const bool ends = duration > 0.0 && to >= duration && duration <= pauseAt;
  if (ends) to = duration;
  else if (pauseAt <= to) to = pauseAt;
  time = to;
  fireSignals(from, to);
  if (time != to) return;  // a signal moved the playhead
  if (ends) {
    playing_ = false;
    if (runtime().trace().active()) runtime().trace().emit("timeline finished", {{"object", object().path()}});
  } else if (pauseAt == to) {
    heldAt_ = to;
    pause();
  }
}

void TimelineDirector::fireSignals(double from, double to) {
  // Signals in (from, to], in time order; a signal may move or stop the playhead.
  std::vector<const TimelineSignal*> due;
  for (const auto& s : signals)
    if (s.time > from && s.time <= to) due.push_back(&s);
  if (due.empty()) return;
  std::stable_sort(due.begin(), due.end(), [](const auto* a, const auto* b) { return a->time < b->time; });
  // Later signals of this step are dropped once one has moved the playhead; one that only pauses
  // lets the rest fire.
  const double at = time;
  for (const TimelineSignal* s : due) {
    if (runtime().trace().active()) runtime().trace().emit("timeline signal", {{"object", object().path()}, {"time", s->time}, {"op", s->call.op}});
    invokeBinding(runtime(), s->call, object());
    if (time != at) return;
  }
}

void TimelineDirector::reflect(ClassBuilder<TimelineDirector>& b) {
  b.field("time", &TimelineDirector::time)
      .field("duration", &TimelineDirector::duration)
      .field("playOnAwake", &TimelineDirector::playOnAwake)
      .field("pausePoints", &TimelineDirector::pausePoints)
      .field("signals", &TimelineDirector::signals);
  b.op("play", &TimelineDirector::play)
      .op("pause", &TimelineDirector::pause)
      .op("stop", &TimelineDirector::stop)
      .op("setTime", &TimelineDirector::setTimeOp);
  b.check(&TimelineDirector::checkTimes);
}

void TimelineDirector::checkTimes(std::vector<std::string>& problems) const {
  // A not-a-number time fails the comparison and is reported too.
  auto fits = [](double t) { return t >= 0.0 && t <= kMaxFilmSeconds; };
  auto say = [&](const std::string& what) {
    problems.push_back(fmt::format("{} must be from 0 to {} seconds", what, kMaxFilmSeconds));
  };
  if (!fits(time)) say("\"time\"");
  if (!fits(duration)) say("\"duration\"");
  for (double p : pausePoints)
    if (!fits(p)) return say("every pause point");
  for (const auto& s : signals)
    if (!fits(s.time)) return say("every signal's \"time\"");
}

}  // namespace eng
