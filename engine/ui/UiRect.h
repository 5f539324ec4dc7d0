#pragma once
// Where a panel element sits on screen. The viewer lays canvases out on a 1280 x 720 reference
// screen scaled to the window: `anchor` is a point of the screen (0..1, from the top left), `offset`
// moves the element from there in reference pixels, `size` is its width and height in reference
// pixels and `pivot` the point of the element (0..1) that sits on the anchor. Elements without one
// are stacked by the viewer in hierarchy order.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Types.h"

namespace eng {

class UiRect final : public Component {
 public:
  static constexpr float kReferenceWidth = 1280.0f;
  static constexpr float kReferenceHeight = 720.0f;

  Vec2 anchor{0.5f, 0.5f};
  Vec2 offset{0.0f, 0.0f};
  Vec2 size{200.0f, 60.0f};
  Vec2 pivot{0.5f, 0.5f};

  // The element's top-left corner and size in pixels of a screen of `width` x `height`.
  struct Box {
    float x, y, w, h;
  };
  Box place(float width, float height) const;

  static void reflect(ClassBuilder<UiRect>& b);
};

}  // namespace eng
