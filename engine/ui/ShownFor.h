#pragma once
// Lets a message leave with its moment: `target` is hidden once it has been on screen for `seconds`
// of game time with the same text (its own Text or TextMeshLabel); a new text starts the count again,
// and an empty one does not count.
// Whatever shows the target again (a control's binding) brings it back. Scene data:
//   {"type": "ShownFor", "target": "Canvas/Opening/Dialogue/Panel/Line", "seconds": 10}
#include <cstddef>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Reflection.h"

namespace eng {

class Text;
class TextMeshLabel;

class ShownFor final : public Component {
 public:
  Ref<SceneObject> target;
  float seconds = 10.0f;

  static void reflect(ClassBuilder<ShownFor>& b);

 protected:
  void onStart() override;
  void update() override;

 private:
  const std::string* text() const;

  Ref<Text> text_;  // the target's, found once
  Ref<TextMeshLabel> label_;

  std::size_t lastText_ = 0;  // a hash: a change of text allocates nothing
  float shownFor_ = 0.0f;
  bool wasShown_ = false;
};

}  // namespace eng
