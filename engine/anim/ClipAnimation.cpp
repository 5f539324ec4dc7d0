#include "engine/anim/ClipAnimation.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/Runtime.h"

namespace eng {

std::shared_ptr<AnimationClip> AnimationClip::fromJson(const std::string& name, const nlohmann::json& data) {
  auto c = std::make_shared<AnimationClip>();
  c->name = name;
  if (data.is_object()) {
    if (auto it = data.find("length"); it != data.end() && it->is_number()) c->length = std::max(0.0, it->get<double>());
    if (auto it = data.find("loop"); it != data.end() && it->is_boolean()) c->loop = it->get<bool>();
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
  if (playAutomatically_ && clip_) play(clip_->name);
}

void ClipAnimation::onDisable() { playing_ = false; }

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
  runtime().trace().emit("clip played", {{"object", object().path()}, {"clip", current_->name}});
  return true;
}

void ClipAnimation::stop() { playing_ = false; }

bool ClipAnimation::isPlaying() const {
  if (!playing_ || !current_) return false;
  return current_->loop || runtime().time().time() - startedAt_ < current_->length;
}

bool ClipAnimation::isPlaying(std::string_view name) const { return isPlaying() && current_->name == name; }

double ClipAnimation::time() const {
  if (!current_) return 0.0;
  const double t = runtime().time().time() - startedAt_;
  if (current_->loop) return current_->length > 0 ? std::fmod(t, current_->length) : 0.0;
  return std::min(t, current_->length);
}

}  // namespace eng
