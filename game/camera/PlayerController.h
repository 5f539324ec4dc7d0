#pragma once
// A first-person body on a character controller: walks, runs, jumps and crouches under gravity, or
// flies without it; the body turns with "Mouse X" and its child camera pitches with "Mouse Y" within
// a limit. Taps toggle the help panel, the secondary button toggles flying, L the flashlight.
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "game/Script.h"

namespace game {

class PlayerController : public Component {
 public:
  bool isFly = false;
  float speed = 6.0f;
  float runSpeed = 10.0f;
  float jumpSpeed = 8.0f;  // also the climb and descent speed when flying
  float gravity = 20.0f;
  float gorMouseSensitivity = 1.0f;  // degrees of turn per unit of "Mouse X"
  float verMouseSensitivity = 1.0f;  // degrees of pitch per unit of "Mouse Y"
  float maxXAngle = 80.0f;           // pitch limit, up and down
  bool helpOnStart = true;
  Ref<eng::Light> flashlight;
  Ref<eng::Camera> cam;
  Ref<SceneObject> ui;  // the help panel

  static void reflect(ClassBuilder<PlayerController>& b);

 protected:
  void onStart() override;
  void update() override;

 private:
  void checkBody(std::vector<std::string>& problems) const;
  void look(eng::Input& in);
  void crouchGlide(float dt);

  eng::Vec2 currentRotation{0.0f};  // this frame's pitch (x) and turn (y)
  Vec3 upCameraPosition{0.0f, 1.85f, 0.0f};
  Vec3 downCameraPosition{0.0f, 1.0f, 0.0f};
  float cameraSitSpeed = 10.0f;
  bool isSit = false;
  bool isSitMove = false;
  bool isRun = false;
  Ref<eng::CharacterController> player;
  Vec3 moveDirection{0.0f};  // carried from frame to frame: momentum in the air
};

}  // namespace game
