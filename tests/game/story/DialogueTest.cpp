// The dialogue panel: the frame-counted reveal and the lines chosen by number.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/ui/Text.h"
#include "game/story/TextConsoleSimulator.h"
#include "game/story/TextScript.h"
#include "tests/support/TestRuntime.h"

using testsupport::TestRuntime;

namespace {

// Longer than the 20 and 30 characters revealed in the tests, so a limit kept across a change of
// text really cuts it.
const char* kDianaCall =
    "Hello, this is Diana. Please come here quickly, near the red bridge. Something happened. Please hurry up!";

// A panel with an animator, the label with its reveal component as a child, and a separate object
// whose script is given both by path. The reveal is judged by the label's character limit, the
// lines by the label's text and the panel's animation state. Because the label sits under the
// panel, switching the panel off reaches the reveal as well.
struct DialogueTest : ::testing::Test {
  TestRuntime t;

  void SetUp() override {
    // The controller data goes in before the scene whose animator names it.
    t->assets().setData({{"controllers",
                          {{"Panel", {{"default", "Hidden"},
                                      {"states", {{"Hidden", {{"loop", true}}}, {"Visable 0", {{"length", 1}}}}}}}}}});
    t.load({{"objects",
             {{{"name", "Panel"},
               {"components", {{{"type", "Animator"}, {"controller", "Panel"}}}},
               {"children",
                {{{"name", "Label"},
                  {"components",
                   {{{"type", "TextMeshLabel"}, {"text", "start"}}, {{"type", "TextConsoleSimulator"}}}}}}}},
              {{"name", "Dialogue"},
               {"components", {{{"type", "TextScript"}, {"textConsole", "Panel/Label"}, {"TextPanel", "Panel"}}}}}}}});
    t.frames(1);
  }

  game::TextConsoleSimulator& console() { return t.get<game::TextConsoleSimulator>("Panel/Label"); }
  game::TextScript& script() { return t.get<game::TextScript>("Dialogue"); }
  eng::TextMeshLabel& label() { return t.get<eng::TextMeshLabel>("Panel/Label"); }
  // This is the limit and not the number of characters on screen; it can be far above the text's
  // length, and is 99999 until a reveal first sets it.
  int visible() { return label().maxVisibleCharacters; }
  std::string panelState() { return t.get<eng::Animator>("Panel").currentState(); }
};

// What the counter reads at a frame: the sum of that many 0.1f steps, with the float's own rounding.
int countedAt(int frame) {
  float counter = 0.0f;
  // Added step by step on purpose. Thirty float steps come to just under 3 and read as 2, whereas
  // 30 * 0.1f would give 3.
  for (int i = 0; i < frame; ++i) counter += 0.1f;
  return int(counter);
}

}  // namespace

// Frame 0 is the first frame after the 0.001 s wait: the next frame at 60 frames a second.
TEST_F(DialogueTest, RevealGainsOneCharacterAboutEveryTenFrames) {
  console().ChangeText("Let's go home");
  console().CarutStart();
  EXPECT_EQ(visible(), 99999);  // nothing changes before the wait is over
  struct Row {
    int frame;
    int characters;
  } rows[] = {{0, 0}, {9, 0}, {10, 1}, {20, 2}, {30, 2}, {31, 3}, {100, 10}};
  // Starts at -1 so that reaching frame 0 takes one frame: 0 - (-1) = 1, then 9 - 0 = 9 for the
  // next row.
  int done = -1;
  for (const Row& r : rows) {
    t.frames(r.frame - done);
    done = r.frame;
    EXPECT_EQ(visible(), r.characters) << "frame " << r.frame;
  }
  EXPECT_EQ(label().visibleText(), "Let's go h");
  t.frames(1000);  // never stops by itself, whatever the text's length
  // The limit goes on to about 110 for a text of 13 characters, so the whole text has long been
  // visible.
  EXPECT_EQ(visible(), countedAt(1100));
  EXPECT_EQ(label().visibleText(), "Let's go home");
}

// With time stopped the first wait never ends, so the limit stays as it was. Once the wait is
// over, the counter goes by frames and moves on even at scale 0.
TEST_F(DialogueTest, FirstWaitIsGameTimeThenFramesCountWhateverTheTimeScale) {
  t->time().setTimeScale(0.0f);
  console().CarutStart();
  t.frames(50);
  EXPECT_EQ(visible(), 99999);
  t->time().setTimeScale(1.3f);
  // One frame at 1.3 is about 0.022 s, well past the 0.001 s wait, so this is frame 0 of the
  // reveal.
  t.frames(1);
  EXPECT_EQ(visible(), 0);
  t->time().setTimeScale(0.0f);
  t.frames(10);
  EXPECT_EQ(visible(), 1);
}

TEST_F(DialogueTest, ChangeTextKeepsTheCurrentCount) {
  console().CarutStart();
  // The first of the 301 is frame 0, so the counter stands at frame 300.
  t.frames(301);  // 30 characters
  console().ChangeText(kDianaCall);
  EXPECT_EQ(visible(), 30);
  EXPECT_EQ(label().visibleText(), std::string(kDianaCall).substr(0, 30));
  EXPECT_EQ(t->runningRoutines(), 1u);
}

TEST_F(DialogueTest, OnlyTheNewestRevealRuns) {
  console().CarutStart();
  console().CarutStart();
  t.frames(11);
  EXPECT_EQ(visible(), 1);
  // Two reveals counting in step would set the same limit, so the number of running routines has
  // to be checked too.
  EXPECT_EQ(t->runningRoutines(), 1u);

  // A later start takes over from a long-running one and counts from zero.
  t.frames(100);
  console().CarutStart();
  t.frames(1);
  EXPECT_EQ(visible(), 0);
  EXPECT_EQ(t->runningRoutines(), 1u);
  t.frames(20);
  EXPECT_EQ(visible(), 2);
}

TEST_F(DialogueTest, CarutStopEndsEveryReveal) {
  console().CarutStart();
  t.frames(41);
  console().CarutStart();  // still in its first wait
  // Has to end the reveal that is still waiting as well, or the limit would drop to 0 during the
  // 50 frames below.
  console().CarutStop();
  EXPECT_EQ(t->runningRoutines(), 0u);
  t.frames(50);
  EXPECT_EQ(visible(), countedAt(40));  // the limit last set stays
}

TEST_F(DialogueTest, DeactivationEndsTheReveal) {
  console().CarutStart();
  t.frames(21);
  t.obj("Panel").setActive(false);
  EXPECT_EQ(t->runningRoutines(), 0u);
  // Switching the panel back on does not resume the reveal; the limit stays at the 2 characters of
  // frame 20.
  t.obj("Panel").setActive(true);
  t.frames(50);
  EXPECT_EQ(visible(), 2);
}

// Each line changes or keeps the text and shows the panel, but only Button(2) begins a new reveal.
// The others leave the running one alone, so the new text appears at once up to the old count.
TEST_F(DialogueTest, LinesWithAndWithoutANewReveal) {
  struct Case {
    const char* what;
    void (game::TextScript::*op)(int);
    int number;
    const char* text;
    bool newReveal;
  } cases[] = {
      {"Button(2)", &game::TextScript::Button, 2, "No No No", true},
      {"Button(3)", &game::TextScript::Button, 3, "Bring owl to Diana", false},
      {"func1(0)", &game::TextScript::func1, 0, kDianaCall, false},
      {"func1(1)", &game::TextScript::func1, 1, "start", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    label().setText("start");
    console().CarutStart();
    t.frames(201);  // 20 characters
    ASSERT_EQ(visible(), 20);
    // Hidden again, so that "Visable 0" below can only come from the call under test.
    t.get<eng::Animator>("Panel").play("Hidden");

    (script().*c.op)(c.number);
    EXPECT_EQ(label().text, c.text);
    EXPECT_EQ(panelState(), "Visable 0");
    t.frames(1);
    // A new reveal is at its frame 0 after one frame, while an old one is at frame 201 and still
    // shows 20.
    EXPECT_EQ(visible(), c.newReveal ? 0 : 20);
    EXPECT_EQ(t->runningRoutines(), 1u);
    EXPECT_FALSE(script().isInvoking("Talk2"));
  }
}

TEST_F(DialogueTest, OtherNumbersDoNothing) {
  struct Case {
    void (game::TextScript::*op)(int);
    int number;
  } cases[] = {{&game::TextScript::Button, 0}, {&game::TextScript::Button, 4}, {&game::TextScript::func1, 2},
               {&game::TextScript::func1, -1}};
  // Comparing the length of the trace at the end also catches effects the other checks do not look
  // at.
  const std::size_t traced = t->trace().recorded().size();
  for (const Case& c : cases) (script().*c.op)(c.number);
  t.frames(400);
  EXPECT_EQ(label().text, "start");
  EXPECT_EQ(visible(), 99999);
  EXPECT_EQ(panelState(), "Hidden");
  EXPECT_EQ(t->runningRoutines(), 0u);
  EXPECT_EQ(t->trace().recorded().size(), traced);
}

TEST_F(DialogueTest, ButtonOneThenNoNoNoFiveAndAHalfSecondsLater) {
  // Controls reach it by name with the line number.
  ASSERT_TRUE(t->call(script(), "Button", eng::OpArg{1}));
  EXPECT_EQ(label().text, "Let's go home");
  EXPECT_EQ(panelState(), "Visable 0");
  t.frames(1);
  EXPECT_EQ(visible(), 0);
  // With the frame before, 329 frames have passed, one short of the 330 that make 5.5 s.
  t.frames(328);  // 5.483 s
  EXPECT_EQ(label().text, "Let's go home");
  EXPECT_EQ(label().visibleText(), "Let's go home");

  t.get<eng::Animator>("Panel").play("Hidden");
  t.frames(1);  // 5.5 s: Talk2; the old reveal still drives the label this frame
  EXPECT_EQ(label().text, "No No No");
  EXPECT_EQ(panelState(), "Visable 0");
  // The old reveal's limit is above 30 by now, so all 8 characters of the new line show for this
  // one frame before the new reveal sets the limit to 0.
  EXPECT_EQ(label().visibleText(), "No No No");
  t.frames(1);
  EXPECT_EQ(label().visibleText(), "");
  t.frames(10);
  EXPECT_EQ(label().visibleText(), "N");
  EXPECT_EQ(t->runningRoutines(), 1u);
}
