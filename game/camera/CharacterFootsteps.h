#pragma once
// Footstep sounds for characters on foot: a step cycle that advances with the character's movement
// and plays one random footstep clip each time it passes the next step mark.
#include <memory>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/kits/ThirdPersonController.h"
#include "game/Script.h"

namespace game {

class CharacterFootsteps : public eng::ThirdPersonController {
 public:
  float m_StepInterval = 0.0f;
  bool footsSoundActive = false;

  // Called by the controller once per move while not crouching, with the move vector's length;
  // public so that a character can be stepped without input.
  void ProgressStepCycle(float speed) override;

  static void reflect(ClassBuilder<CharacterFootsteps>& b);

 protected:
  void onStart() override;

 private:
  void PlayFootStepAudio();

  std::vector<std::shared_ptr<eng::AudioClip>> m_FootstepSounds;  // slot 0: the clip played last
  float m_StepCycle = 0.0f;
  float m_NextStep = 0.0f;
  Ref<eng::AudioSource> m_AudioSource;
};

}  // namespace game
