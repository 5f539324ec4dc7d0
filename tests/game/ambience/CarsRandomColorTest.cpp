// Random car paints: one pick per switch-on for every painted part, and again for a reused car.
#include <gtest/gtest.h>

#include <set>

#include "engine/render/Renderer.h"
#include "tests/game/ambience/AmbienceFixture.h"

using namespace ambiencetest;

namespace {

struct Car : World {
  Car() {
    t.load({{"objects",
             {{{"name", "Car"},
               {"children",
                {{{"name", "Body"}, {"components", {{{"type", "MeshRenderer"}, {"materials", {"Factory", "Glass", "Factory"}}}}}},
                 {{"name", "Door"}, {"components", {{{"type", "MeshRenderer"}, {"materials", {"Factory"}}}}}}}},
               {"components",
                {{{"type", "CarsRandomColor"},
                  {"materialName1", "Factory (Instance)"},
                  {"selectedMaterials", {"Red", "Blue", "Green"}},
                  {"currRenderers", {"Car/Body", "Car/Door"}}}}}}}}});
  }
  // The paint each slot shows: the renderer may hold the paint or its own copy of it.
  std::vector<std::string> slots(const std::string& path) {
    std::vector<std::string> out;
    for (const auto& m : t.get<eng::Renderer>(path).sharedMaterials()) {
      std::string name = m->name;
      if (name.ends_with(" (Instance)")) name.resize(name.size() - 11);
      out.push_back(name);
    }
    return out;
  }
};

}  // namespace

TEST(CarsRandomColorTest, OnePaintForEveryPaintedPart) {
  Car car;
  const auto body = car.slots("Car/Body");
  ASSERT_EQ(body.size(), 3u);
  EXPECT_TRUE(body[0] == "Red" || body[0] == "Blue" || body[0] == "Green") << body[0];
  EXPECT_EQ(body[1], "Glass");  // neither the factory paint nor a paint: kept
  EXPECT_EQ(body[2], body[0]);
  EXPECT_EQ(car.slots("Car/Door"), std::vector<std::string>{body[0]});
}

TEST(CarsRandomColorTest, AReusedCarIsRepaintedFromItsEarlierPaint) {
  Car car;
  std::set<std::string> seen;
  for (int reuse = 0; reuse < 20; ++reuse) {
    car.t.obj("Car").setActive(false);
    car.t.frames(1);
    car.t.obj("Car").setActive(true);
    const auto body = car.slots("Car/Body");
    EXPECT_EQ(body[2], body[0]);
    EXPECT_EQ(car.slots("Car/Door"), std::vector<std::string>{body[0]});
    EXPECT_EQ(body[1], "Glass");
    seen.insert(body[0]);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"Red", "Blue", "Green"}));  // and a paint may come again
}
