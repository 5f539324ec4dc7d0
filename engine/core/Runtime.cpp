/*
 * Advances the game world frame by frame and owns its scenes, objects and components. A frame runs
 * posted work, start calls, fixed steps, updates, due timers, routines and late updates in that
 * order, then applies queued destructions and scene loads. Queues and timers hold handles instead
 * of pointers, because a callback may destroy the target before its turn; a handle is looked up
 * again when its turn comes. Exceptions from component callbacks end up as logged errors, so one
 * failing component does not stop the frame. Name and tag chains, hook lists and per-class
 * component lists speed up lookups and must be kept in step with the object tree.
 */
#include "engine/core/Runtime.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/store/SettingsStore.h"

namespace eng {

namespace {
// Up to this many objects unlinked in one destruction batch are told apart by address.
constexpr std::size_t kFewUnlinked = 8;
}  // namespace

namespace {
// The runtime that references resolve against. The constructor stores itself here and remembers
// the one before, and the destructor puts that one back, so runtimes can be nested if they end in
// reverse order.
Runtime* g_current = nullptr;

// __cxa_demangle returns a malloc'ed buffer, which has to go back through free, not delete. On
// failure the buffer is null, free accepts that, and the raw name is used.
std::string demangle(const char* name) {
  int status = 0;
  char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string result = status == 0 && out ? out : name;
  std::free(out);
  return result;
}
}  // namespace

namespace detail {
// With no runtime a reference reads as empty instead of throwing, so a Ref can still be tested
// before a runtime exists or after it has gone.
SceneObject* resolveObject(Handle h) {
  Runtime* rt = Runtime::currentOrNull();
  return rt ? rt->object(h) : nullptr;
}
Component* resolveComponent(Handle h) {
  Runtime* rt = Runtime::currentOrNull();
  if (!rt) return nullptr;
  return rt->component(h);
}
// Both overloads need a non-null pointer; the Ref constructor tests its target before it calls
// them.
Handle handleOf(const SceneObject* o) { return o->handle(); }
Handle handleOf(const Component* c) { return c->handle(); }
void throwMissing(const char* typeName) {
  throw MissingReferenceError("reference to a " + demangle(typeName) + " that is empty or destroyed");
}
std::string objectPath(const SceneObject* o) { return o ? o->path() : std::string(); }
std::string componentPath(const Component* c) { return c ? c->object().path() : std::string(); }
// `index` counts from 0 among the matching components, since `seen` advances on a match and not
// otherwise. With index 1 and components A, B, A, looking for A: the first A compares 0 with 1, B
// is passed over, and the second A compares 1 with 1 and is returned. Too few matches give
// nullptr.
Component* findComponent(SceneObject* o, bool (*matches)(Component*), int index) {
  if (!o) return nullptr;
  int seen = 0;
  for (Component* c : o->components())
    if (matches(c) && seen++ == index) return c;
  return nullptr;
}
}  // namespace detail

// A negative scale becomes 0, which stops game time while unscaled time goes on. Setting the value
// it already has returns early, so the trace records changes and not repeated calls.
void Time::setTimeScale(float scale) {
  if (scale < 0) scale = 0;
  if (scale == timeScale_) return;
  timeScale_ = scale;
  if (trace_ && trace_->active()) trace_->emit("time scale changed", {{"value", scale}});
}

void Time::setTargetFrameRate(int fps) { targetFrameRate_ = fps; }

// ---------------------------------------------------------------------------------------------
// Construction

Runtime::Runtime(RuntimeConfig config) : config_(std::move(config)), random_(config_.seed) {
  previous_ = g_current;
  g_current = this;
  log_.setEcho(config_.echoLog);
  // Log lines are copied into the trace as they are written. The listener holds `this`, so the log
  // must not outlive the runtime with it still set.
  log_.setListener([this](const LogLine& line) {
    if (!trace_.active()) return;
    TraceFields f{{"level", toString(line.level)}, {"text", line.text}};
    if (!line.context.empty()) f["object"] = line.context;
    trace_.emit("log", std::move(f));
  });
  time_.trace_ = &trace_;
  assets_.setRegistry(&registry_);

  std::filesystem::path storeFile;
  if (!config_.saveDir.empty()) storeFile = config_.saveDir / "prefs.sqlite";
  store_ = std::make_unique<SettingsStore>(storeFile, [this](const std::string& line) { log_.error(line); });
  store_->setObserver([this](const StoreEvent& e) {
    if (!trace_.active()) return;
    if (e.kind == StoreEvent::Kind::Cleared) trace_.emit("store cleared");
    else trace_.emit("store written", {{"key", e.key}, {"value", e.valueJson()}});
  });

  // The kept scene holds objects that survive scene loads. It is marked loaded because
  // lookupVisible hides objects of unloaded scenes, and marked kept so that loadedScenes and
  // activeScene pass over it. unloadScene does not erase it from the list, so the raw pointer
  // kept_ stays good.
  auto kept = std::make_unique<Scene>();
  kept->name_ = "(kept)";
  kept->kept_ = true;
  kept->loaded_ = true;
  kept_ = kept.get();
  scenes_list_.push_back(std::move(kept));

}

Runtime::~Runtime() {
  // Orderly shutdown: every object gets its disable and destroy calls.
  for (Scene* s : loadedScenes()) unloadScene(*s);
  // The kept scene goes after the others, so its objects are still there while the other scenes
  // make their disable and destroy calls. Subsystems are cleared later still, because destroyNow
  // reports each object to them.
  unloadScene(*kept_);
  for (auto& r : routines_)
    if (r->coroutine) r->coroutine.destroy();
  // A slot holds a bare coroutine handle, which frees nothing by itself; the frames had to be
  // destroyed by the loop above before the slots go.
  routines_.clear();
  subsystems_.clear();
  if (g_current == this) g_current = previous_;
}

Runtime& Runtime::current() {
  if (!g_current) throw std::logic_error("no runtime");
  return *g_current;
}
Runtime* Runtime::currentOrNull() { return g_current; }

// Falls back to an empty string in three cases: the pointer text is malformed, nothing is at that
// place, or the value there is not a string. The first two make the JSON library throw, which is
// caught here.
std::string Runtime::setting(std::string_view pointer) const {
  try {
    const auto& v = settings_.at(nlohmann::json::json_pointer(std::string(pointer)));
    return v.is_string() ? v.get<std::string>() : std::string();
  } catch (const std::exception&) {
    return {};
  }
}

std::vector<Subsystem*> Runtime::subsystems() const {
  std::vector<Subsystem*> out;
  for (auto& s : subsystems_) out.push_back(s.get());
  return out;
}

// ---------------------------------------------------------------------------------------------
// The frame

void Runtime::frame(double realDt) {
  // Negative real time counts as zero, so that neither clock runs backwards.
  if (realDt < 0) realDt = 0;
  time_.unscaledDeltaTime_ = float(realDt);
  time_.deltaTime_ = float(realDt * time_.timeScale_);
  // The delta already rounded to float is what gets added, so game time is the sum of the deltas
  // that updates were handed. With a real step of 0.02 and a scale of 0.5, game time moves by
  // about 0.01 and unscaled time by 0.02.
  time_.time_ += double(time_.deltaTime_);
  time_.unscaledTime_ += realDt;
  ++time_.frameCount_;
  trace_.setNow(time_.frameCount_, time_.time_);

  for (auto& s : subsystems_) s->beginFrame();

  // Work posted during this pass waits for the next frame.
  mainWork_.swap(mainQueue_);
  for (auto& w : mainWork_) guard(nullptr, "main-thread work", w);
  mainWork_.clear();

  runPendingStarts();
  runFixedSteps();
  // A second round, so that components created or enabled during the fixed steps get their start
  // call before the first update.
  runPendingStarts();
  runHook<UpdateHook>();
  for (auto& s : subsystems_) s->update(time_.deltaTime_);
  fireDueTimers();
  resumeRoutines();
  runHook<LateUpdateHook>();
  for (auto& s : subsystems_) s->lateUpdate(time_.deltaTime_);

  applyDestroyQueue();
  // Queued destructions are applied before the loads, so a load begins without the objects that
  // this frame gave up.
  if (sceneLoads_) sceneLoads_->applyPending();
  applyDestroyQueue();  // destructions asked for by calls made during the loads
  for (auto& s : subsystems_) s->endFrame();
}

// Calls onStart once on components that are created, active and enabled, and keeps the rest
// waiting in their old order. The pending list is swapped into a scratch vector first, so a
// component created by a start call lands in the now empty pendingStart_ and does not disturb the
// walk. Swapping back and forth also reuses the vectors' memory.
void Runtime::runPendingStarts() {
  // Only a new component or one that became enabled on an active object can be ready now.
  if (!startsDirty_) return;
  // Cleared before the walk, not after it: a start call that creates or enables a component sets
  // it again, and that must survive for the next round.
  startsDirty_ = false;
  std::vector<Handle>& pending = startScratch_[0];
  std::vector<Handle>& keep = startScratch_[1];
  pending.swap(pendingStart_);
  keep.clear();
  for (std::size_t i = 0; i < pending.size(); ++i) {
    Component* c = components_.get(pending[i]);
    if (!c || c->destroyed_ || c->started_) continue;
    if (!c->created_ || !c->isActiveAndEnabled()) {
      keep.push_back(pending[i]);
      continue;
    }
    // Marked as started and entered in the hook lists before the call, so a start that throws is
    // not repeated and the component still gets its updates.
    c->started_ = true;
    syncHooks(*c);
    guard(c, "start", [c] { c->onStart(); });
  }
  // Components created by the start calls above come after those still waiting.
  keep.insert(keep.end(), pendingStart_.begin(), pendingStart_.end());
  pendingStart_.swap(keep);
  pending.clear();
}

// Spends the frame's game time in steps of fixed length and carries the remainder over. With a
// step of 0.02 and a frame of 0.05, two steps run and 0.01 is left; another such frame then has
// 0.06 and runs three.
void Runtime::runFixedSteps() {
  const double step = time_.fixedDeltaTime_;
  time_.fixedAccumulator_ += time_.deltaTime_;
  // A tiny tolerance keeps steps from being lost to rounding of the accumulated sum.
  int guardSteps = 0;
  // The counter passes 10000 only when time for a further step is left after 10000 of them: if the
  // time runs out exactly there, the first test fails and the increment is skipped. The test after
  // the loop can therefore tell a frame that was cut off from one that just fitted.
  while (time_.fixedAccumulator_ + 1e-9 >= step && guardSteps++ < 10000) {
    time_.fixedAccumulator_ -= step;
    time_.inFixedStep_ = true;
    runHook<FixedUpdateHook>();
    for (auto& s : subsystems_) s->fixedStep(float(step));
    time_.inFixedStep_ = false;
  }
  // A frame that needed more steps than the cap lets the rest go: carried over, it would make every
  // later frame run the cap too, long after the time scale came down again.
  if (guardSteps > 10000) time_.fixedAccumulator_ = std::fmod(time_.fixedAccumulator_, step);
  // The tolerance can start a step a hair early, which leaves a tiny negative remainder, for
  // example when 0.0199999999 is accepted as 0.02.
  if (time_.fixedAccumulator_ < 0) time_.fixedAccumulator_ = 0;
}

// Calls one kind of hook on the components that joined it, in ascending order_, which is the order
// of their creation. Empty entries left by components that dropped out are passed over.
template <Runtime::Hook H>
void Runtime::runHook() {
  constexpr const char* callbackName = H == FixedUpdateHook ? "fixed update" : H == UpdateHook ? "update" : "late update";
  HookList& list = hooks_[H];
  list.walking = true;
  list.shifted = false;
  // The walk keeps the list in locals. A call may change it: leaving only clears an entry and a
  // return fills the same place, both seen when the walk gets there; an insertion marks the list
  // shifted, with the cursor kept on the entry being called, so a component joining after it is
  // called in this pass, as one that was enabled all along. One handler serves the whole pass: it
  // reports the call that threw and the walk resumes after it.
  Component* const* items = list.items.data();
  std::size_t size = list.items.size();
  std::size_t i = 0;
  Component* c = nullptr;
  for (;;) {
    try {
      for (; i < size; ++i) {
        c = items[i];
        if (!c) continue;
        list.cursor = i;
        if constexpr (H == FixedUpdateHook) LifecycleAccess::fixedUpdate(*c);
        else if constexpr (H == UpdateHook) LifecycleAccess::update(*c);
        else LifecycleAccess::lateUpdate(*c);
        // An insertion may have moved the vector's storage as well as the entry, so the pointer,
        // the size and the index are all read again. The loop's own increment then steps past the
        // entry just called.
        if (list.shifted) [[unlikely]] {
          list.shifted = false;
          i = list.cursor;
          items = list.items.data();
          size = list.items.size();
        }
      }
      break;
    } catch (const std::exception& e) {
      reportCallbackError(c, callbackName, e);
      list.shifted = false;
      // Continues from the cursor and not from `i`, because the call may have caused an insertion
      // before it threw. If entry 5 was being called and one was inserted at 2, the cursor is 6
      // and the walk goes on at 7.
      i = list.cursor + 1;
      items = list.items.data();
      size = list.items.size();
    }
  }
  list.walking = false;
  // Closing gaps waits until the walk is over, as it moves entries. It is done when more than 16
  // entries and more than a quarter are empty: with 100 entries, 26 holes trigger it and 25 do
  // not. Items and orders are moved together, so they stay parallel and sorted.
  if (list.holes > 16 && list.holes * 4 > list.items.size()) {
    std::size_t kept = 0;
    for (std::size_t k = 0; k < list.items.size(); ++k)
      if (list.items[k]) {
        list.items[kept] = list.items[k];
        list.orders[kept] = list.orders[k];
        ++kept;
      }
    list.items.resize(kept);
    list.orders.resize(kept);
    list.holes = 0;
  }
}

// Brings the hook lists in line with the component's flags. It compares what should be with what
// is, so calling it again changes nothing, but it has to follow a change to started_,
// enableNotified_ or destroyed_. A bit set in unusedHooks_ keeps the component out of that hook's
// list.
void Runtime::syncHooks(Component& c) {
  const bool live = c.started_ && c.enableNotified_ && !c.destroyed_;
  for (int h = 0; h < HookCount; ++h) {
    const auto bit = std::uint8_t(1u << h);
    const bool want = live && !(c.unusedHooks_ & bit);
    const bool have = (c.inHooks_ & bit) != 0;
    if (want == have) continue;
    if (want) joinHook(hooks_[h], c);
    else leaveHook(hooks_[h], c);
  }
}

// Binary search, which relies on `orders` staying sorted. An emptied entry keeps its order number,
// and that is how a returning component finds its old place.
std::size_t Runtime::hookPosition(const HookList& list, std::uint64_t order) {
  return std::size_t(std::lower_bound(list.orders.begin(), list.orders.end(), order) - list.orders.begin());
}

// `list` must be an element of hooks_, since its position there gives the bit. order_ comes from a
// running counter, so finding the same number means this component's own hole.
void Runtime::joinHook(HookList& list, Component& c) {
  c.inHooks_ |= std::uint8_t(1u << (&list - hooks_));
  const std::size_t pos = hookPosition(list, c.order_);
  if (pos < list.orders.size() && list.orders[pos] == c.order_) {  // its old place, left empty
    list.items[pos] = &c;
    --list.holes;
    return;
  }
  list.items.insert(list.items.begin() + std::ptrdiff_t(pos), &c);
  list.orders.insert(list.orders.begin() + std::ptrdiff_t(pos), c.order_);
  if (list.walking) {
    // The entry being called moves up by one when something goes in at or before it: with the
    // cursor at 5, an insertion at 2 makes it 6. Without that, the walk would call the same
    // component twice.
    list.shifted = true;
    if (pos <= list.cursor) ++list.cursor;
  }
}

void Runtime::leaveHook(HookList& list, Component& c) {
  c.inHooks_ &= std::uint8_t(~(1u << (&list - hooks_)));
  const std::size_t pos = hookPosition(list, c.order_);
  if (pos == list.items.size() || list.items[pos] != &c) return;
  // During a walk an entry is emptied but not removed, because runHook holds the size and data
  // pointer in locals. Outside a walk the last entry can simply be popped, as no other entry
  // moves.
  if (!list.walking && pos + 1 == list.items.size()) {
    list.items.pop_back();
    list.orders.pop_back();
    return;
  }
  list.items[pos] = nullptr;
  ++list.holes;
}

// ---------------------------------------------------------------------------------------------
// Operations by name and delayed calls

const OpInfo* Runtime::findOp(const Component& component, std::string_view op) const {
  return component.class_ ? component.class_->findOp(op) : nullptr;
}

// Finds the operation by name and converts the argument to the type it takes. The bound functions
// read it with std::get, which throws on another type, so the conversion has to happen first.
// Numbers convert both ways, so a float 2.7 reaches an int operation as 2; other mismatches become
// 0, an empty string or false.
bool Runtime::call(Component& component, std::string_view op, const OpArg& arg) {
  const OpInfo* info = findOp(component, op);
  if (!info) {
    log_.error(fmt::format("No operation \"{}\" on {}", op, component.class_ ? component.class_->name : "?"),
               component.object_);
    return false;
  }
  OpArg converted;
  switch (info->arg) {
    case ArgType::None: break;
    case ArgType::Int:
      if (auto* f = std::get_if<float>(&arg)) converted = int(*f);
      else if (auto* i = std::get_if<int>(&arg)) converted = *i;
      else converted = 0;
      break;
    case ArgType::Float:
      if (auto* i = std::get_if<int>(&arg)) converted = float(*i);
      else if (auto* f = std::get_if<float>(&arg)) converted = *f;
      else converted = 0.0f;
      break;
    case ArgType::String:
      if (auto* s = std::get_if<std::string>(&arg)) converted = *s;
      else converted = std::string();
      break;
    case ArgType::Bool:
      if (auto* b = std::get_if<bool>(&arg)) converted = *b;
      else converted = false;
      break;
  }
  // The callback name is needed as a terminated C string, which a string_view does not promise.
  // The copy also stays valid whatever the operation does to the storage behind `op`.
  const std::string name(op);
  return guard(&component, name.c_str(), [&] { info->invoke(component, converted); });
}

// Gives a name a small number, its index in names_, so timer keys can be compared without strings
// and names_[id] leads back to the text.
std::uint32_t Runtime::internName(std::string_view name) {
  auto it = nameIds_.find(name);
  if (it != nameIds_.end()) return it->second;
  const auto id = std::uint32_t(names_.size());
  names_.emplace_back(name);
  nameIds_.emplace(std::string(name), id);
  return id;
}

// Schedules an operation by name. The name is checked now, so a wrong one is reported where the
// call was asked for. At time 10 a delay of 2 is due at 12, and a negative delay counts as 0. The
// key holds the component's handle, so a call that outlives its component finds nothing.
bool Runtime::invoke(Component& component, std::string_view op, double delay, double interval) {
  const OpInfo* info = findOp(component, op);
  if (!info) {
    log_.error(fmt::format("Delayed call: no operation \"{}\" on {}", op,
                           component.class_ ? component.class_->name : "?"),
               component.object_);
    return false;
  }
  if (component.destroyed_) return false;
  const double due = time_.time_ + std::max(0.0, delay);
  const std::uint32_t name = internName(op);
  timers_.schedule(due, interval, TimerKey{component.handle_.packed(), name});
  // cancelQueued goes by these names, so a call scheduled without being recorded here would be
  // left in the queue when the component is destroyed.
  component.invokedNames_.add(name);
  return true;
}

// A name without an id was not used for a delayed call, so there is nothing to drop. Calls already
// taken out of the queue are marked in firing_ and not erased, because fireDueTimers is walking
// that vector by index.
std::size_t Runtime::cancelInvoke(Component& component, std::string_view op) {
  auto it = nameIds_.find(op);
  if (it == nameIds_.end()) return 0;
  const TimerKey key{component.handle_.packed(), it->second};
  std::size_t dropped = timers_.cancel(key);
  for (auto& f : firing_)
    if (f.key == key && !f.dropped) {
      f.dropped = true;
      ++dropped;
    }
  return dropped;
}

// By the names it used: the queue's own cancel by owner walks every pending call.
std::size_t Runtime::cancelQueued(Component& component) {
  // Leaves firing_ alone. When a component is destroyed that is enough, since fireDueTimers looks
  // its handle up again and skips it.
  std::size_t dropped = 0;
  component.invokedNames_.forEach(
      [&](std::uint32_t name) { dropped += timers_.cancel(TimerKey{component.handle_.packed(), name}); });
  return dropped;
}

// Unlike cancelQueued this also marks the batch being fired, because the component lives on and
// its handle would still be found.
std::size_t Runtime::cancelAllInvokes(Component& component) {
  std::size_t dropped = cancelQueued(component);
  for (auto& f : firing_)
    if (f.key.owner == component.handle_.packed() && !f.dropped) {
      f.dropped = true;
      ++dropped;
    }
  return dropped;
}

bool Runtime::isInvoking(const Component& component, std::string_view op) const {
  auto it = nameIds_.find(op);
  return it != nameIds_.end() && timers_.isPending(TimerKey{component.handle_.packed(), it->second});
}

void Runtime::fireDueTimers() {
  // Take everything due first, so that a call scheduled by a call that fires now waits for a later
  // frame even with no delay; cancelling drops batch entries too.
  firing_.clear();
  // The components are asked for as their calls come out, and again once all are out, so their
  // cache misses overlap instead of coming one per call.
  while (auto t = timers_.popDue(time_.time_)) {
    firing_.push_back(FiringTimer{t->key, false});
    components_.prefetch(Handle::unpack(t->key.owner));
  }
  for (const FiringTimer& f : firing_)
    if (const Component* c = components_.get(Handle::unpack(f.key.owner))) __builtin_prefetch(c);
  for (std::size_t i = 0; i < firing_.size(); ++i) {
    if (firing_[i].dropped) continue;
    const TimerKey key = firing_[i].key;
    // Looked up again just before the call, as an earlier call of this batch may have removed the
    // component.
    Component* c = components_.get(Handle::unpack(key.owner));
    if (!c || c->destroyed_) continue;
    call(*c, names_[key.name]);
  }
  firing_.clear();
}

// ---------------------------------------------------------------------------------------------
// Routines

RoutineId Runtime::startRoutine(Component& owner, Routine routine) {
  // Ownership of the coroutine frame leaves the Routine here, so from this line on it must be
  // destroyed or stored in a slot. An id of 0 means that nothing was started.
  Routine::Handle h = routine.release();
  if (!h) return 0;
  if (owner.destroyed_ || !owner.object_->activeInHierarchy()) {
    log_.warning(fmt::format("Routine of {} not started: its object is inactive", owner.class_->name),
                 owner.object_);
    h.destroy();
    return 0;
  }
  auto slot = std::make_unique<RoutineSlot>();
  slot->id = nextRoutineId_++;
  slot->owner = owner.handle_;
  slot->coroutine = h;
  // The slot lives on the heap, so this reference stays good even if the routine starts others and
  // routines_ grows while it runs.
  RoutineSlot& ref = *slot;
  routines_.push_back(std::move(slot));
  const RoutineId id = ref.id;
  resume(ref);
  return id;
}

// Runs a routine up to its next suspension, then ends it or notes when it is due again. While
// `running` is set, a stop request is merely noted: destroying a coroutine frame that is executing
// is undefined behaviour.
void Runtime::resume(RoutineSlot& slot) {
  Component* owner = components_.get(slot.owner);
  slot.running = true;
  slot.coroutine.resume();
  slot.running = false;
  auto& promise = slot.coroutine.promise();
  bool finished = slot.coroutine.done() || slot.stopRequested;
  if (promise.exception) {
    // The promise kept the exception when the routine body threw. Rethrowing it inside guard
    // reports it in the same way as an error from any other callback.
    auto ex = std::exchange(promise.exception, nullptr);
    guard(owner, "routine", [&] { std::rethrow_exception(ex); });
    finished = true;
  }
  if (finished) {
    // The final suspend leaves the frame allocated, so it has to be destroyed by hand. The slot
    // stays, with an empty handle, until resumeRoutines sweeps it out, because a caller may be
    // walking routines_.
    slot.coroutine.destroy();
    slot.coroutine = {};
    return;
  }
  // A wait of no time at all still yields: the routine goes on in the next frame's routine pass,
  // not again in this one.
  if (promise.waitKind == Routine::promise_type::Wait::Frame || !(promise.waitSeconds > 0.0)) {
    // In frame 7 this gives 8. The test above is written as a negated comparison so that a NaN
    // wait also lands here; as a wake time it would not compare as reached and the routine would
    // hang.
    slot.waitKind = RoutineSlot::Wait::Frame;
    slot.wakeFrame = time_.frameCount_ + 1;
  } else {
    slot.waitKind = RoutineSlot::Wait::Seconds;
    slot.wakeTime = time_.time_ + promise.waitSeconds;
  }
}

// The count is taken first, so routines started during this pass wait for a later one; they
// already had their first stretch in startRoutine. Finished slots are erased after the loop, which
// keeps the indexes valid.
void Runtime::resumeRoutines() {
  const std::size_t n = routines_.size();
  for (std::size_t i = 0; i < n; ++i) {
    RoutineSlot& slot = *routines_[i];
    if (!slot.coroutine) continue;
    const bool due = slot.waitKind == RoutineSlot::Wait::Frame ? time_.frameCount_ >= slot.wakeFrame
                                                                : time_.time_ >= slot.wakeTime;
    if (due) resume(slot);
  }
  std::erase_if(routines_, [](const std::unique_ptr<RoutineSlot>& s) { return !s->coroutine; });
}

// A routine that stops itself runs on to its next suspension or its end, and resume then destroys
// it. A suspended one is destroyed at once, which also runs the destructors of its locals.
void Runtime::stopRoutine(RoutineId id) {
  for (auto& s : routines_) {
    if (s->id != id || !s->coroutine) continue;
    if (s->running) {
      s->stopRequested = true;
    } else {
      s->coroutine.destroy();
      s->coroutine = {};
    }
  }
}

// The same rule for the routines of one component. Deactivating an object and destroying a
// component both come through here, possibly from inside one of those very routines.
void Runtime::stopRoutinesOf(Handle owner) {
  for (auto& s : routines_) {
    if (s->owner != owner || !s->coroutine) continue;
    if (s->running) {
      s->stopRequested = true;
    } else {
      s->coroutine.destroy();
      s->coroutine = {};
    }
  }
}

void Runtime::stopRoutines(Component& owner) { stopRoutinesOf(owner.handle_); }

std::size_t Runtime::runningRoutines() const {
  return std::size_t(std::count_if(routines_.begin(), routines_.end(),
                                   [](const auto& s) { return s->coroutine && !s->stopRequested; }));
}

// ---------------------------------------------------------------------------------------------
// Errors at the edge of callbacks

void Runtime::reportCallbackError(Component* component, const char* callbackName, const std::exception& e) {
  // A missing reference gets its own wording, so that it stands out from other errors. Without a
  // component, as for posted main-thread work, the message has no scene or object to name.
  const bool missing = dynamic_cast<const MissingReferenceError*>(&e) != nullptr;
  const char* what = missing ? "Missing reference" : "Error";
  if (!component) {
    log_.error(fmt::format("{} in {}: {}", what, callbackName, e.what()));
    return;
  }
  SceneObject* o = component->object_;
  const std::string scene = o && o->scene() ? o->scene()->name() : std::string("?");
  log_.error(fmt::format("{} in scene \"{}\", object \"{}\", component {}, callback {}: {}", what, scene,
                         o ? o->path() : std::string("?"), component->class_ ? component->class_->name : "?",
                         callbackName, e.what()),
             o);
}

// ---------------------------------------------------------------------------------------------
// Scenes

Scene& Runtime::newScene(std::string name, int buildIndex) {
  auto s = std::make_unique<Scene>();
  s->name_ = std::move(name);
  s->buildIndex_ = buildIndex;
  Scene& ref = *s;
  scenes_list_.push_back(std::move(s));
  return ref;
}

// Destroys the scene's objects and, unless it is the kept scene, the scene itself, so the caller's
// reference is dead afterwards. Subsystems are told first, while the objects are still in place.
void Runtime::unloadScene(Scene& scene) {
  if (scene.loaded_)
    for (auto& s : subsystems_) s->sceneUnloading(scene);
  // Taken out whole, so no root is erased from the list one by one (10^6 roots unload in linear time).
  auto roots = std::exchange(scene.roots_, {});
  for (SceneObject* r : roots)
    if (objects_.get(r->handle_)) destroyNow(*r);
  if (scene.pruneRoots_) {
    // Otherwise pruneUnlinked would later write to a scene that has been freed.
    std::erase(pruneScenes_, &scene);
    scene.pruneRoots_ = false;
  }
  scene.loaded_ = false;
  structureChanged();
  if (scene.kept_) return;
  std::erase_if(scenes_list_, [&](const std::unique_ptr<Scene>& s) { return s.get() == &scene; });
}

// Returned by value, so a caller can unload scenes while it walks the result, as the destructor
// does.
std::vector<Scene*> Runtime::loadedScenes() const {
  std::vector<Scene*> out;
  for (auto& s : scenes_list_)
    if (!s->kept_ && s->loaded_) out.push_back(s.get());
  return out;
}

Scene* Runtime::activeScene() const {
  for (auto& s : scenes_list_)
    if (!s->kept_ && s->loaded_) return s.get();
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Objects and components

SceneObject& Runtime::newObject(std::string name, Scene* scene, SceneObject* parent, bool live) {
  // The object table takes ownership and hands back the handle. An object that is not live is
  // staged: it is in the tree and in the name index, but its components get no callbacks until
  // makeLive.
  std::unique_ptr<SceneObject> o(new SceneObject());
  SceneObject& ref = *o;
  ref.runtime_ = this;
  ref.name_ = std::move(name);
  ref.handle_ = objects_.insert(std::move(o));
  ref.touch();
  if (parent) {
    // The parent decides the scene and the `scene` argument is ignored, so a child starts out in
    // the same scene as its parent.
    ref.parent_ = parent;
    ref.scene_ = parent->scene_;
    parent->children_.push_back(&ref);
  } else {
    ref.scene_ = scene;
    if (scene) scene->roots_.push_back(&ref);
  }
  index(ref);
  if (live) {
    ref.live_ = true;
    refreshActivity(ref, parent ? parent->activeInHierarchy_ : true);
  }
  return ref;
}

Scene& Runtime::ensureActiveScene() {
  if (Scene* s = activeScene()) return *s;
  Scene& s = newScene("Untitled", -1);
  s.loaded_ = true;
  return s;
}

SceneObject& Runtime::createObject(std::string name, SceneObject* parent) {
  return newObject(std::move(name), parent ? parent->scene_ : &ensureActiveScene(), parent, true);
}

SceneObject& Runtime::createObjectIn(std::string name, Scene& scene) {
  return newObject(std::move(name), &scene, nullptr, true);
}

// Throws for a class that has no create function, which is how Registry::add leaves abstract
// classes. On a live, active object the create and enable calls happen before this returns;
// otherwise they wait for refreshActivity. The start call is left to runPendingStarts in either
// case.
Component& Runtime::newComponent(SceneObject& object, const ClassInfo& info) {
  if (!info.create) throw std::logic_error("component class " + info.name + " cannot be created");
  std::unique_ptr<Component> c = info.create();
  Component& ref = *c;
  ref.runtime_ = this;
  ref.object_ = &object;
  ref.class_ = &info;
  ref.handle_ = components_.insert(std::move(c));
  object.components_.push_back(&ref);
  structureChanged();
  ref.order_ = nextOrder_++;
  pendingStart_.push_back(ref.handle_);
  startsDirty_ = true;
  if (object.live_ && object.activeInHierarchy_) {
    // Set before the call, so that a refresh caused from inside onCreate does not create the
    // component a second time.
    ref.created_ = true;
    guard(&ref, "create", [&] { ref.onCreate(); });
    notifyEnabledState(ref);
  }
  return ref;
}

// Marks the whole tree before the first callback, because notifyEnabledState and refreshActivity
// act on live objects. An onCreate that reaches into another part of the tree then finds it live
// too.
void Runtime::makeLive(SceneObject& root) {
  std::function<void(SceneObject&)> mark = [&](SceneObject& o) {
    o.live_ = true;
    for (SceneObject* ch : o.children_) mark(*ch);
  };
  mark(root);
  refreshActivity(root, root.parent_ ? root.parent_->activeInHierarchy_ : true);
}

// Removes a staged tree without disable or destroy calls and without telling the subsystems.
// Children go first; their list is taken out beforehand, since each child erases itself from its
// parent's list and would otherwise change the one being walked.
void Runtime::discardStaged(SceneObject& root) {
  auto children = std::exchange(root.children_, {});
  for (SceneObject* ch : children) discardStaged(*ch);
  for (Component* c : root.components_) {
    c->destroyed_ = true;
    syncHooks(*c);
    components_.remove(c->handle_);
  }
  root.components_.clear();
  structureChanged();
  unindex(root);
  if (root.parent_) std::erase(root.parent_->children_, &root);
  else if (root.scene_) std::erase(root.scene_->roots_, &root);
  objects_.remove(root.handle_);
}

// Makes the enable or disable call when the combined state differs from what the component was
// last told, so repeated calls are harmless. The flag changes before the callback: a component
// that disables itself in onEnable then gets its onDisable from the nested call.
void Runtime::notifyEnabledState(Component& c) {
  const bool should = c.enabled_ && c.created_ && !c.destroyed_ && c.object_->live_ && c.object_->activeInHierarchy_;
  if (should == c.enableNotified_) return;
  c.enableNotified_ = should;
  if (should) startsDirty_ = true;
  syncHooks(c);
  if (should) guard(&c, "enable", [&] { c.onEnable(); });
  else guard(&c, "disable", [&] { c.onDisable(); });
}

void Runtime::refreshActivity(SceneObject& o, bool parentActive) {
  const bool now = parentActive && o.activeSelf_;
  // An unchanged state ends the descent, as the children depend on nothing else above them.
  // Switching a child under a hidden parent stops here: it was inactive and stays so.
  if (now == o.activeInHierarchy_) return;
  o.activeInHierarchy_ = now;
  if (o.live_) {
    // A copy, because the callbacks may add or remove components while the loop runs.
    auto comps = o.components_;
    if (now) {
      o.everActive_ = true;
      for (Component* c : comps) {
        if (c->destroyed_) continue;
        if (!c->created_) {
          c->created_ = true;
          guard(c, "create", [c] { c->onCreate(); });
        }
        notifyEnabledState(*c);
      }
    } else {
      for (Component* c : comps) {
        if (c->destroyed_) continue;
        notifyEnabledState(*c);
        // Hiding an object ends the routines of its components. Disabling a component alone does
        // not, as notifyEnabledState leaves them running.
        stopRoutinesOf(c->handle_);
      }
    }
    for (auto& s : subsystems_) s->objectActivityChanged(o);
  }
  auto children = o.children_;
  for (SceneObject* ch : children) refreshActivity(*ch, now);
}

void Runtime::setActiveInternal(SceneObject& o, bool active) {
  if (o.activeSelf_ == active) return;
  o.activeSelf_ = active;
  if (o.live_ && trace_.active()) trace_.emit(active ? "object shown" : "object hidden", {{"object", o.path()}});
  refreshActivity(o, o.parent_ ? o.parent_->activeInHierarchy_ : true);
}

// Destruction is put off to the end of the frame, so pointers used by callbacks in between stay
// good. destroyPending_ keeps the object from being queued twice. The 0 in the timer key marks an
// object and the 1 used below marks a component, since the two kinds of handle belong to different
// tables.
void Runtime::destroy(SceneObject& object, double delay) {
  if (delay > 0) {
    destroyTimers_.schedule(time_.time_ + delay, 0, TimerKey{object.handle_.packed(), 0});
    return;
  }
  if (object.destroyPending_) return;
  object.destroyPending_ = true;
  destroyObjects_.push_back(object.handle_);
}

void Runtime::destroy(Component& component, double delay) {
  if (delay > 0) {
    destroyTimers_.schedule(time_.time_ + delay, 0, TimerKey{component.handle_.packed(), 1});
    return;
  }
  if (component.destroyPending_) return;
  component.destroyPending_ = true;
  destroyComponents_.push_back(component.handle_);
}

void Runtime::applyDestroyQueue() {
  while (auto t = destroyTimers_.popDue(time_.time_)) {
    const Handle h = Handle::unpack(t->key.owner);
    if (t->key.name == 0) {
      if (auto* o = objects_.get(h)) destroy(*o);
    } else if (auto* c = components_.get(h)) {
      destroy(*c);
    }
  }
  // Destroy calls may queue more destructions; those happen in this same pass.
  while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
    // The batch is taken out before it is worked through, so that callbacks can queue more without
    // changing the vector being walked. The outer loop picks those up in the next round.
    auto comps = std::exchange(destroyComponents_, {});
    for (Handle h : comps)
      if (auto* c = components_.get(h)) destroyComponentNow(*c);
    auto objs = std::exchange(destroyObjects_, {});
    for (Handle h : objs)
      if (auto* o = objects_.get(h)) {
        if (trace_.active()) trace_.emit("object destroyed", {{"object", o->path()}});
        destroyNow(*o, true);
      }
    pruneUnlinked();
  }
}

// Makes the disable call if the component was enabled and the destroy call if it was created, so
// one that was staged or hidden from the start gets neither. The component is marked destroyed
// after these calls, and freed last.
void Runtime::destroyComponentNow(Component& c) {
  if (c.destroyed_) return;
  if (c.enableNotified_) {
    c.enableNotified_ = false;
    syncHooks(c);
    guard(&c, "disable", [&] { c.onDisable(); });
  }
  if (c.created_) guard(&c, "destroy", [&] { c.onDestroy(); });
  c.destroyed_ = true;
  syncHooks(c);
  // Timers and routines are dropped after the callbacks, so that ones started from onDisable or
  // onDestroy go as well.
  cancelQueued(c);
  stopRoutinesOf(c.handle_);
  std::erase(c.object_->components_, &c);
  structureChanged();
  components_.remove(c.handle_);
}

void Runtime::destroyNow(SceneObject& o) { destroyNow(o, false); }

void Runtime::destroyNow(SceneObject& o, bool deferUnlink) {
  // Children are destroyed before their parent's components. With the list taken out, a child's
  // own erase meets an empty vector and costs nothing.
  auto children = std::exchange(o.children_, {});
  for (SceneObject* ch : children)
    if (objects_.get(ch->handle_)) destroyNow(*ch, false);
  for (auto& s : subsystems_) s->objectDestroying(o);
  auto comps = o.components_;
  for (Component* c : comps) destroyComponentNow(*c);
  unindex(o);
  // In a batch the object is marked and left in its parent's or scene's list, which pruneUnlinked
  // then cleans in one pass. Destroying 1000 siblings one by one would search and shift that list
  // 1000 times.
  if (deferUnlink && (o.parent_ || o.scene_)) {
    o.unlinkPending_ = true;
    // The list stops growing at nine entries, one more than kFewUnlinked, which is enough to tell
    // pruneUnlinked that there were too many to match by address.
    if (unlinked_.size() <= kFewUnlinked) unlinked_.push_back(&o);
    if (o.parent_ && !o.parent_->pruneChildren_) {
      o.parent_->pruneChildren_ = true;
      pruneParents_.push_back(o.parent_);
    } else if (!o.parent_ && !o.scene_->pruneRoots_) {
      o.scene_->pruneRoots_ = true;
      pruneScenes_.push_back(o.scene_);
    }
  } else if (o.parent_) {
    std::erase(o.parent_->children_, &o);
  } else if (o.scene_) {
    std::erase(o.scene_->roots_, &o);
  }
  o.parent_ = nullptr;
  // Kept until the batch ends while a list it holds or sits on is still to be pruned.
  auto gone = objects_.remove(o.handle_);
  // Holding the memory also keeps its address from being given to a new object within the batch,
  // which a match by address would mistake for the destroyed one.
  if (o.unlinkPending_ || o.pruneChildren_) graveyard_.push_back(std::move(gone));
}

void Runtime::pruneUnlinked() {
  // The usual frame destroys a few objects: their siblings are matched by address, since reading
  // each sibling's mark is a cache miss apiece in a crowd. A big teardown reads the marks.
  const bool few = unlinked_.size() <= kFewUnlinked;
  const auto unlinked = [&](const SceneObject* o) {
    return few ? std::find(unlinked_.begin(), unlinked_.end(), o) != unlinked_.end() : o->unlinkPending_;
  };
  for (Scene* s : pruneScenes_) {
    std::erase_if(s->roots_, unlinked);
    s->pruneRoots_ = false;
  }
  for (SceneObject* p : pruneParents_) {
    std::erase_if(p->children_, unlinked);
    p->pruneChildren_ = false;
  }
  pruneScenes_.clear();
  pruneParents_.clear();
  unlinked_.clear();
  // Freed last, because the parents just pruned may themselves be in here.
  graveyard_.clear();
}

void Runtime::keepAcrossLoads(SceneObject& object) {
  // A tree belongs to one scene as a whole, so the root moves even when a descendant was passed
  // in. The scene pointers below it are changed too, and the structure counts as changed because
  // cached component lists record the scene.
  SceneObject* root = &object;
  while (root->parent_) root = root->parent_;
  if (root->scene_ == kept_) return;
  if (root->scene_) std::erase(root->scene_->roots_, root);
  kept_->roots_.push_back(root);
  structureChanged();
  std::function<void(SceneObject&)> move = [&](SceneObject& o) {
    o.scene_ = kept_;
    for (SceneObject* ch : o.children_) move(*ch);
  };
  move(*root);
}

// ---------------------------------------------------------------------------------------------
// Lookups

namespace {
// Visits a parent before its children, in list order. The visitor returns true to end the walk,
// which is passed up through the recursion.
template <class F>
bool walk(SceneObject& o, F& f) {
  if (f(o)) return true;
  for (SceneObject* ch : o.children())
    if (walk(*ch, f)) return true;
  return false;
}
}  // namespace

// Lists inactive objects too. Roots marked for unlinking are skipped, since they are already
// destroyed and merely await the prune.
std::vector<SceneObject*> Runtime::allObjects() const {
  std::vector<SceneObject*> out;
  auto collect = [&](SceneObject& o) {
    out.push_back(&o);
    return false;
  };
  for (Scene* s : loadedScenes())
    for (SceneObject* r : s->roots_)
      if (!r->unlinkPending_) walk(*r, collect);
  for (SceneObject* r : kept_->roots_)
    if (!r->unlinkPending_) walk(*r, collect);
  return out;
}

std::size_t Runtime::newClassSlot() {
  // The counter is shared by the whole program and not per runtime, so a slot may lie beyond a
  // runtime's own table; componentsCast grows that table on demand.
  static std::size_t next = 0;
  return next++;
}

// Returns the components that `cast` accepts, from a cache that holds until the structure stamp
// moves. Inactive objects are included, and so are scenes not marked loaded; the object and scene
// are recorded with each hit. The same list is refilled after a change, so a caller should not
// hold on to the reference.
const std::vector<Runtime::FoundComponent>& Runtime::componentsCast(std::size_t slot,
                                                                    void* (*cast)(Component&)) const {
  if (slot >= byClass_.size()) byClass_.resize(slot + 1);
  ClassComponents& list = byClass_[slot];
  if (list.stamp == structureStamp_) return list.found;
  list.found.clear();
  const auto collect = [&](const Scene& scene) {
    auto visit = [&](SceneObject& o) {
      for (Component* c : o.components_)
        if (void* typed = cast(*c)) list.found.push_back({typed, &o, &scene});
      return false;
    };
    for (SceneObject* r : scene.roots_)
      if (!r->unlinkPending_) walk(*r, visit);
  };
  // The order of allObjects: scenes as loaded, the kept scene last.
  for (auto& s : scenes_list_)
    if (!s->kept_) collect(*s);
  collect(*kept_);
  list.stamp = structureStamp_;
  return list.found;
}

// Puts the object at the head of two linked chains, one for its name and one for its tag, that run
// through the objects themselves. Creating two objects called Door, A and then B, gives the chain
// B, A, so chain order says nothing about tree order.
void Runtime::index(SceneObject& o) {
  const auto link = [&o](ObjectIndex& idx, const std::string& key, SceneObject* SceneObject::*next,
                         SceneObject* SceneObject::*prev) {
    auto [it, fresh] = idx.try_emplace(key, &o);
    o.*prev = nullptr;
    o.*next = fresh ? nullptr : it->second;
    if (!fresh) {
      it->second->*prev = &o;
      it->second = &o;
    }
  };
  link(byName_, o.name_, &SceneObject::nameNext_, &SceneObject::namePrev_);
  link(byTag_, o.tag_, &SceneObject::tagNext_, &SceneObject::tagPrev_);
}

// name_ and tag_ must still be those the object was indexed under, since the head of a chain is
// found by its key. Removing the last object of a chain drops the key, so a key in the index has
// at least one object. A repeated call finds nothing and returns.
void Runtime::unindex(SceneObject& o) {
  const auto unlink = [&o](ObjectIndex& idx, const std::string& key, SceneObject* SceneObject::*next,
                           SceneObject* SceneObject::*prev) {
    if (o.*prev) {
      (o.*prev)->*next = o.*next;
    } else {
      auto it = idx.find(key);
      if (it == idx.end() || it->second != &o) return;  // not on the index
      if (o.*next) it->second = o.*next;
      else idx.erase(it);
    }
    if (o.*next) (o.*next)->*prev = o.*prev;
    o.*next = nullptr;
    o.*prev = nullptr;
  };
  unlink(byName_, o.name_, &SceneObject::nameNext_, &SceneObject::namePrev_);
  unlink(byTag_, o.tag_, &SceneObject::tagNext_, &SceneObject::tagPrev_);
}

bool Runtime::lookupVisible(const SceneObject& o) const {
  return o.activeInHierarchy_ && !o.unlinkPending_ && o.scene_ && o.scene_->loaded_;
}

// Tells whether `a` comes before `b` in the order of allObjects without walking the scenes. An
// object does not precede itself, as std::sort requires of a comparison.
bool Runtime::precedes(const SceneObject& a, const SceneObject& b) const {
  if (a.scene_ != b.scene_) {
    // Loaded scenes in loading order, then the kept scene.
    if (a.scene_->kept_ || b.scene_->kept_) return b.scene_->kept_;
    for (auto& s : scenes_list_) {
      if (s.get() == a.scene_) return true;
      if (s.get() == b.scene_) return false;
    }
    return false;
  }
  const auto depth = [](const SceneObject* o) {
    int d = 0;
    for (; o->parent_; o = o->parent_) ++d;
    return d;
  };
  const SceneObject* x = &a;
  const SceneObject* y = &b;
  // The deeper object first climbs to the other's level. With depths 3 and 1, x rises two steps;
  // if it then is y, b is an ancestor of a and 3 < 1 gives false. Otherwise both climb until they
  // share a parent, or are both roots, and their order in that list decides.
  const int da = depth(x), db = depth(y);
  for (int d = da; d > db; --d) x = x->parent_;
  for (int d = db; d > da; --d) y = y->parent_;
  if (x == y) return da < db;  // an ancestor comes before its descendants
  while (x->parent_ != y->parent_) {
    x = x->parent_;
    y = y->parent_;
  }
  for (const SceneObject* s : x->parent_ ? x->parent_->children_ : x->scene_->roots_) {
    if (s == x) return true;
    if (s == y) return false;
  }
  return false;
}

// The chain runs from the newest object to the oldest, so the first visible one need not be first
// in the tree. The whole chain is compared, at a cost that grows with the number of objects
// sharing the name or tag.
SceneObject* Runtime::firstActive(SceneObject* head, SceneObject* SceneObject::*next) const {
  SceneObject* best = nullptr;
  for (SceneObject* o = head; o; o = o->*next)
    if (lookupVisible(*o) && (!best || precedes(*o, *best))) best = o;
  return best;
}

SceneObject* Runtime::find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : firstActive(it->second, &SceneObject::nameNext_);
}

SceneObject* Runtime::findWithTag(std::string_view tag) const {
  auto it = byTag_.find(tag);
  return it == byTag_.end() ? nullptr : firstActive(it->second, &SceneObject::tagNext_);
}

std::vector<SceneObject*> Runtime::findAllWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  auto it = byTag_.find(tag);
  if (it == byTag_.end()) return out;
  for (SceneObject* o = it->second; o; o = o->tagNext_)
    if (lookupVisible(*o)) out.push_back(o);
  // Sorted into tree order, because the chain gives the reverse of the order in which objects were
  // indexed.
  std::sort(out.begin(), out.end(), [this](const SceneObject* a, const SceneObject* b) { return precedes(*a, *b); });
  return out;
}

SceneObject* Runtime::findPath(std::string_view path) const {
  // The first loaded scene with a match wins, and the kept scene is asked last, as in the other
  // lookups.
  for (Scene* s : loadedScenes())
    if (auto* o = s->find(path)) return o;
  return kept_->find(path);
}

}  // namespace eng
