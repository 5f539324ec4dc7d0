/*
 * Turns an element's anchor, offset, size and pivot into a pixel box and registers those fields by
 * name for reflection.
 */
#include "engine/ui/UiRect.h"

#include <algorithm>

namespace eng {

float UiRect::scaleFor(float width, float height) {
  // The smaller ratio keeps elements inside on any aspect.
  return std::min(width / kReferenceWidth, height / kReferenceHeight);
}

// On 1920 x 1080 the scale is 1.5, so the default 200 x 60 element becomes 300 x 90 at x = 960 -
// 150 = 810, y = 495.
UiRect::Box UiRect::place(float width, float height) const {
  const float scale = scaleFor(width, height);
  const float w = size.x * scale;
  const float h = size.y * scale;
  const float x = anchor.x * width + offset.x * scale - pivot.x * w;
  const float y = anchor.y * height + offset.y * scale - pivot.y * h;
  return {x, y, w, h};
}

void UiRect::reflect(ClassBuilder<UiRect>& b) {
  b.field("anchor", &UiRect::anchor)
      .field("offset", &UiRect::offset)
      .field("size", &UiRect::size)
      .field("pivot", &UiRect::pivot)
      .field("fontSize", &UiRect::fontSize)
      .field("modal", &UiRect::modal);
}

}  // namespace eng
