/*
 * Forwards a component's delayed calls and routines to its runtime, and tells the runtime when the
 * enabled flag or the set of unused hooks changes. Those two notifications are skipped while no
 * runtime is attached; the delayed-call and routine methods use the pointer unchecked, so they
 * need an attached component.
 */
#include "engine/core/Component.h"

#include "engine/core/Runtime.h"

namespace eng {

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  // Stored before the notification, so the runtime reads the new value.
  enabled_ = enabled;
  if (runtime_) runtime_->notifyEnabledState(*this);
}

void Component::fixedUpdate() { leaveUnusedHook(Runtime::FixedUpdateHook); }
void Component::update() { leaveUnusedHook(Runtime::UpdateHook); }
void Component::lateUpdate() { leaveUnusedHook(Runtime::LateUpdateHook); }

void Component::leaveUnusedHook(unsigned hook) {
  // Hook number 2 would set mask 4; bits from earlier hooks are kept.
  unusedHooks_ |= std::uint8_t(1u << hook);
  if (runtime_) runtime_->syncHooks(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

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
