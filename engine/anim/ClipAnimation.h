#pragma once
// The simple clip player: plays one named clip at a time, no state machine. Clips are assets of kind
// "clips" in data/assets.json (or any data/assets/*.json):
//
//   "clips": {"fahren_loop": {"length": 12.0, "curves": [{"property": "position", "keys": [[0, [0, 0, 0]], [12, [0, 0, 40]]]}]},
//             "spin": {"length": 2.0, "loop": true}}
//
// length: seconds (>= 0; default: the time of the last key of its curves, else 0); loop: bool
// (default false); curves: as a controller state's (AnimatorController.h), without root motion,
// moving the player's object and its descendants while the clip plays (held at the last key once a
// clip that does not loop has ended). Mistakes are listed in `problems`, which stop a scene that
// uses the clip from loading.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace eng {

class AnimationClip {
 public:
  static constexpr const char* kAssetKind = "clips";
  static std::shared_ptr<AnimationClip> fromJson(const std::string& name, const nlohmann::json& data,
                                                 const Registry* registry = nullptr);

  std::string name;
  double length = 0.0;
  bool loop = false;
  std::vector<AnimationCurve> curves;
  std::vector<std::string> problems;  // each naming the clip
};

// Scene data: "clips" (clip asset names it can play), "clip" (the one it plays by itself when
// switched on, with "playAutomatically"). Switching it off stops the clip.
class ClipAnimation : public Component {
 public:
  const std::vector<std::shared_ptr<AnimationClip>>& clips() const { return clips_; }
  void addClip(std::shared_ptr<AnimationClip> clip);
  const std::shared_ptr<AnimationClip>& clip() const { return clip_; }
  void setClip(std::shared_ptr<AnimationClip> clip) { clip_ = std::move(clip); }
  bool playAutomatically() const { return playAutomatically_; }
  void setPlayAutomatically(bool on) { playAutomatically_ = on; }

  // Plays the named clip from its start, replacing whatever played. A name not among the clips logs
  // a warning and changes nothing; while the component is off nothing plays. False when nothing
  // started.
  bool play(std::string_view name);
  void stop();
  // True for the clip's length after it started (for ever when it loops), until stopped or replaced.
  bool isPlaying(std::string_view name) const;
  bool isPlaying() const;
  // The clip playing or last played; nullptr when none.
  const std::shared_ptr<AnimationClip>& current() const { return current_; }
  // Seconds since the current clip started (wrapped for a looping one).
  double time() const;

  // Sets what the current clip's curves move; the animation facility calls it each frame.
  void pose();

  static void reflect(ClassBuilder<ClipAnimation>& b);

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  const std::shared_ptr<AnimationClip>* find(std::string_view name) const;
  void playOp(const std::string& name) { play(name); }

  std::vector<std::shared_ptr<AnimationClip>> clips_;
  std::shared_ptr<AnimationClip> clip_;
  bool playAutomatically_ = true;

  std::shared_ptr<AnimationClip> current_;
  double startedAt_ = 0.0;  // game time
  bool playing_ = false;
  CurveTargets targets_;  // of the current clip's curves
};

}  // namespace eng
