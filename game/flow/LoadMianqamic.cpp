#include "game/flow/LoadMianqamic.h"

#include <fmt/format.h>

#include "engine/ui/SceneLoader.h"
#include "game/flow/SaveKeys.h"

namespace game {

const char* LoadMianqamic::sceneFor(int code) {
  switch (code) {
    case 1: return "City";
    case 2:
    case 3: return "Startgame";
    case 4: return "Pub";
    default: return "";
  }
}

void LoadMianqamic::onStart() {
  const int code = store().getInt(keys::StartSave, number);
  const std::string scene = sceneFor(code);
  // An unknown code leaves the loading screen up, on purpose and without a word.
  if (scene.empty()) return;
  auto loader = Button->getComponent<eng::SceneLoader>();
  // The loader ignores names outside its list; without a word here the loading screen would stay up
  // with nothing to say why.
  if (!loader->knows(scene)) {
    debugLog().error(fmt::format("LoadMianqamic: route code {} opens \"{}\", which the loading-screen loader on \"{}\" "
                                 "does not list: the loading screen stays",
                                 code, scene, Button->path()),
                     &object());
    return;
  }
  loader->loadScene(scene);
}

void LoadMianqamic::reflect(ClassBuilder<LoadMianqamic>& b) {
  b.field("Button", &LoadMianqamic::Button).field("number", &LoadMianqamic::number);
}

}  // namespace game
