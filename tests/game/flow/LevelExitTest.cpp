// Level exits (lvl2) and additive loads (AdditiveLoad), fired through real trigger entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/ads/AdsMediator.h"
#include "game/flow/AdditiveLoad.h"
#include "tests/game/flow/FlowFixture.h"

using nlohmann::json;
using testsupport::TestRuntime;

namespace {

// Kinematic and without gravity, so the body stays where the test puts it and moves by setPosition
// alone, while its Rigidbody still makes it take part in trigger entries.
json body(const std::string& name, const std::string& tag, double x) {
  return {{"name", name},
          {"tag", tag},
          {"position", {x, 0, 0}},
          {"components", {{{"type", "BoxCollider"}}, {{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}}}}};
}

// A trigger box with edges of 2 around the origin reaches from -1 to 1. The bodies start at a
// distance of 10 or more, so none is inside until a test moves it.
json volume(json component) {
  return {{"name", "Volume"},
          {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {2, 2, 2}}}, std::move(component)}}};
}

// Moves a body into (or out of) the volume at the origin; the entry is reported at the next physics
// step, which two frames of 1/60 s always contain.
void moveTo(TestRuntime& t, const std::string& name, double x) {
  t.obj(name).setPosition({float(x), 0.0f, 0.0f});
  t.frames(2);
}

// An event counts when it has all the given fields with equal values; its other fields are
// ignored. A field that the event lacks is a mismatch, not an error.
int tracedCount(TestRuntime& t, const json& fields) {
  int n = 0;
  for (const auto& e : t->trace().recorded()) {
    bool all = true;
    for (auto it = fields.begin(); it != fields.end(); ++it)
      if (!e.contains(it.key()) || e[it.key()] != *it) all = false;
    n += all;
  }
  return n;
}

// Declared before the runtime in the tests, so it is destroyed after it: the class-wide references
// are cleared once the objects they refer to are gone. The constructor leaves out SaveSystem
// because flowtest::options() resets it.
struct ClassState {
  ClassState() { game::AdsMediator::resetClassState(); }
  ~ClassState() {
    game::AdsMediator::resetClassState();
    game::SaveSystem::resetClassState();
  }
};

// ---------------------------------------------------------------------------------------------
// lvl2

struct ExitCase {
  // Used as the suffix of the test name, so it must be unique and made of letters and digits.
  const char* name;
  bool lvl;
  const char* arriving;
  bool fires;
};

class LevelExit : public ::testing::TestWithParam<ExitCase> {};

// The exit matches the object's name. Tuft is untagged and fires, while "Other" carries the Player
// tag and must not.
TEST_P(LevelExit, OnlyTuftAsksForAnInterstitialThenLoadsTheLevel) {
  const ExitCase c = GetParam();
  ClassState state;
  TestRuntime t(flowtest::options());
  // Set before the scene loads, so that the ad components find it when they start.
  t->settings()["ads"] = {{"app_key", "0123456789abcdef0123456789abcdef0123456789abcdef"}};
  // Starts at 1 so that both outcomes can be seen: 4 when the exit writes the route code, 1 when
  // it leaves it alone.
  t->store().setInt("StartSave", 1);
  t.load({{"objects",
           {{{"name", "Ads"}, {"components", {{{"type", "AdsMediator"}}, {{"type", "SaveSystem"}}}}},
            volume({{"type", "lvl2"}, {"tuft", "Tuft"}, {"level", "City"}, {"lvl", c.lvl}}),
            body("Tuft", "Untagged", 10), body("Other", "Player", -10)}}},
         "Exit");
  t.run(1.0);  // the interstitial has loaded

  moveTo(t, c.arriving, 0);

  EXPECT_EQ(flowtest::activeScene(t), c.fires ? "City" : "Exit");
  EXPECT_EQ(tracedCount(t, {{"event", "ad requested"}, {"op", "show"}, {"style", 1}}), c.fires ? 1 : 0);
  EXPECT_EQ(t->store().getInt("StartSave"), c.fires && c.lvl ? 4 : 1);
  if (c.fires) {
    // The interstitial was asked for before the level replaced the scene.
    const auto& events = t->trace().recorded();
    // The length of the list stands for "not found". With neither event present both are equal and
    // the comparison below fails.
    std::size_t shown = events.size(), loaded = events.size();
    for (std::size_t i = 0; i < events.size(); ++i) {
      // value() supplies a default, because events of other kinds have no "op" or "style" field.
      if (events[i]["event"] == "ad requested" && events[i].value("op", "") == "show" && events[i].value("style", 0) == 1)
        shown = std::min(shown, i);
      if (events[i]["event"] == "scene loaded" && events[i]["scene"] == "City") loaded = std::min(loaded, i);
    }
    EXPECT_LT(shown, loaded);
  }
}

INSTANTIATE_TEST_SUITE_P(Arrivals, LevelExit,
                         ::testing::Values(ExitCase{"RouteCodeWritten", true, "Tuft", true},
                                           ExitCase{"RouteCodeLeftAlone", false, "Tuft", true},
                                           ExitCase{"AnotherCollider", true, "Other", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LevelExitWithoutAds, StillLoadsTheLevel) {
  ClassState state;
  TestRuntime t(flowtest::options());
  t.load({{"objects", {volume({{"type", "lvl2"}, {"tuft", "Tuft"}, {"level", "Pub"}, {"lvl", true}}), body("Tuft", "Untagged", 10)}}},
         "Exit");
  t.run(1.0);
  moveTo(t, "Tuft", 0);
  EXPECT_EQ(flowtest::activeScene(t), "Pub");
  // The code is 4 here as well, although this exit leads to "Pub" and the one above to "City": it
  // does not depend on the level's name.
  EXPECT_EQ(t->store().getInt("StartSave"), 4);
  // Doing without the ad objects is a normal case, so not even a warning may be logged.
  EXPECT_FALSE(flowtest::hasProblems(t));
}

// Names from scene data reach the scene manager only; anything off the build list is refused there.
class LevelNames : public ::testing::TestWithParam<const char*> {};

TEST_P(LevelNames, OffTheBuildListNothingLoads) {
  ClassState state;
  TestRuntime t(flowtest::options());
  t.load({{"objects",
           {volume({{"type", "lvl2"}, {"tuft", "Tuft"}, {"level", GetParam()}, {"lvl", false}}), body("Tuft", "Untagged", 10)}},
          },
         "Exit");
  // Loaded additively, so both volumes exist together, one in each scene, and both lie around the
  // origin.
  t.load({{"objects", {volume({{"type", "AdditiveLoad"}, {"level", GetParam()}}), body("Player", "Player", 10)}}}, "Extra Test",
         true);
  t.frames(1);
  // Both bodies enter both volumes, so each component also has to ignore the body that is not its
  // own.
  t.obj("Tuft").setPosition({0, 0, 0});
  t.obj("Player").setPosition({0, 0, 0});
  t.frames(3);

  EXPECT_EQ(flowtest::activeScene(t), "Exit");
  // "Exit" and "Extra Test" are still the two loaded scenes: a refused load must not remove the
  // current one first.
  EXPECT_EQ(t->scenes().loaded().size(), 2u);
  // One refusal from lvl2 and one from AdditiveLoad. More than two would mean that a component
  // reacted to the wrong body or fired twice.
  EXPECT_EQ(t->log().count("is not in the build list; nothing loaded"), 2u);
  EXPECT_EQ(tracedCount(t, {{"event", "scene loaded"}}), 2);  // the two built here
}

// Names must match the build list exactly: a path, another letter case or a file extension is not
// resolved to "City".
INSTANTIATE_TEST_SUITE_P(Unknown, LevelNames, ::testing::Values("Nowhere", "", "../scenes/City", "city", "City.json"));

// ---------------------------------------------------------------------------------------------
// AdditiveLoad

TEST(AdditiveLoad, OnePlayerEntryAddsTheSceneOnce) {
  TestRuntime t(flowtest::options());
  t.load({{"objects",
           {volume({{"type", "AdditiveLoad"}, {"level", "Extra"}}), body("P1", "Player", 10), body("P2", "Player", 20),
            body("Car", "Vehicle", -10)}}},
         "Street");
  t.frames(1);
  auto& load = t.get<game::AdditiveLoad>("Volume");
  // Reads the component's field by name through its class information, where write() yields the
  // value as JSON.
  auto loaded = [&] { return load.classInfo().findField("loaded")->write(load).get<bool>(); };
  // Counts by name, because loading the same scene a second time would add another entry and not
  // replace the first.
  auto extras = [&] {
    int n = 0;
    for (auto* s : t->scenes().loaded()) n += s->name() == "Extra";
    return n;
  };

  moveTo(t, "Car", 0);  // not a player
  t.frames(2);
  EXPECT_FALSE(loaded());
  EXPECT_EQ(extras(), 0);

  moveTo(t, "P1", 0);
  // The flag is already set after the entry, before the further frames that precede the scene
  // count.
  EXPECT_TRUE(loaded());
  t.frames(2);
  EXPECT_EQ(extras(), 1);
  EXPECT_EQ(flowtest::activeScene(t), "Street");  // added, not replacing

  moveTo(t, "P1", 10);  // leaving changes nothing
  moveTo(t, "P1", 0);   // nor does coming back
  // P1 is still inside when P2 arrives, so this covers an entry while the volume is occupied.
  moveTo(t, "P2", 0);   // nor a second player
  t.frames(3);
  EXPECT_EQ(extras(), 1);
  EXPECT_TRUE(t->findPath("Extra Root"));
  // Counts over the whole test, so a second load would show even if that scene had been removed
  // again.
  EXPECT_EQ(tracedCount(t, {{"event", "scene loaded"}, {"scene", "Extra"}}), 1);
}

}  // namespace
