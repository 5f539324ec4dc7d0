#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Types.h"

namespace eng {

// A sound emitter: one main voice (its clip, played from the start, paused and resumed) plus any
// number of one-shots layered over it. Positions move on game time, so nothing advances at time
// scale 0. A source that is off, or whose object is hidden, plays nothing; hiding or switching it
// off stops it. Scene data: "clip", "loop", "volume" (0..1, default 1), "playOnEnable" (plays each
// time the source comes on: at creation, when its object is shown, when it is switched on), and where
// it is heard: "spatialBlend" (0, the default: alike everywhere, as music; 1: from the source's place,
// as an engine or a siren), "minDistance" (2: full volume this near) and "maxDistance" (300: silent
// beyond). In between the volume falls as minDistance / distance, halving at every doubling.
class AudioSource : public Component {
 public:
  const std::shared_ptr<AudioClip>& clip() const { return clip_; }
  // A different clip stops the main voice (one-shots keep sounding).
  void setClip(std::shared_ptr<AudioClip> clip);
  bool loop() const { return loop_; }
  void setLoop(bool on) { loop_ = on; }
  float volume() const { return volume_; }
  void setVolume(float v);  // clamped to [0, 1]
  bool playOnEnable() const { return playOnEnable_; }
  void setPlayOnEnable(bool on) { playOnEnable_ = on; }
  float spatialBlend() const { return spatialBlend_; }
  void setSpatialBlend(float blend) { spatialBlend_ = blend; }
  void setDistances(float minDistance, float maxDistance) {
    minDistance_ = minDistance;
    maxDistance_ = maxDistance;
  }

  // The share of the volume heard by a listener at `listener`: 1 for a source heard alike
  // everywhere, else by the distance as above (blended by spatialBlend).
  float gainAt(Vec3 listener) const;

  // The main clip from its start (also when paused). Logs a warning and plays nothing when the
  // source is off or has no clip.
  void play();
  // `clip` once, over whatever plays; it counts as playing for its length.
  void playOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1.0f);
  // Silences the main voice and every one-shot.
  void stop();
  // Holds the main voice and the one-shots where they are; only a source that is playing pauses.
  void pause();
  // Continues a paused source from where it was held.
  void unPause();
  void resume() { unPause(); }

  // True while the main clip plays within its length (or loops), or a one-shot sounds; false while
  // paused.
  bool isPlaying() const;
  bool isPaused() const { return paused_; }
  double time() const { return position_; }  // position of the main voice, seconds
  std::size_t oneShotsSounding() const { return oneShots_.size(); }
  // The main clip sounds (apart from the one-shots).
  bool voiceSounding() const { return !paused_ && voicePlaying_ && clip_ && (loop_ || position_ < clip_->length); }

  struct OneShot {
    std::shared_ptr<AudioClip> clip;
    double remaining = 0.0;
    float volumeScale = 1.0f;
    std::uint32_t serial = 0;  // counts this source's one-shots, so a mixer can tell two of one clip apart
  };
  const std::vector<OneShot>& oneShots() const { return oneShots_; }

  // Moves the voices on by `dt` seconds; the audio facility calls it each frame.
  void advance(double dt);

  static void reflect(ClassBuilder<AudioSource>& b);

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  bool canPlay(const char* what);
  void emit(const char* event, const std::string& clipName);
  std::string clipName() const { return clip_ ? clip_->name : std::string(); }

  std::shared_ptr<AudioClip> clip_;
  bool loop_ = false;
  float volume_ = 1.0f;
  bool playOnEnable_ = false;
  float spatialBlend_ = 0.0f;
  float minDistance_ = 2.0f;
  float maxDistance_ = 300.0f;
  std::uint32_t oneShotSerial_ = 0;

  bool voicePlaying_ = false;  // the main voice was started and has not ended or been stopped
  bool paused_ = false;
  double position_ = 0.0;
  std::vector<OneShot> oneShots_;
};

}  // namespace eng
