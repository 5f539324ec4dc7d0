#include "game/flow/LoadMianqamic.h"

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
  Button->getComponent<eng::SceneLoader>()->loadScene(scene);
}

void LoadMianqamic::reflect(ClassBuilder<LoadMianqamic>& b) {
  b.field("Button", &LoadMianqamic::Button).field("number", &LoadMianqamic::number);
}

}  // namespace game
