/*
 * Runs a scenario, a JSON array of steps, against a live Runtime: steps advance frames, change
 * objects, call operations, check expectations and write dumps. run() hands each step to
 * runStep(), which passes it to runStepKind() and puts the step's number and text in front of any
 * failure. Throughout, a failure travels as a returned string and an empty string means success,
 * so the first non-empty result ends the run. Steps share the runtime, the current frame length
 * and the set of dump files already written, which makes their order matter.
 */
#include "engine/runner/ScenarioRunner.h"

#include "engine/runner/LiveContext.h"

#include <fmt/format.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "engine/core/Runtime.h"
#include "engine/math/Euler.h"
#include "engine/runner/ScenarioSteps.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/SettingsStore.h"

namespace eng {

namespace {

using nlohmann::json;

// Keeps failure messages readable when a step or value is large: past 200 bytes the text is cut
// and "..." is added.
std::string brief(const json& j) {
  std::string s = j.dump();
  return s.size() > 200 ? s.substr(0, 200) + "..." : s;
}

json vec(Vec3 v) { return json::array({v.x, v.y, v.z}); }

// Checks all three elements before writing, so `out` keeps its old value when the input is
// refused.
bool readVec(const json& j, Vec3& out) {
  if (!j.is_array() || j.size() != 3) return false;
  for (const auto& e : j)
    if (!e.is_number()) return false;
  out = Vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
  return true;
}

Component* findComponent(Runtime& rt, SceneObject& o, const std::string& cls, int index, std::string& error);

// The component an address names: "component" (a class name) and an optional "index".
Component* addressedComponent(Runtime& rt, SceneObject& o, const json& address, std::string& error) {
  if (!address.contains("component") || !address["component"].is_string()) {
    error = "the address needs \"component\": a class name";
    return nullptr;
  }
  std::int64_t index = 0;
  // The upper limit also lets the index fit the int it is cast to below. An unsigned value beyond
  // the signed 64-bit range turns negative in the conversion and is refused by the same test.
  if (address.contains("index") && (!address["index"].is_number_integer() || address["index"].get<std::int64_t>() < 0 ||
                                    address["index"].get<std::int64_t>() > 100000)) {
    error = "\"index\" takes a small whole number";
    return nullptr;
  }
  if (address.contains("index")) index = address["index"].get<std::int64_t>();
  return findComponent(rt, o, address["component"].get<std::string>(), int(index), error);
}

// Matches by class or base class, so `index` counts derived components as well. Index 1 of a base
// class is the second component in the object's order that is of that class or derives from it.
Component* findComponent(Runtime& rt, SceneObject& o, const std::string& cls, int index, std::string& error) {
  const ClassInfo* info = rt.registry().find(cls);
  if (!info) {
    error = fmt::format("no component class \"{}\"", cls);
    return nullptr;
  }
  int seen = 0;
  // `seen` advances only on a class match because && stops early; swapping the two tests would
  // count unrelated components.
  for (Component* c : o.components())
    if (c->classInfo().isA(*info) && seen++ == index) return c;
  error = index == 0 ? fmt::format("object \"{}\" has no {}", o.path(), cls)
                     : fmt::format("object \"{}\" has no {} number {}", o.path(), cls, index);
  return nullptr;
}

// Returns null for a key that is not there, which expect() reads as "absent".
json storeValue(const SettingsStore& store, const std::string& key) {
  for (const auto& e : store.entries())
    if (e.key == key) return e.value;
  return nullptr;
}

// Recurses through the children, so one root yields its whole subtree. Field values come from the
// same FieldInfo::write that readField() uses, so a value seen in a dump can be pasted into an
// expectation in the same form.
json objectDump(const SceneObject& o) {
  json j = json::object();
  j["name"] = o.name();
  j["tag"] = o.tag();
  j["layer"] = o.layer();
  j["active_self"] = o.activeSelf();
  j["active"] = o.activeInHierarchy();
  j["position"] = vec(o.position());
  j["euler"] = vec(o.eulerAngles());
  j["local_position"] = vec(o.localPosition());
  j["local_euler"] = vec(o.localEulerAngles());
  j["local_scale"] = vec(o.localScale());
  json comps = json::array();
  for (Component* c : o.components()) {
    json cj = json::object();
    cj["type"] = c->classInfo().name;
    cj["enabled"] = c->enabled();
    json fields = json::object();
    for (const FieldInfo* f : c->classInfo().allFields()) fields[f->name] = f->write(*c);
    cj["fields"] = std::move(fields);
    comps.push_back(std::move(cj));
  }
  j["components"] = std::move(comps);
  json children = json::array();
  for (SceneObject* ch : o.children()) children.push_back(objectDump(*ch));
  j["children"] = std::move(children);
  return j;
}

}  // namespace

// Compares by the shape of `expected`. Objects match as subsets, so {"a": 1} accepts {"a": 1, "b":
// 2}, while arrays need equal length and order. The tolerance reaches numbers at any depth, and
// its bound is inclusive: 1.5 matches 1 with a tolerance of 0.5.
bool jsonMatches(const json& actual, const json& expected, double tolerance) {
  if (expected.is_number() && actual.is_number())
    return std::fabs(actual.get<double>() - expected.get<double>()) <= tolerance;
  if (expected.is_array()) {
    if (!actual.is_array() || actual.size() != expected.size()) return false;
    for (std::size_t i = 0; i < expected.size(); ++i)
      if (!jsonMatches(actual[i], expected[i], tolerance)) return false;
    return true;
  }
  if (expected.is_object()) {
    if (!actual.is_object()) return false;
    for (auto it = expected.begin(); it != expected.end(); ++it)
      if (!actual.contains(it.key()) || !jsonMatches(actual[it.key()], it.value(), tolerance)) return false;
    return true;
  }
  // Reached by strings, booleans, null and pairs of different kinds, for which the tolerance has
  // no meaning.
  return actual == expected;
}

// expectTraced() counts recorded events, so recording has to be on before the first step runs a
// frame.
ScenarioRunner::ScenarioRunner(Runtime& runtime, double frameDt) : rt_(runtime), frameDt_(frameDt) {
  rt_.trace().setRecording(true);
}

// Stops early once the game asks to quit, without reporting it: a "wait" or "frames" step still
// succeeds, and later ones run no frames while the request stands. The observer is called after
// the counter moves, so it sees the finished frame included.
void ScenarioRunner::runFrames(std::int64_t n) {
  for (std::int64_t i = 0; i < n && !rt_.quitRequested(); ++i) {
    rt_.frame(frameDt_);
    ++framesRun_;
    if (frameObserver_) frameObserver_();
  }
}

std::string ScenarioRunner::run(const json& steps) {
  if (!steps.is_array()) return "\"steps\" must be an array";
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // Steps are numbered from 1 in messages.
    std::string failure = runStep(steps[i], i + 1);
    if (!failure.empty()) return failure;
  }
  return {};
}

namespace {

// The step kinds of the runner itself, in the order they are looked for; "frames" only counts when no
// other kind claims the step (input steps use it as their length).
constexpr const char* kStepKinds[] = {"wait", "call", "move", "expect", "set", "dump", "show", "hide",
                                      "load", "save", "frame_dt"};

// A whole number from 0 to `max`; false for anything else (wrong type, negative, too large).
bool readCount(const json& j, std::int64_t max, std::int64_t& out) {
  // Unsigned values are compared as unsigned, because converting one above the signed range first
  // would make it negative. JSON built from signed integers takes the second path below.
  if (j.is_number_unsigned()) {
    if (j.get<std::uint64_t>() > std::uint64_t(max)) return false;
    out = std::int64_t(j.get<std::uint64_t>());
    return true;
  }
  if (!j.is_number_integer() || j.get<std::int64_t>() < 0 || j.get<std::int64_t>() > max) return false;
  out = j.get<std::int64_t>();
  return true;
}

// Exactly representable as a double, so "wait" can compare its computed frame count with it before
// converting.
constexpr std::int64_t kMaxFrames = std::int64_t(1) << 31;  // about a year at 60 frames a second

}  // namespace

// Stores each value by its JSON type: 5 becomes an int, 5.0 a float, "5" a string. It stops at the
// first value it cannot store, and keys written before that one stay written.
std::string writeSavedValues(SettingsStore& store, const json& values) {
  if (!values.is_object()) return "saved values must be an object of keys";
  for (auto it = values.begin(); it != values.end(); ++it) {
    const json& v = it.value();
    if (v.is_number_integer()) {
      std::int64_t n = 0;
      // The unsigned case is tested separately so that a huge number cannot wrap into the 32-bit
      // range during conversion. 2147483647 is accepted and 2147483648 is refused.
      if (v.is_number_unsigned() ? v.get<std::uint64_t>() > std::uint64_t(INT32_MAX)
                                 : (v.get<std::int64_t>() < INT32_MIN || v.get<std::int64_t>() > INT32_MAX))
        return fmt::format("saved value of \"{}\" does not fit 32 bits", it.key());
      n = v.get<std::int64_t>();
      store.setInt(it.key(), int(n));
    } else if (v.is_number_float()) {
      const double d = v.get<double>();
      // Tested while still a double, since casting a value outside float's range is undefined:
      // 1e39 is refused here.
      if (!std::isfinite(d) || std::fabs(d) > double(FLT_MAX))
        return fmt::format("saved value of \"{}\" does not fit a float", it.key());
      store.setFloat(it.key(), float(d));
    } else if (v.is_string()) {
      store.setString(it.key(), v.get<std::string>());
    } else {
      return fmt::format("saved value of \"{}\" must be an integer, a number or a string", it.key());
    }
  }
  return {};
}

// Wraps whatever runStepKind() reports with the step's position and shortened text, so the
// functions below return bare reasons without knowing where they are in the scenario.
std::string ScenarioRunner::runStep(const json& step, std::size_t index) {
  auto fail = [&](const std::string& what) { return fmt::format("step {} {}: {}", index, brief(step), what); };
  if (!step.is_object() || step.empty()) return fail("a step must be a JSON object");
  try {
    const std::string err = runStepKind(step, index);
    return err.empty() ? err : fail(err);
  } catch (const json::exception& e) {
    // A value of the wrong type deep in a step: the step fails, the run does not abort.
    return fail(std::string("malformed step: ") + e.what());
  }
}

// Decides the kind of a step in three stages: the runner's own kinds in list order, then
// registered handlers, then plain "frames". A step holding both "wait" and "frames" is therefore a
// wait, and an input step can use "frames" for its own purpose.
std::string ScenarioRunner::runStepKind(const json& step, std::size_t index) {
  const char* kind = nullptr;
  for (const char* k : kStepKinds)
    if (step.contains(k)) {
      kind = k;
      break;
    }
  // With no kind found this is empty and falls past the comparisons below to the registered
  // handlers.
  const std::string_view k = kind ? kind : "";
  if (k == "wait") {
    const json& w = step["wait"];
    if (!w.is_number() || !std::isfinite(w.get<double>()) || w.get<double>() < 0) return "\"wait\" takes seconds";
    // Rounds up so that at least the requested time passes: 0.05 seconds at 0.02 a frame is 2.5,
    // hence 3 frames. The small subtraction absorbs division error, so a quotient of
    // 60.00000000000001 gives 60 frames instead of 61. Zero seconds runs none.
    const double frames = std::ceil(w.get<double>() / frameDt_ - 1e-9);
    // Must precede the conversion to an integer, which is undefined for a double too large for it.
    if (frames > double(kMaxFrames)) return "\"wait\" is too long";
    runFrames(std::int64_t(frames));
    return {};
  }
  std::string err;
  if (k == "call") return call(step);
  if (k == "move") {
    SceneObject* o = scenarioObject(rt_, step["move"], err);
    Vec3 to;
    if (!o) return err;
    if (!step.contains("to") || !readVec(step["to"], to)) return "\"move\" needs \"to\": [x, y, z]";
    Vec3 euler;
    if (step.contains("euler") && !readVec(step["euler"], euler)) return "\"euler\" of \"move\" takes [x, y, z] in degrees";
    // Both triples have been read by now, so a malformed "euler" fails the step with the object
    // still in its old place.
    o->setPosition(to);
    if (step.contains("euler")) o->setRotation(quatFromEuler(euler));
    return {};
  }
  if (k == "expect") return expect(step["expect"], index);
  if (k == "set") return set(step["set"]);
  if (k == "dump") return dumpTo(step["dump"]);
  if (k == "show" || k == "hide") {
    SceneObject* o = scenarioObject(rt_, step[kind], err);
    if (!o) return err;
    o->setActive(k == "show");
    return {};
  }
  if (k == "load") {
    if (!step["load"].is_string()) return "\"load\" takes a scene name";
    bool additive = false;
    if (step.contains("additive")) {
      if (!step["additive"].is_boolean()) return "\"additive\" takes true or false";
      additive = step["additive"].get<bool>();
    }
    const std::string name = step["load"].get<std::string>();
    // Asked separately from loading so that a scene name outside the build list gets its own
    // message.
    if (!rt_.scenes().inBuildList(name)) return fmt::format("scene {} is not in the build list", json(name).dump());
    if (!rt_.scenes().loadNow(name, additive)) return fmt::format("scene {} did not load (see the log)", json(name).dump());
    return {};
  }
  if (k == "save") return writeSavedValues(rt_.store(), step["save"]);
  if (k == "frame_dt") {
    const json& d = step["frame_dt"];
    if (!d.is_number() || !std::isfinite(d.get<double>()) || d.get<double>() <= 0 || d.get<double>() > 10)
      return "\"frame_dt\" takes seconds per frame, more than 0 and at most 10";
    // Holds for the steps that follow, including how "wait" turns seconds into frames: one second
    // is 50 frames at 0.02 and 100 at 0.01.
    frameDt_ = d.get<double>();
    return {};
  }
  // The first key with a registered handler gets the whole step, in the JSON object's own key
  // order. The handler runs frames through the callback, so they are counted, observed and cut
  // short by a quit just like the runner's own.
  for (auto it = step.begin(); it != step.end(); ++it) {
    if (const StepHandler* h = findScenarioStep(it.key())) {
      StepContext ctx{rt_, index, frameDt_, [this](int n) { runFrames(n); }};
      return (*h)(step, ctx);
    }
  }
  // Looked at last, because a step that a handler has claimed may carry "frames" as its length.
  if (step.contains("frames")) {
    std::int64_t n = 0;
    if (!readCount(step["frames"], kMaxFrames, n)) return "\"frames\" takes a count";
    runFrames(n);
    return {};
  }
  return "unknown step kind";
}

// Resolves object, component and operation in turn and converts the argument to the kind the
// operation declares before invoking anything, so a refused step has had no effect on the game.
std::string ScenarioRunner::call(const json& step) {
  std::string err;
  SceneObject* o = scenarioObject(rt_, step["call"], err);
  if (!o) return err;
  if (!step.contains("component") || !step["component"].is_string()) return "\"call\" needs \"component\"";
  if (!step.contains("op") || !step["op"].is_string()) return "\"call\" needs \"op\"";
  Component* c = addressedComponent(rt_, *o, step, err);
  if (!c) return err;
  const std::string op = step["op"].get<std::string>();
  const OpInfo* info = rt_.findOp(*c, op);
  if (!info) return fmt::format("{} has no operation \"{}\"", c->classInfo().name, op);
  OpArg arg;
  // An omitted argument is handled as null, leaving the operation's declared kind to decide
  // whether that will do.
  const json a = step.contains("arg") ? step["arg"] : json(nullptr);
  if (!opArgFromJson(a, info->arg, arg))
    return fmt::format("operation \"{}\" takes {} , got {}", op, toString(info->arg), a.dump());
  rt_.call(*c, op, arg);
  return {};
}

// Reads one value, either a component's field or a class-wide one. Null is returned on failure but
// can also be a genuine value, so callers must look at `error` to tell them apart.
json ScenarioRunner::readField(const json& e, std::string& error) const {
  if (e.contains("field")) {
    SceneObject* o = scenarioObject(rt_, e["field"], error);
    if (!o) return nullptr;
    if (!e.contains("component") || !e["component"].is_string() || !e.contains("name") || !e["name"].is_string()) {
      error = "a field address needs \"component\" and \"name\"";
      return nullptr;
    }
    Component* c = addressedComponent(rt_, *o, e, error);
    if (!c) return nullptr;
    const std::string name = e["name"].get<std::string>();
    // The on/off switch is answered before the reflected fields are searched, so this name means
    // the switch even if a class has a field called the same. set() follows the same rule.
    if (name == "enabled") return c->enabled();
    const FieldInfo* f = c->classInfo().findField(name);
    if (!f) {
      error = fmt::format("{} has no field \"{}\"", c->classInfo().name, name);
      return nullptr;
    }
    return f->write(*c);
  }
  if (e.contains("static")) {
    if (!e["static"].is_string() || !e.contains("name") || !e["name"].is_string()) {
      error = "a class-wide address needs \"static\" and \"name\"";
      return nullptr;
    }
    const ClassInfo* info = rt_.registry().find(e["static"].get<std::string>());
    if (!info) {
      error = fmt::format("no component class \"{}\"", e["static"].get<std::string>());
      return nullptr;
    }
    const StaticInfo* s = info->findStatic(e["name"].get<std::string>());
    if (!s) {
      error = fmt::format("{} has no class-wide value \"{}\"", info->name, e["name"].get<std::string>());
      return nullptr;
    }
    return s->get();
  }
  error = "not a field address";
  return nullptr;
}

namespace {

std::string mismatch(const std::string& what, const json& read, const json& expected) {
  return fmt::format("{}: read {}, expected {}", what, brief(read), brief(expected));
}

// Checks `read` against whichever of "is", "at_least", "at_most" and "one_of" the expectation gives
// (bounds may go together). "" when it holds; `none` is returned when none is given.
std::string compareValue(const std::string& what, const json& read, const json& e, double tol, const char* none) {
  // The criteria add up: with "is", a bound and "one_of" together, all have to hold, and the first
  // that does not is reported.
  const bool bounded = e.contains("at_least") || e.contains("at_most");
  if (!e.contains("is") && !bounded && !e.contains("one_of")) return none;
  if (e.contains("is") && !jsonMatches(read, e["is"], tol)) return mismatch(what, read, e["is"]);
  for (const char* bound : {"at_least", "at_most"}) {
    if (!e.contains(bound)) continue;
    if (!e[bound].is_number()) return fmt::format("\"{}\" takes a number", bound);
    const bool low = std::string_view(bound) == "at_least";
    // The tolerance widens a bound outwards: "at_least" 10 with a tolerance of 0.5 accepts 9.5. A
    // value that is not a number fails the bound instead of being converted.
    const bool holds = read.is_number() && (low ? read.get<double>() >= e[bound].get<double>() - tol
                                                : read.get<double>() <= e[bound].get<double>() + tol);
    if (!holds) return mismatch(what, read, fmt::format("{} {}", low ? "at least" : "at most", e[bound].dump()));
  }
  if (e.contains("one_of")) {
    if (!e["one_of"].is_array() || e["one_of"].empty()) return "\"one_of\" takes an array of values";
    bool any = false;
    for (const auto& v : e["one_of"]) any = any || jsonMatches(read, v, tol);
    if (!any) return mismatch(what, read, "one of " + e["one_of"].dump());
  }
  return {};
}

// The expectation's "tolerance", else `fallback`; false when it is not a number of 0 or more.
bool toleranceOf(const json& e, double fallback, double& out) {
  out = fallback;
  if (!e.contains("tolerance")) return true;
  // Refuses negatives because no difference could be within one, and infinity because any two
  // finite numbers would match.
  if (!e["tolerance"].is_number() || !std::isfinite(e["tolerance"].get<double>()) || e["tolerance"].get<double>() < 0)
    return false;
  out = e["tolerance"].get<double>();
  return true;
}
constexpr const char* kBadTolerance = "\"tolerance\" takes a number of 0 or more";

// Whether a trace event carries every key of `pattern` with a matching value.
bool eventMatches(const TraceFields& ev, const json& pattern, double tol) {
  // An empty pattern matches any event. Keys the event has beyond the pattern are ignored.
  for (auto it = pattern.begin(); it != pattern.end(); ++it) {
    auto found = ev.find(it.key());
    if (found == ev.end() || !jsonMatches(json(*found), it.value(), tol)) return false;
  }
  return true;
}

}  // namespace

// Tests for the kinds in a fixed order and the first key found decides, so one expectation checks
// one kind: with "active" and "field" together, the field is not looked at. Registered
// expectations come after the built-in ones.
std::string ScenarioRunner::expect(const json& e, std::size_t index) {
  if (!e.is_object()) return "\"expect\" takes an object";
  double tol = 0.0;
  if (!toleranceOf(e, 0.0, tol)) return kBadTolerance;
  std::string err;
  if (e.contains("active")) {
    SceneObject* o = scenarioObject(rt_, e["active"], err);
    if (!o) return err;
    if (e.contains("is") && !e["is"].is_boolean()) return "\"is\" takes true or false";
    // Leaving out "is" means the object should be active.
    const bool want = e.value("is", true);
    if (o->activeInHierarchy() != want) return mismatch("active", o->activeInHierarchy(), want);
    return {};
  }
  if (e.contains("exists")) {
    if (!e["exists"].is_string()) return "\"exists\" takes a path";
    if (e.contains("is") && !e["is"].is_boolean()) return "\"is\" takes true or false";
    const bool there = rt_.findPath(e["exists"].get<std::string>()) != nullptr;
    const bool want = e.value("is", true);
    return there == want ? std::string() : mismatch("exists", there, want);
  }
  if (e.contains("store")) {
    if (!e["store"].is_string()) return "\"store\" takes a key";
    const std::string key = e["store"].get<std::string>();
    json read = nullptr;
    const bool fromFile = e.contains("from_file") && e["from_file"].is_boolean() && e["from_file"].get<bool>();
    if (e.contains("from_file") && !e["from_file"].is_boolean()) return "\"from_file\" takes true or false";
    // Reads the key from the store's file in place of the values held in memory, so a test can
    // tell whether something has reached the file. A key not found there leaves `read` null, the
    // same as one unknown to the store.
    if (fromFile) {
      StoreEntry entry;
      bool found = false;
      if (std::string why = SettingsStore::readFromFile(rt_.store().file(), key, entry, found); !why.empty()) return why;
      if (found) read = entry.value;
    } else if (rt_.store().hasKey(key)) {
      read = storeValue(rt_.store(), key);
    }
    const std::string what = fmt::format("{}store {}", fromFile ? "file " : "", json(key).dump());
    if (e.contains("absent")) {
      if (!e["absent"].is_boolean()) return "\"absent\" takes true or false";
      // With true, finding nothing is the success. With false, the check goes on to the
      // comparisons below.
      if (e["absent"].get<bool>()) return read.is_null() ? std::string() : mismatch(what, read, "absent");
    }
    // An absent key fails even a bound or "one_of", but an expectation with no criterion at all is
    // reported as malformed first.
    if (read.is_null()) {
      if (!e.contains("is") && !e.contains("at_least") && !e.contains("at_most") && !e.contains("one_of"))
        return "\"store\" needs \"is\", \"at_least\", \"at_most\", \"one_of\" or \"absent\"";
      return mismatch(what, "absent", e.contains("is") ? e["is"] : e);
    }
    return compareValue(what, read, e, tol, "\"store\" needs \"is\", \"at_least\", \"at_most\", \"one_of\" or \"absent\"");
  }
  if (e.contains("time_scale")) {
    const float ts = rt_.time().timeScale();
    // The scale is a float, and 0.1 stored as a float differs from the double 0.1 by about 1.5e-9.
    // The minimum tolerance lets such a value match what the scenario spelled out.
    return jsonMatches(ts, e["time_scale"], std::max(tol, 1e-6)) ? std::string()
                                                                 : mismatch("time scale", ts, e["time_scale"]);
  }
  if (e.contains("target_frame_rate")) {
    const int fps = rt_.time().targetFrameRate();
    return jsonMatches(fps, e["target_frame_rate"], 0) ? std::string()
                                                       : mismatch("target frame rate", fps, e["target_frame_rate"]);
  }
  if (e.contains("scene")) {
    Scene* s = rt_.activeScene();
    const json read = s ? json(s->name()) : json(nullptr);
    // With no active scene the read value is null, so "scene": null checks for exactly that.
    return read == e["scene"] ? std::string() : mismatch("active scene", read, e["scene"]);
  }
  if (e.contains("log")) {
    if (!e["log"].is_string()) return "\"log\" takes a text fragment";
    const std::size_t n = rt_.log().count(e["log"].get<std::string>());
    const std::string what = "log lines containing " + e["log"].dump();
    // "times" takes precedence over the bounds. With neither given, one matching line or more is
    // enough.
    if (e.contains("times")) return compareValue(what, n, {{"is", e["times"]}}, 0, "");
    if (e.contains("at_least") || e.contains("at_most")) return compareValue(what, n, e, 0, "");
    return n > 0 ? std::string() : mismatch(what, 0, "at least 1");
  }
  if (e.contains("field") || e.contains("static")) {
    const json read = readField(e, err);
    // Has to come before the comparison: a failed read returns null, which an expected null would
    // otherwise match.
    if (!err.empty()) return err;
    const std::string what = e.contains("field")
                                 ? fmt::format("{} {}.{}", e["field"].dump(), e.value("component", ""), e.value("name", ""))
                                 : fmt::format("{}.{}", e.value("static", ""), e.value("name", ""));
    return compareValue(what, read, e, tol, "a field expectation needs \"is\", \"at_least\", \"at_most\" or \"one_of\"");
  }
  if (e.contains("transform")) {
    SceneObject* o = scenarioObject(rt_, e["transform"], err);
    if (!o) return err;
    double t = 1e-4;
    // Replaces the exact default used elsewhere with 1e-4, since placements are computed in floats
    // and seldom land on the written decimals.
    if (!toleranceOf(e, 1e-4, t)) return kBadTolerance;
    const std::string path = e["transform"].get<std::string>();
    for (const char* key : {"position", "local_position", "local_scale"}) {
      if (!e.contains(key)) continue;
      const Vec3 v = std::string(key) == "position" ? o->position()
                     : std::string(key) == "local_position" ? o->localPosition()
                                                            : o->localScale();
      // Several keys may be given in one expectation; each present is checked and the first
      // mismatch is returned.
      if (!jsonMatches(vec(v), e[key], t)) return mismatch(fmt::format("{} of \"{}\"", key, path), vec(v), e[key]);
    }
    for (const char* key : {"euler", "local_euler"}) {
      if (!e.contains(key)) continue;
      Vec3 want;
      if (!readVec(e[key], want)) return fmt::format("\"{}\" takes [x, y, z]", key);
      const bool local = std::string(key) == "local_euler";
      const Quat have = local ? o->localRotation() : o->rotation();
      // Rotations compare as rotations: two triples naming the same rotation are equal.
      const float tolDeg = float(std::max(t, 1e-3));
      // With the default tolerance of 1e-4 the minimum applies, giving 0.001. The message shows
      // the angles recomputed from the rotation, which may be a different triple from the one the
      // object was given.
      if (!sameRotation(have, quatFromEuler(want), tolDeg))
        return mismatch(fmt::format("{} of \"{}\"", key, path), vec(eulerFromQuat(have)), e[key]);
    }
    if (e.contains("parent")) {
      // An object without a parent reads as null, so "parent": null asserts that it is a root.
      const json read = o->parent() ? json(o->parent()->path()) : json(nullptr);
      if (read != e["parent"]) return mismatch(fmt::format("parent of \"{}\"", path), read, e["parent"]);
    }
    return {};
  }
  if (e.contains("count")) {
    if (!e["count"].is_string()) return "\"count\" takes an object name";
    std::size_t n = 0;
    // Compares bare names, not paths, so objects of the same name under different parents add up.
    for (SceneObject* o : rt_.allObjects())
      if (o->name() == e["count"].get<std::string>()) ++n;
    return compareValue("objects named " + e["count"].dump(), n, e, 0, "\"count\" needs \"is\", \"at_least\", \"at_most\" or \"one_of\"");
  }
  if (e.contains("traced")) return expectTraced(e);
  for (auto it = e.begin(); it != e.end(); ++it) {
    if (const ExpectHandler* h = findScenarioExpectation(it.key())) {
      StepContext ctx{rt_, index, frameDt_, [this](int n) { runFrames(n); }};
      return (*h)(e, ctx);
    }
  }
  return "unknown expectation kind";
}

// {"traced": {keys}, "times": N | "at_least"/"at_most", "frames": [first, last], "after": {keys}}
std::string ScenarioRunner::expectTraced(const json& e) {
  if (!e["traced"].is_object()) return "\"traced\" takes an object of event keys";
  double tol = 0.0;
  if (!toleranceOf(e, 0.0, tol)) return kBadTolerance;
  // Without "frames" the range covers any frame from 0 on.
  std::int64_t first = 0, last = INT64_MAX;
  if (e.contains("frames")) {
    const json& f = e["frames"];
    if (!f.is_array() || f.size() != 2 || !readCount(f[0], INT64_MAX, first) || !readCount(f[1], INT64_MAX, last) ||
        first > last)
      return "\"frames\" takes [first, last], whole numbers, first <= last";
  }
  if (e.contains("after") && !e["after"].is_object()) return "\"after\" takes an object of event keys";
  const auto& events = rt_.trace().recorded();
  std::size_t from = 0;
  // Finds the first event matching "after". The frame range is not applied here, so the marker may
  // lie outside the frames being counted.
  if (e.contains("after")) {
    while (from < events.size() && !eventMatches(events[from], e["after"], tol)) ++from;
    if (from == events.size()) return "no traced event matches \"after\" " + brief(e["after"]);
    // Counting begins behind the marker; an event matching both patterns does not count as its own
    // successor.
    ++from;
  }
  std::size_t n = 0;
  for (std::size_t i = from; i < events.size(); ++i) {
    const auto& ev = events[i];
    // An event without a frame number is treated as frame 0, so it drops out once the range starts
    // at 1.
    const auto frame = ev.contains("frame") ? ev["frame"].get<std::int64_t>() : 0;
    if (frame >= first && frame <= last && eventMatches(ev, e["traced"], tol)) ++n;
  }
  const std::string what = "traced events matching " + brief(e["traced"]) +
                           (e.contains("after") ? " after " + brief(e["after"]) : std::string());
  if (e.contains("at_least") || e.contains("at_most")) return compareValue(what, n, e, 0, "");
  if (e.contains("times") && !e["times"].is_number_unsigned()) return "\"times\" takes a count";
  // Without a count or a bound, exactly one match is required. This is stricter than the "log"
  // expectation, where one or more will do.
  const json want = e.contains("times") ? e["times"] : json(1);
  return compareValue(what, n, {{"is", want}}, 0, "");
}

// Writes one value into the running game: the time scale, a component's switch or field, or a
// class-wide value. "time_scale" carries its own number and is handled before "value" is demanded.
std::string ScenarioRunner::set(const json& s) {
  if (!s.is_object()) return "\"set\" takes an object";
  if (s.contains("time_scale")) {
    if (!s["time_scale"].is_number()) return "\"time_scale\" takes a number";
    rt_.time().setTimeScale(s["time_scale"].get<float>());
    return {};
  }
  if (!s.contains("value")) return "\"set\" needs \"value\"";
  // Gathers what the field readers report. They may also postpone reference lookups into it, so a
  // write is complete only after finish(), which runs those and returns the first problem.
  LiveContext ctx(rt_);
  if (s.contains("field")) {
    std::string err;
    SceneObject* o = scenarioObject(rt_, s["field"], err);
    if (!o) return err;
    if (!s.contains("component") || !s["component"].is_string() || !s.contains("name") || !s["name"].is_string())
      return "a field address needs \"component\" and \"name\"";
    Component* c = addressedComponent(rt_, *o, s, err);
    if (!c) return err;
    const std::string name = s["name"].get<std::string>();
    if (name == "enabled") {
      if (!s["value"].is_boolean()) return "\"enabled\" takes a boolean";
      // Goes through the setter and not a field write, the switch being a property of the
      // component itself.
      c->setEnabled(s["value"].get<bool>());
      return {};
    }
    const FieldInfo* f = c->classInfo().findField(name);
    if (!f) return fmt::format("{} has no field \"{}\"", c->classInfo().name, name);
    f->read(*c, s["value"], ctx);
    return ctx.finish();
  }
  if (s.contains("static")) {
    // A "static" that is not a string takes the same path as an unknown class, so the message
    // quotes whatever was given.
    const ClassInfo* info = s["static"].is_string() ? rt_.registry().find(s["static"].get<std::string>()) : nullptr;
    if (!info) return "no component class " + s["static"].dump();
    const StaticInfo* st = s.contains("name") && s["name"].is_string() ? info->findStatic(s["name"].get<std::string>()) : nullptr;
    if (!st) return fmt::format("{} has no class-wide value {}", info->name, s.value("name", json()).dump());
    st->set(s["value"], ctx);
    return ctx.finish();
  }
  return "\"set\" takes a field, a class-wide value or \"time_scale\"";
}

// A dump never replaces what it did not write: the save, or any file that was there before the
// scenario, is refused, and a write that fails fails the step.
std::string ScenarioRunner::dumpTo(const json& name) {
  namespace fs = std::filesystem;
  if (!name.is_string() || name.get<std::string>().empty()) return "\"dump\" takes a file name";
  const std::string given = name.get<std::string>();
  // The path is handed to open() as a C string, which ends at the first NUL; the file opened would
  // then differ from the one checked.
  if (given.find('\0') != std::string::npos) return "\"dump\" takes a file name without NUL bytes";
  std::error_code ec;
  // Gives each file one spelling, so "a.json" and "./a.json" are the same entry in the set of
  // files this run wrote. It works on the text alone and does not resolve links.
  const fs::path file = fs::absolute(given, ec).lexically_normal();
  if (ec) return "cannot write the dump file " + json(given).dump() + " (" + ec.message() + ")";
  const fs::path saveFile = rt_.store().file();
  if (!saveFile.empty()) {
    // Resolves links in the existing part of both folders, so a dump reaching the save folder
    // through a linked directory is recognised.
    const fs::path saves = fs::weakly_canonical(fs::absolute(saveFile, ec).parent_path(), ec);
    std::error_code dirEc;
    const fs::path dir = fs::weakly_canonical(file.parent_path(), dirEc);
    if (ec || dirEc) return "cannot write the dump file " + json(given).dump() + " (" + (ec ? ec : dirEc).message() + ")";
    // Compares folder by folder. Reaching the end of the save path means the dump would sit in
    // that folder or below it: with saves in /a/b, /a/b/c is refused but /a/bc is not, which a
    // plain text prefix would confuse.
    auto s = saves.begin();
    auto d = dir.begin();
    while (s != saves.end() && d != dir.end() && *s == *d) ++s, ++d;
    if (s == saves.end()) return "the dump file " + json(given).dump() + " would be in the save folder; dumps never go there";
  }
  const bool ours = dumped_.count(file.string()) > 0;
  // O_EXCL makes the existence check and the creation a single step, leaving no gap for another
  // program to put a file there. A file this run already wrote is truncated instead. O_NOFOLLOW
  // refuses a link as the final part of the path.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (ours ? O_TRUNC : O_EXCL), 0644);
  if (fd < 0) {
    if (errno == EEXIST) return "the dump file " + json(given).dump() + " is already there and this scenario did not write it";
    return "cannot write the dump file " + json(given).dump() + " (" + std::generic_category().message(errno) + ")";
  }
  // Noted as soon as the file is open, so if the writing below fails, a later dump to the same
  // name may replace the partial file.
  dumped_.insert(file.string());
  const std::string text = dump().dump(2) + '\n';
  int error = 0;
  // write() may take only part of the text, so `at` advances by what was accepted and the rest is
  // offered again. An interrupted call is repeated, and a result of 0 becomes an error because it
  // would otherwise loop forever.
  for (std::size_t at = 0; !error && at < text.size();) {
    const ::ssize_t n = ::write(fd, text.data() + at, text.size() - at);
    if (n > 0) at += std::size_t(n);
    else if (n < 0 && errno != EINTR) error = errno;
    else if (n == 0) error = EIO;
  }
  // Closing can report a write error that surfaced late. An earlier error is kept, as it is nearer
  // the cause.
  if (::close(fd) != 0 && !error) error = errno;
  if (error) return "could not write the dump file " + json(given).dump() + " (" + std::generic_category().message(error) + ")";
  return {};
}

// Builds a snapshot of the game as one JSON object: the object trees of the scenes, class-wide
// values, stored settings, time scale and frame number. It reads without advancing a frame, so two
// dumps in a row show the same frame number.
json ScenarioRunner::dump() const {
  json out = json::object();
  json scenes = json::array();
  auto sceneDump = [](Scene& s) {
    json sj = json::object();
    sj["name"] = s.name();
    sj["build_index"] = s.buildIndex();
    json objs = json::array();
    for (SceneObject* r : s.roots()) objs.push_back(objectDump(*r));
    sj["objects"] = std::move(objs);
    return sj;
  };
  for (Scene* s : rt_.loadedScenes()) scenes.push_back(sceneDump(*s));
  // The kept scene is fetched separately and comes last in the list, after the loaded ones.
  scenes.push_back(sceneDump(rt_.keptScene()));
  out["scenes"] = std::move(scenes);
  json statics = json::object();
  for (const ClassInfo* c : rt_.registry().classes()) {
    // Classes without class-wide values are left out to keep the dump short.
    if (c->statics.empty()) continue;
    json cj = json::object();
    for (const auto& s : c->statics) cj[s.name] = s.get();
    statics[c->name] = std::move(cj);
  }
  out["statics"] = std::move(statics);
  json store = json::object();
  // The type is written beside the value because the number alone may not show whether the setting
  // was stored as an int or a float.
  for (const auto& e : rt_.store().entries()) store[e.key] = {{"type", e.type}, {"value", e.value}};
  out["store"] = std::move(store);
  out["time_scale"] = rt_.time().timeScale();
  out["frame"] = rt_.time().frameCount();
  return out;
}

}  // namespace eng
