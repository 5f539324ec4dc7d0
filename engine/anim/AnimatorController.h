#pragma once
// An animation state machine's controller: its states, how one state leads to another, what each
// state moves, the operations its states call at given times, and its parameters. Kind
// "controllers" in data/assets.json (or any data/assets/*.json):
//
//   "controllers": {
//     "DoorController": {
//       "default": "Closed",
//       "states": {
//         "Closed":   {"length": 1.0, "loop": true,
//                      "transitions": [{"to": "DoorAnim", "when": [{"param": "Open", "is": true}]}]},
//         "DoorAnim": {"length": 2.5, "next": "Open",
//                      "curves": [{"path": "Panel", "property": "euler",
//                                  "keys": [[0, [0, 0, 0]], [2.5, [0, -100, 0]]]},
//                                 {"path": "Lamp", "component": "Light", "field": "intensity",
//                                  "keys": [[0, 0], [0.5, 2]]}],
//                      "events": [{"time": 0.5, "op": "PlayCreak"}, {"time": 2.0, "op": "SetStep", "arg": 3}]},
//         "Open":     {"length": 1.0, "transitions": [{"to": "Closed", "exitTime": 5}]}
//       },
//       "any": [{"to": "Closed", "when": [{"param": "Reset"}]}],
//       "parameters": {"Open": "bool", "Reset": "trigger", "Speed": {"type": "float", "default": 0.5}}
//     }
//   }
//
// states: name -> state:
//   length: seconds (>= 0); default: the time of the last key of its curves, else 0.
//   loop: bool (default false). A looping state starts over at its end; its curves and root motion
//     repeat each cycle and its events fire once per cycle.
//   next: the state that follows when a non-looping state ends (none: it stays at its end).
//   transitions: list of {to: state, when: [conditions], exitTime: seconds}, checked in order each
//     frame after the state's time has moved on; the first whose conditions all hold, and whose exit
//     time (seconds since the state was entered, loops included) has passed, is taken. A transition
//     needs conditions or an exit time. It is checked at the end of a non-looping state too, before
//     `next`, and while such a state stays at its end.
//   curves: list of keyed values the state moves, sampled at the state's time:
//     {path, property, keys} moves the animator's object (path "" or absent) or the descendant at
//       `path` ("Hinge/Panel", by child names): property "position" / "euler" / "scale" (local, keys
//       of [x, y, z], Euler angles in degrees interpolated angle by angle) or "active" (keys of
//       booleans; the value of the last key passed, so it steps);
//     {path, component, field, keys} writes a number field of the first component of that class on
//       that object: "intensity", or one channel of a vector or colour field: "color.a", "offset.y";
//     {property: "rootPosition" | "rootYaw", keys} is root motion: how far the object itself walks
//       (metres along its own axes, keys of [x, y, z]) or turns (degrees about its up axis, keys of
//       numbers) from the state's start. Only with the animator's root motion on does it move the
//       object, by the change since the last frame; a looping state keeps walking.
//     keys: [[time, value], ...] by time, at least one; times >= 0 and never decreasing (two keys
//       at one time make a jump). Linear between keys; before the first key its value, after the
//       last key its value (a non-looping state holds its last pose).
//   events: list of {time: seconds into the state, op: operation name, arg: optional int, float,
//     bool or string}. An event calls its operation (by name, through the registry) on the first
//     component of the animator's object that has one, when the state's time reaches the event's time.
// any: transitions from whatever state plays, checked before the state's own; they need
//   conditions, take no exit time, and never restart the state that plays.
// conditions: {param: name} plus, by the parameter's type: bool {"is": true | false}; trigger
//   nothing (set, it holds; a transition taken consumes the triggers it tested); float {"greater": x}
//   or {"less": x}; int {"greater" | "less" | "equals" | "notEquals": n}.
// default: the state an animator plays when it is switched on (none: it plays nothing until told).
// parameters: name -> "bool" | "float" | "int" | "trigger" (default false / 0 / 0 / unset), or
//   {"type": ..., "default": v} (no default for a trigger).
// Unknown keys, malformed entries and names of states, parameters, component classes or fields that
// do not exist are listed in `problems`; a scene referring to a controller that has any does not load.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationCurve.h"

namespace eng {

class Registry;

struct AnimationEvent {
  double time = 0.0;
  std::string op;
  nlohmann::json arg;  // null: no argument
};

enum class ParameterType { Bool, Float, Int, Trigger };
const char* toString(ParameterType t);

struct AnimatorParameter {
  std::string name;
  ParameterType type = ParameterType::Bool;
  bool boolDefault = false;
  float floatDefault = 0.0f;
  int intDefault = 0;
};

enum class ConditionTest { IsTrue, IsFalse, Greater, Less, Equals, NotEquals };

struct TransitionCondition {
  int parameter = -1;  // index into the controller's parameters
  ParameterType type = ParameterType::Bool;
  ConditionTest test = ConditionTest::IsTrue;
  float threshold = 0.0f;  // float tests
  int count = 0;           // int tests
};

struct AnimatorTransition {
  int to = -1;             // state index
  double exitTime = -1.0;  // below 0: none
  std::vector<TransitionCondition> conditions;
};

struct AnimationState {
  std::string name;
  double length = 0.0;
  bool loop = false;
  std::string next;                   // empty: none
  std::vector<AnimationEvent> events;  // by time
  std::vector<AnimatorTransition> transitions;
  std::vector<AnimationCurve> curves;
  // Indices into `curves`: where root motion comes from (-1: none).
  int rootPosition = -1;
  int rootYaw = -1;
};

class AnimatorController {
 public:
  static constexpr const char* kAssetKind = "controllers";
  // With a registry, component classes and fields named by curves are checked too.
  static std::shared_ptr<AnimatorController> fromJson(const std::string& name, const nlohmann::json& data,
                                                      const Registry* registry = nullptr);

  std::string name;
  std::vector<AnimationState> states;          // by name
  std::vector<AnimatorTransition> anyState;
  std::string defaultState;                    // empty: none
  std::vector<AnimatorParameter> parameters;   // by name
  std::vector<std::string> problems;           // each naming the controller and where

  // -1 when there is no such state.
  int stateIndex(std::string_view state) const;
  const AnimatorParameter* parameter(std::string_view param) const;
};

}  // namespace eng
