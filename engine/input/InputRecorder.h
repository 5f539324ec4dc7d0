#pragma once
// A session's input as scenario steps, and back. The recorder sits between a device source (the
// window's keys, mouse, fingers and controllers) and the game: every frame it notes exactly what the
// device held, and the frames come out as runs of identical input,
//   {"input": {"keys": ["W"], "mouse_position": [412, 300]}, "frames": 90}
// which the "input" step plays back through a source of its own, so the game reads the same state
// on the same frames as it did in the session. Frames where nothing was held are {"frames": n}.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/input/Input.h"

namespace eng {

class Runtime;

// One frame's held input as the "input" step's value: only what is held; the mouse position only
// when `position` is set (a mouse stays where it was until it moves).
nlohmann::ordered_json inputToJson(const InputState& state, bool position);
// The reverse; "" or why the value is not one. `hasPosition` says whether it moved the mouse.
std::string inputFromJson(const nlohmann::json& j, InputState& out, bool& hasPosition);

// A float as the shortest JSON number that reads back as the same float (files stay readable and exact).
nlohmann::ordered_json shortestNumber(float v);

class InputRecorder : public std::enable_shared_from_this<InputRecorder> {
 // Made with std::make_shared: the sources it hands out keep it alive.
 public:
  // A source that polls `device`, records what it held and hands that on to the game unchanged.
  std::shared_ptr<InputSource> wrap(std::shared_ptr<InputSource> device);
  // A step that happened between two frames (a tap on a control): it goes before the next frame.
  void note(nlohmann::ordered_json step);
  // The recorded steps so far, the frames still running included.
  std::vector<nlohmann::ordered_json> steps() const;
  long long frames() const { return frames_; }

  void record(const InputState& held);

 private:
  nlohmann::ordered_json run() const;
  void close();

  std::vector<nlohmann::ordered_json> steps_;
  nlohmann::ordered_json current_;  // the open run's input (with its mouse position)
  long long count_ = 0;     // frames in the open run
  long long frames_ = 0;
  Vec2 position_{0.0f};     // the mouse position the steps so far leave
};

// Registers the "input" step with the scenario runner.
void installInputPlayback(Runtime& runtime);

}  // namespace eng
