/*
 * Records what a device holds on each frame as scenario steps, and plays such steps back. On the
 * way in, a wrapping source polls the device into an empty state, hands that to the recorder, and
 * merges it into the game's frame. The recorder turns each frame into JSON, counts identical
 * frames in a row as one open run, and closes the run when the input changes or a note comes
 * between. On the way out, the "input" step parses the same JSON and holds it on a playback source
 * for the step's frames. Both sides start the mouse at (0, 0) and carry its position from step to
 * step, which lets a run leave out a position that did not change.
 */
#include "engine/input/InputRecorder.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

#include "engine/core/Runtime.h"
#include "engine/runner/ScenarioSteps.h"

namespace eng {

namespace {

using json = nlohmann::json;
using ordered = nlohmann::ordered_json;

// Goes through shortestNumber so that 0.1f is written as 0.1 and not as 0.10000000149011612.
ordered number(float v) { return shortestNumber(v); }

ordered pair(Vec2 v) { return ordered::array({number(v.x), number(v.y)}); }

// What a source holding `from` adds to the frame's state (the way the devices and the scripted
// source add theirs).
void addHeld(const InputState& from, InputState& next) {
  // Keys, mouse buttons and named buttons combine with what earlier sources hold, and mouse
  // movement adds up, but an axis or joystick value replaces an earlier one of the same name. The
  // mouse position is left to the caller, because a state cannot tell whether its position was
  // set.
  next.keys |= from.keys;
  for (std::size_t b = 0; b < std::size_t(kMouseButtons); ++b) next.mouse[b] = next.mouse[b] || from.mouse[b];
  next.mouseDelta += from.mouseDelta;
  for (const auto& [name, v] : from.axes) next.axes[name] = v;
  for (const auto& b : from.buttons) next.buttons.insert(b);
  for (const auto& [name, v] : from.joystick) next.joystick[name] = v;
  for (const auto& t : from.touches) next.touches.push_back(t);
}

class RecordingSource final : public InputSource {
 public:
  RecordingSource(std::shared_ptr<InputSource> device, std::shared_ptr<InputRecorder> recorder)
      : device_(std::move(device)), recorder_(std::move(recorder)) {}
  void poll(InputState& next) override {
    // The device writes into a state of its own, so input from sources polled earlier is not
    // recorded as the device's. The position is seeded from the frame, so a device that does not
    // move the mouse records where it already was and the copy back changes nothing.
    InputState held;
    held.mousePosition = next.mousePosition;
    device_->poll(held);
    recorder_->record(held);
    addHeld(held, next);
    next.mousePosition = held.mousePosition;
  }

 private:
  std::shared_ptr<InputSource> device_;
  std::shared_ptr<InputRecorder> recorder_;
};

// Plays "input" steps: holds a step's input for its frames and, once any step moved the mouse,
// keeps it where the last one put it (as the device reported it every frame).
struct PlaybackSource final : InputSource {
  InputState held;
  Vec2 position{0.0f};
  void poll(InputState& next) override {
    // The position is written on every poll, also between steps when nothing is held. It starts at
    // (0, 0) like the recorder's position_, so a recording whose first run sits there needs no
    // "mouse_position".
    addHeld(held, next);
    next.mousePosition = position;
  }
};

struct Playback {
  std::shared_ptr<PlaybackSource> source;
};

bool readFloat(const json& j, float& out) {
  // The bound lies just under the largest float, so the conversion below stays in range; 1e39 is a
  // finite double but is refused.
  if (!j.is_number() || !std::isfinite(j.get<double>()) || std::fabs(j.get<double>()) > 3.4e38) return false;
  out = j.get<float>();
  return true;
}

bool readPair(const json& j, Vec2& out) {
  return j.is_array() && j.size() == 2 && readFloat(j[0], out.x) && readFloat(j[1], out.y);
}

std::string readValues(const json& j, const char* what, std::map<std::string, float, std::less<>>& out) {
  if (!j.is_object()) return fmt::format("\"{}\" maps names to numbers, got {}", what, j.dump());
  for (auto it = j.begin(); it != j.end(); ++it) {
    float v = 0;
    if (!readFloat(it.value(), v)) return fmt::format("\"{}\": \"{}\" needs a finite number, got {}", what, it.key(), it.value().dump());
    out[it.key()] = v;
  }
  return {};
}

std::string inputStep(const json& step, StepContext& ctx) {
  Input* input = Input::of(ctx.runtime);
  if (!input) return "input is not installed";
  const json& f = step.contains("frames") ? step["frames"] : json();
  if (!f.is_number_integer() || f.get<long long>() < 0 || f.get<long long>() > 1'000'000)
    return "an \"input\" step runs \"frames\": a whole number from 0 to 1000000, got " + f.dump();
  InputState held;
  bool moved = false;
  // The value is parsed into a local state first, so a bad step leaves the playback source as it
  // was.
  if (const std::string why = inputFromJson(step["input"], held, moved); !why.empty()) return why;
  Playback& playback = ctx.runtime.runState<Playback>();
  // The source is kept in the runtime's run state and added once, on the first "input" step. Later
  // steps only change what it holds.
  if (!playback.source) {
    playback.source = std::make_shared<PlaybackSource>();
    input->addSource(playback.source);
  }
  // A step without "mouse_position" keeps the position of the step before it; held.mousePosition
  // would be (0, 0) in that case.
  if (moved) playback.source->position = held.mousePosition;
  playback.source->held = std::move(held);
  ctx.runFrames(int(f.get<long long>()));
  // Only the held input is cleared. The position stays, so a following {"frames": n} step still
  // reads the mouse where this step left it.
  playback.source->held = InputState{};
  return {};
}

}  // namespace

ordered shortestNumber(float v) {
  const std::string shortest = fmt::format("{}", v);
  const double d = std::strtod(shortest.c_str(), nullptr);
  // The text is read back as a double and kept only if it narrows to the same float. Otherwise the
  // float's exact double value is used; NaN takes that path because it equals nothing.
  return float(d) == v ? ordered(d) : ordered(double(v));
}

ordered inputToJson(const InputState& s, bool position) {
  ordered j = ordered::object();
  ordered keys = ordered::array();
  // Starts at 1 to skip Key::None. Members are added in a fixed order and the maps and sets are
  // sorted, so equal states give equal JSON, which record() relies on when it compares frames.
  for (std::size_t k = 1; k < kKeyCount; ++k)
    if (s.keys.test(k)) keys.push_back(keyName(Key(k)));
  if (!keys.empty()) j["keys"] = keys;
  ordered mouse = ordered::array();
  for (int b = 0; b < kMouseButtons; ++b)
    if (s.mouse[std::size_t(b)]) mouse.push_back(b);
  if (!mouse.empty()) j["mouse"] = mouse;
  if (position) j["mouse_position"] = pair(s.mousePosition);
  if (s.mouseDelta != Vec2(0.0f)) j["mouse_delta"] = pair(s.mouseDelta);
  for (const auto& [name, v] : s.axes) j["axes"][name] = number(v);
  for (const auto& b : s.buttons) j["buttons"].push_back(b);
  for (const auto& [name, v] : s.joystick) j["joystick"][name] = number(v);
  for (const auto& t : s.touches) j["touches"].push_back({{"id", t.fingerId}, {"position", pair(t.position)}, {"delta", pair(t.deltaPosition)}});
  return j;
}

std::string inputFromJson(const json& j, InputState& out, bool& hasPosition) {
  if (!j.is_object()) return "\"input\" must be an object of held input, got " + j.dump();
  // Starting from an empty state means a member that is left out reads as not held. On an error,
  // `out` may be partly filled and should not be used.
  out = InputState{};
  hasPosition = false;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    const json& v = it.value();
    if (k == "keys") {
      if (!v.is_array()) return "\"keys\" must be a list of key names, got " + v.dump();
      for (const auto& name : v) {
        const auto key = name.is_string() ? keyFromName(name.get<std::string>()) : std::nullopt;
        if (!key) return "unknown key " + name.dump() + " (names such as \"W\", \"Space\", \"LeftShift\", \"UpArrow\")";
        out.keys.set(std::size_t(*key));
      }
    } else if (k == "mouse") {
      if (!v.is_array()) return "\"mouse\" must be a list of held mouse buttons, got " + v.dump();
      for (const auto& b : v) {
        if (!b.is_number_integer() || b.get<long long>() < 0 || b.get<long long>() >= kMouseButtons)
          return "a mouse button is 0, 1 or 2, got " + b.dump();
        out.mouse[std::size_t(b.get<long long>())] = true;
      }
    } else if (k == "mouse_position" || k == "mouse_delta") {
      Vec2& p = k == "mouse_position" ? out.mousePosition : out.mouseDelta;
      if (!readPair(v, p)) return "\"" + k + "\" is [x, y] in pixels, got " + v.dump();
      // Only "mouse_position" sets the flag; a "mouse_delta" alone leaves the playback position
      // where it was.
      hasPosition = hasPosition || k == "mouse_position";
    } else if (k == "axes" || k == "joystick") {
      if (auto why = readValues(v, k.c_str(), k == "axes" ? out.axes : out.joystick); !why.empty()) return why;
    } else if (k == "buttons") {
      if (!v.is_array()) return "\"buttons\" must be a list of button names, got " + v.dump();
      for (const auto& b : v) {
        if (!b.is_string()) return "a button name must be a string, got " + b.dump();
        out.buttons.insert(b.get<std::string>());
      }
    } else if (k == "touches") {
      if (!v.is_array()) return "\"touches\" must be a list of fingers, got " + v.dump();
      for (const auto& t : v) {
        Touch touch;
        // The range is checked as long long before the cast, so an id that does not fit an int is
        // refused instead of changed.
        if (!t.is_object() || !t.contains("id") || !t["id"].is_number_integer() || t["id"].get<long long>() < INT32_MIN ||
            t["id"].get<long long>() > INT32_MAX)
          return "a finger needs an integer \"id\": " + t.dump();
        touch.fingerId = int(t["id"].get<long long>());
        if (!t.contains("position") || !readPair(t["position"], touch.position))
          return "a finger needs a \"position\" of [x, y]: " + t.dump();
        if (t.contains("delta") && !readPair(t["delta"], touch.deltaPosition)) return "a finger's \"delta\" is [x, y]: " + t.dump();
        out.touches.push_back(touch);
      }
    } else {
      // An unknown member is an error, so a misspelt name fails the step instead of silently
      // holding nothing.
      return "\"input\" holds \"keys\", \"mouse\", \"mouse_position\", \"mouse_delta\", \"axes\", \"buttons\", "
             "\"joystick\" and \"touches\"; not \"" + k + "\"";
    }
  }
  return {};
}

std::shared_ptr<InputSource> InputRecorder::wrap(std::shared_ptr<InputSource> device) {
  // shared_from_this throws std::bad_weak_ptr unless a shared_ptr already owns the recorder. The
  // recorder keeps no pointer back to the source, so the two form no ownership cycle.
  return std::make_shared<RecordingSource>(std::move(device), shared_from_this());
}

void InputRecorder::record(const InputState& held) {
  // The position is included each time, so a mouse move alone ends a run. run() takes it out again
  // where it repeats.
  ordered j = inputToJson(held, true);
  ++frames_;
  if (count_ > 0 && j == current_) {
    ++count_;
    return;
  }
  // The old run has to be stored before current_ is overwritten. On the first frame, or right
  // after a note, the count is 0 and close() does nothing.
  close();
  current_ = std::move(j);
  count_ = 1;
}

void InputRecorder::note(ordered step) {
  // Closing the open run fixes the step's place. Even if the next frame holds the same input, it
  // starts a new run after the note.
  close();
  steps_.push_back(std::move(step));
}

ordered InputRecorder::run() const {
  ordered held = current_;
  // position_ is where the steps before this run leave the mouse. After 30 idle frames at [412,
  // 300], 90 frames of W at the same spot come out as {"input": {"keys": ["W"]}, "frames": 90}.
  if (held["mouse_position"] == pair(position_)) held.erase("mouse_position");
  if (held.empty()) return {{"frames", count_}};
  return {{"input", std::move(held)}, {"frames", count_}};
}

void InputRecorder::close() {
  if (count_ == 0) return;
  // run() must come before position_ is updated; the other way round, each run would match its own
  // position and drop it.
  steps_.push_back(run());
  const ordered& p = current_["mouse_position"];
  position_ = Vec2(p[0].get<float>(), p[1].get<float>());
  count_ = 0;
}

std::vector<ordered> InputRecorder::steps() const {
  std::vector<ordered> all = steps_;
  // The open run is added to the copy only, so reading the steps does not split a run that is
  // still being recorded.
  if (count_ > 0) all.push_back(run());
  return all;
}

void installInputPlayback(Runtime&) { registerScenarioStep("input", inputStep); }

}  // namespace eng
