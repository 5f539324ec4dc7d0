#pragma once
// The main menu's intro. Menu: the menu camera shows the menu panel. Play pressed (t): the camera and
// door animate and the panel goes. t + 2 s: the screen fades. t + 3 s: the gameplay camera, the
// follow camera, the in-game panel and the waypoint HUD take over.
#include "engine/ui/MarkerHud.h"
#include "game/Script.h"

namespace game {

class StartAppBackPlugin : public Component {
 public:
  Ref<SceneObject> menuCanvas;
  Ref<SceneObject> Canvas;
  Ref<SceneObject> menu_cam;   // carries an animator
  Ref<SceneObject> main_cam;   // carries a camera and a follow camera
  Ref<SceneObject> Door;       // animator with "DoorAnim"
  Ref<SceneObject> Mtecucich;  // the screen-fade animator
  Ref<eng::MarkerHud> manager;

  void start();
  void CamAnim();  // bound to the menu's play control
  void Mtecum();
  void Miacum();

  static void reflect(ClassBuilder<StartAppBackPlugin>& b);

 protected:
  void onCreate() override;
  void onStart() override;
};

}  // namespace game
