#include "engine/runner/ScenarioRunner.h"

#include <fmt/format.h>

#include <cmath>
#include <fstream>

#include "engine/core/Runtime.h"
#include "engine/math/Euler.h"
#include "engine/runner/ScenarioSteps.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/SettingsStore.h"

namespace eng {

namespace {

using nlohmann::json;

// Field writes from a scenario resolve references against the loaded scenes at once.
class LiveContext final : public LoadContext {
 public:
  explicit LiveContext(Runtime& rt) : rt_(rt) {}
  void error(const std::string& message) override {
    if (error_.empty()) error_ = message;
  }
  void defer(std::function<void()> resolve) override { deferred_.push_back(std::move(resolve)); }
  SceneObject* resolvePath(std::string_view path) override {
    SceneObject* o = rt_.findPath(path);
    if (!o) error(fmt::format("no object at \"{}\"", path));
    return o;
  }
  const AssetLibrary& assets() override { return rt_.assets(); }
  std::string finish() {
    for (auto& d : deferred_) d();
    deferred_.clear();
    return error_;
  }

 private:
  Runtime& rt_;
  std::string error_;
  std::vector<std::function<void()>> deferred_;
};

std::string brief(const json& j) {
  std::string s = j.dump();
  return s.size() > 200 ? s.substr(0, 200) + "..." : s;
}

json vec(Vec3 v) { return json::array({v.x, v.y, v.z}); }

bool readVec(const json& j, Vec3& out) {
  if (!j.is_array() || j.size() != 3) return false;
  for (const auto& e : j)
    if (!e.is_number()) return false;
  out = Vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
  return true;
}

Component* findComponent(Runtime& rt, SceneObject& o, const std::string& cls, int index, std::string& error) {
  const ClassInfo* info = rt.registry().find(cls);
  if (!info) {
    error = fmt::format("no component class \"{}\"", cls);
    return nullptr;
  }
  int seen = 0;
  for (Component* c : o.components())
    if (c->classInfo().isA(*info) && seen++ == index) return c;
  error = index == 0 ? fmt::format("object \"{}\" has no {}", o.path(), cls)
                     : fmt::format("object \"{}\" has no {} number {}", o.path(), cls, index);
  return nullptr;
}

json storeValue(const SettingsStore& store, const std::string& key) {
  for (const auto& e : store.entries())
    if (e.key == key) return e.value;
  return nullptr;
}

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
  return actual == expected;
}

ScenarioRunner::ScenarioRunner(Runtime& runtime, double frameDt) : rt_(runtime), frameDt_(frameDt) {
  rt_.trace().setRecording(true);
}

void ScenarioRunner::runFrames(int n) {
  for (int i = 0; i < n && !rt_.quitRequested(); ++i) {
    rt_.frame(frameDt_);
    ++framesRun_;
    if (frameObserver_) frameObserver_();
  }
}

std::string ScenarioRunner::run(const json& steps) {
  if (!steps.is_array()) return "\"steps\" must be an array";
  for (std::size_t i = 0; i < steps.size(); ++i) {
    std::string failure = runStep(steps[i], i + 1);
    if (!failure.empty()) return failure;
  }
  return {};
}

std::string ScenarioRunner::runStep(const json& step, std::size_t index) {
  auto fail = [&](const std::string& what) { return fmt::format("step {} {}: {}", index, brief(step), what); };
  if (!step.is_object() || step.empty()) return fail("a step must be a JSON object");
  if (step.contains("wait")) {
    if (!step["wait"].is_number() || step["wait"].get<double>() < 0) return fail("\"wait\" takes seconds");
    runFrames(int(std::ceil(step["wait"].get<double>() / frameDt_ - 1e-9)));
    return {};
  }
  if (step.contains("frames") && step.size() == 1) {
    if (!step["frames"].is_number_integer() || step["frames"].get<int>() < 0) return fail("\"frames\" takes a count");
    runFrames(step["frames"].get<int>());
    return {};
  }
  std::string err;
  if (step.contains("call")) {
    err = call(step);
    return err.empty() ? err : fail(err);
  }
  if (step.contains("move")) {
    SceneObject* o = scenarioObject(rt_, step["move"], err);
    Vec3 to;
    if (!o) return fail(err);
    if (!step.contains("to") || !readVec(step["to"], to)) return fail("\"move\" needs \"to\": [x, y, z]");
    o->setPosition(to);
    return {};
  }
  if (step.contains("expect")) {
    err = expect(step["expect"], index);
    return err.empty() ? err : fail(err);
  }
  if (step.contains("set")) {
    err = set(step["set"]);
    return err.empty() ? err : fail(err);
  }
  if (step.contains("dump")) {
    if (!step["dump"].is_string()) return fail("\"dump\" takes a file name");
    std::ofstream out(step["dump"].get<std::string>(), std::ios::binary | std::ios::trunc);
    if (!out) return fail("cannot write the dump file");
    out << dump().dump(2) << '\n';
    return {};
  }
  for (auto it = step.begin(); it != step.end(); ++it) {
    if (const StepHandler* h = findScenarioStep(it.key())) {
      StepContext ctx{rt_, index, frameDt_, [this](int n) { runFrames(n); }};
      err = (*h)(step, ctx);
      return err.empty() ? err : fail(err);
    }
  }
  return fail("unknown step kind");
}

std::string ScenarioRunner::call(const json& step) {
  std::string err;
  SceneObject* o = scenarioObject(rt_, step["call"], err);
  if (!o) return err;
  if (!step.contains("component") || !step["component"].is_string()) return "\"call\" needs \"component\"";
  if (!step.contains("op") || !step["op"].is_string()) return "\"call\" needs \"op\"";
  const int index = step.value("index", 0);
  Component* c = findComponent(rt_, *o, step["component"].get<std::string>(), index, err);
  if (!c) return err;
  const std::string op = step["op"].get<std::string>();
  const OpInfo* info = rt_.findOp(*c, op);
  if (!info) return fmt::format("{} has no operation \"{}\"", c->classInfo().name, op);
  OpArg arg;
  const json a = step.contains("arg") ? step["arg"] : json(nullptr);
  if (!opArgFromJson(a, info->arg, arg))
    return fmt::format("operation \"{}\" takes {} , got {}", op, toString(info->arg), a.dump());
  rt_.call(*c, op, arg);
  return {};
}

json ScenarioRunner::readField(const json& e, std::string& error) const {
  if (e.contains("field")) {
    SceneObject* o = scenarioObject(rt_, e["field"], error);
    if (!o) return nullptr;
    if (!e.contains("component") || !e["component"].is_string() || !e.contains("name") || !e["name"].is_string()) {
      error = "a field address needs \"component\" and \"name\"";
      return nullptr;
    }
    Component* c = findComponent(rt_, *o, e["component"].get<std::string>(), e.value("index", 0), error);
    if (!c) return nullptr;
    const std::string name = e["name"].get<std::string>();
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

std::string ScenarioRunner::expect(const json& e, std::size_t index) {
  if (!e.is_object()) return "\"expect\" takes an object";
  std::string err;
  const double tol = e.value("tolerance", 0.0);
  auto mismatch = [](const std::string& what, const json& read, const json& expected) {
    return fmt::format("{}: read {}, expected {}", what, brief(read), brief(expected));
  };
  if (e.contains("active")) {
    SceneObject* o = scenarioObject(rt_, e["active"], err);
    if (!o) return err;
    const bool want = e.value("is", true);
    if (o->activeInHierarchy() != want) return mismatch("active", o->activeInHierarchy(), want);
    return {};
  }
  if (e.contains("exists")) {
    if (!e["exists"].is_string()) return "\"exists\" takes a path";
    const bool there = rt_.findPath(e["exists"].get<std::string>()) != nullptr;
    const bool want = e.value("is", true);
    return there == want ? std::string() : mismatch("exists", there, want);
  }
  if (e.contains("store")) {
    if (!e["store"].is_string()) return "\"store\" takes a key";
    const std::string key = e["store"].get<std::string>();
    const json read = rt_.store().hasKey(key) ? storeValue(rt_.store(), key) : json(nullptr);
    if (e.value("absent", false)) return read.is_null() ? std::string() : mismatch("store \"" + key + "\"", read, "absent");
    if (!e.contains("is")) return "\"store\" needs \"is\" or \"absent\"";
    if (read.is_null()) return mismatch("store \"" + key + "\"", "absent", e["is"]);
    return jsonMatches(read, e["is"], tol) ? std::string() : mismatch("store \"" + key + "\"", read, e["is"]);
  }
  if (e.contains("time_scale")) {
    const float ts = rt_.time().timeScale();
    return jsonMatches(ts, e["time_scale"], std::max(tol, 1e-6)) ? std::string()
                                                                 : mismatch("time scale", ts, e["time_scale"]);
  }
  if (e.contains("scene")) {
    Scene* s = rt_.activeScene();
    const json read = s ? json(s->name()) : json(nullptr);
    return read == e["scene"] ? std::string() : mismatch("active scene", read, e["scene"]);
  }
  if (e.contains("log")) {
    if (!e["log"].is_string()) return "\"log\" takes a text fragment";
    const std::size_t n = rt_.log().count(e["log"].get<std::string>());
    if (e.contains("times"))
      return n == e["times"].get<std::size_t>() ? std::string() : mismatch("log lines containing " + e["log"].dump(), n, e["times"]);
    return n > 0 ? std::string() : mismatch("log lines containing " + e["log"].dump(), 0, "at least 1");
  }
  if (e.contains("field") || e.contains("static")) {
    const json read = readField(e, err);
    if (!err.empty()) return err;
    if (!e.contains("is")) return "a field expectation needs \"is\"";
    const std::string what = e.contains("field")
                                 ? fmt::format("{} {}.{}", e["field"].dump(), e.value("component", ""), e.value("name", ""))
                                 : fmt::format("{}.{}", e.value("static", ""), e.value("name", ""));
    return jsonMatches(read, e["is"], tol) ? std::string() : mismatch(what, read, e["is"]);
  }
  if (e.contains("transform")) {
    SceneObject* o = scenarioObject(rt_, e["transform"], err);
    if (!o) return err;
    const double t = e.value("tolerance", 1e-4);
    const std::string path = e["transform"].get<std::string>();
    for (const char* key : {"position", "local_position", "local_scale"}) {
      if (!e.contains(key)) continue;
      const Vec3 v = std::string(key) == "position" ? o->position()
                     : std::string(key) == "local_position" ? o->localPosition()
                                                            : o->localScale();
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
      if (!sameRotation(have, quatFromEuler(want), tolDeg))
        return mismatch(fmt::format("{} of \"{}\"", key, path), vec(eulerFromQuat(have)), e[key]);
    }
    if (e.contains("parent")) {
      const json read = o->parent() ? json(o->parent()->path()) : json(nullptr);
      if (read != e["parent"]) return mismatch(fmt::format("parent of \"{}\"", path), read, e["parent"]);
    }
    return {};
  }
  if (e.contains("count")) {
    if (!e["count"].is_string() || !e.contains("is")) return "\"count\" takes an object name and \"is\"";
    std::size_t n = 0;
    for (SceneObject* o : rt_.allObjects())
      if (o->name() == e["count"].get<std::string>()) ++n;
    return jsonMatches(n, e["is"], 0) ? std::string() : mismatch("objects named " + e["count"].dump(), n, e["is"]);
  }
  if (e.contains("traced")) {
    if (!e["traced"].is_object()) return "\"traced\" takes an object of event keys";
    std::size_t n = 0;
    for (const auto& ev : rt_.trace().recorded()) {
      bool all = true;
      for (auto it = e["traced"].begin(); it != e["traced"].end() && all; ++it)
        all = ev.contains(it.key()) && jsonMatches(json::parse(ev[it.key()].dump()), it.value(), tol);
      if (all) ++n;
    }
    if (e.contains("at_least")) {
      const auto want = e["at_least"].get<std::size_t>();
      return n >= want ? std::string() : mismatch("traced events matching " + brief(e["traced"]), n, fmt::format("at least {}", want));
    }
    const auto want = e.value("times", std::size_t(1));
    return n == want ? std::string() : mismatch("traced events matching " + brief(e["traced"]), n, want);
  }
  for (auto it = e.begin(); it != e.end(); ++it) {
    if (const ExpectHandler* h = findScenarioExpectation(it.key())) {
      StepContext ctx{rt_, index, frameDt_, [this](int n) { runFrames(n); }};
      return (*h)(e, ctx);
    }
  }
  return "unknown expectation kind";
}

std::string ScenarioRunner::set(const json& s) {
  if (!s.is_object()) return "\"set\" takes an object";
  if (s.contains("time_scale")) {
    if (!s["time_scale"].is_number()) return "\"time_scale\" takes a number";
    rt_.time().setTimeScale(s["time_scale"].get<float>());
    return {};
  }
  if (!s.contains("value")) return "\"set\" needs \"value\"";
  LiveContext ctx(rt_);
  if (s.contains("field")) {
    std::string err;
    SceneObject* o = scenarioObject(rt_, s["field"], err);
    if (!o) return err;
    if (!s.contains("component") || !s["component"].is_string() || !s.contains("name") || !s["name"].is_string())
      return "a field address needs \"component\" and \"name\"";
    Component* c = findComponent(rt_, *o, s["component"].get<std::string>(), s.value("index", 0), err);
    if (!c) return err;
    const std::string name = s["name"].get<std::string>();
    if (name == "enabled") {
      if (!s["value"].is_boolean()) return "\"enabled\" takes a boolean";
      c->setEnabled(s["value"].get<bool>());
      return {};
    }
    const FieldInfo* f = c->classInfo().findField(name);
    if (!f) return fmt::format("{} has no field \"{}\"", c->classInfo().name, name);
    f->read(*c, s["value"], ctx);
    return ctx.finish();
  }
  if (s.contains("static")) {
    const ClassInfo* info = s["static"].is_string() ? rt_.registry().find(s["static"].get<std::string>()) : nullptr;
    if (!info) return "no component class " + s["static"].dump();
    const StaticInfo* st = s.contains("name") && s["name"].is_string() ? info->findStatic(s["name"].get<std::string>()) : nullptr;
    if (!st) return fmt::format("{} has no class-wide value {}", info->name, s.value("name", json()).dump());
    st->set(s["value"], ctx);
    return ctx.finish();
  }
  return "\"set\" takes a field, a class-wide value or \"time_scale\"";
}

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
  scenes.push_back(sceneDump(rt_.keptScene()));
  out["scenes"] = std::move(scenes);
  json statics = json::object();
  for (const ClassInfo* c : rt_.registry().classes()) {
    if (c->statics.empty()) continue;
    json cj = json::object();
    for (const auto& s : c->statics) cj[s.name] = s.get();
    statics[c->name] = std::move(cj);
  }
  out["statics"] = std::move(statics);
  json store = json::object();
  for (const auto& e : rt_.store().entries()) store[e.key] = {{"type", e.type}, {"value", e.value}};
  out["store"] = std::move(store);
  out["time_scale"] = rt_.time().timeScale();
  out["frame"] = rt_.time().frameCount();
  return out;
}

}  // namespace eng
