#pragma once
// Shows a text label from 2 s to 10 s after its scene starts.
#include "game/Script.h"

namespace game {

class TextTimer : public Component {
 public:
  Ref<SceneObject> Txt;

  void Txttrue();
  void DestroiTXT();

  static void reflect(ClassBuilder<TextTimer>& b);

 protected:
  void onStart() override;
};

}  // namespace game
