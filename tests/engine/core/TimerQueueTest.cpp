#include "engine/core/TimerQueue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <ostream>
#include <random>
#include <stdexcept>
#include <vector>

namespace eng {
namespace {

constexpr TimerKey kA{1, 10};
constexpr TimerKey kB{1, 11};
constexpr TimerKey kC{2, 10};

std::vector<FiredTimer> drain(TimerQueue& q, double now) {
  std::vector<FiredTimer> out;
  while (auto t = q.popDue(now)) out.push_back(*t);
  return out;
}

std::vector<double> dues(const std::vector<FiredTimer>& fired) {
  std::vector<double> out;
  for (const auto& f : fired) out.push_back(f.due);
  return out;
}

struct OrderCase {
  const char* name;
  std::vector<double> scheduled;  // due times, in scheduling order
  std::vector<int> expected;      // indices into scheduled, in firing order
  friend void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }
};

class TimerOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(TimerOrder, FiresByDueThenScheduleOrder) {
  const OrderCase& c = GetParam();
  TimerQueue q;
  std::vector<TimerId> ids;
  for (std::size_t i = 0; i < c.scheduled.size(); ++i)
    ids.push_back(q.schedule(c.scheduled[i], 0, {std::uint64_t(i), 0}));

  std::vector<int> order;
  for (const auto& f : drain(q, 100)) {
    order.push_back(int(f.key.owner));
    EXPECT_EQ(f.id, ids[f.key.owner]);
    EXPECT_EQ(f.due, c.scheduled[f.key.owner]);
  }
  EXPECT_EQ(order, c.expected);
  EXPECT_EQ(q.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimerOrder,
    ::testing::Values(OrderCase{"Ascending", {1, 2, 3}, {0, 1, 2}},
                      OrderCase{"Descending", {3, 2, 1}, {2, 1, 0}},
                      OrderCase{"AllTied", {5, 5, 5, 5}, {0, 1, 2, 3}},
                      OrderCase{"TiesInterleaved", {2, 1, 2, 1, 0.5, 2}, {4, 1, 3, 0, 2, 5}},
                      OrderCase{"NegativeAndZero", {0, -1, 0, -1}, {1, 3, 0, 2}},
                      OrderCase{"ManyTiesAfterSmaller", {7, 7, 7, 7, 7, 7, 7, 7, 1}, {8, 0, 1, 2, 3, 4, 5, 6, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimerQueue, RepeatingTimerReArmsAndInterleaves) {
  TimerQueue q;
  const TimerId r = q.schedule(1.0, 1.0, kA);
  const TimerId a = q.schedule(1.0, 0, kB);
  const TimerId b = q.schedule(2.5, 0, kB);
  const TimerId c = q.schedule(3.0, 0, kC);  // scheduled before r re-arms to 3.0, so fires first

  const auto fired = drain(q, 3.0);
  ASSERT_EQ(fired.size(), 6u);
  const std::vector<TimerId> ids{r, a, r, b, c, r};
  const std::vector<double> at{1.0, 1.0, 2.0, 2.5, 3.0, 3.0};
  for (std::size_t i = 0; i < fired.size(); ++i) {
    EXPECT_EQ(fired[i].id, ids[i]) << i;
    EXPECT_EQ(fired[i].due, at[i]) << i;
  }
  EXPECT_EQ(q.size(), 1u);
  EXPECT_EQ(q.nextDue(), 4.0);
  EXPECT_TRUE(q.isPending(kA));

  EXPECT_TRUE(q.cancelId(r));
  EXPECT_FALSE(q.cancelId(a));  // already fired
  EXPECT_EQ(q.size(), 0u);
  EXPECT_FALSE(q.popDue(1e9));
}

TEST(TimerQueue, RepeatingTimerCatchesUpOnePeriodPerPop) {
  TimerQueue q;
  q.schedule(0.0, 0.25, kA);
  EXPECT_EQ(dues(drain(q, 1.0)), (std::vector<double>{0.0, 0.25, 0.5, 0.75, 1.0}));
  EXPECT_EQ(q.nextDue(), 1.25);
}

TEST(TimerQueue, PeriodBelowTimeResolutionStillMovesForward) {
  TimerQueue q;
  const double due = 1e17;  // 1e17 + 1 == 1e17 in double
  q.schedule(due, 1.0, kA);
  ASSERT_TRUE(q.popDue(due));
  EXPECT_FALSE(q.popDue(due));
  EXPECT_GT(*q.nextDue(), due);
}

TEST(TimerQueue, NaNTimesAreRejected) {
  TimerQueue q;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(q.schedule(nan, 0, kA), std::invalid_argument);
  EXPECT_THROW(q.schedule(1.0, nan, kA), std::invalid_argument);
  EXPECT_EQ(q.size(), 0u);
  EXPECT_FALSE(q.isPending(kA));
}

TEST(TimerQueue, NothingDueBeforeEarliest) {
  TimerQueue q;
  EXPECT_FALSE(q.popDue(1e9));
  EXPECT_FALSE(q.nextDue());

  q.schedule(5.0, 0, kA);
  q.schedule(2.0, 1.0, kB);
  EXPECT_FALSE(q.popDue(1.999));
  EXPECT_FALSE(q.popDue(-std::numeric_limits<double>::infinity()));
  EXPECT_EQ(q.size(), 2u);
  EXPECT_EQ(q.nextDue(), 2.0);
  // Due exactly now counts as due.
  EXPECT_EQ(q.popDue(2.0)->key, kB);
}

// Timers too far ahead for the calendar move onto it a few per pop; a crowd on one tick must still
// fire together, in scheduling order, and before anything later, however far it got.
TEST(TimerQueue, FarCrowdOnOneTickFiresInOrderBeforeLaterTimers) {
  TimerQueue q;
  std::vector<TimerId> crowd;
  for (int i = 0; i < 100; ++i) crowd.push_back(q.schedule(3000.0, 0, TimerKey{std::uint64_t(i), 1}));
  q.schedule(3000.25, 0, kB);
  EXPECT_FALSE(q.popDue(2500.0));  // the crowd starts onto the calendar
  q.schedule(3000.5, 0, kC);       // while the crowd is on its way
  EXPECT_FALSE(q.popDue(2999.0));
  const auto fired = drain(q, 3001.0);
  ASSERT_EQ(fired.size(), 102u);
  for (std::size_t i = 0; i < crowd.size(); ++i) EXPECT_EQ(fired[i].id, crowd[i]) << i;
  EXPECT_EQ(fired[100].key, kB);
  EXPECT_EQ(fired[101].key, kC);
}

class TimerPileUp : public ::testing::Test {
 protected:
  static constexpr std::size_t kMany = 100000;

  void SetUp() override {
    // Due times wrap so the pile has many ties and arrives out of order.
    for (std::size_t i = 0; i < kMany; ++i) q.schedule(double((i * 7919) % 1000), 0, kA);
    q.schedule(10.5, 0, kB);
    q.schedule(500.5, 2000, kC);
  }

  TimerQueue q;
};

TEST_F(TimerPileUp, AllFireInOrder) {
  const auto fired = drain(q, 1000);
  ASSERT_EQ(fired.size(), kMany + 2);
  std::size_t ofA = 0;
  for (std::size_t i = 0; i < fired.size(); ++i) {
    if (i > 0) {
      ASSERT_LE(fired[i - 1].due, fired[i].due);
      if (fired[i - 1].due == fired[i].due) {
        ASSERT_LT(fired[i - 1].id, fired[i].id);
      }
    }
    ofA += fired[i].key == kA;
  }
  EXPECT_EQ(ofA, kMany);
  EXPECT_FALSE(q.isPending(kA));
  EXPECT_EQ(q.size(), 1u);  // kC re-armed
}

TEST_F(TimerPileUp, CancelByKeyDropsAllAndNothingElse) {
  EXPECT_TRUE(q.isPending(kA));
  EXPECT_EQ(q.cancel(kA), kMany);
  EXPECT_FALSE(q.isPending(kA));
  EXPECT_EQ(q.cancel(kA), 0u);
  EXPECT_EQ(q.size(), 2u);
  EXPECT_EQ(q.nextDue(), 10.5);

  const auto fired = drain(q, 1000);
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_EQ(fired[0].key, kB);
  EXPECT_EQ(fired[1].key, kC);

  // Freed slots are reused and the key can be scheduled again.
  q.schedule(1.0, 0, kA);
  EXPECT_TRUE(q.isPending(kA));
  EXPECT_EQ(q.size(), 2u);
}

TEST_F(TimerPileUp, CancelOwnerDropsEveryNameOfThatOwner) {
  EXPECT_EQ(q.cancelOwner(kA.owner), kMany + 1);  // kA and kB share the owner
  EXPECT_FALSE(q.isPending(kA));
  EXPECT_FALSE(q.isPending(kB));
  EXPECT_TRUE(q.isPending(kC));
  EXPECT_EQ(q.cancelOwner(kA.owner), 0u);
  EXPECT_EQ(q.size(), 1u);
  EXPECT_EQ(q.nextDue(), 500.5);
}

// A pile on one key is dropped without its timers being visited; they must still be dead wherever
// they wait (the current tick, the calendar, far ahead), a repeating one included, and the key's
// later timers alive.
TEST(TimerQueue, PileCancelledWholesaleIsDeadWhereverItWaits) {
  TimerQueue q;
  std::vector<TimerId> pile;
  for (int i = 0; i < 40; ++i) {
    pile.push_back(q.schedule(1.0, 0, kA));
    if (i == 20) q.schedule(1.0, 0, kB);
  }
  for (int i = 0; i < 40; ++i) pile.push_back(q.schedule(100.0 + i, 0, kA));
  for (int i = 0; i < 40; ++i) pile.push_back(q.schedule(5000.0 + i, 0, kA));
  pile.push_back(q.schedule(2.0, 1.0, kA));
  ASSERT_EQ(q.popDue(1.0)->id, pile[0]);  // the rest of that tick now waits in its heap

  EXPECT_EQ(q.cancel(kA), pile.size() - 1);
  EXPECT_FALSE(q.isPending(kA));
  EXPECT_EQ(q.size(), 1u);
  EXPECT_EQ(q.nextDue(), 1.0);
  for (TimerId id : pile) EXPECT_FALSE(q.cancelId(id));

  const TimerId again = q.schedule(1.0, 0, kA);
  for (int i = 0; i < 40; ++i) q.schedule(300.0, 0, kA);
  EXPECT_EQ(q.cancel(kA), 41u);  // a second wholesale cancel of the key, over the first
  const TimerId last = q.schedule(200.0, 0, kA);
  EXPECT_EQ(q.size(), 2u);

  const auto fired = drain(q, std::numeric_limits<double>::infinity());
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_EQ(fired[0].key, kB);
  EXPECT_EQ(fired[1].id, last);
  EXPECT_FALSE(q.cancelId(again));
  EXPECT_EQ(q.size(), 0u);
  EXPECT_FALSE(q.nextDue());

  // The dead pile's slots come back for new timers, which stale ids cannot touch.
  for (int i = 0; i < 200; ++i) q.schedule(10.0, 0, kC);
  for (TimerId id : pile) EXPECT_FALSE(q.cancelId(id));
  EXPECT_EQ(q.size(), 200u);
}

TEST(TimerQueue, CancelFromInsideThePopLoop) {
  TimerQueue q;
  for (int i = 1; i <= 5; ++i) q.schedule(i, 0, kA);
  q.schedule(1.5, 0, kB);
  const TimerId repeating = q.schedule(2.5, 1.0, kC);
  q.schedule(3.0, 0, kC);

  std::vector<FiredTimer> fired;
  while (auto t = q.popDue(10)) {
    fired.push_back(*t);
    if (t->key == kA) {
      EXPECT_EQ(q.cancel(kA), 4u);
    }
    // The repeating timer has already re-armed when it comes back, so its id is still live.
    if (t->id == repeating) {
      EXPECT_TRUE(q.cancelId(repeating));
    }
  }
  EXPECT_EQ(dues(fired), (std::vector<double>{1.0, 1.5, 2.5, 3.0}));
  EXPECT_EQ(q.size(), 0u);
  EXPECT_FALSE(q.isPending(kC));
}

TEST(TimerQueue, SizeAndNextDueAfterMixedOperations) {
  TimerQueue q;
  const TimerId a1 = q.schedule(4.0, 0, kA);
  q.schedule(6.0, 0, kA);
  const TimerId b1 = q.schedule(2.0, 3.0, kB);
  q.schedule(3.0, 0, kC);
  EXPECT_EQ(q.size(), 4u);
  EXPECT_EQ(q.nextDue(), 2.0);

  EXPECT_TRUE(q.cancelId(b1));
  EXPECT_FALSE(q.cancelId(b1));
  EXPECT_FALSE(q.cancelId(0));
  EXPECT_FALSE(q.isPending(kB));
  EXPECT_EQ(q.nextDue(), 3.0);

  EXPECT_EQ(q.popDue(3.5)->key, kC);
  EXPECT_EQ(q.size(), 2u);
  EXPECT_EQ(q.nextDue(), 4.0);

  EXPECT_TRUE(q.cancelId(a1));
  EXPECT_TRUE(q.isPending(kA));
  EXPECT_EQ(q.nextDue(), 6.0);

  q.schedule(-1.0, 0, kB);
  EXPECT_EQ(q.nextDue(), -1.0);
  EXPECT_EQ(q.size(), 2u);

  q.clear();
  EXPECT_EQ(q.size(), 0u);
  EXPECT_FALSE(q.nextDue());
  EXPECT_FALSE(q.isPending(kA));
  // Ids keep counting after clear, so an id from before can't cancel a new timer.
  const TimerId fresh = q.schedule(1.0, 0, kA);
  EXPECT_GT(fresh, a1);
  EXPECT_FALSE(q.cancelId(a1));
  EXPECT_EQ(q.size(), 1u);
}

// Reference: a multimap keyed by due time keeps equal keys in insertion order, which is exactly the
// tie rule. Re-arming erases and re-inserts, so it lands after everything already at that time.
class Model {
 public:
  struct Entry {
    TimerId id;
    TimerKey key;
    double repeat;
  };

  void schedule(TimerId id, double due, double repeat, TimerKey key) {
    timers_.emplace(due, Entry{id, key, repeat > 0 ? repeat : 0});
  }
  std::optional<FiredTimer> popDue(double now) {
    if (timers_.empty() || timers_.begin()->first > now) return std::nullopt;
    const auto [due, e] = *timers_.begin();
    timers_.erase(timers_.begin());
    if (e.repeat > 0) timers_.emplace(due + e.repeat, e);
    return FiredTimer{e.id, e.key, due};
  }
  template <class Pred>
  std::size_t dropIf(Pred pred) {
    std::size_t n = 0;
    for (auto it = timers_.begin(); it != timers_.end();) {
      if (pred(it->second)) {
        it = timers_.erase(it);
        ++n;
      } else {
        ++it;
      }
    }
    return n;
  }
  bool isPending(TimerKey key) const {
    for (const auto& [due, e] : timers_)
      if (e.key == key) return true;
    return false;
  }
  std::size_t size() const { return timers_.size(); }
  std::optional<double> nextDue() const {
    if (timers_.empty()) return std::nullopt;
    return timers_.begin()->first;
  }
  std::vector<TimerId> ids() const {
    std::vector<TimerId> out;
    for (const auto& [due, e] : timers_) out.push_back(e.id);
    return out;
  }

 private:
  std::multimap<double, Entry> timers_;
};

// How far ahead timers are scheduled and how time moves. The queue and the model add the same
// doubles, and periods stay far above the resolution of the due times, so they agree bit for bit.
struct Workload {
  const char* name;
  double (*delay)(std::mt19937_64&);   // from now; may be negative or infinite
  double (*repeat)(std::mt19937_64&);  // 0: one-shot
  double (*step)(std::mt19937_64&);    // how far time moves before a pop
  friend void PrintTo(const Workload& w, std::ostream* os) { *os << w.name; }
};

double quarters(std::mt19937_64& rng, std::uint64_t span) { return double(rng() % (span * 4)) / 4.0; }

// Anything from a fraction of a tick to years, so timers sit on every level of the wheel and fall
// through several of them on the way to firing.
double wide(std::mt19937_64& rng) {
  const int exponent = int(rng() % 48) - 16;
  return std::ldexp(double(256 + rng() % 256), exponent - 8);
}

const Workload kWorkloads[] = {
    {"WithinSeconds",  // ties frequent, a few ticks ahead
     [](std::mt19937_64& rng) { return quarters(rng, 8) - 1.0; },
     [](std::mt19937_64& rng) { return rng() % 3 == 0 ? quarters(rng, 3) : 0.0; },
     [](std::mt19937_64& rng) { return rng() % 3 == 0 ? quarters(rng, 2) : 0.0; }},
    {"AcrossTheWheel",
     [](std::mt19937_64& rng) {
       switch (rng() % 10) {
         case 0: return 0.0;  // due now
         case 1: return -wide(rng);
         case 2: return rng() % 5 == 0 ? std::numeric_limits<double>::infinity() : wide(rng);
         default: return wide(rng);
       }
     },
     [](std::mt19937_64& rng) { return rng() % 4 == 0 ? std::ldexp(1.0 + double(rng() % 64), int(rng() % 20) - 2) : 0.0; },
     [](std::mt19937_64& rng) { return rng() % 2 == 0 ? wide(rng) : 0.0; }},
    {"AroundTheCalendarsEnd",  // up to 40 minutes ahead: timers wait far and move onto the calendar
     [](std::mt19937_64& rng) { return quarters(rng, 2400); },
     [](std::mt19937_64& rng) { return rng() % 4 == 0 ? 600.0 + quarters(rng, 900) : 0.0; },
     [](std::mt19937_64& rng) { return rng() % 2 == 0 ? quarters(rng, 200) : 0.0; }},
};

class TimerModel : public ::testing::TestWithParam<Workload> {};

TEST_P(TimerModel, MatchesReferenceUnderRandomOperations) {
  const Workload& w = GetParam();
  std::mt19937_64 rng(0x5eed1234u);
  auto pick = [&](std::uint64_t n) { return rng() % n; };
  auto key = [&] { return TimerKey{pick(4), std::uint32_t(pick(3))}; };

  TimerQueue q;
  Model m;
  std::vector<TimerId> issued;
  double now = 0;
  auto schedule = [&](TimerKey k) {
    const double due = now + w.delay(rng);
    const double repeat = std::isinf(due) ? 0.0 : w.repeat(rng);  // zero repeat is a one-shot too
    const TimerId id = q.schedule(due, repeat, k);
    m.schedule(id, due, repeat, k);
    issued.push_back(id);
  };

  for (int step = 0; step < 20000; ++step) {
    const std::uint64_t op = pick(100);
    if (op < 40) {
      schedule(key());
    } else if (op < 41) {
      // A pile on one key, so cancels leave more dropped entries than live ones behind.
      const TimerKey k = key();
      for (int i = 0; i < 100; ++i) schedule(k);
    } else if (op < 70) {
      now += w.step(rng);
      const auto got = q.popDue(now);
      const auto want = m.popDue(now);
      ASSERT_EQ(got.has_value(), want.has_value()) << "step " << step;
      if (got) {
        ASSERT_EQ(got->id, want->id) << "step " << step;
        ASSERT_EQ(got->key, want->key) << "step " << step;
        ASSERT_EQ(got->due, want->due) << "step " << step;
      }
    } else if (op < 80) {
      const TimerKey k = key();
      ASSERT_EQ(q.cancel(k), m.dropIf([&](const Model::Entry& e) { return e.key == k; })) << "step " << step;
    } else if (op < 85) {
      const std::uint64_t owner = pick(5);
      ASSERT_EQ(q.cancelOwner(owner), m.dropIf([&](const Model::Entry& e) { return e.key.owner == owner; }))
          << "step " << step;
    } else if (op < 95) {
      // Mostly ids that were issued (live or not), sometimes one never issued.
      const TimerId id = issued.empty() || pick(10) == 0 ? TimerId(1u << 30) : issued[pick(issued.size())];
      ASSERT_EQ(q.cancelId(id), m.dropIf([&](const Model::Entry& e) { return e.id == id; }) == 1)
          << "step " << step;
    } else {
      const TimerKey k = key();
      ASSERT_EQ(q.isPending(k), m.isPending(k)) << "step " << step;
    }
    ASSERT_EQ(q.size(), m.size()) << "step " << step;
    ASSERT_EQ(q.nextDue(), m.nextDue()) << "step " << step;
  }

  // Whatever is left drains in the same order, timers due at infinity last.
  std::vector<TimerId> left = m.ids();
  for (TimerId want : left) {
    const auto got = q.popDue(std::numeric_limits<double>::infinity());
    ASSERT_TRUE(got);
    ASSERT_EQ(got->id, want);
    // Stop repeats from re-arming so the drain ends.
    q.cancelId(got->id);
  }
  EXPECT_EQ(q.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Workloads, TimerModel, ::testing::ValuesIn(kWorkloads),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace eng
