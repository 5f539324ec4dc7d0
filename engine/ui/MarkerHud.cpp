#include "engine/ui/MarkerHud.h"

#include <fmt/format.h>

#include "engine/core/Runtime.h"

namespace eng {

bool FieldTraits<WaypointMarker>::read(const nlohmann::json& j, WaypointMarker& out, LoadContext& ctx) {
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

}  // namespace eng
