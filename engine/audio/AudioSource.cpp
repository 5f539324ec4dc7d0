/*
 * Keeps the playing state of one sound emitter: a main voice with a position, and a list of
 * one-shots that each count down their remaining time. Playing, pausing and stopping only change
 * this state and write trace events; advance moves it on by the frame's time. One paused flag
 * holds the main voice and the one-shots together. Enabling puts the source on the audio system's
 * list, and disabling takes it off and silences it.
 */
#include "engine/audio/AudioSource.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

namespace eng {

void AudioSource::reflect(ClassBuilder<AudioSource>& b) {
  b.field("clip", &AudioSource::clip_);
  b.field("loop", &AudioSource::loop_);
  b.field("volume", &AudioSource::volume_);
  b.field("playOnEnable", &AudioSource::playOnEnable_);
  b.field("spatialBlend", &AudioSource::spatialBlend_);
  b.field("minDistance", &AudioSource::minDistance_);
  b.field("maxDistance", &AudioSource::maxDistance_);
  b.op("Play", &AudioSource::play);
  b.op("Stop", &AudioSource::stop);
  b.op("Pause", &AudioSource::pause);
  b.op("UnPause", &AudioSource::unPause);
}

void AudioSource::onEnable() {
  if (auto* sys = AudioSystem::of(runtime())) sys->sources().add(*this);
  if (playOnEnable_) play();
}

void AudioSource::onDisable() {
  if (auto* sys = AudioSystem::of(runtime())) sys->sources().remove(*this);
  stop();
}

// The comparison is written so that NaN fails it and gives 0, as negative values do.
void AudioSource::setVolume(float v) { volume_ = v >= 0.0f ? std::min(v, 1.0f) : 0.0f; }

void AudioSource::setClip(std::shared_ptr<AudioClip> clip) {
  if (clip == clip_) return;
  const bool wasPlaying = voicePlaying_;
  // The name is taken before the clip is replaced, so that the stop event names the sound that was
  // playing, not the new one.
  const std::string old = clipName();
  clip_ = std::move(clip);
  voicePlaying_ = false;
  position_ = 0.0;
  if (wasPlaying) emit("audio stopped", old);
}

void AudioSource::emit(const char* event, const std::string& name) {
  if (runtime().trace().active()) runtime().trace().emit(event, {{"object", object().path()}, {"clip", name}});
}

bool AudioSource::canPlay(const char* what) {
  if (isActiveAndEnabled()) return true;
  runtime().log().warning(
      fmt::format("Audio source on \"{}\" is off or hidden: cannot {}", object().path(), what), &object());
  return false;
}

void AudioSource::play() {
  if (!canPlay("play")) return;
  if (!clip_) {
    runtime().log().warning(fmt::format("Audio source on \"{}\" has no clip to play", object().path()), &object());
    return;
  }
  voicePlaying_ = true;
  paused_ = false;
  position_ = 0.0;
  emit("audio played", clip_->name);
}

void AudioSource::playOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
  if (!canPlay("play a one-shot")) return;
  if (!clip) {
    runtime().log().warning(fmt::format("Audio source on \"{}\": one-shot without a clip", object().path()),
                            &object());
    return;
  }
  // A clip of length 0 is still traced but never stored, as it would have no time left to sound.
  if (clip->length > 0) oneShots_.push_back(OneShot{clip, clip->length, volumeScale, ++oneShotSerial_});
  emit("audio one-shot", clip->name);
}

void AudioSource::stop() {
  // Read before the state is cleared, so that stopping a silent source, for instance when it is
  // disabled, leaves no event in the trace.
  const bool sounding = voicePlaying_ || paused_ || !oneShots_.empty();
  voicePlaying_ = false;
  paused_ = false;
  position_ = 0.0;
  oneShots_.clear();
  if (sounding) emit("audio stopped", clipName());
}

void AudioSource::pause() {
  // isPlaying is false while paused, so a second pause does nothing.
  if (!isPlaying()) return;
  paused_ = true;
  emit("audio paused", clipName());
}

void AudioSource::unPause() {
  if (!paused_) return;
  paused_ = false;
  emit("audio resumed", clipName());
}

// With the default distances 2 and 300, a listener 8 away hears 2 / 8 = 0.25 at blend 1, and 0.5 +
// 0.5 * 0.25 = 0.625 at blend 0.5. Non-finite settings fall back to usable ones, and `nearest`
// stays above zero.
float AudioSource::gainAt(Vec3 listener) const {
  const float blend = std::isfinite(spatialBlend_) ? std::clamp(spatialBlend_, 0.0f, 1.0f) : 0.0f;
  if (blend == 0.0f) return 1.0f;
  const float nearest = std::isfinite(minDistance_) ? std::max(minDistance_, 0.01f) : 2.0f;
  // Never less than `nearest`, so the full-volume zone survives a maxDistance set below
  // minDistance.
  const float farthest = std::isfinite(maxDistance_) ? std::max(maxDistance_, nearest) : nearest;
  const float d = glm::distance(listener, object().position());
  float heard = 0.0f;
  if (std::isfinite(d) && d <= farthest) heard = d <= nearest ? 1.0f : nearest / d;
  return 1.0f - blend + blend * heard;
}

bool AudioSource::isPlaying() const {
  if (paused_) return false;
  if (!oneShots_.empty()) return true;
  return voicePlaying_ && clip_ && (loop_ || position_ < clip_->length);
}

void AudioSource::advance(double dt) {
  if (paused_ || dt <= 0) return;
  if (voicePlaying_) {
    const double len = clip_ ? clip_->length : 0.0;
    position_ += dt;
    if (loop_) {
      // The overshoot carries into the next round: with length 0.4, 0.3 + 0.25 becomes 0.15. A
      // zero length is kept out of fmod, which would return NaN.
      position_ = len > 0 ? std::fmod(position_, len) : 0.0;
    } else if (position_ >= len) {
      // A voice that runs out ends without an "audio stopped" event; that one marks a stop or a
      // change of clip.
      voicePlaying_ = false;
      position_ = 0.0;
    }
  }
  for (auto& s : oneShots_) s.remaining -= dt;
  std::erase_if(oneShots_, [](const OneShot& s) { return s.remaining <= 0; });
}

}  // namespace eng
