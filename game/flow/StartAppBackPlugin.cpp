/*
 * Runs the change from menu to gameplay as a chain of delayed calls. onCreate schedules start(),
 * which gives the view to the menu camera; CamAnim later schedules Mtecum, and that schedules
 * Miacum, which hands the view back. The names passed to invoke are the ones reflect registers as
 * ops, so a renamed step must change in both places.
 */
#include "game/flow/StartAppBackPlugin.h"

#include "engine/anim/Animator.h"
#include "engine/kits/FollowCamera.h"
#include "engine/render/Camera.h"

namespace game {

// start() is a timed step, distinct from the onStart hook, which sets up the panels.
void StartAppBackPlugin::onCreate() { invoke("start", 0.1); }

void StartAppBackPlugin::onStart() {
  show(menuCanvas);
  hide(Canvas);
}

void StartAppBackPlugin::start() {
  show(menu_cam);
  main_cam->getComponent<eng::Camera>()->setEnabled(false);
}

void StartAppBackPlugin::CamAnim() {
  menu_cam->getComponent<eng::Animator>()->play("MainMenuAnim");
  Door->getComponent<eng::Animator>()->play("DoorAnim");
  hide(menuCanvas);
  invoke("Mtecum", 2.0);
}

void StartAppBackPlugin::Mtecum() {
  Mtecucich->getComponent<eng::Animator>()->play("Mtecucich 0");
  invoke("Miacum", 1.0);
}

// Reverses start(): the main camera is enabled again before the menu camera's object is hidden.
void StartAppBackPlugin::Miacum() {
  show(Canvas);
  main_cam->getComponent<eng::Camera>()->setEnabled(true);
  main_cam->getComponent<eng::FollowCamera>()->setEnabled(true);
  hide(menu_cam);
  manager->object().setActive(true);
}

void StartAppBackPlugin::reflect(ClassBuilder<StartAppBackPlugin>& b) {
  b.field("menuCanvas", &StartAppBackPlugin::menuCanvas)
      .field("Canvas", &StartAppBackPlugin::Canvas)
      .field("menu_cam", &StartAppBackPlugin::menu_cam)
      .field("main_cam", &StartAppBackPlugin::main_cam)
      .field("Door", &StartAppBackPlugin::Door)
      .field("Mtecucich", &StartAppBackPlugin::Mtecucich)
      .field("manager", &StartAppBackPlugin::manager);
  b.op("start", &StartAppBackPlugin::start)
      .op("CamAnim", &StartAppBackPlugin::CamAnim)
      .op("Mtecum", &StartAppBackPlugin::Mtecum)
      .op("Miacum", &StartAppBackPlugin::Miacum);
}

}  // namespace game
