#include "game/flow/ExampleClass.h"

#include <array>

#include "engine/render/Camera.h"

namespace game {

void ExampleClass::onStart() {
  std::array<float, 32> distances{};  // 0: the camera's far clip distance
  distances[10] = 15;
  object().getComponent<eng::Camera>()->setLayerCullDistances(distances);
}

}  // namespace game
