#pragma once
// Random music while it is switched on: whenever the source falls silent, the next physics step
// plays a random clip of the list.
#include <memory>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "game/Script.h"

namespace game {

class RandomMusic : public Component {
 public:
  std::vector<std::shared_ptr<eng::AudioClip>> clips;
  Ref<eng::AudioSource> audioSource;

  void music();
  void musicStop();

  static void reflect(ClassBuilder<RandomMusic>& b);

 protected:
  void onCreate() override;
  void fixedUpdate() override;

 private:
  bool playing = false;
};

}  // namespace game
