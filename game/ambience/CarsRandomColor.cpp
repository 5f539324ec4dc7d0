#include "game/ambience/CarsRandomColor.h"

#include <fmt/format.h>

namespace game {

void CarsRandomColor::onEnable() { SetRandomColor(currRenderers); }

void CarsRandomColor::SetRandomColor(const std::vector<Ref<eng::Renderer>>& renderers) {
  if (selectedMaterials.empty()) {
    debugLog().error(fmt::format("CarsRandomColor on \"{}\": no paints to choose from", object().path()), &object());
    return;
  }
  // One pick for every renderer of the car.
  const auto& paint = selectedMaterials[std::size_t(runtime().random().range(0, int(selectedMaterials.size())))];
  auto nameIn = [](eng::Renderer& r, std::size_t j) {
    const auto& m = r.materials()[j];  // read afresh: a slot just repainted shows as an instance again
    return m ? m->name : std::string();
  };
  for (const auto& ref : renderers) {
    eng::Renderer& r = *ref;
    std::vector<std::shared_ptr<eng::Material>> slots = r.materials();
    for (std::size_t j = 0; j < slots.size(); ++j) {
      if (nameIn(r, j) == materialName1) {
        slots[j] = paint;
        r.setMaterials(slots);
      }
      // A paint from an earlier pick shows as the renderer's own copy.
      for (const auto& k : selectedMaterials) {
        if (k && nameIn(r, j) == k->name + " (Instance)") {
          slots[j] = paint;
          r.setMaterials(slots);
        }
      }
    }
  }
}

void CarsRandomColor::reflect(ClassBuilder<CarsRandomColor>& b) {
  b.field("materialName1", &CarsRandomColor::materialName1)
      .field("selectedMaterials", &CarsRandomColor::selectedMaterials)
      .field("currRenderers", &CarsRandomColor::currRenderers);
}

}  // namespace game
