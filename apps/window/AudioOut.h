#pragma once
// Makes the runtime's audio sources audible. There are no recorded sounds yet, so every clip is
// synthesised from its name: a tone for short cues, a soft noise for engines, water and wind, a slow
// arpeggio for music, a short thud for footsteps. Each one-shot is a voice of its own. The listener
// is the camera the picture is drawn with: a source heard from its place (an engine, a siren, a
// footstep) is louder the nearer it is. The main thread hands the audio thread a list of what sounds
// now; the audio thread only mixes.
#include <SDL.h>

#include <iosfwd>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {
class Runtime;
}

namespace citygame {

class AudioOut {
 public:
  // No device (no sound card, a test machine): says so in one line on `complaints` and stays silent.
  explicit AudioOut(std::ostream& complaints);
  ~AudioOut();
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  bool open() const { return device_ != 0; }
  // Reads which sources are playing now (paused sources, during an ad, are silent).
  void update(eng::Runtime& runtime);

  enum class Kind { Tone, Noise, Music, Step };
  struct Voice {
    std::uintptr_t id;  // the source, so a voice keeps its phase from one update to the next
    Kind kind;
    float frequency;
    float volume;
  };
  Voice voiceFor(std::uintptr_t id, const std::string& clipName, float volume);
  // What sounds now, heard from the active camera (everything at its own volume without one), into `next_`.
  void collectVoices(eng::Runtime& runtime);

 private:
  static void callback(void* self, Uint8* stream, int bytes);
  void mix(float* out, int frames);

  SDL_AudioDeviceID device_ = 0;
  int rate_ = 44100;
  std::mutex mutex_;
  std::vector<Voice> voices_;
  std::vector<Voice> next_;  // filled by update, swapped in under the lock: no allocation once grown
  // What a clip sounds like, worked out from its name the first time it plays.
  struct Sound {
    Kind kind;
    float frequency;
  };
  std::unordered_map<std::string, Sound> sounds_;
  struct Phase {
    std::uintptr_t id;
    double phase;
    std::uint32_t noise;
  };
  std::vector<Phase> phases_;
  std::vector<Phase> kept_;  // the mixer's scratch list, kept between callbacks
};

}  // namespace citygame
