#include "game/camera/CharacterFootsteps.h"

#include <algorithm>
#include <utility>

#include "engine/physics/Rigidbody.h"

namespace game {

void CharacterFootsteps::onStart() {
  ThirdPersonController::onStart();
  m_AudioSource = object().getComponent<eng::AudioSource>();
  m_StepCycle = 0.0f;
  m_NextStep = 0.0f;
}

void CharacterFootsteps::ProgressStepCycle(float speed) {
  const Vec3 velocity = object().getComponent<eng::Rigidbody>()->velocity();
  if (glm::dot(velocity, velocity) > 0.0f) m_StepCycle += speed * fixedDeltaTime();

  if (m_StepCycle > m_NextStep) {
    // A negative interval would leave the mark behind the cycle and step even at rest.
    m_NextStep = m_StepCycle + std::max(m_StepInterval, 0.0f);
    if (footsSoundActive) PlayFootStepAudio();
  }
}

void CharacterFootsteps::PlayFootStepAudio() {
  if (!isGrounded()) return;
  // Slot 0 is never drawn, so the last clip is never heard twice in a row.
  if (m_FootstepSounds.size() < 2) return;
  const auto n = std::size_t(runtime().random().range(1, int(m_FootstepSounds.size())));
  m_AudioSource->setClip(m_FootstepSounds[n]);
  m_AudioSource->playOneShot(m_AudioSource->clip());
  std::swap(m_FootstepSounds[n], m_FootstepSounds[0]);
}

void CharacterFootsteps::reflect(ClassBuilder<CharacterFootsteps>& b) {
  b.field("m_StepInterval", &CharacterFootsteps::m_StepInterval)
      .field("footsSoundActive", &CharacterFootsteps::footsSoundActive)
      .field("m_FootstepSounds", &CharacterFootsteps::m_FootstepSounds)
      .state("m_StepCycle", &CharacterFootsteps::m_StepCycle)
      .state("m_NextStep", &CharacterFootsteps::m_NextStep);
}

}  // namespace game
