#include "engine/ui/UiRect.h"

#include <algorithm>

namespace eng {

UiRect::Box UiRect::place(float width, float height) const {
  // One scale for both axes keeps elements their shape on any screen; the smaller ratio keeps them inside.
  const float scale = std::min(width / kReferenceWidth, height / kReferenceHeight);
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
      .field("pivot", &UiRect::pivot);
}

}  // namespace eng
