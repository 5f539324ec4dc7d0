#pragma once
// Day and night by delayed calls: day, 130 s, then dusk, 23 s, night, 150 s, day again, 240 s, dusk,
// and so on. Each step sets a light, the scene's ambient colour and this object's day or night
// material; armed objects get a light effect above them at night, and every day step takes one
// light effect away.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "game/Script.h"

namespace game {

class LightNightTimer1 : public Component {
 public:
  Ref<eng::Light> Light1;
  std::shared_ptr<eng::Material> Shenq;          // day material
  std::shared_ptr<eng::Material> theNewMaterial; // night material; without one the cycle ends at night
  eng::Color endcolor;                           // ambient at night
  eng::Color cerekcolor;                         // ambient at day
  bool NightColor = false;
  bool LuysVarvac = false;                       // place a light effect at the next night
  std::vector<std::shared_ptr<eng::Material>> mats;

  static void reflect(ClassBuilder<LightNightTimer1>& b);

 protected:
  void onStart() override;

 private:
  static constexpr const char* kLightEffect = "LightEffectGroup";

  void func5();  // dusk
  void func4();  // night
  void func6();  // day
  void swapMaterials(const std::shared_ptr<eng::Material>& material);

  std::string Luys;  // the light effect's template, when the data has it
};

}  // namespace game
