/*
 * Tracks playback with a flag and a start time on the game clock, with no update per frame. An
 * effect that does not loop ends by the clock alone: the flag stays set, and isPlaying() compares
 * the elapsed time with the duration.
 */
#include "engine/render/ParticleEffect.h"

#include "engine/core/Runtime.h"

namespace eng {

void ParticleEffect::reflect(ClassBuilder<ParticleEffect>& b) {
  b.field("playOnAwake", &ParticleEffect::playOnAwake_);
  b.field("duration", &ParticleEffect::duration_);
  b.field("loop", &ParticleEffect::loop_);
  b.op("Play", &ParticleEffect::play);
  b.op("Stop", &ParticleEffect::stop);
}

void ParticleEffect::onEnable() {
  if (playOnAwake_) play();
}

void ParticleEffect::onDisable() { stop(); }

void ParticleEffect::play() {
  if (!isActiveAndEnabled()) return;
  playing_ = true;
  startedAt_ = runtime().time().time();
  if (runtime().trace().active()) runtime().trace().emit("particles played", {{"object", object().path()}});
}

void ParticleEffect::stop() {
  // Taken before the flag is cleared, so stopping an effect that has already run out emits no
  // trace event.
  const bool was = isPlaying();
  playing_ = false;
  if (was && runtime().trace().active()) runtime().trace().emit("particles stopped", {{"object", object().path()}});
}

bool ParticleEffect::isPlaying() const {
  // The end is exclusive: started at 10 with duration 5, it still plays at 14.9 but not at 15.
  return playing_ && (loop_ || runtime().time().time() - startedAt_ < double(duration_));
}

double ParticleEffect::time() const { return playing_ ? runtime().time().time() - startedAt_ : 0.0; }

}  // namespace eng
