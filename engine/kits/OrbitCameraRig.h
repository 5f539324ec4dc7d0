#pragma once
// An orbit camera: it circles its target at `distance`, looking at a pivot `height` above it. Each
// frame it turns by `xAxisValue` x `xSpeed` degrees about the vertical (scripts write xAxisValue; with
// `xAxisName` set the rig reads it itself through the axis hook) and pitches by the `yAxisName` axis
// ("Mouse Y") x `ySpeed` through the axis hook (see setAxisHook in engine/input/Input.h), within
// minPitch..maxPitch. Turns apply in update, so a value written after the updates of one frame
// moves the camera in the next; the placement follows the target after the updates, unless a follow
// camera drives the rig (then it asks for the placement when the rig's view is the one it wants).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Types.h"

namespace eng {

class OrbitCameraRig : public Component {
 public:
  Ref<SceneObject> target;
  float distance = 5.0f;
  float height = 1.5f;
  float xAxisValue = 0.0f;
  std::string xAxisName;             // empty: xAxisValue is driven by scripts
  std::string yAxisName = "Mouse Y";
  float xSpeed = 1.0f;
  float ySpeed = 1.0f;
  float pitch = 15.0f;               // degrees, positive looks down
  float minPitch = -20.0f;
  float maxPitch = 60.0f;

  float yaw() const { return yaw_; }
  void setYaw(float degrees) { yaw_ = degrees; }
  // Started: it has its first yaw and places the camera.
  bool ready() const { return ready_; }

  // The camera circles the target as the turns so far say.
  void place();
  // A follow camera places the view through place() from now on; the rig no longer does by itself.
  void setDriven(bool driven) { driven_ = driven; }

  // Where a camera looking at `pivot` from `wanted` can stand: `wanted`, or nearer the pivot in front
  // of the first solid collider in between (a wall, a building), so the view never shows the inside
  // of one. `ignore` (the target, and what it carries) and bodies that move never block.
  static Vec3 clearOfWalls(Runtime& runtime, Vec3 pivot, Vec3 wanted, const SceneObject* ignore);

  static void reflect(ClassBuilder<OrbitCameraRig>& b);

 protected:
  void onStart() override;
  void update() override;
  void lateUpdate() override;

 private:
  float yaw_ = 0.0f;
  bool ready_ = false;
  bool driven_ = false;
};

}  // namespace eng
