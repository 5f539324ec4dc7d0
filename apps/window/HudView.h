#pragma once
// The interface over the world, drawn from the engine's layout (the one scenarios tap and read): the
// shown canvases' panels, texts and controls, the keyboard focus, the on-screen joystick, the
// waypoint markers at the screen edge, the loading screen, the simulated ads and the frame-time
// overlay. Clicks and fingers reach the control the layout puts under them, exactly as a scenario's
// tap does; a drag that starts on the joystick steers it until it lets go, one on open screen
// turns the look pad, and a finger held on a repeating control keeps pressing it.
#include <SDL.h>

#include <string>
#include <vector>

#include "apps/window/WorldView.h"
#include "engine/core/Ref.h"
#include "engine/ui/Controls.h"
#include "engine/ui/UiLayout.h"

namespace eng {
class Runtime;
}

namespace citygame {

class SdlInput;

struct HudOptions {
  bool interactive = true;  // false while a scenario drives the game: the view only shows
  bool overlay = false;     // frame times (F3)
};

struct FrameTimes {
  double frameMs = 0, runtimeMs = 0, drawMs = 0;
  int targetFps = 0;
};

// The two buttons of a simulated full-screen ad, in drawable pixels (the recorder reads taps on them).
struct AdButtons {
  eng::UiBox close, watch;
};
AdButtons adButtonsAt(float width, float height);

class HudView {
 public:
  // Builds the HUD for this frame (between ImGui::NewFrame and ImGui::Render).
  void build(eng::Runtime& runtime, const WorldView& world, const ViewStats& stats, const FrameTimes& times,
             SdlInput* input, int width, int height, const HudOptions& options);
  // A mouse button, mouse motion or finger event; true when the interface took it, so the game's
  // own input does not see it. `width` and `height` are the drawable's pixels.
  bool pointer(eng::Runtime& runtime, const SDL_Event& e, int width, int height, SdlInput* input);
  // Everything the last frame showed as a scenario's screen expectation reads it, one per line
  // (screenshots carry them along).
  const std::string& lastTexts() const { return texts_; }
  // The same with each entry's box in drawable pixels: "[Play]\t12 12 160 64" (what a test clicks),
  // and the joystick's as "(joystick)".
  const std::string& lastBoxes() const { return boxes_; }

 private:
  void items(eng::Runtime& rt, const eng::UiScreen& screen, bool interactive);
  void markers(eng::Runtime& rt, const WorldView& world, const eng::UiScreen& screen);
  void loadingBar(eng::Runtime& rt, float width, float height);
  void adButtons(eng::Runtime& rt, float width, float height);
  bool adPress(eng::Runtime& rt, float x, float y, float width, float height);
  // What holds on to the interface between a press and its release: the mouse or one finger on the
  // joystick, on the open screen turning the look pad, or on a control that repeats while held.
  struct Grip {
    enum class Kind { Stick, Look, Control } kind = Kind::Stick;
    bool mouse = false;
    SDL_FingerID finger = 0;
    eng::UiBox box;  // the stick's, the control's, or one centred where the look drag began
    std::string h, v;
    eng::Ref<eng::UiControl> control;
  };
  // A press at (x, y) in drawable pixels by the mouse or `finger`: what took it.
  enum class Took { Nothing, Interface, Joystick, Look };
  Took down(eng::Runtime& rt, float x, float y, int width, int height, SdlInput* input, bool mouse, SDL_FingerID finger);
  Grip* gripOf(bool mouse, SDL_FingerID finger);
  // A grip moving (false when the game should see the motion too) and letting go.
  bool move(Grip& g, float x, float y, SdlInput* input);
  bool release(bool mouse, SDL_FingerID finger, SdlInput* input);
  // Once a frame: lets go of what went away under a grip, presses the controls still held.
  void holdGrips(const eng::UiScreen& screen, SdlInput* input);
  std::string texts_, boxes_;
  eng::UiScreen screen_;
  std::vector<eng::UiBox> labels_;  // the waypoint labels placed this frame, kept apart
  std::vector<Grip> grips_;
};

}  // namespace citygame
