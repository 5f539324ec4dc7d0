/*
 * Runs a countdown that StartMission arms and update drains each frame while missionStarted is
 * set. It finishes either by an outside call to EndMission, which shows no failure, or at zero,
 * where update shows the failure and calls EndMission itself.
 */
#include "game/story/Timeing.h"

#include "engine/anim/Animator.h"
#include "game/story/CountdownLabel.h"

namespace game {

namespace {

void playState(const Ref<SceneObject>& object, std::string_view state) {
  object->getComponent<eng::Animator>()->play(state);
}

}  // namespace

void Timeing::onStart() {
  hide(MissionFailed);
  countdownText = timeText->getComponent<eng::Text>();
  hide(timeText);
}

// Starting again during a run refills the time and silences the warning.
void Timeing::StartMission() {
  missionStarted = true;
  currntTime = missionTime;
  show(timeText);
  TimeEnding->object().setActive(false);
  playState(timeText, "Time Anim");
}

void Timeing::EndMission() {
  missionStarted = false;
  TimeEnding->object().setActive(false);
  playState(timeText, "New State");
  hide(timeText);
}

void Timeing::update() {
  if (!missionStarted) return;
  currntTime -= deltaTime();
  countdownText->setText(wholeSeconds(currntTime));
  // With the default 100 s, the warning comes on after about 90 s.
  if (currntTime <= 10.0f) TimeEnding->object().setActive(true);
  if (currntTime <= 0.0f) {
    setTimeScale(0.4f);
    show(MissionFailed);
    // Clears missionStarted, so the failure branch runs once per start, and switches off the
    // warning that was set just above.
    EndMission();
    hide(Canvas);
  }
}

void Timeing::reflect(ClassBuilder<Timeing>& b) {
  b.field("MissionFailed", &Timeing::MissionFailed)
      .field("Canvas", &Timeing::Canvas)
      .field("timeText", &Timeing::timeText)
      .field("TimeEnding", &Timeing::TimeEnding)
      .field("missionTime", &Timeing::missionTime)
      .state("currntTime", &Timeing::currntTime)
      .state("missionStarted", &Timeing::missionStarted);
  b.op("StartMission", &Timeing::StartMission).op("EndMission", &Timeing::EndMission);
}

}  // namespace game
