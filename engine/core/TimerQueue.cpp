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

std::size_t TimerQueue::OwnerHash::operator()(std::uint64_t owner) const { return std::size_t(mix(owner)); }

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

void TimerQueue::unlink(std::uint32_t slot) {
  Node& n = nodes_[slot];
  if (n.keyPrev != kNone) nodes_[n.keyPrev].keyNext = n.keyNext;
  else if (n.keyNext != kNone) *keyHead_.find(n.key) = n.keyNext;
  else keyHead_.erase(n.key);
  if (n.keyNext != kNone) nodes_[n.keyNext].keyPrev = n.keyPrev;

  if (n.ownerPrev != kNone) nodes_[n.ownerPrev].ownerNext = n.ownerNext;
  else if (n.ownerNext != kNone) *ownerHead_.find(n.key.owner) = n.ownerNext;
  else ownerHead_.erase(n.key.owner);
  if (n.ownerNext != kNone) nodes_[n.ownerNext].ownerPrev = n.ownerPrev;

  n.keyPrev = n.keyNext = n.ownerPrev = n.ownerNext = kNone;
  n.live = false;
  --live_;
}

void TimerQueue::freeSlot(std::uint32_t slot) {
  nodes_[slot] = Node{};
  free_.push_back(slot);
}

void TimerQueue::drop(std::uint32_t slot) {
  unlink(slot);
  if (heap_.back().slot == slot) {  // just scheduled and never moved up: the common schedule-then-cancel
    heap_.pop_back();
    freeSlot(slot);
    return;
  }
  ++dropped_;
}

void TimerQueue::settle() {
  while (!heap_.empty() && !nodes_[heap_.front().slot].live) {
    freeSlot(heap_.front().slot);
    --dropped_;
    popTop();
  }
  // Dropped entries never outnumber live ones for long: one linear rebuild per that many cancels.
  if (dropped_ > 64 && dropped_ > live_) {
    std::erase_if(heap_, [this](const Entry& e) {
      if (nodes_[e.slot].live) return false;
      freeSlot(e.slot);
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
  }

  Node& n = nodes_[slot];
  n.key = key;
  n.repeat = repeat > 0 ? repeat : 0;
  n.live = true;
  n.stamp = nextStamp_++;
  if (nextStamp_ == 0) nextStamp_ = 1;

  // New timers go to the front of their lists; order within a list is never observable.
  if (auto [head, fresh] = keyHead_.tryEmplace(key, slot); !fresh) {
    n.keyNext = *head;
    nodes_[*head].keyPrev = slot;
    *head = slot;
  }
  if (auto [head, fresh] = ownerHead_.tryEmplace(key.owner, slot); !fresh) {
    n.ownerNext = *head;
    nodes_[*head].ownerPrev = slot;
    *head = slot;
  }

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
    freeSlot(slot);
    popTop();
  }
  settle();
  return fired;
}

std::size_t TimerQueue::cancel(TimerKey key) {
  const std::uint32_t* head = keyHead_.find(key);
  if (!head) return 0;
  std::size_t dropped = 0;
  for (std::uint32_t slot = *head; slot != kNone; ++dropped) {
    const std::uint32_t next = nodes_[slot].keyNext;
    drop(slot);
    slot = next;
  }
  settle();
  return dropped;
}

std::size_t TimerQueue::cancelOwner(std::uint64_t owner) {
  const std::uint32_t* head = ownerHead_.find(owner);
  if (!head) return 0;
  std::size_t dropped = 0;
  for (std::uint32_t slot = *head; slot != kNone; ++dropped) {
    const std::uint32_t next = nodes_[slot].ownerNext;
    drop(slot);
    slot = next;
  }
  settle();
  return dropped;
}

bool TimerQueue::cancelId(TimerId id) {
  const auto slot = std::uint32_t(id & 0xffffffffu);
  const auto stamp = std::uint32_t(id >> 32);
  if (stamp == 0 || slot >= nodes_.size() || !nodes_[slot].live || nodes_[slot].stamp != stamp) return false;
  drop(slot);
  settle();
  return true;
}

bool TimerQueue::isPending(TimerKey key) const { return keyHead_.contains(key); }

std::optional<double> TimerQueue::nextDue() const {
  if (heap_.empty()) return std::nullopt;
  return heap_.front().due;
}

void TimerQueue::clear() {
  // Stamps and sequence numbers keep counting so a stale id can never cancel a later timer.
  nodes_ = {};
  free_ = {};
  heap_ = {};
  keyHead_.clear();
  ownerHead_.clear();
  live_ = 0;
  dropped_ = 0;
}

}  // namespace eng
