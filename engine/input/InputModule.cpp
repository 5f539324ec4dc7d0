/*
 * Turns the "hold" and "touch" steps of a scenario into input on the scripted source, and installs
 * the input facility on a runtime. A step handler first works out the step's length in frames and
 * checks its whole JSON value, then puts the input on the scripted source, runs the frames, and
 * takes the input off again. The handlers return an empty string on success or a message that
 * quotes the bad value. They look the Input subsystem up when a step runs, so it has to be
 * installed by then.
 */
#include "engine/input/InputModule.h"

#include <cmath>
#include <functional>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/input/InputRecorder.h"
#include "engine/input/Touchpad.h"
#include "engine/runner/ScenarioSteps.h"

namespace eng {

namespace {

using json = nlohmann::json;

// "frames": n or "seconds": s (rounded to whole frames); exactly one of them.
std::string stepFrames(const json& step, const StepContext& ctx, int& frames) {
  // Equal flags mean both or neither were given, and both cases are refused. With frameDt at 1/60,
  // "seconds": 0.5 gives 30 frames.
  const bool hasFrames = step.contains("frames");
  const bool hasSeconds = step.contains("seconds");
  if (hasFrames == hasSeconds) return "give the step either \"frames\" or \"seconds\"";
  if (hasFrames) {
    const json& f = step["frames"];
    // The type is tested first because get on a JSON value that is not a number throws instead of
    // returning.
    if (!f.is_number_integer() || f.get<long long>() < 0 || f.get<long long>() > 1'000'000)
      return "\"frames\" must be a whole number from 0 to 1000000, got " + f.dump();
    frames = int(f.get<long long>());
    return {};
  }
  const json& s = step["seconds"];
  // A frameDt of zero or less is refused here too, since the next step divides by it.
  if (!s.is_number() || !std::isfinite(s.get<double>()) || s.get<double>() < 0 || ctx.frameDt <= 0)
    return "\"seconds\" must be a number of at least 0, got " + s.dump();
  // The count stays a double until it has passed the limit, because converting an oversized double
  // to int is undefined.
  const double n = std::round(s.get<double>() / ctx.frameDt);
  if (n > 1'000'000) return "\"seconds\" is too long: " + s.dump();
  frames = int(n);
  return {};
}

bool readVec2(const json& j, Vec2& out) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
  out = Vec2(j[0].get<float>(), j[1].get<float>());
  return true;
}

bool readFinite(const json& j, float& out) {
  if (!j.is_number() || !std::isfinite(j.get<double>())) return false;
  out = j.get<float>();
  return true;
}

// Parses one held input into a pair of actions (press, release) on the scripted source.
std::string parseHold(const json& h, Input& input, std::vector<std::function<void()>>& press,
                      std::vector<std::function<void()>>& release) {
  // Nothing is pressed while parsing. Each valid input adds exactly one press and one release, so
  // the two lists stay matched, and an error adds neither.
  if (!h.is_object()) return "each held input must be an object, got " + h.dump();
  ScriptedInput& s = input.scripted();
  const int kinds = int(h.contains("axis")) + int(h.contains("key")) + int(h.contains("button")) +
                    int(h.contains("mouse")) + int(h.contains("joystick"));
  // Exactly one kind may be named; {"key": "W", "mouse": 0} counts 2 and is refused. The branches
  // below rely on this, and the last one takes "mouse" as given.
  if (kinds != 1) return "a held input names one of \"axis\", \"key\", \"button\", \"mouse\", \"joystick\": " + h.dump();

  if (h.contains("axis") || h.contains("joystick")) {
    const bool joy = h.contains("joystick");
    const json& n = joy ? h["joystick"] : h["axis"];
    if (!n.is_string()) return "an axis name must be a string, got " + n.dump();
    float v = 0.0f;
    if (!h.contains("value") || !readFinite(h["value"], v)) return "a held axis needs a numeric \"value\": " + h.dump();
    const std::string name = n.get<std::string>();
    if (joy) {
      // The name and value are captured by copy because the JSON locals are gone when the action
      // runs. The scripted source is captured by reference, so the actions must not outlive the
      // Input that owns it.
      press.push_back([&s, name, v] { s.holdJoystick(name, v); });
      release.push_back([&s, name] { s.releaseJoystick(name); });
    } else {
      press.push_back([&s, name, v] { s.holdAxis(name, v); });
      release.push_back([&s, name] { s.releaseAxis(name); });
    }
    return {};
  }
  if (h.contains("key")) {
    const json& n = h["key"];
    const auto k = n.is_string() ? keyFromName(n.get<std::string>()) : std::nullopt;
    if (!k) return "unknown key " + n.dump() + " (names such as \"W\", \"Space\", \"LeftShift\", \"UpArrow\")";
    press.push_back([&s, k] { s.holdKey(*k, true); });
    release.push_back([&s, k] { s.holdKey(*k, false); });
    return {};
  }
  if (h.contains("button")) {
    const json& n = h["button"];
    if (!n.is_string()) return "a button name must be a string, got " + n.dump();
    const std::string name = n.get<std::string>();
    press.push_back([&s, name] { s.holdButton(name, true); });
    release.push_back([&s, name] { s.holdButton(name, false); });
    return {};
  }
  const json& m = h["mouse"];
  if (!m.is_number_integer() || m.get<int>() < 0 || m.get<int>() >= kMouseButtons)
    return "a mouse button is 0, 1 or 2, got " + m.dump();
  const int b = m.get<int>();
  press.push_back([&s, b] { s.holdMouse(b, true); });
  release.push_back([&s, b] { s.holdMouse(b, false); });
  return {};
}

std::string holdStep(const json& step, StepContext& ctx) {
  Input* input = Input::of(ctx.runtime);
  if (!input) return "input is not installed";
  int frames = 0;
  if (auto e = stepFrames(step, ctx, frames); !e.empty()) return e;
  const json& held = step["hold"];
  std::vector<std::function<void()>> press, release;
  if (held.is_array()) {
    // One bad entry ends the step before any press has run, so a list is applied whole or not at
    // all.
    for (const auto& h : held)
      if (auto e = parseHold(h, *input, press, release); !e.empty()) return e;
  } else if (auto e = parseHold(held, *input, press, release); !e.empty()) {
    return e;
  }
  for (auto& p : press) p();
  // The presses have to come before the frames, since the source is polled at the start of each
  // one. The releases come after the last frame, so the game sees the inputs go up on the first
  // frame of whatever runs next.
  ctx.runFrames(frames);
  for (auto& r : release) r();
  return {};
}

std::string touchStep(const json& step, StepContext& ctx) {
  Input* input = Input::of(ctx.runtime);
  if (!input) return "input is not installed";
  int frames = 0;
  if (auto e = stepFrames(step, ctx, frames); !e.empty()) return e;
  const json& list = step["touch"];
  if (!list.is_array()) return "\"touch\" must be a list of touches, got " + list.dump();
  std::vector<ScriptedInput::HeldTouch> touches;
  for (const auto& t : list) {
    ScriptedInput::HeldTouch h;
    if (!t.is_object() || !t.contains("id") || !t["id"].is_number_integer())
      return "a touch needs an integer \"id\": " + t.dump();
    h.fingerId = t["id"].get<int>();
    if (!t.contains("position") || !readVec2(t["position"], h.position))
      return "a touch needs a \"position\" of [x, y]: " + t.dump();
    // "delta" is optional, and without it the finger rests in place. A touch at [100, 200] with a
    // delta of [5, 0] held for 3 frames reports x as 100, 105 and 110.
    if (t.contains("delta") && !readVec2(t["delta"], h.perFrame)) return "a touch \"delta\" is [x, y]: " + t.dump();
    touches.push_back(h);
  }
  input->scripted().holdTouches(std::move(touches));
  ctx.runFrames(frames);
  input->scripted().releaseTouches();
  return {};
}

}  // namespace

void installInput(Runtime& runtime) {
  // A runtime that already has an Input keeps it, along with its sources and held state.
  if (!Input::of(runtime)) runtime.addSubsystem<Input>(runtime);
  runtime.registry().add<Touchpad>("Touchpad");
  registerScenarioStep("hold", holdStep);
  registerScenarioStep("touch", touchStep);
  installInputPlayback(runtime);
}

}  // namespace eng
