/*
 * Plays one state of a controller at a time: an advance moves the state's clock and root motion,
 * fires the events passed, then tries the transitions and poses the curves. State changes go
 * through enter and leaveCurrent, which both raise generation_; code that has called hooks, events
 * or curve targets compares it to notice that the animator has moved on meanwhile. Parameter
 * values live here, one per parameter of the controller, and decide which transitions hold.
 * Switching the component on starts the default state from its beginning.
 */
#include "engine/anim/Animator.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/Runtime.h"

namespace eng {

namespace {
// currentState returns a reference, so the answer for "no state" needs a string that outlives the
// call.
const std::string kNoState;
// A looping state shorter than a frame wraps many times per advance; past this many wraps its
// events are skipped rather than fired hundreds of times in one frame.
constexpr long kMaxWrapsPerAdvance = 64;
}  // namespace

void StateHook::reflect(ClassBuilder<StateHook>& b) { b.field("state", &StateHook::state_); }

void Animator::reflect(ClassBuilder<Animator>& b) {
  b.field("controller", &Animator::controller_);
  b.field("applyRootMotion", &Animator::applyRootMotion_);
  b.field("speed", &Animator::speed_);
  b.op("Play", &Animator::playOp);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void Animator::onEnable() {
  // Disabling left the state but not the parameter values: under the same controller they survive
  // being switched off and on, while the default state starts afresh.
  if (auto* sys = AnimationSystem::of(runtime())) sys->animators().add(*this);
  syncParameters();
  if (controller_ && !controller_->defaultState.empty()) enter(controller_->stateIndex(controller_->defaultState));
}

void Animator::onDisable() {
  if (auto* sys = AnimationSystem::of(runtime())) sys->animators().remove(*this);
  leaveCurrent();
}

void Animator::setController(std::shared_ptr<AnimatorController> controller) {
  if (controller == controller_) return;
  // Leaves while the old controller is still in place, because the name handed to the exit hooks
  // is looked up in it.
  leaveCurrent();
  controller_ = std::move(controller);
  syncParameters();
  if (controller_)
    for (const auto& p : controller_->problems) runtime().log().warning(p, &object());
  if (isActiveAndEnabled() && controller_ && !controller_->defaultState.empty())
    enter(controller_->stateIndex(controller_->defaultState));
}

// ---------------------------------------------------------------------------------------------
// States

const AnimationState* Animator::stateInfo() const {
  // The index means something only in the controller it was entered with; after a swap the same
  // number could name an unrelated state, so it then counts as no state.
  if (current_ < 0 || !controller_ || controller_.get() != stateOwner_ ||
      std::size_t(current_) >= controller_->states.size())
    return nullptr;
  return &controller_->states[std::size_t(current_)];
}

const std::string& Animator::currentState() const {
  const AnimationState* s = stateInfo();
  return s ? s->name : kNoState;
}

// Fraction of the state's length, so 0.5 into a length of 2 gives 0.25. A loop starts again from 0
// with each cycle, and a state without length reports 0 rather than dividing by it.
double Animator::normalizedTime() const {
  const AnimationState* s = stateInfo();
  return s && s->length > 0 ? time_ / s->length : 0.0;
}

// A state that has run out and merely holds its last pose is not playing, although currentState
// still names it.
bool Animator::isPlaying(std::string_view state) const {
  const AnimationState* s = stateInfo();
  return s && !ended_ && s->name == state;
}

bool Animator::hasState(std::string_view state) const { return controller_ && controller_->stateIndex(state) >= 0; }

// Playing the state that is already current restarts it from time 0, with its exit and enter
// hooks. An unknown name warns and leaves the current state running.
void Animator::play(std::string_view state) {
  if (!isActiveAndEnabled()) return;  // an animator that is off plays nothing
  const int index = controller_ ? controller_->stateIndex(state) : -1;
  if (index < 0) {
    runtime().log().warning(fmt::format("Animator on \"{}\": no state \"{}\"", object().path(), state), &object());
    return;
  }
  enter(index);
}

// All fields describe the new state before any hook runs, so an exit hook that asks for
// currentState already gets the new one. Events at time 0 are not fired here but by the next
// advance.
void Animator::enter(int state) {
  if (state < 0 || !controller_) return;
  const std::shared_ptr<AnimatorController> ctl = controller_;  // hooks may swap the controller
  const std::string from = currentState();
  const bool hadState = stateInfo() != nullptr;
  current_ = state;
  stateOwner_ = ctl.get();
  time_ = 0.0;
  elapsed_ = 0.0;
  cursor_ = 0;
  ended_ = false;
  // The number identifies this entry. If an exit hook plays something else, generation_ no longer
  // matches and the enter hooks of this state are skipped.
  const std::uint64_t gen = ++generation_;
  const AnimationState& to = ctl->states[std::size_t(state)];
  bind(to);
  if (runtime().trace().active()) runtime().trace().emit("animation state played", {{"object", object().path()}, {"state", to.name}});
  if (hadState) callHooks(false, from, gen);
  if (generation_ == gen) callHooks(true, to.name, gen);
}

void Animator::leaveCurrent() {
  if (current_ < 0) return;
  const bool hadState = stateInfo() != nullptr;
  // Copied before the fields are reset, since afterwards the state can no longer be looked up.
  const std::string from = currentState();
  current_ = -1;
  stateOwner_ = nullptr;
  time_ = 0.0;
  elapsed_ = 0.0;
  cursor_ = 0;
  ended_ = false;
  targets_.clear();
  // Tells an advance or a hook loop further up the call stack that its state is gone.
  ++generation_;
  if (hadState) callHooks(false, from, generation_);
}

void Animator::callHooks(bool entering, const std::string& state, std::uint64_t generation) {
  // A hook may move the animator on and so come back here: each call keeps its own stretch of the
  // shared list, whose storage lasts from one state change to the next.
  const std::size_t first = hookScratch_.size();
  for (Component* c : object().components())
    if (auto* h = detail::componentAs<StateHook>(c); h && h->state_ == state) hookScratch_.emplace_back(h);
  const std::size_t last = hookScratch_.size();
  // Goes by index, not iterator: a nested call appends to the same list and may move its storage.
  // It trims its own part again before returning, so first and last stay right.
  for (std::size_t i = first; i < last && generation_ == generation; ++i) {  // moved on: the rest would be stale
    StateHook* h = hookScratch_[i].get();
    if (!h || !h->enabled()) continue;
    if (entering) runtime().guard(h, "state enter", [&] { h->onStateEnter(*this, state); });
    else runtime().guard(h, "state exit", [&] { h->onStateExit(*this, state); });
  }
  hookScratch_.resize(first);
}

// Order matters: time and events first, then transitions, then the pose, so a state entered here
// is posed in the same frame. A speed of 0 still lets transitions be tested, but a dt of 0 does
// nothing.
void Animator::advance(double dt) {
  const AnimationState* info = stateInfo();
  if (!info || dt <= 0) return;
  const std::shared_ptr<AnimatorController> ctl = controller_;  // events may swap the controller
  const AnimationState& s = *info;
  const std::uint64_t gen = generation_;
  // Negative speeds count as 0, so a state never runs backwards.
  const double step = dt * double(std::max(0.0f, speed_)) * double(std::max(0.0f, speedMultiplier_));
  // Unlike time_, this does not wrap with a loop and goes on after the end, so exit times can lie
  // beyond one cycle.
  elapsed_ += step;
  bool reachedEnd = ended_;
  if (!ended_ && !moveTime(s, step, gen, reachedEnd)) return;
  // A transition wins over the follow-up state. Without either, ended_ holds the final pose, and
  // later advances skip the clock but keep testing transitions.
  if (!takeTransition(s) && reachedEnd && !ended_) {
    if (!s.next.empty() && ctl->stateIndex(s.next) >= 0) enter(ctl->stateIndex(s.next));
    else ended_ = true;
  }
  // Looked up again because the state may have changed above; a newly entered one is posed at its
  // time 0.
  if (const AnimationState* now = stateInfo(); now && isActiveAndEnabled()) {
    const std::uint64_t posed = generation_;
    // Whatever a curve switches on or off may move this animator on, or switch it off.
    targets_.apply(now->curves, time_, [&] { return generation_ == posed && isActiveAndEnabled(); });
  }
}

// Returns false when an event moved the animator on or switched it off; time_ may then belong to
// another state, so the caller must stop at once.
bool Animator::moveTime(const AnimationState& s, double step, std::uint64_t gen, bool& reachedEnd) {
  const double from = time_;
  if (!s.loop) {
    time_ = std::min(time_ + step, s.length);
    moveRoot(s, from, time_, 0);
    reachedEnd = time_ >= s.length;
    return fireUpTo(s, time_, gen);
  }
  // Avoids dividing by zero. The cursor is not reset here, so the events of such a state fire once
  // per entry.
  if (s.length <= 0) {
    time_ = 0.0;
    return fireUpTo(s, 0.0, gen);
  }
  const double total = time_ + step;
  // With length 1, time 0.9 and step 2.3 the total is 3.2: three wraps, ending at 0.2. The clamp
  // below absorbs rounding at the edges.
  const long wraps = long(std::floor(total / s.length));
  const double to = std::clamp(total - double(wraps) * s.length, 0.0, s.length);
  moveRoot(s, from, to, wraps);
  // While the events of the finished cycles fire, the clock reads the end of the cycle; the final
  // time is set after them.
  if (wraps > 0) time_ = s.length;
  else time_ = to;
  for (long w = 0; w < std::min(wraps, kMaxWrapsPerAdvance); ++w) {
    if (!fireUpTo(s, s.length, gen)) return false;
    cursor_ = 0;
  }
  time_ = to;
  return fireUpTo(s, time_, gen);
}

void Animator::moveRoot(const AnimationState& s, double from, double to, long wraps) {
  if (!applyRootMotion_ || (s.rootPosition < 0 && s.rootYaw < 0)) return;
  // The change of a root curve from `from` to `to`, passing the end of the cycle `wraps` times.
  auto change = [&](const AnimationCurve& c) {
    // For a curve rising evenly from 0 to 10 over length 1, going from 0.9 to 0.2 with three wraps
    // gives 1 for the rest of the first cycle, 20 for two whole ones and 2 for the start of the
    // last: 23.
    if (wraps == 0) return c.sample(to) - c.sample(from);
    const Vec3 start = c.sample(0.0), end = c.sample(s.length);
    return (end - c.sample(from)) + (end - start) * float(wraps - 1) + (c.sample(to) - start);
  };
  SceneObject& o = object();
  // Taken before the turn, so this step's movement follows the direction the object had at its
  // start.
  const Quat facing = o.localRotation();
  if (s.rootPosition >= 0) {
    const Vec3 d = change(s.curves[std::size_t(s.rootPosition)]);
    if (d != Vec3(0.0f)) o.setLocalPosition(o.localPosition() + facing * d);
  }
  if (s.rootYaw >= 0) {
    const float yaw = change(s.curves[std::size_t(s.rootYaw)]).x;
    if (yaw != 0.0f) o.setLocalRotation(facing * glm::angleAxis(glm::radians(yaw), Vec3(0, 1, 0)));
  }
}

// All conditions must hold, so a transition without conditions always does. values_ must match the
// controller, which takeTransition ensures first.
bool Animator::holds(const AnimatorTransition& t) const {
  for (const auto& c : t.conditions) {
    const Value& v = values_[std::size_t(c.parameter)];
    bool ok = false;
    switch (c.test) {
      case ConditionTest::IsTrue: ok = v.b; break;
      case ConditionTest::IsFalse: ok = !v.b; break;
      case ConditionTest::Greater: ok = c.type == ParameterType::Int ? v.i > c.count : v.f > c.threshold; break;
      case ConditionTest::Less: ok = c.type == ParameterType::Int ? v.i < c.count : v.f < c.threshold; break;
      case ConditionTest::Equals: ok = v.i == c.count; break;
      case ConditionTest::NotEquals: ok = v.i != c.count; break;
    }
    if (!ok) return false;
  }
  return true;
}

bool Animator::takeTransition(const AnimationState& s) {
  syncParameters();
  const AnimatorTransition* taken = nullptr;
  // Any-state transitions come before the state's own, and the first match in list order wins.
  // Those leading to the current state are passed over, or a lasting condition would restart it
  // every frame.
  for (const auto& t : controller_->anyState)
    if (t.to != current_ && holds(t)) {
      taken = &t;
      break;
    }
  // A negative exit time means no waiting. The small tolerance covers rounding: ten steps of 0.1
  // add up to slightly less than 1.0 and would otherwise miss an exit time of 1 by a frame.
  if (!taken)
    for (const auto& t : s.transitions)
      if ((t.exitTime < 0 || elapsed_ + 1e-9 >= t.exitTime) && holds(t)) {
        taken = &t;
        break;
      }
  if (!taken) return false;
  // Uses up just the triggers this transition tested; others stay set. Clearing them before
  // entering lets a hook set one again for the next transition.
  for (const auto& c : taken->conditions)
    if (c.type == ParameterType::Trigger) values_[std::size_t(c.parameter)].b = false;
  enter(taken->to);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Curves

void Animator::bind(const AnimationState& s) {
  // Runs once per entry, so a missing target warns each time the state is entered, not every
  // frame.
  targets_.bind(object(), s.curves, runtime(), [&](const std::string& what) {
    runtime().log().warning(fmt::format("Animator on \"{}\", state \"{}\": {}", object().path(), s.name, what),
                            &object());
  });
}

// ---------------------------------------------------------------------------------------------
// Events

bool Animator::fireUpTo(const AnimationState& state, double t, std::uint64_t generation) {
  // Relies on events being sorted by time, as it stops at the first later one. The cursor steps on
  // before the event fires, so the reset done by a state change inside it stands.
  while (cursor_ < state.events.size() && state.events[cursor_].time <= t) {
    const AnimationEvent& e = state.events[cursor_++];
    fire(e, state.name);
    if (generation_ != generation || !isActiveAndEnabled()) return false;
  }
  return true;
}

// The first component on the object that has the operation gets the event, and no other. If the
// argument does not fit, the event is dropped with a warning and later components are not tried.
void Animator::fire(const AnimationEvent& e, const std::string& state) {
  std::vector<Ref<Component>> comps(object().components().begin(), object().components().end());
  for (const auto& ref : comps) {
    Component* c = ref.get();
    if (!c) continue;
    const OpInfo* info = runtime().findOp(*c, e.op);
    if (!info) continue;
    OpArg arg;
    // An argument given to an operation that takes none is dropped, as controls do.
    if (info->arg != ArgType::None && !opArgFromJson(e.arg, info->arg, arg)) {
      runtime().log().warning(fmt::format("Animation event \"{}\" of state \"{}\" on \"{}\": argument {} does not fit "
                                          "an operation taking {}",
                                          e.op, state, object().path(), e.arg.dump(), toString(info->arg)),
                              &object());
      return;
    }
    if (runtime().trace().active()) runtime().trace().emit("animation event",
                           {{"object", object().path()}, {"state", state}, {"op", e.op}});
    runtime().call(*c, e.op, arg);
    return;
  }
  runtime().log().warning(fmt::format("Animation event \"{}\" of state \"{}\" on \"{}\": no component there has "
                                      "this operation",
                                      e.op, state, object().path()),
                          &object());
}

// ---------------------------------------------------------------------------------------------
// Parameters

void Animator::syncParameters() const {
  // Values are rebuilt from the defaults only when the controller differs. They keep the order of
  // its parameters, which both findValue and the conditions use as an index.
  if (valuesFor_ == controller_.get()) return;
  values_.clear();
  valuesFor_ = controller_.get();
  if (!controller_) return;
  for (const auto& p : controller_->parameters) values_.push_back(Value{p.type, p.boolDefault, p.floatDefault, p.intDefault});
}

bool Animator::hasParameter(std::string_view name) const { return controller_ && controller_->parameter(name); }

// Gives the live slot, or null after a warning when the name is unknown or the type differs; no
// conversion is made, so setting an int on a float parameter changes nothing. The pointer holds
// only until the values are rebuilt.
Animator::Value* Animator::findValue(std::string_view name, ParameterType type, const char* action) const {
  syncParameters();
  const AnimatorParameter* p = controller_ ? controller_->parameter(name) : nullptr;
  if (!p) {
    runtime().log().warning(
        fmt::format("Animator on \"{}\": {}: no parameter \"{}\"", object().path(), action, name), &object());
    return nullptr;
  }
  if (p->type != type) {
    runtime().log().warning(fmt::format("Animator on \"{}\": {}: parameter \"{}\" is a {}", object().path(), action,
                                        name, toString(p->type)),
                            &object());
    return nullptr;
  }
  return &values_[std::size_t(p - controller_->parameters.data())];
}

void Animator::setValue(std::string_view name, ParameterType type, const char* action, const Value& v,
                        const nlohmann::json& traced) {
  Value* slot = findValue(name, type, action);
  if (!slot) return;
  *slot = v;
  if (runtime().trace().active()) runtime().trace().emit("animation parameter set",
                         {{"object", object().path()}, {"name", std::string(name)}, {"value", traced}});
}

void Animator::setBool(std::string_view name, bool value) {
  setValue(name, ParameterType::Bool, "set bool", Value{ParameterType::Bool, value, 0.0f, 0}, value);
}

// A failed lookup warns and reads as false; the number getters below return 0 in the same way.
bool Animator::getBool(std::string_view name) const {
  const Value* v = findValue(name, ParameterType::Bool, "get bool");
  return v && v->b;
}

void Animator::setFloat(std::string_view name, float value) {
  setValue(name, ParameterType::Float, "set float", Value{ParameterType::Float, false, value, 0}, value);
}

float Animator::getFloat(std::string_view name) const {
  const Value* v = findValue(name, ParameterType::Float, "get float");
  return v ? v->f : 0.0f;
}

void Animator::setInteger(std::string_view name, int value) {
  setValue(name, ParameterType::Int, "set int", Value{ParameterType::Int, false, 0.0f, value}, value);
}

int Animator::getInteger(std::string_view name) const {
  const Value* v = findValue(name, ParameterType::Int, "get int");
  return v ? v->i : 0;
}

// Stays set until a transition that tests it is taken or resetTrigger clears it, so it can be set
// well before its transition becomes possible.
void Animator::setTrigger(std::string_view name) {
  setValue(name, ParameterType::Trigger, "set trigger", Value{ParameterType::Trigger, true, 0.0f, 0}, true);
}

void Animator::resetTrigger(std::string_view name) {
  setValue(name, ParameterType::Trigger, "reset trigger", Value{ParameterType::Trigger, false, 0.0f, 0}, false);
}

bool Animator::isTriggerSet(std::string_view name) const {
  const Value* v = findValue(name, ParameterType::Trigger, "get trigger");
  return v && v->b;
}

}  // namespace eng
