#pragma once
// A plain coloured panel: with a clear colour it shows nothing, opaque it covers its canvas (the
// screen fades animate its colour's alpha). Nothing is drawn here: the window client reads it.
// Scene data: "color" ([r, g, b] or [r, g, b, a]); "shape": "box" (the default) or "coin", a round
// disc with a rim and an inner ring, so a gold one beside the money reads as a coin.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Types.h"

namespace eng {

class Image final : public Component {
 public:
  Color color;
  std::string shape = "box";

  bool coin() const { return shape == "coin"; }

  static void reflect(ClassBuilder<Image>& b);

 private:
  void checkShape(std::vector<std::string>& problems) const;
};

}  // namespace eng
