#pragma once
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Types.h"

namespace eng {

class Runtime;

enum class LightType { Directional = 0, Point = 1, Spot = 2 };
enum class LightShadows { None = 0, Hard = 1, Soft = 2 };
constexpr int enumCount(LightType) { return 3; }
constexpr int enumCount(LightShadows) { return 3; }

// A light source. Scene data: "lightType" (0 directional, 1 point, 2 spot), "intensity" (1), "color"
// (white), "range" (10, point and spot lights), "shadows" (0 none, 1 hard, 2 soft).
class Light : public Component {
 public:
  LightType type() const { return type_; }
  void setType(LightType t) { type_ = t; }
  float intensity() const { return intensity_; }
  void setIntensity(float v) { intensity_ = v; }
  Color color() const { return color_; }
  void setColor(Color c) { color_ = c; }
  float range() const { return range_; }
  void setRange(float r) { range_ = r; }
  LightShadows shadows() const { return shadows_; }
  void setShadows(LightShadows s) { shadows_ = s; }

  static void reflect(ClassBuilder<Light>& b);

 private:
  LightType type_ = LightType::Directional;
  float intensity_ = 1.0f;
  Color color_{};
  float range_ = 10.0f;
  LightShadows shadows_ = LightShadows::None;
};

// The ambient light colour of the active scene (Scene::ambientLight; scene data sets it under
// "settings": {"ambient": [r, g, b]}).
struct Lighting {
  // The default colour when no scene is loaded.
  static Color ambient(Runtime& runtime);
  // Does nothing when no scene is loaded.
  static void setAmbient(Runtime& runtime, Color color);
};

}  // namespace eng
