#pragma once
// Keys and a game controller on the interface, on the same layout the window draws and scenarios
// tap: Tab (Shift+Tab back) walks a focus through the controls a finger could tap, in reading order;
// the arrows (or the pad's cross) move it to the nearest one that way once something has the focus or
// a modal panel is up; Return (or A) presses the focused control, or with nothing focused the one
// control of a modal panel that has only one. A control's `keys` press it
// directly: the top-most tappable control listing a key that went down gets it, and B and Start
// count as Escape, so one "Escape" on the pause button and on Continue opens and closes the pause.
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Subsystem.h"

namespace eng {

class Runtime;
class SceneObject;
class UiScreen;

class UiNavigator final : public Subsystem {
 public:
  explicit UiNavigator(Runtime& runtime) : runtime_(runtime) {}
  static UiNavigator* of(Runtime& runtime);

  void beginFrame() override;

  // The screen the player looks at (the window's size); the reference screen until told.
  void setScreenSize(float width, float height);
  // The focused control's object, or null; it may have left the screen since.
  SceneObject* focused() const { return focus_.get(); }
  void clearFocus() { focus_ = {}; }

 private:
  void act(const UiScreen& screen);

  Runtime& runtime_;
  float width_ = 1280, height_ = 720;
  Ref<SceneObject> focus_;
};

}  // namespace eng
