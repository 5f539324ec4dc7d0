#pragma once
// Puts a walker or a car back where it last stood when it falls out of the world: past the edge of
// the ground the drawn land goes on to the horizon, but nothing under it holds them. Below `floor`
// (world height) it is placed where it last stood on something (a walker's own ground check, else a
// short ray down), turned as it was then, at rest. A car (anything that is not a walker: walkers
// swim) driven into water comes back the same way once its middle has been under the surface for
// `sinkSeconds`; the bottom of a lake is never a place it stood. Scene data:
//   {"type": "FallCatch", "floor": -40, "sinkSeconds": 2}
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Reflection.h"
#include "engine/math/Types.h"
#include "engine/physics/WaterVolume.h"

namespace eng {

class ThirdPersonController;
class Rigidbody;

class FallCatch final : public Component {
 public:
  float floor = -50.0f;
  float sinkSeconds = 2.0f;

  static void reflect(ClassBuilder<FallCatch>& b);

 protected:
  void onStart() override;
  void fixedUpdate() override;
  void onTriggerEnter(Collider& other) override { waters_.enter(other); }
  void onTriggerExit(Collider& other) override { waters_.exit(other); }

 private:
  bool standing() const;
  void putBack();

  Ref<ThirdPersonController> walker_;
  Ref<Rigidbody> body_;
  WaterContacts waters_;
  Vec3 lastGround_{0.0f};
  Quat lastTurn_ = identityQuat();
  float underFor_ = 0.0f;
  bool known_ = false;  // a grounded place has been seen
};

}  // namespace eng
