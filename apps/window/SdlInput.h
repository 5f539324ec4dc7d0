#pragma once
// Keys, mouse, fingers and game controllers from SDL into the runtime's input, as a phone or desktop
// player uses them. A controller's buttons are keys (GamepadA, ...), its left stick the "Horizontal" and
// "Vertical" axes, its right stick the mouse axes that turn the camera.
#include <SDL.h>

#include <map>
#include <string>

#include "engine/input/Input.h"

namespace citygame {

class SdlInput : public eng::InputSource {
 public:
  SdlInput() = default;
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;
  ~SdlInput() override;
  // Events the HUD did not take. `width`/`height`: the window in pixels (fingers come normalised).
  void handle(const SDL_Event& e, int width, int height);
  // The on-screen joystick (the HUD draws it and reports its deflection here).
  void setJoystick(const std::string& horizontal, const std::string& vertical, float x, float y);
  void clearJoystick() { joystick_.clear(); }
  void poll(eng::InputState& next) override;

 private:
  std::bitset<eng::kKeyCount> keys_;
  // Went down since the last poll: a tap that goes down and up between two frames still holds for one.
  std::bitset<eng::kKeyCount> tapped_;
  std::array<bool, eng::kMouseButtons> mouse_{}, clicked_{};
  eng::Vec2 mousePosition_{0.0f};
  eng::Vec2 mouseDelta_{0.0f};
  struct Finger {
    int id;
    eng::Vec2 position, delta;
    bool began;
  };
  std::map<SDL_FingerID, Finger> fingers_;
  int nextFingerId_ = 0;
  std::map<std::string, float, std::less<>> joystick_;
  std::map<SDL_JoystickID, SDL_GameController*> controllers_;
  float sticks_[4] = {};  // left x, left y, right x, right y; -1..1, y down
};

// SDL gives the mouse in window points; the interface is laid out in the drawable's (the canvas's) pixels.
SDL_Event inDrawablePixels(SDL_Window* window, SDL_Event e, int width, int height);

}  // namespace citygame
