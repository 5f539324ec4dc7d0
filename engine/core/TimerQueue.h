#pragma once
// Pending delayed calls, ordered by game time. An indexed 4-ary heap keeps every live timer; each
// timer also sits on an intrusive list for its key and one for its owner, so cancelling touches only
// the timers it drops. Cancelled timers leave the heap at once: no tombstones, size() is exact.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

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
  std::size_t size() const;               // live pending timers
  std::optional<double> nextDue() const;  // earliest live due time
  void clear();

 private:
  static constexpr std::uint32_t kNone = 0xffffffffu;
  // Four children per entry halves the depth, and so the scattered heapPos writes per sift.
  static constexpr std::size_t kArity = 4;

  struct Node {
    TimerId id = 0;
    TimerKey key{};
    double repeat = 0;
    std::uint32_t heapPos = kNone;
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
  void place(std::size_t pos, const Entry& e);
  void siftUp(std::size_t pos);
  void siftDown(std::size_t pos);
  void heapErase(std::size_t pos);
  void remove(std::uint32_t slot);  // unlinks from heap, lists and id map; frees the slot

  std::vector<Node> nodes_;
  std::vector<std::uint32_t> free_;  // reusable node slots
  std::vector<Entry> heap_;          // min-heap on (due, seq)
  std::unordered_map<TimerId, std::uint32_t> byId_;
  std::unordered_map<TimerKey, std::uint32_t, KeyHash> keyHead_;       // first node of each key's list
  std::unordered_map<std::uint64_t, std::uint32_t, OwnerHash> ownerHead_;
  TimerId nextId_ = 1;
  std::uint64_t nextSeq_ = 0;
};

}  // namespace eng
