#include "engine/anim/Animator.h"

#include <fmt/format.h>

#include <cmath>
#include <vector>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/Runtime.h"

namespace eng {

namespace {
const std::string kNoState;
// A looping state shorter than a frame wraps many times per advance; past this many wraps its
// events are skipped rather than fired hundreds of times in one frame.
constexpr int kMaxWrapsPerAdvance = 64;
}  // namespace

void StateHook::reflect(ClassBuilder<StateHook>& b) { b.field("state", &StateHook::state_); }

void Animator::reflect(ClassBuilder<Animator>& b) {
  b.field("controller", &Animator::controller_);
  b.field("applyRootMotion", &Animator::applyRootMotion_);
  b.op("Play", &Animator::playOp);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void Animator::onCreate() { reportProblems(); }

void Animator::onEnable() {
  if (auto* sys = AnimationSystem::of(runtime())) sys->animators().add(*this);
  syncParameters();
  if (controller_ && !controller_->defaultState.empty()) enter(controller_->stateIndex(controller_->defaultState));
}

void Animator::onDisable() {
  if (auto* sys = AnimationSystem::of(runtime())) sys->animators().remove(*this);
  leaveCurrent();
}

void Animator::reportProblems() {
  if (!controller_ || controller_->problemsReported) return;
  controller_->problemsReported = true;
  for (const auto& p : controller_->problems)
    runtime().log().warning(fmt::format("Animator controller \"{}\": {}", controller_->name, p), &object());
}

void Animator::setController(std::shared_ptr<AnimatorController> controller) {
  if (controller == controller_) return;
  leaveCurrent();
  controller_ = std::move(controller);
  syncParameters();
  reportProblems();
  if (isActiveAndEnabled() && controller_ && !controller_->defaultState.empty())
    enter(controller_->stateIndex(controller_->defaultState));
}

// ---------------------------------------------------------------------------------------------
// States

const AnimationState* Animator::stateInfo() const {
  if (current_ < 0 || !controller_ || controller_.get() != stateOwner_ ||
      std::size_t(current_) >= controller_->states.size())
    return nullptr;
  return &controller_->states[std::size_t(current_)];
}

const std::string& Animator::currentState() const {
  const AnimationState* s = stateInfo();
  return s ? s->name : kNoState;
}

double Animator::normalizedTime() const {
  const AnimationState* s = stateInfo();
  return s && s->length > 0 ? time_ / s->length : 0.0;
}

bool Animator::isPlaying(std::string_view state) const {
  const AnimationState* s = stateInfo();
  return s && !ended_ && s->name == state;
}

bool Animator::hasState(std::string_view state) const { return controller_ && controller_->stateIndex(state) >= 0; }

void Animator::play(std::string_view state) {
  if (!isActiveAndEnabled()) return;  // an animator that is off plays nothing
  const int index = controller_ ? controller_->stateIndex(state) : -1;
  if (index < 0) {
    runtime().log().warning(fmt::format("Animator on \"{}\": no state \"{}\"", object().path(), state), &object());
    return;
  }
  enter(index);
}

void Animator::enter(int state) {
  if (state < 0 || !controller_) return;
  const std::shared_ptr<AnimatorController> ctl = controller_;  // hooks may swap the controller
  const std::string from = currentState();
  const bool hadState = stateInfo() != nullptr;
  current_ = state;
  stateOwner_ = ctl.get();
  time_ = 0.0;
  cursor_ = 0;
  ended_ = false;
  const std::uint64_t gen = ++generation_;
  const std::string to = ctl->states[std::size_t(state)].name;
  runtime().trace().emit("animation state played", {{"object", object().path()}, {"state", to}});
  if (hadState) callHooks(false, from, gen);
  if (generation_ == gen) callHooks(true, to, gen);
}

void Animator::leaveCurrent() {
  if (current_ < 0) return;
  const bool hadState = stateInfo() != nullptr;
  const std::string from = currentState();
  current_ = -1;
  stateOwner_ = nullptr;
  time_ = 0.0;
  cursor_ = 0;
  ended_ = false;
  ++generation_;
  if (hadState) callHooks(false, from, generation_);
}

void Animator::callHooks(bool entering, const std::string& state, std::uint64_t generation) {
  std::vector<Ref<StateHook>> hooks;
  for (Component* c : object().components())
    if (auto* h = dynamic_cast<StateHook*>(c); h && h->state_ == state) hooks.emplace_back(h);
  for (const auto& ref : hooks) {
    if (generation_ != generation) return;  // a hook moved the animator on; the rest would be stale
    StateHook* h = ref.get();
    if (!h || !h->enabled()) continue;
    if (entering) runtime().guard(h, "state enter", [&] { h->onStateEnter(*this, state); });
    else runtime().guard(h, "state exit", [&] { h->onStateExit(*this, state); });
  }
}

void Animator::advance(double dt) {
  const AnimationState* info = stateInfo();
  if (!info || ended_ || dt <= 0) return;
  const std::shared_ptr<AnimatorController> ctl = controller_;  // events may swap the controller
  const AnimationState& s = *info;
  const std::uint64_t gen = generation_;
  time_ += dt;
  if (s.loop) {
    if (s.length <= 0) {
      time_ = 0.0;
      fireUpTo(s, 0.0, gen);
      return;
    }
    int wraps = 0;
    while (time_ >= s.length) {
      if (++wraps > kMaxWrapsPerAdvance) {
        time_ = std::fmod(time_, s.length);
        cursor_ = 0;
        break;
      }
      if (!fireUpTo(s, s.length, gen)) return;
      time_ -= s.length;
      cursor_ = 0;
    }
    fireUpTo(s, time_, gen);
    return;
  }
  if (time_ < s.length) {
    fireUpTo(s, time_, gen);
    return;
  }
  time_ = s.length;
  if (!fireUpTo(s, s.length, gen)) return;
  if (!s.next.empty() && ctl->stateIndex(s.next) >= 0) enter(ctl->stateIndex(s.next));
  else ended_ = true;
}

bool Animator::fireUpTo(const AnimationState& state, double t, std::uint64_t generation) {
  while (cursor_ < state.events.size() && state.events[cursor_].time <= t) {
    const AnimationEvent& e = state.events[cursor_++];
    fire(e, state.name);
    if (generation_ != generation || !isActiveAndEnabled()) return false;
  }
  return true;
}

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
    runtime().trace().emit("animation event",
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
  if (valuesFor_ == controller_.get()) return;
  values_.clear();
  valuesFor_ = controller_.get();
  if (!controller_) return;
  for (const auto& p : controller_->parameters) values_[p.name] = Value{p.type, p.boolDefault, p.floatDefault};
}

bool Animator::hasParameter(std::string_view name) const {
  syncParameters();
  return values_.find(name) != values_.end();
}

Animator::Value* Animator::findValue(std::string_view name, ParameterType type, const char* action) const {
  syncParameters();
  auto it = values_.find(name);
  if (it == values_.end()) {
    runtime().log().warning(
        fmt::format("Animator on \"{}\": {}: no parameter \"{}\"", object().path(), action, name), &object());
    return nullptr;
  }
  if (it->second.type != type) {
    runtime().log().warning(fmt::format("Animator on \"{}\": {}: parameter \"{}\" is a {}", object().path(), action,
                                        name, it->second.type == ParameterType::Bool ? "bool" : "float"),
                            &object());
    return nullptr;
  }
  return &it->second;
}

void Animator::setBool(std::string_view name, bool value) {
  Value* v = findValue(name, ParameterType::Bool, "set bool");
  if (!v) return;
  v->b = value;
  runtime().trace().emit("animation parameter set",
                         {{"object", object().path()}, {"name", std::string(name)}, {"value", value}});
}

bool Animator::getBool(std::string_view name) const {
  const Value* v = findValue(name, ParameterType::Bool, "get bool");
  return v && v->b;
}

void Animator::setFloat(std::string_view name, float value) {
  Value* v = findValue(name, ParameterType::Float, "set float");
  if (!v) return;
  v->f = value;
  runtime().trace().emit("animation parameter set",
                         {{"object", object().path()}, {"name", std::string(name)}, {"value", value}});
}

float Animator::getFloat(std::string_view name) const {
  const Value* v = findValue(name, ParameterType::Float, "get float");
  return v ? v->f : 0.0f;
}

}  // namespace eng
