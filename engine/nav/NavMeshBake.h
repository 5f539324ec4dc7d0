#pragma once
// Shipping navigation meshes baked: every scene of the build list is loaded alone, as a fresh
// install starts it, and its mesh written next to the scene file, or checked against the file
// already there. Rerun after the scenes change (`citygame bake-nav`); `citygame check` names the
// files that no longer match.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Runtime;

// A runtime with every module the scenes need, on `dataDir`, with nothing saved yet.
using RuntimeMaker = std::function<std::unique_ptr<Runtime>(const std::filesystem::path& dataDir)>;

struct NavBakeResult {
  std::vector<std::string> problems;  // one line each
  std::vector<std::string> written;   // files written (when baking)
};

// Bakes (`write`) or checks every scene's mesh.
NavBakeResult bakeNavMeshes(const std::filesystem::path& dataDir, const RuntimeMaker& make, bool write);

}  // namespace eng
