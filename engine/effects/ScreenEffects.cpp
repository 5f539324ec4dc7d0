/*
 * Registers each effect's private settings with the class builder under their scene-data names,
 * reaching the fields through member pointers, not the setters.
 */
#include "engine/effects/ScreenEffects.h"

namespace eng {

void VintageFilter::reflect(ClassBuilder<VintageFilter>& b) {
  b.field("intensity", &VintageFilter::intensity_);
  b.field("tint", &VintageFilter::tint_);
  b.field("grain", &VintageFilter::grain_);
}

void Vignette::reflect(ClassBuilder<Vignette>& b) {
  b.field("intensity", &Vignette::intensity_);
  b.field("smoothness", &Vignette::smoothness_);
  b.field("color", &Vignette::color_);
}

}  // namespace eng
