#pragma once
// What the interface shows on a screen of a given size: the shown canvases' panels, texts and
// controls and the on-screen joystick, with their boxes in draw order, and who gets a finger at a
// point. Scenarios read it headless and the window draws it, so both see the same screen.
#include <functional>
#include <string>
#include <vector>

#include "engine/math/Types.h"

namespace eng {

class Runtime;
class Scene;
class SceneObject;
class UiControl;
class Touchpad;

struct UiBox {
  float x = 0, y = 0, w = 0, h = 0;
  bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  bool overlaps(const UiBox& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
  bool within(const UiBox& o) const { return x >= o.x && y >= o.y && x + w <= o.x + o.w && y + h <= o.y + o.h; }
  float centreX() const { return x + w * 0.5f; }
  float centreY() const { return y + h * 0.5f; }
};

enum class UiKind { Panel, Text, Control, Joystick };

struct UiItem {
  UiKind kind = UiKind::Text;
  const SceneObject* object = nullptr;  // null for the engine's own overlays (loading screen, ads)
  UiControl* control = nullptr;         // a Control's Button or Toggle
  const Touchpad* touchpad = nullptr;   // the Joystick's
  std::string text;                     // a text as it reads, a control's label
  std::vector<std::string> lines;       // a text broken to its box's width
  UiBox box;
  Color color;
  float fontPx = 0;       // a text's height in screen pixels
  float align = 0;        // a text's place in its box: 0 left, 0.5 centred, 1 right
  bool placed = true;     // false: stacked in the fallback column
  bool modal = false;     // a Panel that takes every press while shown
  bool opaque = false;    // a Panel that hides what lies wholly under it
  bool coin = false;      // a Panel drawn as a round coin, not a box
  bool toggle = false, isOn = false;
  bool pressable = false; // the control itself can be pressed (shown, switched on, interactable)
  bool covered = false;   // wholly under an opaque panel drawn later: not seen
  bool blocked = false;   // under a modal panel: seen, but presses go to the panel
  int canvas = -1;        // which canvas drew it, in draw order
};

class UiScreen {
 public:
  float width = 0, height = 0, scale = 1;
  std::vector<UiItem> items;  // in draw order, the bottom first
  // A switched-on touchpad with no place of its own that is not the joystick (the camera's turn pad):
  // a finger that lands on open screen drives it.
  const Touchpad* lookPad = nullptr;

  // What a finger at (x, y) reaches: the top-most control or joystick under it, or null when a
  // modal or opaque panel or nothing is there.
  const UiItem* hit(float x, float y) const;
  bool onScreen(const UiItem& item) const;  // some of it inside the screen
  bool seen(const UiItem& item) const;      // a text or control the player sees
  // Seen, pressable, its centre on screen, and what a finger at its centre reaches.
  bool tappable(const UiItem& item) const;

  // The seen texts as they read and the seen controls as "[Label]", in draw order.
  std::vector<std::string> entries() const;
  // "[Pause], [Jump]": the labels of the tappable controls, for messages.
  std::string tappableLabels() const;
  std::string describe() const;  // every entry, for messages
};

// The live interface: every shown canvas of the loaded scenes, then the joystick, the loading screen
// and the ads the window draws over them.
UiScreen layoutScreen(Runtime& runtime, float width, float height);

// A scene as loaded by the data check, before it runs: objects count as shown by their own flags,
// and those for which `forceShown` answers true count as shown too.
UiScreen layoutScene(const Scene& scene, float width, float height,
                     const std::function<bool(const SceneObject&)>& forceShown = {});

// Where the simulated ad network's banner sits when shown: the middle three fifths of the top edge.
UiBox bannerBox(float width, float height);

// The label a control shows: the text of the first Text below it, else its object's name.
std::string controlLabel(const SceneObject& control);

// The width of a text of `px` pixels, as the window's face sets it, near enough to fit boxes by.
float textWidth(const std::string& text, float px);

}  // namespace eng
