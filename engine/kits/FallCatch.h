#pragma once
// Puts a walking character back where it last stood when it falls out of the world: past the edge
// of the ground the drawn land goes on to the horizon, but nothing under it holds him. Below `floor`
// (world height) it is placed at its last grounded position, at rest. Scene data:
//   {"type": "FallCatch", "floor": -40}
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Types.h"

namespace eng {

class FallCatch final : public Component {
 public:
  float floor = -50.0f;

  static void reflect(ClassBuilder<FallCatch>& b);

 protected:
  void onStart() override;
  void fixedUpdate() override;

 private:
  Vec3 lastGround_{0.0f};
  bool known_ = false;  // a grounded place has been seen
};

}  // namespace eng
