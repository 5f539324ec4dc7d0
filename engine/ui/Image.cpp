/*
 * Registers the image's two fields and reports a shape other than box or coin as a data problem.
 */
#include "engine/ui/Image.h"

namespace eng {

void Image::checkShape(std::vector<std::string>& problems) const {
  if (shape != "box" && shape != "coin") problems.push_back("Image's \"shape\" is \"" + shape + "\" (\"box\" or \"coin\")");
}

void Image::reflect(ClassBuilder<Image>& b) {
  b.field("color", &Image::color).field("shape", &Image::shape);
  b.check(&Image::checkShape);
}

}  // namespace eng
