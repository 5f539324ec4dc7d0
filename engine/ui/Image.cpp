/*
 * Registers the panel's colour as its one reflected scene-data field.
 */
#include "engine/ui/Image.h"

namespace eng {

void Image::reflect(ClassBuilder<Image>& b) { b.field("color", &Image::color); }

}  // namespace eng
