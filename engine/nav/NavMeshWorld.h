#pragma once
// The navigation mesh: made from the loaded scenes' static solid colliders (boxes, spheres and
// capsules; not triggers, not colliders carried by a Rigidbody, not character controllers) as they
// stand whenever a scene loads, additively too, or goes away (or on rebuild()), and the path
// queries agents use. The mesh is made when first asked for. The same colliders and settings give
// the same mesh, so it is built only when neither this process nor the loaded scene's baked file
// (`citygame bake-nav`) has it for exactly these inputs.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Subsystem.h"
#include "engine/math/Types.h"

namespace eng {

class Runtime;

class NavMeshWorld : public Subsystem {
 public:
  struct Settings {
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentClimb = 0.4f;
    float agentSlope = 45.0f;  // degrees
    float cellSize = 0.2f;     // grows for large scenes so the grid stays bounded
    float cellHeight = 0.1f;
    // How far from a point (half sizes of a box) the nearest point on the mesh is looked for.
    Vec3 searchExtents{5.0f, 10.0f, 5.0f};
  };

  explicit NavMeshWorld(Runtime& runtime);
  ~NavMeshWorld() override;
  NavMeshWorld(const NavMeshWorld&) = delete;
  NavMeshWorld& operator=(const NavMeshWorld&) = delete;

  static NavMeshWorld* of(Runtime& runtime);

  Settings settings;

  // Builds the mesh from the current scene objects; false when there is no walkable geometry.
  bool rebuild();
  bool hasMesh() const;
  int polygonCount() const;

  // The nearest point on the mesh within `extents` (half sizes) of `p`.
  bool samplePosition(Vec3 p, Vec3 extents, Vec3& onMesh);

  struct Path {
    std::vector<Vec3> corners;  // from the start point on the mesh to the end point
    bool partial = false;       // the end could not be reached; the path ends as near as it gets
  };
  // A path between two points already on the mesh (see samplePosition).
  bool findPath(Vec3 from, Vec3 to, Path& path);

  enum class Source { None, Built, Cached, Baked };
  // Where the current mesh came from (None: no mesh).
  Source source() const;
  // The hash of what the current mesh is made from (colliders and settings); 0 without a mesh.
  std::uint64_t inputHash() const;
  // Where a scene's baked mesh is shipped: next to the scene file.
  static std::filesystem::path bakedFile(const std::filesystem::path& dataDir, std::string_view scene);
  // Writes the current mesh with its input hash to `file`; the reason when there is nothing to write.
  std::string bake(const std::filesystem::path& file);
  // Drops the meshes kept in memory for scenes loaded again (all runtimes of the process share them).
  static void forgetCachedMeshes();

  void sceneLoaded(Scene& scene) override;
  void sceneUnloading(Scene& scene) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
