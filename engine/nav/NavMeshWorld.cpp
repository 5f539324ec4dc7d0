/*
 * Turns the scenes' static colliders into a Detour navigation mesh and answers nearest-point and
 * path queries on it. A scene load gathers triangles, hashes them with the settings and lays a
 * tile grid, then stops there. The first query afterwards makes the mesh: from the process-wide
 * cache, from the scene's baked file, or tile by tile through Recast. All three ways end in the
 * same step, which copies the tile blobs into a fresh dtNavMesh and sets up its query object.
 * Public methods therefore pass through `ready()` before they touch the mesh, and even const ones
 * may trigger a build.
 */
#include "engine/nav/NavMeshWorld.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/nav/NavMeshData.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/SceneManager.h"

namespace eng {

namespace {

// A grid side holds at most 64 x 64 = 4096 cells: 819.2 m at 0.2 m cells. Beyond that `layoutFor`
// widens the cells instead of adding tiles.
constexpr int kTileCells = 64;
constexpr int kMaxTilesPerSide = 64;
// Sizes the stack arrays of `findPath`, for polygons and for corners. A corridor cut off here does
// not end in the goal polygon, so it is reported as partial.
constexpr int kMaxPathPolys = 512;
// Set on polygons in `buildTile` and required by the query filter, so the two must agree. Baked
// tiles carry it too: a new value needs a new kBuildVersion.
constexpr unsigned short kWalkFlag = 1;

// Triangle soup in world space: `verts` holds x, y, z triples and `tris` holds triples of vertex
// numbers. `gather` sets the bounds once the vertices are in, and `layoutFor` later raises the
// top.
struct Geometry {
  std::vector<float> verts;
  std::vector<int> tris;
  std::array<float, 3> bmin{0, 0, 0}, bmax{0, 0, 0};
};

// Triangles of a convex solid, wound so that their normals point away from `centre`, inside it
// (Recast reads walkable faces from the winding).
void addTriangle(Geometry& g, int base, const std::vector<Vec3>& v, int i, int j, int k, Vec3 centre) {
  // The cross product is the normal for the order i, j, k. If it points against the direction from
  // the centre to the triangle's middle, two corners are swapped. This lets callers list corners
  // in either order and keeps mirrored (negative) scales right.
  const Vec3 n = glm::cross(v[std::size_t(j)] - v[std::size_t(i)], v[std::size_t(k)] - v[std::size_t(i)]);
  const Vec3 out = (v[std::size_t(i)] + v[std::size_t(j)] + v[std::size_t(k)]) / 3.0f - centre;
  if (glm::dot(n, out) >= 0) g.tris.insert(g.tris.end(), {base + i, base + j, base + k});
  else g.tris.insert(g.tris.end(), {base + i, base + k, base + j});
}

// Appends, so a caller must read its `base` index before this call; afterwards the count already
// includes the new vertices.
void addVerts(Geometry& g, const std::vector<Vec3>& v) {
  for (const Vec3& p : v) g.verts.insert(g.verts.end(), {p.x, p.y, p.z});
}

// A box's 12 triangles in world space.
void addBox(Geometry& g, const Mat4& m, Vec3 localCentre, Vec3 size) {
  // A negative size would only swap corners, so the magnitude is enough; scale and mirroring come
  // from the matrix.
  const Vec3 half = glm::abs(size) * 0.5f;
  const int base = int(g.verts.size() / 3);
  std::vector<Vec3> world(8);
  for (int i = 0; i < 8; ++i) {
    // The bits of i pick the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 (binary 101)
    // is +x, -y, +z. The face table below relies on this numbering.
    const Vec3 corner(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
    world[std::size_t(i)] = Vec3(m * Vec4(localCentre + corner, 1.0f));
  }
  addVerts(g, world);
  const Vec3 centre = Vec3(m * Vec4(localCentre, 1.0f));
  // Corners run around the edge of each face, so entries 0 and 2 are diagonal and split it into
  // two triangles. {0, 2, 6, 4} is the -x side: all four have bit 0 clear.
  static constexpr int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  for (const auto& f : faces) {
    addTriangle(g, base, world, f[0], f[1], f[2], centre);
    addTriangle(g, base, world, f[0], f[2], f[3], centre);
  }
}

// A sphere (halfLength 0) or an upright capsule in the object's frame, as rings of `kSides` points
// from the bottom pole to the top one. Sizes are world units; the object's rotation and position
// place it, as the physics world does (radius by the largest scale, capsule height by the y scale).
void addRounded(Geometry& g, const SceneObject& o, Vec3 localCentre, float radius, float halfLength) {
  constexpr int kSides = 12;
  constexpr int kCapRings = 3;  // rings between a pole and the equator
  const Quat r = o.rotation();
  // The offset takes the signed scale, so a mirrored object moves its collider to the other side;
  // sizes arrive here already made positive.
  const Vec3 centre = o.position() + r * (localCentre * o.lossyScale());
  std::vector<Vec3> v;
  std::vector<int> ringStart;
  v.push_back(centre + r * Vec3(0, -halfLength - radius, 0));
  auto ring = [&](float y, float ringRadius) {
    ringStart.push_back(int(v.size()));
    for (int s = 0; s < kSides; ++s) {
      const float a = 2.0f * 3.14159265f * float(s) / float(kSides);
      v.push_back(centre + r * Vec3(ringRadius * std::cos(a), y, ringRadius * std::sin(a)));
    }
  };
  // With three rings the angle t goes 60, 30, 0 degrees, so ring radii are 0.5, 0.87 and 1 times
  // the radius, the last being the equator.
  for (int i = 1; i <= kCapRings; ++i) {  // lower cap, up to the equator
    const float t = 1.5707963f * float(kCapRings - i) / float(kCapRings);
    ring(-halfLength - radius * std::sin(t), radius * std::cos(t));
  }
  // A capsule starts at 0 and gets a second equator at the top of its straight part, six rings in
  // all. A sphere's would coincide with the lower one and give triangles without area, so it has
  // five.
  for (int i = halfLength > 0 ? 0 : 1; i < kCapRings; ++i) {  // upper cap; a sphere shares the equator
    const float t = 1.5707963f * float(i) / float(kCapRings);
    ring(halfLength + radius * std::sin(t), radius * std::cos(t));
  }
  v.push_back(centre + r * Vec3(0, halfLength + radius, 0));
  const int base = int(g.verts.size() / 3);
  addVerts(g, v);
  const int top = int(v.size()) - 1;
  // The poles are closed with fans, and neighbouring rings are joined by quads of two triangles.
  // `n` wraps from side 11 back to 0 to close the ring.
  for (int s = 0; s < kSides; ++s) {
    const int n = (s + 1) % kSides;
    addTriangle(g, base, v, 0, ringStart.front() + s, ringStart.front() + n, centre);
    addTriangle(g, base, v, top, ringStart.back() + s, ringStart.back() + n, centre);
    for (std::size_t k = 0; k + 1 < ringStart.size(); ++k) {
      const int a = ringStart[k], b = ringStart[k + 1];
      addTriangle(g, base, v, a + s, b + s, b + n, centre);
      addTriangle(g, base, v, a + s, b + n, a + n, centre);
    }
  }
}

void addCollider(Geometry& g, const Collider& c) {
  const SceneObject& o = c.object();
  const ColliderShape shape = c.shape();
  // Scale signs are dropped for sizes: a mirrored collider is as large as the plain one.
  const Vec3 s = glm::abs(o.lossyScale());
  switch (shape.kind) {
    case ColliderShape::Kind::Box: addBox(g, o.localToWorld(), c.center, shape.size); break;
    case ColliderShape::Kind::Sphere:
      addRounded(g, o, c.center, std::abs(shape.radius) * std::max({s.x, s.y, s.z}), 0.0f);
      break;
    case ColliderShape::Kind::Capsule: {
      const float radius = std::abs(shape.radius) * std::max(s.x, s.z);
      // The height cannot fall below two caps, so halfLength never goes negative. Radius 0.5 and
      // height 2 under scale (2, 1, 1) give radius 1 and height max(2, 2) = 2: halfLength 0, a
      // sphere.
      const float height = std::max(std::abs(shape.height) * s.y, 2.0f * radius);
      addRounded(g, o, c.center, radius, height * 0.5f - radius);
      break;
    }
  }
}

// Looks at the object itself first, then up through its parents. A disabled surface does not end
// the search; an active one higher up still counts.
bool underSurface(const SceneObject& o) {
  for (const SceneObject* p = &o; p; p = p->parent())
    if (auto s = p->getComponent<NavMeshSurface>(); s && s->isActiveAndEnabled()) return true;
  return false;
}

// Owners for Recast's C-style allocations.
struct RcDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RcPtr = std::unique_ptr<T, RcDeleter>;

// Detour objects come from its own allocator and must go back through its free functions, not
// through delete.
struct NavMeshDeleter {
  void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
  void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
};

// The smallest r with 2^r >= v: 1 gives 0, 5 gives 3, 64 gives 6.
int ceilLog2(unsigned v) {
  int r = 0;
  while ((1u << r) < v) ++r;
  return r;
}

// Meshes already made in this process, by the hash of their inputs: a scene loaded again, or the
// same static world in another runtime, takes its mesh from here. A few scenes' worth.
class MeshCache {
 public:
  // Returns shared ownership, so the data outlives its eviction while a caller holds it.
  std::shared_ptr<const NavMeshData> find(std::uint64_t key) {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->first == key) {
        // splice moves the list node without copying it, so `it` stays valid for the return below.
        entries_.splice(entries_.begin(), entries_, it);  // most recently used first
        return it->second;
      }
    return nullptr;
  }
  void put(std::uint64_t key, std::shared_ptr<const NavMeshData> data) {
    std::lock_guard lock(mutex_);
    // Dropping an older entry first keeps keys unique. The new one goes to the front, so what
    // falls off the back is the least recently used.
    std::erase_if(entries_, [&](const auto& e) { return e.first == key; });
    entries_.emplace_front(key, std::move(data));
    if (entries_.size() > kCapacity) entries_.pop_back();
  }
  void clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }

 private:
  static constexpr std::size_t kCapacity = 16;
  std::mutex mutex_;
  std::list<std::pair<std::uint64_t, std::shared_ptr<const NavMeshData>>> entries_;
};

// A function-local static is made on first use, and the language makes that safe across threads;
// the mutex inside guards it from then on.
MeshCache& meshCache() {
  static MeshCache cache;
  return cache;
}

template <class T>
std::uint64_t hashOf(const std::vector<T>& v, std::uint64_t seed) {
  // Hashes the raw bytes, so T must have no padding. Order counts as well: the same colliders
  // gathered in another order give another key.
  return hashBytes({reinterpret_cast<const unsigned char*>(v.data()), v.size() * sizeof(T)}, seed);
}

// How the grid is laid over the geometry: from the geometry and the settings alone.
struct Layout {
  dtNavMeshParams params{};
  rcConfig cfg{};
  int tilesX = 0, tilesZ = 0;
};

}  // namespace

// State moves one way: `prepare` fills `pending`, `resolve` consumes it, and `instantiate` fills
// mesh, query, data, key and source together.
struct NavMeshWorld::Impl {
  explicit Impl(Runtime& r) : rt(r) {}
  Runtime& rt;
  std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh;
  std::unique_ptr<dtNavMeshQuery, NavMeshDeleter> query;
  dtQueryFilter filter;
  int polys = 0;
  bool stale = false;  // a scene went away: rebuild before the next query
  std::shared_ptr<const NavMeshData> data;  // what `mesh` was made from
  std::uint64_t key = 0;
  Source source = Source::None;

  // What the next mesh is made from, taken when a scene loads; the mesh itself is only made when
  // first asked for, so scenes nobody walks in (menus, loading screens) never pay for one.
  struct Inputs {
    Geometry g;
    Layout layout;
    std::uint64_t key = 0;
    std::filesystem::path baked;  // the loaded scene's shipped mesh, if it has one
  };
  // Empty when nothing waits to be made. It is consumed by one attempt, so a mesh that cannot be
  // made is not retried on each query.
  std::optional<Inputs> pending;

  // Collects the world-space triangles of the colliders that count as fixed ground or walls, then
  // their bounds.
  Geometry gather() const {
    Geometry g;
    bool anySurface = false;
    for (NavMeshSurface* s : rt.componentsOf<NavMeshSurface>())
      if (s->enabled()) anySurface = true;
    for (Collider* c : rt.componentsOf<Collider>()) {
      // Things that move are left out, since the mesh would keep them where they stood. A
      // CharacterController is itself a Collider, so it needs its own test.
      if (!c->enabled() || c->isTrigger || c->attachedRigidbody() || dynamic_cast<CharacterController*>(c)) continue;
      if (anySurface && !underSurface(c->object())) continue;
      addCollider(g, *c);
    }
    if (!g.verts.empty()) {
      // Starts from the first vertex rather than from zero, which would stretch the grid to the
      // world origin for a scene that lies far from it.
      g.bmin = {g.verts[0], g.verts[1], g.verts[2]};
      g.bmax = g.bmin;
      for (std::size_t i = 0; i < g.verts.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
          g.bmin[k] = std::min(g.bmin[k], g.verts[i + k]);
          g.bmax[k] = std::max(g.bmax[k], g.verts[i + k]);
        }
    }
    return g;
  }

  // Changes `g`: each call raises the top by agentHeight, so call it once per geometry. The key
  // does not cover the bounds and is unaffected.
  static Layout layoutFor(Geometry& g, const Settings& s) {
    // Headroom above the highest floor for the agent to stand.
    g.bmax[1] += s.agentHeight;
    const float extentX = g.bmax[0] - g.bmin[0];
    const float extentZ = g.bmax[2] - g.bmin[2];
    // The larger of the wanted cell and what fits the longest side into 4096 cells. A side of 2000
    // m needs 2000 / 4096 = 0.49 m cells; one of 100 m keeps 0.2 m.
    const float cs = std::max({s.cellSize, extentX / float(kTileCells * kMaxTilesPerSide),
                               extentZ / float(kTileCells * kMaxTilesPerSide)});
    // Keeps the height within about 8000 steps, because Recast stores span heights in 13 bits (up
    // to 8191). A 1000 m tall scene gets 0.125 m steps.
    const float ch = std::max(s.cellHeight, (g.bmax[1] - g.bmin[1]) / 8000.0f);
    const float tileWorld = float(kTileCells) * cs;
    Layout l;
    // 100 m over 12.8 m tiles is 7.8, rounded up to 8. A flat extent of zero still gets one tile.
    l.tilesX = std::max(1, int(std::ceil(extentX / tileWorld)));
    l.tilesZ = std::max(1, int(std::ceil(extentZ / tileWorld)));

    std::copy(g.bmin.begin(), g.bmin.end(), l.params.orig);
    l.params.tileWidth = tileWorld;
    l.params.tileHeight = tileWorld;
    // Detour's 32-bit polygon references share their bits between tile, polygon and a salt of at
    // least 10, which leaves 22 for the first two. 8 x 8 tiles take 6 bits, so 64 tiles of up to
    // 2^16 polygons each.
    const int tileBits = std::min(ceilLog2(unsigned(l.tilesX * l.tilesZ)), 14);
    l.params.maxTiles = 1 << tileBits;
    l.params.maxPolys = 1 << (22 - tileBits);

    rcConfig& cfg = l.cfg;
    cfg.cs = cs;
    cfg.ch = ch;
    cfg.walkableSlopeAngle = s.agentSlope;
    // Rounded against the agent: height and radius up, climb down, so the grid never promises more
    // room than it has. The defaults give 20 cells of height, 4 of climb, and 2.5 rounded up to 3
    // of radius.
    cfg.walkableHeight = int(std::ceil(s.agentHeight / ch));
    cfg.walkableClimb = int(std::floor(s.agentClimb / ch));
    cfg.walkableRadius = int(std::ceil(s.agentRadius / cs));
    cfg.maxEdgeLen = int(12.0f / cs);
    cfg.maxSimplificationError = 1.3f;
    // Areas in cells: isolated regions under 64 are dropped, and those under 400 are merged into a
    // neighbour where possible.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    // Detour's own limit per polygon; it refuses tiles built with more.
    cfg.maxVertsPerPoly = 6;
    cfg.tileSize = kTileCells;
    // Extra cells around the tile let erosion and region building see the neighbouring ground, so
    // that edges of adjacent tiles meet. With radius 3 the border is 6, and the field is 64 + 12 =
    // 76 cells wide.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    cfg.detailSampleDist = cs * 6.0f;
    cfg.detailSampleMaxError = ch;
    return l;
  }

  // Everything the mesh depends on. Bump kBuildVersion whenever the way it is built changes.
  static std::uint64_t keyFor(const Geometry& g, const Settings& s) {
    constexpr std::uint32_t kBuildVersion = 1;
    // searchExtents is left out because it affects lookups and not the mesh. The fixed numbers in
    // `layoutFor` are not hashed either, so changing one calls for a new build version.
    const float settings[] = {s.agentRadius, s.agentHeight, s.agentClimb, s.agentSlope, s.cellSize, s.cellHeight};
    const std::uint32_t build[] = {kBuildVersion, std::uint32_t(DT_NAVMESH_VERSION), std::uint32_t(kTileCells),
                                   std::uint32_t(kMaxTilesPerSide)};
    std::uint64_t h = hashBytes({reinterpret_cast<const unsigned char*>(build), sizeof build});
    h = hashBytes({reinterpret_cast<const unsigned char*>(settings), sizeof settings}, h);
    h = hashOf(g.verts, h);
    return hashOf(g.tris, h);
  }

  // Leaves `pending` and `stale` alone, so `instantiate` and `fail` can call it midway without
  // losing a request.
  void reset() {
    mesh.reset();
    query.reset();
    polys = 0;
    data.reset();
    key = 0;
    source = Source::None;
  }

  // Takes the inputs of the mesh from the current scene objects; `scene` is the one just loaded.
  void prepare(const Settings& s, const Scene* scene) {
    // The old mesh goes at once, even if nothing replaces it: its colliders may be gone.
    reset();
    pending.reset();
    stale = false;
    Geometry g = gather();
    // With nothing pending, later queries find no mesh and return false.
    if (g.tris.empty()) return;
    // Objects near the ends of the float range (or scaled past it) leave no extent to lay a grid on,
    // nor distances the queries can measure.
    if (!std::all_of(g.verts.begin(), g.verts.end(), [](float v) { return std::abs(v) <= kMaxNavCoordinate; }) ||
        !std::isfinite(g.bmax[0] - g.bmin[0]) || !std::isfinite(g.bmax[1] - g.bmin[1] + s.agentHeight) ||
        !std::isfinite(g.bmax[2] - g.bmin[2])) {
      fail("the static colliders reach past the range of coordinates; no navigation mesh");
      return;
    }
    // The geometry is moved in last, because the key and the layout read it and `layoutFor` has to
    // raise its top first. Without a scene no baked path is set, which leaves the cache or a
    // build.
    Inputs in;
    in.key = keyFor(g, s);
    in.layout = layoutFor(g, s);
    in.g = std::move(g);
    // Only scenes of the build list have shipped files, so the name is one of ours.
    if (scene && scene->buildIndex() >= 0) in.baked = bakedFile(rt.scenes().dataDir(), scene->name());
    pending = std::move(in);
  }

  // Makes the mesh prepared last: from memory, from the shipped file, or built.
  void resolve(const Settings& s) {
    if (!pending) return;
    // Taken out before any work starts, so `pending` is empty whichever way this ends.
    const Inputs in = std::move(*pending);
    pending.reset();
    if (auto cached = meshCache().find(in.key)) {
      // Not strict: a tile Detour refuses is skipped and the rest of the mesh stays usable.
      instantiate(in.key, std::move(cached), Source::Cached, false);
      return;
    }
    if (!in.baked.empty() && loadBaked(in)) return;
    auto built = std::make_shared<NavMeshData>();
    built->params = in.layout.params;
    for (int tz = 0; tz < in.layout.tilesZ; ++tz)
      for (int tx = 0; tx < in.layout.tilesX; ++tx) buildTile(in.g, in.layout.cfg, s, tx, tz, built->tiles);
    // Stored even when no tile came out, so a scene with nothing walkable is not built again
    // either.
    meshCache().put(in.key, built);
    instantiate(in.key, std::move(built), Source::Built, false);
  }

  // A shipped file is used only when it was baked from these very inputs; a file that is not
  // sound is reported once and the mesh built instead.
  bool loadBaked(const Inputs& in) {
    // The error_code overload reports a missing or unreadable path as false instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(in.baked, ec)) return false;
    auto d = std::make_shared<NavMeshData>();
    std::uint64_t bakedKey = 0;
    std::string why = readNavMeshFile(in.baked, *d, bakedKey);
    if (why.empty() && bakedKey != in.key) return false;  // baked from other inputs: built as it is now
    // A byte comparison works because the struct is plain floats and ints without padding, and
    // both sides come from the same arithmetic.
    if (why.empty() && std::memcmp(&d->params, &in.layout.params, sizeof(dtNavMeshParams)) != 0)
      why = "does not fit its scene's grid";
    // `d` is passed by copy, since it goes into the cache below once Detour has accepted it.
    if (why.empty() && !instantiate(in.key, d, Source::Baked, true)) why = "was refused by the navigation library";
    if (!why.empty()) {
      // A refusal can leave data and key set, as when the tiles hold no polygons; clear them
      // before building.
      reset();
      rt.log().warning("Navigation: the baked mesh " + in.baked.string() + " " + why + "; building it instead");
      return false;
    }
    meshCache().put(in.key, std::move(d));
    return true;
  }

  // Puts Detour's mesh together from tile blobs; `strict` fails on any tile it refuses.
  bool instantiate(std::uint64_t k, std::shared_ptr<const NavMeshData> d, Source from, bool strict) {
    reset();
    mesh.reset(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(&d->params))) return fail("could not set up the navigation mesh");
    for (const auto& tile : d->tiles) {
      // Detour writes its links into the blob and frees it with dtFree. The shared data must stay
      // unchanged for other meshes, so each mesh gets its own copy.
      auto* copy = static_cast<unsigned char*>(dtAlloc(int(tile.size()), DT_ALLOC_PERM));
      if (!copy) return fail("could not set up the navigation mesh");
      std::memcpy(copy, tile.data(), tile.size());
      if (dtStatusFailed(mesh->addTile(copy, int(tile.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
        // addTile takes ownership only on success; after a refusal the copy is still ours to free.
        dtFree(copy);
        if (strict) {
          reset();
          return false;
        }
      }
    }
    // The cast picks the public const overload of getTile. Unused slots have no header and are
    // passed over.
    for (int i = 0; i < mesh->getMaxTiles(); ++i) {
      const dtMeshTile* t = static_cast<const dtNavMesh*>(mesh.get())->getTile(i);
      if (t && t->header) polys += t->header->polyCount;
    }
    data = std::move(d);
    key = k;
    source = polys > 0 ? from : Source::None;
    if (polys == 0) {
      mesh.reset();
      // For a built or cached mesh, no polygons is a valid result. For a baked file it counts as a
      // failure, so the caller builds instead.
      return !strict;
    }
    // 2048 search nodes bound the cost of one path search. When they run out, Detour returns the
    // best path found so far, marked partial.
    query.reset(dtAllocNavMeshQuery());
    if (!query || dtStatusFailed(query->init(mesh.get(), 2048))) return fail("could not set up navigation queries");
    filter.setIncludeFlags(kWalkFlag);
    filter.setExcludeFlags(0);
    return true;
  }

  // Logs, clears the half-made state and returns false, so that callers can return its result
  // directly.
  bool fail(const char* what) {
    rt.log().error(std::string("Navigation: ") + what);
    reset();
    return false;
  }

  // Runs Recast's chain for one grid square: voxels, walkable surface, regions, contours,
  // polygons, Detour blob. A tile that yields no mesh at some step adds nothing to `tiles`.
  void buildTile(const Geometry& g, const rcConfig& base, const Settings& s, int tx, int tz,
                 std::vector<std::vector<unsigned char>>& tiles) {
    rcConfig cfg = base;
    const float tileWorld = float(cfg.tileSize) * cfg.cs;
    const float border = float(cfg.borderSize) * cfg.cs;
    // Bounds include the border. With the defaults, tile 1 covers 12.8 to 25.6 m from the origin
    // of the grid, and its voxels 11.6 to 26.8.
    cfg.bmin[0] = g.bmin[0] + float(tx) * tileWorld - border;
    cfg.bmin[1] = g.bmin[1];
    cfg.bmin[2] = g.bmin[2] + float(tz) * tileWorld - border;
    cfg.bmax[0] = g.bmin[0] + float(tx + 1) * tileWorld + border;
    cfg.bmax[1] = g.bmax[1];
    cfg.bmax[2] = g.bmin[2] + float(tz + 1) * tileWorld + border;

    // Only the triangles that reach into this tile.
    std::vector<int> tris;
    for (std::size_t i = 0; i < g.tris.size(); i += 3) {
      // Index 0 is x and index 1 is z; height is not tested, as every tile spans the full vertical
      // range. Touching the edge counts as reaching in.
      float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
      for (int k = 0; k < 3; ++k) {
        const float* v = &g.verts[std::size_t(g.tris[i + std::size_t(k)]) * 3];
        lo[0] = std::min(lo[0], v[0]);
        hi[0] = std::max(hi[0], v[0]);
        lo[1] = std::min(lo[1], v[2]);
        hi[1] = std::max(hi[1], v[2]);
      }
      if (hi[0] < cfg.bmin[0] || lo[0] > cfg.bmax[0] || hi[1] < cfg.bmin[2] || lo[1] > cfg.bmax[2]) continue;
      tris.insert(tris.end(), {g.tris[i], g.tris[i + 1], g.tris[i + 2]});
    }
    if (tris.empty()) return;
    const int nt = int(tris.size() / 3);
    // The vertex array is shared whole, because the picked triangles keep their original vertex
    // numbers.
    const int nv = int(g.verts.size() / 3);

    rcContext ctx(false);
    RcPtr<rcHeightfield> hf(rcAllocHeightfield());
    if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) return;
    // Zero is Recast's unwalkable area. Triangles too steep to walk keep it but are still
    // rasterized, so they act as obstacles.
    std::vector<unsigned char> areas(std::size_t(nt), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.verts.data(), nv, tris.data(), nt, areas.data());
    if (!rcRasterizeTriangles(&ctx, g.verts.data(), nv, tris.data(), areas.data(), nt, *hf, cfg.walkableClimb)) return;
    // The order matters: this filter can turn low obstacles such as kerbs walkable, and the next
    // two then remove ledges and places without headroom.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

    RcPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf)) return;
    // The compact field replaces it, so its memory is released before the later steps allocate
    // more.
    hf.reset();
    // Pulls the surface back from walls by the agent's radius, so a path for the agent's centre
    // keeps its body clear. It must precede the distance field that the regions grow from.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return;
    if (!rcBuildDistanceField(&ctx, *chf)) return;
    if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return;

    RcPtr<rcContourSet> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return;
    // No contours means nothing walkable is left here, a normal outcome for a tile of walls.
    if (cset->nconts == 0) return;
    RcPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return;
    RcPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
      return;
    // Detour numbers vertices in 16 bits and refuses a tile with 0xffff or more.
    if (pmesh->npolys == 0 || pmesh->nverts >= 0xffff) return;
    // Recast leaves the flags at zero, and a polygon without flags would not pass the query
    // filter.
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams p{};
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    // These three are in world units, not in the cell counts of rcConfig.
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentClimb;
    p.tileX = tx;
    // Detour names the second grid axis y; here it is world z.
    p.tileY = tz;
    p.tileLayer = 0;
    // Recast has already taken the border off these bounds, so they match the tile's place on the
    // grid; those in `cfg` would overlap the neighbours.
    std::memcpy(p.bmin, pmesh->bmin, sizeof(p.bmin));
    std::memcpy(p.bmax, pmesh->bmax, sizeof(p.bmax));
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) return;
    // The blob is copied because Detour allocated it and it has to be returned through dtFree.
    tiles.emplace_back(data, data + size);
    dtFree(data);
  }

  // Stale inputs are gathered again before `resolve` uses them. With nothing pending this costs
  // little, so every query can call it.
  bool ready(const Settings& s) {
    if (stale) prepare(s, nullptr);
    resolve(s);
    return mesh && query;
  }

  // Needs a live `query`, so call it after `ready()` has returned true. `onMesh` is written only
  // on success.
  bool nearest(Vec3 p, Vec3 extents, dtPolyRef& ref, Vec3& onMesh) {
    // Distances from farther away overflow: no point on the mesh is nearest.
    if (!(std::abs(p.x) <= kMaxNavCoordinate && std::abs(p.y) <= kMaxNavCoordinate && std::abs(p.z) <= kMaxNavCoordinate))
      return false;
    const float centre[3] = {p.x, p.y, p.z};
    const float half[3] = {std::abs(extents.x), std::abs(extents.y), std::abs(extents.z)};
    float out[3];
    ref = 0;
    // An empty search box is a success for Detour with a zero reference, hence both checks.
    if (dtStatusFailed(query->findNearestPoly(centre, half, &filter, &ref, out)) || !ref) return false;
    onMesh = Vec3(out[0], out[1], out[2]);
    return true;
  }
};

NavMeshWorld::NavMeshWorld(Runtime& runtime) : impl_(std::make_unique<Impl>(runtime)) {}
// Defined here because unique_ptr needs the complete Impl to destroy it.
NavMeshWorld::~NavMeshWorld() = default;

NavMeshWorld* NavMeshWorld::of(Runtime& runtime) { return runtime.subsystem<NavMeshWorld>(); }

bool NavMeshWorld::rebuild() {
  // Gathers the objects as they stand now. If nothing has changed the key is the same, and `ready`
  // takes the mesh from memory.
  impl_->prepare(settings, nullptr);
  return impl_->ready(settings);
}
// Const reaches the pointer but not the Impl behind it, which is why this can build.
bool NavMeshWorld::hasMesh() const { return impl_->ready(settings); }
int NavMeshWorld::polygonCount() const { return impl_->ready(settings) ? impl_->polys : 0; }

NavMeshWorld::Source NavMeshWorld::source() const {
  // The result is ignored on purpose: the call brings `source` up to date, whether or not there is
  // a mesh.
  impl_->ready(settings);
  return impl_->source;
}

std::uint64_t NavMeshWorld::inputHash() const {
  impl_->ready(settings);
  return impl_->key;
}

std::filesystem::path NavMeshWorld::bakedFile(const std::filesystem::path& dataDir, std::string_view scene) {
  return dataDir / "scenes" / (std::string(scene) + ".navmesh");
}

std::string NavMeshWorld::bake(const std::filesystem::path& file) {
  if (!impl_->ready(settings) || !impl_->data) return "there is no navigation mesh to bake";
  return writeNavMeshFile(file, impl_->key, *impl_->data);
}

// Meshes in use hold their own reference to the data and are not affected.
void NavMeshWorld::forgetCachedMeshes() { meshCache().clear(); }

void NavMeshWorld::sceneLoaded(Scene& scene) { impl_->prepare(settings, &scene); }
// Only marks. The inputs are gathered at the next query, or by a scene load before it, which
// clears the mark, so an unload followed by a load gathers once.
void NavMeshWorld::sceneUnloading(Scene&) { impl_->stale = true; }

bool NavMeshWorld::samplePosition(Vec3 p, Vec3 extents, Vec3& onMesh) {
  if (!impl_->ready(settings)) return false;
  dtPolyRef ref = 0;
  return impl_->nearest(p, extents, ref, onMesh);
}

bool NavMeshWorld::findPath(Vec3 from, Vec3 to, Path& path) {
  // Cleared first, so a failure before the search leaves no corners from an earlier call.
  path = {};
  if (!impl_->ready(settings)) return false;
  Impl& m = *impl_;
  // The points are on the mesh already; a small box finds their polygons.
  const Vec3 snap(0.5f, 1.0f, 0.5f);
  // A point more than 0.5 m aside or 1 m above or below the mesh may find no polygon, and then
  // there is no path.
  dtPolyRef startRef = 0, endRef = 0;
  Vec3 start, end;
  if (!m.nearest(from, snap, startRef, start) || !m.nearest(to, snap, endRef, end)) return false;
  dtPolyRef polys[kMaxPathPolys];
  int count = 0;
  const float s[3] = {start.x, start.y, start.z};
  float e[3] = {end.x, end.y, end.z};
  // Yields the corridor, a chain of touching polygons from start to end; the corners are worked
  // out from it below.
  const dtStatus st = m.query->findPath(startRef, endRef, s, e, &m.filter, polys, &count, kMaxPathPolys);
  if (dtStatusFailed(st) || count == 0) return false;
  // The corridor may stop short because the goal is out of reach, or because it was cut at
  // kMaxPathPolys.
  path.partial = polys[count - 1] != endRef || dtStatusDetail(st, DT_PARTIAL_RESULT);
  if (path.partial) {
    float closest[3];
    // Moves the target to the point of the last polygon nearest to it, so the straight path ends
    // on the mesh inside the corridor.
    if (dtStatusSucceed(m.query->closestPointOnPoly(polys[count - 1], e, closest, nullptr))) std::copy(closest, closest + 3, e);
  }
  float straight[kMaxPathPolys * 3];
  unsigned char flags[kMaxPathPolys];
  dtPolyRef refs[kMaxPathPolys];
  int corners = 0;
  // Pulls the path tight through the corridor, keeping the points where it has to turn, start and
  // end included.
  if (dtStatusFailed(m.query->findStraightPath(s, e, polys, count, straight, flags, refs, &corners, kMaxPathPolys)))
    return false;
  for (int i = 0; i < corners; ++i) path.corners.emplace_back(straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]);
  return !path.corners.empty();
}

}  // namespace eng
