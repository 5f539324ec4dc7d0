/*
 * Checks that a traffic controller fills a scene with cars and pedestrians up to its limits, and
 * that a separate distance rule removes cars that are far away and out of view. The traffic tests
 * share a fixture: template files go into a temporary data folder before the runtime starts, then
 * load() builds a scene with the controller and two square paths. Spawning happens as the runtime
 * is stepped, so counts are read after enough simulated time for the spawn interval. The distance
 * tests build their own runtimes and place their cars directly in the scene.
 */
#include "engine/kits/Traffic.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/kits/Vehicle.h"
#include "tests/support/TestRuntime.h"

namespace eng {
namespace {

using json = nlohmann::json;

// The folders are created first because ofstream does not make them. The temporary stream closes
// at the end of its statement, so the file is complete when the function returns.
void writeJson(const std::filesystem::path& file, const json& j) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << j.dump(2);
}

// A data folder with a car and a pedestrian template.
testsupport::TestOptions withTemplates() {
  testsupport::TestOptions o;
  o.withGame = false;
  o.dataDir = testsupport::freshTempDir("-data");
  writeJson(o.dataDir / "build.json", {{"scenes", json::array()}});
  // The file's base name matches the entry in vehicleTemplates, and the "Vehicle" tag is what
  // carsInScene() counts.
  writeJson(o.dataDir / "templates" / "TrafficCar.json",
            {{"name", "TrafficCar"}, {"tag", "Vehicle"}, {"components", {{{"type", "Vehicle"}}}}});
  writeJson(o.dataDir / "templates" / "Walker.json", {{"name", "Walker"}});
  return o;
}

// Corners run in order round the square from the origin, on the ground plane: side 40 gives (0,0),
// (0,40), (40,40), (40,0) in x and z. CarsFollowThePathPoints repeats these corners, so change
// both together.
json square(const char* name, float side) {
  json points = json::array();
  const float c[4][2] = {{0, 0}, {0, side}, {side, side}, {side, 0}};
  for (int i = 0; i < 4; ++i)
    points.push_back({{"name", "P" + std::to_string(i)}, {"position", {c[i][0], 0, c[i][1]}}});
  return {{"name", name}, {"children", points}};
}

struct TrafficFixture : ::testing::Test {
  testsupport::TestRuntime t{withTemplates()};

  // Keys in extra replace the defaults whole, arrays included. It must be a JSON object, since
  // update() throws on null; hence the default argument.
  TrafficController& load(int maxVehicles, int maxPedestrians, json extra = json::object()) {
    json controller = {{"type", "TrafficController"},
                       {"maxVehicles", maxVehicles},
                       {"maxPedestrians", maxPedestrians},
                       {"vehicleTemplates", {"TrafficCar"}},
                       {"pedestrianTemplates", {"Walker"}},
                       {"vehiclePaths", {"Road"}},
                       {"pedestrianPaths", {"Pavement"}},
                       {"spawnInterval", 0.1}};
    controller.update(extra);
    t.load({{"objects",
             {{{"name", "Traffic"}, {"tag", "AIContoller"}, {"components", {controller}}},
              square("Road", 40),
              square("Pavement", 10)}}});
    return t.get<TrafficController>("Traffic");
  }

  std::size_t carsInScene() {
    std::size_t n = 0;
    // Counts by tag, so cars the controller has given up are included, while those already marked
    // for destruction are not.
    for (SceneObject* o : t->findAllWithTag("Vehicle"))
      if (!o->destroyPending()) ++n;
    return n;
  }
};

TEST_F(TrafficFixture, KeepsToItsMaximumsWhenRaisedAndLowered) {
  auto& traffic = load(3, 2);
  t.run(2.0);
  EXPECT_EQ(traffic.vehicleCount(), 3u);
  EXPECT_EQ(traffic.pedestrianCount(), 2u);
  EXPECT_EQ(carsInScene(), 3u);
  for (SceneObject* car : traffic.vehicles()) EXPECT_EQ(car->getComponent<Vehicle>()->status, Vehicle::AI);

  traffic.maxVehicles = 5;
  traffic.maxPedestrians = 4;
  t.run(2.0);
  EXPECT_EQ(traffic.vehicleCount(), 5u);
  EXPECT_EQ(traffic.pedestrianCount(), 4u);

  traffic.maxVehicles = 1;
  traffic.maxPedestrians = 0;
  // One frame is enough: surplus is removed at once, not one per spawn interval.
  t.frames(1);
  EXPECT_EQ(traffic.vehicleCount(), 1u);
  EXPECT_EQ(traffic.pedestrianCount(), 0u);
  t.run(1.0);  // and no more come
  EXPECT_EQ(carsInScene(), 1u);
  EXPECT_EQ(traffic.pedestrianCount(), 0u);
  // Unlike carsInScene(), this does not skip objects pending destruction, so it shows they have
  // really been removed.
  EXPECT_EQ(t->findAllWithTag("Vehicle").size(), 1u);  // the extra ones are gone from the scene
}

TEST_F(TrafficFixture, ReplacesCarsThatAreRemovedOrTakenByThePlayer) {
  auto& traffic = load(2, 0);
  t.run(1.0);
  ASSERT_EQ(traffic.vehicleCount(), 2u);
  SceneObject* taken = traffic.vehicles()[0];
  taken->getComponent<Vehicle>()->status = Vehicle::Player;
  // No frame has run since the status change, so index 1 is still the other car.
  t->destroy(*traffic.vehicles()[1]);
  t.run(1.0);
  EXPECT_EQ(traffic.vehicleCount(), 2u);
  for (SceneObject* car : traffic.vehicles()) EXPECT_NE(car, taken);
  // Two managed cars plus the one taken over.
  EXPECT_EQ(carsInScene(), 3u);  // the player's car stays where it is
}

TEST_F(TrafficFixture, CarsFollowThePathPoints) {
  auto& traffic = load(1, 0, {{"vehicleSpeed", 10.0}});
  // The first car appears on the first frame, without waiting out a spawn interval.
  t.frames(1);
  ASSERT_EQ(traffic.vehicleCount(), 1u);
  SceneObject* car = traffic.vehicles()[0];
  // Around the whole square: it passes close to every corner.
  bool near[4] = {};
  const Vec3 corners[4] = {{0, 0, 0}, {0, 0, 40}, {40, 0, 40}, {40, 0, 0}};
  // A lap is 4 x 40 = 160 units, 16 s at speed 10. The loop allows 25 s at 60 frames per second,
  // which leaves room for slow corners.
  for (int f = 0; f < 60 * 25; ++f) {
    t.frames(1);
    // Each flag latches once set, so the corners may be reached at different times and in any
    // order.
    for (int i = 0; i < 4; ++i) near[i] = near[i] || glm::distance(car->position(), corners[i]) < 4.0f;
  }
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(near[i]) << "corner " << i;
  EXPECT_NEAR(car->position().y, 0.0f, 1e-4f);
}

TEST_F(TrafficFixture, MissingTemplatesAndPathsLogOnce) {
  // Each override breaks one thing only: cars have a path but no template, pedestrians a template
  // but no path.
  auto& traffic = load(2, 2, {{"vehicleTemplates", {"NoSuchCar"}}, {"pedestrianPaths", json::array()}});
  t.run(1.0);
  EXPECT_EQ(traffic.vehicleCount(), 0u);
  EXPECT_EQ(traffic.pedestrianCount(), 0u);
  // At an interval of 0.1 s the run leaves time for about ten attempts, yet one message is
  // expected.
  EXPECT_EQ(t->log().count("NoSuchCar"), 1u);
  EXPECT_EQ(t->log().count("no pedestrian paths"), 1u);
}

// ---- DistanceDespawn ----

struct DespawnCase {
  const char* name;
  // Position in a scene whose camera sits unrotated at the origin, looking along +z.
  Vec3 car;
  bool enabled;
  int status;
  // Whether the car should be gone after the run.
  bool removed;
};

TEST(DistanceDespawnTest, RemovesOnlyFarUnseenCarsWhileEnabled) {
  // The limit is 100 units. The off-centre car at (100, 190) is about 215 away and 28 degrees off
  // the view axis, so it is kept only because it is in view.
  const DespawnCase cases[] = {
      {"far behind the camera", {0, 0, -200}, true, 2, true},
      {"far to the side", {200, 0, 0}, true, 2, true},
      {"near, behind", {0, 0, -50}, true, 2, false},
      {"far, in view", {0, 0, 200}, true, 2, false},
      {"far, in view off-centre", {100, 0, 190}, true, 2, false},
      {"disabled", {0, 0, -200}, false, 2, false},
      {"driven by the player", {0, 0, -200}, true, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh runtime for each case, so no car or camera carries over.
    testsupport::TestOptions o;
    o.withGame = false;
    testsupport::TestRuntime t(o);
    t.load({{"objects",
             {{{"name", "Main Camera"}, {"tag", "MainCamera"}},
              {{"name", "Car"},
               {"tag", "Vehicle"},
               {"position", {c.car.x, c.car.y, c.car.z}},
               {"components",
                {{{"type", "Vehicle"}, {"status", c.status}},
                 {{"type", "DistanceDespawn"}, {"enabled", c.enabled}, {"distance", 100}}}}}}}});
    t.frames(2);
    EXPECT_EQ(t->findPath("Car") == nullptr, c.removed);
  }
}

TEST(DistanceDespawnTest, MeasuresFromThePlayerWhenGiven) {
  testsupport::TestOptions o;
  o.withGame = false;
  testsupport::TestRuntime t(o);
  // The car is behind the camera and 700 units from it, so only the player's distance can keep it.
  // No distance is set here, so the component's default must lie between the 50 and 400 units
  // tried below.
  t.load({{"objects",
           {{{"name", "Main Camera"}, {"tag", "MainCamera"}, {"position", {0, 0, 500}}},
            {{"name", "Player"}, {"position", {0, 0, -150}}},
            {{"name", "Car"},
             {"position", {0, 0, -200}},
             {"children", {{{"name", "Body"}, {"components", {{{"type", "DistanceDespawn"}, {"player", "Player"}}}}}}},
             {"components", {{{"type", "Vehicle"}, {"status", 2}}}}}}}});
  auto& rule = t.get<DistanceDespawn>("Car/Body");
  t.frames(1);
  EXPECT_NE(t->findPath("Car"), nullptr);  // 50 from the player, though far from the camera
  t.obj("Player").setPosition({0, 0, 200});
  // Asked before the next frame: the answer follows the player's new position at once, and the
  // rule goes away with the car when that frame runs.
  EXPECT_TRUE(rule.shouldRemove());
  t.frames(1);
  EXPECT_EQ(t->findPath("Car"), nullptr);  // the whole car goes, not just the part carrying the rule
}

}  // namespace
}  // namespace eng
