#pragma once
// Full-screen post-processing effects of a camera's object. The enabled flag switches each one on
// and off; the window client applies those that are on, with these settings.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Types.h"

namespace eng {

class ScreenEffect : public Component {
 public:
  // On, and on a shown object.
  bool applied() const { return isActiveAndEnabled(); }
};

// An old-film colour grade. Scene data: "intensity" (0..1, 1), "tint" (sepia), "grain" (0..1, 0.2).
class VintageFilter : public ScreenEffect {
 public:
  float intensity() const { return intensity_; }
  void setIntensity(float v) { intensity_ = v; }
  Color tint() const { return tint_; }
  void setTint(Color c) { tint_ = c; }
  float grain() const { return grain_; }
  void setGrain(float v) { grain_ = v; }

  static void reflect(ClassBuilder<VintageFilter>& b);

 private:
  float intensity_ = 1.0f;
  Color tint_{0.44f, 0.26f, 0.08f, 1.0f};
  float grain_ = 0.2f;
};

// Darkened screen edges. Scene data: "intensity" (0..1, 0.45), "smoothness" (0..1, 0.2), "color"
// (black).
class Vignette : public ScreenEffect {
 public:
  float intensity() const { return intensity_; }
  void setIntensity(float v) { intensity_ = v; }
  float smoothness() const { return smoothness_; }
  void setSmoothness(float v) { smoothness_ = v; }
  Color color() const { return color_; }
  void setColor(Color c) { color_ = c; }

  static void reflect(ClassBuilder<Vignette>& b);

 private:
  float intensity_ = 0.45f;
  float smoothness_ = 0.2f;
  Color color_{0.0f, 0.0f, 0.0f, 1.0f};
};

}  // namespace eng
