/*
 * Handles each scene in a runtime of its own, so colliders of one scene cannot enter the mesh of
 * another. Writing bakes what the world has just built, while checking compares the key stored in
 * the file with the hash of the scene's present inputs. Problems are collected and the loop goes
 * on to the next scene.
 */
#include "engine/nav/NavMeshBake.h"

#include <fmt/format.h>

#include "engine/core/Runtime.h"
#include "engine/nav/NavMeshData.h"
#include "engine/nav/NavMeshWorld.h"
#include "engine/scene/SceneManager.h"

namespace eng {

NavBakeResult bakeNavMeshes(const std::filesystem::path& dataDir, const RuntimeMaker& make, bool write) {
  NavBakeResult out;
  std::vector<std::string> scenes;
  {
    // This runtime serves to read the list and is gone before the first scene is loaded.
    auto rt = make(dataDir);
    scenes = rt->scenes().buildList();
  }
  for (const std::string& scene : scenes) {
    const std::filesystem::path file = NavMeshWorld::bakedFile(dataDir, scene);
    // Built here, not taken from memory or from the file being checked.
    NavMeshWorld::forgetCachedMeshes();
    std::error_code ec;
    // With the old file left in place, a matching key would make the world read it back instead of
    // building. It also means a scene that has lost its mesh ends up without a file.
    if (write) std::filesystem::remove(file, ec);
    auto rt = make(dataDir);
    NavMeshWorld* nav = NavMeshWorld::of(*rt);
    if (!nav || !rt->scenes().loadNow(scene)) {
      out.problems.push_back(fmt::format("scene \"{}\": cannot be loaded to bake its navigation mesh", scene));
      continue;
    }
    const bool exists = std::filesystem::exists(file, ec);
    if (write) {
      if (nav->hasMesh()) {
        if (std::string why = nav->bake(file); !why.empty()) out.problems.push_back(why);
        else out.written.push_back(file.string());
      }
      continue;
    }
    if (!nav->hasMesh()) {
      if (exists) out.problems.push_back(fmt::format("{}: scene \"{}\" has no navigation mesh any more; run citygame bake-nav", file.string(), scene));
      continue;
    }
    if (!exists) {
      out.problems.push_back(fmt::format("{}: scene \"{}\" has no baked navigation mesh; run citygame bake-nav", file.string(), scene));
      continue;
    }
    NavMeshData data;
    std::uint64_t key = 0;
    // A sound file can still be stale, so its key is compared only once the read has succeeded;
    // the tile bytes themselves are not compared.
    if (std::string why = readNavMeshFile(file, data, key); !why.empty())
      out.problems.push_back(fmt::format("{} {}; run citygame bake-nav", file.string(), why));
    else if (key != nav->inputHash())
      out.problems.push_back(fmt::format("{}: the baked navigation mesh is stale (scene \"{}\" changed); run citygame bake-nav", file.string(), scene));
  }
  NavMeshWorld::forgetCachedMeshes();
  return out;
}

}  // namespace eng
