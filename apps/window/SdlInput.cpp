/*
 * Gathers SDL events between frames and hands them to the runtime as one input state per poll.
 * handle() keeps two kinds of state: what is held now (keys, buttons, fingers, stick positions)
 * and what has piled up since the last poll (taps, clicks, mouse travel). poll() merges both into
 * the runtime's state and then empties the second kind, so it has to run once per frame, after
 * that frame's events. inDrawablePixels() stands apart and rescales mouse events for code that
 * works in drawable pixels.
 */
#include "apps/window/SdlInput.h"

#include <algorithm>
#include <cmath>

namespace citygame {

namespace {

eng::Key keyOf(SDL_Scancode s) {
  using eng::Key;
  // Works by offset, so the letters must follow one another in both enums: scancode C is A + 2 and
  // becomes Key::A + 2.
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return Key(int(Key::A) + (s - SDL_SCANCODE_A));
  // SDL puts the digit 0 after 9, so this run stops at 9 and 0 has its own case in the switch.
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return Key(int(Key::Alpha1) + (s - SDL_SCANCODE_1));
  switch (s) {
    case SDL_SCANCODE_0: return Key::Alpha0;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_RETURN: return Key::Return;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT: return Key::RightShift;
    case SDL_SCANCODE_LCTRL: return Key::LeftControl;
    case SDL_SCANCODE_RCTRL: return Key::RightControl;
    case SDL_SCANCODE_LALT: return Key::LeftAlt;
    case SDL_SCANCODE_RALT: return Key::RightAlt;
    case SDL_SCANCODE_UP: return Key::UpArrow;
    case SDL_SCANCODE_DOWN: return Key::DownArrow;
    case SDL_SCANCODE_LEFT: return Key::LeftArrow;
    case SDL_SCANCODE_RIGHT: return Key::RightArrow;
    default: return Key::None;
  }
}

// Buttons without a case become Key::None, which handle() drops. What is mapped here must lie
// between GamepadA and GamepadRightShoulder, the range handle() clears when a controller goes.
eng::Key padKeyOf(Uint8 b) {
  using eng::Key;
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return Key::GamepadA;
    case SDL_CONTROLLER_BUTTON_B: return Key::GamepadB;
    case SDL_CONTROLLER_BUTTON_X: return Key::GamepadX;
    case SDL_CONTROLLER_BUTTON_Y: return Key::GamepadY;
    case SDL_CONTROLLER_BUTTON_START: return Key::GamepadStart;
    case SDL_CONTROLLER_BUTTON_BACK: return Key::GamepadBack;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return Key::GamepadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Key::GamepadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Key::GamepadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Key::GamepadRight;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return Key::GamepadLeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return Key::GamepadRightShoulder;
    default: return Key::None;
  }
}

// A resting stick never reads exactly zero; within this it counts as centred.
constexpr float kStickDeadZone = 0.2f;
// Right-stick deflection to mouse-axis units per frame, about a brisk mouse drag.
constexpr float kLookPerFrame = 1.2f;

// The result indexes mouse_ and clicked_; -1 marks a button the game has no slot for, such as a
// side button.
int mouseButtonOf(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

}  // namespace

// Each entry is an open SDL handle owned by the map, so this must run before SDL itself is shut
// down.
SdlInput::~SdlInput() {
  for (auto& [id, pad] : controllers_) SDL_GameControllerClose(pad);
}

void SdlInput::handle(const SDL_Event& e, int width, int height) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const eng::Key k = keyOf(e.key.keysym.scancode);
      if (k != eng::Key::None) {
        keys_.set(std::size_t(k), e.type == SDL_KEYDOWN);
        // Kept apart from keys_ because the key-up may arrive before the next poll and clear the
        // held bit.
        if (e.type == SDL_KEYDOWN) tapped_.set(std::size_t(k));
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      [[fallthrough]];
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID) break;  // fingers come as fingers
      if (int b = mouseButtonOf(e.button.button); b >= 0) {
        mouse_[std::size_t(b)] = e.type == SDL_MOUSEBUTTONDOWN;
        if (e.type == SDL_MOUSEBUTTONDOWN) clicked_[std::size_t(b)] = true;
      }
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      // Screen y grows upward in the game's input, as on a phone's touch screen.
      mousePosition_ = {float(e.motion.x), float(height - e.motion.y)};
      // Adds up, since several motions can arrive between two polls: steps of 3 and 4 pixels reach
      // the game as 7. The y step is negated to match the upward axis.
      mouseDelta_ += eng::Vec2(float(e.motion.xrel), float(-e.motion.yrel));
      break;
    case SDL_FINGERDOWN:
      // Ids handed to the game count up from 0 instead of exposing SDL's own. SDL's position is
      // normalised with y down: in a 1280 by 720 window, (0.25, 0.25) becomes (320, 540).
      fingers_[e.tfinger.fingerId] = {nextFingerId_++,
                                      {e.tfinger.x * float(width), (1.0f - e.tfinger.y) * float(height)},
                                      {0, 0},
                                      true};
      break;
    case SDL_FINGERMOTION:
      // A finger whose press never came here, because the interface took it, has no entry, and its
      // motion is ignored.
      if (auto it = fingers_.find(e.tfinger.fingerId); it != fingers_.end()) {
        it->second.position = {e.tfinger.x * float(width), (1.0f - e.tfinger.y) * float(height)};
        it->second.delta += eng::Vec2(e.tfinger.dx * float(width), -e.tfinger.dy * float(height));
      }
      break;
    case SDL_FINGERUP: fingers_.erase(e.tfinger.fingerId); break;
    case SDL_CONTROLLERDEVICEADDED:
      // When a controller is added, `which` is a device index; when one is removed, it is an
      // instance id. The map is therefore keyed by the instance id, which the removal case can
      // look up.
      if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
        controllers_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (auto it = controllers_.find(e.cdevice.which); it != controllers_.end()) {
        SDL_GameControllerClose(it->second);
        controllers_.erase(it);
        // Stick values and button bits are shared by all controllers, so unplugging one clears
        // them for the others too, until their next event. Without this a button held while
        // unplugging would stay down.
        for (float& v : sticks_) v = 0;
        for (std::size_t k = std::size_t(eng::Key::GamepadA); k <= std::size_t(eng::Key::GamepadRightShoulder); ++k)
          keys_.reset(k);
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (const eng::Key k = padKeyOf(e.cbutton.button); k != eng::Key::None) {
        keys_.set(std::size_t(k), e.type == SDL_CONTROLLERBUTTONDOWN);
        if (e.type == SDL_CONTROLLERBUTTONDOWN) tapped_.set(std::size_t(k));
      }
      break;
    case SDL_CONTROLLERAXISMOTION: {
      // The axis runs from -32768 to 32767, so full negative deflection divides to slightly below
      // -1 and needs the clamp.
      const float v = std::clamp(float(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
      switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: sticks_[0] = v; break;
        case SDL_CONTROLLER_AXIS_LEFTY: sticks_[1] = v; break;
        case SDL_CONTROLLER_AXIS_RIGHTX: sticks_[2] = v; break;
        case SDL_CONTROLLER_AXIS_RIGHTY: sticks_[3] = v; break;
        default: break;
      }
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Keys released while the window was away must not stay held.
        keys_.reset();
        mouse_ = {};
        tapped_.reset();
        clicked_ = {};
      }
      break;
    default: break;
  }
}

// The values stay in force, poll after poll, until they are set again or clearJoystick() empties
// the map.
void SdlInput::setJoystick(const std::string& horizontal, const std::string& vertical, float x, float y) {
  joystick_[horizontal] = x;
  joystick_[vertical] = y;
}

// Merges into `next` with "or" and addition where it can, so keys, buttons and mouse travel
// already put there by another source survive.
void SdlInput::poll(eng::InputState& next) {
  // A key pressed and released since the last poll has its held bit at 0 but its tapped bit at 1,
  // so it still counts as down for this one frame.
  next.keys |= keys_ | tapped_;
  tapped_.reset();
  for (std::size_t b = 0; b < std::size_t(eng::kMouseButtons); ++b) {
    next.mouse[b] = next.mouse[b] || mouse_[b] || clicked_[b];
    clicked_[b] = false;
  }
  next.mousePosition = mousePosition_;
  next.mouseDelta += mouseDelta_;
  mouseDelta_ = {0, 0};
  for (auto& [sdlId, f] : fingers_) {
    // A new finger is reported as Began even if it has already moved; from the next poll on, its
    // delta decides between Stationary and Moved.
    next.touches.push_back({f.id, f.position, f.delta, f.began ? eng::TouchPhase::Began
                                                     : (f.delta == eng::Vec2(0.0f) ? eng::TouchPhase::Stationary
                                                                                   : eng::TouchPhase::Moved)});
    f.began = false;
    f.delta = {0, 0};
  }
  for (const auto& [name, value] : joystick_) next.joystick[name] = value;
  // A stick at rest leaves the keys and the on-screen joystick in charge.
  auto live = [](float v) { return std::abs(v) > kStickDeadZone; };
  // One live axis is enough to write both, so a stick pushed fully up gives Vertical 1 along with
  // its small sideways reading. SDL's stick y points down, hence the minus.
  if (live(sticks_[0]) || live(sticks_[1])) {
    next.axes["Horizontal"] = sticks_[0];
    next.axes["Vertical"] = -sticks_[1];
  }
  if (live(sticks_[2]) || live(sticks_[3])) {
    next.axes["Mouse X"] = sticks_[2] * kLookPerFrame;
    next.axes["Mouse Y"] = -sticks_[3] * kLookPerFrame;
  }
}

// Changes a copy and returns it. With a 1280 by 720 window and a 2560 by 1440 drawable, a click at
// (100, 50) becomes (200, 100). Relative motion stays in window points, and finger events pass
// through because they are normalised.
SDL_Event inDrawablePixels(SDL_Window* window, SDL_Event e, int width, int height) {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window, &ww, &wh);
  // A window size of zero would divide by zero below, and equal sizes need no scaling.
  if (ww <= 0 || wh <= 0 || (ww == width && wh == height)) return e;
  const float sx = float(width) / float(ww), sy = float(height) / float(wh);
  if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
    e.button.x = int(float(e.button.x) * sx);
    e.button.y = int(float(e.button.y) * sy);
  } else if (e.type == SDL_MOUSEMOTION) {
    e.motion.x = int(float(e.motion.x) * sx);
    e.motion.y = int(float(e.motion.y) * sy);
  }
  return e;
}

}  // namespace citygame
