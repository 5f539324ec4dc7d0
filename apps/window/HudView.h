#pragma once
// The interface over the world: every shown canvas's texts, buttons and toggles, the waypoint
// markers at the screen edge, the loading screen, the simulated ads, the on-screen joystick and the
// frame-time overlay. Presses go to the runtime's controls, exactly as a scenario's press does.
#include <string>

#include "apps/window/WorldView.h"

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

class HudView {
 public:
  // Builds the HUD for this frame (between ImGui::NewFrame and ImGui::Render).
  void build(eng::Runtime& runtime, const WorldView& world, const ViewStats& stats, const FrameTimes& times,
             SdlInput* input, int width, int height, const HudOptions& options);
  // The Escape key: presses the pause (or menu) button that is shown, if any.
  bool pressPause(eng::Runtime& runtime);
  // Every text and control label the last frame drew, one per line (screenshots carry them along).
  const std::string& lastTexts() const { return texts_; }

 private:
  void canvases(eng::Runtime& rt, float width, float height, bool interactive);
  void markers(eng::Runtime& rt, const WorldView& world, float width, float height);
  void loading(eng::Runtime& rt, float width, float height);
  void ads(eng::Runtime& rt, float width, float height, bool interactive);
  void joystick(eng::Runtime& rt, SdlInput* input, float width, float height);

  std::string texts_;
  bool joystickHeld_ = false;
};

}  // namespace citygame
