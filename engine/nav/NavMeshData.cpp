/*
 * Turns a navigation mesh into one checked binary file and back. Writing puts a fixed header, with
 * a hash of the payload, before the grid parameters and the length-prefixed tiles. Reading goes
 * through the same fields in the same order and hands over a result only after the size, format,
 * hash, grid and tile checks have passed. Detour follows the indices inside a tile without
 * checking them, so tileIsSound tests them beforehand.
 */
#include "engine/nav/NavMeshData.h"

#include <DetourCommon.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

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
  if (!finite(p.orig, 3) || !std::isfinite(p.tileWidth) || !std::isfinite(p.tileHeight) || p.tileWidth <= 0 ||
      p.tileHeight <= 0)
    return false;
  // Detour packs tile and polygon indices into 22 bits of a reference here.
  auto bits = [](int v) {
    // The smallest r with 2^r >= v. 4096 tiles take 12 bits and 1024 polygons take 10, which just
    // fits 22; 4097 tiles would take 13 and be refused.
    int r = 0;
    while (r < 31 && (1 << r) < v) ++r;
    return r;
  };
  return p.maxTiles > 0 && p.maxPolys > 0 && bits(p.maxTiles) + bits(p.maxPolys) <= 22;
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

// The checks build on each other: the header is read first, its counts are bounded, the bounded
// counts give the section sizes, and only when those add up to the blob are the sections read and
// their indices tested.
bool tileIsSound(std::span<const unsigned char> tile) {
  if (tile.size() < sizeof(dtMeshHeader)) return false;
  dtMeshHeader h;
  std::memcpy(&h, tile.data(), sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION || h.layer != 0) return false;
  // No off-mesh connections are built here, so every polygon is a ground polygon with a detail mesh.
  if (h.offMeshConCount != 0 || h.offMeshBase != h.polyCount || h.detailMeshCount != h.polyCount) return false;
  const int counts[] = {h.polyCount, h.vertCount, h.maxLinkCount, h.detailVertCount, h.detailTriCount, h.bvNodeCount};
  // The cap keeps the size arithmetic below inside an int: 2^20 vertices of 12 bytes come to 12
  // MiB.
  for (int c : counts)
    if (c < 0 || c > (1 << 20)) return false;
  if (h.polyCount == 0 || h.vertCount == 0 || !finite(h.bmin, 3) || !finite(h.bmax, 3) || !std::isfinite(h.bvQuantFactor))
    return false;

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
  // Equality turns away both short and overlong blobs, and lets the copies below run without
  // bounds checks of their own.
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
  // Links are stepped over unread, since Detour sets them up afresh when the tile is added.
  section(links);
  take(ds, std::size_t(h.detailMeshCount), details);
  take(dv, std::size_t(h.detailVertCount) * 3, detailVerts);
  take(tris, std::size_t(h.detailTriCount) * 4, detailTris);
  take(nodes, std::size_t(h.bvNodeCount), bv);
  if (!finite(v.data(), v.size()) || !finite(dv.data(), dv.size())) return false;

  for (std::size_t i = 0; i < ps.size(); ++i) {
    const dtPoly& p = ps[i];
    if (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON || p.getType() != DT_POLYTYPE_GROUND) return false;
    for (int j = 0; j < p.vertCount; ++j) {
      if (p.verts[j] >= h.vertCount) return false;
      // An edge that borders another tile carries DT_EXT_LINK and a side instead of a polygon
      // number, so the range test skips it.
      if (!(p.neis[j] & DT_EXT_LINK) && p.neis[j] > h.polyCount) return false;  // 1-based, 0 for none
    }
    const dtPolyDetail& d = ds[i];
    // Added in 64 bits because the base is a 32-bit value: 4294967295 + 2 would wrap to 1 and
    // pass.
    if (std::uint64_t(d.vertBase) + d.vertCount > std::uint64_t(h.detailVertCount) ||
        std::uint64_t(d.triBase) + d.triCount > std::uint64_t(h.detailTriCount))
      return false;
    // Each detail triangle is four bytes, three indices and a flag byte. Indices below p.vertCount
    // mean the polygon's own corners and the rest its extra detail vertices, so 5 corners with 2
    // extras allow 0 to 6.
    for (unsigned t = d.triBase; t < d.triBase + d.triCount; ++t)
      for (int k = 0; k < 3; ++k)
        if (tris[t * 4 + unsigned(k)] >= p.vertCount + d.vertCount) return false;
  }
  // A leaf holds a polygon index; an inner node holds minus the number of nodes to skip. The skip
  // may land one past the last node but no further: at node 2 of 10, -8 is accepted and -9
  // refused. Widening to 64 bits lets the lowest int be negated.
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
  // The hash covers the payload alone; the header fields before it are not part of it.
  put(out, hashBytes(payload));
  out.insert(out.end(), payload.begin(), payload.end());
  // Written aside and moved over, so a reader never sees half a file.
  std::filesystem::path tmp = file;
  tmp += ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    if (!f) return "could not write " + tmp.string();
  }
  std::error_code ec;
  // The temporary file lies in the same directory, so the move stays within one file system and
  // replaces an older bake.
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return "could not write " + file.string();
  }
  return "";
}

// The file size is tested before the buffer is allocated, so a huge file costs no memory.
// inputHash is written just on success.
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
  // The results can be ignored: the size test has made sure that all 32 header bytes are there.
  r.get(format);
  r.get(detour);
  r.get(input);
  r.get(payloadHash);
  // Tested before the hash, so a file from another format is named as such and not as corrupt.
  if (format != kFormat || detour != std::uint32_t(DT_NAVMESH_VERSION)) return "was baked in another format";
  if (hashBytes(std::span(bytes).subspan(kHeaderSize)) != payloadHash) return "is corrupt (its contents do not match their hash)";

  NavMeshData d;
  std::int32_t maxTiles = 0, maxPolys = 0;
  std::uint32_t tiles = 0;
  // Once a read fails, `ok` stops the later ones, so no field is filled from a shifted position.
  bool ok = true;
  for (float& f : d.params.orig) ok = ok && r.get(f);
  ok = ok && r.get(d.params.tileWidth) && r.get(d.params.tileHeight) && r.get(maxTiles) && r.get(maxPolys) && r.get(tiles);
  d.params.maxTiles = maxTiles;
  d.params.maxPolys = maxPolys;
  // paramsAreSound comes before the tile count test because it proves maxTiles positive, which the
  // cast to unsigned relies on.
  if (!ok || !paramsAreSound(d.params) || tiles > std::uint32_t(maxTiles)) return "has a broken layout";
  for (std::uint32_t i = 0; i < tiles; ++i) {
    std::uint32_t n = 0;
    // The length comes from the file, so it is held against the bytes left before a span is made
    // over them.
    if (!r.get(n) || bytes.size() - r.at < n) return "is truncated";
    const std::span<const unsigned char> tile(bytes.data() + r.at, n);
    if (!tileIsSound(tile)) return "has a broken tile";
    d.tiles.emplace_back(tile.begin(), tile.end());
    r.at += n;
  }
  if (r.at != bytes.size()) return "has bytes past its end";
  out = std::move(d);
  inputHash = input;
  return "";
}

}  // namespace eng
