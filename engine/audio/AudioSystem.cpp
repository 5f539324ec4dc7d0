/*
 * Steps the registered audio sources by the frame's game time.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Runtime.h"

namespace eng {

AudioSystem* AudioSystem::of(Runtime& runtime) { return runtime.subsystem<AudioSystem>(); }

void AudioSystem::update(float dt) {
  if (dt <= 0.0f) return;
  sources_.snapshotInto(pass_);
  for (const Ref<AudioSource>& ref : pass_) {
    AudioSource* s = ref.get();
    // The ref is null for a destroyed source; the second test skips one hidden or switched off.
    if (s && s->isActiveAndEnabled()) s->advance(double(dt));
  }
}

std::vector<AudioSource*> AudioSystem::activeSources() const { return runtime_.componentsOf<AudioSource>(); }

}  // namespace eng
