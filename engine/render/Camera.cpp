/*
 * Chooses the camera to look through, builds its world-to-clip matrix and tells whether a point
 * would be seen by it. The visibility test applies a distance limit first and then the same
 * matrix, so it repeats the matrix's clamping of the clip planes; change both together.
 */
#include "engine/render/Camera.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

namespace eng {

void Camera::reflect(ClassBuilder<Camera>& b) {
  b.field("farClipPlane", &Camera::farClipPlane_);
  b.field("nearClipPlane", &Camera::nearClipPlane_);
  b.field("fieldOfView", &Camera::fieldOfView_);
  b.field("depth", &Camera::depth_);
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
  // Scene data can give a list shorter than kLayers, so the real size is tested too: with 8
  // entries, layer 10 gets the far clip plane.
  if (layer < 0 || std::size_t(layer) >= kLayers || std::size_t(layer) >= layerCullDistances_.size())
    return farClipPlane_;
  const float d = layerCullDistances_[std::size_t(layer)];
  return d > 0 ? d : farClipPlane_;
}

Ref<Camera> Camera::main() { return main(Runtime::current()); }

Ref<Camera> Camera::main(Runtime& runtime) {
  for (SceneObject* o : runtime.findAllWithTag("MainCamera"))
    if (auto cam = o->getComponent<Camera>()) return cam;
  return {};
}

Camera* Camera::active(Runtime& runtime) {
  Camera* best = nullptr;
  bool bestIsMain = false;
  for (Camera* c : runtime.componentsOf<Camera>()) {
    if (!c->enabled()) continue;
    const bool isMain = c->object().hasTag("MainCamera");
    // The strict comparison keeps the first of equal cameras. The tie clause lets an untagged
    // camera replace a tagged one but not the reverse, so a cutscene camera at depth 0 beats a
    // main camera at depth 0 in either order.
    if (!best || c->depth_ > best->depth_ || (c->depth_ == best->depth_ && bestIsMain && !isMain)) {
      best = c;
      bestIsMain = isMain;
    }
  }
  return best;
}

Mat4 Camera::viewProjection(float aspect) const {
  const SceneObject& o = object();
  const float nearClip = std::max(0.01f, nearClipPlane_);
  // Keeps the two planes apart, since the projection divides by their difference: near 5 with far
  // 3 becomes 5 to 6.
  const float farClip = std::max(nearClip + 1.0f, farClipPlane_);
  const float fov = std::clamp(fieldOfView_, 1.0f, 179.0f);
  const Vec3 eye = o.position();
  return glm::perspectiveLH_NO(glm::radians(fov), aspect > 0.0f ? aspect : 1.0f, nearClip, farClip) *
         glm::lookAtLH(eye, eye + o.forward(), o.up());
}

bool Camera::sees(Vec3 world, float aspect, int layer, std::string* why) const {
  auto no = [&](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  const float distance = glm::distance(world, object().position());
  // Depth along the view axis cannot exceed the straight distance, so a point within this limit
  // needs no test against ndc.z > 1 below.
  const float limit = std::min(cullDistanceOf(layer), std::max(farClipPlane_, std::max(0.01f, nearClipPlane_) + 1.0f));
  if (distance > limit) return no(fmt::format("{:.1f} m away, beyond the camera's {:.1f} m", distance, limit));
  const Vec4 clip = viewProjection(aspect) * Vec4(world, 1.0f);
  // Has to come before the division: a negative w would mirror a point behind the eye into the
  // view, and zero cannot be divided by.
  if (clip.w <= 0.0f) return no("behind the camera");
  const Vec3 ndc = Vec3(clip) / clip.w;
  if (ndc.z < -1.0f) return no("nearer than the near clip plane");
  std::string side;
  if (ndc.x < -1.0f) side = "left of";
  else if (ndc.x > 1.0f) side = "right of";
  if (ndc.y < -1.0f) side += side.empty() ? "below" : " and below";
  else if (ndc.y > 1.0f) side += side.empty() ? "above" : " and above";
  if (!side.empty()) return no(fmt::format("{} the view (at {:.2f}, {:.2f} of -1..1)", side, ndc.x, ndc.y));
  return true;
}

}  // namespace eng
