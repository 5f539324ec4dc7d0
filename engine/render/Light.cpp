/*
 * Registers the light's scene data fields, and reads or changes the ambient colour, which is kept
 * in the active scene rather than in a light.
 */
#include "engine/render/Light.h"

#include "engine/core/Runtime.h"

namespace eng {

void Light::reflect(ClassBuilder<Light>& b) {
  b.field("lightType", &Light::type_);
  b.field("intensity", &Light::intensity_);
  b.field("color", &Light::color_);
  b.field("range", &Light::range_);
  b.field("shadows", &Light::shadows_);
}

Color Lighting::ambient(Runtime& runtime) {
  if (Scene* s = runtime.activeScene()) return s->ambientLight;
  // A default-made Scene supplies the fallback, so the default colour is defined in one place.
  return Scene{}.ambientLight;
}

void Lighting::setAmbient(Runtime& runtime, Color color) {
  Scene* s = runtime.activeScene();
  // Setting the colour already in place stops here, so the trace records changes only.
  if (!s || s->ambientLight == color) return;
  s->ambientLight = color;
  if (runtime.trace().active()) runtime.trace().emit("ambient light set",
                       {{"scene", s->name()}, {"color", TraceFields::array({color.r, color.g, color.b, color.a})}});
}

}  // namespace eng
