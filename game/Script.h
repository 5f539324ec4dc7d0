#pragma once
// What every game script reaches: the runtime's objects, clock, store, log and scenes, under short
// names, so a script reads like the behaviour it implements.
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Errors.h"
#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Euler.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/SettingsStore.h"

namespace game {

using eng::ClassBuilder;
using eng::Collider;
using eng::Collision;
using eng::Component;
using eng::Quat;
using eng::Ref;
using eng::Routine;
using eng::SceneObject;
using eng::Vec3;

inline eng::Runtime& runtime() { return eng::Runtime::current(); }
inline eng::SettingsStore& store() { return runtime().store(); }
inline eng::SceneManager& scenes() { return runtime().scenes(); }
inline eng::Log& debugLog() { return runtime().log(); }

// Class state that lasts for this run only (see Runtime::runState).
template <class T>
T& runState() {
  return runtime().runState<T>();
}

inline float timeScale() { return runtime().time().timeScale(); }
inline void setTimeScale(float scale) { runtime().time().setTimeScale(scale); }
inline float deltaTime() { return runtime().time().deltaTime(); }
inline float fixedDeltaTime() { return runtime().time().fixedDeltaTime(); }

// What a look-up by name or tag gives: the object, or nothing. Used through `->` or `*`, nothing throws
// a MissingReferenceError that names what was looked for, so the runtime reports one error naming the
// script and skips the rest of its callback; tested first (`if (SceneObject* o = find(...))`) or kept
// in a Ref, it reads as the object or null.
class Found {
 public:
  Found(SceneObject* object, const char* by, std::string_view key) : object_(object) {
    if (!object_) missing_ = std::string("no active object ") + by + " \"" + std::string(key) + "\"";
  }
  SceneObject& operator*() const {
    if (!object_) throw eng::MissingReferenceError(missing_);
    return *object_;
  }
  SceneObject* operator->() const { return &**this; }
  operator SceneObject*() const { return object_; }
  operator Ref<SceneObject>() const { return Ref<SceneObject>(object_); }

 private:
  SceneObject* object_;
  std::string missing_;  // only when nothing was found
};

inline Found find(std::string_view name) { return Found(runtime().find(name), "named", name); }
inline Found findWithTag(std::string_view tag) { return Found(runtime().findWithTag(tag), "tagged", tag); }

// Destruction takes effect at the end of the frame, or `delay` seconds of game time later.
inline void destroy(SceneObject& object, double delay = 0.0) { runtime().destroy(object, delay); }
inline void destroy(Component& component, double delay = 0.0) { runtime().destroy(component, delay); }

inline void show(const Ref<SceneObject>& object) { object->setActive(true); }
inline void hide(const Ref<SceneObject>& object) { object->setActive(false); }

}  // namespace game
