/*
 * Builds a controller from JSON and finds its states and parameters by name. A fault adds a
 * message to `problems`, and reading goes on with what is usable. Parameters and the names of all
 * states are collected before anything that refers to them is read, since conditions and
 * transitions store indices instead of names. Both lists are sorted because JSON objects iterate
 * by key. The binary searches depend on that order, so adding to or reordering either list
 * afterwards would break the lookups and the stored indices.
 */
#include "engine/anim/AnimatorController.h"

#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>


namespace eng {

const char* toString(ParameterType t) {
  switch (t) {
    case ParameterType::Bool: return "bool";
    case ParameterType::Float: return "float";
    case ParameterType::Int: return "int";
    case ParameterType::Trigger: return "trigger";
  }
  // Reached only by a value outside the enum.
  return "?";
}

namespace {

// Reads a controller; every problem names the controller and the state it is in.
class Reader {
 public:
  Reader(AnimatorController& c, const Registry* registry) : c_(c), registry_(registry) {}

  void read(const nlohmann::json& data) {
    if (!data.is_object()) return problem("", "a controller must be an object");
    // An unknown key is reported but does not stop the reading.
    for (auto it = data.begin(); it != data.end(); ++it)
      if (it.key() != "states" && it.key() != "parameters" && it.key() != "default" && it.key() != "any")
        problem("", fmt::format("unknown key \"{}\"", it.key()));
    // Names first: transitions and conditions refer to states and parameters by name.
    if (data.contains("parameters")) {
      if (data["parameters"].is_object()) {
        for (auto it = data["parameters"].begin(); it != data["parameters"].end(); ++it) readParameter(it.key(), *it);
      } else {
        problem("", "\"parameters\" must be an object of name -> type");
      }
    }
    const nlohmann::json* states = nullptr;
    if (data.contains("states")) {
      if (data["states"].is_object()) states = &data["states"];
      else problem("", "\"states\" must be an object of name -> state");
    }
    if (states) {
      // JSON objects iterate by key, so states come out sorted by name.
      for (auto it = states->begin(); it != states->end(); ++it) c_.states.emplace_back().name = it.key();
      // Every name is in place before the first state is read, so `next` and `to` may name a state
      // further down. The list does not grow after this point, which keeps the reference given to
      // readState good.
      std::size_t i = 0;
      for (auto it = states->begin(); it != states->end(); ++it) readState(c_.states[i++], *it);
    }
    // The empty state name makes messages about these transitions name the controller alone.
    if (data.contains("any")) readTransitions("", data["any"], c_.anyState, true);
    // A null default counts as none, and a controller without one plays nothing until it is asked
    // to.
    if (data.contains("default") && !data["default"].is_null()) {
      if (!data["default"].is_string()) problem("", "\"default\" must be a state name");
      else if (c_.stateIndex(data["default"].get<std::string>()) < 0)
        problem("", fmt::format("default state \"{}\" is not a state", data["default"].get<std::string>()));
      else c_.defaultState = data["default"].get<std::string>();
    }
  }

 private:
  void problem(const std::string& state, const std::string& what) {
    if (state.empty()) c_.problems.push_back(fmt::format("controller \"{}\": {}", c_.name, what));
    else c_.problems.push_back(fmt::format("controller \"{}\", state \"{}\": {}", c_.name, state, what));
  }

  // Stops at the first key not in the list, so one call reports one unknown key. `j` has to be an
  // object, because other JSON values have no keys to ask for; callers check that first.
  static bool onlyKeys(const nlohmann::json& j, std::initializer_list<const char*> keys, std::string& unknown) {
    for (auto it = j.begin(); it != j.end(); ++it)
      if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; })) {
        unknown = it.key();
        return false;
      }
    return true;
  }

  // Takes the short form, "float", or the long one, {"type": "float", "default": 1.5}. A faulty
  // parameter is not added at all, so each condition on it is reported as well and its transition
  // dropped.
  void readParameter(const std::string& paramName, const nlohmann::json& j) {
    auto bad = [&](const std::string& what) { problem("", fmt::format("parameter \"{}\": {}", paramName, what)); };
    AnimatorParameter p;
    p.name = paramName;
    std::string type;
    const nlohmann::json* def = nullptr;
    if (j.is_string()) {
      type = j.get<std::string>();
    } else if (j.is_object() && j.contains("type") && j["type"].is_string()) {
      type = j["type"].get<std::string>();
      if (j.contains("default")) def = &j["default"];
      std::string unknown;
      if (!onlyKeys(j, {"type", "default"}, unknown)) return bad(fmt::format("unknown key \"{}\"", unknown));
    } else {
      return bad("must be \"bool\", \"float\", \"int\", \"trigger\" or {\"type\", \"default\"}");
    }
    if (type == "bool") {
      p.type = ParameterType::Bool;
      if (def) {
        if (!def->is_boolean()) return bad("a bool parameter needs a boolean default");
        p.boolDefault = def->get<bool>();
      }
    } else if (type == "float") {
      p.type = ParameterType::Float;
      if (def) {
        if (!def->is_number()) return bad("a float parameter needs a number default");
        p.floatDefault = def->get<float>();
      }
    } else if (type == "int") {
      p.type = ParameterType::Int;
      if (def) {
        // Compared as 64 bits before it is narrowed, so 3000000000 is reported instead of turning
        // into some other int. A number written as 1.0 is refused, being no integer in JSON terms.
        if (!def->is_number_integer() || def->get<std::int64_t>() < INT32_MIN || def->get<std::int64_t>() > INT32_MAX)
          return bad("an int parameter needs an integer default");
        p.intDefault = def->get<int>();
      }
    } else if (type == "trigger") {
      p.type = ParameterType::Trigger;
      if (def) return bad("a trigger has no default");
    } else {
      return bad(fmt::format("unknown type \"{}\"", type));
    }
    c_.parameters.push_back(std::move(p));
  }

  // Fills a state that is already in the list. Even one that is no object therefore stays, with
  // its name and initial values, since others may refer to it by index.
  void readState(AnimationState& s, const nlohmann::json& j) {
    auto bad = [&](const std::string& what) { problem(s.name, what); };
    if (!j.is_object()) return bad("must be an object");
    std::string unknown;
    // Reported only: the state's other keys are still read, whereas an event or transition with an
    // unknown key is dropped.
    if (!onlyKeys(j, {"length", "loop", "next", "events", "transitions", "curves"}, unknown))
      bad(fmt::format("unknown key \"{}\"", unknown));
    if (j.contains("loop")) {
      if (j["loop"].is_boolean()) s.loop = j["loop"].get<bool>();
      else bad("\"loop\" must be a boolean");
    }
    if (j.contains("next") && !j["next"].is_null()) {
      if (!j["next"].is_string()) bad("\"next\" must be a state name");
      else if (c_.stateIndex(j["next"].get<std::string>()) < 0)
        bad(fmt::format("next state \"{}\" is not a state", j["next"].get<std::string>()));
      else s.next = j["next"].get<std::string>();
    }
    if (j.contains("events")) {
      if (!j["events"].is_array()) {
        bad("\"events\" must be an array");
      } else {
        for (const auto& ej : j["events"]) readEvent(s, ej);
        // The animator walks events with a cursor that only moves forward, so they have to be in
        // order of time. The stable sort lets events at the same time fire in the order they were
        // written.
        std::stable_sort(s.events.begin(), s.events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
      }
    }
    if (j.contains("transitions")) readTransitions(s.name, j["transitions"], s.transitions, false);
    if (j.contains("curves")) {
      if (!j["curves"].is_array()) bad("\"curves\" must be an array");
      else
        for (const auto& cj : j["curves"]) readCurve(s, cj);
    }
    // Read after the curves, because a missing length is taken from them. A malformed length is
    // reported and not replaced in that way.
    if (j.contains("length")) {
      if (j["length"].is_number() && j["length"].get<double>() >= 0) s.length = j["length"].get<double>();
      else bad("\"length\" must be a number of seconds, at least 0");
    } else {
      // The longest curve decides: curves ending at 0.5 and 1.2 give 1.2, root curves included.
      // Each curve has at least one key, so back() is valid. Events do not count, so one later
      // than the last key needs an explicit length to be reached.
      for (const auto& c : s.curves) s.length = std::max(s.length, c.keys.back().time);
    }
  }

  void readEvent(AnimationState& s, const nlohmann::json& j) {
    auto bad = [&](const std::string& what) { problem(s.name, what); };
    if (!j.is_object() || !j.contains("op") || !j["op"].is_string() || j["op"].get<std::string>().empty())
      return bad("an event needs an \"op\" name");
    AnimationEvent e;
    e.op = j["op"].get<std::string>();
    std::string unknown;
    if (!onlyKeys(j, {"time", "op", "arg"}, unknown))
      return bad(fmt::format("event \"{}\": unknown key \"{}\"", e.op, unknown));
    if (j.contains("time")) {
      if (!j["time"].is_number() || j["time"].get<double>() < 0)
        return bad(fmt::format("event \"{}\" needs a \"time\" of at least 0", e.op));
      e.time = j["time"].get<double>();
    }
    if (j.contains("arg")) {
      const auto& a = j["arg"];
      // Only the kind of value is checked here. Whether it fits the operation is known when the
      // event fires and a component with that operation is found.
      if (!(a.is_null() || a.is_number() || a.is_boolean() || a.is_string()))
        return bad(fmt::format("event \"{}\" argument must be a number, boolean or string", e.op));
      e.arg = a;
    }
    s.events.push_back(std::move(e));
  }

  // Reads the transitions of one state or, with `fromAny`, those open to all states. They are kept
  // in the order written, which is the order in which the animator tries them.
  void readTransitions(const std::string& state, const nlohmann::json& j, std::vector<AnimatorTransition>& out,
                       bool fromAny) {
    const char* where = fromAny ? "any-state transition" : "transition";
    auto bad = [&](const std::string& what) { problem(state, what); };
    if (!j.is_array()) return bad(fmt::format("\"{}\" must be an array of transitions", fromAny ? "any" : "transitions"));
    for (const auto& tj : j) {
      if (!tj.is_object() || !tj.contains("to") || !tj["to"].is_string()) {
        bad(fmt::format("a {} needs a \"to\" state name", where));
        continue;
      }
      // From here on faults only clear `ok`, so all that is wrong with one transition is reported
      // before it is dropped.
      const std::string to = tj["to"].get<std::string>();
      auto badT = [&](const std::string& what) { bad(fmt::format("{} to \"{}\": {}", where, to, what)); };
      AnimatorTransition t;
      t.to = c_.stateIndex(to);
      bool ok = true;
      if (t.to < 0) {
        badT("no such state");
        ok = false;
      }
      std::string unknown;
      if (!onlyKeys(tj, fromAny ? std::initializer_list<const char*>{"to", "when"}
                                : std::initializer_list<const char*>{"to", "when", "exitTime"},
                    unknown)) {
        badT(fmt::format("unknown key \"{}\"", unknown));
        ok = false;
      }
      // An exit time on an any-state transition has already been reported as an unknown key.
      if (tj.contains("exitTime") && !fromAny) {
        if (tj["exitTime"].is_number() && tj["exitTime"].get<double>() >= 0) {
          t.exitTime = tj["exitTime"].get<double>();
        } else {
          badT("\"exitTime\" must be a number of seconds, at least 0");
          ok = false;
        }
      }
      if (tj.contains("when")) {
        if (!tj["when"].is_array()) {
          badT("\"when\" must be an array of conditions");
          ok = false;
        } else {
          for (const auto& cj : tj["when"]) {
            TransitionCondition cond;
            std::string why;
            if (readCondition(cj, cond, why)) t.conditions.push_back(cond);
            else {
              // One bad condition drops the whole transition; kept without it, the transition
              // would be taken more easily than written.
              badT(why);
              ok = false;
            }
          }
        }
      }
      // With neither conditions nor an exit time a transition would hold at once, on every frame.
      // Testing `ok` first avoids a second message when the conditions were there but faulty.
      if (ok && t.conditions.empty() && (fromAny || t.exitTime < 0)) {
        badT(fromAny ? "needs conditions" : "needs conditions or an exit time");
        ok = false;
      }
      if (ok) out.push_back(std::move(t));
    }
  }

  // Reads one condition, such as {"param": "speed", "greater": 2.5}, and checks the test against
  // the parameter's type. `why` is set on each failure here; the caller adds the transition and
  // the state.
  bool readCondition(const nlohmann::json& j, TransitionCondition& out, std::string& why) {
    if (!j.is_object() || !j.contains("param") || !j["param"].is_string()) {
      why = "a condition needs a \"param\" name";
      return false;
    }
    const std::string name = j["param"].get<std::string>();
    const AnimatorParameter* p = c_.parameter(name);
    if (!p) {
      why = fmt::format("condition on \"{}\": no such parameter", name);
      return false;
    }
    // Kept as an index, because every animator using this controller holds its own values in the
    // same order. The type is copied next to it so that testing a condition needs no lookup.
    out.parameter = int(p - c_.parameters.data());
    out.type = p->type;
    // The one test key a condition carries, besides "param".
    std::string test;
    // Whatever key stands beside "param" is taken as the test; whether the type allows it is
    // decided below.
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() == "param") continue;
      if (!test.empty()) {
        why = fmt::format("condition on \"{}\": one test only, got \"{}\" and \"{}\"", name, test, it.key());
        return false;
      }
      test = it.key();
    }
    auto wrong = [&](const char* expected) {
      why = fmt::format("condition on {} \"{}\": {}", toString(p->type), name, expected);
      return false;
    };
    switch (p->type) {
      // Naming a trigger is the whole condition: it holds while the trigger is set.
      case ParameterType::Trigger:
        if (!test.empty()) return wrong("a trigger takes no test");
        out.test = ConditionTest::IsTrue;
        return true;
      case ParameterType::Bool:
        // The key is compared before its value is read, since reading a missing key of a const
        // JSON object is undefined. The number tests below rely on the same order.
        if (test != "is" || !j["is"].is_boolean()) return wrong("needs \"is\": true or false");
        out.test = j["is"].get<bool>() ? ConditionTest::IsTrue : ConditionTest::IsFalse;
        return true;
      case ParameterType::Float:
        // A float can only be compared as greater or less; equality is left to ints.
        if ((test != "greater" && test != "less") || !j[test].is_number())
          return wrong("needs \"greater\" or \"less\" and a number");
        out.test = test == "greater" ? ConditionTest::Greater : ConditionTest::Less;
        out.threshold = j[test].get<float>();
        return true;
      case ParameterType::Int:
        // The same range check as for an int default, made before the value is narrowed.
        if ((test != "greater" && test != "less" && test != "equals" && test != "notEquals") ||
            !j[test].is_number_integer() || j[test].get<std::int64_t>() < INT32_MIN ||
            j[test].get<std::int64_t>() > INT32_MAX)
          return wrong("needs \"greater\", \"less\", \"equals\" or \"notEquals\" and an integer");
        out.test = test == "greater"  ? ConditionTest::Greater
                   : test == "less"   ? ConditionTest::Less
                   : test == "equals" ? ConditionTest::Equals
                                      : ConditionTest::NotEquals;
        out.count = j[test].get<int>();
        return true;
    }
    return false;
  }

  void readCurve(AnimationState& s, const nlohmann::json& j) {
    AnimationCurve c;
    std::string why;
    // The qualifier is needed: inside the class, the plain name finds this method and not the free
    // function.
    if (!eng::readCurve(j, registry_, c, why)) return problem(s.name, why);
    if (c.property == CurveProperty::RootPosition || c.property == CurveProperty::RootYaw) {
      // A state keeps one index for each kind of root curve, negative while there is none, so a
      // second curve of a kind is reported and left out.
      int& slot = c.property == CurveProperty::RootPosition ? s.rootPosition : s.rootYaw;
      if (slot >= 0) return problem(s.name, "a state has one root curve of each kind");
      // Taken before the curve is appended, so it is the index the curve is about to get.
      slot = int(s.curves.size());
    }
    s.curves.push_back(std::move(c));
  }

 private:
  AnimatorController& c_;
  // Handed on to the curve reader; without one, the component and field names of curves are not
  // checked.
  const Registry* registry_;
};

}  // namespace

// Gives back a controller even when the data is unusable, in that case one without states. Callers
// have to look at `problems` to learn of faults; Animator::setController logs them.
std::shared_ptr<AnimatorController> AnimatorController::fromJson(const std::string& name, const nlohmann::json& data,
                                                                 const Registry* registry) {
  auto c = std::make_shared<AnimatorController>();
  c->name = name;
  Reader(*c, registry).read(data);
  return c;
}

// The search gives the first state whose name is not below the one asked for, so the name still
// has to be compared: among "idle" and "run", "jump" lands on "run" and gives -1.
int AnimatorController::stateIndex(std::string_view state) const {
  auto it = std::lower_bound(states.begin(), states.end(), state,
                             [](const AnimationState& s, std::string_view n) { return s.name < n; });
  return it != states.end() && it->name == state ? int(it - states.begin()) : -1;
}

// The pointer leads into the parameters list. Callers subtract the start of that list from it to
// get the index of the parameter.
const AnimatorParameter* AnimatorController::parameter(std::string_view param) const {
  auto it = std::lower_bound(parameters.begin(), parameters.end(), param,
                             [](const AnimatorParameter& p, std::string_view n) { return p.name < n; });
  return it != parameters.end() && it->name == param ? &*it : nullptr;
}

}  // namespace eng
