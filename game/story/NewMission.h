#pragma once
// The city's chain of errands around Diana: meet her, collect three items and bring them home, the
// pizza delivery, the sport scenes and the race against the countdown. One class serves every
// numbered volume of the chain; each instance carries its own trigger number `tiv` and references,
// applies its step when a tagged collider enters or leaves, and at scene start resumes the chain
// from the saved progress.
#include <string>
#include <vector>

#include "game/Script.h"

namespace eng {
class AudioSource;
class MarkerHud;
}  // namespace eng

namespace game {

class Timeing;

class NewMission : public Component {
 public:
  Ref<eng::MarkerHud> manager;
  Ref<SceneObject> grvacq;
  Ref<SceneObject> grvacq2;
  Ref<SceneObject> arrow;
  int tiv = 0;
  std::vector<Ref<SceneObject>> Voxchar;
  std::vector<Ref<SceneObject>> car;
  Ref<eng::AudioSource> PointSound;
  Ref<Timeing> Time;
  bool MartuTexadirqBul = false;

  static std::string opshisave;

  void target1();
  void LoadHome();
  void Mission2();
  void Mission2Time();
  void MissionPizz();
  void Mission3_Sport_True();
  void Mission3_Sport_False();
  void Mission3_Sport2_True();
  void Mission3_Sport2_False();
  void MissionFailed();

  // Forgets the class-wide progress string, as at process start. Tests call it between runtimes.
  static void resetClassState();

  static void reflect(ClassBuilder<NewMission>& b);

 protected:
  void onStart() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

 private:
  void restore();
  void placeItemsAtHome();
  void showItemsAtHome();
  static void hold(const Ref<SceneObject>& item, const Ref<SceneObject>& holder, Vec3 localPosition,
                   Vec3 localEuler);
  // Checked entries of the lists: an index the list does not reach is an error naming it.
  Ref<SceneObject>& voxchar(int index);
  Ref<SceneObject>& raceProp(int index);
  // Scene-data problems found at load: the highest Voxchar and car index this instance's steps use.
  void checkIndices(std::vector<std::string>& problems) const;

  Ref<SceneObject> ArrowCucadrich;  // the race-route arrow's copy, once made
  bool arrowTemplate = false;       // the "ArrowCucadrich" template was found at start-up
  Ref<SceneObject> Girl;
  bool state = false;  // this instance has asked for its interstitial
};

}  // namespace game
