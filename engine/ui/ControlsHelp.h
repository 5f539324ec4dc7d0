#pragma once
// The controls screen: a panel of scene data (its texts say what the keys, the mouse, fingers and a
// controller do) that a control opens from the pause menu with "Show" and closes with "Hide". With a
// `firstRunKey` it is also the first-run hint: shown when its scene starts while the store lacks that
// key, and once closed the key is saved, so it does not come again. Scene data:
// {"type": "ControlsHelp", "panel": "Canvas/Controls Help", "firstRunKey": "controls_seen"}.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace eng {

class ControlsHelp final : public Component {
 public:
  Ref<SceneObject> panel;
  std::string firstRunKey;

  void onStart() override;
  void show();
  void hide();

  static void reflect(ClassBuilder<ControlsHelp>& b);
};

}  // namespace eng
