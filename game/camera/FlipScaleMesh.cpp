#include "game/camera/FlipScaleMesh.h"

namespace game {

float FlipScaleMesh::GetDotProd() {
  // The main camera is looked up again only when the one in hand stops being it, so a switch of
  // cameras is followed without a search of the scene every frame.
  if (!m_Camera || !m_Camera->isActiveAndEnabled() || m_Camera->object().tag() != "MainCamera")
    m_Camera = eng::Camera::main(runtime());
  if (!m_Camera) return 0.0f;
  const Vec3 toCamera = m_Camera->object().position() - object().position();
  return glm::dot(object().forward(), toCamera);
}

void FlipScaleMesh::update() {
  const float v = GetDotProd();
  dotProd = v;
  if ((v > 0.0f && isScale) || (v < 0.0f && !isScale)) {
    const Vec3 s = object().localScale();
    object().setLocalScale({scaleX ? -s.x : s.x, s.y, -s.z});
    isScale = !isScale;
  }
}

void FlipScaleMesh::reflect(ClassBuilder<FlipScaleMesh>& b) {
  b.field("scaleX", &FlipScaleMesh::scaleX)
      .state("isScale", &FlipScaleMesh::isScale)
      .state("dotProd", &FlipScaleMesh::dotProd);
}

}  // namespace game
