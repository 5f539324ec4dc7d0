/*
 * Builds clips from JSON and plays one at a time on a scene object by sampling its curves against
 * game time. Playing resolves a name, notes the start time and binds the curves to their targets;
 * posing then applies them until a stop, a disable or another play. Nothing is advanced per frame:
 * the position in the clip and whether it still runs both follow from the start time. The
 * component joins the animation system's clip players while enabled and leaves them when disabled.
 */
#include "engine/anim/ClipAnimation.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/Runtime.h"

namespace eng {

std::shared_ptr<AnimationClip> AnimationClip::fromJson(const std::string& name, const nlohmann::json& data,
                                                       const Registry* registry) {
  auto c = std::make_shared<AnimationClip>();
  c->name = name;
  auto problem = [&](const std::string& what) { c->problems.push_back(fmt::format("clip \"{}\": {}", name, what)); };
  if (!data.is_object()) {
    problem("must be an object");
    return c;
  }
  for (auto it = data.begin(); it != data.end(); ++it)
    if (it.key() != "length" && it.key() != "loop" && it.key() != "curves")
      problem(fmt::format("unknown key \"{}\"", it.key()));
  if (auto it = data.find("loop"); it != data.end()) {
    if (it->is_boolean()) c->loop = it->get<bool>();
    else problem("\"loop\" must be a boolean");
  }
  if (auto it = data.find("curves"); it != data.end()) {
    if (!it->is_array()) problem("\"curves\" must be an array");
    else
      for (const auto& cj : *it) {
        AnimationCurve curve;
        std::string why;
        // The root test reads a curve that parsed, so it must follow readCurve. A refused curve is
        // dropped, but the rest of the list is still read, so one load reports every bad curve.
        if (!readCurve(cj, registry, curve, why)) problem(why);
        else if (curve.isRoot()) problem("root motion plays through an animator, not a clip");
        else c->curves.push_back(std::move(curve));
      }
  }
  if (auto it = data.find("length"); it != data.end()) {
    if (it->is_number() && it->get<double>() >= 0) c->length = it->get<double>();
    else problem("\"length\" must be a number of seconds, at least 0");
  } else {
    // Refused curves do not count here: accepted ones ending at 1.5 and 2.5 give 2.5. back() needs
    // at least one key, which this relies on readCurve to ensure. A malformed "length" does not
    // come here and leaves 0.
    for (const auto& curve : c->curves) c->length = std::max(c->length, curve.keys.back().time);
  }
  return c;
}

void ClipAnimation::reflect(ClassBuilder<ClipAnimation>& b) {
  b.field("clips", &ClipAnimation::clips_);
  b.field("clip", &ClipAnimation::clip_);
  b.field("playAutomatically", &ClipAnimation::playAutomatically_);
  b.op("Play", &ClipAnimation::playOp);
  b.op("Stop", &ClipAnimation::stop);
}

void ClipAnimation::addClip(std::shared_ptr<AnimationClip> clip) {
  // find() also looks at clip_, so a clip sharing the default's name is ignored too.
  if (!clip || find(clip->name)) return;
  clips_.push_back(std::move(clip));
}

const std::shared_ptr<AnimationClip>* ClipAnimation::find(std::string_view name) const {
  for (const auto& c : clips_)
    if (c && c->name == name) return &c;
  if (clip_ && clip_->name == name) return &clip_;
  return nullptr;
}

void ClipAnimation::onEnable() {
  if (auto* sys = AnimationSystem::of(runtime())) sys->clipPlayers().add(*this);
  if (playAutomatically_ && clip_) play(clip_->name);
}

void ClipAnimation::onDisable() {
  if (auto* sys = AnimationSystem::of(runtime())) sys->clipPlayers().remove(*this);
  playing_ = false;
  targets_.clear();
}

bool ClipAnimation::play(std::string_view name) {
  if (!isActiveAndEnabled()) return false;
  const auto* c = find(name);
  if (!c) {
    runtime().log().warning(fmt::format("Clip animation on \"{}\": no clip \"{}\"", object().path(), name), &object());
    return false;
  }
  current_ = *c;
  startedAt_ = runtime().time().time();
  playing_ = true;
  targets_.bind(object(), current_->curves, runtime(), [&](const std::string& what) {
    runtime().log().warning(fmt::format("Clip animation on \"{}\", clip \"{}\": {}", object().path(), name, what),
                            &object());
  });
  if (runtime().trace().active()) runtime().trace().emit("clip played", {{"object", object().path()}, {"clip", current_->name}});
  return true;
}

void ClipAnimation::stop() {
  playing_ = false;
  targets_.clear();
}

void ClipAnimation::pose() {
  // Tests playing_, not isPlaying(): a clip that has run out keeps being applied, which holds its
  // last pose.
  if (!playing_ || !current_ || current_->curves.empty()) return;
  const std::shared_ptr<AnimationClip> clip = current_;  // a switched object's code may play another
  const double at = startedAt_;
  // The callback tells apply() whether this same play is still current. Comparing the start time
  // also catches the same clip having been restarted at a later time.
  targets_.apply(clip->curves, time(), [&] { return playing_ && current_ == clip && startedAt_ == at && isActiveAndEnabled(); });
}

bool ClipAnimation::isPlaying() const {
  if (!playing_ || !current_) return false;
  // With length 2 and a start at 10, this turns false at exactly 12; a looping clip stays true
  // even with length 0.
  return current_->loop || runtime().time().time() - startedAt_ < current_->length;
}

bool ClipAnimation::isPlaying(std::string_view name) const { return isPlaying() && current_->name == name; }

double ClipAnimation::time() const {
  if (!current_) return 0.0;
  const double t = runtime().time().time() - startedAt_;
  // A length of 2 at 5 seconds gives 1. Length 0 is kept away from fmod, which would return NaN.
  if (current_->loop) return current_->length > 0 ? std::fmod(t, current_->length) : 0.0;
  return std::min(t, current_->length);
}

}  // namespace eng
