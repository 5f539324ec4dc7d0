/*
 * Reads animation curves from JSON, samples them and writes the results to scene objects.
 * readCurve turns one description into a curve whose keys are in time order, which the binary
 * search in sample depends on. CurveTargets::bind resolves each curve's path, component and field
 * once and stores the result at the curve's own index; apply samples by that index, so both need
 * the same list of curves. curveField serves both stages: reading uses it to refuse a bad field
 * early, binding to find the channel to write. Root motion curves can be read and sampled, but are
 * neither bound nor applied here.
 */
#include "engine/anim/AnimationCurve.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/math/Euler.h"

namespace eng {

Vec3 AnimationCurve::sample(double t) const {
  if (keys.empty()) return Vec3(0.0f);
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // The first key after t; keys.front().time < t < keys.back().time, so it has a predecessor.
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](double v, const CurveKey& k) { return v < k.time; });
  const CurveKey& b = *it;
  // When inner keys share a time, this is the last of them, so the curve jumps: after keys (1, 0)
  // and (1, 5), sampling at exactly 1 gives 5.
  const CurveKey& a = *(it - 1);
  // A switch holds its value until the next key. Blending from false to true would give a small
  // nonzero number at once, which apply reads as active.
  if (property == CurveProperty::Active) return a.value;
  const double span = b.time - a.time;
  const float u = span > 0 ? float((t - a.time) / span) : 1.0f;
  return a.value + (b.value - a.value) * u;
}

namespace {

// Picks the expected shape of a value from c.property, so that must be set before the call. Keys
// are appended as they pass, and after a failure the earlier ones remain in c.
bool readKeys(const nlohmann::json& j, AnimationCurve& c, std::string& why) {
  if (!j.is_array() || j.empty()) {
    why = "needs \"keys\": a list of [time, value], at least one";
    return false;
  }
  const bool vector = c.property == CurveProperty::Position || c.property == CurveProperty::Euler ||
                      c.property == CurveProperty::Scale || c.property == CurveProperty::RootPosition;
  const char* expected = vector                                  ? "[time, [x, y, z]]"
                         : c.property == CurveProperty::Active ? "[time, true | false]"
                                                                : "[time, number]";
  for (const auto& kj : j) {
    CurveKey k;
    // The order of the tests matters: an element may be indexed or converted only once its kind
    // and size are known.
    bool ok = kj.is_array() && kj.size() == 2 && kj[0].is_number() && kj[0].get<double>() >= 0;
    if (ok) {
      k.time = kj[0].get<double>();
      const auto& v = kj[1];
      if (vector) {
        ok = v.is_array() && v.size() == 3 && std::all_of(v.begin(), v.end(), [](const auto& x) { return x.is_number(); });
        if (ok) k.value = Vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
      } else if (c.property == CurveProperty::Active) {
        ok = v.is_boolean();
        if (ok) k.value.x = v.get<bool>() ? 1.0f : 0.0f;
      } else {
        ok = v.is_number();
        if (ok) k.value.x = v.get<float>();
      }
    }
    if (!ok) {
      why = fmt::format("key {} must be {} with a time of at least 0", kj.dump(), expected);
      return false;
    }
    // Equal times are allowed, since they make a jump; a smaller one would break the order that
    // sample searches by. Times 0, 1, 1, 2 pass, while 0, 2, 1 fail at the last key.
    if (!c.keys.empty() && k.time < c.keys.back().time) {
      why = fmt::format("key times must not decrease ({} after {})", k.time, c.keys.back().time);
      return false;
    }
    c.keys.push_back(k);
  }
  return true;
}

}  // namespace

// Expects a fresh curve, as keys are appended and an absent "path" leaves the old one in place. On
// failure c may be partly filled. With a null registry, component and field names are accepted
// unchecked, and a wrong one first shows as a warning from bind.
bool readCurve(const nlohmann::json& j, const Registry* registry, AnimationCurve& c, std::string& why) {
  std::string label = "a curve";
  // Captures label by reference, so a message uses the most exact name known by then, such as:
  // curve of position of "arm".
  auto bad = [&](const std::string& what) {
    why = fmt::format("{}: {}", label, what);
    return false;
  };
  if (!j.is_object()) return bad("must be an object");
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "path" && it.key() != "property" && it.key() != "component" && it.key() != "field" &&
        it.key() != "keys")
      return bad(fmt::format("unknown key \"{}\"", it.key()));
  if (j.contains("path")) {
    if (!j["path"].is_string()) return bad("\"path\" must be a string of child names");
    c.path = j["path"].get<std::string>();
  }
  // Either key alone selects a field curve, so a lone "component" is told that "field" is missing,
  // not that a property is.
  if (j.contains("component") || j.contains("field")) {
    if (j.contains("property")) return bad("a curve has a \"property\" or a \"component\" and \"field\", not both");
    if (!j.contains("component") || !j["component"].is_string() || !j.contains("field") || !j["field"].is_string())
      return bad("a field curve needs \"component\" and \"field\" names");
    c.property = CurveProperty::Field;
    c.component = j["component"].get<std::string>();
    std::string field = j["field"].get<std::string>();
    label = fmt::format("curve of {}.{}", c.component, field);
    // Splits at the first dot: "tint.r" becomes field "tint" and channel "r". The channel is
    // copied before resize cuts it off.
    if (auto dot = field.find('.'); dot != std::string::npos) {
      c.channelName = field.substr(dot + 1);
      field.resize(dot);
    }
    c.field = field;
    int channel = 0;
    std::string missing;
    // Called only for its checks; the channel index is dropped here and looked up again by bind.
    if (registry && !curveField(*registry, c, channel, missing)) return bad(missing);
  } else {
    if (!j.contains("property") || !j["property"].is_string())
      return bad("needs a \"property\" (position, euler, scale, active, rootPosition, rootYaw) or a component field");
    const std::string prop = j["property"].get<std::string>();
    label = fmt::format("curve of {}", prop);
    if (prop == "position") c.property = CurveProperty::Position;
    else if (prop == "euler") c.property = CurveProperty::Euler;
    else if (prop == "scale") c.property = CurveProperty::Scale;
    else if (prop == "active") c.property = CurveProperty::Active;
    else if (prop == "rootPosition") c.property = CurveProperty::RootPosition;
    else if (prop == "rootYaw") c.property = CurveProperty::RootYaw;
    else return bad(fmt::format("unknown property \"{}\"", prop));
    // bind skips root curves without looking at their path, so a path is refused here rather than
    // silently ignored.
    if (c.isRoot() && !c.path.empty()) return bad("root motion moves the animator's own object: no \"path\"");
  }
  if (!c.path.empty()) label += fmt::format(" of \"{}\"", c.path);
  std::string keys;
  // A missing list is passed on as null, which readKeys rejects with the same message as an empty
  // one.
  if (!readKeys(j.contains("keys") ? j["keys"] : nlohmann::json(), c, keys)) return bad(keys);
  return true;
}

// Returns the field and its channel index, or null with the reason in why; channel means nothing
// after a failure. A field of one number takes no channel name and gives 0. A field of several
// needs a single letter: with channel names "xyz", "y" gives 1.
const FieldInfo* curveField(const Registry& registry, const AnimationCurve& curve, int& channel, std::string& why) {
  const ClassInfo* info = registry.find(curve.component);
  if (!info) {
    why = fmt::format("no component class \"{}\"", curve.component);
    return nullptr;
  }
  const FieldInfo* f = info->findField(curve.field);
  if (!f) {
    why = fmt::format("{} has no field \"{}\"", curve.component, curve.field);
    return nullptr;
  }
  if (f->floatChannels == 0) {
    why = fmt::format("field \"{}\" is a {}, not numbers", curve.field, f->typeName);
    return nullptr;
  }
  const std::string& name = curve.channelName;
  channel = -1;
  if (f->floatChannels == 1) {
    if (name.empty()) channel = 0;
  } else if (name.size() == 1 && name[0] != '\0') {
    // strchr also finds the terminating zero, so without the test for '\0' above such a name would
    // give an index past the last channel.
    if (const char* at = std::strchr(f->channelNames, name[0])) channel = int(at - f->channelNames);
  }
  if (channel < 0) {
    why = name.empty() ? fmt::format("field \"{}\" needs a channel: one of \"{}\"", curve.field, f->channelNames)
                       : fmt::format("field \"{}\" has no channel \"{}\"", curve.field, name);
    return nullptr;
  }
  return f;
}

// Drops the old bindings and makes one slot for each curve, even for one that cannot be resolved.
// Such a slot stays empty and apply skips it, which keeps the indexes in step; the other curves
// still bind.
void CurveTargets::bind(SceneObject& root, const std::vector<AnimationCurve>& curves, Runtime& runtime,
                        const std::function<void(const std::string&)>& warn) {
  targets_.clear();
  targets_.resize(curves.size());
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const AnimationCurve& c = curves[i];
    if (c.isRoot()) continue;
    SceneObject* o = c.path.empty() ? &root : root.find(c.path);
    if (!o) {
      warn(fmt::format("no object \"{}\" below it to animate", c.path));
      continue;
    }
    Target& t = targets_[i];
    if (c.property != CurveProperty::Field) {
      t.object = o;
      continue;
    }
    int channel = 0;
    std::string why;
    const FieldInfo* f = curveField(runtime.registry(), c, channel, why);
    // curveField succeeds only for a class the registry knows, so a null here means that it failed
    // and why holds the reason.
    const ClassInfo* cls = f ? runtime.registry().find(c.component) : nullptr;
    if (!cls) {
      warn(why);
      continue;
    }
    Component* target = nullptr;
    // The first match is taken; further components of that class on the same object are left alone
    // by this curve.
    for (Component* comp : o->components())
      if (comp->classInfo().isA(*cls)) {
        target = comp;
        break;
      }
    if (!target) {
      warn(fmt::format("\"{}\" has no {} to animate", o->path(), c.component));
      continue;
    }
    // Set only after every lookup has succeeded, because apply takes a slot with an object as
    // bound.
    t.object = o;
    t.component = target;
    t.value = f->channel(*target, channel);
  }
}

// Writes in list order, so of two curves on the same property the later one wins. Objects that no
// longer exist are skipped.
void CurveTargets::apply(const std::vector<AnimationCurve>& curves, double t, const std::function<bool()>& stillCurrent) {
  for (std::size_t i = 0; i < curves.size() && i < targets_.size(); ++i) {
    SceneObject* o = targets_[i].object.get();
    if (!o) continue;
    const AnimationCurve& c = curves[i];
    const Vec3 v = c.sample(t);
    switch (c.property) {
      case CurveProperty::Position:
        // Transform setters are called only when the value differs, so a curve that holds still
        // causes no calls.
        if (o->localPosition() != v) o->setLocalPosition(v);
        break;
      case CurveProperty::Euler: {
        const Quat q = quatFromEuler(v);
        if (o->localRotation() != q) o->setLocalRotation(q);
        break;
      }
      case CurveProperty::Scale:
        if (o->localScale() != v) o->setLocalScale(v);
        break;
      case CurveProperty::Active:
        if (o->activeSelf() != (v.x != 0.0f)) {
          o->setActive(v.x != 0.0f);
          // Switching an object can set off other code, so the caller is asked before the loop
          // reads curves and targets_ again. On false the remaining curves are not applied.
          if (!stillCurrent()) return;
        }
        break;
      case CurveProperty::Field:
        // value was obtained from this component in bind, so it may be written only while the
        // component still exists.
        if (targets_[i].component.get()) *targets_[i].value = v.x;
        break;
      // bind leaves root curves without an object, so they are skipped above; these cases only
      // complete the switch.
      case CurveProperty::RootPosition:
      case CurveProperty::RootYaw:
        break;
    }
  }
}

}  // namespace eng
