// The helicopter's volumes, boarding through its door button, flying and leaving, and the aeroplane
// reference that falls back to the placeholder once the aeroplane loses "Player".
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/input/Input.h"
#include "engine/kits/Helicopter.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/ui/Controls.h"
#include "game/vehicles/Helicopter.h"
#include "tests/game/vehicles/VehiclesFixture.h"

using namespace vehiclestest;
using eng::Vec3;

namespace {

// Checks the numbered trigger volumes around a helicopter, and boarding, flying and leaving it.
// SetUp places seven volumes that share one helicopter, door button and player body, and differ in
// number and in which animator they use. The player's entry plays a state and, by number, enables
// a sound or shows the door button. That button calls func3, which boards after a short delay, and
// the leave button calls func6. Both buttons are bound to volume 3, so the boarding tests work
// with that one.
json helicopter(int n, const char* pivot = "Pivot") {
  return {{"type", "Helicopter"},   {"trgNumber", n},          {"MyPivot", pivot},
          {"Door", "UI/Door"},      {"Helic", "Helicopter"},   {"Heliccam", "Heli Camera"},
          {"Helicsound", "Rotor Sound"}, {"Mard", "Mard"},     {"Mardbuttons", "UI/Foot Buttons"},
          {"Mardcamera", "Foot Camera"}, {"helnel", "UI/Leave"}, {"jump", "UI/Jump"},
          {"kardinatfiqsich", "Drop"},   {"Samol", "Aeroplane"}, {"EmptyObject", "Placeholder"}};
}

json sound(const char* name) {
  // The source starts disabled, so finding it enabled shows that an entry switched it on.
  return object(name, {{{"type", "AudioSource"}, {"clip", "Rotor"}, {"enabled", false}}});
}

struct HelicopterTest : Fixture {
  void SetUp() override {
    // The capsule's owner and the three sounds are not named in the volumes' data. The script
    // looks them up by name, so the spelling here has to match.
    json objects = {
        mover("Mard", "dambul", {-50, 0, 0}),
        mover("Car", "Vehicle", {-60, 0, 0}),
        object("ThirdPersonController (Player)", {{{"type", "CapsuleCollider"}}}, {{"position", {0, 0, -80}}}),
        animated("Pivot", "Pivot"),
        object("Dog", {{{"type", "Animator"}, {"controller", "Pivot"}, {"enabled", false}}}),
        sound("Triggaxjik"), sound("Triggaxjik1"), sound("DogTrigger"),
        object("Helicopter", {{{"type", "HelicopterMovement"}}, {{"type", "HelicopterRotor"}}},
               {{"position", {0, 10, 100}}}),
        object("Heli Camera"), object("Rotor Sound"), object("Foot Camera"),
        object("Drop", json::array(), {{"position", {5, 1, 95}}}),
        object("Aeroplane", json::array(), {{"tag", "Player"}}),
        object("Placeholder"),
        object("UI", json::array(),
               {{"children",
                 {object("Door", {{{"type", "Button"},
                                   {"onClick", {{{"target", "Spot 3"}, {"component", "Helicopter"}, {"op", "func3"}}}}}}),
                  object("Leave", {{{"type", "Button"},
                                    {"onClick", {{{"target", "Spot 3"}, {"component", "Helicopter"}, {"op", "func6"}}}}}}),
                  object("Jump"), object("Foot Buttons")}}})};
    for (int n = 1; n <= 7; ++n)
      objects.push_back(object("Spot " + std::to_string(n), {triggerBox(4), helicopter(n, n == 6 ? "Dog" : "Pivot")},
                               {{"position", {n * 20.0f, 0, 0}}}));
    t.load({{"objects", objects}});
    t.frames(1);
  }
  Vec3 spot(int n) { return t.obj("Spot " + std::to_string(n)).position(); }
  bool soundOn(const char* name) { return t.get<eng::AudioSource>(name).enabled(); }
  bool flying() {
    // Movement and rotor are separate components that boarding and leaving switch together.
    return t.get<eng::HelicopterMovement>("Helicopter").enabled() && t.get<eng::HelicopterRotor>("Helicopter").enabled();
  }
  game::Helicopter& pad() { return t.get<game::Helicopter>("Spot 3"); }
};

TEST_F(HelicopterTest, StartUpParksTheHelicopter) {
  EXPECT_FALSE(shown("UI/Door"));
  EXPECT_FALSE(t.get<eng::HelicopterMovement>("Helicopter").enabled());
  EXPECT_FALSE(t.get<eng::HelicopterRotor>("Helicopter").enabled());
  EXPECT_FALSE(shown("Heli Camera"));
  EXPECT_FALSE(shown("Rotor Sound"));
  EXPECT_FALSE(shown("UI/Leave"));
  EXPECT_TRUE(shown("UI/Jump"));
}

TEST_F(HelicopterTest, EachVolumeNumberOnThePlayersEntry) {
  struct Case {
    int n;
    const char* pivot;
    const char* state;  // "" : untouched
    const char* sound;  // enabled by the entry
    bool door;
  };
  // Only volumes 2, 3 and 4 show the door, and only 1, 5 and 6 enable a sound. Volumes 3, 4 and 7
  // leave the animation as it was.
  const Case cases[] = {
      {1, "Pivot", "Girl xar@ 0", "Triggaxjik", false}, {2, "Pivot", "sleep", nullptr, true},
      {3, "Pivot", "Idle", nullptr, true},              {4, "Pivot", "Idle", nullptr, true},
      {5, "Pivot", "female_Idle wall 0", "Triggaxjik1", false},
      {6, "Dog", "Rest 0", "DogTrigger", false},        {7, "Pivot", "Idle", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // The scene is loaded once for all rows, so the pivot is put back to "Idle" to keep an earlier
    // row's state from passing for this one's.
    t.get<eng::Animator>("Pivot").play("Idle");
    moveTo("Car", spot(c.n));  // not the player: nothing at all
    EXPECT_FALSE(shown("UI/Door"));
    // The dog's animator is off until the player enters volume 6. From row 7 on it stays enabled,
    // so the check stops there.
    if (c.n <= 6) {
      EXPECT_FALSE(t.get<eng::Animator>("Dog").enabled());
    }
    // The capsule carries its state from row to row: before the player's entry it is still on in
    // rows 1 and 2, and off from row 3 on. The order of the rows matters for this.
    EXPECT_EQ(t.get<eng::CapsuleCollider>("ThirdPersonController (Player)").enabled(), c.n <= 2);
    moveTo("Car", {-60, 0, 0});

    moveTo("Mard", spot(c.n));
    EXPECT_EQ(shown("UI/Door"), c.door);
    EXPECT_EQ(state(c.pivot), c.state);
    for (const char* s : {"Triggaxjik", "Triggaxjik1", "DogTrigger"})
      EXPECT_EQ(soundOn(s), c.sound && std::string(c.sound) == s) << s;
    // Volume 2 switches the player's capsule off for good.
    EXPECT_EQ(t.get<eng::CapsuleCollider>("ThirdPersonController (Player)").enabled(), c.n < 2);

    // The player is still inside while the car comes and goes, so the door disappears because of
    // the car's exit alone.
    moveTo("Car", spot(c.n));
    moveTo("Car", {-60, 0, 0});  // anyone leaving hides the door
    EXPECT_FALSE(shown("UI/Door"));
    moveTo("Mard", {-50, 0, 0});
    // Switched off again so that the next row finds only the sound it enables itself.
    for (const char* s : {"Triggaxjik", "Triggaxjik1", "DogTrigger"}) t.get<eng::AudioSource>(s).setEnabled(false);
  }
}

// An object the script looks up by name that the scene lacks (renamed, or switched off): the entry
// reports it in one error naming the object and the script, skips the rest of its steps, and the
// game goes on.
TEST_F(HelicopterTest, AnObjectLookedUpByNameThatIsMissingIsOneErrorNotACrash) {
  struct Case {
    int n;
    const char* missing;
    const char* state;  // played before the look-up
  };
  for (const Case& c : {Case{2, "ThirdPersonController (Player)", "sleep"}, Case{1, "Triggaxjik", "Girl xar@ 0"}}) {
    // The look-up takes active objects only, so switching the object off has the same effect as
    // leaving it out.
    t.obj(c.missing).setActive(false);
    moveTo("Mard", spot(c.n));
    const std::string error = "object \"Spot " + std::to_string(c.n) +
                              "\", component Helicopter, callback trigger enter: no active object named \"" + c.missing + "\"";
    EXPECT_EQ(t->log().count(error), 1u) << c.missing;
    // The animation is played before the look-up, so its state is reached even though the entry
    // stops with an error.
    EXPECT_EQ(state("Pivot"), c.state);
    EXPECT_FALSE(shown("UI/Door")) << "spot " << c.n << ": the steps after the look-up are skipped";
    moveTo("Mard", {-50, 0, 0});
  }
  // Volume 3 needs neither of the two objects, and its entry still works after the earlier errors.
  moveTo("Mard", spot(3));
  EXPECT_TRUE(shown("UI/Door"));
}

TEST_F(HelicopterTest, BoardFlyAndLeave) {
  moveTo("Mard", spot(3));
  ASSERT_TRUE(t.get<eng::Button>("UI/Door").press());
  EXPECT_EQ(state("Pivot"), "mutqbacacum");
  // Boarding follows the button by about 0.4 s: at 0.35 s nothing has changed but the animation,
  // at 0.45 s everything has.
  gameTime(0.35);
  EXPECT_FALSE(flying());
  EXPECT_TRUE(shown("Mard"));
  gameTime(0.1);
  EXPECT_EQ(state("Pivot"), "mutqmtecum");
  EXPECT_TRUE(flying());
  EXPECT_TRUE(shown("Heli Camera"));
  EXPECT_TRUE(shown("Rotor Sound"));
  EXPECT_FALSE(shown("UI/Foot Buttons"));
  EXPECT_FALSE(shown("Foot Camera"));
  EXPECT_FALSE(shown("Mard"));
  EXPECT_TRUE(shown("UI/Leave"));
  EXPECT_FALSE(shown("UI/Jump"));
  EXPECT_TRUE(shown("UI/Door"));  // boarding itself leaves the door button alone

  // It flies: key R climbs.
  const float y = t.obj("Helicopter").position().y;
  eng::Input::of(t.rt())->scripted().holdKey(eng::Key::R);
  gameTime(2.0);
  eng::Input::of(t.rt())->scripted().holdKey(eng::Key::R, false);
  EXPECT_GT(t.obj("Helicopter").position().y, y + 3.0f);
  // Taken after the flight and compared once the player is out, to show that leaving does not move
  // the helicopter.
  const Vec3 parked = t.obj("Helicopter").position();

  ASSERT_TRUE(t.get<eng::Button>("UI/Leave").press());
  EXPECT_FALSE(flying());
  EXPECT_FALSE(shown("Heli Camera"));
  EXPECT_FALSE(shown("Rotor Sound"));
  EXPECT_TRUE(shown("UI/Foot Buttons"));
  EXPECT_TRUE(shown("Foot Camera"));
  EXPECT_TRUE(shown("Mard"));
  // The player is put at "Drop", not beside the helicopter, wherever that has flown.
  EXPECT_EQ(t.obj("Mard").position(), Vec3(5, 1, 95));
  EXPECT_FALSE(shown("UI/Leave"));
  EXPECT_TRUE(shown("UI/Jump"));
  EXPECT_EQ(t.obj("Helicopter").position(), parked);
}

TEST_F(HelicopterTest, BoardingTakesPlayerFromTheAeroplaneThenThePlaceholder) {
  // The starting point matters: the reference still names the aeroplane, which carries the tag
  // "Player".
  ASSERT_EQ(pad().Samol.get(), &t.obj("Aeroplane"));
  pad().func3();
  gameTime(0.45);
  EXPECT_EQ(t.obj("Aeroplane").tag(), "Untagged");
  EXPECT_EQ(pad().Samol.get(), &t.obj("Placeholder"));  // the next frame's rule

  // Boarding again without leaving first. The reference now names the placeholder, so this time
  // the tag step works on that object, and nothing may be logged.
  pad().func3();
  gameTime(0.45);
  EXPECT_EQ(t.obj("Placeholder").tag(), "Untagged");
  EXPECT_TRUE(flying());
  EXPECT_EQ(t->log().count("Helicopter"), 0u);
}

TEST_F(HelicopterTest, AnAeroplaneThatIsGoneFallsBackQuietly) {
  t->destroy(t.obj("Aeroplane"));
  // Two frames give the destruction and the per-frame check of the reference time to happen.
  t.frames(2);
  EXPECT_EQ(pad().Samol.get(), &t.obj("Placeholder"));
  // Leaving without ever having boarded still shows the player, and the lost aeroplane causes no
  // log line.
  pad().func6();
  EXPECT_TRUE(shown("Mard"));
  EXPECT_EQ(t->log().count("Helicopter"), 0u);
}

}  // namespace
