// The free-fly first-person body: walking, running and flying speeds, momentum off a ledge, jumps
// and climbs, the pitch limit, the toggles and the crouch glide, all through held input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/Light.h"
#include "tests/support/TestRuntime.h"

using json = nlohmann::json;
using eng::Key;
using eng::ScriptedInput;
using eng::Vec3;
using testsupport::TestRuntime;

namespace {

constexpr float kDt = float(testsupport::kFrameDt);

// Ground with its top at y = 0 for x and z in -10..10; the body stands at the origin with its eye
// 1.85 above it, a torch on the eye and a help panel beside it.
json scene(json controller = json::object(), Vec3 at = {0, 0.05f, 0}, float heading = 0, bool withCamera = true) {
  json pc = {{"type", "PlayerController"}, {"flashlight", "Body/Eye/Torch"}, {"ui", "Help"}};
  pc.update(controller);
  json eye = {{"name", "Eye"}, {"position", {0, 1.85, 0}}, {"children", {{{"name", "Torch"}, {"components", {{{"type", "Light"}, {"lightType", 2}}}}}}}};
  if (withCamera) eye["components"] = {{{"type", "Camera"}}};
  return {{"objects",
           {{{"name", "Ground"}, {"position", {0, -0.5, 0}}, {"components", {{{"type", "BoxCollider"}, {"size", {20, 1, 20}}}}}},
            {{"name", "Body"},
             {"position", {at.x, at.y, at.z}},
             {"rotation", {0, heading, 0}},
             {"components", {{{"type", "CharacterController"}, {"center", {0, 1, 0}}}, pc}},
             {"children", {eye}}},
            {{"name", "Help"}, {"active", false}}}}};
}

ScriptedInput& scripted(TestRuntime& t) { return eng::Input::of(t.rt())->scripted(); }

// Holds `key` for exactly one frame, then lets it go for one.
void tap(TestRuntime& t, Key key) {
  scripted(t).holdKey(key);
  t.frames(1);
  scripted(t).holdKey(key, false);
  t.frames(1);
}

}  // namespace

TEST(PlayerController, WalksAtSixRunsAtTenOnTheGroundAndInTheAir) {
  struct Case {
    const char* what;
    bool fly, run;
    float heading;
    Vec3 perSecond;
  };
  const std::vector<Case> cases{
      {"walking", false, false, 0, {0, 0, 6}},
      {"running", false, true, 0, {0, 0, 10}},
      {"flying", true, false, 0, {0, 0, 6}},
      {"flying and running", true, true, 0, {0, 0, 10}},
      {"turned a quarter: along world x", false, false, 90, {6, 0, 0}},
  };
  for (const auto& c : cases) {
    TestRuntime t;
    t.load(scene(json::object(), {0, 0.05f, -5}, c.heading));
    t.frames(5);  // lands
    if (c.fly) {
      scripted(t).holdMouse(1);  // the secondary button switches flying on
      t.frames(1);
      scripted(t).holdMouse(1, false);
    }
    scripted(t).holdKey(Key::LeftShift, c.run);
    scripted(t).holdAxis("Vertical", 1);
    t.frames(2);
    const Vec3 from = t.obj("Body").position();
    t.frames(60);
    const Vec3 moved = t.obj("Body").position() - from;
    EXPECT_NEAR(moved.x, c.perSecond.x, 1e-3f) << c.what;
    EXPECT_NEAR(moved.z, c.perSecond.z, 1e-3f) << c.what;
    EXPECT_NEAR(moved.y, 0.0f, 1e-3f) << c.what;
  }
}

TEST(PlayerController, OffALedgeTheSpeedCarriesOnAndGravityPulls) {
  TestRuntime t;
  t.load(scene(json::object(), {0, 0.05f, 7}));
  auto& body = t.get<eng::CharacterController>("Body");
  t.frames(5);
  scripted(t).holdAxis("Vertical", 1);
  for (int i = 0; i < 120 && body.isGrounded(); ++i) t.frames(1);
  ASSERT_FALSE(body.isGrounded());
  scripted(t).releaseAxis("Vertical");  // in the air the keys no longer steer
  t.frames(1);
  const Vec3 v1 = body.velocity();
  t.frames(1);
  const Vec3 v2 = body.velocity();
  EXPECT_NEAR(v1.z, 6.0f, 1e-3f);
  EXPECT_NEAR(v2.z, 6.0f, 1e-3f);
  EXPECT_NEAR(v2.y - v1.y, -20.0f * kDt, 1e-3f);
}

TEST(PlayerController, JumpOnFootClimbAndDescendOnlyWhenFlying) {
  struct Case {
    const char* what;
    bool fly;
    json hold;
    float rise;  // over 10 frames
  };
  // A jump at 8 units per second under 20 of gravity: sum over k of (8 - 20 k dt) dt.
  const float jump = (8.0f * 10 - 20.0f * kDt * 55) * kDt;
  const std::vector<Case> cases{
      {"Jump on foot", false, "Jump", jump},
      {"R on foot", false, "R", 0.0f},
      {"F on foot", false, "F", 0.0f},
      {"Jump while flying", true, "Jump", 0.0f},
      {"R while flying", true, "R", 8.0f * 10 * kDt},
      {"F while flying", true, "F", -8.0f * 10 * kDt},
  };
  for (const auto& c : cases) {
    TestRuntime t;
    t.load(scene({{"isFly", c.fly}}, {0, c.fly ? 5.0f : 0.05f, 0}));
    t.frames(5);
    const float from = t.obj("Body").position().y;
    if (c.hold == "Jump") scripted(t).holdButton("Jump");
    else scripted(t).holdKey(*eng::keyFromName(c.hold.get<std::string>()));
    t.frames(10);
    EXPECT_NEAR(t.obj("Body").position().y - from, c.rise, 2e-3f) << c.what;
  }
}

// Positive pitch looks down; "Mouse Y" up pitches up. The limit reads the camera's angle in 0..360.
TEST(PlayerController, PitchStaysWithinEightyDegreesOfLevel) {
  struct Case {
    float pitch, mouseY, after;
  };
  const std::vector<Case> cases{
      {79, -2, 79},    // 81: dropped
      {79, -1, 80},    // lands on the limit: allowed
      {281, 2, 281},   // 79 up, 2 more up: dropped
      {281, 1, 280},   // 80 up: allowed
      {0, -30, 30},
      {0, 40, 320},
      {80, 10, 70},    // back toward level from the limit
      {350, -15, 5},   // through level
  };
  for (const auto& c : cases) {
    TestRuntime t;
    t.load(scene());
    t.obj("Body/Eye").setLocalEulerAngles({c.pitch, 0, 0});
    scripted(t).holdAxis("Mouse Y", c.mouseY);
    scripted(t).holdAxis("Mouse X", 15);
    t.frames(1);
    const Vec3 eye = t.obj("Body/Eye").eulerAngles();
    EXPECT_NEAR(eye.x, c.after, 1e-3f) << c.pitch << " + " << -c.mouseY;
    EXPECT_NEAR(t.obj("Body").eulerAngles().y, 15.0f, 1e-3f) << "the body turns, the camera only pitches";
    EXPECT_NEAR(eye.y, 15.0f, 1e-3f);
  }
}

TEST(PlayerController, HelpPanelFlashlightAndCursor) {
  for (bool helpOnStart : {true, false}) {
    TestRuntime t;
    json s = scene({{"helpOnStart", helpOnStart}});
    s["objects"][2]["active"] = !helpOnStart;
    t.load(s);
    t.frames(1);
    EXPECT_EQ(t.obj("Help").activeSelf(), helpOnStart);
    EXPECT_EQ(eng::Input::of(t.rt())->cursorLockMode(), eng::CursorLockMode::Locked);
  }
  TestRuntime t;
  t.load(scene());
  t.frames(1);
  ASSERT_TRUE(t.obj("Help").activeSelf());
  // A press toggles once however long it is held; the first finger is the primary button.
  scripted(t).holdMouse(0);
  t.frames(3);
  scripted(t).holdMouse(0, false);
  t.frames(1);
  EXPECT_FALSE(t.obj("Help").activeSelf());
  scripted(t).holdTouches({{0, {200, 300}, {0, 0}}});
  t.frames(2);
  scripted(t).releaseTouches();
  t.frames(1);
  EXPECT_TRUE(t.obj("Help").activeSelf());

  auto& torch = t.get<eng::Light>("Body/Eye/Torch");
  tap(t, Key::L);
  EXPECT_FALSE(torch.enabled());
  tap(t, Key::L);
  EXPECT_TRUE(torch.enabled());
  // A torch whose object is hidden is not lit: L switches it on (it already is) and nothing shows.
  t.obj("Body/Eye/Torch").setActive(false);
  tap(t, Key::L);
  EXPECT_TRUE(torch.enabled());
}

TEST(PlayerController, CrouchGlidesTheCameraAndStopsWithinATinyDistance) {
  TestRuntime t;
  t.load(scene());
  auto& eye = t.obj("Body/Eye");
  const auto height = [&] { return eye.localPosition().y; };
  t.frames(5);
  tap(t, Key::C);
  // Each frame a sixth (10 x 1/60) of the way that is left.
  EXPECT_NEAR(height(), 1.0f + 0.85f * (25.0f / 36.0f), 1e-4f);
  t.frames(120);
  const float down = height();
  EXPECT_NEAR(down, 1.0f, 1e-5f);
  t.frames(10);
  EXPECT_EQ(height(), down) << "the glide has ended: no more creeping";
  EXPECT_FLOAT_EQ(t.get<eng::CharacterController>("Body").height, 2.0f) << "only the camera crouches";

  // Back up, then twice quickly: it turns around partway down and glides up again.
  tap(t, Key::C);
  t.frames(120);
  ASSERT_NEAR(height(), 1.85f, 1e-5f);
  tap(t, Key::C);
  t.frames(3);
  tap(t, Key::C);
  float lowest = height();
  for (int i = 0; i < 120; ++i) {
    t.frames(1);
    lowest = std::min(lowest, height());
  }
  EXPECT_GT(lowest, 1.3f) << "turned around on the way down";
  EXPECT_NEAR(height(), 1.85f, 1e-5f);
  const float up = height();
  t.frames(10);
  EXPECT_EQ(height(), up);
}

TEST(PlayerController, WithoutACameraItLogsAndStillWalks) {
  TestRuntime t;
  t.load(scene(json::object(), {0, 0.05f, 0}, 0, false));
  t.frames(5);
  EXPECT_EQ(t->log().count("Camera not found"), 1u);
  EXPECT_EQ(t->log().count("no Camera on \"Body\""), 1u);
  scripted(t).holdAxis("Vertical", 1);
  scripted(t).holdAxis("Mouse X", 1);
  scripted(t).holdAxis("Mouse Y", 5);
  t.frames(30);
  const Vec3 p = t.obj("Body").position();
  EXPECT_GT(std::hypot(p.x, p.z), 2.5f);
  EXPECT_NEAR(t.obj("Body").eulerAngles().y, 30.0f, 1e-3f);
  EXPECT_NEAR(t.obj("Body/Eye").localEulerAngles().x, 0.0f, 1e-4f);
}

TEST(PlayerController, NeedsACharacterController) {
  TestRuntime t;
  std::vector<std::string> errors;
  t->scenes().loadFromJson("Test", {{"objects", {{{"name", "Body"}, {"components", {{{"type", "PlayerController"}}}}}}}},
                           false, &errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("CharacterController"), std::string::npos);
}
