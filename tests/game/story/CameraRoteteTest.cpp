// The home interior: spots entered by the player tagged "Player", the on-screen actions pressed by a
// viewer and the one toggle they share, the night and the girl's arrival, sitting and getting up.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/kits/FollowCamera.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Controls.h"
#include "game/story/CameraRotete.h"
#include "tests/game/story/HomeFixture.h"

using hometest::field;
using testsupport::TestRuntime;
using Lines = std::vector<std::string>;

namespace {

// Runs the "Interior" scene and drives it as a player would: bodies are moved into and out of the
// numbered spots, and controls are pressed by name. The remaining helpers read back what changed,
// such as the resident's animation state, what is visible, which sounds are on and the shared
// toggle. Tests that need the toggle in its starting position more than once open runtimes of
// their own.
struct HomeInterior : ::testing::Test {
  TestRuntime t{hometest::options()};

  void SetUp() override {
    ASSERT_TRUE(t->scenes().loadNow("Interior"));
    t.frames(2);
  }

  // A failed ASSERT in a helper only leaves the helper; the test goes on, with the control's name
  // in the failure.
  void press(const std::string& control) { ASSERT_TRUE(t.get<eng::Button>("Controls/" + control).press()) << control; }
  // Takes the spot's position from the scene, so spots can be moved in the fixture without
  // touching the tests.
  void enter(int spot, const char* who = "Player") {
    hometest::moveTo(t, who, t.obj("Spots/Spot" + std::to_string(spot)).position());
  }
  // Everyone is parked at the same place, away from the spots.
  void leave(const char* who = "Player") { hometest::moveTo(t, who, {-100, 0, 0}); }

  game::CameraRotete& actions() { return t.get<game::CameraRotete>("Actions"); }
  bool state() { return field<bool>(actions(), "state"); }
  std::string resident() { return t.get<eng::Animator>("Resident").currentState(); }
  bool active(const char* path) { return t.obj(path).activeInHierarchy(); }
  bool playing(const char* path) { return t.get<eng::AudioSource>(path).isPlaying(); }
  // Whether the source is switched on, which is not the same as whether it is sounding; playing()
  // tells that.
  bool soundOn(const char* path) { return t.get<eng::AudioSource>(path).enabled(); }
};

}  // namespace

TEST_F(HomeInterior, SceneStartHidesTheDoorPromptAndSilencesTheDoor) {
  EXPECT_FALSE(active("DoorPrompt"));
  EXPECT_FALSE(playing("OpenDoor"));
  // The toggle starts out true, and the expected states in the tests below all count from there.
  EXPECT_TRUE(state());
  EXPECT_FALSE(field<bool>(actions(), "GirlCall"));
}

TEST_F(HomeInterior, EachSpotPlaysItsStateAndWakesItsSound) {
  struct Row {
    int spot;
    const char* state;
    const char* sound;  // switched on by the spot, or nullptr
  } rows[] = {{2, "female_sitt-s-loop 0", nullptr},
              {4, "girl_idle1 0 1", "Triggaxjik"},
              {5, "female_Idle wall 0", "Triggaxjik1"},
              {6, "Rest 0", "DogTrigger"}};
  // All rows run in one scene, one after the other, so each row has to clear up behind itself.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.spot);
    // Puts the resident back to a neutral state, so that a state left by the row before cannot
    // pass for this row's result.
    t.get<eng::Animator>("Resident").play("Idle");
    // Someone else walking in changes nothing.
    enter(r.spot, "Stranger");
    leave("Stranger");
    EXPECT_EQ(resident(), "Idle");
    // The sound must still be off here, or finding it on later would not show that the spot did
    // it.
    if (r.sound) {
      EXPECT_FALSE(soundOn(r.sound));
    }

    enter(r.spot);
    EXPECT_EQ(resident(), r.state);
    if (r.sound) {
      EXPECT_TRUE(soundOn(r.sound));
    }
    // The player has to be outside again before the next row can count as an entry.
    leave();
  }
}

// An entry has to do two things here, switch the disabled animator on and play the state, and both
// are checked.
TEST_F(HomeInterior, RestSpotSwitchesTheResidentsAnimatorOnFirst) {
  t.get<eng::Animator>("Resident").setEnabled(false);
  enter(6);
  EXPECT_TRUE(t.get<eng::Animator>("Resident").enabled());
  EXPECT_EQ(resident(), "Rest 0");
}

// Entering is checked against the tag, leaving is not. The prompt goes away with the stranger
// although the player is still standing in the spot.
TEST_F(HomeInterior, DoorPromptShowsForThePlayerAndAnyoneLeavingHidesIt) {
  enter(3, "Stranger");
  EXPECT_FALSE(active("DoorPrompt"));
  enter(3);
  EXPECT_TRUE(active("DoorPrompt"));
  leave("Stranger");
  EXPECT_FALSE(active("DoorPrompt"));
}

// Door, take and wardrobe actions share one toggle: each press plays by it and flips it.
TEST_F(HomeInterior, ActionsShareOneToggle) {
  // Which of its two states an action plays depends on how many presses came before, whichever
  // control they were on. Door, then RunOut: the door finds true, plays "Open Door" and leaves
  // false, so RunOut plays "Grounded" and sets true again.
  struct Row {
    std::vector<const char*> presses;
    Lines played;
    bool stateAfter;
  } rows[] = {
      {{"Door", "Door"}, {"Open Door", "Close Door"}, true},
      {{"Door", "Take"}, {"Open Door", "Take 0"}, true},
      {{"Wardrobe", "Wardrobe", "Take"}, {"13_03", "Grounded", "Take"}, false},
      {{"RunOut", "RunOut", "RunOut"}, {"Running", "Grounded", "Running"}, false},
      {{"Door", "RunOut"}, {"Open Door", "Grounded"}, true},
  };
  for (const Row& r : rows) {
    // Each row needs the toggle at its starting value, so it gets a new run of the scene.
    TestRuntime fresh{hometest::options()};
    ASSERT_TRUE(fresh->scenes().loadNow("Interior"));
    fresh.frames(1);
    Lines played;
    for (const char* control : r.presses) {
      ASSERT_TRUE(fresh.get<eng::Button>(std::string("Controls/") + control).press());
      // Read straight after the press with no frame in between, so the action must change the
      // state at once.
      played.push_back(fresh.get<eng::Animator>("Resident").currentState());
    }
    EXPECT_EQ(played, r.played);
    EXPECT_EQ(field<bool>(fresh.get<game::CameraRotete>("Actions"), "state"), r.stateAfter);
  }
}

TEST_F(HomeInterior, ActionsPlayTheirSoundsAndTakeAsksForAnInterstitial) {
  press("Door");
  EXPECT_TRUE(playing("OpenDoor"));
  // The door press has left the toggle at false, so this is the wardrobe's second branch, and its
  // sound must play there too.
  press("Wardrobe");
  EXPECT_TRUE(playing("NstelTrig"));
  // No ad controller in this scene: the request is dropped and the action goes on.
  press("Take");
  EXPECT_TRUE(playing("Par"));
  // Door and wardrobe have flipped the toggle twice, so take finds it true and plays "Take", not
  // "Take 0".
  EXPECT_EQ(resident(), "Take");
}

TEST_F(HomeInterior, RunningOutPlacesThePlayerAtTheDoor) {
  press("RunOut");
  EXPECT_EQ(t.obj("Player").position(), eng::Vec3(3.18f, -1.140246f, -12.82f));
  // Compared as rotations, since different Euler triples can stand for the same one.
  EXPECT_TRUE(eng::sameRotation(t.obj("Player").rotation(), eng::quatFromEuler({6.114f, 0.363f, 0.003f})));
  EXPECT_FALSE(state());

  // Back in: the player stays where he is.
  t.obj("Player").setPosition({-100, 0, 0});
  // The second press finds the toggle false. That branch must not place the player, which is why
  // he was moved away first.
  press("RunOut");
  EXPECT_EQ(t.obj("Player").position(), eng::Vec3(-100, 0, 0));
  EXPECT_TRUE(state());
}

// Only the camera's change to "night" depends on the toggle. The arrival about a second later
// comes in both runs, with all its changes.
TEST_F(HomeInterior, NightFallsOnlyOnAnEvenToggleButTheGirlAlwaysArrives) {
  for (bool toggledOnce : {false, true}) {
    SCOPED_TRACE(toggledOnce);
    TestRuntime fresh{hometest::options()};
    ASSERT_TRUE(fresh->scenes().loadNow("Interior"));
    fresh.frames(1);
    auto& camera = fresh.get<eng::Animator>("HomeCamera");
    if (toggledOnce) {
      ASSERT_TRUE(fresh.get<eng::Button>("Controls/Door").press());
    }
    // The prompt is hidden from the start of the scene, so it is shown by hand to make its hiding
    // on arrival visible.
    fresh.obj("DoorPrompt").setActive(true);

    ASSERT_TRUE(fresh.get<eng::Button>("Controls/Night").press());
    EXPECT_EQ(camera.currentState(), toggledOnce ? "Day" : "night");
    // 0.9 s is just before the arrival and 1.1 s just after it, which pins the delay to about one
    // second.
    fresh.run(0.9);
    EXPECT_FALSE(field<bool>(fresh.get<game::CameraRotete>("Actions"), "GirlCall"));
    fresh.run(0.2);
    EXPECT_TRUE(field<bool>(fresh.get<game::CameraRotete>("Actions"), "GirlCall"));
    EXPECT_FALSE(fresh.obj("DoorPrompt").activeSelf());
    EXPECT_FALSE(fresh.get<eng::BoxCollider>("Actions").enabled());
    EXPECT_EQ(fresh.obj("Resident").position(), eng::Vec3(-6.91f, -1.12f, 1.97f));
    EXPECT_TRUE(eng::sameRotation(fresh.obj("Resident").rotation(), eng::quatFromEuler({2.044f, -264.27f, 1.09f})));
    EXPECT_TRUE(fresh.get<eng::NavMeshAgent>("Resident").enabled());
  }
}

// The camera goes to night at once, while the resident sits down only after a short delay, within
// 0.6 s. Getting up has to undo what sitting changed on three components: the camera's offset, the
// body's gravity and the capsule.
TEST_F(HomeInterior, FallingAsleepSitsTheResidentDownAndGettingUpStandsHerUp) {
  press("Sleep");
  EXPECT_EQ(t.get<eng::Animator>("HomeCamera").currentState(), "night");
  EXPECT_EQ(resident(), "Idle");
  t.run(0.6);
  EXPECT_EQ(resident(), "Sit_Hands");
  auto& camera = t.get<eng::FollowCamera>("HomeCamera");
  auto& body = t.get<eng::Rigidbody>("Resident");
  auto& capsule = t.get<eng::CapsuleCollider>("Resident");
  EXPECT_EQ(camera.targetOffset, eng::Vec3(0.32f, 1.36f, 0.0f));
  EXPECT_FALSE(body.useGravity);
  EXPECT_FALSE(capsule.enabled());
  // The height reads the same sitting and standing; only the capsule's switch changes.
  EXPECT_FLOAT_EQ(capsule.height, 1.6f);
  EXPECT_EQ(t.obj("Resident").position(), eng::Vec3(-0.42f, -1.092f, -2.89f));
  EXPECT_TRUE(eng::sameRotation(t.obj("Resident").rotation(), eng::quatFromEuler({2.044f, 95.73f, 1.09f})));
  EXPECT_FALSE(state());

  press("GetUp");
  EXPECT_EQ(resident(), "Getup");
  EXPECT_EQ(camera.targetOffset, eng::Vec3(0.32f, 1.87f, 0.0f));
  EXPECT_TRUE(body.useGravity);
  EXPECT_TRUE(capsule.enabled());
  EXPECT_FLOAT_EQ(capsule.height, 1.6f);
  EXPECT_FALSE(state());  // getting up leaves the toggle alone
}

TEST_F(HomeInterior, CallControlShowsOnlyOnceTheGirlWasCalled) {
  // Shown by hand first, so that the check has something to hide.
  t.obj("GirlButton").setActive(true);
  press("CheckCall");
  EXPECT_FALSE(active("GirlButton"));
  press("Call");
  EXPECT_TRUE(active("GirlButton"));
  // Hidden again, so that only the check itself can bring it back now that the call has been made.
  t.obj("GirlButton").setActive(false);
  press("CheckCall");
  EXPECT_TRUE(active("GirlButton"));
}
