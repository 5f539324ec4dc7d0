/*
 * Drives a first-person character from keyboard and mouse. Each update works out moveDirection,
 * turns the view, reads the toggles and then moves the body once. The toggles come after the
 * direction is set, so a change to isFly or isRun first steers the following frame. moveDirection
 * persists between frames, which is what carries a jump or a fall along.
 */
#include "game/camera/PlayerController.h"

#include <algorithm>

#include "engine/input/Input.h"

namespace game {

namespace {
using eng::Key;

// Two camera heights count as the same within 1e-5 units.
bool samePlace(Vec3 a, Vec3 b) {
  // The squared distance is compared with the square of the tolerance, which spares a square root.
  const Vec3 d = a - b;
  return glm::dot(d, d) < 9.9999994e-11f;
}
}  // namespace

void PlayerController::onStart() {
  player = object().getComponent<eng::CharacterController>();
  if (eng::Input* in = eng::Input::of(runtime())) in->setCursorLockMode(eng::CursorLockMode::Locked);
  // A camera bound beforehand is kept; the search is only a fallback, and the later steps that use
  // cam do without it when none is found.
  if (!cam) {
    cam = object().getComponentInChildren<eng::Camera>();
    if (!cam) {
      debugLog().error("Camera not found", &object());
      debugLog().error("PlayerController: no Camera on \"" + object().name() + "\" or its active children",
                       &object());
    }
  }
  if (ui) {
    if (!ui->activeSelf() && helpOnStart) show(ui);
    else if (ui->activeSelf() && !helpOnStart) hide(ui);
  }
}

void PlayerController::update() {
  eng::Input* in = eng::Input::of(runtime());
  // Without input the whole frame is skipped, gravity included.
  if (!in) return;
  const float dt = deltaTime();

  // A walking body in the air skips this block, so it keeps its take-off direction and can't steer
  // or jump again until it lands.
  if (player->isGrounded() || isFly) {
    const Vec3 wanted(in->axis("Horizontal"), 0.0f, in->axis("Vertical"));
    moveDirection = eng::rotateVector(object().rotation(), wanted) * (isRun ? runSpeed : speed);
    if (in->button("Jump") && !isFly) moveDirection.y = jumpSpeed;
    else if (in->key(Key::R) && isFly) moveDirection.y = jumpSpeed;
    else if (in->key(Key::F) && isFly) moveDirection.y = -jumpSpeed;
  }
  // Also applied on the frame a jump begins: with jumpSpeed 8, gravity 20 and a 0.02 s frame, the
  // rise starts at 8 - 0.4 = 7.6.
  if (!isFly) moveDirection.y -= gravity * dt;

  look(*in);

  if (in->mouseButtonDown(0) && ui) ui->setActive(!ui->activeSelf());
  if (in->mouseButtonDown(1)) isFly = !isFly;
  if (in->keyDown(Key::L) && flashlight) flashlight->setEnabled(!flashlight->isActiveAndEnabled());
  isRun = in->key(Key::LeftShift);
  if (in->keyDown(Key::C)) {
    // Starts the camera glide, which crouchGlide ends; pressing again midway turns it back from
    // where the camera is.
    isSitMove = true;
    isSit = !isSit;
  }
  if (isSitMove && cam) crouchGlide(dt);

  player->move(moveDirection * dt);
}

// Yaw turns this object and pitch turns the camera's, so with the camera on a child object the
// walking direction stays level.
void PlayerController::look(eng::Input& in) {
  currentRotation.x = verMouseSensitivity * -in.axis("Mouse Y");
  currentRotation.y = in.axis("Mouse X") * gorMouseSensitivity;
  if (cam) {
    // Angles read back in 0..360: looking up from level reads just under 360.
    const float a = cam->object().eulerAngles().x + currentRotation.x;
    // With maxXAngle 80, results between 80 and 280 are refused: 85 is too far down, while 300,
    // which is 60 up, passes. The step is dropped whole, not shortened, so the view can stop just
    // short of the limit.
    if (a > maxXAngle && 360.0f - maxXAngle > a) currentRotation.x = 0.0f;
  }
  object().rotate({0.0f, currentRotation.y, 0.0f});
  if (cam) cam->object().rotate({currentRotation.x, 0.0f, 0.0f});
}

// Covers a fraction of the remaining way each frame: at cameraSitSpeed 10 and 0.02 s, a distance
// of 1 shrinks to 0.8, then 0.64. Such steps slow down near the target, so the glide ends within
// samePlace's tolerance instead of waiting for an exact match. The clamp keeps a long frame from
// overshooting.
void PlayerController::crouchGlide(float dt) {
  SceneObject& c = cam->object();
  const Vec3 from = c.localPosition();
  const Vec3 to = isSit ? downCameraPosition : upCameraPosition;
  const Vec3 now = from + (to - from) * std::clamp(cameraSitSpeed * dt, 0.0f, 1.0f);
  c.setLocalPosition(now);
  if (samePlace(now, downCameraPosition) || samePlace(now, upCameraPosition)) isSitMove = false;
}

// Reports a missing body, which update needs on every frame that has input.
void PlayerController::checkBody(std::vector<std::string>& problems) const {
  if (!object().getComponent<eng::CharacterController>())
    problems.push_back("PlayerController needs a CharacterController on its object");
}

void PlayerController::reflect(ClassBuilder<PlayerController>& b) {
  b.field("isFly", &PlayerController::isFly)
      .field("speed", &PlayerController::speed)
      .field("runSpeed", &PlayerController::runSpeed)
      .field("jumpSpeed", &PlayerController::jumpSpeed)
      .field("gravity", &PlayerController::gravity)
      .field("gorMouseSensitivity", &PlayerController::gorMouseSensitivity)
      .field("verMouseSensitivity", &PlayerController::verMouseSensitivity)
      .field("maxXAngle", &PlayerController::maxXAngle)
      .field("helpOnStart", &PlayerController::helpOnStart)
      .field("flashlight", &PlayerController::flashlight)
      .field("cam", &PlayerController::cam)
      .field("ui", &PlayerController::ui)
      .state("currentRotation", &PlayerController::currentRotation)
      .state("upCameraPosition", &PlayerController::upCameraPosition)
      .state("downCameraPosition", &PlayerController::downCameraPosition)
      .state("cameraSitSpeed", &PlayerController::cameraSitSpeed)
      .state("isSit", &PlayerController::isSit)
      .state("isSitMove", &PlayerController::isSitMove)
      .state("isRun", &PlayerController::isRun)
      .state("player", &PlayerController::player)
      .state("moveDirection", &PlayerController::moveDirection)
      .check(&PlayerController::checkBody);
}

}  // namespace game
