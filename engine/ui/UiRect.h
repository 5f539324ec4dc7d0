#pragma once
// Where a panel element sits on screen. Canvases are laid out on a 1280 x 720 reference screen
// scaled to the window: `anchor` is a point of the screen (0..1, from the top left), `offset` moves
// the element from there in reference pixels, `size` is its width and height in reference pixels
// and `pivot` the point of the element (0..1) that sits on the anchor; a text's pivot also aligns it
// in its box (0 left, 0.5 centred, 1 right). `fontSize` is a text's height in reference pixels (0:
// from the box's height). A `modal` element takes every press while it is shown: controls drawn
// under it are seen but cannot be pressed. Elements without one are stacked by the layout in a
// column down the left side (for small fixtures; shipped data places everything).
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
  float fontSize = 0.0f;
  bool modal = false;

  // The element's top-left corner and size in pixels of a screen of `width` x `height`.
  struct Box {
    float x, y, w, h;
  };
  Box place(float width, float height) const;
  // Reference pixels to screen pixels: one scale for both axes keeps elements their shape.
  static float scaleFor(float width, float height);

  static void reflect(ClassBuilder<UiRect>& b);
};

}  // namespace eng
