/*
 * Holds the untemplated half of reflection: converting JSON to operation arguments and
 * quaternions, and looking up classes and their members. Lookups walk the chain of base pointers
 * from the class itself upwards. The registry owns each ClassInfo by name and indexes the same
 * object by type, so the pointers it hands out last as long as the registry.
 */
#include "engine/core/Reflection.h"

#include <algorithm>
#include <cmath>

#include "engine/core/JsonFile.h"
#include "engine/math/Euler.h"

namespace eng {

const char* toString(ArgType t) {
  switch (t) {
    case ArgType::None: return "none";
    case ArgType::Int: return "int";
    case ArgType::Float: return "float";
    case ArgType::String: return "string";
    case ArgType::Bool: return "bool";
  }
  return "none";
}

// On success `out` holds the alternative that matches `type`, which the bound operations rely on
// when they call std::get. Null gives a zero, empty or false argument.
bool opArgFromJson(const nlohmann::json& j, ArgType type, OpArg& out) {
  switch (type) {
    case ArgType::None:
      out = std::monostate{};
      return j.is_null();
    case ArgType::Int:
      if (j.is_null()) { out = 0; return true; }
      // 3.0 is refused here because it is stored as a floating-point number, while a Float
      // argument accepts a plain 3.
      if (!j.is_number_integer()) return false;
      out = j.get<int>();
      return true;
    case ArgType::Float:
      if (j.is_null()) { out = 0.0f; return true; }
      if (!j.is_number()) return false;
      out = j.get<float>();
      return true;
    case ArgType::String:
      if (j.is_null()) { out = std::string(); return true; }
      if (!j.is_string()) return false;
      out = j.get<std::string>();
      return true;
    case ArgType::Bool:
      if (j.is_null()) { out = false; return true; }
      if (!j.is_boolean()) return false;
      out = j.get<bool>();
      return true;
  }
  return false;
}

std::string detail::quotedValue(const nlohmann::json& value) { return quoteJson(value); }

bool FieldTraits<Quat>::read(const nlohmann::json& j, Quat& out, LoadContext& ctx) {
  constexpr const char* kWant = "a quaternion [x, y, z, w] or {\"euler\": [x, y, z]}";
  if (j.is_object()) {
    if (j.size() != 1 || !j.contains("euler")) return detail::typeError(ctx, kWant, j);
    Vec3 e;
    if (!FieldTraits<Vec3>::read(j["euler"], e, ctx)) return false;
    out = quatFromEuler(e);
    return true;
  }
  if (!j.is_array() || j.size() != 4) return detail::typeError(ctx, kWant, j);
  float v[4];
  if (!detail::readFloats<4>(j, v, ctx)) return false;
  // The Quat constructor takes w first, whereas the array lists it last.
  const Quat q(v[3], v[0], v[1], v[2]);
  const float len = glm::length(q);
  // Dividing by a tiny or infinite length would give no usable rotation. A length can overflow to
  // infinity even when each component is finite. [0, 0, 0, 2] has length 2 and is stored with w =
  // 1.
  if (!std::isfinite(len) || len < 1e-6f) return detail::typeError(ctx, "a quaternion of non-zero length", j);
  out = q / len;
  return true;
}

// Starts at the most derived class, so its field hides a base field of the same name. The pointer
// leads into the `fields` vector and would dangle if that vector grew.
const FieldInfo* ClassInfo::findField(std::string_view n) const {
  for (const ClassInfo* c = this; c; c = c->base)
    for (const auto& f : c->fields)
      if (f.name == n) return &f;
  return nullptr;
}

const OpInfo* ClassInfo::findOp(std::string_view n) const {
  for (const ClassInfo* c = this; c; c = c->base)
    for (const auto& o : c->ops)
      if (o.name == n) return &o;
  return nullptr;
}

const StaticInfo* ClassInfo::findStatic(std::string_view n) const {
  for (const ClassInfo* c = this; c; c = c->base)
    for (const auto& s : c->statics)
      if (s.name == n) return &s;
  return nullptr;
}

std::vector<const FieldInfo*> ClassInfo::allFields() const {
  std::vector<const FieldInfo*> out;
  if (base) out = base->allFields();
  for (const auto& f : fields) out.push_back(&f);
  return out;
}

// Compares addresses, which works because each registered class has one ClassInfo; a class counts
// as itself.
bool ClassInfo::isA(const ClassInfo& other) const {
  for (const ClassInfo* c = this; c; c = c->base)
    if (c == &other) return true;
  return false;
}

const ClassInfo* Registry::find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

const ClassInfo* Registry::find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<const ClassInfo*> Registry::classes() const {
  std::vector<const ClassInfo*> out;
  for (auto& [name, info] : byName_) out.push_back(info.get());
  return out;
}

const ClassInfo& Registry::insert(std::unique_ptr<ClassInfo> info) {
  const ClassInfo* raw = info.get();
  // A type registered under two names is found by type as the later one, while both names stay
  // valid.
  byType_[raw->type] = raw;
  // Moving the unique_ptr leaves the object where it is, so `raw` stays good. The name must be
  // new, or emplace would not store the entry; add() checks that first.
  byName_.emplace(raw->name, std::move(info));
  return *raw;
}

}  // namespace eng
