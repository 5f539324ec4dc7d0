#pragma once
// Fairground lights: flips the main and illumination textures of a material through a row of
// frames at a set speed.
#include <memory>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "game/Script.h"

namespace game {

class LightAnimator : public Component {
 public:
  float speed = 0.0f;  // frames per second
  std::shared_ptr<eng::Material> material;
  std::vector<std::shared_ptr<eng::Texture>> textures;

  static void reflect(ClassBuilder<LightAnimator>& b);

 protected:
  void onStart() override;
  void update() override;

 private:
  float frameTime = 0.0f;
};

}  // namespace game
