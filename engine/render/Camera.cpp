/*
 * Exposes the camera's settings to scene data, resolves how far each layer is drawn and finds the
 * main camera. Scene data fills the stored distance list directly, so its length is not fixed, and
 * the readers here check it before indexing.
 */
#include "engine/render/Camera.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/Runtime.h"

namespace eng {

void Camera::reflect(ClassBuilder<Camera>& b) {
  b.field("farClipPlane", &Camera::farClipPlane_);
  b.field("nearClipPlane", &Camera::nearClipPlane_);
  b.field("fieldOfView", &Camera::fieldOfView_);
  b.field("layerCullDistances", &Camera::layerCullDistances_);
}

std::array<float, Camera::kLayers> Camera::layerCullDistances() const {
  std::array<float, kLayers> out{};
  // Scene data may list fewer than 32; the rest read as 0.
  std::copy_n(layerCullDistances_.begin(), std::min(layerCullDistances_.size(), kLayers), out.begin());
  return out;
}

void Camera::setLayerCullDistances(const std::array<float, kLayers>& distances) {
  layerCullDistances_.assign(distances.begin(), distances.end());
}

void Camera::setLayerCullDistances(const std::vector<float>& distances) {
  if (distances.size() != kLayers) {
    runtime().log().warning(
        fmt::format("Camera on \"{}\": layer cull distances need {} entries, got {}", object().path(), kLayers,
                    distances.size()),
        &object());
    return;
  }
  layerCullDistances_ = distances;
}

float Camera::cullDistanceOf(int layer) const {
  // Both bounds matter: a list of 10 distances leaves layers 10 to 31 on the far clip plane.
  if (layer < 0 || std::size_t(layer) >= kLayers || std::size_t(layer) >= layerCullDistances_.size())
    return farClipPlane_;
  const float d = layerCullDistances_[std::size_t(layer)];
  // Negative distances fall back like 0. With the far plane at 1000, a stored 150 gives 150 and a
  // stored 0 gives 1000.
  return d > 0 ? d : farClipPlane_;
}

Ref<Camera> Camera::main() { return main(Runtime::current()); }

Ref<Camera> Camera::main(Runtime& runtime) {
  // A tagged object without a Camera is passed over and the search goes on.
  for (SceneObject* o : runtime.findAllWithTag("MainCamera"))
    if (auto cam = o->getComponent<Camera>()) return cam;
  return {};
}

}  // namespace eng
