#pragma once
// A weak reference to a scene object or a component. A reference to something destroyed reads as
// empty; dereferencing an empty reference throws MissingReferenceError, which the runtime catches at
// the edge of the callback (see Runtime::guard).
#include <cstddef>
#include <type_traits>
#include <typeinfo>

#include "engine/core/Errors.h"
#include "engine/core/Handle.h"

namespace eng {

class SceneObject;
class Component;

namespace detail {
SceneObject* resolveObject(Handle h);
Component* resolveComponent(Handle h);
Handle handleOf(const SceneObject* o);
Handle handleOf(const Component* c);
[[noreturn]] void throwMissing(const char* typeName);
// Whether components of c's class are a `type`, as far as a cast has found: 1 yes, 0 no, -1 not yet.
int knownKind(const Component* c, const std::type_info& type);
void learnKind(const Component* c, const std::type_info& type, bool is);

// A reference mostly holds a component of exactly its class: no cast search for that (the type
// records are compared by address, as one program has one of each; a miss only falls through).
// Other answers are kept per class once a cast has found them, so lookups a frame makes again and
// again cast nothing.
template <class T, class C>
T* componentAs(C* c) {
  if constexpr (requires { static_cast<T*>(c); }) {
    if (!c) return nullptr;
    if (&typeid(*c) == &typeid(T)) return static_cast<T*>(c);
    if (const int known = knownKind(c, typeid(T)); known >= 0) return known ? static_cast<T*>(c) : nullptr;
    T* t = dynamic_cast<T*>(c);
    learnKind(c, typeid(T), t != nullptr);
    return t;
  }
  return dynamic_cast<T*>(c);
}
}  // namespace detail

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : handle_(target ? detail::handleOf(target) : Handle{}) {}
  template <class U>
    requires(std::is_base_of_v<T, U> && !std::is_same_v<T, U>)
  Ref(const Ref<U>& other) : Ref(other.get()) {}

  T* get() const {
    if (handle_.empty()) return nullptr;
    if constexpr (std::is_same_v<T, SceneObject>) {
      return detail::resolveObject(handle_);
    } else {
      return detail::componentAs<T>(detail::resolveComponent(handle_));
    }
  }
  T* operator->() const { return &**this; }
  T& operator*() const {
    T* p = get();
    if (!p) detail::throwMissing(typeid(T).name());
    return *p;
  }
  explicit operator bool() const { return get() != nullptr; }
  bool valid() const { return get() != nullptr; }
  Handle handle() const { return handle_; }
  void reset() { handle_ = {}; }

  // A stale reference equals an empty one.
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

 private:
  Handle handle_{};
};

}  // namespace eng
