#pragma once
// One reflection mechanism for every component class: the scene loader, the scenario runner, the
// state dump and delayed calls all reach fields and operations through it. Each class lists its
// editable fields, class-wide values and bindable operations once, in `static void reflect(ClassBuilder<T>&)`.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "engine/core/FieldTraits.h"

namespace eng {

class Component;

// The argument of a bound operation: none, or one int, float, string or bool.
using OpArg = std::variant<std::monostate, int, float, std::string, bool>;
enum class ArgType { None, Int, Float, String, Bool };
const char* toString(ArgType t);
// Converts a JSON value (or null for none) to the argument an operation takes; false on a mismatch.
bool opArgFromJson(const nlohmann::json& j, ArgType type, OpArg& out);

struct FieldInfo {
  std::string name;
  std::string typeName;
  std::function<bool(Component&, const nlohmann::json&, LoadContext&)> read;
  std::function<nlohmann::json(const Component&)> write;
  // Copies the field from `src` to `dst` (same class), redirecting references through `remap`.
  std::function<void(Component& dst, const Component& src, const RefRemap& remap)> copy;
  // Fields made of floats (a number, a vector, a colour) have `floatChannels` of them, named by
  // `channelNames` ("xyzw", "rgba"; "" for a single number); `channel` gives the address of one,
  // which animation curves write through.
  int floatChannels = 0;
  const char* channelNames = "";
  std::function<float*(Component&, int)> channel;
  // A script's own state: read by scenarios and dumps, never set from scene data.
  bool privateState = false;
};

namespace detail {
template <class F>
struct FloatChannels {
  static constexpr int count = 0;
};
template <>
struct FloatChannels<float> {
  static constexpr int count = 1;
  static constexpr const char* names = "";
  static float* at(float& v, int) { return &v; }
};
template <>
struct FloatChannels<Vec2> {
  static constexpr int count = 2;
  static constexpr const char* names = "xy";
  static float* at(Vec2& v, int i) { return &v[i]; }
};
template <>
struct FloatChannels<Vec3> {
  static constexpr int count = 3;
  static constexpr const char* names = "xyz";
  static float* at(Vec3& v, int i) { return &v[i]; }
};
template <>
struct FloatChannels<Color> {
  static constexpr int count = 4;
  static constexpr const char* names = "rgba";
  static float* at(Color& c, int i) { return i == 0 ? &c.r : i == 1 ? &c.g : i == 2 ? &c.b : &c.a; }
};
}  // namespace detail

struct OpInfo {
  std::string name;
  ArgType arg = ArgType::None;
  std::function<void(Component&, const OpArg&)> invoke;
};

struct StaticInfo {
  std::string name;
  std::string typeName;
  std::function<nlohmann::json()> get;
  std::function<bool(const nlohmann::json&, LoadContext&)> set;
};

struct ClassInfo {
  std::string name;
  std::type_index type = typeid(void);
  const ClassInfo* base = nullptr;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  std::vector<StaticInfo> statics;
  // What no single field can see in an instance's loaded values (an index that a list must reach
  // given another field): one problem per line. Run once every reference of the file is resolved.
  std::function<void(const Component&, std::vector<std::string>& problems)> check;

  // These look through the base classes too.
  const FieldInfo* findField(std::string_view n) const;
  const OpInfo* findOp(std::string_view n) const;
  const StaticInfo* findStatic(std::string_view n) const;
  std::vector<const FieldInfo*> allFields() const;  // base class fields first
  bool isA(const ClassInfo& other) const;
};

template <class T>
class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : info_(info) {}

  template <class F, class C>
  ClassBuilder& field(std::string name, F C::*member) {
    return addField(std::move(name), member, false);
  }
  // Private state of the script: visible to scenarios and dumps, refused in scene data.
  template <class F, class C>
  ClassBuilder& state(std::string name, F C::*member) {
    return addField(std::move(name), member, true);
  }

  template <class V>
  ClassBuilder& staticField(std::string name, V* value) {
    StaticInfo s;
    s.name = std::move(name);
    s.typeName = FieldTraits<V>::typeName();
    s.get = [value] { return FieldTraits<V>::write(*value); };
    s.set = [value](const nlohmann::json& j, LoadContext& ctx) { return FieldTraits<V>::read(j, *value, ctx); };
    info_.statics.push_back(std::move(s));
    return *this;
  }

  template <class C>
  ClassBuilder& check(void (C::*fn)(std::vector<std::string>&) const) {
    info_.check = [fn](const Component& c, std::vector<std::string>& problems) {
      (static_cast<const T&>(c).*fn)(problems);
    };
    return *this;
  }

  template <class C>
  ClassBuilder& op(std::string name, void (C::*fn)()) {
    return addOp(std::move(name), ArgType::None, [fn](Component& c, const OpArg&) { (static_cast<T&>(c).*fn)(); });
  }
  template <class C>
  ClassBuilder& op(std::string name, void (C::*fn)(int)) {
    return addOp(std::move(name), ArgType::Int,
                 [fn](Component& c, const OpArg& a) { (static_cast<T&>(c).*fn)(std::get<int>(a)); });
  }
  template <class C>
  ClassBuilder& op(std::string name, void (C::*fn)(float)) {
    return addOp(std::move(name), ArgType::Float,
                 [fn](Component& c, const OpArg& a) { (static_cast<T&>(c).*fn)(std::get<float>(a)); });
  }
  template <class C>
  ClassBuilder& op(std::string name, void (C::*fn)(bool)) {
    return addOp(std::move(name), ArgType::Bool,
                 [fn](Component& c, const OpArg& a) { (static_cast<T&>(c).*fn)(std::get<bool>(a)); });
  }
  template <class C>
  ClassBuilder& op(std::string name, void (C::*fn)(const std::string&)) {
    return addOp(std::move(name), ArgType::String,
                 [fn](Component& c, const OpArg& a) { (static_cast<T&>(c).*fn)(std::get<std::string>(a)); });
  }
  template <class C>
  ClassBuilder& op(std::string name, void (C::*fn)(std::string)) {
    return addOp(std::move(name), ArgType::String,
                 [fn](Component& c, const OpArg& a) { (static_cast<T&>(c).*fn)(std::get<std::string>(a)); });
  }

 private:
  template <class F, class C>
  ClassBuilder& addField(std::string name, F C::*member, bool privateState) {
    static_assert(std::is_base_of_v<C, T>, "field of another class");
    FieldInfo f;
    f.name = std::move(name);
    f.typeName = FieldTraits<F>::typeName();
    f.read = [member](Component& c, const nlohmann::json& j, LoadContext& ctx) {
      return FieldTraits<F>::read(j, static_cast<T&>(c).*member, ctx);
    };
    f.write = [member](const Component& c) { return FieldTraits<F>::write(static_cast<const T&>(c).*member); };
    f.copy = [member](Component& dst, const Component& src, const RefRemap& remap) {
      F& out = static_cast<T&>(dst).*member;
      out = static_cast<const T&>(src).*member;
      FieldTraits<F>::remap(out, remap);
    };
    if constexpr (detail::FloatChannels<F>::count > 0) {
      f.floatChannels = detail::FloatChannels<F>::count;
      f.channelNames = detail::FloatChannels<F>::names;
      f.channel = [member](Component& c, int i) { return detail::FloatChannels<F>::at(static_cast<T&>(c).*member, i); };
    }
    f.privateState = privateState;
    info_.fields.push_back(std::move(f));
    return *this;
  }

  ClassBuilder& addOp(std::string name, ArgType arg, std::function<void(Component&, const OpArg&)> invoke) {
    info_.ops.push_back(OpInfo{std::move(name), arg, std::move(invoke)});
    return *this;
  }
  ClassInfo& info_;
};

template <class T>
concept Reflectable = requires(ClassBuilder<T>& b) { T::reflect(b); };

class Registry {
 public:
  // Registers T under `name`; Base (when given) must already be registered. Calls T::reflect when T
  // declares one. Registering the same name again returns the existing entry unchanged.
  template <class T, class Base = void>
  const ClassInfo& add(std::string name) {
    if (auto* existing = find(name)) return *existing;
    auto info = std::make_unique<ClassInfo>();
    info->name = std::move(name);
    info->type = typeid(T);
    if constexpr (!std::is_void_v<Base>) {
      static_assert(std::is_base_of_v<Base, T>);
      info->base = find(typeid(Base));
    }
    if constexpr (!std::is_abstract_v<T>) info->create = [] { return std::unique_ptr<Component>(new T()); };
    if constexpr (Reflectable<T>) {
      ClassBuilder<T> builder(*info);
      T::reflect(builder);
    }
    return insert(std::move(info));
  }

  const ClassInfo* find(std::string_view name) const;
  const ClassInfo* find(std::type_index type) const;
  template <class T>
  const ClassInfo* find() const { return find(typeid(T)); }
  std::vector<const ClassInfo*> classes() const;  // sorted by name

 private:
  const ClassInfo& insert(std::unique_ptr<ClassInfo> info);
  std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> byName_;
  std::map<std::type_index, const ClassInfo*> byType_;
};

}  // namespace eng
