/*
 * Implements the parts of a component that need the full Runtime: switching on and off, leaving
 * unused per-frame passes, and forwarding delayed calls and routines to the runtime with the
 * component as their owner. It also holds a program-wide cache of whether one concrete class
 * counts as another type.
 */
#include "engine/core/Component.h"

#include <cstdint>
#include <typeinfo>

#include "engine/core/FlatMap.h"
#include "engine/core/Runtime.h"

namespace eng {

namespace detail {
namespace {
// Keyed by the two type records, which live as long as the program, so an answer never goes stale.
struct KindKey {
  const std::type_info* of;
  const std::type_info* as;
  friend bool operator==(const KindKey&, const KindKey&) = default;
};
struct KindHash {
  std::size_t operator()(const KindKey& k) const {
    // Different multipliers keep a swapped pair of types from hashing alike, and the shift below
    // folds high bits into the low ones.
    const auto h = std::uint64_t(reinterpret_cast<std::uintptr_t>(k.of)) * 0x9e3779b97f4a7c15ull ^
                   std::uint64_t(reinterpret_cast<std::uintptr_t>(k.as)) * 0xc2b2ae3d27d4eb4full;
    return std::size_t(h ^ (h >> 29));
  }
};
FlatMap<KindKey, bool, KindHash>& kinds() {
  static FlatMap<KindKey, bool, KindHash> map;
  return map;
}
}  // namespace

// Gives 1 for yes, 0 for no and -1 when learnKind has not recorded the pair yet. typeid looks at
// the object's dynamic type, so `c` must point to a live component.
int knownKind(const Component* c, const std::type_info& type) {
  const bool* is = kinds().find(KindKey{&typeid(*c), &type});
  return is ? (*is ? 1 : 0) : -1;
}
void learnKind(const Component* c, const std::type_info& type, bool is) {
  kinds().tryEmplace(KindKey{&typeid(*c), &type}, is);
}
}  // namespace detail

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Before the component has a runtime, only the flag is stored.
  if (runtime_) runtime_->notifyEnabledState(*this);
}

void Component::fixedUpdate() { leaveUnusedHook(Runtime::FixedUpdateHook); }
// An override that calls this base version marks the hook as unused too, and so loses its own
// per-frame calls.
void Component::update() { leaveUnusedHook(Runtime::UpdateHook); }
void Component::lateUpdate() { leaveUnusedHook(Runtime::LateUpdateHook); }

void Component::leaveUnusedHook(unsigned hook) {
  unusedHooks_ |= std::uint8_t(1u << hook);
  if (runtime_) runtime_->syncHooks(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

// Unlike setEnabled, the calls from here on need a runtime already set.
void Component::invoke(std::string_view op, double delay) { runtime_->invoke(*this, op, delay); }
void Component::invokeRepeating(std::string_view op, double delay, double interval) {
  runtime_->invoke(*this, op, delay, interval);
}
void Component::cancelInvoke(std::string_view op) { runtime_->cancelInvoke(*this, op); }
void Component::cancelInvoke() { runtime_->cancelAllInvokes(*this); }
bool Component::isInvoking(std::string_view op) const { return runtime_->isInvoking(*this, op); }

RoutineId Component::startRoutine(Routine routine) { return runtime_->startRoutine(*this, std::move(routine)); }
void Component::stopRoutine(RoutineId id) { runtime_->stopRoutine(id); }
void Component::stopAllRoutines() { runtime_->stopRoutines(*this); }

}  // namespace eng
