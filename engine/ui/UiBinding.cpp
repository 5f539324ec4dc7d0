/*
 * Loads control bindings from scene data and runs them. Reading checks the keys, then the class,
 * operation and argument against the registry, and leaves the target to a deferred step.
 * invokeBinding looks up the class and component anew on each call, so a component lost since
 * loading ends in a warning, not a call.
 */
#include "engine/ui/UiBinding.h"

#include <fmt/format.h>

#include "engine/core/Runtime.h"

namespace eng {

namespace {

// The first match in component order wins; a second component of the same class is not reached.
Component* boundComponent(SceneObject& target, const ClassInfo& cls) {
  for (Component* c : target.components())
    if (c->classInfo().isA(cls)) return c;
  return nullptr;
}

}  // namespace

bool FieldTraits<UiBinding>::read(const nlohmann::json& j, UiBinding& out, LoadContext& ctx) {
  out = UiBinding{};
  if (!j.is_object()) return detail::typeError(ctx, "a binding {\"target\", \"component\", \"op\"}", j);
  for (const char* key : {"target", "component", "op"}) {
    // The order matters: the key must exist before it is indexed, and be a string before it is
    // read as one.
    if (!j.contains(key) || !j[key].is_string() || j[key].get<std::string>().empty())
      return detail::typeError(ctx, (std::string("a binding with a \"") + key + "\" string").c_str(), j);
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() != "target" && it.key() != "component" && it.key() != "op" && it.key() != "arg") {
      ctx.error("unknown binding key \"" + it.key() + "\"");
      return false;
    }
  }
  out.component = j["component"].get<std::string>();
  out.op = j["op"].get<std::string>();
  // Presence alone counts, so a written null is still an argument.
  out.hasArg = j.contains("arg");
  out.argJson = out.hasArg ? j["arg"] : nlohmann::json();

  // Without a current runtime the class, operation and argument checks are skipped, and arg and
  // argType keep their defaults.
  Runtime* rt = Runtime::currentOrNull();
  const ClassInfo* cls = rt ? rt->registry().find(out.component) : nullptr;
  if (rt && !cls) {
    ctx.error("binding names the unknown class \"" + out.component + "\"");
    return false;
  }
  if (cls) {
    const OpInfo* op = cls->findOp(out.op);
    if (!op) {
      ctx.error("class " + out.component + " has no operation \"" + out.op + "\"");
      return false;
    }
    out.argType = op->arg;
    if (out.hasArg && op->arg == ArgType::None) {
      ctx.error(fmt::format("operation {}.{} takes no argument, got {}", out.component, out.op, out.argJson.dump()));
      return false;
    }
    // With no "arg" this converts a null JSON value, which gives the type's default.
    if (!opArgFromJson(out.argJson, op->arg, out.arg)) {
      ctx.error(fmt::format("operation {}.{} takes an argument of type {}, got {}", out.component, out.op,
                            toString(op->arg), out.argJson.dump()));
      return false;
    }
  }

  const std::string path = j["target"].get<std::string>();
  // read returns before this runs, so a bad target shows up only as an error reported later. The
  // lambda holds out by reference: the binding must stay at the same address until then.
  ctx.defer([&out, path, cls, &ctx] {
    SceneObject* o = ctx.resolvePath(path);
    if (!o) return;
    if (cls && !boundComponent(*o, *cls)) {
      ctx.error("binding target \"" + path + "\" has no " + cls->name + " component");
      return;
    }
    out.target = o;
  });
  return true;
}

nlohmann::json FieldTraits<UiBinding>::write(const UiBinding& b) {
  nlohmann::json j = {{"target", FieldTraits<Ref<SceneObject>>::write(b.target)},
                      {"component", b.component},
                      {"op", b.op}};
  // Written only if it was given, so a binding without one reads back the same way.
  if (b.hasArg) j["arg"] = b.argJson;
  return j;
}

bool invokeBinding(Runtime& runtime, const UiBinding& binding, const SceneObject& source, const bool* newValue) {
  SceneObject* target = binding.target.get();
  const ClassInfo* cls = runtime.registry().find(binding.component);
  Component* c = target && cls ? boundComponent(*target, *cls) : nullptr;
  if (!c) {
    runtime.log().warning(fmt::format("Control \"{}\": the target of its binding {}.{} is gone; call skipped",
                                      source.path(), binding.component, binding.op),
                          &source);
    return false;
  }
  OpArg arg = binding.arg;
  // A toggle switched on passes true here, but a binding with "arg": false still passes false.
  // Only the local copy changes.
  if (newValue && !binding.hasArg && binding.argType == ArgType::Bool) arg = *newValue;
  // Starts false, so a call that does not complete under the guard is reported as not run.
  bool called = false;
  runtime.guard(c, "control binding", [&] { called = runtime.call(*c, binding.op, arg); });
  return called;
}

}  // namespace eng
