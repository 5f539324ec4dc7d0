#pragma once
// A mission countdown: shows the time left, sounds a warning in the last 10 s and fails the mission
// at zero.
#include "engine/audio/AudioSource.h"
#include "engine/ui/Text.h"
#include "game/Script.h"

namespace game {

class Timeing : public Component {
 public:
  Ref<SceneObject> MissionFailed;
  Ref<SceneObject> Canvas;
  Ref<SceneObject> timeText;
  Ref<eng::AudioSource> TimeEnding;
  float missionTime = 100.0f;

  void StartMission();
  void EndMission();

  static void reflect(ClassBuilder<Timeing>& b);

 protected:
  void onStart() override;
  void update() override;

 private:
  float currntTime = 0.0f;
  Ref<eng::Text> countdownText;
  bool missionStarted = false;
};

}  // namespace game
