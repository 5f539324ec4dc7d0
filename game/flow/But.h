#pragma once
// Handlers of the menu and in-game controls: start, reload, back to the menu, quit, continue, the
// store pages and the camera animation switches. Scene data binds controls to these operations.
#include "game/Script.h"

namespace game {

class But : public Component {
 public:
  Ref<SceneObject> menuCanvas;  // the menu panel
  Ref<SceneObject> Canvas;      // the in-game panel

  void startGame();
  void pilot();
  void rlod1();
  void MENU();
  void exitGame();
  void Continue();
  void CamButtonUp();
  void CamButtonUp2();
  void CamBrake();
  void CamBrake2();
  void RateUs();
  void Moregames();

  static void reflect(ClassBuilder<But>& b);

 protected:
  void onStart() override;
};

}  // namespace game
