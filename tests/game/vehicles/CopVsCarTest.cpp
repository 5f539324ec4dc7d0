// The police car: which entries it notices (also while switched off), the first run, the steering
// term of the chase step, the arrest and give-up calls that pile up per step and their cancel by
// name, the give-up itself, and a scene without a target.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/kits/Traffic.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicles/CopVsCar.h"
#include "tests/game/vehicles/VehiclesFixture.h"

using namespace vehiclestest;
using eng::Vec3;

namespace {

// Checks a police car from the first notice to an arrest or a give-up. load builds the car, its
// siren, music and panel, an optional target and five cars that differ in tag and status. A
// qualifying entry starts lights and siren and schedules miacnox, which about 2 s later enables
// the component. From then on each physics step steers toward the target and, by distance,
// schedules an arrest or a give-up. Tests reach the chase through chase, which skips the notice,
// or noticeAndChase, which goes through it, and count the scheduled calls with pending.
constexpr int kStepsPerSecond = 50;

json police(float speed, Vec3 at = {0, 0, 0}, float heading = 0) {
  // Without gravity or drag, the velocity after a step is the one that the chase gave the body.
  // The despawn distance of 100000 keeps that component from removing the car during a test.
  // CopVsCar itself starts disabled, as the notice has to work in that state.
  return object("Police",
                {{{"type", "Rigidbody"}, {"useGravity", false}, {"drag", 0}, {"angularDrag", 0}},
                 triggerBox(6),
                 {{"type", "DistanceDespawn"}, {"distance", 100000}},
                 {{"type", "CopVsCar"}, {"enabled", false}, {"speed", speed}, {"migalkeq", "Police/Lights"},
                  {"PoliceSound", "Siren"}, {"PoliceActionMusic", "Music"}, {"arrestPanel", "Busted"}}},
                {{"position", {at.x, at.y, at.z}}, {"rotation", {0, heading, 0}},
                 {"children", {object("Lights", json::array(), {{"active", false}})}}});
}

json scene(json police, bool withTarget = true) {
  json objects = {std::move(police),
                  object("Siren", {{{"type", "AudioSource"}, {"clip", "Siren"}}}),
                  object("Music", {{{"type", "AudioSource"}, {"clip", "Chase"}}, {{"type", "Animator"}, {"controller", "ChaseMusic"}}}),
                  object("Busted", json::array(), {{"active", false}})};
  // The target is found by its tag, not by a reference in the police component, so leaving out
  // this object gives a scene without a target.
  if (withTarget) objects.push_back(object("Target", json::array(), {{"tag", "MardPolice"}, {"position", {0, 0, 500}}}));
  return {{"objects", objects}};
}

json car(const char* name, const char* tag, int status) {
  json more = json::array();
  // A negative status leaves out the Vehicle component altogether, unlike status 0, which adds
  // one.
  if (status >= 0) more.push_back({{"type", "Vehicle"}, {"status", status}});
  return mover(name, tag, {-100, 0, 0}, more);
}

struct CopVsCarTest : Fixture {
  void load(json police, bool withTarget = true) {
    json s = scene(std::move(police), withTarget);
    for (auto c : {car("Player Car", "Vehicle", 3), car("Traffic Car", "Vehicle", 2), car("Race Car", "RacingCar", 0),
                   car("Bare Race Car", "RacingCar", -1), car("Enemy Car", "Enemy", 3)})
      s["objects"].push_back(c);
    t.load(s);
    t.frames(1);
  }
  game::CopVsCar& cop() { return t.get<game::CopVsCar>("Police"); }
  bool noticed() {
    // All four signs have to hold at once: lights, siren, despawning switched off and the call to
    // miacnox pending. A false result only says that at least one is missing.
    return shown("Police/Lights") && t.get<eng::AudioSource>("Siren").isPlaying() &&
           !t.get<eng::DistanceDespawn>("Police").enabled() && cop().isInvoking("miacnox");
  }
  bool activ2() { return cop().classInfo().findField("activ2")->write(cop()).get<bool>(); }
  void place(const char* path, Vec3 at) { t.obj(path).setPosition(at); }
  // Starts the chase at once, as the notice would 2 s later.
  void chase() {
    cop().miacnox();
    // 0.02 s is one physics step at 50 per second, so the chase has stepped once on return.
    t.frames(1, 0.02);
  }
  // Noticed for real, then chasing from the first step of the enabled component.
  void noticeAndChase() {
    moveTo("Player Car", t.obj("Police").position());
    moveTo("Player Car", {-100, 0, 0});
    // The limit of 1000 frames, 20 s, ends the loop if the chase never starts. Normally it stops
    // after about 2 s.
    for (int i = 0; i < 1000 && !cop().enabled(); ++i) t.frames(1, 0.02);
    t.frames(1, 0.02);
  }
  eng::Rigidbody& body() { return t.get<eng::Rigidbody>("Police"); }
  std::size_t pending() { return t->pendingInvokes(); }
};

TEST_F(CopVsCarTest, NoticesThePlayersCarOrAnyRaceCarWhileSwitchedOff) {
  struct Case {
    const char* car;
    bool noticed;
  };
  // Under "Vehicle" status 3 is noticed and status 2 is not. Under "RacingCar" status 0 is enough,
  // but a Vehicle component has to be there. "Enemy" is ignored even with status 3.
  const Case cases[] = {{"Player Car", true}, {"Traffic Car", false}, {"Race Car", true},
                        {"Bare Race Car", false}, {"Enemy Car", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.car);
    load(police(30));
    EXPECT_FALSE(cop().enabled());
    moveTo(c.car, {0, 0, 0});
    EXPECT_EQ(noticed(), c.noticed);
    EXPECT_EQ(activ2(), c.noticed);
    EXPECT_FALSE(cop().enabled());
  }
}

TEST_F(CopVsCarTest, TwoSecondsLaterTheFirstRunStartsTheChaseAndReopensTheNotice) {
  load(police(30));
  moveTo("Race Car", {0, 0, 0});
  moveTo("Race Car", {-100, 0, 0});
  moveTo("Player Car", {0, 0, 0});  // a second entry before the first run: ignored
  EXPECT_EQ(t->log().count("CopVsCar"), 0u);
  // Only the first entry's call is waiting; the second entry added none.
  EXPECT_EQ(pending(), 1u);

  gameTime(1.9);
  EXPECT_FALSE(cop().enabled());
  gameTime(0.2);
  EXPECT_TRUE(cop().enabled());
  // Once the chase begins the flag is cleared, which is what lets a later entry be noticed again.
  EXPECT_FALSE(activ2());
  EXPECT_EQ(cop().classInfo().findField("target")->write(cop()), "Target");
  EXPECT_TRUE(t.get<eng::AudioSource>("Music").isPlaying());
  EXPECT_EQ(state("Music"), "AudioMinus 0");
  // The car may turn about y only and keeps its height, so it cannot tip over or climb.
  EXPECT_EQ(body().constraints, eng::Rigidbody::FreezeRotationX | eng::Rigidbody::FreezeRotationZ |
                                    eng::Rigidbody::FreezePositionY);

  // During the chase a qualifying entry notices again and restarts the siren.
  t.get<eng::AudioSource>("Siren").stop();
  moveTo("Player Car", {-100, 0, 0});
  moveTo("Player Car", t.obj("Police").position());
  EXPECT_TRUE(noticed());
}

TEST_F(CopVsCarTest, TheSteeringTermTurnsTowardTheTarget) {
  struct Case {
    float heading;
    Vec3 target;
    float turnRate;  // rotatingSpeed x (d.z f.x - d.x f.z)
  };
  // In the formula d is the unit vector from the target to the car and f the car's heading. With
  // heading 0 and the target at (10, 0, 0), d is (-1, 0, 0) and f is (0, 0, 1), which gives 8 x 1.
  // A target at 45 degrees gives 8 x 0.707, about 5.66.
  const float diagonal = 8.0f * std::sqrt(0.5f);
  // A target straight behind gives no turn, just like one straight ahead. A target at the same
  // place or directly above has no sideways direction and has to give 0 as well.
  const Case cases[] = {
      {0, {10, 0, 0}, 8},         {0, {-10, 0, 0}, -8},   {0, {0, 0, 10}, 0},  {0, {0, 0, -10}, 0},
      {0, {10, 0, 10}, diagonal}, {90, {0, 0, 10}, -8},   {0, {0, 0, 0}, 0},   {0, {0, 7, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "heading " << c.heading << ", target " << c.target.x << " " << c.target.z);
    load(police(30, {0, 0, 0}, c.heading));
    place("Target", c.target);
    chase();
    EXPECT_NEAR(body().angularVelocity().y, c.turnRate, 1e-3f);
    EXPECT_NEAR(body().angularVelocity().x, 0.0f, 1e-6f);
    // Driven along its heading before the step.
    const float h = glm::radians(c.heading);
    EXPECT_NEAR(glm::length(body().velocity() - Vec3(std::sin(h), 0, std::cos(h)) * 30.0f), 0.0f, 1e-3f);
  }

  // Chasing for a few seconds brings it round to face a target off to the side.
  load(police(10));
  place("Target", {60, 0, 0});
  chase();
  gameTime(3.0);
  const Vec3 toTarget = glm::normalize(t.obj("Target").position() - t.obj("Police").position());
  EXPECT_GT(glm::dot(t.obj("Police").forward(), toTarget), 0.95f);
  EXPECT_NEAR(t.obj("Police").position().y, 0.0f, 1e-4f);  // held at its height
}

TEST_F(CopVsCarTest, CloseStepsPileUpArrestsThatOneFarStepCancelsThenGiveUpsPileUp) {
  // Speed 0 keeps the police car where it is, so the placed target alone sets the distance.
  load(police(0));
  place("Target", {0, 0, 13.9f});
  noticeAndChase();
  gameTime(1.0);
  const std::size_t arrests = pending();
  // Every close step schedules one more arrest, so a second adds about 50. The small margin above
  // covers the steps around that second.
  EXPECT_GE(arrests, std::size_t(kStepsPerSecond));
  EXPECT_LE(arrests, std::size_t(kStepsPerSecond + 2));
  EXPECT_TRUE(cop().isInvoking("Arrested"));

  place("Target", {0, 0, 20});  // between 14 m and 30 m: nothing more
  gameTime(1.0);
  EXPECT_EQ(pending(), arrests);

  place("Target", {0, 0, 30.1f});
  t.frames(1, 0.02);
  EXPECT_FALSE(cop().isInvoking("Arrested"));
  // A single step beyond 30 m drops all the arrests by name and schedules one give-up.
  EXPECT_EQ(pending(), 1u);
  const double firstGiveUp = t->time().time();
  gameTime(1.0);
  EXPECT_NEAR(double(pending()), kStepsPerSecond + 1, 2);
  place("Target", {0, 0, 5});  // coming back does not call off a requested give-up
  // Waits until 18 s after the first give-up was scheduled, whatever the steps in between took.
  // The 2.1 s below then pass the 20 s at which it comes due.
  gameTime(18.0 - (t->time().time() - firstGiveUp));
  EXPECT_TRUE(cop().enabled());
  EXPECT_TRUE(shown("Police/Lights"));
  gameTime(2.1);
  EXPECT_FALSE(cop().enabled());
  EXPECT_FALSE(shown("Police/Lights"));
  EXPECT_FALSE(t.get<eng::AudioSource>("Siren").isPlaying());
  EXPECT_EQ(state("Music"), "AudioMinus");
  // Giving up also releases the body that the chase had held.
  EXPECT_EQ(body().constraints, eng::Rigidbody::None);
  EXPECT_FALSE(shown("Busted"));
  gameTime(9.8);
  // The car is removed about 10 s after giving up: still there after 9.8 s, gone after 10.1 s.
  EXPECT_NE(t->findPath("Police"), nullptr);
  gameTime(0.3);
  EXPECT_EQ(t->findPath("Police"), nullptr);
  EXPECT_EQ(pending(), 0u);  // its calls ended with it
}

TEST_F(CopVsCarTest, StayingCloseForTwentyFiveSecondsEndsInAnArrest) {
  load(police(0));
  place("Target", {0, 0, 10});
  noticeAndChase();
  // The arrest requested on the first close step is the one that comes due, 25 s later. At 24.9 s
  // nothing has happened yet.
  gameTime(24.9);
  EXPECT_FALSE(shown("Busted"));
  EXPECT_TRUE(cop().enabled());
  gameTime(0.2);
  EXPECT_TRUE(shown("Busted"));
  EXPECT_FALSE(cop().enabled());
  EXPECT_EQ(body().velocity(), Vec3(0.0f));
  // The arrest stops the chase and the car, but the lights stay on until the police stand down
  // about 5 s later.
  EXPECT_TRUE(shown("Police/Lights"));
  gameTime(5.1);  // the police stand down after the arrest
  EXPECT_FALSE(shown("Police/Lights"));
  EXPECT_FALSE(shown("Busted"));
}

TEST_F(CopVsCarTest, WithoutATargetThePoliceCarStaysIdleWithOneLine) {
  load(police(30), false);
  moveTo("Player Car", {0, 0, 0});
  // Well past the 2 s delay, so a chase that was going to start would have done so. The missing
  // target is reported once, not on each frame.
  gameTime(4.0);
  EXPECT_EQ(t->log().count("no object tagged \"MardPolice\""), 1u);
  EXPECT_FALSE(cop().enabled());
  EXPECT_FALSE(shown("Police/Lights"));
  EXPECT_FALSE(t.get<eng::AudioSource>("Siren").isPlaying());
  EXPECT_TRUE(t.get<eng::DistanceDespawn>("Police").enabled());
  EXPECT_EQ(body().velocity(), Vec3(0.0f));
}

}  // namespace
