/*
 * Gives a renderer private copies of its materials on first read and keeps track of which slot
 * contents are its own. The list of copies decides whether a slot is copied again, so reading and
 * replacing materials both prune it to what the slots still hold.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <iterator>

#include "engine/core/Assets.h"

namespace eng {

namespace {
// Indexed by the enum's value, so the order must match MeshShape.
constexpr const char* kMeshNames[] = {"Cube", "Sphere", "Capsule", "Cylinder", "Plane", "Quad"};
}

const char* meshShapeName(MeshShape shape) { return kMeshNames[int(shape)]; }

bool FieldTraits<MeshShape>::read(const nlohmann::json& j, MeshShape& out, LoadContext& ctx) {
  if (j.is_string())
    for (int i = 0; i < int(std::size(kMeshNames)); ++i)
      if (j.get<std::string>() == kMeshNames[i]) {
        out = MeshShape(i);
        return true;
      }
  return detail::typeError(ctx, "a mesh name (Cube, Sphere, Capsule, Cylinder, Plane, Quad)", j);
}

void Renderer::reflect(ClassBuilder<Renderer>& b) {
  b.field("materials", &Renderer::slots_).field("mesh", &Renderer::mesh).field("model", &Renderer::model);
}

bool Renderer::owns(const Material* m) const {
  return std::any_of(copies_.begin(), copies_.end(), [m](const auto& c) { return c.get() == m; });
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
  std::vector<std::shared_ptr<Material>> kept;
  for (auto& slot : slots_) {
    if (!slot) continue;
    if (!owns(slot.get())) {
      auto c = slot->copy();
      c->name = slot->name + " (Instance)";
      slot = std::move(c);
    }
    // One copy may sit in several slots; it is listed once.
    if (std::none_of(kept.begin(), kept.end(), [&](const auto& k) { return k == slot; })) kept.push_back(slot);
  }
  // Replaced after the loop because owns() consults the old list for each slot. Two slots sharing
  // one asset therefore get two separate copies.
  copies_ = std::move(kept);
  return slots_;
}

void Renderer::setMaterials(std::vector<std::shared_ptr<Material>> materials) {
  slots_ = std::move(materials);
  // Copies that left every slot are forgotten; one put back later is copied again.
  std::erase_if(copies_, [this](const auto& c) {
    return std::none_of(slots_.begin(), slots_.end(), [&](const auto& s) { return s == c; });
  });
}

std::shared_ptr<Material> Renderer::material() {
  const auto& m = materials();
  return m.empty() ? nullptr : m[0];
}

void Renderer::setMaterial(std::shared_ptr<Material> m) {
  auto slots = slots_;
  if (slots.empty()) slots.push_back(std::move(m));
  else slots[0] = std::move(m);
  setMaterials(std::move(slots));
}

}  // namespace eng
