#pragma once
// The inspector for the people who make the game (F2): the object tree of the loaded scenes with a
// filter, the selected object's components with their reflected fields read live (a script's own
// state read-only), an edit box for what scene data may set, checked as the loader checks it, the
// pending delayed calls of each component and the last trace events. The selected object is
// outlined in the view. It also shows what the live reload (F5) has to say.
#include <SDL.h>

#include <chrono>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace eng {
class Component;
class Runtime;
}  // namespace eng

namespace citygame {

class WorldView;

class Inspector {
 public:
  void toggle() { open_ = !open_; }
  bool open() const { return open_; }
  // A line or two on screen: a reload's result; an error stays until the next reload.
  void notice(std::string text, bool error);
  // Draws the panel and the notice (between ImGui::NewFrame and ImGui::Render).
  void build(eng::Runtime& rt, const WorldView& world, int width, int height);
  // Whether the panel takes this event from the game: typing in its boxes, a pointer over it.
  bool takes(const SDL_Event& e) const;
  // After a reload: the selection again, by its path, where an object is still there.
  void reselect(eng::Runtime& rt);

  // Sets one field of a live component from JSON text, with the checks the scene loader makes (the
  // field's type and range, a reference that must name an object, a script's own state refused, the
  // class's own checks). "" when set; otherwise why not, and the field keeps its value.
  static std::string edit(eng::Runtime& rt, eng::Component& component, const std::string& field, const std::string& text);

 private:
  void tree(eng::SceneObject& object, const std::string& filter);
  void details(eng::Runtime& rt, eng::SceneObject& object);
  void outline(const WorldView& world, eng::SceneObject& object);

  bool open_ = false;
  float x_ = 0, y_ = 0, w_ = 0, h_ = 0;  // the panel's place last frame, in drawable pixels
  char filter_[128] = "";
  eng::Ref<eng::SceneObject> selected_;
  std::string selectedPath_;
  // The field being edited (its component and name) and what the box holds.
  eng::Component* editing_ = nullptr;
  std::string editField_, editError_;
  char editText_[1024] = "";
  std::string notice_;
  bool noticeError_ = false;
  std::chrono::steady_clock::time_point noticeAt_;
};

}  // namespace citygame
