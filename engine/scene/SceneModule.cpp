/*
 * Creates a runtime's scene manager and hands it over, at most once.
 */
#include "engine/scene/SceneModule.h"

#include <memory>

#include "engine/core/Runtime.h"
#include "engine/scene/SceneManager.h"

namespace eng {

void installScenes(Runtime& runtime) {
  if (runtime.hasScenes()) return;
  auto scenes = std::make_unique<SceneManager>(runtime);
  // Taken before the move, which leaves `scenes` null.
  SceneManager& manager = *scenes;
  runtime.setScenes(std::move(scenes), manager);
  if (!runtime.config().dataDir.empty()) manager.setDataDir(runtime.config().dataDir);
}

}  // namespace eng
