// The shipped scenes' baked navigation meshes match the scenes as they are (rerun `citygame bake-nav`
// after changing a scene or scripts/worldgen.py), so no shipped scene builds its mesh while played.
#include <gtest/gtest.h>

#include "engine/nav/NavMeshBake.h"
#include "game/GameModules.h"
#include "tests/support/TestRuntime.h"

TEST(ShippedNavMeshes, EveryBakedMeshIsCurrent) {
  std::string all;
  for (const auto& p : eng::bakeNavMeshes(testsupport::sourceDir() / "data", game::freshRuntime, false).problems) all += p + "\n";
  EXPECT_TRUE(all.empty()) << all;
}
