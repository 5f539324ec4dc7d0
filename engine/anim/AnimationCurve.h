#pragma once
// Keyed curves that animation states and clips carry, and where they write on an object's
// hierarchy. The data form is described with the controller format in AnimatorController.h.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Types.h"

namespace eng {

class Registry;
class Runtime;
class SceneObject;
class Component;
struct FieldInfo;

enum class CurveProperty { Position, Euler, Scale, Active, Field, RootPosition, RootYaw };

struct CurveKey {
  double time = 0.0;
  Vec3 value{0.0f};  // numbers and booleans (0 / 1) in x
};

struct AnimationCurve {
  std::string path;  // from the animating object; "" for the object itself
  CurveProperty property = CurveProperty::Position;
  std::string component;    // class name, for Field
  std::string field;        // field name, for Field
  std::string channelName;  // "a" of "color.a"; "" for a number field
  std::vector<CurveKey> keys;  // by time, at least one

  bool isRoot() const { return property == CurveProperty::RootPosition || property == CurveProperty::RootYaw; }
  // The value at `t`: linear between keys (stepped for Active), held outside them.
  Vec3 sample(double t) const;
};

// Reads one entry of a "curves" list; false (and `why`, naming the curve) when it is malformed or,
// with a registry, names a component class or field that does not exist.
bool readCurve(const nlohmann::json& j, const Registry* registry, AnimationCurve& out, std::string& why);

// The field a Field curve writes and the index of its channel there; nullptr (and `why`) when the
// class, the field or the channel does not exist or the field holds no numbers.
const FieldInfo* curveField(const Registry& registry, const AnimationCurve& curve, int& channel, std::string& why);

// Where a list of curves writes below one object. Bound once when a state or clip starts, so a frame
// samples and writes without looking anything up.
class CurveTargets {
 public:
  // Finds every curve's object and field below `root`; a target that is missing is reported through
  // `warn` and left out. Root motion curves are left to the caller.
  void bind(SceneObject& root, const std::vector<AnimationCurve>& curves, Runtime& runtime,
            const std::function<void(const std::string&)>& warn);
  void clear() { targets_.clear(); }
  // Sets what the curves move to their values at `t`. Switching an object on or off runs other
  // components' code; when `stillCurrent` then says the caller has moved on, it stops there.
  void apply(const std::vector<AnimationCurve>& curves, double t, const std::function<bool()>& stillCurrent);

 private:
  struct Target {
    Ref<SceneObject> object;
    Ref<Component> component;  // field curves
    float* value = nullptr;    // into `component`
  };
  std::vector<Target> targets_;  // one per curve
};

}  // namespace eng
