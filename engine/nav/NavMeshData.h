#pragma once
// A navigation mesh as data: Detour's tile blobs and the layout they go into, keyed by a hash of
// what they were built from. The same geometry and settings give the same mesh, so a mesh is
// built once: shipped baked next to its scene, and kept in memory while the process runs.
//
// Baked file (native byte order, as Detour's tiles are):
//   "CGNAVMSH" | u32 format | u32 Detour version | u64 input hash | u64 payload hash | payload
//   payload: f32 orig[3] | f32 tileWidth | f32 tileHeight | i32 maxTiles | i32 maxPolys |
//            u32 tile count | tile count x (u32 size | size bytes)
#include <DetourNavMesh.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace eng {

struct NavMeshData {
  dtNavMeshParams params{};
  std::vector<std::vector<unsigned char>> tiles;  // in the order they are added
};

// FNV-1a, 64 bits; `seed` chains several pieces.
std::uint64_t hashBytes(std::span<const unsigned char> bytes, std::uint64_t seed = 14695981039346656037ull);

// Writes `data` under `inputHash`; the reason when it cannot.
std::string writeNavMeshFile(const std::filesystem::path& file, std::uint64_t inputHash, const NavMeshData& data);

// Reads and checks a baked file: size, format, Detour version, the payload's hash and every tile's
// layout (counts against its size, indices in range, room for its links, coordinates in range), and
// what Detour itself refuses (no tiles, two at one place), so Detour never reads past a tile. On
// success `inputHash` is what the file was built from; otherwise the reason, and `out` is empty.
std::string readNavMeshFile(const std::filesystem::path& file, NavMeshData& out, std::uint64_t& inputHash);

// Coordinates of a mesh stay within this, so that Detour's squared distances stay finite.
inline constexpr float kMaxNavCoordinate = 1e9f;
// Tiles are at least this wide (the baker's are 64 cells of 0.2 m or more): a query's search box is
// walked tile by tile, and a grid of hair-wide tiles would make one query take hours.
inline constexpr float kMinNavTileSize = 1.0f;

// Whether one tile blob is whole, self-consistent and in its place on `grid` (what Detour relies on
// without checking).
bool tileIsSound(std::span<const unsigned char> tile, const dtNavMeshParams& grid);

}  // namespace eng
