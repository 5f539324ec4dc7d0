/*
 * Checks getting into and out of cars, driving them, the prompt for doing so, and the cameras that
 * follow a body or a car, each in a small scene built from JSON. CarEntry picks a car, sets its
 * status and re-aims the camera; CarDrive moves the car from scripted input; FollowCamera places
 * the view itself or leaves that to an OrbitCameraRig. The results of EnterExit are read straight
 * after the call, but positions and prompts are worked out during frames, so tests run some before
 * reading them. Most distances are chosen so that a wrong choice of car, pivot or wall lands
 * outside the tolerance.
 */
#include "engine/kits/Vehicle.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/Input.h"
#include "engine/kits/FollowCamera.h"
#include "engine/kits/OrbitCameraRig.h"
#include "tests/support/TestRuntime.h"

namespace eng {
namespace {

using json = nlohmann::json;

testsupport::TestOptions engineOnly() {
  testsupport::TestOptions o;
  o.withGame = false;
  return o;
}

// A car here has neither a Rigidbody nor a collider, so it moves only through CarDrive or a direct
// setPosition. The status decides who drives: the tests see 3 after the player gets in, 1 after
// getting out, and only a car at 3 answers the input.
json car(const char* name, Vec3 at, int status = 0, const char* tag = "Vehicle") {
  return {{"name", name},
          {"tag", tag},
          {"position", {at.x, at.y, at.z}},
          {"components", {{{"type", "Vehicle"}, {"status", status}}, {{"type", "CarDrive"}}}}};
}

// GoogleTest builds a new fixture for each test, so no scene, held key or car status carries over
// from one test to the next.
struct VehicleFixture : ::testing::Test {
  testsupport::TestRuntime t{engineOnly()};
  // Initialised from the runtime, so it must stay declared after t: members are constructed in the
  // order of their declaration.
  ScriptedInput& input = Input::of(t.rt())->scripted();

  // The distances from the player at the origin matter: Prop 1, Near 3, Far 5, Away 20, against a
  // radius of 6. Near and Far are both in reach, so the choice has to be by distance, and Prop can
  // be ruled out only by its tag. The camera's damping of 0 lets tests expect exact positions.
  void loadStreet() {
    t.load({{"objects",
             {{{"name", "Player"},
               {"tag", "dambul"},
               {"children", {{{"name", "Body"}}}},
               {"components", {{{"type", "CarEntry"}, {"body", "Player/Body"}, {"radius", 6}}}}},
              car("Far", {5, 0, 0}),
              car("Near", {0, 0, 3}),
              car("Prop", {1, 0, 0}, 0, "Untagged"),
              car("Away", {20, 0, 0}),
              {{"name", "Cam"},
               {"components", {{{"type", "FollowCamera"}, {"target", "Player/Body"}, {"damping", 0}}}}}}}});
  }
};

TEST_F(VehicleFixture, EnteringAndLeavingTheNearestCarSwitchesStatusBodyAndCamera) {
  loadStreet();
  auto& entry = t.get<CarEntry>("Player");
  auto& cam = t.get<FollowCamera>("Cam");
  t.frames(1);

  // Called by name through the runtime here and directly further down, so both routes to EnterExit
  // are covered.
  t->call(entry, "EnterExit");  // as a button would
  EXPECT_TRUE(entry.driving());
  EXPECT_EQ(entry.car(), &t.obj("Near"));  // "Prop" is closer but not tagged as a car
  EXPECT_EQ(t.get<Vehicle>("Near").status, 3);
  EXPECT_EQ(t.get<Vehicle>("Far").status, 0);
  EXPECT_FALSE(t.obj("Player/Body").activeInHierarchy());
  EXPECT_EQ(cam.target.get(), &t.obj("Near"));

  // Drive it a little: the car moves along its heading, the camera follows it.
  input.holdAxis("Vertical", 1.0f);
  t.run(1.0);
  input.releaseAll();
  const Vec3 carAt = t.obj("Near").position();
  EXPECT_GT(carAt.z, 5.0f);
  EXPECT_NEAR(carAt.x, 0.0f, 1e-4f);
  // Without steering the car still heads along +z, so behind it is simply a smaller z, and with no
  // damping the camera has no lag to allow for.
  EXPECT_NEAR(t.obj("Cam").position().z, carAt.z - cam.distance, 1e-3f);

  entry.EnterExit();
  EXPECT_FALSE(entry.driving());
  EXPECT_EQ(t.get<Vehicle>("Near").status, 1);
  EXPECT_TRUE(t.obj("Player/Body").activeInHierarchy());
  const Vec3 bodyAt = t.obj("Player/Body").position();
  // The car faces +z, which makes its left side -x; the body is put 2 units out on that side,
  // level with the car along z.
  EXPECT_NEAR(bodyAt.x, carAt.x - 2.0f, 1e-4f);  // beside the driver's door
  EXPECT_NEAR(bodyAt.z, carAt.z, 1e-4f);
  EXPECT_EQ(cam.target.get(), &t.obj("Player/Body"));

  // The car left with status 1 no longer answers the throttle.
  input.holdAxis("Vertical", 1.0f);
  t.run(0.5);
  // The throttle is held for the whole half second, so it is the status and not a lack of input
  // that keeps the car within 0.2 of where it was left.
  EXPECT_NEAR(t.obj("Near").position().z, carAt.z, 0.2f);
}

TEST_F(VehicleFixture, NoCarInReachChangesNothing) {
  loadStreet();
  // The body is a child of Player and moves along with it. The closest car, Away, is now about 128
  // units off (80 in x, 100 in z), far beyond the radius of 6.
  t.obj("Player").setPosition({100, 0, 100});
  t.frames(1);
  auto& entry = t.get<CarEntry>("Player");
  entry.EnterExit();
  EXPECT_FALSE(entry.driving());
  EXPECT_TRUE(t.obj("Player/Body").activeInHierarchy());
  for (const char* c : {"Near", "Far", "Away"}) EXPECT_EQ(t.get<Vehicle>(c).status, 0) << c;
}

TEST_F(VehicleFixture, LeavingACarThatWasDestroyedBringsTheBodyBack) {
  loadStreet();
  auto& entry = t.get<CarEntry>("Player");
  t.frames(1);
  entry.EnterExit();
  ASSERT_TRUE(entry.driving());
  // The car goes while the entry is still driving it, and a frame passes before the exit.
  // EnterExit then has no car to put the body beside, yet must still end the drive, show the body
  // and give the camera its target back.
  t->destroy(t.obj("Near"));
  t.frames(1);
  entry.EnterExit();
  EXPECT_FALSE(entry.driving());
  EXPECT_TRUE(t.obj("Player/Body").activeInHierarchy());
  EXPECT_EQ(t.get<FollowCamera>("Cam").target.get(), &t.obj("Player/Body"));
}

// Both cars get the same input at the same time, so their status, 2 against 3, is what tells them
// apart. Mine starts at x = 10, hence the limit of 10 for having steered right.
TEST_F(VehicleFixture, CarDriveAnswersOnlyThePlayer) {
  t.load({{"objects", {car("Traffic", {0, 0, 0}, 2), car("Mine", {10, 0, 0}, 3)}}});
  input.holdAxis("Vertical", 1.0f);
  input.holdAxis("Horizontal", 1.0f);
  t.run(2.0);
  EXPECT_EQ(t.obj("Traffic").position(), Vec3(0, 0, 0));
  const Vec3 mine = t.obj("Mine").position();
  EXPECT_GT(mine.z, 3.0f);
  EXPECT_GT(mine.x, 10.0f);  // steered right
  EXPECT_GT(t.obj("Mine").eulerAngles().y, 5.0f);
}

TEST_F(VehicleFixture, FollowCameraTracksTheTargetOffsetAndStopsWhenDisabled) {
  t.load({{"objects",
           {{{"name", "Target"}, {"position", {0, 0, 0}}},
            {{"name", "Cam"},
             {"components", {{{"type", "FollowCamera"}, {"target", "Target"}, {"distance", 4}, {"height", 2}}}}}}}});
  auto& cam = t.get<FollowCamera>("Cam");
  // Set before the first frame, because that frame already aims the camera. The offset moves the
  // point looked at but not the camera, which stays at height 2, distance 4.
  cam.targetOffset = Vec3(0, 1.5f, 0);
  t.frames(1);  // switching on snaps
  EXPECT_EQ(t.obj("Cam").position(), Vec3(0, 2, -4));
  const Vec3 f = t.obj("Cam").forward();
  // From (0, 2, -4) to the pivot (0, 1.5, 0) is (0, -0.5, 4), of length sqrt(0.25 + 16) =
  // sqrt(16.25); dividing -0.5 by it gives the y of the unit forward vector.
  EXPECT_NEAR(f.y, -0.5f / std::sqrt(16.25f), 1e-4f);  // looks at the pivot 1.5 above the target

  t.obj("Target").setPosition({0, 0, 10});
  t.frames(1);  // eased: part of the way
  // The new goal is z = 10 - 4 = 6, and the old place was -4. Strictly between the two means the
  // camera has set off but has not snapped; three seconds later it has arrived.
  const float z = t.obj("Cam").position().z;
  EXPECT_GT(z, -4.0f);
  EXPECT_LT(z, 6.0f);
  t.run(3.0);
  EXPECT_NEAR(t.obj("Cam").position().z, 6.0f, 1e-3f);

  cam.setEnabled(false);
  t.obj("Target").setPosition({0, 0, 50});
  t.frames(5);
  // Had the camera still been following, it would be heading for z = 46.
  EXPECT_NEAR(t.obj("Cam").position().z, 6.0f, 1e-3f);
}

// The wall fills z from -2.75 to -2.25 and y from 0 to 4, between the car and the wanted view at
// (0, 3, -8). Simply pulling the view in along its line would leave it low and close to the car,
// so the test asks for a y above the wall's top and a steep look down.
TEST_F(VehicleFixture, AChaseViewWithAWallCloseBehindTheCarLooksDownFromAboveIt) {
  // The car backed up to a building: not the lens at the bumper, but over the car, the car in sight.
  t.load({{"objects",
           {{{"name", "Car"}, {"position", {0, 0, 0}}},
            {{"name", "Wall"}, {"position", {0, 2, -2.5}}, {"components", {{{"type", "BoxCollider"}, {"size", {20, 4, 0.5}}}}}},
            {{"name", "Cam"},
             {"components", {{{"type", "FollowCamera"}, {"target", "Car"}, {"distance", 8}, {"height", 3}, {"damping", 0}}}}}}}});
  t.frames(2);
  const Vec3 p = t.obj("Cam").position();
  EXPECT_GT(p.y, 4.2f) << "risen clear over the wall's top, not inside it";
  EXPECT_GT(p.z, -3.0f) << "not out beyond the wall";
  EXPECT_LT(t.obj("Cam").forward().y, -0.5f) << "looking down at the car";
  t.obj("Wall").setActive(false);
  t.frames(2);
  EXPECT_NEAR(glm::distance(t.obj("Cam").position(), Vec3(0, 3, -8)), 0.0f, 1e-3f) << "behind again in the open";
}

TEST_F(VehicleFixture, OrbitRigAppliesItsHorizontalValueAndReadsMouseYThroughTheHook) {
  t.load({{"objects",
           {{{"name", "Target"}, {"position", {0, 0, 0}}},
            {{"name", "Rig"},
             {"components",
              {{{"type", "OrbitCameraRig"}, {"target", "Target"}, {"distance", 5}, {"height", 1}, {"pitch", 0}}}}}}}});
  auto& rig = t.get<OrbitCameraRig>("Rig");
  t.frames(1);
  EXPECT_NEAR(glm::distance(t.obj("Rig").position(), Vec3(0, 1, 0)), 5.0f, 1e-4f);

  // The horizontal value is applied every frame, as written, until changed.
  rig.xAxisValue = 2.0f;
  t.frames(10);
  EXPECT_NEAR(rig.yaw(), 20.0f, 1e-3f);
  rig.xAxisValue = 0.0f;
  t.frames(3);
  EXPECT_NEAR(rig.yaw(), 20.0f, 1e-3f);

  // "Mouse Y" comes through whichever hook was installed last.
  setAxisHook([](std::string_view) { return 100.0f; });
  // A reading of -1 raises the pitch by 1 degree a frame, so 5 frames give 5. Any other axis name
  // yields 100, which would show up at once as a jump in yaw if the rig read it.
  setAxisHook([](std::string_view name) { return name == "Mouse Y" ? -1.0f : 100.0f; });
  t.frames(5);
  EXPECT_NEAR(rig.pitch, 5.0f, 1e-4f);
  EXPECT_NEAR(rig.yaw(), 20.0f, 1e-3f);  // the x value is not read from the hook by default
  EXPECT_NEAR(glm::distance(t.obj("Rig").position(), Vec3(0, 1, 0)), 5.0f, 1e-4f);
  // setAxisHook is not called on this test's runtime, so the hook is emptied here rather than left
  // installed when the test ends.
  setAxisHook({});
}

// Both components sit on the same object and start disabled. FollowCamera owns the rig's switch:
// the rig goes on and off with it, including when the object is hidden, and the flag is already
// right when setEnabled or setActive returns.
TEST_F(VehicleFixture, FollowCameraWithAnOrbitRigHandsItThePlacementWhileOn) {
  t.load({{"objects",
           {{{"name", "Target"}, {"position", {0, 0, 0}}},
            {{"name", "Cam"},
             {"position", {9, 9, 9}},
             {"components",
              {{{"type", "FollowCamera"}, {"enabled", false}, {"target", "Target"}, {"orbit", "Cam"}},
               {{"type", "OrbitCameraRig"}, {"enabled", false}, {"target", "Target"}, {"distance", 5},
                {"height", 1}, {"pitch", 0}}}}}}}});
  auto& follow = t.get<FollowCamera>("Cam");
  auto& rig = t.get<OrbitCameraRig>("Cam");
  t.frames(2);
  EXPECT_EQ(t.obj("Cam").position(), Vec3(9, 9, 9));  // neither drives it yet

  follow.setEnabled(true);
  EXPECT_TRUE(rig.enabled());
  // One frame at 90 turns the rig to face +x, which puts the camera 5 units out on the -x side at
  // (-5, 1, 0). It is zeroed after that single frame, or each further frame would add another 90
  // degrees.
  rig.xAxisValue = 90.0f;
  t.frames(1);
  rig.xAxisValue = 0.0f;
  // The rig's circle (west of the target, 5 m out, pivot 1 up), not the chase camera's spot behind it.
  EXPECT_NEAR(glm::distance(t.obj("Cam").position(), Vec3(-5, 1, 0)), 0.0f, 1e-3f);

  // Hiding the object (a vehicle taking over the view) and showing it again carries the rig along.
  t.obj("Cam").setActive(false);
  EXPECT_FALSE(rig.enabled());
  t.obj("Cam").setActive(true);
  EXPECT_TRUE(rig.enabled());

  follow.setEnabled(false);
  EXPECT_FALSE(rig.enabled());
  // Moves the target after both are off; a camera still driven by either would leave (-5, 1, 0).
  t.obj("Target").setPosition({0, 0, 20});
  t.frames(3);
  EXPECT_NEAR(glm::distance(t.obj("Cam").position(), Vec3(-5, 1, 0)), 0.0f, 1e-3f);
}

// Police is nearest at 1 but has another tag, Race is at 2, and Street is at 5 (4 across, 3
// ahead), still inside the radius of 6.
TEST_F(VehicleFixture, EntersTheRaceCarAndOnlyTheTagsItIsGiven) {
  t.load({{"objects",
           {{{"name", "Player"},
             {"tag", "dambul"},
             {"components", {{{"type", "CarEntry"}, {"radius", 6}}}}},
            car("Race", {0, 0, 2}, 0, "RacingCar"),
            car("Police", {0, 0, 1}, 0, "Enemy"),
            car("Street", {-4, 0, 3})}}});
  auto& entry = t.get<CarEntry>("Player");
  EXPECT_EQ(entry.carTags, (std::vector<std::string>{"Vehicle", "RacingCar"}));
  t->call(entry, "EnterExit");
  EXPECT_EQ(entry.car(), &t.obj("Race")) << "the nearest car of either tag; other tags are not cars";
  t->call(entry, "EnterExit");
  // Changed while on foot, so the next call is a fresh search and not an exit. Race is still
  // nearby, and only its tag now keeps it from being picked.
  entry.carTags = {"Vehicle"};
  t->call(entry, "EnterExit");
  EXPECT_EQ(entry.car(), &t.obj("Street"));
}

// The player's camera as the game sets it up: the chase camera hands the on-foot view to its orbit rig.
json playerCamera(Vec3 at = {0, 1, -5}) {
  return {{"name", "Cam"},
          {"position", {at.x, at.y, at.z}},
          {"components",
           {{{"type", "FollowCamera"}, {"target", "Player/Body"}, {"orbit", "Cam"}, {"damping", 0}, {"handOverTime", 0.5}},
            {{"type", "OrbitCameraRig"}, {"target", "Player/Body"}, {"distance", 5}, {"height", 1}, {"pitch", 0}}}}};
}

TEST_F(VehicleFixture, TheChaseViewFollowsTheCarGotIntoTurnsWithTheDragAndGlidesAtEveryHandOver) {
  t.load({{"objects",
           {{{"name", "Player"},
             {"tag", "dambul"},
             {"children", {{{"name", "Body"}}}},
             {"components", {{{"type", "CarEntry"}, {"body", "Player/Body"}, {"radius", 6}, {"followCamera", "Cam"}}}}},
            car("Car", {0, 0, 3}),
            playerCamera()}}});
  auto& entry = t.get<CarEntry>("Player");
  auto& follow = t.get<FollowCamera>("Cam");
  auto& rig = t.get<OrbitCameraRig>("Cam");
  SceneObject& cam = t.obj("Cam");
  SceneObject& carObject = t.obj("Car");
  t.frames(2);
  EXPECT_NEAR(glm::distance(cam.position(), Vec3(0, 1, -5)), 0.0f, 1e-3f) << "on foot: the rig's circle";

  t->call(entry, "EnterExit");
  t.frames(1);
  // The glide from (0, 1, -5) to (0, 2.5, -3) is 2.5 units long, so after one frame at most a
  // fiftieth of it may be covered. The later run of 0.6 s outlasts the handOverTime of 0.5.
  EXPECT_LT(glm::distance(cam.position(), Vec3(0, 1, -5)), 0.05f) << "no jump into the car";
  EXPECT_TRUE(follow.handingOver());
  t.run(0.6);
  EXPECT_FALSE(follow.handingOver());
  EXPECT_NEAR(glm::distance(cam.position(), Vec3(0, 2.5f, -3)), 0.0f, 1e-3f) << "6 m behind the car, 2.5 up";

  // Works from the car's pose at the time of each call, so it stays right while the car turns or
  // rolls on. The heading is flattened and normalised again so that a tilt could not shorten the 6
  // units.
  auto behindTheCar = [&] {
    return carObject.position() - glm::normalize(Vec3(carObject.forward().x, 0, carObject.forward().z)) * 6.0f +
           Vec3(0, 2.5f, 0);
  };
  input.holdAxis("Vertical", 1.0f);
  input.holdAxis("Horizontal", 1.0f);
  t.run(2.0);
  input.releaseAxis("Horizontal");
  input.releaseAxis("Vertical");
  EXPECT_GT(carObject.eulerAngles().y, 20.0f);
  EXPECT_NEAR(glm::distance(cam.position(), behindTheCar()), 0.0f, 1e-3f) << "behind it as it turns";

  rig.xAxisValue = 3.0f;  // a drag, as the touch hook would write it
  t.frames(10);
  rig.xAxisValue = 0.0f;
  // The chase view takes its turn from the rig's xAxisValue, 3 degrees for 10 frames, and must not
  // start swinging back during the drag. On a circle of radius 6, 30 degrees is about 3.1 units in
  // a straight line, hence the check for more than 2.
  EXPECT_NEAR(follow.turn(), 30.0f, 1e-3f);
  EXPECT_GT(glm::distance(cam.position(), behindTheCar()), 2.0f);
  EXPECT_NEAR(glm::distance(Vec3(cam.position().x, 0, cam.position().z),
                            Vec3(carObject.position().x, 0, carObject.position().z)),
              6.0f, 1e-3f) << "turned around the car, as far from it";
  t.run(8.0);
  EXPECT_NEAR(follow.turn(), 0.0f, 0.1f) << "left alone it swings back behind";

  t->call(entry, "EnterExit");
  SceneObject& body = t.obj("Player/Body");
  t.run(0.6);
  // Only the distance from the pivot is checked, not a fixed point, so the test does not depend on
  // which way the rig faces after the drive.
  EXPECT_NEAR(glm::distance(cam.position(), body.position() + Vec3(0, 1, 0)), 5.0f, 1e-3f) << "the rig's circle again";
  EXPECT_EQ(follow.target.get(), &body);
}

// The two switch-overs come in opposite orders: on boarding both cameras are on for a moment, on
// leaving neither is. The glide must find its starting view in both cases, even from a camera that
// is already hidden.
TEST_F(VehicleFixture, AVehicleCameraGlidesFromThePlayersViewAndBack) {
  json player = playerCamera();
  player["tag"] = "MainCamera";
  player["components"].push_back({{"type", "Camera"}});
  t.load({{"objects",
           {{{"name", "Player"}, {"children", {{{"name", "Body"}}}}},
            {{"name", "Chopper"}, {"position", {20, 0, 0}}},
            {{"name", "Far Chopper"}, {"position", {500, 0, 0}}},
            player,
            {{"name", "Heli"},
             {"active", false},
             {"components",
              {{{"type", "Camera"}},
               {{"type", "FollowCamera"}, {"target", "Chopper"}, {"distance", 4}, {"height", 2}, {"damping", 0},
                {"handOverTime", 1}}}}}}}});
  SceneObject& main = t.obj("Cam");
  SceneObject& heli = t.obj("Heli");
  t.frames(2);
  EXPECT_NEAR(glm::distance(main.position(), Vec3(0, 1, -5)), 0.0f, 1e-3f);

  heli.setActive(true);  // boarding shows the vehicle's camera, then hides the player's
  main.setActive(false);
  t.frames(1);
  EXPECT_LT(heli.position().x, 1.0f) << "it starts from the player's view";
  // Longer than the vehicle camera's handOverTime of 1, so the glide is over before its resting
  // place is checked.
  t.run(1.1);
  EXPECT_NEAR(glm::distance(heli.position(), Vec3(20, 2, -4)), 0.0f, 1e-3f);

  heli.setActive(false);  // leaving hides it, then shows the player's again
  main.setActive(true);
  t.frames(1);
  EXPECT_GT(main.position().x, 19.0f) << "back from where the vehicle's view was";
  t.run(1.1);
  EXPECT_NEAR(glm::distance(main.position(), Vec3(0, 1, -5)), 0.0f, 1e-3f);

  // From far away it is a cut, not a sweep across the town.
  t.get<FollowCamera>("Heli").target = &t.obj("Far Chopper");
  heli.setActive(true);
  main.setActive(false);
  t.frames(1);
  EXPECT_NEAR(glm::distance(heli.position(), Vec3(500, 2, -4)), 0.0f, 1e-3f);
}

// The wall's near face is at z = -3 + 0.25 = -2.75, on the line from the pivot to the wanted view
// at -5. The view has to stop less than 0.25 in front of it, so pulling in much too far fails as
// well.
TEST_F(VehicleFixture, TheViewStaysOutOfTheWallBetweenItAndThePlayer) {
  t.load({{"objects",
           {{{"name", "Player"}, {"children", {{{"name", "Body"}}}}},
            {{"name", "Wall"}, {"position", {0, 1, -3}}, {"components", {{{"type", "BoxCollider"}, {"size", {10, 10, 0.5}}}}}},
            playerCamera()}}});
  t.frames(2);
  const Vec3 p = t.obj("Cam").position();
  EXPECT_GT(p.z, -2.75f) << "in front of the wall's near face, not 5 m back inside or behind it";
  EXPECT_LT(p.z, -2.5f);
  t.obj("Wall").setActive(false);
  t.frames(2);
  EXPECT_NEAR(t.obj("Cam").position().z, -5.0f, 1e-3f);
}

TEST_F(VehicleFixture, ACarBetweenTheViewAndThePlayerIsLookedThroughButAWallBehindItStillStopsTheView) {
  // A car on the player's tail must not park the lens on the player's roof; a wall still counts.
  struct Case {
    // nearest and farthest are the lower and upper limits for the camera's z. Alone, the car must
    // leave the view at -5; with the wall, whose near face is at -4.5 + 0.25 = -4.25, it must stop
    // just before that face but still behind the car, which ends at -2.5.
    const char* what;
    bool wall;
    float nearest, farthest;
  } cases[] = {{"a car alone", false, -5.001f, -4.999f}, {"a car before a wall", true, -4.25f, -4.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The elements are not all name and value pairs, so the JSON library makes this an array,
    // which the push_back below relies on. Unlike the wall, the car carries a Rigidbody.
    json objects = {{{"name", "Player"}, {"children", {{{"name", "Body"}}}}},
                    {{"name", "Car"},
                     {"position", {0, 1, -2}},
                     {"components",
                      {{{"type", "Rigidbody"}, {"isKinematic", true}}, {{"type", "BoxCollider"}, {"size", {3, 3, 1}}}}}},
                    playerCamera()};
    if (c.wall)
      objects.push_back({{"name", "Wall"},
                         {"position", {0, 1, -4.5}},
                         {"components", {{{"type", "BoxCollider"}, {"size", {10, 10, 0.5}}}}}});
    t.load({{"objects", objects}});
    t.frames(2);
    const float z = t.obj("Cam").position().z;
    EXPECT_GT(z, c.nearest);
    EXPECT_LT(z, c.farthest);
  }
}

// Each round walks the body through the same places; the two kinds of prompt differ only before
// the first ride, when an unnamed prompt has no car to judge by.
TEST_F(VehicleFixture, TheGetInControlShowsByTheCarAndWhileDriving) {
  // With `car` the prompt judges by that car; without, by the car the entry last got into (a bought car).
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "named car" : "last car");
    json prompt = {{"type", "ReachPrompt"}, {"entry", "Player"}, {"targets", {"Get In", "Hint"}}};
    if (named) prompt["car"] = "Car";
    t.load({{"objects",
             {{{"name", "Player"},
               {"children", {{{"name", "Body"}}}},
               {"components", {{{"type", "CarEntry"}, {"body", "Player/Body"}, {"radius", 6}}, prompt}}},
              car("Car", {0, 0, 20}),
              car("Other", {0, 0, -20}),
              {{"name", "Get In"}, {"active", false}},
              {{"name", "Hint"}, {"active", false}}}}});
    auto& entry = t.get<CarEntry>("Player");
    SceneObject& control = t.obj("Get In");
    SceneObject& body = t.obj("Player/Body");
    t.frames(1);
    EXPECT_FALSE(control.activeSelf());
    // Only the body moves, while Player stays at the origin, 20 units from the car. Getting in
    // below works only because reach is measured from the body, with its radius of 6.
    body.setPosition({0, 0, 15});
    t.frames(1);
    EXPECT_EQ(control.activeSelf(), named) << "5 m from the car; with no car got into yet, left as it is";
    t->call(entry, "EnterExit");
    // Takes the car far from where the hidden body was left, so the control can be on only because
    // of the driving, not because of nearness.
    t.obj("Car").setPosition({0, 0, 200});
    t.frames(1);
    EXPECT_TRUE(control.activeSelf()) << "driving: the same control gets out";
    EXPECT_TRUE(t.obj("Hint").activeSelf());
    t->call(entry, "EnterExit");
    body.setPosition({0, 0, 100});
    t.frames(1);
    EXPECT_FALSE(control.activeSelf());
    EXPECT_FALSE(t.obj("Hint").activeSelf());
    body.setPosition({0, 0, 196});
    t.frames(1);
    EXPECT_TRUE(control.activeSelf()) << "back by the car where it was left";
    // Four units from Other, in reach for getting in, but both rounds still judge by Car at z =
    // 200: it is the named one in the first and the last one driven in the second.
    body.setPosition({0, 0, -16});
    t.frames(1);
    EXPECT_FALSE(control.activeSelf()) << "by a car it does not judge by";
    t->call(entry, "EnterExit");
    t.frames(1);
    ASSERT_EQ(entry.car(), &t.obj("Other"));
    EXPECT_TRUE(control.activeSelf()) << "in another car: still the way out";
  }
}

}  // namespace
}  // namespace eng
