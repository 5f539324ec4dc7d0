// Timed activators: objects held back at the scene's start and switched on after a delay.
#include <gtest/gtest.h>

#include "tests/game/ambience/AmbienceFixture.h"

using namespace ambiencetest;

namespace {

// Loads two plain objects and an Enabler that holds them back, then steps frames to see when they
// are switched on. The objects are active in the scene data, so finding one off shows that the
// component did it. Waits are measured in scaled game time.
struct Held : World {
  explicit Held(float seconds, json enable = {"Crane", "Balloon"}) {
    t.load({{"objects",
             {{{"name", "Crane"}},
              {{"name", "Balloon"}},
              {{"name", "Enabler"}, {"components", {{{"type", "Enabler"}, {"seconds", seconds}, {"enable", enable}}}}}}}});
  }
  bool on(const char* path) { return t.obj(path).activeSelf(); }
};

}  // namespace

TEST(EnablerTest, HoldsObjectsBackForTheDelayOnGameTime) {
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    Held h(2);
    h.t->time().setTimeScale(scale);
    h.t.frames(1, 0.1);
    EXPECT_FALSE(h.on("Crane"));
    EXPECT_FALSE(h.on("Balloon"));
    // At scale 2 the cast drops half a frame: 9 frames of 0.2 s make 1.8 s, and the single frame
    // below reaches 2.0 s.
    h.t.frames(int(19 / scale), 0.1);  // 1.9 s of game time after the first frame
    EXPECT_FALSE(h.on("Crane"));
    h.t.frames(int(2 / scale), 0.1);
    EXPECT_TRUE(h.on("Crane"));
    EXPECT_TRUE(h.on("Balloon"));
  }
  Held still(2);
  still.t->time().setTimeScale(0);
  still.t.frames(500, 0.1);
  EXPECT_FALSE(still.on("Crane"));
}

TEST(EnablerTest, NoDelayTurnsThemBackOnInTheNextFrame) {
  Held h(0);
  // The first frame starts the component, which switches the objects off; even a zero wait resumes
  // no sooner than the next frame.
  h.t.frames(1);
  EXPECT_FALSE(h.on("Crane"));
  h.t.frames(1);
  EXPECT_TRUE(h.on("Crane"));
  EXPECT_TRUE(h.on("Balloon"));
}

TEST(EnablerTest, SwitchedOffMidWaitTheObjectsStayOff) {
  Held h(2);
  h.t.frames(30);
  h.t.obj("Enabler").setActive(false);
  h.t.run(1);
  h.t.obj("Enabler").setActive(true);  // the routine does not come back
  h.t.run(3);
  EXPECT_FALSE(h.on("Crane"));
  EXPECT_FALSE(h.on("Balloon"));
}

TEST(EnablerTest, NothingToHoldBackDoesNothing) {
  Held h(1, json::array());
  h.t.run(2);
  EXPECT_TRUE(h.on("Crane"));
  EXPECT_TRUE(h.t->log().lines().empty());
}
