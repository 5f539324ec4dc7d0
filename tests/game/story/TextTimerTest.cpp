// The timed label: on from 2 s to 10 s after the scene starts.
#include <gtest/gtest.h>

#include "engine/ui/Text.h"
#include "game/story/TextTimer.h"
#include "tests/support/TestRuntime.h"

using testsupport::TestRuntime;

TEST(TextTimerTest, LabelShowsFromTwoToTenSeconds) {
  TestRuntime t;
  t.load({{"objects",
           {{{"name", "Hint"}, {"components", {{{"type", "TextMeshLabel"}, {"enabled", false}, {"text", "Go!"}}}}},
            {{"name", "Timer"}, {"components", {{{"type", "TextTimer"}, {"Txt", "Hint"}}}}}}}});
  auto labelOn = [&] { return t.get<eng::TextMeshLabel>("Hint").enabled(); };
  t.frames(1);  // the scene starts
  t.frames(118);
  EXPECT_FALSE(labelOn());  // 1.97 s after the start
  t.frames(2);
  EXPECT_TRUE(labelOn());  // 2.00 s
  t.frames(478);
  EXPECT_NE(t->findPath("Hint"), nullptr);  // 9.97 s
  t.frames(2);
  EXPECT_EQ(t->findPath("Hint"), nullptr);  // 10.00 s
  EXPECT_EQ(t->log().count("Timer"), 0u);
}
