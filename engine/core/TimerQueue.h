#pragma once
// Pending delayed calls, ordered by game time, in a 4-ary min-heap. Timers of one key are linked
// together, the list headed from a flat hash map, and whether a timer is still pending is one bit
// in a dense bitset. Cancelling a key that holds one timer is a map lookup and a bit: the heap
// entry stays until it reaches the top, or until dropped entries outnumber live ones and the heap
// is rebuilt. size() counts live timers only.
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
  std::optional<double> nextDue() const;      // earliest live due time
  void clear();

 private:
  static constexpr std::uint32_t kNone = 0xffffffffu;
  // Four children per entry halves the depth of a sift.
  static constexpr std::size_t kArity = 4;

  struct Node {
    TimerKey key{};
    double repeat = 0;
    std::uint32_t stamp = 0;  // with the slot, the timer's id
    std::uint32_t keyPrev = kNone, keyNext = kNone;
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
    std::uint64_t seq;  // breaks due-time ties: lower was scheduled first
    std::uint32_t slot;
  };

  static bool before(const Entry& a, const Entry& b);
  void siftUp(std::size_t pos);
  void siftDown(std::size_t pos);
  void popTop();
  bool live(std::uint32_t slot) const { return (liveBits_[slot >> 6] >> (slot & 63)) & 1u; }
  void setLive(std::uint32_t slot, bool on);
  void unlink(std::uint32_t slot);  // off its key's list; no longer live
  void dropDead(std::uint32_t slot);  // its heap entry goes now if it is last, else later
  void settle();  // the heap's top is live again; rebuilds the heap when mostly dropped entries

  std::vector<Node> nodes_;
  std::vector<std::uint64_t> liveBits_;  // a bit per node slot
  std::vector<std::uint32_t> free_;      // reusable node slots
  std::vector<Entry> heap_;              // min-heap on (due, seq), dropped timers included
  FlatMap<TimerKey, KeyList, KeyHash> keys_;
  std::size_t live_ = 0;
  std::size_t dropped_ = 0;  // heap entries of cancelled timers
  std::uint32_t nextStamp_ = 1;
  std::uint64_t nextSeq_ = 0;
};

}  // namespace eng
