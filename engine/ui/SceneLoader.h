#pragma once
// The loading-screen scene loader: knows its own list of scenes, and loads one of them behind a
// loading screen, replacing the open scenes.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace eng {

struct AsyncOperation;

class SceneLoader final : public Component {
 public:
  std::vector<std::string> scenes;
  Ref<SceneObject> loadingScreen;

  // A name in `scenes` shows the loading screen and starts the load. Any other name does nothing
  // at all, without a log line: callers pass names that may not belong to this loader.
  void loadScene(std::string name);
  bool knows(const std::string& name) const;
  // 0 until a load starts, then up to 1 when the scene is in.
  float progress() const;
  bool isLoading() const;
  const std::string& loadingScene() const { return loading_; }

  static void reflect(ClassBuilder<SceneLoader>& b);

 private:
  std::shared_ptr<AsyncOperation> op_;
  std::string loading_;
};

}  // namespace eng
