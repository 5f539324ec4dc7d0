/*
 * Runs as a chain of delayed calls: onStart queues func5, func5 queues func4, func4 queues func6,
 * and func6 queues func5 again. A step that returns before its invoke therefore ends the chain,
 * and an extra call to one of these operations from outside starts a second chain beside the
 * first. LuysVarvac carries the decision to place a light effect from one day step to the next
 * night.
 */
#include "game/ambience/LightNightTimer1.h"

#include <fmt/format.h>

#include "engine/render/Renderer.h"

namespace game {

void LightNightTimer1::onStart() {
  // An empty name marks the template as absent; func4 tests it before placing an effect.
  Luys = scenes().hasTemplate(kLightEffect) ? kLightEffect : "";
  if (Luys.empty())
    debugLog().error(fmt::format("LightNightTimer1 on \"{}\": no template \"{}\"; nights place no light effect",
                                 object().path(), kLightEffect),
                     &object());
  // The first day sets only the material; the light keeps its scene values until the first dusk.
  swapMaterials(Shenq);
  invoke("func5", 130);
}

void LightNightTimer1::func5() {
  Light1->object().setEulerAngles({514.5f, -217.4f, 0.0f});
  Light1->setIntensity(0.67f);
  invoke("func4", 23);
}

void LightNightTimer1::func4() {
  Light1->setIntensity(0.15f);
  if (LuysVarvac && !Luys.empty())
    scenes().instantiateTemplate(Luys, object().position() + Vec3(0, 8.5f, 0), object().rotation(), &object());
  if (NightColor) eng::Lighting::setAmbient(runtime(), endcolor);
  // Cleared even when nothing was placed. Only the tag test in func6 sets it again, so an untagged
  // object armed by scene data gets a single effect.
  LuysVarvac = false;
  if (!theNewMaterial) return;
  swapMaterials(theNewMaterial);
  invoke("func6", 150);
}

void LightNightTimer1::func6() {
  eng::Lighting::setAmbient(runtime(), cerekcolor);
  Light1->setIntensity(1.3f);
  // The first copy found, whoever placed it: instances stepping in the same frame all pick this one.
  if (SceneObject* effect = find("LightEffectGroup(Clone)")) destroy(*effect, 1.0);
  // Arms the object for the coming night, since func4 cleared the flag.
  if (object().hasTag("udar")) LuysVarvac = true;
  swapMaterials(Shenq);
  invoke("func5", 240);
}

// Slots 0 and 1 take the material; further slots keep theirs.
void LightNightTimer1::swapMaterials(const std::shared_ptr<eng::Material>& material) {
  auto renderer = object().getComponent<eng::Renderer>();
  if (!renderer) return;
  // mats is a copy, so the renderer changes only when the whole list is handed back below.
  mats = renderer->materials();
  if (mats.empty()) return;  // nothing to swap on a renderer without slots
  mats[0] = material;
  if (mats.size() >= 2) mats[1] = material;
  renderer->setMaterials(mats);
}

void LightNightTimer1::reflect(ClassBuilder<LightNightTimer1>& b) {
  b.field("Light1", &LightNightTimer1::Light1)
      .field("Shenq", &LightNightTimer1::Shenq)
      .field("theNewMaterial", &LightNightTimer1::theNewMaterial)
      .field("endcolor", &LightNightTimer1::endcolor)
      .field("cerekcolor", &LightNightTimer1::cerekcolor)
      .field("NightColor", &LightNightTimer1::NightColor)
      .field("LuysVarvac", &LightNightTimer1::LuysVarvac)
      .field("mats", &LightNightTimer1::mats)
      .op("func4", &LightNightTimer1::func4)
      .op("func5", &LightNightTimer1::func5)
      .op("func6", &LightNightTimer1::func6);
}

}  // namespace game
