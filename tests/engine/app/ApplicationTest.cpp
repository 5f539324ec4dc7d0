/*
 * Exercises the application object found on a test runtime, plus the scenario expectations that
 * look at animation and audio. Each test builds its own runtime without the game and changes state
 * through the engine's calls. It then reads the outcome back from getters, from the log for
 * refusals and from the trace for things done. The media test finds its handler by key and
 * compares failure texts, where an empty text means the expectation holds.
 */
#include "engine/app/Application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/runner/ScenarioSteps.h"
#include "tests/support/TestRuntime.h"

namespace {

testsupport::TestOptions engineOnly(int memoryMb = 4096) {
  testsupport::TestOptions o;
  o.withGame = false;
  o.memoryMb = memoryMb;
  return o;
}

using eng::Application;
using nlohmann::json;

const char* kStore = "https://store.example/app/citygame";
const char* kMore = "https://store.example/dev/maker";

TEST(Application, OpensOnlyTheGamesOwnAddresses) {
  testsupport::TestRuntime t(engineOnly());
  // Being listed under "urls" is necessary but not enough. The entries after the first two are
  // listed as well, yet must be refused: for their scheme, for a host missing from "url_hosts", or
  // because the text before an @ is user information and the real host comes after it.
  t->settings()["urls"] = {{"rate", kStore}, {"more", kMore}, {"file", "file:///etc/passwd"}, {"js", "javascript:alert(1)"},
                           {"plain", "http://store.example/app/citygame"}, {"other", "https://elsewhere.example/x"},
                           {"user", "https://store.example@evil.example/"}};
  t->settings()["url_hosts"] = {"store.example"};
  Application* app = Application::of(t.rt());
  ASSERT_NE(app, nullptr);

  struct Case {
    std::string address;
    bool opens;
  };
  const std::vector<Case> cases{
      {kStore, true},
      {kMore, true},
      {std::string(kStore) + "?ref=x", false},  // exact match only
      {"https://store.example/app/CITYGAME", false},
      {"rate", false},  // a key is not an address
      {"", false},
      {"file:///etc/passwd", false},  // even when the settings list it
      {"javascript:alert(1)", false},
      {"http://store.example/app/citygame", false},
      {"https://elsewhere.example/x", false},
      {"https://store.example@evil.example/", false},
      {std::string("https://evil.example/\n") + std::string(500, 'a'), false},
  };
  // The log is cleared before each call, so the count covers that call alone: no line for an
  // opened address, one for a refused one. The last case must stay a refused one, since the checks
  // after the loop read the line it leaves behind.
  for (const auto& c : cases) {
    t->log().clear();
    EXPECT_EQ(app->openUrl(c.address), c.opens) << c.address;
    EXPECT_EQ(t->log().lines().size(), c.opens ? 0u : 1u) << c.address;
  }
  EXPECT_EQ(app->openedUrls(), (std::vector<std::string>{kStore, kMore}));
  // The refused line stays one short printable line.
  EXPECT_EQ(t->log().lines().back().text.find('\n'), std::string::npos);
  // The refused address has over 500 characters, so a line under 300 shows that it was shortened.
  EXPECT_LT(t->log().lines().back().text.size(), 300u);

  std::vector<std::string> opened;
  for (const auto& e : t->trace().recorded())
    if (e["event"] == "url opened") opened.push_back(e["url"]);
  EXPECT_EQ(opened, app->openedUrls());

  // Without a "urls" object nothing opens.
  t->settings().erase("urls");
  // The host list is still in place here, so it does not open anything by itself.
  EXPECT_FALSE(app->openUrl(kStore));
}

TEST(Application, FrameRateMemoryScreenAndQuit) {
  // 3500 differs from the helper's default of 4096, so the check below can't pass on the default.
  testsupport::TestRuntime t(engineOnly(3500));
  Application& app = *Application::of(t.rt());
  EXPECT_EQ(app.systemMemoryMb(), 3500);

  app.setTargetFrameRate(120);
  EXPECT_EQ(t->time().targetFrameRate(), 120);

  app.setResolution(800, 480, true, 60);
  EXPECT_EQ(app.width(), 800);
  EXPECT_EQ(app.height(), 480);
  EXPECT_TRUE(app.fullScreen());
  EXPECT_EQ(app.refreshRate(), 60);
  // Frame and time are copied from the recorded event itself, so they match by construction; the
  // test pins down the other fields.
  EXPECT_EQ(t->trace().recorded().back(),
            (eng::TraceFields{{"frame", t->trace().recorded().back()["frame"]},
                              {"time", t->trace().recorded().back()["time"]},
                              {"event", "resolution set"},
                              {"width", 800},
                              {"height", 480},
                              {"fullScreen", true},
                              {"refreshRate", 60}}));

  // A zero width and a negative refresh rate are refused as a whole. The second call has a valid
  // size but asks for a window, so full screen staying on shows that nothing was applied in part.
  app.setResolution(0, 480, false, 30);
  app.setResolution(800, 480, false, -1);
  EXPECT_EQ(t->log().count("refused"), 2u);
  EXPECT_EQ(app.width(), 800);
  EXPECT_TRUE(app.fullScreen());

  EXPECT_FALSE(t->quitRequested());
  app.quit();
  EXPECT_TRUE(t->quitRequested());
  EXPECT_EQ(t->trace().recorded().back()["event"], "application quit");
}

TEST(MediaExpectations, AnimationAndAudioState) {
  testsupport::TestRuntime t(engineOnly());
  t->assets().setData({{"audio", {{"Music", {{"length", 3.0}}}}},
                       {"controllers",
                        {{"Cam",
                          {{"default", "Idle"},
                           {"states", {{"Idle", {{"loop", true}, {"length", 1.0}}}}},
                           {"parameters", {{"UpDown", "bool"}, {"Speed", "float"}}}}}}}});
  t.load({{"objects",
           {{{"name", "Cam"},
             {"components",
              {{{"type", "Animator"}, {"controller", "Cam"}}, {{"type", "AudioSource"}, {"clip", "Music"}}}}},
            {{"name", "Bare"}}}}});
  t.get<eng::Animator>("Cam").setBool("UpDown", true);
  t.get<eng::AudioSource>("Cam").play();

  eng::StepContext ctx{t.rt(), 1, testsupport::kFrameDt, [&](int n) { t.frames(n); }};
  // A key without a handler yields a text that matches no case, so it shows up as a failed
  // comparison instead of a call through null.
  auto expectation = [&](const json& e) {
    const std::string key = e.contains("animation") ? "animation" : "audio";
    const auto* h = eng::findScenarioExpectation(key);
    return h ? (*h)(e, ctx) : std::string("no handler");
  };
  struct Case {
    json expect;
    std::string failure;  // empty: passes
  };
  // Speed is not set in this test, so its case relies on a float parameter starting at zero and
  // comparing equal to the integer 0. "Bare" exists but has no components, while "Gone" does not
  // exist, and the two must give different texts.
  const std::vector<Case> cases{
      {{{"animation", "Cam"}, {"state", "Idle"}}, ""},
      {{{"animation", "Cam"}, {"state", "Run"}}, "animation \"Cam\": state is \"Idle\", expected \"Run\""},
      {{{"animation", "Cam"}, {"parameter", "UpDown"}, {"is", true}}, ""},
      {{{"animation", "Cam"}, {"parameter", "UpDown"}, {"is", false}},
       "animation \"Cam\": parameter \"UpDown\" is true, expected false"},
      {{{"animation", "Cam"}, {"parameter", "Speed"}, {"is", 0}}, ""},
      {{{"animation", "Cam"}, {"parameter", "Nope"}, {"is", true}}, "animation \"Cam\": no parameter \"Nope\""},
      {{{"animation", "Bare"}, {"state", "Idle"}}, "\"Bare\" has no animator"},
      {{{"animation", "Gone"}, {"state", "Idle"}}, "no object at \"Gone\""},
      {{{"audio", "Cam"}, {"playing", true}}, ""},
      {{{"audio", "Cam"}, {"playing", false}}, "audio \"Cam\": playing is true, expected false"},
      {{{"audio", "Bare"}, {"playing", true}}, "\"Bare\" has no audio source"},
  };
  for (const auto& c : cases) EXPECT_EQ(expectation(c.expect), c.failure) << c.expect.dump();
}

}  // namespace
