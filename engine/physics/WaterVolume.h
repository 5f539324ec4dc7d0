#pragma once
// A body of water. The trigger colliders on its object mark where the water is; `surfaceHeight`
// is how far above the object's origin (world units, along world up) the surface lies. Characters
// that can swim notice it when they enter one of those triggers: below the surface they swim
// (see ThirdPersonController). The volume itself does nothing per frame.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace eng {

class WaterVolume : public Component {
 public:
  float surfaceHeight = 0.0f;

  // World height of the surface.
  float surfaceY() const;

  static void reflect(ClassBuilder<WaterVolume>& b);
};

}  // namespace eng
