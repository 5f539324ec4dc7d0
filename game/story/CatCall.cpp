/*
 * Each frame measures the distance from this object to the target and either ends the run or
 * starts one. The trigger handlers only show and hide the prompt, while the named actions arm the
 * run, play the sound, set the talk flag or move the target.
 */
#include "game/story/CatCall.h"

#include "engine/physics/CapsuleCollider.h"

namespace game {

void CatCall::onStart() {
  Player = findWithTag("GirlTarget");
  _agent = object().getComponent<eng::NavMeshAgent>();
  hide(but);
}

void CatCall::onTriggerEnter(Collider& other) {
  if (other.object().hasTag("dambul")) show(but);
}

void CatCall::onTriggerExit(Collider& other) {
  if (other.object().hasTag("dambul")) hide(but);
}

void CatCall::GirlTalk() { anim->setBool("Talk", true); }

// Arms one run; update sets the flag again when that run starts.
void CatCall::func1() { isClicked = false; }

void CatCall::myau() { Audio->play(); }

// Moves the target itself, so the distance measured in update changes with it.
void CatCall::MardTransform() { Player->setPositionAndRotation({-5.394f, -1.36954f, -2.585f}, eng::identityQuat()); }

void CatCall::update() {
  const float d = glm::distance(object().position(), Player->position());
  // Between the two limits, at 5 units for instance, neither branch acts and a run under way
  // continues.
  if (d <= 2.0f) {
    _agent->setEnabled(false);
    SceneObject& runner = anim->object();
    runner.setPosition({1051.777f, 17.61744f, 446.9494f});
    runner.getComponent<eng::CapsuleCollider>()->center = {0.0f, 1.29f, 0.0f};
    anim->play("Falling");
  }
  // One destination per run: it runs to where the target stood when the run began.
  if (d >= 8.0f && !isClicked) {
    // The near branch may have switched the agent off, so it is enabled before it gets a
    // destination.
    _agent->setEnabled(true);
    anim->play("RunFwdStart_R135");
    isClicked = true;
    _agent->setDestination(Player->position());
  }
}

void CatCall::reflect(ClassBuilder<CatCall>& b) {
  b.field("Player", &CatCall::Player)
      .field("anim", &CatCall::anim)
      .field("Audio", &CatCall::Audio)
      .field("but", &CatCall::but)
      .state("_agent", &CatCall::_agent)
      .state("isClicked", &CatCall::isClicked);
  b.op("GirlTalk", &CatCall::GirlTalk)
      .op("func1", &CatCall::func1)
      .op("myau", &CatCall::myau)
      .op("MardTransform", &CatCall::MardTransform);
}

}  // namespace game
