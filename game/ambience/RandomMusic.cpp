/*
 * Playback hangs on a flag that music and musicStop set: fixedUpdate polls it and starts a random
 * clip once the source is idle.
 */
#include "game/ambience/RandomMusic.h"

namespace game {

void RandomMusic::onCreate() { audioSource = object().getComponent<eng::AudioSource>(); }

void RandomMusic::fixedUpdate() {
  if (!playing || clips.empty() || audioSource->isPlaying()) return;
  audioSource->setClip(clips[std::size_t(runtime().random().range(0, int(clips.size())))]);
  audioSource->playOneShot(audioSource->clip());
}

void RandomMusic::music() { playing = true; }

void RandomMusic::musicStop() {
  // With the flag still set, the next fixedUpdate would find the source silent and start another
  // clip.
  playing = false;
  audioSource->stop();
}

void RandomMusic::reflect(ClassBuilder<RandomMusic>& b) {
  b.field("clips", &RandomMusic::clips)
      .field("audioSource", &RandomMusic::audioSource)
      .state("playing", &RandomMusic::playing)
      .op("music", &RandomMusic::music)
      .op("musicStop", &RandomMusic::musicStop);
}

}  // namespace game
