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

void TimerQueue::place(std::size_t pos, const Entry& e) {
  heap_[pos] = e;
  nodes_[e.slot].heapPos = std::uint32_t(pos);
}

void TimerQueue::siftUp(std::size_t pos) {
  const Entry e = heap_[pos];
  while (pos > 0) {
    const std::size_t parent = (pos - 1) / kArity;
    if (!before(e, heap_[parent])) break;
    place(pos, heap_[parent]);
    pos = parent;
  }
  place(pos, e);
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
    place(pos, heap_[child]);
    pos = child;
  }
  place(pos, e);
}

void TimerQueue::heapErase(std::size_t pos) {
  const Entry last = heap_.back();
  heap_.pop_back();
  if (pos == heap_.size()) return;
  place(pos, last);
  // The moved entry may belong above or below its new spot; at most one of these moves it.
  siftUp(pos);
  siftDown(nodes_[last.slot].heapPos);
}

void TimerQueue::remove(std::uint32_t slot) {
  Node& n = nodes_[slot];

  if (n.keyPrev != kNone) {
    nodes_[n.keyPrev].keyNext = n.keyNext;
  } else if (n.keyNext != kNone) {
    keyHead_.find(n.key)->second = n.keyNext;
  } else {
    keyHead_.erase(n.key);
  }
  if (n.keyNext != kNone) nodes_[n.keyNext].keyPrev = n.keyPrev;

  if (n.ownerPrev != kNone) {
    nodes_[n.ownerPrev].ownerNext = n.ownerNext;
  } else if (n.ownerNext != kNone) {
    ownerHead_.find(n.key.owner)->second = n.ownerNext;
  } else {
    ownerHead_.erase(n.key.owner);
  }
  if (n.ownerNext != kNone) nodes_[n.ownerNext].ownerPrev = n.ownerPrev;

  heapErase(n.heapPos);
  byId_.erase(n.id);
  n = Node{};
  free_.push_back(slot);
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
  n.id = nextId_++;
  n.key = key;
  n.repeat = repeat > 0 ? repeat : 0;

  // New timers go to the front of their lists; order within a list is never observable.
  auto [k, keyFresh] = keyHead_.try_emplace(key, slot);
  if (!keyFresh) {
    n.keyNext = k->second;
    nodes_[k->second].keyPrev = slot;
    k->second = slot;
  }
  auto [o, ownerFresh] = ownerHead_.try_emplace(key.owner, slot);
  if (!ownerFresh) {
    n.ownerNext = o->second;
    nodes_[o->second].ownerPrev = slot;
    o->second = slot;
  }

  byId_.emplace(n.id, slot);
  heap_.push_back({due, nextSeq_++, slot});
  siftUp(heap_.size() - 1);
  return n.id;
}

std::optional<FiredTimer> TimerQueue::popDue(double now) {
  if (heap_.empty()) return std::nullopt;
  Entry& top = heap_.front();
  if (!(top.due <= now)) return std::nullopt;

  const std::uint32_t slot = top.slot;
  const Node& n = nodes_[slot];
  const FiredTimer fired{n.id, n.key, top.due};
  if (n.repeat > 0) {
    double next = top.due + n.repeat;
    // A period below the resolution of the due time would re-arm at the same instant and keep a
    // "pop while due" loop spinning forever; always move forward by at least one step.
    if (!(next > top.due)) next = std::nextafter(top.due, std::numeric_limits<double>::infinity());
    top.due = next;
    top.seq = nextSeq_++;
    siftDown(0);
  } else {
    remove(slot);
  }
  return fired;
}

std::size_t TimerQueue::cancel(TimerKey key) {
  auto it = keyHead_.find(key);
  if (it == keyHead_.end()) return 0;
  std::size_t dropped = 0;
  // remove() keeps the head entry current, so always drop the head until the key is gone.
  for (;;) {
    const std::uint32_t slot = it->second;
    const bool last = nodes_[slot].keyNext == kNone;
    remove(slot);
    ++dropped;
    if (last) break;
  }
  return dropped;
}

std::size_t TimerQueue::cancelOwner(std::uint64_t owner) {
  auto it = ownerHead_.find(owner);
  if (it == ownerHead_.end()) return 0;
  std::size_t dropped = 0;
  for (;;) {
    const std::uint32_t slot = it->second;
    const bool last = nodes_[slot].ownerNext == kNone;
    remove(slot);
    ++dropped;
    if (last) break;
  }
  return dropped;
}

bool TimerQueue::cancelId(TimerId id) {
  auto it = byId_.find(id);
  if (it == byId_.end()) return false;
  remove(it->second);
  return true;
}

bool TimerQueue::isPending(TimerKey key) const { return keyHead_.contains(key); }

std::size_t TimerQueue::size() const { return heap_.size(); }

std::optional<double> TimerQueue::nextDue() const {
  if (heap_.empty()) return std::nullopt;
  return heap_.front().due;
}

void TimerQueue::clear() {
  // Ids and sequence numbers keep counting so a stale id can never cancel a later timer.
  nodes_ = {};
  free_ = {};
  heap_ = {};
  byId_ = {};
  keyHead_ = {};
  ownerHead_ = {};
}

}  // namespace eng
