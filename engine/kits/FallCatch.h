#pragma once
// Puts a walker or a car back where it last stood when it falls out of the world: past the edge of
// the ground the drawn land goes on to the horizon, but nothing under it holds them. Below `floor`
// (world height) it is placed where it last stood on something (a walker's own ground check, else a
// short ray down), turned as it was then, at rest. Scene data:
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
  bool standing() const;

  Vec3 lastGround_{0.0f};
  Quat lastTurn_ = identityQuat();
  bool known_ = false;  // a grounded place has been seen
};

}  // namespace eng
