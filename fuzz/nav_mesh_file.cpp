// Baked navigation meshes: any payload, stamped with the hash a baked file carries so it reaches the
// tile checks, is refused or makes a mesh that every query play makes can use, never a crash. The
// input is a file's payload (grid, tile count, tiles), as the shipped .navmesh files hold after
// their header.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <array>
#include <cstring>
#include <vector>
#include <fstream>
#include <memory>

#include "engine/nav/NavMeshData.h"
#include "fuzz/FuzzSupport.h"

namespace {

template <class T>
void put(std::string& out, const T& v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path file = [] {
    const auto dir = fuzzsupport::scratchDir("navmesh");
    std::filesystem::create_directories(dir);
    return dir / "Fuzz.navmesh";
  }();
  // The header as writeNavMeshFile makes it: magic, format, Detour version, input key, payload hash.
  std::string bytes = "CGNAVMSH";
  put(bytes, std::uint32_t(1));
  put(bytes, std::uint32_t(DT_NAVMESH_VERSION));
  put(bytes, std::uint64_t(0));
  put(bytes, eng::hashBytes({data, size}));
  bytes.append(reinterpret_cast<const char*>(data), size);
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));

  eng::NavMeshData mesh;
  std::uint64_t key = 0;
  if (!eng::readNavMeshFile(file, mesh, key).empty()) return 0;

  // What play does with an accepted file: the mesh put together, and its queries.
  std::unique_ptr<dtNavMesh, void (*)(dtNavMesh*)> nav(dtAllocNavMesh(), &dtFreeNavMesh);
  if (!nav || dtStatusFailed(nav->init(&mesh.params))) __builtin_trap();  // accepted, then refused
  for (const auto& tile : mesh.tiles) {
    auto* copy = static_cast<unsigned char*>(dtAlloc(int(tile.size()), DT_ALLOC_PERM));
    std::memcpy(copy, tile.data(), tile.size());
    if (dtStatusFailed(nav->addTile(copy, int(tile.size()), DT_TILE_FREE_DATA, 0, nullptr))) __builtin_trap();
  }
  std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query(dtAllocNavMeshQuery(), &dtFreeNavMeshQuery);
  if (!query || dtStatusFailed(query->init(nav.get(), 2048))) return 0;
  dtQueryFilter filter;
  // Points at each tile's corners and centre, and beyond them, joined by paths.
  std::vector<std::array<float, 3>> points;
  for (const auto& tile : mesh.tiles) {
    dtMeshHeader h;
    std::memcpy(&h, tile.data(), sizeof h);
    for (float t : {-0.5f, 0.0f, 0.5f, 1.0f, 1.5f})
      points.push_back({h.bmin[0] + t * (h.bmax[0] - h.bmin[0]), h.bmin[1] + t * (h.bmax[1] - h.bmin[1]),
                        h.bmin[2] + (1.0f - t) * (h.bmax[2] - h.bmin[2])});
    if (points.size() > 40) break;
  }
  const float extents[3] = {5, 10, 5};
  std::vector<dtPolyRef> refs;
  std::vector<std::array<float, 3>> onMesh;
  for (const auto& p : points) {
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusSucceed(query->findNearestPoly(p.data(), extents, &filter, &ref, nearest)) && ref) {
      float closest[3];
      bool over = false;
      query->closestPointOnPoly(ref, p.data(), closest, &over);
      float height = 0;
      query->getPolyHeight(ref, nearest, &height);
      refs.push_back(ref);
      onMesh.push_back({nearest[0], nearest[1], nearest[2]});
    }
  }
  for (std::size_t i = 0; i + 1 < refs.size(); ++i) {
    dtPolyRef path[256];
    int count = 0;
    if (dtStatusFailed(query->findPath(refs[i], refs[i + 1], onMesh[i].data(), onMesh[i + 1].data(), &filter, path, &count, 256)) ||
        count == 0)
      continue;
    float end[3];
    query->closestPointOnPoly(path[count - 1], onMesh[i + 1].data(), end, nullptr);
    float straight[256 * 3];
    unsigned char flags[256];
    dtPolyRef straightRefs[256];
    int corners = 0;
    query->findStraightPath(onMesh[i].data(), end, path, count, straight, flags, straightRefs, &corners, 256);
  }
  return 0;
}
