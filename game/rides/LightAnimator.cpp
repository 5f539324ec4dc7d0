/*
 * Time scaled by speed adds up in one running position, and its whole part, wrapped by the frame
 * count, picks the texture that both material slots get.
 */
#include "game/rides/LightAnimator.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace game {

void LightAnimator::onStart() {
  if (!material && !textures.empty())
    debugLog().error(fmt::format("LightAnimator on \"{}\": no material to animate", object().path()), &object());
}

void LightAnimator::update() {
  if (textures.empty() || !material) return;
  // With 4 textures, a position of 9.5 leaves 1.5 and shows index 1. A negative speed runs through
  // the frames in the same order, since the sign is dropped.
  frameTime += deltaTime() * speed;
  // The integer part of |frameTime| modulo the frame count, without a float-to-int overflow.
  const auto index = std::size_t(std::fmod(std::fabs(frameTime), float(textures.size())));
  const auto& frame = textures[std::min(index, textures.size() - 1)];
  material->setMainTexture(frame);
  material->setTexture("_Illum", frame);
}

void LightAnimator::reflect(ClassBuilder<LightAnimator>& b) {
  b.field("speed", &LightAnimator::speed)
      .field("material", &LightAnimator::material)
      .field("textures", &LightAnimator::textures)
      .state("frameTime", &LightAnimator::frameTime);
}

}  // namespace game
