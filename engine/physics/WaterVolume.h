#pragma once
// A body of water. The trigger colliders on its object mark where the water is; `surfaceHeight`
// is how far above the object's origin (world units, along world up) the surface lies. Characters
// that can swim notice it when they enter one of those triggers: below the surface they swim
// (see ThirdPersonController). The volume itself does nothing per frame.
#include <vector>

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

class Collider;

// The water triggers something is in, as its trigger callbacks report them.
class WaterContacts {
 public:
  // Triggers without a WaterVolume on their object are not water and are left out.
  void enter(Collider& other);
  void exit(Collider& other);
  void clear() { waters_.clear(); }
  // The highest surface of the water still on; false in none. Volumes switched off or gone since
  // they were entered no longer count.
  bool surface(float& surfaceY);

 private:
  struct Water {
    Ref<Collider> trigger;
    Ref<WaterVolume> volume;
  };
  std::vector<Water> waters_;
};

}  // namespace eng
