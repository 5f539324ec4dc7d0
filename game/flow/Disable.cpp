/*
 * Chooses one of three groups of settings from the system memory in megabytes, with a separate
 * frame-rate step for the largest devices. The helpers look up cameras, the light and the traffic
 * controller by exact object name or tag, so renaming those objects in a scene breaks the lookup.
 */
#include "game/flow/Disable.h"

#include <string_view>

#include "engine/app/Application.h"
#include "engine/effects/ScreenEffects.h"
#include "engine/kits/Traffic.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"

namespace game {

namespace {

eng::Application& application() {
  eng::Application* app = eng::Application::of(runtime());
  if (!app) throw eng::MissingReferenceError("no application facility");
  return *app;
}

Ref<eng::Camera> cameraOf(std::string_view name) {
  Ref<SceneObject> o = find(name);
  return o->getComponent<eng::Camera>();
}

Ref<eng::Light> lightOf(std::string_view name) {
  Ref<SceneObject> o = find(name);
  return o->getComponent<eng::Light>();
}

// The tag must be spelled in scene data exactly as it is here.
Ref<eng::TrafficController> traffic() {
  Ref<SceneObject> o = findWithTag("AIContoller");
  return o->getComponent<eng::TrafficController>();
}

}  // namespace

void Disable::onStart() {
  eng::Application& app = application();
  const int memory = app.systemMemoryMb();
  // Independent of the tiers below: a device with 8000 MB gets this and the first tier. At 7500 or
  // less no target frame rate is set here.
  if (memory > 7500) app.setTargetFrameRate(120);

  // The bounds are exclusive: 3501 takes this tier, 3500 falls to the middle one and 1200 to the
  // lowest.
  if (memory > 3500) {
    // Shadows and the vintage filter stay as the scene set them.
    app.setResolution(1280, 600, true, 90);
    cameraOf("Main Camera")->setFarClipPlane(450);
    traffic()->maxPedestrians = 6;
    traffic()->maxVehicles = 6;
  } else if (memory > 1200) {
    app.setResolution(800, 480, true, 60);
    lightOf("Directional Light")->setShadows(eng::LightShadows::None);
    object().getComponent<eng::Camera>()->setFarClipPlane(350);
    traffic()->maxPedestrians = 3;
    traffic()->maxVehicles = 4;
    object().getComponent<eng::VintageFilter>()->setEnabled(false);
  } else {
    app.setResolution(800, 480, true, 30);
    object().getComponent<eng::VintageFilter>()->setEnabled(false);
    lightOf("Directional Light")->setShadows(eng::LightShadows::None);
    cameraOf("Main Camera")->setFarClipPlane(150);
    traffic()->maxPedestrians = 3;
    traffic()->maxVehicles = 3;
  }
}

}  // namespace game
