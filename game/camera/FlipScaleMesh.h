#pragma once
// A one-sided mesh that mirrors itself through its front plane so it keeps showing its front to the
// camera: mirrored while the camera is behind it, unmirrored while the camera is in front.
#include "engine/render/Camera.h"
#include "game/Script.h"

namespace game {

class FlipScaleMesh : public Component {
 public:
  bool scaleX = false;  // also mirror the width axis

  // The object's forward direction dotted with the way to the main camera: positive in front.
  float GetDotProd();

  static void reflect(ClassBuilder<FlipScaleMesh>& b);

 protected:
  void update() override;

 private:
  bool isScale = false;  // currently mirrored
  float dotProd = 0.0f;  // last facing value
  Ref<eng::Camera> m_Camera;
};

}  // namespace game
