#pragma once
// Plays a highlight on every scene start until the player has acknowledged it once.
#include <string>

#include "game/Script.h"
#include "game/flow/SaveKeys.h"

namespace game {

class MyAd : public Component {
 public:
  Ref<SceneObject> MyAdsTrue;  // its animator is off in scene data; switching it on plays the highlight

  // Bound in scene data to a control or an animation event.
  void ad();

  static void reflect(eng::ClassBuilder<MyAd>& b);

 protected:
  void onStart() override;

 private:
  std::string StartAd;  // "CityStartt" as read when the scene started
};

}  // namespace game
