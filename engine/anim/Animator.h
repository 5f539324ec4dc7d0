#pragma once
// The animation state machine component and the hooks game classes attach to its states.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace eng {

class Animator;

// Base of game classes that react to an animator entering and leaving a state. A hook sits on the
// animator's object and names its state in the `state` field (one hook component per state; put
// several on the object for several states). Register game hooks with
// `registry().add<MyHook, StateHook>("MyHook")`. Only hooks whose own enabled flag is set are called.
class StateHook : public Component {
 public:
  const std::string& state() const { return state_; }
  void setState(std::string state) { state_ = std::move(state); }

  static void reflect(ClassBuilder<StateHook>& b);

 protected:
  virtual void onStateEnter(Animator& animator, std::string_view state) {}
  virtual void onStateExit(Animator& animator, std::string_view state) {}

 private:
  friend class Animator;
  std::string state_;
};

// Plays the states of its controller on game time. Switching it on (or showing its object) plays
// the controller's default state; switching it off leaves the current state (its hooks get the
// leave call) and it plays nothing until switched on again. Play requests while it is off are
// ignored. Each frame it moves the state on, takes the first transition that holds, and sets what
// the state's curves move. Scene data: "controller" (asset name), "applyRootMotion" (bool),
// "speed" (playback rate, default 1; below 0 counts as 0).
class Animator : public Component {
 public:
  const std::shared_ptr<AnimatorController>& controller() const { return controller_; }
  // Leaves the current state; parameters take the new controller's defaults; plays its default
  // state when the animator is on.
  void setController(std::shared_ptr<AnimatorController> controller);

  // With root motion on, a state's root curves move the object itself.
  bool applyRootMotion() const { return applyRootMotion_; }
  void setApplyRootMotion(bool on) { applyRootMotion_ = on; }

  // States move on by game time x speed x speed multiplier. The multiplier is the character
  // controller's (its gait), the speed the animator's own.
  float speed() const { return speed_; }
  void setSpeed(float speed) { speed_ = speed; }
  float speedMultiplier() const { return speedMultiplier_; }
  void setSpeedMultiplier(float m) { speedMultiplier_ = m; }

  // Enters `state` from its start at once (again, when it is the current one), whatever the
  // transitions say. An unknown state logs a warning and changes nothing.
  void play(std::string_view state);
  // "" while no state plays (off, or no default state).
  const std::string& currentState() const;
  double stateTime() const { return time_; }  // seconds into the current state (its cycle, when looping)
  // stateTime / length; 0 for a state of no length.
  double normalizedTime() const;
  // The current state is `state` and it has not reached its end (a looping state never does).
  bool isPlaying(std::string_view state) const;
  bool hasState(std::string_view state) const;

  // Parameters of the controller. An unknown name, or one of another type, logs a warning and
  // changes nothing (a getter then returns false / 0). A trigger stays set until a transition that
  // tests it is taken, or it is reset.
  bool hasParameter(std::string_view name) const;
  void setBool(std::string_view name, bool value);
  bool getBool(std::string_view name) const;
  void setFloat(std::string_view name, float value);
  float getFloat(std::string_view name) const;
  void setInteger(std::string_view name, int value);
  int getInteger(std::string_view name) const;
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  bool isTriggerSet(std::string_view name) const;

  // Moves the current state on by `dt` seconds of game time: fires the events it passes, moves the
  // object by root motion, takes a transition or follows `next` at the end of a non-looping state,
  // then sets what the curves of the state that plays move. The animation facility calls it each
  // frame.
  void advance(double dt);

  static void reflect(ClassBuilder<Animator>& b);

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  struct Value {
    ParameterType type = ParameterType::Bool;
    bool b = false;  // bools and triggers
    float f = 0.0f;
    int i = 0;
  };
  // The current state, or nullptr; also nullptr when the controller field was replaced behind
  // setController's back (a tool writing the field), which leaves the old state meaningless.
  const AnimationState* stateInfo() const;
  void enter(int state);
  void leaveCurrent();
  void callHooks(bool entering, const std::string& state, std::uint64_t generation);
  // False when an event changed the state or switched the animator off.
  bool moveTime(const AnimationState& s, double step, std::uint64_t generation, bool& reachedEnd);
  void moveRoot(const AnimationState& s, double from, double to, long wraps);
  bool takeTransition(const AnimationState& s);
  bool holds(const AnimatorTransition& t) const;
  void bind(const AnimationState& s);
  bool fireUpTo(const AnimationState& state, double t, std::uint64_t generation);
  void fire(const AnimationEvent& e, const std::string& state);
  void syncParameters() const;
  Value* findValue(std::string_view name, ParameterType type, const char* action) const;
  void setValue(std::string_view name, ParameterType type, const char* action, const Value& v,
                const nlohmann::json& traced);
  void playOp(const std::string& state) { play(state); }

  std::shared_ptr<AnimatorController> controller_;
  bool applyRootMotion_ = false;
  float speed_ = 1.0f;
  float speedMultiplier_ = 1.0f;

  int current_ = -1;  // index into the states of stateOwner_
  const AnimatorController* stateOwner_ = nullptr;
  double time_ = 0.0;
  double elapsed_ = 0.0;  // since the state was entered, cycles and the hold at its end included
  std::size_t cursor_ = 0;  // next event of the current state
  bool ended_ = false;      // a non-looping state without a next state reached its end
  std::uint64_t generation_ = 0;  // grows with every state change, so callbacks can see one happened
  CurveTargets targets_;  // of the current state's curves

  mutable std::vector<Value> values_;  // one per parameter of valuesFor_
  std::vector<Ref<StateHook>> hookScratch_;  // the hooks being called (callHooks)
  mutable const AnimatorController* valuesFor_ = nullptr;
};

}  // namespace eng
