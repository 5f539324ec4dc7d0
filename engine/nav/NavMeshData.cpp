#include "engine/nav/NavMeshData.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <tuple>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace eng {

namespace {

constexpr char kMagic[8] = {'C', 'G', 'N', 'A', 'V', 'M', 'S', 'H'};
constexpr std::uint32_t kFormat = 1;
// 8 + 4 + 4 + 8 + 8 = 32 bytes: the magic, two 32-bit versions and two 64-bit hashes. The payload
// starts right after.
constexpr std::size_t kHeaderSize = sizeof(kMagic) + 4 + 4 + 8 + 8;
// Far above any scene's mesh; a bigger file is not ours.
constexpr std::uintmax_t kMaxFileSize = 256ull << 20;

// Appends the value's bytes as they lie in memory, so T has to be a plain type of fixed width
// without padding.
template <class T>
void put(std::vector<unsigned char>& out, const T& v) {
  const auto* p = reinterpret_cast<const unsigned char*>(&v);
  out.insert(out.end(), p, p + sizeof(T));
}

// Reads a T at `at`, moving on; false past the end.
struct Reader {
  std::span<const unsigned char> bytes;
  std::size_t at = 0;
  template <class T>
  bool get(T& v) {
    // Written as a subtraction because `at` never passes the end, whereas at + sizeof(T) could
    // overflow. A failed read leaves both v and `at` as they were.
    if (bytes.size() - at < sizeof(T)) return false;
    std::memcpy(&v, bytes.data() + at, sizeof(T));
    at += sizeof(T);
    return true;
  }
};

// The field order here is the file layout: readNavMeshFile reads the same sequence, so a change to
// one needs the same change in the other and a new kFormat.
std::vector<unsigned char> payloadOf(const NavMeshData& d) {
  std::vector<unsigned char> out;
  for (float f : d.params.orig) put(out, f);
  put(out, d.params.tileWidth);
  put(out, d.params.tileHeight);
  put(out, std::int32_t(d.params.maxTiles));
  put(out, std::int32_t(d.params.maxPolys));
  put(out, std::uint32_t(d.tiles.size()));
  for (const auto& t : d.tiles) {
    put(out, std::uint32_t(t.size()));
    out.insert(out.end(), t.begin(), t.end());
  }
  return out;
}

bool finite(const float* v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

bool paramsAreSound(const dtNavMeshParams& p) {
  for (float v : {p.orig[0], p.orig[1], p.orig[2], p.tileWidth, p.tileHeight})
    if (!(std::abs(v) <= kMaxNavCoordinate)) return false;
  if (!(p.tileWidth >= kMinNavTileSize) || !(p.tileHeight >= kMinNavTileSize)) return false;
  // Detour packs tile and polygon indices into 22 bits of a reference here.
  auto bits = [](int v) {
    int r = 0;
    while (r < 31 && (1 << r) < v) ++r;
    return r;
  };
  return p.maxTiles > 0 && p.maxPolys > 0 && bits(p.maxTiles) + bits(p.maxPolys) <= 22;
}

// What Detour would refuse of sound tiles: none at all, two at one place, or anything its own
// set-up turns down (tried on a copy, as play would put them together).
std::string meshRefusal(const NavMeshData& d) {
  if (d.tiles.empty()) return "has no tiles";
  std::set<std::tuple<int, int, int>> places;
  for (const auto& t : d.tiles) {
    dtMeshHeader h;
    std::memcpy(&h, t.data(), sizeof h);
    if (!places.emplace(h.x, h.y, h.layer).second) return "has two tiles at one place";
  }
  std::unique_ptr<dtNavMesh, void (*)(dtNavMesh*)> mesh(dtAllocNavMesh(), &dtFreeNavMesh);
  if (!mesh || dtStatusFailed(mesh->init(&d.params))) return "was refused by the navigation library";
  for (const auto& t : d.tiles) {
    auto* copy = static_cast<unsigned char*>(dtAlloc(int(t.size()), DT_ALLOC_PERM));
    if (!copy) return "was refused by the navigation library";
    std::memcpy(copy, t.data(), t.size());
    if (dtStatusFailed(mesh->addTile(copy, int(t.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(copy);
      return "was refused by the navigation library";
    }
  }
  return "";
}

}  // namespace

// Xor comes before the multiply, as FNV-1a has it. Empty input returns the seed, and chaining two
// pieces gives the hash of their bytes joined, with no mark of where one ended.
std::uint64_t hashBytes(std::span<const unsigned char> bytes, std::uint64_t seed) {
  std::uint64_t h = seed;
  for (unsigned char b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
}

bool tileIsSound(std::span<const unsigned char> tile, const dtNavMeshParams& grid) {
  if (tile.size() < sizeof(dtMeshHeader)) return false;
  dtMeshHeader h;
  std::memcpy(&h, tile.data(), sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION || h.layer != 0) return false;
  // No off-mesh connections are built here, so every polygon is a ground polygon with a detail mesh.
  if (h.offMeshConCount != 0 || h.offMeshBase != h.polyCount || h.detailMeshCount != h.polyCount) return false;
  const int counts[] = {h.polyCount, h.vertCount, h.maxLinkCount, h.detailVertCount, h.detailTriCount, h.bvNodeCount};
  for (int c : counts)
    if (c < 0 || c > (1 << 20)) return false;
  if (h.polyCount == 0 || h.vertCount == 0 || h.polyCount > grid.maxPolys || !finite(h.bmin, 3) || !finite(h.bmax, 3) ||
      !std::isfinite(h.bvQuantFactor) || h.bvQuantFactor <= 0)
    return false;
  // Where the tile sits: its box in its own cell of the grid, within the coordinates the queries
  // can measure (squared distances past the float range leave Detour without a nearest edge).
  const float margin = std::max(grid.tileWidth, grid.tileHeight);
  const float cellX = grid.orig[0] + float(h.x) * grid.tileWidth, cellZ = grid.orig[2] + float(h.y) * grid.tileHeight;
  for (int k = 0; k < 3; ++k)
    if (!(std::abs(h.bmin[k]) <= kMaxNavCoordinate && std::abs(h.bmax[k]) <= kMaxNavCoordinate && h.bmin[k] <= h.bmax[k]))
      return false;
  if (std::abs(h.bmin[0] - cellX) > margin || std::abs(h.bmin[2] - cellZ) > margin) return false;

  // The sections in Detour's order and alignment; the tile must be exactly their sum.
  const auto n = [](int count, std::size_t each) { return std::size_t(dtAlign4(int(std::size_t(count) * each))); };
  const std::size_t header = n(1, sizeof(dtMeshHeader));
  const std::size_t verts = n(h.vertCount, sizeof(float) * 3);
  const std::size_t polys = n(h.polyCount, sizeof(dtPoly));
  const std::size_t links = n(h.maxLinkCount, sizeof(dtLink));
  const std::size_t details = n(h.detailMeshCount, sizeof(dtPolyDetail));
  const std::size_t detailVerts = n(h.detailVertCount, sizeof(float) * 3);
  const std::size_t detailTris = n(h.detailTriCount, 4);
  const std::size_t bv = n(h.bvNodeCount, sizeof(dtBVNode));
  if (header + verts + polys + links + details + detailVerts + detailTris + bv != tile.size()) return false;

  const unsigned char* at = tile.data() + header;
  auto section = [&at](std::size_t size) {
    const unsigned char* s = at;
    at += size;
    return s;
  };
  // Copied out, as the blob promises no alignment.
  auto take = [&]<class T>(std::vector<T>& out, std::size_t count, std::size_t size) {
    out.resize(count);
    const unsigned char* s = section(size);
    if (count) std::memcpy(out.data(), s, count * sizeof(T));
  };
  std::vector<float> v, dv;
  std::vector<dtPoly> ps;
  std::vector<dtPolyDetail> ds;
  std::vector<unsigned char> tris;
  std::vector<dtBVNode> nodes;
  take(v, std::size_t(h.vertCount) * 3, verts);
  take(ps, std::size_t(h.polyCount), polys);
  section(links);
  take(ds, std::size_t(h.detailMeshCount), details);
  take(dv, std::size_t(h.detailVertCount) * 3, detailVerts);
  take(tris, std::size_t(h.detailTriCount) * 4, detailTris);
  take(nodes, std::size_t(h.bvNodeCount), bv);
  // Every vertex near the tile's box.
  const float slack[3] = {margin, h.bmax[1] - h.bmin[1] + margin, margin};
  auto nearBox = [&](const std::vector<float>& points) {
    for (std::size_t i = 0; i < points.size(); ++i) {
      const std::size_t k = i % 3;
      if (!(points[i] >= h.bmin[k] - slack[k] && points[i] <= h.bmax[k] + slack[k]) ||
          !(std::abs(points[i]) <= kMaxNavCoordinate))
        return false;
    }
    return true;
  };
  if (!nearBox(v) || !nearBox(dv)) return false;

  // The links Detour will make: one per edge, two more per edge on the tile's border (as its builder
  // counts them). It writes its list of free links over that many, whatever the header says.
  std::int64_t linkCount = 0;
  for (std::size_t i = 0; i < ps.size(); ++i) {
    const dtPoly& p = ps[i];
    if (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON || p.getType() != DT_POLYTYPE_GROUND) return false;
    for (int j = 0; j < p.vertCount; ++j) {
      if (p.verts[j] >= h.vertCount) return false;
      if (!(p.neis[j] & DT_EXT_LINK) && p.neis[j] > h.polyCount) return false;  // 1-based, 0 for none
      linkCount += (p.neis[j] & DT_EXT_LINK) ? 3 : 1;
    }
    const dtPolyDetail& d = ds[i];
    if (d.triCount == 0 || std::uint64_t(d.vertBase) + d.vertCount > std::uint64_t(h.detailVertCount) ||
        std::uint64_t(d.triBase) + d.triCount > std::uint64_t(h.detailTriCount))
      return false;
    // The nearest point on a polygon is looked for on its outline's detail edges: it needs one.
    bool outline = false;
    for (unsigned t = d.triBase; t < d.triBase + d.triCount; ++t) {
      for (int k = 0; k < 3; ++k) {
        if (tris[t * 4 + unsigned(k)] >= p.vertCount + d.vertCount) return false;
        outline = outline || (dtGetDetailTriEdgeFlags(tris[t * 4 + 3], k) & DT_DETAIL_EDGE_BOUNDARY);
      }
    }
    if (!outline) return false;
  }
  if (linkCount > h.maxLinkCount) return false;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const int idx = nodes[i].i;
    if (idx >= 0 ? idx >= h.polyCount : std::size_t(-std::int64_t(idx)) > nodes.size() - i) return false;
  }
  return true;
}

std::string writeNavMeshFile(const std::filesystem::path& file, std::uint64_t inputHash, const NavMeshData& data) {
  const std::vector<unsigned char> payload = payloadOf(data);
  std::vector<unsigned char> out(kMagic, kMagic + sizeof(kMagic));
  put(out, kFormat);
  put(out, std::uint32_t(DT_NAVMESH_VERSION));
  put(out, inputHash);
  put(out, hashBytes(payload));
  out.insert(out.end(), payload.begin(), payload.end());
  // Written aside and moved over, so a reader never sees half a file. The file aside is made new
  // (never opened through a link someone left there, which would write wherever it points).
  std::filesystem::path tmp = file;
  tmp += ".tmp";
  std::error_code ec;
  if (std::filesystem::symlink_status(tmp, ec).type() != std::filesystem::file_type::not_found &&
      !std::filesystem::remove(tmp, ec))
    return "could not write " + tmp.string() + " (something is in its place that cannot be removed)";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return "could not write " + tmp.string() + " (" + std::generic_category().message(errno) + ")";
  bool written = true;
  for (std::size_t at = 0; written && at < out.size();) {
    const ::ssize_t n = ::write(fd, out.data() + at, out.size() - at);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) at += std::size_t(n);
  }
  written = ::fsync(fd) == 0 && written;
  written = ::close(fd) == 0 && written;
  if (written) std::filesystem::rename(tmp, file, ec);
  if (!written || ec) {
    std::filesystem::remove(tmp, ec);
    return "could not write " + file.string();
  }
  return "";
}

std::string readNavMeshFile(const std::filesystem::path& file, NavMeshData& out, std::uint64_t& inputHash) {
  out = {};
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return "cannot be read";
  if (size < kHeaderSize) return "is truncated";
  if (size > kMaxFileSize) return "is too large to be a navigation mesh";
  std::vector<unsigned char> bytes(std::size_t(size), 0);
  {
    std::ifstream f(file, std::ios::binary);
    f.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!f || f.gcount() != std::streamsize(bytes.size())) return "cannot be read";
  }
  if (std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) return "is not a baked navigation mesh";
  Reader r{bytes, sizeof(kMagic)};
  std::uint32_t format = 0, detour = 0;
  std::uint64_t input = 0, payloadHash = 0;
  r.get(format);
  r.get(detour);
  r.get(input);
  r.get(payloadHash);
  if (format != kFormat || detour != std::uint32_t(DT_NAVMESH_VERSION)) return "was baked in another format";
  if (hashBytes(std::span(bytes).subspan(kHeaderSize)) != payloadHash) return "is corrupt (its contents do not match their hash)";

  NavMeshData d;
  std::int32_t maxTiles = 0, maxPolys = 0;
  std::uint32_t tiles = 0;
  bool ok = true;
  for (float& f : d.params.orig) ok = ok && r.get(f);
  ok = ok && r.get(d.params.tileWidth) && r.get(d.params.tileHeight) && r.get(maxTiles) && r.get(maxPolys) && r.get(tiles);
  d.params.maxTiles = maxTiles;
  d.params.maxPolys = maxPolys;
  if (!ok || !paramsAreSound(d.params) || tiles > std::uint32_t(maxTiles)) return "has a broken layout";
  for (std::uint32_t i = 0; i < tiles; ++i) {
    std::uint32_t n = 0;
    if (!r.get(n) || bytes.size() - r.at < n) return "is truncated";
    const std::span<const unsigned char> tile(bytes.data() + r.at, n);
    if (!tileIsSound(tile, d.params)) return "has a broken tile";
    d.tiles.emplace_back(tile.begin(), tile.end());
    r.at += n;
  }
  if (r.at != bytes.size()) return "has bytes past its end";
  if (std::string why = meshRefusal(d); !why.empty()) return why;
  out = std::move(d);
  inputHash = input;
  return "";
}

}  // namespace eng
