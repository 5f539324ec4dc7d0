// Repeating delayed calls firing frame after frame, across every slot of the wheel's lower levels,
// allocate nothing once the queue has held its largest batch. This program counts every allocation
// through the global operator new.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/TimerQueue.h"
#include "tests/support/CountingNew.h"

TEST(TimerQueueAllocation, RepeatingTimersFireForHalfAnHourWithoutAllocating) {
  eng::TimerQueue q;
  constexpr int kTimers = 2000;
  // Periods from a quarter second to beyond twenty minutes, all first due at once: that first batch
  // is the most the queue ever holds at one instant.
  for (int i = 0; i < kTimers; ++i)
    q.schedule(0.0, 0.25 * double(1 + i % 97) + 300.0 * double(i % 5), {std::uint64_t(i), 0});

  double now = 0;
  long fired = 0;
  auto frame = [&] {
    while (q.popDue(now)) ++fired;
    now += 1.0 / 60.0;
  };
  frame();
  ASSERT_EQ(fired, kTimers);

  const long before = testsupport::allocations();
  while (now < 1800.0) frame();
  EXPECT_EQ(testsupport::allocations() - before, 0);
  EXPECT_GT(fired, 160000);  // about 165,000 calls
  EXPECT_EQ(q.size(), std::size_t(kTimers));
}
