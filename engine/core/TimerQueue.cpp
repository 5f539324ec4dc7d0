#include "engine/core/TimerQueue.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace eng {

namespace {

std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  x ^= x >> 31;
  return x;
}

// A power of two, so scaling a due time is exact and ticks never reorder two due times.
constexpr double kTicksPerSecond = 64.0;
constexpr std::uint64_t kSignBit = std::uint64_t(1) << 63;

}  // namespace

std::size_t TimerQueue::KeyHash::operator()(const TimerKey& k) const {
  return std::size_t(mix(k.owner ^ mix(k.name + 0x9e3779b97f4a7c15ull)));
}

TimerQueue::TimerQueue() : cursor_(tickOf(0.0)) { heads_.fill(kNone); }

bool TimerQueue::before(const Entry& a, const Entry& b) {
  if (a.due != b.due) return a.due < b.due;
  return a.seq < b.seq;
}

// Monotonic in the due time, negative and infinite times included (clamped at the ends).
std::uint64_t TimerQueue::tickOf(double due) {
  const double x = std::floor(due * kTicksPerSecond);
  if (!(x >= -0x1p63)) return 0;
  if (x >= 0x1p63) return std::numeric_limits<std::uint64_t>::max();
  return std::uint64_t(std::int64_t(x)) ^ kSignBit;
}

void TimerQueue::siftUp(std::size_t pos) {
  const Entry e = heap_[pos];
  while (pos > 0) {
    const std::size_t parent = (pos - 1) / kArity;
    if (!before(e, heap_[parent])) break;
    heap_[pos] = heap_[parent];
    pos = parent;
  }
  heap_[pos] = e;
}

void TimerQueue::siftDown(std::size_t pos) {
  const Entry e = heap_[pos];
  const std::size_t n = heap_.size();
  for (;;) {
    const std::size_t first = kArity * pos + 1;
    if (first >= n) break;
    const std::size_t end = std::min(first + kArity, n);
    std::size_t child = first;
    for (std::size_t c = first + 1; c < end; ++c)
      if (before(heap_[c], heap_[child])) child = c;
    if (!before(heap_[child], e)) break;
    heap_[pos] = heap_[child];
    pos = child;
  }
  heap_[pos] = e;
}

void TimerQueue::heapify() {
  for (std::size_t pos = heap_.size() / kArity + 1; pos-- > 0;)
    if (pos < heap_.size()) siftDown(pos);
}

void TimerQueue::popTop() {
  heap_.front() = heap_.back();
  heap_.pop_back();
  if (!heap_.empty()) siftDown(0);
}

void TimerQueue::setLive(std::uint32_t slot, bool on) {
  const std::uint64_t bit = std::uint64_t(1) << (slot & 63);
  if (on) liveBits_[slot >> 6] |= bit;
  else liveBits_[slot >> 6] &= ~bit;
}

void TimerQueue::release(std::uint32_t slot) {
  free_.push_back(slot);
  if (slot == lastSlot_) lastSlot_ = kNone;
}

void TimerQueue::setOccupied(std::uint32_t bucket, bool on) {
  const std::uint64_t bit = std::uint64_t(1) << (bucket & 63);
  std::uint64_t& word = occupied_[bucket >> 6];
  const std::uint32_t level = bucket >> kSlotBits;
  if (on) {
    word |= bit;
    levelsOccupied_ |= 1u << level;
    return;
  }
  word &= ~bit;
  constexpr std::size_t kWords = kSlots / 64;
  const std::uint64_t* words = &occupied_[level * kWords];
  bool any = false;
  for (std::size_t w = 0; w < kWords; ++w) any |= words[w] != 0;
  if (!any) levelsOccupied_ &= ~(1u << level);
}

std::uint32_t TimerQueue::place(std::uint32_t slot) {
  Node& n = nodes_[slot];
  const std::uint64_t tick = tickOf(n.due);
  if (tick <= cursor_) {
    heap_.push_back({n.due, n.seq, slot});
    siftUp(heap_.size() - 1);
    return kNone;
  }
  const int level = (63 - std::countl_zero(tick ^ cursor_)) / kSlotBits;
  const auto bucket = std::uint32_t(level) * kSlots + std::uint32_t((tick >> (level * kSlotBits)) & (kSlots - 1));
  n.next = heads_[bucket];
  if (n.next == kNone) setOccupied(bucket, true);
  heads_[bucket] = slot;
  return bucket;
}

std::uint32_t TimerQueue::firstBucket() const {
  if (levelsOccupied_ == 0) return kNone;
  const auto level = std::uint32_t(std::countr_zero(levelsOccupied_));
  constexpr std::uint32_t kWords = kSlots / 64;
  for (std::uint32_t w = 0; w < kWords; ++w)
    if (const std::uint64_t word = occupied_[level * kWords + w])
      return level * kSlots + w * 64 + std::uint32_t(std::countr_zero(word));
  return kNone;  // unreachable: the level bit says one is set
}

std::uint64_t TimerQueue::bucketStart(std::uint32_t bucket) const {
  const int shift = int(bucket >> kSlotBits) * kSlotBits;
  const std::uint64_t above = shift + kSlotBits >= 64 ? 0 : cursor_ >> (shift + kSlotBits) << (shift + kSlotBits);
  return above | (std::uint64_t(bucket & (kSlots - 1)) << shift);
}

void TimerQueue::advance(std::uint64_t limit) {
  while (heap_.empty()) {
    const std::uint32_t bucket = firstBucket();
    if (bucket == kNone) {
      // Nothing held anywhere: the cursor may jump, so later timers land low on the wheel.
      cursor_ = std::max(cursor_, limit);
      return;
    }
    const std::uint64_t start = bucketStart(bucket);
    if (start > limit) return;
    // Every timer of that slot now shares the cursor's digit on its level, so each moves lower
    // (or into the heap, on the lowest level); the levels below are empty.
    cursor_ = start;
    std::uint32_t slot = std::exchange(heads_[bucket], kNone);
    setOccupied(bucket, false);
    if (lastBucket_ == bucket) lastSlot_ = kNone;
    while (slot != kNone) {
      const std::uint32_t next = nodes_[slot].next;
      if (live(slot)) {
        place(slot);
      } else {
        release(slot);
        --dropped_;
      }
      slot = next;
    }
  }
}

void TimerQueue::unlink(std::uint32_t slot) {
  Node& n = nodes_[slot];
  const TimerKey key = n.key();
  KeyList* list = keys_.find(key);
  if (--list->count == 0) {
    keys_.erase(key);
  } else {
    if (n.keyPrev != kNone) nodes_[n.keyPrev].keyNext = n.keyNext;
    else list->head = n.keyNext;
    if (n.keyNext != kNone) nodes_[n.keyNext].keyPrev = n.keyPrev;
  }
  setLive(slot, false);
  --live_;
}

void TimerQueue::dropDead(std::uint32_t slot) {
  // The common schedule-then-cancel: the timer is still where scheduling put it, on top of a list
  // or at the end of the heap, and goes at once.
  if (!heap_.empty() && heap_.back().slot == slot) {
    heap_.pop_back();
    release(slot);
  } else if (slot == lastSlot_ && heads_[lastBucket_] == slot) {
    heads_[lastBucket_] = nodes_[slot].next;
    if (heads_[lastBucket_] == kNone) setOccupied(lastBucket_, false);
    release(slot);
  } else {
    ++dropped_;
  }
}

void TimerQueue::settle() {
  while (!heap_.empty() && !live(heap_.front().slot)) {
    release(heap_.front().slot);
    --dropped_;
    popTop();
  }
  // Dropped entries never outnumber live ones for long: one linear sweep per that many cancels.
  if (dropped_ > 64 && dropped_ > live_) sweep();
}

void TimerQueue::sweep() {
  std::erase_if(heap_, [this](const Entry& e) {
    if (live(e.slot)) return false;
    release(e.slot);
    return true;
  });
  heapify();
  for (std::uint32_t w = 0; w < occupied_.size(); ++w) {
    for (std::uint64_t word = occupied_[w]; word != 0; word &= word - 1) {
      const std::uint32_t bucket = w * 64 + std::uint32_t(std::countr_zero(word));
      std::uint32_t* link = &heads_[bucket];
      while (*link != kNone) {
        const std::uint32_t slot = *link;
        if (live(slot)) {
          link = &nodes_[slot].next;
        } else {
          *link = nodes_[slot].next;
          release(slot);
        }
      }
      if (heads_[bucket] == kNone) setOccupied(bucket, false);
    }
  }
  dropped_ = 0;
}

TimerId TimerQueue::schedule(double due, double repeat, TimerKey key) {
  if (std::isnan(due) || std::isnan(repeat)) throw std::invalid_argument("TimerQueue::schedule: NaN time");

  std::uint32_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    if (nodes_.size() >= kNone) throw std::length_error("TimerQueue: too many pending timers");
    slot = std::uint32_t(nodes_.size());
    nodes_.emplace_back();
    if (liveBits_.size() * 64 < nodes_.size()) liveBits_.push_back(0);
  }

  Node& n = nodes_[slot];
  n.owner = key.owner;
  n.name = key.name;
  n.due = due;
  n.repeat = repeat > 0 ? repeat : 0;
  n.seq = nextSeq_++;
  n.stamp = nextStamp_++;
  if (nextStamp_ == 0) nextStamp_ = 1;
  n.keyPrev = kNone;
  n.keyNext = kNone;
  // New timers go to the front of their key's list; order within a list is never observable.
  if (auto [list, fresh] = keys_.tryEmplace(key, KeyList{slot, 1}); !fresh) {
    n.keyNext = list->head;
    nodes_[list->head].keyPrev = slot;
    list->head = slot;
    ++list->count;
  }
  setLive(slot, true);
  ++live_;
  lastBucket_ = place(slot);
  lastSlot_ = lastBucket_ == kNone ? kNone : slot;
  return (TimerId(n.stamp) << 32) | slot;
}

std::optional<FiredTimer> TimerQueue::popDue(double now) {
  if (heap_.empty()) advance(tickOf(now));
  if (heap_.empty()) return std::nullopt;
  const Entry top = heap_.front();  // always live (settle)
  if (!(top.due <= now)) return std::nullopt;

  const std::uint32_t slot = top.slot;
  Node& n = nodes_[slot];
  const FiredTimer fired{(TimerId(n.stamp) << 32) | slot, n.key(), top.due};
  popTop();
  if (n.repeat > 0) {
    double next = top.due + n.repeat;
    // A period below the resolution of the due time would re-arm at the same instant and keep a
    // "pop while due" loop spinning forever; always move forward by at least one step.
    if (!(next > top.due)) next = std::nextafter(top.due, std::numeric_limits<double>::infinity());
    n.due = next;
    n.seq = nextSeq_++;
    place(slot);
  } else {
    unlink(slot);
    release(slot);
  }
  settle();
  return fired;
}

std::size_t TimerQueue::cancel(TimerKey key) {
  const KeyList* list = keys_.find(key);
  if (!list) return 0;
  const std::size_t dropped = list->count;
  // The nodes' own links are left as they are: a dead node is never read again.
  for (std::uint32_t slot = list->head; slot != kNone;) {
    const std::uint32_t next = dropped == 1 ? kNone : nodes_[slot].keyNext;
    setLive(slot, false);
    dropDead(slot);
    slot = next;
  }
  live_ -= dropped;
  keys_.erase(key);
  settle();
  return dropped;
}

std::size_t TimerQueue::cancelOwner(std::uint64_t owner) {
  std::vector<TimerKey> keys;
  for (std::uint32_t slot = 0; slot < nodes_.size(); ++slot)
    if (live(slot) && nodes_[slot].owner == owner &&
        std::find(keys.begin(), keys.end(), nodes_[slot].key()) == keys.end())
      keys.push_back(nodes_[slot].key());
  std::size_t dropped = 0;
  for (const TimerKey& k : keys) dropped += cancel(k);
  return dropped;
}

bool TimerQueue::cancelId(TimerId id) {
  const auto slot = std::uint32_t(id & 0xffffffffu);
  const auto stamp = std::uint32_t(id >> 32);
  if (stamp == 0 || slot >= nodes_.size() || !live(slot) || nodes_[slot].stamp != stamp) return false;
  unlink(slot);
  dropDead(slot);
  settle();
  return true;
}

bool TimerQueue::isPending(TimerKey key) const { return keys_.contains(key); }

std::optional<double> TimerQueue::nextDue() const {
  if (!heap_.empty()) return heap_.front().due;
  // Slots in time order; a slot's list is unordered and may hold only dropped timers.
  for (std::uint32_t w = 0; w < occupied_.size(); ++w) {
    for (std::uint64_t word = occupied_[w]; word != 0; word &= word - 1) {
      const std::uint32_t bucket = w * 64 + std::uint32_t(std::countr_zero(word));
      std::optional<double> earliest;
      for (std::uint32_t slot = heads_[bucket]; slot != kNone; slot = nodes_[slot].next)
        if (live(slot) && (!earliest || nodes_[slot].due < *earliest)) earliest = nodes_[slot].due;
      if (earliest) return earliest;
    }
  }
  return std::nullopt;
}

void TimerQueue::clear() {
  // Stamps and sequence numbers keep counting so a stale id can never cancel a later timer. The
  // cursor stays too: with nothing held, any cursor is right.
  nodes_ = {};
  liveBits_ = {};
  free_ = {};
  heap_ = {};
  heads_.fill(kNone);
  occupied_.fill(0);
  levelsOccupied_ = 0;
  lastSlot_ = kNone;
  lastBucket_ = kNone;
  keys_.clear();
  live_ = 0;
  dropped_ = 0;
}

}  // namespace eng
