#include "engine/core/TimerQueue.h"

#include <algorithm>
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

}  // namespace

std::size_t TimerQueue::KeyHash::operator()(const TimerKey& k) const {
  return std::size_t(mix(k.owner ^ mix(k.name + 0x9e3779b97f4a7c15ull)));
}

bool TimerQueue::before(const Entry& a, const Entry& b) {
  if (a.due != b.due) return a.due < b.due;
  return a.seq < b.seq;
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

void TimerQueue::unlink(std::uint32_t slot) {
  Node& n = nodes_[slot];
  KeyList* list = keys_.find(n.key);
  if (--list->count == 0) {
    keys_.erase(n.key);
  } else {
    if (n.keyPrev != kNone) nodes_[n.keyPrev].keyNext = n.keyNext;
    else list->head = n.keyNext;
    if (n.keyNext != kNone) nodes_[n.keyNext].keyPrev = n.keyPrev;
  }
  setLive(slot, false);
  --live_;
}

void TimerQueue::dropDead(std::uint32_t slot) {
  if (heap_.back().slot == slot) {  // just scheduled and never moved up: the common schedule-then-cancel
    heap_.pop_back();
    free_.push_back(slot);
  } else {
    ++dropped_;
  }
}

void TimerQueue::settle() {
  while (!heap_.empty() && !live(heap_.front().slot)) {
    free_.push_back(heap_.front().slot);
    --dropped_;
    popTop();
  }
  // Dropped entries never outnumber live ones for long: one linear rebuild per that many cancels.
  if (dropped_ > 64 && dropped_ > live_) {
    std::erase_if(heap_, [this](const Entry& e) {
      if (live(e.slot)) return false;
      free_.push_back(e.slot);
      return true;
    });
    dropped_ = 0;
    for (std::size_t pos = heap_.size() / kArity + 1; pos-- > 0;)
      if (pos < heap_.size()) siftDown(pos);
  }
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
  n.key = key;
  n.repeat = repeat > 0 ? repeat : 0;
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
  heap_.push_back({due, nextSeq_++, slot});
  siftUp(heap_.size() - 1);
  return (TimerId(n.stamp) << 32) | slot;
}

std::optional<FiredTimer> TimerQueue::popDue(double now) {
  if (heap_.empty()) return std::nullopt;
  Entry& top = heap_.front();  // always live (settle)
  if (!(top.due <= now)) return std::nullopt;

  const std::uint32_t slot = top.slot;
  const Node& n = nodes_[slot];
  const FiredTimer fired{(TimerId(n.stamp) << 32) | slot, n.key, top.due};
  if (n.repeat > 0) {
    double next = top.due + n.repeat;
    // A period below the resolution of the due time would re-arm at the same instant and keep a
    // "pop while due" loop spinning forever; always move forward by at least one step.
    if (!(next > top.due)) next = std::nextafter(top.due, std::numeric_limits<double>::infinity());
    top.due = next;
    top.seq = nextSeq_++;
    siftDown(0);
  } else {
    unlink(slot);
    free_.push_back(slot);
    popTop();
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
  for (const Entry& e : heap_)
    if (live(e.slot) && nodes_[e.slot].key.owner == owner &&
        std::find(keys.begin(), keys.end(), nodes_[e.slot].key) == keys.end())
      keys.push_back(nodes_[e.slot].key);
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
  if (heap_.empty()) return std::nullopt;
  return heap_.front().due;
}

void TimerQueue::clear() {
  // Stamps and sequence numbers keep counting so a stale id can never cancel a later timer.
  nodes_ = {};
  liveBits_ = {};
  free_ = {};
  heap_ = {};
  keys_.clear();
  live_ = 0;
  dropped_ = 0;
}

}  // namespace eng
