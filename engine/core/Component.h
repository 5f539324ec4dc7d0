#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/math/Types.h"

namespace eng {

class SceneObject;
class Runtime;
class Collider;
struct ClassInfo;

// What a solid contact reports to both sides.
struct Collision {
  SceneObject* other = nullptr;
  Collider* otherCollider = nullptr;
  Vec3 relativeVelocity{0.0f};
};

// Base of every component. The runtime calls the virtual hooks at the moments the frame order in
// Runtime.h describes; a component overrides only the ones it needs.
// The operations a component has asked delayed calls of, in the order first asked. The first few
// sit in the component itself, so noting one more call costs no cache miss beyond the component's.
class InvokedNames {
 public:
  void add(std::uint32_t name) {
    for (std::uint32_t& n : first_) {
      if (n == name) return;
      if (n == kEmpty) {
        n = name;
        return;
      }
    }
    if (!more_) more_ = std::make_unique<std::vector<std::uint32_t>>();
    if (std::find(more_->begin(), more_->end(), name) == more_->end()) more_->push_back(name);
  }
  template <class F>
  void forEach(F&& f) const {
    for (std::uint32_t n : first_)
      if (n != kEmpty) f(n);
    if (more_)
      for (std::uint32_t n : *more_) f(n);
  }

 private:
  static constexpr std::uint32_t kEmpty = 0xffffffffu;
  std::array<std::uint32_t, 4> first_{kEmpty, kEmpty, kEmpty, kEmpty};
  std::unique_ptr<std::vector<std::uint32_t>> more_;
};

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  // Components come from pools by size, laid side by side in creation order, so a pass over the
  // components of a class walks memory forward instead of across the heap.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;
  static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
  // The unsized global forms: compilers without sized deallocation (clang by default) lack the others.
  static void operator delete(void* p, std::size_t, std::align_val_t align) noexcept { ::operator delete(p, align); }

  SceneObject& object() const { return *object_; }
  const ClassInfo& classInfo() const { return *class_; }
  Handle handle() const { return handle_; }
  Runtime& runtime() const { return *runtime_; }

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  // Destruction asked for without a delay: it takes effect at the end of the frame.
  bool destroyPending() const { return destroyPending_; }

  // Delayed calls of this component's own operations by name, on game time. Several pending calls of
  // one name each run; cancelling by name drops all of them. They keep running while the component
  // is disabled or its object inactive, and end when the component is destroyed.
  void invoke(std::string_view op, double delay);
  void invokeRepeating(std::string_view op, double delay, double interval);
  void cancelInvoke(std::string_view op);
  void cancelInvoke();
  bool isInvoking(std::string_view op) const;

  // Resumable routines; they end when the object is deactivated or destroyed.
  RoutineId startRoutine(Routine routine);
  void stopRoutine(RoutineId id);
  void stopAllRoutines();

 protected:
  // Lifecycle hooks.
  virtual void onCreate() {}   // the object is first active in a loaded scene
  virtual void onStart() {}    // once, before the first update, while enabled
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  // The base versions take the component off that hook's pass for good: its class has no use for it.
  virtual void fixedUpdate();
  virtual void update();
  virtual void lateUpdate();
  // Trigger reports reach disabled components too (on active objects).
  virtual void onTriggerEnter(Collider& other) {}
  virtual void onTriggerExit(Collider& other) {}
  virtual void onCollisionEnter(const Collision& collision) {}

 private:
  friend class Runtime;
  friend class SceneObject;
  friend class SceneManager;
  friend class LifecycleAccess;

  void leaveUnusedHook(unsigned hook);

  Runtime* runtime_ = nullptr;
  SceneObject* object_ = nullptr;
  const ClassInfo* class_ = nullptr;
  Handle handle_{};
  bool enabled_ = true;
  bool created_ = false;    // onCreate has run
  bool started_ = false;    // onStart has run
  bool enableNotified_ = false;  // onEnable is in effect
  bool destroyPending_ = false;
  bool destroyed_ = false;
  std::uint8_t unusedHooks_ = 0;  // per-frame hooks this class leaves to the base (bit per Runtime::Hook)
  std::uint8_t inHooks_ = 0;      // per-frame hook lists this component is on
  std::uint64_t order_ = 0;       // creation order: the order of every per-frame pass
  InvokedNames invokedNames_;  // every operation it has asked a delayed call of
};

// Lets engine modules deliver hooks that scripts keep protected.
class LifecycleAccess {
 public:
  static void triggerEnter(Component& c, Collider& other) { c.onTriggerEnter(other); }
  static void triggerExit(Component& c, Collider& other) { c.onTriggerExit(other); }
  static void collisionEnter(Component& c, const Collision& col) { c.onCollisionEnter(col); }
  static void update(Component& c) { c.update(); }
  static void fixedUpdate(Component& c) { c.fixedUpdate(); }
  static void lateUpdate(Component& c) { c.lateUpdate(); }
};

}  // namespace eng
