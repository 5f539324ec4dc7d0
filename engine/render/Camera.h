#pragma once
#include <array>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace eng {

class Runtime;

// A view into the scene. Scene data: "farClipPlane" (1000), "nearClipPlane" (0.3), "fieldOfView"
// (vertical, degrees, 60), "layerCullDistances" (32 distances, one per layer; 0 means "use the far
// clip plane").
class Camera : public Component {
 public:
  static constexpr std::size_t kLayers = 32;

  float farClipPlane() const { return farClipPlane_; }
  void setFarClipPlane(float d) { farClipPlane_ = d; }
  float nearClipPlane() const { return nearClipPlane_; }
  void setNearClipPlane(float d) { nearClipPlane_ = d; }
  float fieldOfView() const { return fieldOfView_; }
  void setFieldOfView(float degrees) { fieldOfView_ = degrees; }

  // Always 32 entries.
  std::array<float, kLayers> layerCullDistances() const;
  void setLayerCullDistances(const std::array<float, kLayers>& distances);
  // Anything but 32 entries logs a warning and changes nothing.
  void setLayerCullDistances(const std::vector<float>& distances);
  // The distance beyond which objects of `layer` are not drawn: its cull distance, or the far clip
  // plane where that is 0 (or the layer is out of range).
  float cullDistanceOf(int layer) const;

  // The camera on the first active object tagged "MainCamera" that carries one; empty when none.
  static Ref<Camera> main();
  static Ref<Camera> main(Runtime& runtime);

  static void reflect(ClassBuilder<Camera>& b);

 private:
  float farClipPlane_ = 1000.0f;
  float nearClipPlane_ = 0.3f;
  float fieldOfView_ = 60.0f;
  std::vector<float> layerCullDistances_ = std::vector<float>(kLayers, 0.0f);
};

}  // namespace eng
