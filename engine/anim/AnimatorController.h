#pragma once
// An animation state machine's controller: its states, what follows a state that ends, the
// operations its states call at given times, and its parameters. Kind "controllers" in
// data/assets.json:
//
//   "controllers": {
//     "DoorController": {
//       "default": "Closed",
//       "states": {
//         "Closed":   {"length": 1.0, "loop": true},
//         "DoorAnim": {"length": 2.5, "next": "Open",
//                      "events": [{"time": 0.5, "op": "PlayCreak"}, {"time": 2.0, "op": "SetStep", "arg": 3}]},
//         "Open":     {"length": 1.0}
//       },
//       "parameters": {"UpDown": "bool", "Speed": {"type": "float", "default": 0.5}}
//     }
//   }
//
// states: name -> {length: seconds (>= 0, default 0), loop: bool (default false), next: name of the
//   state that follows when a non-looping state ends (none: it stays at its end), events: list of
//   {time: seconds into the state, op: operation name, arg: optional int, float, bool or string}}.
// An event calls its operation (by name, through the registry) on the first component of the
// animator's object that has one, when the state's time reaches the event's time; a looping state
// fires its events once per cycle.
// default: the state an animator plays when it is switched on (none: it plays nothing until told).
// parameters: name -> "bool" | "float" (default false / 0), or {"type": "bool" | "float", "default": v}.
// A malformed entry is left out and described in `problems`; an animator using the controller logs
// those once when it starts, so a data slip never stops a scene from loading.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

struct AnimationEvent {
  double time = 0.0;
  std::string op;
  nlohmann::json arg;  // null: no argument
};

struct AnimationState {
  std::string name;
  double length = 0.0;
  bool loop = false;
  std::string next;                   // empty: none
  std::vector<AnimationEvent> events;  // by time
};

enum class ParameterType { Bool, Float };

struct AnimatorParameter {
  std::string name;
  ParameterType type = ParameterType::Bool;
  bool boolDefault = false;
  float floatDefault = 0.0f;
};

class AnimatorController {
 public:
  static constexpr const char* kAssetKind = "controllers";
  static std::shared_ptr<AnimatorController> fromJson(const std::string& name, const nlohmann::json& data);

  std::string name;
  std::vector<AnimationState> states;          // by name
  std::string defaultState;                    // empty: none
  std::vector<AnimatorParameter> parameters;   // by name
  std::vector<std::string> problems;
  bool problemsReported = false;  // logged by the first animator that uses it

  // -1 when there is no such state.
  int stateIndex(std::string_view state) const;
  const AnimatorParameter* parameter(std::string_view param) const;
};

}  // namespace eng
