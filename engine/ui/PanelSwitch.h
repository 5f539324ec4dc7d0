#pragma once
// Shows and hides one object from a control: the pause button opens the pause panel this way. Scene
// data: {"type": "PanelSwitch", "target": "Pause Canvas"}; controls bind "Show", "Hide" or "Flip".
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace eng {

class PanelSwitch final : public Component {
 public:
  Ref<SceneObject> target;

  void show();
  void hide();
  void flip();

  static void reflect(ClassBuilder<PanelSwitch>& b);
};

}  // namespace eng
