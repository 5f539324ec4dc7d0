#pragma once
// How each kind of field value is read from scene data, written back as JSON, and redirected when a
// hierarchy is copied. Adding a new kind of field value means adding a FieldTraits specialisation.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Types.h"

namespace eng {

class SceneObject;
class Component;
class AssetLibrary;

// What a field reader needs from the loader. References are resolved only after every object of
// the file exists, so readers defer them.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  virtual void error(const std::string& message) = 0;
  virtual void defer(std::function<void()> resolve) = 0;
  // The object at a path from the top of the file ("Canvas/Money"); reports an error and returns
  // nullptr when the path names nothing or more than one object.
  virtual SceneObject* resolvePath(std::string_view path) = 0;
  virtual const AssetLibrary& assets() = 0;
  // Whether templates/ holds a template of that resource name.
  virtual bool hasTemplate(std::string_view name) = 0;
};

// Redirects references into a copied hierarchy to the matching parts of the copy.
class RefRemap {
 public:
  virtual ~RefRemap() = default;
  virtual SceneObject* object(SceneObject* original) const = 0;
  virtual Component* component(Component* original) const = 0;
};

namespace detail {
std::string objectPath(const SceneObject* o);                 // "" for none
std::string componentPath(const Component* c);                // object path
// The index-th component on `o` for which `matches` holds; nullptr when absent.
Component* findComponent(SceneObject* o, bool (*matches)(Component*), int index);
}  // namespace detail

template <class T, class Enable = void>
struct FieldTraits;

namespace detail {
// A value quoted in an error: compact and cut short (defined with the JSON reader).
std::string quotedValue(const nlohmann::json& value);
inline bool typeError(LoadContext& ctx, const char* expected, const nlohmann::json& got) {
  ctx.error(std::string("expected ") + expected + ", got " + quotedValue(got));
  return false;
}
// A whole number within [lo, hi]; false for any other value (also one that does not fit 64 bits).
inline bool integerIn(const nlohmann::json& j, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
  if (j.is_number_unsigned()) {
    if (j.get<std::uint64_t>() > std::uint64_t(hi < 0 ? 0 : hi)) return false;
    out = std::int64_t(j.get<std::uint64_t>());
    return out >= lo;
  }
  if (!j.is_number_integer()) return false;
  out = j.get<std::int64_t>();
  return out >= lo && out <= hi;
}
}  // namespace detail

template <>
struct FieldTraits<bool> {
  static const char* typeName() { return "bool"; }
  static bool read(const nlohmann::json& j, bool& out, LoadContext& ctx) {
    if (!j.is_boolean()) return detail::typeError(ctx, "a boolean", j);
    out = j.get<bool>();
    return true;
  }
  static nlohmann::json write(bool v) { return v; }
  static void remap(bool&, const RefRemap&) {}
};

template <>
struct FieldTraits<int> {
  static const char* typeName() { return "int"; }
  static bool read(const nlohmann::json& j, int& out, LoadContext& ctx) {
    if (!j.is_number_integer()) return detail::typeError(ctx, "an integer", j);
    std::int64_t v = 0;
    if (!detail::integerIn(j, INT32_MIN, INT32_MAX, v)) return detail::typeError(ctx, "a 32-bit integer", j);
    out = int(v);
    return true;
  }
  static nlohmann::json write(int v) { return v; }
  static void remap(int&, const RefRemap&) {}
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static const char* typeName() { return sizeof(T) == 4 ? "float" : "double"; }
  static bool read(const nlohmann::json& j, T& out, LoadContext& ctx) {
    if (!j.is_number()) return detail::typeError(ctx, "a number", j);
    const double v = j.get<double>();
    if (!std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<T>::max()))
      return detail::typeError(ctx, sizeof(T) == 4 ? "a number within the range of a float" : "a finite number", j);
    out = T(v);
    return true;
  }
  static nlohmann::json write(T v) { return v; }
  static void remap(T&, const RefRemap&) {}
};

namespace detail {
// An enumeration declares how many values it has with `constexpr int enumCount(E)` beside it (found
// by argument-dependent lookup); without one, any non-negative 32-bit value is accepted.
template <class T>
constexpr std::int64_t enumLimit() {
  if constexpr (requires { enumCount(T{}); }) return enumCount(T{});
  else return std::int64_t(INT32_MAX) + 1;
}
}  // namespace detail

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
  static const char* typeName() { return "enum"; }
  static bool read(const nlohmann::json& j, T& out, LoadContext& ctx) {
    std::int64_t v = 0;
    if (!detail::integerIn(j, 0, detail::enumLimit<T>() - 1, v))
      return detail::typeError(ctx, "an enumeration value (an integer in range)", j);
    out = T(int(v));
    return true;
  }
  static nlohmann::json write(T v) { return int(v); }
  static void remap(T&, const RefRemap&) {}
};

template <>
struct FieldTraits<std::string> {
  static const char* typeName() { return "string"; }
  static bool read(const nlohmann::json& j, std::string& out, LoadContext& ctx) {
    if (!j.is_string()) return detail::typeError(ctx, "a string", j);
    out = j.get<std::string>();
    return true;
  }
  static nlohmann::json write(const std::string& v) { return v; }
  static void remap(std::string&, const RefRemap&) {}
};

namespace detail {
template <int N>
bool readFloats(const nlohmann::json& j, float* out, LoadContext& ctx, int minCount = N) {
  if (!j.is_array() || int(j.size()) < minCount || int(j.size()) > N)
    return typeError(ctx, "an array of numbers", j);
  for (std::size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) return typeError(ctx, "an array of numbers", j);
    const double v = j[i].get<double>();
    if (!std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<float>::max()))
      return typeError(ctx, "numbers within the range of a float", j);
    out[i] = float(v);
  }
  return true;
}
}  // namespace detail

template <>
struct FieldTraits<Vec2> {
  static const char* typeName() { return "vec2"; }
  static bool read(const nlohmann::json& j, Vec2& out, LoadContext& ctx) {
    float v[2];
    if (!detail::readFloats<2>(j, v, ctx)) return false;
    out = Vec2(v[0], v[1]);
    return true;
  }
  static nlohmann::json write(Vec2 v) { return nlohmann::json::array({v.x, v.y}); }
  static void remap(Vec2&, const RefRemap&) {}
};

template <>
struct FieldTraits<Vec3> {
  static const char* typeName() { return "vec3"; }
  static bool read(const nlohmann::json& j, Vec3& out, LoadContext& ctx) {
    float v[3];
    if (!detail::readFloats<3>(j, v, ctx)) return false;
    out = Vec3(v[0], v[1], v[2]);
    return true;
  }
  static nlohmann::json write(Vec3 v) { return nlohmann::json::array({v.x, v.y, v.z}); }
  static void remap(Vec3&, const RefRemap&) {}
};

// Colours are [r, g, b] or [r, g, b, a], channels in [0, 1].
template <>
struct FieldTraits<Color> {
  static const char* typeName() { return "color"; }
  static bool read(const nlohmann::json& j, Color& out, LoadContext& ctx) {
    float v[4] = {1, 1, 1, 1};
    if (!detail::readFloats<4>(j, v, ctx, 3)) return false;
    for (float c : v)
      if (c < 0.0f || c > 1.0f) return detail::typeError(ctx, "colour channels from 0 to 1", j);
    out = Color{v[0], v[1], v[2], v[3]};
    return true;
  }
  static nlohmann::json write(Color c) { return nlohmann::json::array({c.r, c.g, c.b, c.a}); }
  static void remap(Color&, const RefRemap&) {}
};

// A rotation: [x, y, z, w] (normalised when read), or {"euler": [x, y, z]} in degrees, applied like
// an object's "rotation".
template <>
struct FieldTraits<Quat> {
  static const char* typeName() { return "quaternion"; }
  static bool read(const nlohmann::json& j, Quat& out, LoadContext& ctx);
  static nlohmann::json write(Quat q) { return nlohmann::json::array({q.x, q.y, q.z, q.w}); }
  static void remap(Quat&, const RefRemap&) {}
};

// The resource name of a template in templates/, checked when read; empty for none.
struct TemplateRef {
  std::string name;
  bool empty() const { return name.empty(); }
  friend bool operator==(const TemplateRef&, const TemplateRef&) = default;
};

template <>
struct FieldTraits<TemplateRef> {
  static const char* typeName() { return "template"; }
  static bool read(const nlohmann::json& j, TemplateRef& out, LoadContext& ctx) {
    out = {};
    if (j.is_null()) return true;
    if (!j.is_string()) return detail::typeError(ctx, "a template name", j);
    std::string name = j.get<std::string>();
    if (!name.empty() && !ctx.hasTemplate(name)) {
      ctx.error("no template named \"" + name + "\" in templates/");
      return false;
    }
    out.name = std::move(name);
    return true;
  }
  static nlohmann::json write(const TemplateRef& t) { return t.name; }
  static void remap(TemplateRef&, const RefRemap&) {}
};

// A reference to a scene object: its path from the top of the file, or null.
template <>
struct FieldTraits<Ref<SceneObject>> {
  static const char* typeName() { return "object"; }
  static bool read(const nlohmann::json& j, Ref<SceneObject>& out, LoadContext& ctx) {
    if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
      out = nullptr;
      return true;
    }
    if (!j.is_string()) return detail::typeError(ctx, "an object path", j);
    out = nullptr;
    ctx.defer([&out, path = j.get<std::string>(), &ctx] { out = ctx.resolvePath(path); });
    return true;
  }
  static nlohmann::json write(const Ref<SceneObject>& r) {
    auto* o = r.get();
    return o ? nlohmann::json(detail::objectPath(o)) : nlohmann::json(nullptr);
  }
  static void remap(Ref<SceneObject>& r, const RefRemap& m) {
    if (auto* o = r.get()) r = m.object(o);
  }
};

// A reference to a component: the path of its object (the first component of the class there), or
// {"object": path, "index": n} for the n-th one, or null.
template <class T>
struct FieldTraits<Ref<T>, std::enable_if_t<!std::is_same_v<T, SceneObject>>> {
  static const char* typeName() { return "component"; }
  static bool read(const nlohmann::json& j, Ref<T>& out, LoadContext& ctx) {
    out = nullptr;
    if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) return true;
    std::string path;
    int index = 0;
    if (j.is_string()) {
      path = j.get<std::string>();
    } else if (j.is_object() && j.contains("object") && j["object"].is_string()) {
      path = j["object"].get<std::string>();
      if (j.contains("index")) {
        std::int64_t i = 0;
        if (!detail::integerIn(j["index"], 0, 1 << 20, i)) return detail::typeError(ctx, "an index of 0 or more", j["index"]);
        index = int(i);
      }
    } else {
      return detail::typeError(ctx, "a component reference (object path)", j);
    }
    ctx.defer([&out, path, index, &ctx] {
      SceneObject* o = ctx.resolvePath(path);
      if (!o) return;
      Component* c =
          detail::findComponent(o, [](Component* x) { return dynamic_cast<T*>(x) != nullptr; }, index);
      if (!c) {
        ctx.error("object \"" + path + "\" has no component of the referenced class");
        return;
      }
      out = dynamic_cast<T*>(c);
    });
    return true;
  }
  static nlohmann::json write(const Ref<T>& r) {
    auto* c = r.get();
    return c ? nlohmann::json(detail::componentPath(c)) : nlohmann::json(nullptr);
  }
  static void remap(Ref<T>& r, const RefRemap& m) {
    if (auto* c = r.get()) r = dynamic_cast<T*>(m.component(c));
  }
};

template <class T>
concept AssetType = requires {
  { T::kAssetKind } -> std::convertible_to<const char*>;
};

// Assets are shared, named data from the asset manifest.
template <AssetType A>
struct FieldTraits<std::shared_ptr<A>> {
  static const char* typeName() { return A::kAssetKind; }
  static bool read(const nlohmann::json& j, std::shared_ptr<A>& out, LoadContext& ctx);
  static nlohmann::json write(const std::shared_ptr<A>& a) { return a ? nlohmann::json(a->name) : nlohmann::json(nullptr); }
  static void remap(std::shared_ptr<A>&, const RefRemap&) {}
};

template <class T>
struct FieldTraits<std::vector<T>> {
  static std::string& name() {
    static std::string n = std::string("array of ") + FieldTraits<T>::typeName();
    return n;
  }
  static const char* typeName() { return name().c_str(); }
  static bool read(const nlohmann::json& j, std::vector<T>& out, LoadContext& ctx) {
    if (!j.is_array()) return detail::typeError(ctx, "an array", j);
    // Sized first so that deferred element references keep stable addresses.
    out.clear();
    out.resize(j.size());
    for (std::size_t i = 0; i < j.size(); ++i)
      if (!FieldTraits<T>::read(j[i], out[i], ctx)) return false;
    return true;
  }
  static nlohmann::json write(const std::vector<T>& v) {
    auto a = nlohmann::json::array();
    for (const auto& e : v) a.push_back(FieldTraits<T>::write(e));
    return a;
  }
  static void remap(std::vector<T>& v, const RefRemap& m) {
    for (auto& e : v) FieldTraits<T>::remap(e, m);
  }
};

}  // namespace eng
