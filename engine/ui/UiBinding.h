#pragma once
// A control's bound operation, written in scene data as
//   {"target": "Path/To/Object", "component": "Class", "op": "Name", "arg": value}
// "arg" is optional: without it an operation that takes an argument gets the type's default
// (0, 0.0, "" or false), except that a toggle passes its new value to a bool operation.
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/FieldTraits.h"
#include "engine/core/Reflection.h"

namespace eng {

class Runtime;

struct UiBinding {
  Ref<SceneObject> target;
  std::string component;  // registered class name
  std::string op;
  bool hasArg = false;
  nlohmann::json argJson;  // as written, for the state dump
  OpArg arg;               // converted to the operation's argument type at load
  ArgType argType = ArgType::None;
};

// Calls the binding's operation on the first component of its class on the target. `newValue`, when
// given, is the value a toggle passes to a bool operation bound without an argument. A target that
// is gone or lost its component logs one line naming `source`. Returns whether the call ran.
bool invokeBinding(Runtime& runtime, const UiBinding& binding, const SceneObject& source,
                   const bool* newValue = nullptr);

template <>
struct FieldTraits<UiBinding> {
  static const char* typeName() { return "binding"; }
  static bool read(const nlohmann::json& j, UiBinding& out, LoadContext& ctx);
  static nlohmann::json write(const UiBinding& b);
  static void remap(UiBinding& b, const RefRemap& m) { FieldTraits<Ref<SceneObject>>::remap(b.target, m); }
};

}  // namespace eng
