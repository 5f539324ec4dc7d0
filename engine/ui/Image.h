#pragma once
// A plain coloured panel: with a clear colour it shows nothing, opaque it covers its canvas (the
// screen fades animate its colour's alpha). Nothing is drawn here: the window client reads it.
// Scene data: "color" ([r, g, b] or [r, g, b, a]).
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Types.h"

namespace eng {

class Image final : public Component {
 public:
  Color color;

  static void reflect(ClassBuilder<Image>& b);
};

}  // namespace eng
