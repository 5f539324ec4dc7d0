#include "engine/anim/AnimatorController.h"

#include <algorithm>

namespace eng {

namespace {

bool readEvent(const nlohmann::json& j, AnimationEvent& out, std::string& problem) {
  if (!j.is_object() || !j.contains("op") || !j["op"].is_string() || j["op"].get<std::string>().empty()) {
    problem = "an event needs an \"op\" name";
    return false;
  }
  out.op = j["op"].get<std::string>();
  if (j.contains("time")) {
    if (!j["time"].is_number() || j["time"].get<double>() < 0) {
      problem = "event \"" + out.op + "\" needs a \"time\" of at least 0";
      return false;
    }
    out.time = j["time"].get<double>();
  }
  if (j.contains("arg")) {
    const auto& a = j["arg"];
    if (!(a.is_null() || a.is_number() || a.is_boolean() || a.is_string())) {
      problem = "event \"" + out.op + "\" argument must be a number, boolean or string";
      return false;
    }
    out.arg = a;
  }
  return true;
}

void readState(const std::string& stateName, const nlohmann::json& j, AnimatorController& c) {
  auto problem = [&](const std::string& what) { c.problems.push_back("state \"" + stateName + "\": " + what); };
  AnimationState s;
  s.name = stateName;
  if (!j.is_object()) {
    problem("must be an object");
    return;
  }
  if (j.contains("length")) {
    if (j["length"].is_number() && j["length"].get<double>() >= 0) s.length = j["length"].get<double>();
    else problem("\"length\" must be a number of seconds, at least 0");
  }
  if (j.contains("loop")) {
    if (j["loop"].is_boolean()) s.loop = j["loop"].get<bool>();
    else problem("\"loop\" must be a boolean");
  }
  if (j.contains("next") && !j["next"].is_null()) {
    if (j["next"].is_string()) s.next = j["next"].get<std::string>();
    else problem("\"next\" must be a state name");
  }
  if (j.contains("events")) {
    if (!j["events"].is_array()) {
      problem("\"events\" must be an array");
    } else {
      for (const auto& ej : j["events"]) {
        AnimationEvent e;
        std::string why;
        if (readEvent(ej, e, why)) s.events.push_back(std::move(e));
        else problem(why);
      }
      std::stable_sort(s.events.begin(), s.events.end(),
                       [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
  }
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "length" && it.key() != "loop" && it.key() != "next" && it.key() != "events")
      problem("unknown key \"" + it.key() + "\"");
  c.states.push_back(std::move(s));
}

void readParameter(const std::string& paramName, const nlohmann::json& j, AnimatorController& c) {
  auto problem = [&](const std::string& what) { c.problems.push_back("parameter \"" + paramName + "\": " + what); };
  AnimatorParameter p;
  p.name = paramName;
  std::string type;
  const nlohmann::json* def = nullptr;
  if (j.is_string()) {
    type = j.get<std::string>();
  } else if (j.is_object() && j.contains("type") && j["type"].is_string()) {
    type = j["type"].get<std::string>();
    if (j.contains("default")) def = &j["default"];
  } else {
    problem("must be \"bool\", \"float\" or {\"type\", \"default\"}");
    return;
  }
  if (type == "bool") {
    p.type = ParameterType::Bool;
    if (def) {
      if (!def->is_boolean()) return problem("a bool parameter needs a boolean default");
      p.boolDefault = def->get<bool>();
    }
  } else if (type == "float") {
    p.type = ParameterType::Float;
    if (def) {
      if (!def->is_number()) return problem("a float parameter needs a number default");
      p.floatDefault = def->get<float>();
    }
  } else {
    return problem("unknown type \"" + type + "\"");
  }
  c.parameters.push_back(std::move(p));
}

}  // namespace

std::shared_ptr<AnimatorController> AnimatorController::fromJson(const std::string& name, const nlohmann::json& data) {
  auto c = std::make_shared<AnimatorController>();
  c->name = name;
  if (!data.is_object()) {
    c->problems.push_back("a controller must be an object");
    return c;
  }
  if (data.contains("states")) {
    if (data["states"].is_object()) {
      // JSON objects iterate by key, so states come out sorted by name.
      for (auto it = data["states"].begin(); it != data["states"].end(); ++it) readState(it.key(), *it, *c);
    } else {
      c->problems.push_back("\"states\" must be an object of name -> state");
    }
  }
  if (data.contains("parameters")) {
    if (data["parameters"].is_object()) {
      for (auto it = data["parameters"].begin(); it != data["parameters"].end(); ++it)
        readParameter(it.key(), *it, *c);
    } else {
      c->problems.push_back("\"parameters\" must be an object of name -> type");
    }
  }
  if (data.contains("default") && !data["default"].is_null()) {
    if (!data["default"].is_string()) {
      c->problems.push_back("\"default\" must be a state name");
    } else if (c->stateIndex(data["default"].get<std::string>()) < 0) {
      c->problems.push_back("default state \"" + data["default"].get<std::string>() + "\" is not a state");
    } else {
      c->defaultState = data["default"].get<std::string>();
    }
  }
  for (auto& s : c->states)
    if (!s.next.empty() && c->stateIndex(s.next) < 0) {
      c->problems.push_back("state \"" + s.name + "\": next state \"" + s.next + "\" is not a state");
      s.next.clear();
    }
  for (auto it = data.begin(); it != data.end(); ++it)
    if (it.key() != "states" && it.key() != "parameters" && it.key() != "default")
      c->problems.push_back("unknown key \"" + it.key() + "\"");
  return c;
}

int AnimatorController::stateIndex(std::string_view state) const {
  auto it = std::lower_bound(states.begin(), states.end(), state,
                             [](const AnimationState& s, std::string_view n) { return s.name < n; });
  return it != states.end() && it->name == state ? int(it - states.begin()) : -1;
}

const AnimatorParameter* AnimatorController::parameter(std::string_view param) const {
  auto it = std::lower_bound(parameters.begin(), parameters.end(), param,
                             [](const AnimatorParameter& p, std::string_view n) { return p.name < n; });
  return it != parameters.end() && it->name == param ? &*it : nullptr;
}

}  // namespace eng
