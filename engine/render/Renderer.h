#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/render/Material.h"

namespace eng {

// The shape a renderer draws, scaled by its object: a unit cube, a sphere of diameter 1, a capsule of
// radius 0.5 and height 2, a cylinder of diameter 1 and height 2, a 10 x 10 plane, a 1 x 1 quad.
enum class MeshShape { Cube, Sphere, Capsule, Cylinder, Plane, Quad };

const char* meshShapeName(MeshShape shape);

// Scene data names the shape: "mesh": "Sphere". Any other name is a load error.
template <>
struct FieldTraits<MeshShape> {
  static const char* typeName() { return "mesh"; }
  static bool read(const nlohmann::json& j, MeshShape& out, LoadContext& ctx);
  static nlohmann::json write(MeshShape v) { return meshShapeName(v); }
  static void remap(MeshShape&, const RefRemap&) {}
};

// Draws its object with the materials in its slots (scene data: "materials", material asset
// names). Switching it off hides the mesh. "model" names one of the window's generated models
// (a car, a person, a building...) to draw instead of the plain shape; a model stretches over its
// object's box collider when it has one. An unknown model name draws the shape.
//
// Reading materials() gives the renderer its own copies: every slot that still holds a material it
// did not copy itself is replaced by a copy named "<name> (Instance)". Later reads return the same
// copies, so changes to them stay with this renderer. Giving it materials with setMaterials() puts
// them in the slots as they are; the next materials() read copies those in turn.
class Renderer : public Component {
 public:
  MeshShape mesh = MeshShape::Cube;
  std::string model;

  const std::vector<std::shared_ptr<Material>>& materials();
  // The slots as they are, without copying (shared assets until materials() replaced them).
  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return slots_; }
  void setMaterials(std::vector<std::shared_ptr<Material>> materials);
  void setSharedMaterials(std::vector<std::shared_ptr<Material>> materials) { setMaterials(std::move(materials)); }
  // Slot 0; nullptr when there are no slots.
  std::shared_ptr<Material> material();
  std::shared_ptr<Material> sharedMaterial() const { return slots_.empty() ? nullptr : slots_[0]; }
  // Puts `m` in slot 0 (adding the slot when there is none).
  void setMaterial(std::shared_ptr<Material> m);

  static void reflect(ClassBuilder<Renderer>& b);

 private:
  bool owns(const Material* m) const;

  std::vector<std::shared_ptr<Material>> slots_;
  std::vector<std::shared_ptr<Material>> copies_;  // the copies this renderer made that are still in a slot
};

class MeshRenderer : public Renderer {};
class SkinnedMeshRenderer : public Renderer {};

}  // namespace eng
