/*
 * Turns the clips that are playing into samples for the sound card. Once a frame update builds a
 * fresh voice list through collectVoices and voiceFor, then swaps it in under mutex_; SDL's audio
 * thread enters at callback, and mix reads that list under the same mutex. The name cache sounds_
 * stays on the updating thread, while phases_ and kept_ belong to the mixer, so neither needs the
 * lock. When no device opens, update returns at once.
 */
#include "apps/window/AudioOut.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"

namespace citygame {

namespace {

// Only the name is lowered, so the words must be given in lower case; each may match anywhere
// inside the name.
bool has(const std::string& name, std::initializer_list<const char*> words) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return std::any_of(words.begin(), words.end(), [&](const char* w) { return lower.find(w) != std::string::npos; });
}

}  // namespace

AudioOut::Voice AudioOut::voiceFor(std::uintptr_t id, const std::string& clipName, float volume) {
  auto it = sounds_.find(clipName);
  if (it == sounds_.end()) {
    // The same clip always sounds the same: its pitch comes from its name.
    std::uint32_t h = 2166136261u;
    for (unsigned char c : clipName) h = (h ^ c) * 16777619u;
    Kind kind = Kind::Tone;
    // Later matches override earlier ones, so the order matters: a siren clip becomes Noise here
    // and Tone two checks on.
    if (has(clipName, {"engine", "motor", "water", "swim", "wind", "rain", "heli", "siren"})) kind = Kind::Noise;
    if (has(clipName, {"music", "song", "radio", "track"})) kind = Kind::Music;
    if (has(clipName, {"siren"})) kind = Kind::Tone;
    if (has(clipName, {"footstep", "step "})) kind = Kind::Step;
    // One of 24 semitones upward from 220 Hz: a remainder of 12 gives 440 Hz.
    it = sounds_.emplace(clipName, Sound{kind, 220.0f * std::pow(2.0f, float(h % 24) / 12.0f)}).first;
  }
  return {id, it->second.kind, it->second.frequency, std::clamp(volume, 0.0f, 1.0f)};
}

AudioOut::AudioOut(std::ostream& complaints) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    complaints << "no sound: the audio system did not start (" << SDL_GetError() << ")\n";
    return;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = &AudioOut::callback;
  want.userdata = this;
  // With no changes allowed, SDL converts for the hardware, so mix can count on mono floats.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    complaints << "no sound: no audio device could be opened (" << SDL_GetError() << ")\n";
    return;
  }
  // Set while the device is still paused, before the callback can read it.
  rate_ = have.freq;
  SDL_PauseAudioDevice(device_, 0);
}

AudioOut::~AudioOut() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
}

void AudioOut::collectVoices(eng::Runtime& rt) {
  next_.clear();
  auto* system = eng::AudioSystem::of(rt);
  if (!system) return;
  const eng::Camera* ears = eng::Camera::active(rt);
  for (eng::AudioSource* s : system->activeSources()) {
    if (s->isPaused() || !s->enabled()) continue;
    const float gain = ears ? s->gainAt(ears->object().position()) : 1.0f;
    const auto id = reinterpret_cast<std::uintptr_t>(s);
    if (s->voiceSounding()) next_.push_back(voiceFor(id, s->clip()->name, s->volume() * gain));
    // Mixing in the serial gives shots of one source ids of their own, so each keeps a separate
    // phase.
    for (const auto& shot : s->oneShots())
      if (shot.clip)
        next_.push_back(voiceFor(id ^ (std::uintptr_t(shot.serial) * 0x9E3779B97F4A7C15ull), shot.clip->name,
                                 s->volume() * shot.volumeScale * gain));
  }
}

void AudioOut::update(eng::Runtime& rt) {
  if (!device_) return;
  collectVoices(rt);
  // The list is built before locking, so the mixer waits for no more than a swap.
  std::lock_guard lock(mutex_);
  voices_.swap(next_);
}

void AudioOut::callback(void* self, Uint8* stream, int bytes) {
  static_cast<AudioOut*>(self)->mix(reinterpret_cast<float*>(stream), bytes / int(sizeof(float)));
}

void AudioOut::mix(float* out, int frames) {
  std::fill(out, out + frames, 0.0f);
  std::lock_guard lock(mutex_);
  // Phases of sources that stopped are dropped; new sources start at 0.
  kept_.clear();
  for (const Voice& v : voices_) {
    auto it = std::find_if(phases_.begin(), phases_.end(), [&](const Phase& p) { return p.id == v.id; });
    // The seed is made odd because a xorshift started at zero would stay at zero.
    Phase p = it != phases_.end() ? *it : Phase{v.id, 0.0, std::uint32_t(v.id) | 1u};
    const double step = v.frequency / double(rate_);
    // Eight tones at full volume add up to 0.96, just short of the clamp below.
    const float gain = 0.12f * v.volume;
    // White noise from a xorshift, between -1 and 1.
    auto noise = [&p] {
      p.noise ^= p.noise << 13, p.noise ^= p.noise >> 17, p.noise ^= p.noise << 5;
      return float(p.noise & 0xFFFF) / 32768.0f - 1.0f;
    };
    for (int i = 0; i < frames; ++i) {
      float sample;
      switch (v.kind) {
        case Kind::Noise: sample = noise() * 0.4f; break;
        case Kind::Step:
          // A thud: low noise that dies away in a tenth of a second; phase counts its samples.
          sample = noise() * 1.6f * float(std::exp(-p.phase / (0.035 * rate_)));
          break;
        case Kind::Music: {
          // Four notes of a chord, one every quarter second.
          const double t = p.phase / v.frequency;
          const int note = int(t * 4.0) % 4;
          const double ratio[4] = {1.0, 1.25, 1.5, 2.0};
          sample = float(std::sin(2.0 * M_PI * p.phase * ratio[note]));
          break;
        }
        default: sample = float(std::sin(2.0 * M_PI * p.phase)); break;
      }
      out[i] += sample * gain;
      p.phase += v.kind == Kind::Step ? 1.0 : step;
    }
    // Whole cycles can go from a plain sine without a click. Music needs them as its clock, and
    // Step counts samples.
    if (v.kind == Kind::Tone) p.phase = std::fmod(p.phase, 1.0);
    kept_.push_back(p);
  }
  phases_.swap(kept_);
  for (int i = 0; i < frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace citygame
