// The highlight that plays at every scene start until it has been acknowledged once.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "game/flow/MyAd.h"
#include "tests/support/TestRuntime.h"

using nlohmann::json;
using testsupport::TestRuntime;

namespace {

// The Banner's Animator starts disabled, so highlighted() can only turn true if MyAd on the
// separate "Ad" object, which refers to Banner through MyAdsTrue, switches it on.
json highlightScene() {
  return {{"objects",
           {{{"name", "Banner"},
             {"components", {{{"type", "Animator"}, {"enabled", false}, {"controller", "Glow"}}}}},
            {{"name", "Ad"}, {"components", {{{"type", "MyAd"}, {"MyAdsTrue", "Banner"}}}}}}}};
}

void startScene(TestRuntime& t) {
  // The controller data goes in before the scene that names "Glow" is loaded. Its one state loops,
  // so the highlight stays in "Pulse" however many frames run.
  t->assets().setData({{"controllers", {{"Glow", {{"default", "Pulse"}, {"states", {{"Pulse", {{"length", 1}, {"loop", true}}}}}}}}}});
  t.load(highlightScene());
  t.frames(1);
}

testsupport::TestOptions saved(const std::filesystem::path& dir) {
  testsupport::TestOptions o;
  o.saveDir = dir;
  return o;
}

bool highlighted(TestRuntime& t) {
  auto& a = t.get<eng::Animator>("Banner");
  return a.enabled() && a.currentState() == "Pulse";
}

TEST(MyAd, HighlightsEveryStartUntilAcknowledgedOnce) {
  // Both runtimes use this directory, and the first is destroyed before the second is built, so
  // the second can know of the acknowledgement only through what was saved here.
  const auto save = testsupport::freshTempDir();
  {
    TestRuntime t(saved(save));
    startScene(t);
    EXPECT_TRUE(highlighted(t));
    startScene(t);  // a later start before the acknowledgement
    EXPECT_TRUE(highlighted(t));

    ASSERT_TRUE(t->call(t.get<game::MyAd>("Ad"), "ad"));
    EXPECT_TRUE(t->store().hasKey("CityStartt"));
    EXPECT_EQ(t->store().getString("CityStartt", "unset"), "");

    startScene(t);
    EXPECT_FALSE(highlighted(t));
  }
  {
    TestRuntime t(saved(save));
    startScene(t);
    EXPECT_FALSE(highlighted(t));

    t->store().deleteAll();  // the data-version reset brings it back
    startScene(t);
    EXPECT_TRUE(highlighted(t));
  }
}

}  // namespace
