#pragma once
// Pending delayed calls, ordered by game time. Due times are bucketed on a hierarchical timing wheel
// (ticks of 1/64 s, eight levels of 256 slots), so scheduling is a push onto a slot's list and a
// timer moves down at most a few levels before it fires, whatever the pending count. Timers of the
// current tick (and any scheduled in its past) wait in a small 4-ary heap that orders them exactly,
// by due time and then by scheduling order. Timers of one key are linked together, the list headed
// from a flat hash map, and whether a timer is still pending is one bit in a dense bitset.
// Cancelling a key that holds one timer is a map lookup and a bit: its slot or heap entry stays
// until time reaches it, or until dropped entries outnumber live ones and everything is swept.
// Nothing here allocates once its node pool, free list, key map and heap are at their working size.
// size() counts live timers only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/FlatMap.h"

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
  // Earliest live due time. Beyond the current tick it reads the earliest slot's list.
  std::optional<double> nextDue() const;
  void clear();

 private:
  static constexpr std::uint32_t kNone = 0xffffffffu;
  // Four children per entry halves the depth of a sift.
  static constexpr std::size_t kArity = 4;
  static constexpr int kSlotBits = 8;
  static constexpr std::uint32_t kSlots = 1u << kSlotBits;
  static constexpr int kLevels = 64 / kSlotBits;  // covers every tick

  struct Node {
    std::uint64_t owner = 0;
    double due = 0;
    double repeat = 0;
    std::uint64_t seq = 0;  // breaks due-time ties: lower was scheduled first
    std::uint32_t name = 0;
    std::uint32_t stamp = 0;  // with the slot, the timer's id
    std::uint32_t keyPrev = kNone, keyNext = kNone;
    std::uint32_t next = kNone;  // in its wheel slot's list
    TimerKey key() const { return {owner, name}; }
  };
  struct KeyList {
    std::uint32_t head;
    std::uint32_t count;
  };

  struct KeyHash {
    std::size_t operator()(const TimerKey& k) const;
  };

  // The ordering fields live in the heap itself so sifting compares without chasing nodes.
  struct Entry {
    double due;
    std::uint64_t seq;
    std::uint32_t slot;
  };

  static bool before(const Entry& a, const Entry& b);
  static std::uint64_t tickOf(double due);
  void siftUp(std::size_t pos);
  void siftDown(std::size_t pos);
  void heapify();
  void popTop();
  bool live(std::uint32_t slot) const { return (liveBits_[slot >> 6] >> (slot & 63)) & 1u; }
  void setLive(std::uint32_t slot, bool on);
  void release(std::uint32_t slot);  // no longer held anywhere: the slot may be reused
  // Into the heap or onto the wheel, by its due time; returns the wheel slot, or kNone for the heap.
  std::uint32_t place(std::uint32_t slot);
  void setOccupied(std::uint32_t bucket, bool on);
  std::uint32_t firstBucket() const;  // earliest non-empty wheel slot, or kNone
  std::uint64_t bucketStart(std::uint32_t bucket) const;  // its first tick, given the cursor
  void advance(std::uint64_t limit);  // brings timers of ticks up to limit into the heap, if none is there
  void unlink(std::uint32_t slot);  // off its key's list; no longer live
  void dropDead(std::uint32_t slot);  // goes now if it was the last one added, else later
  void settle();  // the heap's top is live again; sweeps when dropped entries outnumber live ones
  void sweep();

  std::vector<Node> nodes_;
  std::vector<std::uint64_t> liveBits_;  // a bit per node slot
  std::vector<std::uint32_t> free_;      // reusable node slots
  // Timers of ticks up to the cursor, dropped ones included, as a min-heap on (due, seq). Every timer
  // in the wheel is of a later tick, so the heap's top is the earliest of all.
  std::vector<Entry> heap_;
  // Wheel slot lists, dropped timers included. A timer sits on the lowest level whose slot digit
  // is the highest digit where its tick differs from the cursor, so earlier levels hold earlier
  // ticks and, within a level, slots run in time order.
  std::array<std::uint32_t, kLevels * kSlots> heads_;
  std::array<std::uint64_t, kLevels * kSlots / 64> occupied_{};  // a bit per non-empty slot
  std::uint32_t levelsOccupied_ = 0;                              // a bit per level with one
  std::uint64_t cursor_;
  std::uint32_t lastSlot_ = kNone, lastBucket_ = kNone;  // the timer scheduled last, if in the wheel
  FlatMap<TimerKey, KeyList, KeyHash> keys_;
  std::size_t live_ = 0;
  std::size_t dropped_ = 0;  // entries of cancelled timers still held
  std::uint32_t nextStamp_ = 1;
  std::uint64_t nextSeq_ = 0;
};

}  // namespace eng
