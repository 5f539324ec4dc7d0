/*
 * Exercises the timeline, marker and scene-loading components by running them in a real engine
 * runtime without the game. The usual path is to load a small JSON scene, fetch the component by
 * object name, call it or advance frames, then check its state together with the runtime's trace
 * or log. Time moves only when a test runs frames, so results can be compared exactly and an
 * effect expected inside a call is checked before the next frame. The label placement test at the
 * end calls a layout function directly on a computed screen instead.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/ui/MarkerHud.h"
#include "engine/ui/SceneLoader.h"
#include "engine/ui/TimelineDirector.h"
#include "tests/support/TestRuntime.h"

using nlohmann::json;
using testsupport::TestRuntime;

namespace {

// The default empty path serves tests that load their objects from inline JSON; the scene loader
// tests pass a directory holding scene files.
testsupport::TestOptions engineOnly(std::filesystem::path dataDir = {}) {
  testsupport::TestOptions o;
  o.withGame = false;
  o.dataDir = std::move(dataDir);
  return o;
}

// Counts over the whole recording, so a test interested in one step has to compare against an
// earlier count. Entries without an "event" key read as "" and so match no named event.
std::size_t traced(eng::Runtime& rt, const std::string& event) {
  std::size_t n = 0;
  for (const auto& e : rt.trace().recorded())
    if (e.value("event", "") == event) ++n;
  return n;
}

// The playback time after `frames` frames of game time, summed as the runtime's float frame step.
double played(double from, int frames, double scale = 1.0) {
  // Narrowing to float before adding in double repeats the runtime's rounding frame by frame.
  // Multiplying the step by the frame count could differ in the last bits and fail the exact
  // EXPECT_EQ comparisons.
  for (int i = 0; i < frames; ++i) from += double(float(testsupport::kFrameDt * scale));
  return from;
}

TEST(TimelineDirectorTest, AdvancesOnGameTimeOnlyWhileShownAndPlaying) {
  TestRuntime t(engineOnly());
  t.load({{"objects",
           {{{"name", "Film"},
             {"active", false},
             {"components", {{{"type", "TimelineDirector"}, {"duration", 30.0}}}}}}}});
  // The component can be fetched while its object is still inactive, and the same reference is
  // used through every hide and show below.
  auto& film = t.get<eng::TimelineDirector>("Film");
  t.run(1.0);
  EXPECT_EQ(film.time, 0.0);  // hidden from the start: not awake yet
  EXPECT_FALSE(film.isPlaying());

  t.obj("Film").setActive(true);  // showing it starts it
  t.frames(60);
  EXPECT_TRUE(film.isPlaying());
  const double shown = played(0.0, 60);
  EXPECT_EQ(film.time, shown);

  t.obj("Film").setActive(false);
  t.frames(60);
  // Hiding freezes the time instead of clearing it; the reset to 0 comes with the next activation.
  EXPECT_EQ(film.time, shown);
  t.obj("Film").setActive(true);  // shown again, it plays from its start
  EXPECT_EQ(film.time, 0.0);
  t->time().setTimeScale(0.5f);
  t.frames(60);
  EXPECT_EQ(film.time, played(0.0, 60, 0.5));

  film.setTime(20.0);  // a skip control
  t->time().setTimeScale(1.0f);
  t.frames(60);
  EXPECT_EQ(film.time, played(20.0, 60));

  // The film stands a little past 20, so ten more seconds would overshoot 30; the time is clamped
  // to the duration exactly.
  t.run(10.0);  // runs into its end and holds there
  EXPECT_FALSE(film.isPlaying());
  EXPECT_EQ(film.time, 30.0);
  // One event although the film was started twice: hiding it midway does not count as finishing,
  // nor does holding at the end repeat the event.
  EXPECT_EQ(traced(t.rt(), "timeline finished"), 1u);

  film.stop();
  EXPECT_EQ(film.time, 0.0);
  t.frames(10);
  EXPECT_EQ(film.time, 0.0);
}

TEST(TimelineDirectorTest, WithoutPlayOnAwakeWaitsForPlay) {
  TestRuntime t(engineOnly());
  t.load({{"objects", {{{"name", "Film"}, {"components", {{{"type", "TimelineDirector"}, {"playOnAwake", false}}}}}}}});
  auto& film = t.get<eng::TimelineDirector>("Film");
  t.frames(30);
  EXPECT_EQ(film.time, 0.0);
  film.play();
  t.frames(30);
  EXPECT_EQ(film.time, played(0.0, 30));
  // Disabling the component stops the clock but keeps the time reached, so the same 30-frame sum
  // is expected again.
  film.setEnabled(false);
  t.frames(30);
  EXPECT_EQ(film.time, played(0.0, 30));
}

// Counts the calls a film's signals make.
class Cue : public eng::Component {
 public:
  std::vector<std::string> calls;
  // The frame number is appended so that a test can tell in which frame a signal arrived, not just
  // that it did.
  void hit(const std::string& what) { calls.push_back(what + "@" + std::to_string(runtime().time().frameCount())); }
  // The signals in the scene JSON reach the method through this op name, so the two strings must
  // agree.
  static void reflect(eng::ClassBuilder<Cue>& b) { b.op("Hit", &Cue::hit); }
};

TEST(TimelineDirectorTest, StopsAtPausePointsAndCallsItsSignals) {
  TestRuntime t(engineOnly());
  // The type has to be registered before the load, because the scene refers to it by name.
  t->registry().add<Cue>("Cue");
  auto signal = [](double at, const char* what) {
    return json{{"time", at}, {"target", "Stage"}, {"component", "Cue"}, {"op", "Hit"}, {"arg", what}};
  };
  t.load({{"objects",
           {{{"name", "Stage"}, {"components", {{{"type", "Cue"}}}}},
            {{"name", "Film"},
             {"active", false},
             {"components",
              {{{"type", "TimelineDirector"},
                {"duration", 30.0},
                {"pausePoints", {10.0}},
                {"signals", {signal(0, "start"), signal(12, "second part"), signal(25, "end")}}}}}}}}});
  auto& film = t.get<eng::TimelineDirector>("Film");
  auto& cue = t.get<Cue>("Stage");
  // Read before activation: the signal at time 0 is expected inside setActive itself, with no
  // frame run in between.
  const auto f0 = t->time().frameCount();
  t.obj("Film").setActive(true);
  EXPECT_EQ(cue.calls, (std::vector<std::string>{"start@" + std::to_string(f0)}));
  t.run(11.0);
  EXPECT_EQ(film.time, 10.0);  // held at its pause point
  EXPECT_FALSE(film.isPlaying());
  ASSERT_EQ(cue.calls.size(), 1u);

  film.play();  // on into the second part
  // Playback resumes from 10, so 2.5 seconds carry it to about 12.5, past the signal at 12 but
  // well short of the one at 25.
  t.run(2.5);
  EXPECT_TRUE(film.isPlaying());
  // Must be an ASSERT, since the next line indexes the second entry.
  ASSERT_EQ(cue.calls.size(), 2u);
  // rfind with position 0 tests for a prefix, which leaves the exact frame number open.
  EXPECT_EQ(cue.calls[1].rfind("second part@", 0), 0u);

  // A skip control jumps over the signal at 25.
  ASSERT_TRUE(t->call(film, "setTime", 26.0f));
  // From 26, five seconds would reach 31, so the film ends clamped at 30; the signal at 25 stays
  // uncalled because playback never crossed it.
  t.run(5.0);
  EXPECT_EQ(film.time, 30.0);
  EXPECT_EQ(cue.calls.size(), 2u);

  // Shown again, it plays from its start: its first part and its signals again.
  t.obj("Film").setActive(false);
  t.obj("Film").setActive(true);
  EXPECT_EQ(film.time, 0.0);
  EXPECT_TRUE(film.isPlaying());
  EXPECT_EQ(cue.calls.size(), 3u);
  t.run(11.0);
  EXPECT_EQ(film.time, 10.0);
}

TEST(MarkerHudTest, IndicesOutsideTheListAreLoggedAndChangeNothing) {
  TestRuntime t(engineOnly());
  t.load({{"objects",
           {{{"name", "A"}},
            {{"name", "B"}},
            {{"name", "Hud"},
             {"components",
              {{{"type", "MarkerHud"}, {"markers", {{{"target", "A"}}, {{"target", "B"}, {"hidden", true}}}}}}}}}}});
  auto& hud = t.get<eng::MarkerHud>("Hud");
  ASSERT_EQ(hud.count(), 2);
  EXPECT_EQ(hud.target(0), &t.obj("A"));
  EXPECT_TRUE(hud.isHidden(1));

  hud.setHidden(1, false);
  hud.setHidden(0, true);
  EXPECT_FALSE(hud.isHidden(1));
  EXPECT_TRUE(hud.isHidden(0));
  // Exactly one of each shows that setting up the markers from the scene, one of them hidden,
  // records no such event.
  EXPECT_EQ(traced(t.rt(), "marker shown"), 1u);
  EXPECT_EQ(traced(t.rt(), "marker hidden"), 1u);

  const std::size_t before = traced(t.rt(), "marker shown") + traced(t.rt(), "marker hidden");
  // With two markers the valid indices are 0 and 1: this tries one far outside, the first past the
  // end, and a negative one.
  for (int index : {16, 2, -1}) {
    // Clearing per pass makes the single line checked below belong to this index alone.
    t->log().clear();
    hud.setHidden(index, false);
    ASSERT_EQ(t->log().lines().size(), 1u) << index;
    EXPECT_NE(t->log().lines()[0].text.find("marker " + std::to_string(index)), std::string::npos);
    // Reads outside the list have fixed answers too: the marker counts as hidden and its target is
    // null, even right after a request to show it.
    EXPECT_TRUE(hud.isHidden(index));
    EXPECT_EQ(hud.target(index), nullptr);
  }
  EXPECT_EQ(traced(t.rt(), "marker shown") + traced(t.rt(), "marker hidden"), before);
  EXPECT_FALSE(hud.isHidden(1));
  EXPECT_TRUE(hud.isHidden(0));

  // Drawing depends on the component being enabled as well as on the marker's own flag: marker 1
  // is not hidden here, yet disabling the HUD stops it being drawn.
  EXPECT_TRUE(hud.isDrawn(1));
  hud.setEnabled(false);
  EXPECT_FALSE(hud.isDrawn(1));
}

// Builds a data directory in which the two scene lists deliberately disagree: "Pub" is in the
// build list but not the loader's, "Elsewhere" is in the loader's but not the build's, and "City"
// is in both.
class SceneLoaderTest : public ::testing::Test {
 protected:
  SceneLoaderTest() {
    const auto dir = testsupport::freshTempDir();
    std::filesystem::create_directories(dir / "scenes");
    // Each stream is a temporary, closed at the end of its statement, so the files are complete
    // before the runtime is created on the directory.
    std::ofstream(dir / "build.json") << R"({"scenes": ["Loading", "City", "Pub"]})";
    std::ofstream(dir / "scenes" / "Loading.json") << R"({"objects": [
      {"name": "Button", "components": [{"type": "SceneLoader", "scenes": ["City", "Elsewhere"],
                                          "loadingScreen": "Button/Screen"}],
       "children": [{"name": "Screen", "active": false}]}]})";
    std::ofstream(dir / "scenes" / "City.json") << R"({"objects": [{"name": "Street"}]})";
    std::ofstream(dir / "scenes" / "Pub.json") << R"({"objects": [{"name": "Bar"}]})";
    t = std::make_unique<TestRuntime>(engineOnly(dir));
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions cannot be used in a
    // constructor.
    EXPECT_TRUE((*t)->scenes().loadNow("Loading"));
  }
  // Looks the component up on every call, so it is only usable while the "Loading" scene, which
  // owns "Button", is still active.
  eng::SceneLoader& loader() { return t->get<eng::SceneLoader>("Button"); }
  // Held by pointer so that construction can wait until the constructor body has written the
  // files.
  std::unique_ptr<TestRuntime> t;
};

TEST_F(SceneLoaderTest, IgnoresNamesOutsideItsListWithoutAWord) {
  const std::size_t traceBefore = (*t)->trace().recorded().size();
  (*t)->log().clear();
  loader().loadScene("Pub");  // in the build list but not the loader's
  loader().loadScene("");
  // Five frames are more than the two a successful load takes below, so a load wrongly started
  // would show up.
  t->frames(5);
  EXPECT_TRUE((*t)->log().lines().empty());
  EXPECT_EQ((*t)->trace().recorded().size(), traceBefore);
  EXPECT_FALSE(t->obj("Button/Screen").activeSelf());
  EXPECT_EQ((*t)->scenes().active()->name(), "Loading");
  EXPECT_EQ(loader().progress(), 0.0f);
}

TEST_F(SceneLoaderTest, LoadsAKnownSceneBehindTheLoadingScreen) {
  loader().loadScene("City");
  EXPECT_TRUE(t->obj("Button/Screen").activeInHierarchy());
  EXPECT_TRUE(loader().isLoading());
  EXPECT_EQ((*t)->scenes().active()->name(), "Loading");  // not inside the request

  t->frames(1);
  EXPECT_GT(loader().progress(), 0.0f);
  EXPECT_LT(loader().progress(), 1.0f);
  EXPECT_EQ((*t)->scenes().active()->name(), "Loading");

  // The second frame swaps the scenes. The loader goes away with its scene, so nothing after this
  // may call loader().
  t->frames(1);
  EXPECT_EQ((*t)->scenes().active()->name(), "City");
  EXPECT_EQ((*t)->findPath("Button"), nullptr);  // replaced, not added
  EXPECT_NE((*t)->findPath("Street"), nullptr);
}

// The name passes the loader's own list and fails at the build list. The failure is handled inside
// the request: without any frame run, the screen is inactive, loading is over and the name is in
// the log.
TEST_F(SceneLoaderTest, ANameTheBuildListLacksTakesTheLoadingScreenDownAgain) {
  loader().loadScene("Elsewhere");
  EXPECT_FALSE(t->obj("Button/Screen").activeSelf());
  EXPECT_FALSE(loader().isLoading());
  EXPECT_TRUE((*t)->log().contains("Elsewhere"));
}

// A goal off the screen's edge is marked there, where the buttons and the balance are: its label
// goes next to them, never under; in the open it stays under the mark.
TEST(MarkerHudTest, TheLabelKeepsClearOfTheControlsShown) {
  TestRuntime t(engineOnly());
  const auto button = [](const char* name, nlohmann::json offset, bool active) {
    return nlohmann::json{{"name", name}, {"active", active},
                          {"components", {{{"type", "Button"}},
                                          {{"type", "UiRect"}, {"anchor", {0, 0.5}}, {"pivot", {0, 0.5}}, {"offset", offset}, {"size", {200, 96}}}}}};
  };
  t.load({{"objects", {{{"name", "Hud"}, {"components", {{{"type", "Canvas"}}}},
                        {"children", {button("Map", {24, 0}, true), button("Gone", {24, 200}, false),
                                      {{"name", "Money"}, {"components", {{{"type", "Text"}, {"text", "1000"}},
                                        {{"type", "UiRect"}, {"anchor", {1, 0}}, {"pivot", {1, 0}}, {"offset", {-24, 28}}, {"size", {150, 64}}}}}}}}}}}});
  const eng::UiScreen screen = eng::layoutScreen(t.rt(), 1280, 720);
  // Where "Map" lands at 1280x720: 24 from the left edge and centred vertically, so y = 360 - 48 =
  // 312.
  const eng::UiBox map{24, 312, 200, 96};
  // The expected boxes fit a label centred on the mark, 16 below it, and kept 4 from the screen
  // edges. When blocked, it moves to the nearer side with a gap of 8. For the mark at (36, 330), x
  // = 36 - 80 is clamped to 4 and y = 346 hits the button; above is 312 - 24 - 8 = 280, a move of
  // 66, against 70 to reach 416 below.
  struct Case {
    float x, y;
    eng::UiBox expected;
  } cases[] = {
      {36, 330, {4, 280, 160, 24}},    // the mark beside the button: its label just above it
      {36, 390, {4, 416, 160, 24}},    // lower down: just below it
      {640, 300, {560, 316, 160, 24}}, // in the open: centred under the mark
      {36, 500, {4, 516, 160, 24}},    // over a hidden button: nothing in the way
      {1250, 30, {1116, 4, 160, 24}},  // by the balance in the top corner: in the gap above it
  };
  for (const Case& c : cases) {
    const eng::UiBox b = eng::markerLabelBox(screen, c.x, c.y, 160, 24);
    EXPECT_FALSE(b.overlaps(map)) << c.x << "," << c.y;
    EXPECT_EQ(std::tuple(b.x, b.y, b.w, b.h), std::tuple(c.expected.x, c.expected.y, c.expected.w, c.expected.h))
        << c.x << "," << c.y;
  }
  // Two goals the same way: the second label beside the first, not on it.
  const eng::UiBox first = eng::markerLabelBox(screen, 640, 300, 160, 24);
  // Boxes already taken are passed as obstacles. Unblocked, this label would sit at y = 318, over
  // the first one's 316 to 340, so it moves to 340 + 8 = 348.
  const eng::UiBox second = eng::markerLabelBox(screen, 642, 302, 160, 24, {first});
  EXPECT_FALSE(second.overlaps(first));
  EXPECT_EQ(std::tuple(second.x, second.y), std::tuple(562.0f, 348.0f));
}

}  // namespace
