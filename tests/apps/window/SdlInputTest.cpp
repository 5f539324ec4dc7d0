// What the window hands the game from SDL's events: keys that are tapped between two frames, a game
// controller's buttons and sticks, and nothing held once the window loses the focus.
#include <gtest/gtest.h>

#include "apps/window/SdlInput.h"

namespace {

using citygame::SdlInput;
using eng::Key;

SDL_Event keyEvent(Uint32 type, SDL_Scancode code) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = code;
  return e;
}
SDL_Event padButton(Uint32 type, SDL_GameControllerButton b) {
  SDL_Event e{};
  e.type = type;
  e.cbutton.button = Uint8(b);
  return e;
}
SDL_Event padAxis(SDL_GameControllerAxis axis, Sint16 value) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.axis = Uint8(axis);
  e.caxis.value = value;
  return e;
}

eng::InputState poll(SdlInput& in) {
  eng::InputState s;
  in.poll(s);
  return s;
}

bool held(const eng::InputState& s, Key k) { return s.keys.test(std::size_t(k)); }

TEST(SdlInput, AKeyTappedBetweenTwoFramesHoldsForOneFrame) {
  SdlInput in;
  in.handle(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE), 640, 360);
  in.handle(keyEvent(SDL_KEYUP, SDL_SCANCODE_ESCAPE), 640, 360);
  EXPECT_TRUE(held(poll(in), Key::Escape));
  EXPECT_FALSE(held(poll(in), Key::Escape));

  in.handle(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE), 640, 360);  // held down stays down
  EXPECT_TRUE(held(poll(in), Key::Space));
  EXPECT_TRUE(held(poll(in), Key::Space));
  SDL_Event away{};
  away.type = SDL_WINDOWEVENT;
  away.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  in.handle(away, 640, 360);
  EXPECT_FALSE(held(poll(in), Key::Space)) << "nothing stays held while the window is away";
}

TEST(SdlInput, AControllersButtonsAreKeysAndItsSticksTheMoveAndLookAxes) {
  SdlInput in;
  const struct {
    SDL_GameControllerButton button;
    Key key;
  } buttons[] = {{SDL_CONTROLLER_BUTTON_A, Key::GamepadA}, {SDL_CONTROLLER_BUTTON_B, Key::GamepadB},
                 {SDL_CONTROLLER_BUTTON_Y, Key::GamepadY}, {SDL_CONTROLLER_BUTTON_START, Key::GamepadStart},
                 {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Key::GamepadDown}};
  for (const auto& b : buttons) {
    in.handle(padButton(SDL_CONTROLLERBUTTONDOWN, b.button), 640, 360);
    EXPECT_TRUE(held(poll(in), b.key)) << eng::keyName(b.key);
    in.handle(padButton(SDL_CONTROLLERBUTTONUP, b.button), 640, 360);
    EXPECT_FALSE(held(poll(in), b.key)) << eng::keyName(b.key);
  }

  // A resting stick (inside the dead zone) feeds nothing, so the keys and the on-screen joystick rule.
  in.handle(padAxis(SDL_CONTROLLER_AXIS_LEFTX, 3000), 640, 360);
  EXPECT_TRUE(poll(in).axes.empty());
  in.handle(padAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767), 640, 360);
  in.handle(padAxis(SDL_CONTROLLER_AXIS_LEFTY, -32768), 640, 360);  // pushed away from the player: forward
  in.handle(padAxis(SDL_CONTROLLER_AXIS_RIGHTX, -16384), 640, 360);
  const auto s = poll(in);
  EXPECT_FLOAT_EQ(s.axes.at("Horizontal"), 1.0f);
  EXPECT_FLOAT_EQ(s.axes.at("Vertical"), 1.0f);
  EXPECT_LT(s.axes.at("Mouse X"), 0.0f);
  EXPECT_FLOAT_EQ(s.axes.at("Mouse Y"), 0.0f);
}

}  // namespace
