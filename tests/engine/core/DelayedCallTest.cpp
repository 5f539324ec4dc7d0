// Delayed calls and routines on game time.
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "tests/support/TestRuntime.h"

using namespace eng;
using testsupport::TestRuntime;

namespace {

class Counter : public Component {
 public:
  int pokes = 0;
  std::vector<double> times;
  int steps = 0;
  // Delayed calls name their target by text, so an operation has to be registered here before
  // invoke can find it.
  static void reflect(ClassBuilder<Counter>& b) { b.op("Poke", &Counter::Poke).op("Other", &Counter::Other); }
  void Poke() {
    ++pokes;
    times.push_back(runtime().time().time());
  }
  void Other() {}
  // The step count tells how far the routine got: 1 on starting, 2 after the first wait, 3 a frame
  // later and 4 after the second wait.
  Routine walk(double pause) {
    ++steps;
    co_await wait(pause);
    ++steps;
    co_await nextFrame();
    ++steps;
    co_await wait(pause);
    ++steps;
  }
  // Has no end of its own, so it runs until it is stopped or its object is deactivated.
  Routine forever() {
    for (;;) {
      ++steps;
      co_await nextFrame();
    }
  }
};

// Starts a routine from its start call that waits `pause`, as a timed activator does.
class StartWaiter : public Component {
 public:
  // Read when the start call runs in the first frame, so a test can still set it after adding the
  // component.
  double pause = 0.0;
  int steps = 0;
  std::vector<std::uint64_t> frames;
  static void reflect(ClassBuilder<StartWaiter>&) {}

 protected:
  void onStart() override { startRoutine(run()); }

 private:
  Routine run() {
    for (int i = 0; i < 3; ++i) {
      ++steps;
      frames.push_back(runtime().time().frameCount());
      co_await wait(pause);
    }
  }
};

struct DelayedCallTest : ::testing::Test {
  TestRuntime t{{.withGame = false}};
  Counter* c = nullptr;
  void SetUp() override {
    t->registry().add<Counter>("Counter");
    c = &t->createObject("A").addComponent<Counter>();
  }
};

}  // namespace

TEST_F(DelayedCallTest, DelayRunsOnGameTimeBothSidesOfTheThreshold) {
  struct Case {
    float scale;
    double realBefore;  // still pending after this much real time
    double realAfter;   // fired after this much
  } cases[] = {{1.0f, 2.3, 2.5}, {0.4f, 5.9, 6.1}, {1.4f, 1.6, 1.8}};
  for (const auto& k : cases) {
    TestRuntime r({.withGame = false});
    r->registry().add<Counter>("Counter");
    auto& cc = r->createObject("A").addComponent<Counter>();
    r->time().setTimeScale(k.scale);
    cc.invoke("Poke", 2.4);
    r.run(k.realBefore, 0.01);
    EXPECT_EQ(cc.pokes, 0) << k.scale;
    r.run(k.realAfter - k.realBefore, 0.01);
    EXPECT_EQ(cc.pokes, 1) << k.scale;
  }
}

TEST_F(DelayedCallTest, NothingAdvancesAtTimeScaleZero) {
  t->time().setTimeScale(0.0f);
  c->invoke("Poke", 0.1);
  t.run(10);
  EXPECT_EQ(c->pokes, 0);
  t->time().setTimeScale(1.0f);
  t.run(0.2);
  EXPECT_EQ(c->pokes, 1);
}

TEST_F(DelayedCallTest, PiledUpCallsEachRunAndCancelDropsThemAll) {
  // Calls to the same operation are not merged: each request made here runs once.
  for (int i = 0; i < 100000; ++i) c->invoke("Poke", 1.0);
  c->invoke("Other", 1.0);
  EXPECT_TRUE(c->isInvoking("Poke"));
  t.run(1.1);
  EXPECT_EQ(c->pokes, 100000);

  for (int i = 0; i < 5; ++i) c->invoke("Poke", 1.0);
  c->invoke("Other", 1.0);
  // Cancelling goes by operation name. It drops all five waiting calls and leaves the one to
  // Other.
  c->cancelInvoke("Poke");
  EXPECT_FALSE(c->isInvoking("Poke"));
  EXPECT_TRUE(c->isInvoking("Other"));
  t.run(2);
  EXPECT_EQ(c->pokes, 100000);
}

TEST_F(DelayedCallTest, RepeatingCallsAndDisabledComponents) {
  c->invokeRepeating("Poke", 0.5, 1.0);
  c->setEnabled(false);  // delayed calls keep running
  t.run(2.6, 0.05);
  EXPECT_EQ(c->pokes, 3);  // 0.5, 1.5, 2.5
  // An inactive object's delayed calls go on too: the clock passes 3.5 s here, which brings the
  // fourth call. Destroying the component is what ends the repetition, leaving nothing pending.
  c->object().setActive(false);
  t.run(1.0, 0.05);
  EXPECT_EQ(c->pokes, 4);
  t->destroy(*c);
  t.run(3.0, 0.05);
  EXPECT_EQ(t->pendingInvokes(), 0u);
}

TEST_F(DelayedCallTest, ZeroDelayWaitsForTheDelayedCallPass) {
  // Even with no delay the operation does not run inside invoke; it waits for the next frame.
  c->invoke("Poke", 0.0);
  EXPECT_EQ(c->pokes, 0);
  t.frames(1);
  EXPECT_EQ(c->pokes, 1);
}

TEST_F(DelayedCallTest, RoutinesWaitOnGameTimeAndFrames) {
  // At half speed a wait of 1 s takes 2 s of real time, or twenty frames of 0.1 s. The first
  // nineteen leave it pending and the next one ends it.
  t->time().setTimeScale(0.5f);
  c->startRoutine(c->walk(1.0));
  EXPECT_EQ(c->steps, 1) << "runs at once to its first wait";
  t.run(1.9, 0.1);  // 0.95 s of game time
  EXPECT_EQ(c->steps, 1);
  t.frames(1, 0.1);
  EXPECT_EQ(c->steps, 2);
  t.frames(1, 0.1);
  EXPECT_EQ(c->steps, 3);
  t->time().setTimeScale(0.0f);
  // The second wait has begun by now and makes no progress while game time stands still.
  t.run(5);
  EXPECT_EQ(c->steps, 3);
  t->time().setTimeScale(1.0f);
  t.run(1.1);
  EXPECT_EQ(c->steps, 4);
  EXPECT_EQ(t->runningRoutines(), 0u);
}

TEST_F(DelayedCallTest, RoutinesEndWithDeactivationNotWithDisable) {
  c->startRoutine(c->forever());
  t.frames(3);
  // One step ran at once when the routine started, then one in each of three frames.
  EXPECT_EQ(c->steps, 4);
  c->setEnabled(false);
  t.frames(2);
  EXPECT_EQ(c->steps, 6) << "a disabled component's routines go on";
  // Deactivating the object ends the routine for good. Switching the object back on does not bring
  // it back, so the count stays at 6.
  c->object().setActive(false);
  t.frames(2);
  c->object().setActive(true);
  t.frames(2);
  EXPECT_EQ(c->steps, 6);
  EXPECT_EQ(t->runningRoutines(), 0u);

  const RoutineId a = c->startRoutine(c->forever());
  c->startRoutine(c->forever());
  c->stopRoutine(a);
  EXPECT_EQ(t->runningRoutines(), 1u);
  c->stopAllRoutines();
  EXPECT_EQ(t->runningRoutines(), 0u);
}

TEST(RoutineWaitTest, WaitOfNoTimeResumesInTheNextFrame) {
  // A negative wait behaves like a zero one: the routine gives up the rest of the frame and goes
  // on in the next, so three steps take three frames and not one.
  for (double pause : {0.0, -1.0}) {
    TestRuntime r({.withGame = false});
    r->registry().add<StartWaiter>("StartWaiter");
    auto& w = r->createObject("A").addComponent<StartWaiter>();
    w.pause = pause;
    r.frames(1);  // start call, then this frame's routine pass
    EXPECT_EQ(w.steps, 1) << pause;
    r.frames(1);
    EXPECT_EQ(w.steps, 2) << pause;
    r->time().setTimeScale(0.0f);
    r.frames(1);
    EXPECT_EQ(w.steps, 3) << "a frame passes even when game time stands still";
    EXPECT_EQ(w.frames, (std::vector<std::uint64_t>{1, 2, 3})) << pause;
  }
}
