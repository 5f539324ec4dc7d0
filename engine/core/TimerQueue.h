#pragma once
// Pending delayed calls, ordered by game time, in a 4-ary min-heap. Each timer also sits on an
// intrusive list for its key and one for its owner, headed from flat hash maps, so cancelling
// touches only the timers it drops. A cancelled timer leaves its lists at once but its heap entry
// only when it reaches the top (or when dropped entries outnumber live ones and the heap is
// rebuilt): no sift per cancel. size() counts live timers only.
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
  std::size_t cancelOwner(std::uint64_t owner);  // drops every pending timer of that owner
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
    std::uint32_t stamp = 0;  // with the slot, the timer's id; 0 while the slot is free
    bool live = false;        // false: cancelled or free; a cancelled node keeps its slot until its heap entry goes
    std::uint32_t keyPrev = kNone, keyNext = kNone;
    std::uint32_t ownerPrev = kNone, ownerNext = kNone;
  };

  struct KeyHash {
    std::size_t operator()(const TimerKey& k) const;
  };
  struct OwnerHash {
    std::size_t operator()(std::uint64_t owner) const;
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
  void unlink(std::uint32_t slot);  // off both lists; the node is no longer live
  void drop(std::uint32_t slot);    // cancels one live timer
  void freeSlot(std::uint32_t slot);
  void settle();  // the heap's top is live again; rebuilds the heap when mostly dropped entries

  std::vector<Node> nodes_;
  std::vector<std::uint32_t> free_;  // reusable node slots
  std::vector<Entry> heap_;          // min-heap on (due, seq), dropped timers included
  FlatMap<TimerKey, std::uint32_t, KeyHash> keyHead_;  // first node of each key's list
  FlatMap<std::uint64_t, std::uint32_t, OwnerHash> ownerHead_;
  std::size_t live_ = 0;
  std::size_t dropped_ = 0;  // heap entries of cancelled timers
  std::uint32_t nextStamp_ = 1;
  std::uint64_t nextSeq_ = 0;
};

}  // namespace eng
