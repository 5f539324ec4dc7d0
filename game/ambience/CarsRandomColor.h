#pragma once
// A fresh random paint each time a car is switched on, so that reused traffic cars look different.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "game/Script.h"

namespace game {

class CarsRandomColor : public Component {
 public:
  std::string materialName1;  // the slot content to repaint, as the renderer names it
  std::vector<std::shared_ptr<eng::Material>> selectedMaterials;
  std::vector<Ref<eng::Renderer>> currRenderers;

  static void reflect(ClassBuilder<CarsRandomColor>& b);

 protected:
  void onEnable() override;

 private:
  void SetRandomColor(const std::vector<Ref<eng::Renderer>>& renderers);
};

}  // namespace game
