/*
 * Starts a scene load by name and keeps the returned operation, which progress and isLoading read.
 * A name outside the list ends at knows, before the loading screen is touched. A finished
 * operation is kept, so progress still reports it until another load replaces it.
 */
#include "engine/ui/SceneLoader.h"

#include <algorithm>

#include "engine/core/Runtime.h"
#include "engine/scene/SceneManager.h"

namespace eng {

bool SceneLoader::knows(const std::string& name) const {
  return std::find(scenes.begin(), scenes.end(), name) != scenes.end();
}

void SceneLoader::loadScene(std::string name) {
  if (!knows(name)) return;
  SceneObject* screen = loadingScreen.get();
  if (screen) screen->setActive(true);
  if (runtime().trace().active()) runtime().trace().emit("scene loader started", {{"object", object().path()}, {"scene", name}});
  auto op = runtime().scenes().loadAsync(name);
  if (!op) {
    // The scene manager refused the name and said why; a loading screen left up would never go.
    if (screen) screen->setActive(false);
    return;
  }
  // Set only once a load is accepted, so a refused name leaves the former operation and name.
  op_ = std::move(op);
  loading_ = std::move(name);
}

float SceneLoader::progress() const { return op_ ? op_->progress : 0.0f; }

bool SceneLoader::isLoading() const { return op_ && !op_->isDone; }

void SceneLoader::reflect(ClassBuilder<SceneLoader>& b) {
  b.field("scenes", &SceneLoader::scenes).field("loadingScreen", &SceneLoader::loadingScreen);
  b.op("loadScene", &SceneLoader::loadScene);
}

}  // namespace eng
