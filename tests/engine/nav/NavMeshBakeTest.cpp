// Baked navigation meshes: a scene's baked file is used when it was baked from the very colliders
// and settings loaded, answers every query as the built mesh does, and anything else in its place
// (stale, cut short, damaged, not ours) is built over, named once in the log, and named by the check.
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>

#include "engine/EngineModules.h"
#include "engine/core/Runtime.h"
#include "engine/nav/NavMeshBake.h"
#include "engine/nav/NavMeshData.h"
#include "engine/nav/NavMeshWorld.h"
#include "engine/scene/SceneManager.h"
#include "tests/support/TestRuntime.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// A floor with a wall across it (a gap at its east end) and an island: paths go round, one is partial.
constexpr const char* kYard = R"({"objects": [
  {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
  {"name": "Wall", "position": [-2, 1, 0], "components": [{"type": "BoxCollider", "size": [16, 2, 1]}]},
  {"name": "Ball", "position": [5, 0, -5], "components": [{"type": "SphereCollider", "radius": 1.5}]},
  {"name": "Island", "position": [40, -0.5, 0], "components": [{"type": "BoxCollider", "size": [6, 1, 6]}]}
]})";

std::unique_ptr<Runtime> engineOnly(const fs::path& data) {
  RuntimeConfig config;
  config.dataDir = data;
  config.echoLog = false;
  auto rt = std::make_unique<Runtime>(config);
  installEngine(*rt);
  return rt;
}

std::vector<char> bytesOf(const fs::path& f) {
  std::ifstream in(f, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void writeBytes(const fs::path& f, const std::vector<char>& b) {
  std::ofstream(f, std::ios::binary | std::ios::trunc).write(b.data(), std::streamsize(b.size()));
}

struct NavMeshBake : ::testing::Test {
  fs::path data = testsupport::freshTempDir();
  fs::path baked = NavMeshWorld::bakedFile(data, "Yard");

  void SetUp() override {
    fs::create_directories(data / "scenes");
    std::ofstream(data / "build.json") << R"({"scenes": ["Yard"]})";
    std::ofstream(data / "scenes" / "Yard.json") << kYard;
    const NavBakeResult r = bakeNavMeshes(data, engineOnly, true);
    ASSERT_TRUE(r.problems.empty()) << r.problems.front();
    ASSERT_EQ(r.written, std::vector<std::string>{baked.string()});
  }
  void TearDown() override { NavMeshWorld::forgetCachedMeshes(); }

  // The scene loaded in a fresh runtime, with nothing kept from earlier loads.
  std::unique_ptr<Runtime> load() {
    NavMeshWorld::forgetCachedMeshes();
    auto rt = engineOnly(data);
    EXPECT_TRUE(rt->scenes().loadNow("Yard"));
    return rt;
  }

  // What agents would see: nearest points and whole paths, as exact numbers.
  static std::vector<float> answers(Runtime& rt) {
    NavMeshWorld& nav = *NavMeshWorld::of(rt);
    std::vector<float> out{float(nav.polygonCount())};
    const Vec3 points[] = {{-6, 0, -6}, {-6, 0, 6}, {8, 0, 8}, {5, 2, -5}, {-9, 0, 9.5f}, {40, 0, 0}, {0, 3, 0}};
    std::vector<Vec3> onMesh;
    for (Vec3 p : points) {
      Vec3 m(0);
      out.push_back(nav.samplePosition(p, {2, 4, 2}, m) ? 1.0f : 0.0f);
      out.insert(out.end(), {m.x, m.y, m.z});
      onMesh.push_back(m);
    }
    for (Vec3 a : onMesh)
      for (Vec3 b : onMesh) {
        NavMeshWorld::Path path;
        out.push_back(nav.findPath(a, b, path) ? 1.0f : 0.0f);
        out.push_back(path.partial ? 1.0f : 0.0f);
        for (Vec3 c : path.corners) out.insert(out.end(), {c.x, c.y, c.z});
      }
    return out;
  }

  std::vector<std::string> checked() { return bakeNavMeshes(data, engineOnly, false).problems; }
};

TEST_F(NavMeshBake, TheBakedMeshAnswersAsTheBuiltOneAndIsKeptForTheNextLoad) {
  auto fromFile = load();
  ASSERT_EQ(NavMeshWorld::of(*fromFile)->source(), NavMeshWorld::Source::Baked);
  const std::vector<float> bakedAnswers = answers(*fromFile);
  EXPECT_TRUE(checked().empty());

  fs::remove(baked);
  auto built = load();
  ASSERT_EQ(NavMeshWorld::of(*built)->source(), NavMeshWorld::Source::Built);
  EXPECT_EQ(answers(*built), bakedAnswers);
  EXPECT_GT(bakedAnswers.size(), 100u);

  // Loaded again, in this runtime or another: the mesh is taken from memory.
  ASSERT_TRUE(built->scenes().loadNow("Yard"));
  EXPECT_EQ(NavMeshWorld::of(*built)->source(), NavMeshWorld::Source::Cached);
  EXPECT_EQ(answers(*built), bakedAnswers);
  auto again = engineOnly(data);
  ASSERT_TRUE(again->scenes().loadNow("Yard"));
  EXPECT_EQ(NavMeshWorld::of(*again)->source(), NavMeshWorld::Source::Cached);
}

TEST_F(NavMeshBake, ABadFileIsBuiltOverWithOneLineNamingIt) {
  const std::vector<char> good = bytesOf(baked);
  const std::vector<float> expected = answers(*load());
  // The header is 32 bytes: magic, format, Detour version, input hash, payload hash.
  auto withByte = [&](std::size_t at, char value) {
    auto b = good;
    b.at(at) = value;
    return b;
  };
  struct Case {
    const char* what;
    std::vector<char> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", {}, "is truncated"},
      {"cut in its header", std::vector<char>(good.begin(), good.begin() + 20), "is truncated"},
      {"cut in a tile", std::vector<char>(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2)), "is corrupt"},
      {"a byte changed in a tile", withByte(good.size() - 40, char(good[good.size() - 40] ^ 0x5a)), "is corrupt"},
      {"not ours", withByte(0, 'X'), "is not a baked navigation mesh"},
      {"another format", withByte(8, char(good[8] + 1)), "was baked in another format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes(baked, c.bytes);
    auto rt = load();
    NavMeshWorld& nav = *NavMeshWorld::of(*rt);
    EXPECT_EQ(nav.source(), NavMeshWorld::Source::Built);
    EXPECT_EQ(answers(*rt), expected);
    EXPECT_EQ(rt->log().count("Navigation: the baked mesh " + baked.string() + " " + c.reason), 1u);
    EXPECT_EQ(rt->log().count("Navigation: the baked mesh"), 1u);
    const auto problems = checked();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], baked.string() + " " + c.reason + (std::string(c.reason) == "is corrupt" ? " (its contents do not match their hash)" : "") + "; run citygame bake-nav");
  }
}

// Detour reads a tile's sections by the counts in its header: a file whose hash was made to match
// but whose counts lie is refused before Detour sees it.
TEST_F(NavMeshBake, ATileWhoseCountsDoNotFitItsSizeIsRefusedEvenWithAMatchingHash) {
  std::vector<char> b = bytesOf(baked);
  // The first tile follows the payload's layout (7 x 4 bytes of parameters, the tile count, its size);
  // its header's polygon count is the 7th int.
  const std::size_t tile = 32 + 28 + 4 + 4;
  const std::size_t polyCount = tile + 6 * 4;
  int n = 0;
  std::memcpy(&n, &b[polyCount], 4);
  n += 1000;
  std::memcpy(&b[polyCount], &n, 4);
  // The payload's hash, FNV-1a as the format has it.
  std::uint64_t h = 14695981039346656037ull;
  for (std::size_t i = 32; i < b.size(); ++i) {
    h ^= static_cast<unsigned char>(b[i]);
    h *= 1099511628211ull;
  }
  std::memcpy(&b[24], &h, 8);
  writeBytes(baked, b);
  auto rt = load();
  EXPECT_EQ(NavMeshWorld::of(*rt)->source(), NavMeshWorld::Source::Built);
  EXPECT_EQ(rt->log().count("Navigation: the baked mesh " + baked.string() + " has a broken tile"), 1u);
}

TEST_F(NavMeshBake, AStaleFileIsBuiltOverQuietlyAndTheCheckNamesIt) {
  // The wall moves: the file no longer fits the scene.
  std::string yard = kYard;
  yard.replace(yard.find("[-2, 1, 0]"), 10, "[2, 1, 0]");
  std::ofstream(data / "scenes" / "Yard.json") << yard;
  auto rt = load();
  EXPECT_EQ(NavMeshWorld::of(*rt)->source(), NavMeshWorld::Source::Built);
  EXPECT_EQ(rt->log().count("Navigation"), 0u);
  const auto problems = checked();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], baked.string() + ": the baked navigation mesh is stale (scene \"Yard\" changed); run citygame bake-nav");

  // Baked again, it is current; a scene left with nothing to walk on drops its file.
  EXPECT_TRUE(bakeNavMeshes(data, engineOnly, true).problems.empty());
  EXPECT_TRUE(checked().empty());
  EXPECT_EQ(NavMeshWorld::of(*load())->source(), NavMeshWorld::Source::Baked);
  std::ofstream(data / "scenes" / "Yard.json") << R"({"objects": []})";
  EXPECT_EQ(checked(), std::vector<std::string>{baked.string() + ": scene \"Yard\" has no navigation mesh any more; run citygame bake-nav"});
  EXPECT_TRUE(bakeNavMeshes(data, engineOnly, true).problems.empty());
  EXPECT_FALSE(fs::exists(baked));
  EXPECT_TRUE(checked().empty());
}

TEST_F(NavMeshBake, ASceneWithAMeshButNoFileIsNamedByTheCheck) {
  fs::remove(baked);
  EXPECT_EQ(checked(), std::vector<std::string>{baked.string() + ": scene \"Yard\" has no baked navigation mesh; run citygame bake-nav"});
}

// Files made to pass the hash and the input key, with tiles Detour would trip on, refuse or search for
// hours: each is refused before Detour sees it, built over with one line naming it, and named by the
// check.
TEST_F(NavMeshBake, AFileWithAValidHashThatDetourCannotUseIsBuiltOverAndNamedByTheCheck) {
  NavMeshData good;
  std::uint64_t key = 0;
  ASSERT_EQ(readNavMeshFile(baked, good, key), "");
  ASSERT_GE(good.tiles.size(), 2u);
  const std::vector<float> expected = answers(*load());
  auto header = [](std::vector<unsigned char>& tile) {
    dtMeshHeader h;
    std::memcpy(&h, tile.data(), sizeof h);
    return h;
  };
  struct Case {
    const char* what;
    std::function<void(NavMeshData&)> change;
    const char* reason;
  };
  const Case cases[] = {
      {"no room for its links",
       [&](NavMeshData& d) {
         auto& t = d.tiles[0];
         dtMeshHeader h = header(t);
         const int at = dtAlign4(sizeof(dtMeshHeader)) + dtAlign4(h.vertCount * 12) + dtAlign4(h.polyCount * int(sizeof(dtPoly)));
         t.erase(t.begin() + at, t.begin() + at + dtAlign4(h.maxLinkCount * int(sizeof(dtLink))));
         h.maxLinkCount = 0;
         std::memcpy(t.data(), &h, sizeof h);
       },
       "has a broken tile"},
      {"a vertex at the end of the float range",
       [](NavMeshData& d) {
         const float far = 3e38f;
         std::memcpy(d.tiles[0].data() + dtAlign4(sizeof(dtMeshHeader)), &far, sizeof far);
       },
       "has a broken tile"},
      {"two tiles at one place", [](NavMeshData& d) { d.tiles[1] = d.tiles[0]; }, "has two tiles at one place"},
      {"no tiles", [](NavMeshData& d) { d.tiles.clear(); }, "has no tiles"},
      // Every search box would span hundreds of millions of tiles: each query would take hours.
      {"tiles a hair deep",
       [&](NavMeshData& d) {
         std::erase_if(d.tiles, [&](auto& t) { return header(t).x != 0 || header(t).y != 0; });
         d.params.tileHeight = 1.2e-8f;
       },
       "has a broken layout"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NavMeshData d = good;
    c.change(d);
    ASSERT_EQ(writeNavMeshFile(baked, key, d), "");
    auto rt = load();
    NavMeshWorld& nav = *NavMeshWorld::of(*rt);
    EXPECT_EQ(nav.source(), NavMeshWorld::Source::Built);
    EXPECT_EQ(answers(*rt), expected);
    EXPECT_EQ(rt->log().count("Navigation: the baked mesh " + baked.string() + " " + c.reason + "; building it instead"), 1u);
    EXPECT_EQ(checked(), std::vector<std::string>{baked.string() + " " + c.reason + "; run citygame bake-nav"});
  }
  // A point too far away for any distance to it to be measured is on no polygon.
  Vec3 onMesh;
  EXPECT_FALSE(NavMeshWorld::of(*load())->samplePosition({3e38f, 0, 0}, {2, 4, 2}, onMesh));
}

// bake-nav writes beside the mesh and moves the file over it: a link planted where that file goes
// is replaced, never written through.
TEST_F(NavMeshBake, BakingNeverWritesThroughALinkInPlaceOfItsFileAside) {
  const fs::path victim = data.parent_path() / (data.filename().string() + "-victim.txt");
  std::ofstream(victim) << "precious";
  fs::path aside = baked;
  aside += ".tmp";
  fs::remove(baked);
  fs::create_symlink(victim, aside);
  const NavBakeResult r = bakeNavMeshes(data, engineOnly, true);
  EXPECT_TRUE(r.problems.empty()) << r.problems.front();
  std::ifstream in(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
  EXPECT_FALSE(fs::is_symlink(baked));
  EXPECT_FALSE(fs::exists(fs::symlink_status(aside)));
  EXPECT_EQ(NavMeshWorld::of(*load())->source(), NavMeshWorld::Source::Baked);
  fs::remove(victim);
}

}  // namespace
