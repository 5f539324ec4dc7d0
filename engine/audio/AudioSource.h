#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace eng {

// A sound emitter: one main voice (its clip, played from the start, paused and resumed) plus any
// number of one-shots layered over it. Positions move on game time, so nothing advances at time
// scale 0. A source that is off, or whose object is hidden, plays nothing; hiding or switching it
// off stops it. Scene data: "clip", "loop", "volume" (0..1, default 1), "playOnEnable" (plays each
// time the source comes on: at creation, when its object is shown, when it is switched on).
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

  // Moves the voices on by `dt` seconds; the audio facility calls it each frame.
  void advance(double dt);

  static void reflect(ClassBuilder<AudioSource>& b);

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  struct OneShot {
    std::shared_ptr<AudioClip> clip;
    double remaining = 0.0;
    float volumeScale = 1.0f;
  };
  bool canPlay(const char* what);
  void emit(const char* event, const std::string& clipName);
  std::string clipName() const { return clip_ ? clip_->name : std::string(); }

  std::shared_ptr<AudioClip> clip_;
  bool loop_ = false;
  float volume_ = 1.0f;
  bool playOnEnable_ = false;

  bool voicePlaying_ = false;  // the main voice was started and has not ended or been stopped
  bool paused_ = false;
  double position_ = 0.0;
  std::vector<OneShot> oneShots_;
};

}  // namespace eng
