/*
 * Carries out menu and in-game actions, each handler on its own: scene loads, time scale, ads,
 * panels and animator flags. Ad steps are skipped when no SaveSystem is alive, while a missing
 * application facility throws. LevelCheck.cpp restates by name which handlers load scenes or set
 * animator parameters, so changes to those must be made there too.
 */
#include "game/flow/But.h"

#include "engine/anim/Animator.h"
#include "engine/app/Application.h"
#include "engine/effects/ScreenEffects.h"
#include "game/ads/SaveSystem.h"

namespace game {

namespace {

eng::Application& application() {
  eng::Application* app = eng::Application::of(runtime());
  if (!app) throw eng::MissingReferenceError("no application facility");
  return *app;
}

}  // namespace

void But::onStart() { application().setTargetFrameRate(120); }

// The numbers here and in pilot are build list positions, so reordering that list changes what
// both open.
void But::startGame() { scenes().load(1); }

void But::pilot() { scenes().load(3); }

void But::rlod1() {
  eng::Scene* current = scenes().active();
  // The name to reload comes from the active scene, so the same handler works in any level but
  // needs one to be active.
  if (!current) throw eng::MissingReferenceError("no active scene to reload");
  scenes().loadAsync(current->name());
}

void But::MENU() {
  if (SaveSystem* ads = SaveSystem::instance.get()) ads->ShowInterstitialADS();
  // MENU, exitGame and Continue all set this same scale; a new value has to go into all three.
  setTimeScale(1.4f);
  scenes().load("Menu");
}

void But::exitGame() {
  setTimeScale(1.4f);
  if (SaveSystem* ads = SaveSystem::instance.get()) {
    ads->InterstitialDestroyADS();
    ads->BannerDestroyADS();
  }
  application().quit();
}

void But::Continue() {
  setTimeScale(1.4f);
  // Needs a Vignette on this component's own object.
  object().getComponent<eng::Vignette>()->setEnabled(false);
  hide(menuCanvas);
  show(Canvas);
}

// The four camera handlers work in pairs, one setting a flag and its partner clearing it, so a
// control needs both bound to return to its first state.
void But::CamButtonUp() { object().getComponent<eng::Animator>()->setBool("UpDown", true); }
void But::CamButtonUp2() { object().getComponent<eng::Animator>()->setBool("UpDown", false); }
void But::CamBrake() { object().getComponent<eng::Animator>()->setBool("Brake", true); }
void But::CamBrake2() { object().getComponent<eng::Animator>()->setBool("Brake", false); }

void But::RateUs() { application().openUrl(runtime().setting("/urls/store_page")); }

void But::Moregames() { application().openUrl(runtime().setting("/urls/collection_page")); }

void But::reflect(ClassBuilder<But>& b) {
  b.field("menuCanvas", &But::menuCanvas).field("Canvas", &But::Canvas);
  b.op("startGame", &But::startGame)
      .op("pilot", &But::pilot)
      .op("rlod1", &But::rlod1)
      .op("MENU", &But::MENU)
      .op("exitGame", &But::exitGame)
      .op("Continue", &But::Continue)
      .op("CamButtonUp", &But::CamButtonUp)
      .op("CamButtonUp2", &But::CamButtonUp2)
      .op("CamBrake", &But::CamBrake)
      .op("CamBrake2", &But::CamBrake2)
      .op("RateUs", &But::RateUs)
      .op("Moregames", &But::Moregames);
}

}  // namespace game
