#pragma once
// The runtime: objects and components, the frame loop, delayed calls and routines, and the
// facilities scripts reach (store, log, trace, random numbers, scenes).
//
// Frame order (Runtime::frame):
//   1. Clock: game delta = real delta x time scale; subsystems' beginFrame (input); the main-thread
//      work queue (ad network events) runs.
//   2. Pending start calls of enabled components on active objects.
//   3. Fixed steps of fixedDeltaTime (0.02 s) of game time, as many as this frame's game time has
//      accumulated (none at time scale 0). Each: components' fixedUpdate, then subsystems' fixedStep
//      (physics steps and reports its trigger and collision contacts).
//   4. Pending start calls again (components created during the fixed steps), then components'
//      update, then subsystems' update.
//   5. Delayed calls that fell due, in due order, then routines whose waits are over.
//   6. Components' lateUpdate, then subsystems' lateUpdate.
//   7. End of frame: queued destructions take effect (children first), then scene loads; then
//      subsystems' endFrame.
// Every call reaches only enabled components of active objects, except trigger reports, which
// reach disabled components of active objects too, and delayed calls, which run whatever the
// component's state until it is destroyed.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/Errors.h"
#include "engine/core/Handle.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoads.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Subsystem.h"
#include "engine/core/Time.h"
#include "engine/core/TimerQueue.h"
#include "engine/core/Trace.h"

namespace eng {

class SettingsStore;
class SceneManager;

struct RuntimeConfig {
  std::filesystem::path dataDir;   // empty: no game data (tests build scenes in code)
  std::filesystem::path saveDir;   // empty: the store lives in memory only
  std::uint64_t seed = 1;
  int memoryMb = 4096;             // device memory size the runtime reports
  bool echoLog = true;             // log lines to stderr as well
};

class Runtime {
 public:
  explicit Runtime(RuntimeConfig config = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The runtime that scripts and references talk to: the one most recently constructed and alive.
  static Runtime& current();
  static Runtime* currentOrNull();

  const RuntimeConfig& config() const { return config_; }
  Registry& registry() { return registry_; }
  Log& log() { return log_; }
  Trace& trace() { return trace_; }
  Random& random() { return random_; }
  Time& time() { return time_; }
  SettingsStore& store() { return *store_; }
  // The scene manager the scene layer installed (installScenes); a runtime without one has no scenes
  // to load and throws here.
  SceneManager& scenes() {
    if (!scenes_) throw std::logic_error("the runtime has no scene manager installed");
    return *scenes_;
  }
  bool hasScenes() const { return scenes_ != nullptr; }
  void setScenes(std::unique_ptr<SceneLoads> loader, SceneManager& scenes) {
    sceneLoads_ = std::move(loader);
    scenes_ = &scenes;
  }
  AssetLibrary& assets() { return assets_; }
  // The game's settings (data/settings.json): store page addresses, the ad network's keys, ...
  nlohmann::json& settings() { return settings_; }
  // A string setting at a JSON pointer such as "/ads/app_key"; empty when absent.
  std::string setting(std::string_view pointer) const;

  template <class T, class... Args>
  T& addSubsystem(Args&&... args) {
    auto s = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *s;
    subsystemsByType_[typeid(T)] = s.get();
    subsystems_.push_back(std::move(s));
    return ref;
  }
  template <class T>
  T* subsystem() const {
    auto it = subsystemsByType_.find(typeid(T));
    return it == subsystemsByType_.end() ? nullptr : static_cast<T*>(it->second);
  }

  // State a class keeps for this run only (whether the wallet has read the saved balance yet, ...):
  // made on first use, gone with the runtime, so the next run starts without it.
  template <class T>
  T& runState() {
    auto& slot = runState_[typeid(T)];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

  // One frame of `realDt` seconds of real time.
  void frame(double realDt);

  // Objects. A new object belongs to the active scene unless a scene or parent is given; it is
  // live (its components get their calls) at once.
  SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
  SceneObject& createObjectIn(std::string name, Scene& scene);
  // Takes effect at the end of the frame (or `delay` seconds of game time later).
  void destroy(SceneObject& object, double delay = 0.0);
  void destroy(Component& component, double delay = 0.0);
  // Moves a root object (and its children) into the scene kept across scene loads.
  void keepAcrossLoads(SceneObject& object);

  // Lookups over the loaded scenes (the kept scene included), in scene and hierarchy order.
  SceneObject* find(std::string_view name) const;                      // first active object named so
  SceneObject* findWithTag(std::string_view tag) const;                // first active object tagged so
  std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
  SceneObject* findPath(std::string_view path) const;                  // "Root/Child" in any loaded scene
  std::vector<SceneObject*> allObjects() const;                        // active or not
  // Every component of class T (or derived from it), in the same order. Costs the components found,
  // not the objects: the list for each T is kept until objects or components are added, destroyed or
  // moved.
  template <class T>
  std::vector<T*> componentsOf(bool includeInactive = false) const {
    static const std::size_t slot = newClassSlot();
    std::vector<T*> out;
    for (const FoundComponent& f :
         componentsCast(slot, [](Component& c) -> void* { return dynamic_cast<T*>(&c); }))
      if (shown(f, includeInactive)) out.push_back(static_cast<T*>(f.typed));
    return out;
  }

  // Operations by name, through the class's registry entry. An unknown name logs one line.
  bool call(Component& component, std::string_view op, const OpArg& arg = {});
  const OpInfo* findOp(const Component& component, std::string_view op) const;

  // Delayed calls (see Component::invoke).
  bool invoke(Component& component, std::string_view op, double delay, double interval = 0.0);
  std::size_t cancelInvoke(Component& component, std::string_view op);
  std::size_t cancelAllInvokes(Component& component);
  bool isInvoking(const Component& component, std::string_view op) const;
  std::size_t pendingInvokes() const { return timers_.size(); }

  // Routines (see Routine.h).
  RoutineId startRoutine(Component& owner, Routine routine);
  void stopRoutine(RoutineId id);
  void stopRoutines(Component& owner);
  std::size_t runningRoutines() const;

  // Runs `f` as the callback `callbackName` of `component`; a missing reference (or any other error)
  // inside it is logged with the scene, object path, class and callback, and the rest of the
  // callback is skipped. Returns false when it was cut short.
  template <class F>
  bool guard(Component* component, const char* callbackName, F&& f) {
    try {
      f();
      return true;
    } catch (const std::exception& e) {
      reportCallbackError(component, callbackName, e);
      return false;
    }
  }

  // Work to run on the main thread at the next frame's queue point (ad network events).
  void post(std::function<void()> work) { mainQueue_.push_back(std::move(work)); }

  void quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // For the scene manager and engine modules.
  Scene& keptScene() { return *kept_; }
  std::vector<Scene*> loadedScenes() const;  // build order of loading, kept scene excluded
  Scene* activeScene() const;
  Scene& ensureActiveScene();  // an empty untitled scene when none is loaded
  std::vector<Subsystem*> subsystems() const;

  // Internals shared with the scene manager.
  SceneObject& newObject(std::string name, Scene* scene, SceneObject* parent, bool live);
  Component& newComponent(SceneObject& object, const ClassInfo& info);
  void makeLive(SceneObject& root);  // commits a staged hierarchy: activity and create/enable calls
  void discardStaged(SceneObject& root);
  void destroyNow(SceneObject& object);
  Scene& newScene(std::string name, int buildIndex);
  void unloadScene(Scene& scene);
  SceneObject* object(Handle h) const { return objects_.get(h); }
  Component* component(Handle h) const { return components_.get(h); }
  // Calls `f` with each watched object (SceneObject::watchPlacement) moved, or with an ancestor
  // moved, since the last call, once each, gone ones left out; in no particular order.
  template <class F>
  void takeMovedObjects(F&& f) {
    movedScratch_.swap(movedObjects_);
    for (const Handle h : movedScratch_)
      if (SceneObject* o = objects_.get(h)) {
        o->placementQueued_ = false;
        f(*o);
      }
    movedScratch_.clear();
  }

 private:
  friend class SceneObject;
  friend class Component;

  struct RoutineSlot {
    RoutineId id;
    Handle owner;
    Routine::Handle coroutine;
    enum class Wait { Seconds, Frame } waitKind;
    double wakeTime = 0.0;
    std::uint64_t wakeFrame = 0;
    bool running = false;
    bool stopRequested = false;
  };

  void reportCallbackError(Component* component, const char* callbackName, const std::exception& e);

  // componentsOf: per class asked for, the components that cast to it, as of `structureStamp_`.
  struct FoundComponent {
    void* typed;  // the component as the class asked for
    const SceneObject* object;
    const Scene* scene;  // the scene it was found under; objects of a scene still loading are skipped
  };
  struct ClassComponents {
    std::uint64_t stamp = 0;
    std::vector<FoundComponent> found;
  };
  static std::size_t newClassSlot();
  const std::vector<FoundComponent>& componentsCast(std::size_t slot, void* (*cast)(Component&)) const;
  bool shown(const FoundComponent& f, bool includeInactive) const {
    return (f.scene == kept_ || f.scene->loaded_) && (includeInactive || f.object->activeInHierarchy());
  }
  // Objects or components added, destroyed or moved: every componentsOf list is stale.
  void structureChanged() { ++structureStamp_; }
  void runPendingStarts();
  void runFixedSteps();
  // Per-frame passes walk lists of the components that take each hook: started, enabled, on active
  // objects, and whose class has the hook. The lists change when that state changes, in creation
  // order, so a pass costs only the calls it makes.
  enum Hook : std::uint8_t { FixedUpdateHook, UpdateHook, LateUpdateHook, HookCount };
  struct HookList {
    // Dense, so a pass reads one pointer per call; the creation order of each entry lies beside it.
    std::vector<Component*> items;  // nullptr: left the list during a pass, compacted after it
    std::vector<std::uint64_t> orders;
    std::size_t cursor = 0;  // the entry being called while `walking`
    std::size_t holes = 0;
    bool walking = false;
    bool shifted = false;  // an entry was inserted during the pass: its walker reloads the list
  };
  template <Hook H>
  void runHook();
  void syncHooks(Component& c);
  void joinHook(HookList& list, Component& c);
  void leaveHook(HookList& list, Component& c);
  static std::size_t hookPosition(const HookList& list, std::uint64_t order);
  void fireDueTimers();
  void resumeRoutines();
  void resume(RoutineSlot& slot);
  void applyDestroyQueue();
  void destroyComponentNow(Component& c);
  std::size_t cancelQueued(Component& component);  // its pending delayed calls, not those firing
  void setActiveInternal(SceneObject& object, bool active);
  void refreshActivity(SceneObject& object, bool parentActive);
  void notifyEnabledState(Component& c);
  void stopRoutinesOf(Handle owner);
  // deferUnlink: the object leaves its parent's or scene's list when the destruction batch ends
  // (pruneUnlinked), so tearing down many siblings at once is linear.
  void destroyNow(SceneObject& object, bool deferUnlink);
  void pruneUnlinked();
  // The lookup index by name and by tag (find, findWithTag); an object is on both from creation to
  // destruction.
  void index(SceneObject& o);
  void unindex(SceneObject& o);
  SceneObject* firstActive(SceneObject* head, SceneObject* SceneObject::*next) const;
  bool lookupVisible(const SceneObject& o) const;
  bool precedes(const SceneObject& a, const SceneObject& b) const;  // scene and hierarchy order
  std::uint32_t internName(std::string_view name);

  RuntimeConfig config_;
  Registry registry_;
  Log log_;
  Trace trace_;
  Random random_;
  Time time_;
  AssetLibrary assets_;
  nlohmann::json settings_ = nlohmann::json::object();
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<SceneLoads> sceneLoads_;
  SceneManager* scenes_ = nullptr;

  std::vector<std::unique_ptr<Subsystem>> subsystems_;
  std::map<std::type_index, Subsystem*> subsystemsByType_;
  std::map<std::type_index, std::shared_ptr<void>> runState_;

  SlotTable<SceneObject> objects_;
  std::uint64_t structureStamp_ = 1;
  mutable std::vector<ClassComponents> byClass_;
  SlotTable<Component> components_;
  HookList hooks_[HookCount];
  std::uint64_t nextOrder_ = 1;
  std::vector<Handle> pendingStart_;
  std::vector<Handle> startScratch_[2];
  bool startsDirty_ = false;  // a component may have become ready to start

  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using ObjectIndex = std::unordered_map<std::string, SceneObject*, NameHash, std::equal_to<>>;
  ObjectIndex byName_;  // first object of each name's list
  ObjectIndex byTag_;
  std::vector<std::unique_ptr<SceneObject>> graveyard_;  // destroyed tops of this batch
  std::vector<Scene*> pruneScenes_;
  std::vector<SceneObject*> pruneParents_;
  std::vector<const SceneObject*> unlinked_;  // of this batch, while few (kFewUnlinked)

  std::vector<std::unique_ptr<Scene>> scenes_list_;
  Scene* kept_ = nullptr;

  TimerQueue timers_;
  struct FiringTimer {
    TimerKey key;
    bool dropped;
  };
  std::vector<FiringTimer> firing_;  // the batch of delayed calls being run
  std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>> nameIds_;
  std::vector<std::string> names_;
  std::uint32_t destroyNameId_ = 0;

  std::vector<std::unique_ptr<RoutineSlot>> routines_;
  RoutineId nextRoutineId_ = 1;

  std::vector<Handle> destroyObjects_;
  std::vector<Handle> destroyComponents_;
  std::vector<Handle> movedObjects_;  // see takeMovedObjects
  std::vector<Handle> movedScratch_;
  TimerQueue destroyTimers_;  // delayed destructions: owner = handle, name 0 object / 1 component
  std::vector<std::function<void()>> mainQueue_;
  std::vector<std::function<void()>> mainWork_;  // the batch being run; kept to reuse its storage
  bool quitRequested_ = false;
  Runtime* previous_ = nullptr;
};

}  // namespace eng
