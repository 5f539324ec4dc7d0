#pragma once
// Pending delayed calls, ordered by game time, with no operation that pays for many timers at once.
// Due times fall on ticks of 1/64 s. Timers of the next 17 minutes sit on a calendar of one list per tick
// (scheduling is a push onto a list); timers further ahead wait in a 4-ary heap on their due time
// and move onto the calendar a few at a time, well before their tick comes round. Timers of the
// current tick (and any scheduled in its past) wait in a small 4-ary heap that orders them exactly,
// by due time and then by scheduling order. Timers of one key are linked together, the list headed
// from a flat hash map, and whether a timer is still pending is one bit in a dense bitset.
// Cancelling a key that holds one timer is a map lookup and a bit: an entry of the current tick goes
// at once (the node knows its place in that heap); a calendar or far entry stays until its time, and
// when dropped entries outnumber live ones a sweep clears them a few entries per operation.
// A key holding a pile of timers is cancelled without visiting them: the key is noted with the
// sequence number of the cancel, and its timers from before it are found dead as they are reached.
// Every array sits in pages, so no single operation copies the pool to grow it; nothing here
// allocates once the pages, key map and heaps are at their working size.
// size() counts live timers only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/FlatMap.h"
#include "engine/core/TimerQueueStorage.h"

namespace eng {

using TimerId = std::uint64_t;  // never 0

struct TimerKey {  // who asked, for which operation
  std::uint64_t owner;  // a packed component handle
  std::uint32_t name;   // an interned operation-name id
  friend bool operator==(const TimerKey&, const TimerKey&) = default;
};

struct FiredTimer {
  TimerId id;
  TimerKey key;
  double due;
};

class TimerQueue {
 public:
  TimerQueue();

  // repeat <= 0: fires once. Otherwise fires at due, due+repeat, due+2*repeat, ... until cancelled.
  // A NaN due or repeat would wreck the ordering, so it throws std::invalid_argument.
  TimerId schedule(double due, double repeat, TimerKey key);
  // Removes and returns the earliest pending timer whose due time is <= now; ties in due time fire in
  // scheduling order (a re-armed repeating timer counts as scheduled when it is re-armed). A repeating
  // timer keeps its id and is re-armed at due+repeat before this returns.
  std::optional<FiredTimer> popDue(double now);
  std::size_t cancel(TimerKey key);              // drops every pending timer of that key; returns how many
  // Drops every pending timer of that owner. Linear in the pending count: the runtime, which knows
  // which names a component used, cancels by key.
  std::size_t cancelOwner(std::uint64_t owner);
  bool cancelId(TimerId id);                     // drops one timer
  bool isPending(TimerKey key) const;
  std::size_t size() const { return live_; }  // live pending timers
  // Earliest live due time. Beyond the current tick it reads the earliest day's list, and beyond
  // the calendar every far timer.
  std::optional<double> nextDue() const;
  void clear();

 private:
  static constexpr std::uint32_t kNone = 0xffffffffu;
  // Four children per entry halves the depth of a sift.
  static constexpr std::size_t kArity = 4;
  static constexpr int kCalendarBits = 16;  // 65536 ticks: 1024 s
  static constexpr std::uint32_t kCalendar = 1u << kCalendarBits;

  struct Node {
    std::uint64_t owner = 0;
    double due = 0;
    double repeat = 0;
    std::uint64_t seq = 0;  // breaks due-time ties: lower was scheduled first
    std::uint32_t name = 0;
    std::uint32_t stamp = 0;  // with the slot, the timer's id
    std::uint32_t keyPrev = kNone, keyNext = kNone;
    std::uint32_t next = kNone;  // in its calendar day's list
    std::uint32_t heapPos = 0;   // its entry's index while it is in the heap of the current tick
    TimerKey key() const { return {owner, name}; }
  };
  struct KeyList {
    std::uint32_t head;
    std::uint32_t count;
  };

  struct KeyHash {
    std::size_t operator()(const TimerKey& k) const;
  };
  // A key cancelled wholesale: its nodes scheduled before the cancel are dead though still marked
  // live, and `held` of them are not yet released.
  struct DeadList {
    std::uint64_t before;  // sequence number of the cancel
    std::uint32_t held;
  };

  // The ordering fields live in the heaps themselves so sifting compares without chasing nodes.
  struct Entry {
    double due;
    std::uint64_t seq;
    std::uint32_t slot;
  };
  // Whether each node slot holds a pending timer, and whether it is in the heap of the current
  // tick, side by side so one cache line answers both.
  struct SlotBits {
    std::uint64_t live = 0;
    std::uint64_t inHeap = 0;
  };

  static bool before(const Entry& a, const Entry& b);
  static std::uint64_t tickOf(double due);
  // The heap of the current tick; every entry's node knows where it is.
  void put(std::size_t pos, const Entry& e);
  void siftUp(std::size_t pos);
  void siftDown(std::size_t pos);
  void removeAt(std::size_t pos);
  // The heap of far timers, on due time alone; cancelled entries stay until popped or swept.
  void farSiftUp(std::size_t pos);
  void farSiftDown(std::size_t pos);
  void farRemoveAt(std::size_t pos);
  bool live(std::uint32_t slot) const {
    if (!((bits_[slot >> 6].live >> (slot & 63)) & 1u)) return false;
    // Only a key cancelled wholesale leaves marked nodes dead; with none held, no node to read.
    return deadKeys_.size() == 0 || !cancelledWholesale(nodes_[slot]);
  }
  bool inHeap(std::uint32_t slot) const { return (bits_[slot >> 6].inHeap >> (slot & 63)) & 1u; }
  void setLive(std::uint32_t slot, bool on);
  void setInHeap(std::uint32_t slot, bool on);
  void release(std::uint32_t slot);  // no longer held anywhere: the slot may be reused
  bool cancelledWholesale(const Node& n) const;
  void dropDeadTops();  // entries of keys cancelled wholesale off the top of the current heap
  // Into the current tick's heap, onto the calendar or among the far timers, by its due time;
  // returns the calendar day, or kNone.
  std::uint32_t place(std::uint32_t slot);
  std::uint32_t onCalendar(std::uint32_t slot, std::uint64_t tick);  // returns the day
  void setOccupied(std::uint32_t day, bool on);
  std::uint32_t firstDayFrom(std::uint32_t day) const;  // the first day >= day with a list, or kNone
  // The day with a list whose tick comes first after the cursor, or kNone; and a day's tick.
  std::uint32_t nextDay() const;
  std::uint64_t tickOfDay(std::uint32_t day) const;
  // Far timers due before cursor + the calendar's length move onto it, at most `budget` of them.
  void extendHorizon(std::size_t budget);
  void pullFar(std::uint64_t upTo);  // every far timer of a tick up to upTo onto the calendar
  void advance(std::uint64_t limit);  // brings timers of ticks up to limit into the heap, if none is there
  void unlink(std::uint32_t slot);  // off its key's list; no longer live
  void dropDead(std::uint32_t slot);  // goes now if in the current heap or the last one added, else later
  void settle();  // starts a sweep when dropped entries outnumber live ones, and sweeps a few
  void sweepSome(std::size_t budget);

  PagedArray<Node> nodes_;
  PagedArray<SlotBits> bits_;  // per 64 node slots
  std::uint32_t freeHead_ = kNone;  // reusable node slots, linked through their `next`
  // Timers of ticks up to the cursor, as a min-heap on (due, seq); only live ones. Every other
  // timer is of a later tick, so the heap's top is the earliest of all.
  PagedArray<Entry> heap_;
  // One list per tick of the ticks after the cursor and before the horizon (at most the calendar's
  // length), cancelled timers included; a bit per day with a list, and a bit per 64 days with any.
  // On the heap: a quarter of a megabyte inside the runtime object would make it too big for any stack.
  std::vector<std::uint32_t> days_ = std::vector<std::uint32_t>(kCalendar, kNone);
  std::vector<std::uint64_t> occupied_ = std::vector<std::uint64_t>(kCalendar / 64, 0);
  std::array<std::uint64_t, kCalendar / 64 / 64> occupiedWords_{};
  // Timers of the horizon's tick or later, cancelled ones included, as a min-heap on due time.
  PagedArray<Entry> far_;
  std::uint64_t cursor_;
  std::uint64_t horizon_;
  std::uint32_t lastSlot_ = kNone, lastDay_ = kNone;  // the timer scheduled last, if on the calendar
  FlatMap<TimerKey, KeyList, KeyHash> keys_;
  FlatMap<TimerKey, DeadList, KeyHash> deadKeys_;
  std::size_t live_ = 0;
  std::size_t dropped_ = 0;  // entries of cancelled timers still held, on the calendar or far
  // The sweep under way: first the far heap from its end, then the calendar's days in order, and
  // in a day the live timer it stopped after (kNone: the day's head).
  bool sweeping_ = false;
  std::size_t sweepFar_ = 0;  // far entries below this index are still to be looked at
  std::uint32_t sweepDay_ = 0;
  std::uint32_t sweepAfter_ = kNone;
  std::uint32_t nextStamp_ = 1;
  std::uint64_t nextSeq_ = 0;
};

}  // namespace eng
