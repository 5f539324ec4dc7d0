#pragma once
// The on-screen waypoint markers: an ordered list addressed by index, each pointing at a target
// object and shown unless hidden. Mission scripts hide and show markers by index only, so an index
// the list does not reach is a scene-data mistake: it is logged, never fatal.
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Reflection.h"
#include "engine/ui/UiLayout.h"

namespace eng {

struct WaypointMarker {
  Ref<SceneObject> target;
  bool hidden = false;
};

// {"target": "Path", "hidden": false}; "hidden" is optional.
template <>
struct FieldTraits<WaypointMarker> {
  static const char* typeName() { return "marker"; }
  static bool read(const nlohmann::json& j, WaypointMarker& out, LoadContext& ctx);
  static nlohmann::json write(const WaypointMarker& m) {
    return {{"target", FieldTraits<Ref<SceneObject>>::write(m.target)}, {"hidden", m.hidden}};
  }
  static void remap(WaypointMarker& m, const RefRemap& r) { FieldTraits<Ref<SceneObject>>::remap(m.target, r); }
};

class MarkerHud final : public Component {
 public:
  std::vector<WaypointMarker> markers;

  // An index outside the list logs one line naming it and changes nothing.
  void setHidden(int index, bool hidden);
  void showMarker(int index) { setHidden(index, false); }
  void hideMarker(int index) { setHidden(index, true); }
  // Outside the list: hidden, no target.
  bool isHidden(int index) const;
  SceneObject* target(int index) const;
  int count() const { return int(markers.size()); }
  // What the window client draws: the HUD is on, the marker not hidden and its target exists.
  bool isDrawn(int index) const;

  static void reflect(ClassBuilder<MarkerHud>& b);

 private:
  bool inRange(int index) const { return index >= 0 && index < count(); }
};

// Where a marker's label of w x h pixels goes for a mark at (x, y): under the mark, inside the
// screen and clear of the controls, texts, joystick and coin shown, so a goal at the screen's edge
// never hides behind (or covers) the buttons and the balance there, nor behind the labels `placed`
// before it. Next to them when under the mark is taken.
UiBox markerLabelBox(const UiScreen& screen, float x, float y, float w, float h, const std::vector<UiBox>& placed = {});

}  // namespace eng
