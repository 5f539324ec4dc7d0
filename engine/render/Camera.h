#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Types.h"

namespace eng {

class Runtime;

// A view into the scene. Scene data: "farClipPlane" (1000), "nearClipPlane" (0.3), "fieldOfView"
// (vertical, degrees, 60), "layerCullDistances" (32 distances, one per layer; 0 means "use the far
// clip plane"), "depth" (0: of the cameras that are on, the deepest covers the screen).
class Camera : public Component {
 public:
  static constexpr std::size_t kLayers = 32;

  float farClipPlane() const { return farClipPlane_; }
  void setFarClipPlane(float d) { farClipPlane_ = d; }
  float nearClipPlane() const { return nearClipPlane_; }
  void setNearClipPlane(float d) { nearClipPlane_ = d; }
  float fieldOfView() const { return fieldOfView_; }
  void setFieldOfView(float degrees) { fieldOfView_ = degrees; }
  float depth() const { return depth_; }
  void setDepth(float d) { depth_ = d; }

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

  // The camera the picture is drawn with: of the cameras that are on (switched on, on an active
  // object), the one with the greatest depth. On a tie a camera of a shot (one not tagged
  // "MainCamera": a cutscene's, a vehicle's) covers the main camera, as it was switched on to be
  // looked through; then the first in scene order. Null when no camera is on.
  static Camera* active(Runtime& runtime);

  // World to clip space for a picture of that aspect (width / height), left-handed, depth -1..1.
  Mat4 viewProjection(float aspect) const;
  // Whether `world` is drawn: inside the view, in front of the near plane, within the far clip and
  // the cull distance of `layer`. Otherwise false, with `why` saying where it is.
  bool sees(Vec3 world, float aspect, int layer, std::string* why = nullptr) const;

  static void reflect(ClassBuilder<Camera>& b);

 private:
  float farClipPlane_ = 1000.0f;
  float nearClipPlane_ = 0.3f;
  float fieldOfView_ = 60.0f;
  float depth_ = 0.0f;
  std::vector<float> layerCullDistances_ = std::vector<float>(kLayers, 0.0f);
};

}  // namespace eng
