/*
 * Reads waypoint markers from scene data, lets operations show or hide them by index, and finds
 * room on the screen for a marker's label. An index outside the list counts as hidden and has no
 * target; only setHidden() logs it as an error. markerLabelBox() keeps no state, so the caller
 * passes in the boxes already placed.
 */
#include "engine/ui/MarkerHud.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Runtime.h"

namespace eng {

bool FieldTraits<WaypointMarker>::read(const nlohmann::json& j, WaypointMarker& out, LoadContext& ctx) {
  // Reset first, so a key left out gets its default and not what the marker held before.
  out = WaypointMarker{};
  if (!j.is_object()) return detail::typeError(ctx, "a marker {\"target\", \"hidden\"}", j);
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() != "target" && it.key() != "hidden") {
      ctx.error("unknown marker key \"" + it.key() + "\"");
      return false;
    }
  }
  if (j.contains("hidden") && !FieldTraits<bool>::read(j["hidden"], out.hidden, ctx)) return false;
  // A marker without a target can never be drawn: a mistake in the data, not a marker.
  if (!j.contains("target") || j["target"].is_null()) {
    ctx.error("a marker needs a \"target\" object");
    return false;
  }
  return FieldTraits<Ref<SceneObject>>::read(j["target"], out.target, ctx);
}

void MarkerHud::setHidden(int index, bool hidden) {
  if (!inRange(index)) {
    runtime().log().error(
        fmt::format("Marker HUD \"{}\": no marker {} (the list has {})", object().path(), index, count()), &object());
    return;
  }
  markers[std::size_t(index)].hidden = hidden;
  if (runtime().trace().active()) runtime().trace().emit(hidden ? "marker hidden" : "marker shown", {{"object", object().path()}, {"index", index}});
}

bool MarkerHud::isHidden(int index) const { return !inRange(index) || markers[std::size_t(index)].hidden; }

SceneObject* MarkerHud::target(int index) const {
  return inRange(index) ? markers[std::size_t(index)].target.get() : nullptr;
}

bool MarkerHud::isDrawn(int index) const {
  return isActiveAndEnabled() && !isHidden(index) && target(index) != nullptr;
}

void MarkerHud::reflect(ClassBuilder<MarkerHud>& b) {
  b.field("markers", &MarkerHud::markers);
  b.op("showMarker", &MarkerHud::showMarker).op("hideMarker", &MarkerHud::hideMarker);
}

UiBox markerLabelBox(const UiScreen& screen, float x, float y, float w, float h, const std::vector<UiBox>& placed) {
  constexpr float kEdge = 4, kGap = 8;
  // Moves a top-left corner so that the box keeps 4 pixels from the edges. std::clamp needs its
  // upper limit not to be below the lower one, hence std::max: a label 200 wide on a screen 150
  // wide gives max(4, -54) = 4.
  const auto inside = [&](float lx, float ly) {
    return UiBox{std::clamp(lx, kEdge, std::max(kEdge, screen.width - w - kEdge)),
                 std::clamp(ly, kEdge, std::max(kEdge, screen.height - h - kEdge)), w, h};
  };
  const auto taken = [&screen](const UiItem& i) {
    const bool seen = (i.kind == UiKind::Control || i.kind == UiKind::Text) && screen.seen(i);
    return seen || ((i.kind == UiKind::Joystick || (i.kind == UiKind::Panel && i.coin)) && screen.onScreen(i));
  };
  // Calls `f` with each box in the way until it returns true; whether one did.
  const auto anyInTheWay = [&](auto&& f) {
    for (const UiBox& b : placed)
      if (f(b)) return true;
    for (const UiItem& i : screen.items)
      if (taken(i) && f(i.box)) return true;
    return false;
  };
  const auto clear = [&](const UiBox& b) { return !anyInTheWay([&b](const UiBox& t) { return t.overlaps(b); }); };
  const UiBox wanted = inside(x - w * 0.5f, y + 16);
  if (clear(wanted)) return wanted;
  // Around each box in the way, the nearest place that is clear of them all.
  UiBox best = wanted;
  float bestDistance = INFINITY;
  // The callback returns false each time, so the walk goes on through all the boxes in the way and
  // the nearest clear place wins; on a tie the earlier one stays.
  anyInTheWay([&](const UiBox& t) {
    if (!t.overlaps(wanted)) return false;
    // Right, left, above and below. With t.x = 100 and t.w = 50 the right one starts at 158.
    // inside() may push a place back over t, so each is tested again with clear().
    const UiBox around[] = {inside(t.x + t.w + kGap, wanted.y), inside(t.x - w - kGap, wanted.y),
                            inside(wanted.x, t.y - h - kGap), inside(wanted.x, t.y + t.h + kGap)};
    for (const UiBox& b : around) {
      const float d = std::hypot(b.x - wanted.x, b.y - wanted.y);
      if (d < bestDistance && clear(b)) best = b, bestDistance = d;
    }
    return false;
  });
  // Still the wanted place, overlap and all, when no candidate was clear.
  return best;
}

}  // namespace eng
