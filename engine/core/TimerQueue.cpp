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

// While a sweep is under way, every operation sweeps this many entries. A single cancel drops one
// timer, so the sweep gains on the dropped entries; a bulk cancel leaves its pile to the operations
// after it (a pile that time reaches first goes as its day is emptied), and scheduling reuses the
// slots the sweep frees, so the pool does not grow meanwhile.
constexpr std::size_t kSweepStep = 8;
// Far timers moved onto the calendar by each pop. The calendar's 65536 ticks take 17 minutes of
// game time to come round, so this keeps well ahead of any crowd of timers a game schedules.
constexpr std::size_t kMoveStep = 16;
// A key holding more timers than this is cancelled wholesale instead of timer by timer: a walk of
// a pile of a million is a million cache misses in one call.
constexpr std::size_t kWalkedCancel = 32;

std::uint64_t plus(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace

std::size_t TimerQueue::KeyHash::operator()(const TimerKey& k) const {
  return std::size_t(mix(k.owner ^ mix(k.name + 0x9e3779b97f4a7c15ull)));
}

TimerQueue::TimerQueue() : cursor_(tickOf(0.0)), horizon_(plus(cursor_, kCalendar)) {}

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

// ---------------------------------------------------------------------------------------------
// The heaps: the current tick's on (due, seq), its nodes told where their entries are; the far
// one on due time alone

namespace {

constexpr std::size_t kHeapArity = 4;

template <class Heap, class Less, class Store>
void heapSiftUp(Heap& heap, std::size_t pos, Less less, Store store) {
  const auto e = heap[pos];
  while (pos > 0) {
    const std::size_t parent = (pos - 1) / kHeapArity;
    if (!less(e, heap[parent])) break;
    store(pos, heap[parent]);
    pos = parent;
  }
  store(pos, e);
}

template <class Heap, class Less, class Store>
void heapSiftDown(Heap& heap, std::size_t pos, Less less, Store store) {
  const auto e = heap[pos];
  const std::size_t n = heap.size();
  for (;;) {
    const std::size_t first = kHeapArity * pos + 1;
    if (first >= n) break;
    const std::size_t end = std::min(first + kHeapArity, n);
    std::size_t child = first;
    for (std::size_t c = first + 1; c < end; ++c)
      if (less(heap[c], heap[child])) child = c;
    if (!less(heap[child], e)) break;
    store(pos, heap[child]);
    pos = child;
  }
  store(pos, e);
}

template <class Heap, class Less, class Store>
void heapRemoveAt(Heap& heap, std::size_t pos, Less less, Store store) {
  const auto last = heap.back();
  heap.pop_back();
  if (pos == heap.size()) return;
  store(pos, last);
  if (pos > 0 && less(last, heap[(pos - 1) / kHeapArity])) heapSiftUp(heap, pos, less, store);
  else heapSiftDown(heap, pos, less, store);
}

}  // namespace

void TimerQueue::put(std::size_t pos, const Entry& e) {
  heap_[pos] = e;
  nodes_[e.slot].heapPos = std::uint32_t(pos);
}

void TimerQueue::siftUp(std::size_t pos) {
  heapSiftUp(heap_, pos, before, [this](std::size_t p, const Entry& e) { put(p, e); });
}

void TimerQueue::siftDown(std::size_t pos) {
  heapSiftDown(heap_, pos, before, [this](std::size_t p, const Entry& e) { put(p, e); });
}

void TimerQueue::removeAt(std::size_t pos) {
  setInHeap(heap_[pos].slot, false);
  heapRemoveAt(heap_, pos, before, [this](std::size_t p, const Entry& e) { put(p, e); });
}

namespace {
constexpr auto kByDue = [](const auto& a, const auto& b) { return a.due < b.due; };
}  // namespace

void TimerQueue::farSiftUp(std::size_t pos) {
  heapSiftUp(far_, pos, kByDue, [this](std::size_t p, const Entry& e) { far_[p] = e; });
}

void TimerQueue::farSiftDown(std::size_t pos) {
  heapSiftDown(far_, pos, kByDue, [this](std::size_t p, const Entry& e) { far_[p] = e; });
}

void TimerQueue::farRemoveAt(std::size_t pos) {
  heapRemoveAt(far_, pos, kByDue, [this](std::size_t p, const Entry& e) { far_[p] = e; });
}

// ---------------------------------------------------------------------------------------------
// Slots, days and the horizon

void TimerQueue::setLive(std::uint32_t slot, bool on) {
  const std::uint64_t bit = std::uint64_t(1) << (slot & 63);
  if (on) bits_[slot >> 6].live |= bit;
  else bits_[slot >> 6].live &= ~bit;
}

void TimerQueue::setInHeap(std::uint32_t slot, bool on) {
  const std::uint64_t bit = std::uint64_t(1) << (slot & 63);
  if (on) bits_[slot >> 6].inHeap |= bit;
  else bits_[slot >> 6].inHeap &= ~bit;
}

void TimerQueue::release(std::uint32_t slot) {
  Node& n = nodes_[slot];
  // A released node still marked live was cancelled wholesale; the mark goes so a stale id finds
  // the slot dead.
  if ((bits_[slot >> 6].live >> (slot & 63)) & 1u) {
    setLive(slot, false);
    DeadList* dead = deadKeys_.find(n.key());
    if (--dead->held == 0) deadKeys_.erase(n.key());
  }
  n.next = freeHead_;
  freeHead_ = slot;
  if (slot == lastSlot_) lastSlot_ = kNone;
}

bool TimerQueue::cancelledWholesale(const Node& n) const {
  const DeadList* dead = deadKeys_.find(n.key());
  return dead && n.seq < dead->before;
}

void TimerQueue::dropDeadTops() {
  while (!heap_.empty() && !live(heap_.front().slot)) {
    const std::uint32_t slot = heap_.front().slot;
    removeAt(0);
    release(slot);
    --dropped_;
  }
}

void TimerQueue::setOccupied(std::uint32_t day, bool on) {
  const std::uint64_t bit = std::uint64_t(1) << (day & 63);
  std::uint64_t& word = occupied_[day >> 6];
  const std::uint64_t wordBit = std::uint64_t(1) << ((day >> 6) & 63);
  if (on) {
    word |= bit;
    occupiedWords_[day >> 12] |= wordBit;
  } else {
    word &= ~bit;
    if (word == 0) occupiedWords_[day >> 12] &= ~wordBit;
  }
}

std::uint32_t TimerQueue::place(std::uint32_t slot) {
  Node& n = nodes_[slot];
  const std::uint64_t tick = tickOf(n.due);
  if (tick <= cursor_) {
    heap_.push_back({n.due, n.seq, slot});
    setInHeap(slot, true);
    siftUp(heap_.size() - 1);
    return kNone;
  }
  if (tick < horizon_) return onCalendar(slot, tick);
  far_.push_back({n.due, n.seq, slot});
  farSiftUp(far_.size() - 1);
  return kNone;
}

std::uint32_t TimerQueue::onCalendar(std::uint32_t slot, std::uint64_t tick) {
  const auto day = std::uint32_t(tick & (kCalendar - 1));
  Node& n = nodes_[slot];
  n.next = days_[day];
  if (n.next == kNone) setOccupied(day, true);
  days_[day] = slot;
  return day;
}

std::uint32_t TimerQueue::firstDayFrom(std::uint32_t from) const {
  if (from >= kCalendar) return kNone;
  std::uint32_t w = from >> 6;
  if (const std::uint64_t word = occupied_[w] & (~std::uint64_t(0) << (from & 63)))
    return w * 64 + std::uint32_t(std::countr_zero(word));
  ++w;
  for (std::uint32_t s = w >> 6; s < occupiedWords_.size(); ++s) {
    std::uint64_t words = occupiedWords_[s];
    if (s == w >> 6 && (w & 63) != 0) words &= ~std::uint64_t(0) << (w & 63);
    if (words) {
      const std::uint32_t at = s * 64 + std::uint32_t(std::countr_zero(words));
      return at * 64 + std::uint32_t(std::countr_zero(occupied_[at]));
    }
  }
  return kNone;
}

std::uint32_t TimerQueue::nextDay() const {
  // Days hold only ticks after the cursor and within the calendar's length of it, so the first
  // day with a list, going round from the cursor's next tick, is the earliest.
  const auto from = std::uint32_t((cursor_ + 1) & (kCalendar - 1));
  const std::uint32_t day = firstDayFrom(from);
  return day != kNone || from == 0 ? day : firstDayFrom(0);
}

std::uint64_t TimerQueue::tickOfDay(std::uint32_t day) const {
  const auto from = std::uint32_t((cursor_ + 1) & (kCalendar - 1));
  return cursor_ + 1 + ((day - from) & (kCalendar - 1));
}

void TimerQueue::extendHorizon(std::size_t budget) {
  const std::uint64_t target = plus(cursor_, kCalendar);
  while (!far_.empty()) {
    const Entry top = far_.front();
    const std::uint64_t tick = tickOf(top.due);
    if (tick >= target) break;
    // Every far timer is at the top's tick or later.
    horizon_ = std::max(horizon_, tick);
    if (budget == 0) return;
    --budget;
    farRemoveAt(0);
    if (live(top.slot)) {
      onCalendar(top.slot, tick);
    } else {
      release(top.slot);
      --dropped_;
    }
  }
  horizon_ = target;
}

void TimerQueue::pullFar(std::uint64_t upTo) {
  // upTo is within the calendar's length of the cursor, so each of these moves the top.
  while (!far_.empty() && tickOf(far_.front().due) <= upTo) extendHorizon(1);
  horizon_ = std::max(horizon_, plus(upTo, 1));
}

void TimerQueue::advance(std::uint64_t limit) {
  while (heap_.empty()) {
    extendHorizon(kMoveStep);
    if (const std::uint32_t day = nextDay(); day != kNone) {
      const std::uint64_t tick = tickOfDay(day);
      if (horizon_ <= tick) {
        // Far timers may fall at or before that tick: they join the calendar first.
        pullFar(tick);
        continue;
      }
      if (tick > limit) return;
      cursor_ = tick;
      std::uint32_t slot = std::exchange(days_[day], kNone);
      setOccupied(day, false);
      if (lastDay_ == day) lastSlot_ = kNone;
      if (sweepDay_ == day) sweepAfter_ = kNone;
      while (slot != kNone) {
        const std::uint32_t next = nodes_[slot].next;
        if (live(slot)) {
          // Its key's entry is read when it fires: loading it now overlaps with the walk.
          keys_.prefetch(nodes_[slot].key());
          place(slot);
        } else {
          release(slot);
          --dropped_;
        }
        slot = next;
      }
      continue;
    }
    // The calendar is empty: the next timer, if any, is a far one. Dropped ones whose time has
    // come go first.
    while (!far_.empty() && !live(far_.front().slot) && tickOf(far_.front().due) <= limit) {
      release(far_.front().slot);
      --dropped_;
      farRemoveAt(0);
    }
    if (far_.empty() || tickOf(far_.front().due) > limit) {
      if (limit > cursor_) {
        cursor_ = limit;
        horizon_ = far_.empty() ? plus(cursor_, kCalendar)
                                : std::min(plus(cursor_, kCalendar), tickOf(far_.front().due));
      }
      return;
    }
    // The earliest far timer is due: its tick becomes the current one, with every timer of it.
    const std::uint64_t tick = tickOf(far_.front().due);
    cursor_ = tick;
    while (!far_.empty() && tickOf(far_.front().due) == tick) {
      const Entry top = far_.front();
      farRemoveAt(0);
      if (live(top.slot)) {
        place(top.slot);
      } else {
        release(top.slot);
        --dropped_;
      }
    }
    horizon_ = plus(tick, 1);
  }
}

// ---------------------------------------------------------------------------------------------
// Dropping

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
  if (inHeap(slot)) {
    removeAt(nodes_[slot].heapPos);
    release(slot);
  } else if (slot == lastSlot_ && days_[lastDay_] == slot) {
    // The common schedule-then-cancel: the timer is still on top of the day scheduling put it on.
    days_[lastDay_] = nodes_[slot].next;
    if (days_[lastDay_] == kNone) setOccupied(lastDay_, false);
    if (sweepAfter_ == slot) sweepAfter_ = kNone;
    release(slot);
  } else {
    ++dropped_;
  }
}

void TimerQueue::settle() {
  if (!sweeping_ && dropped_ > 64 && dropped_ > live_) {
    sweeping_ = true;
    sweepFar_ = far_.size();
    sweepDay_ = 0;
    sweepAfter_ = kNone;
  }
  if (sweeping_) sweepSome(kSweepStep);
}

void TimerQueue::sweepSome(std::size_t budget) {
  // The far heap from its end: a dropped entry there makes way for the last one.
  while (budget > 0 && sweepFar_ > 0) {
    --budget;
    const std::size_t i = --sweepFar_;
    if (i >= far_.size()) continue;
    const std::uint32_t slot = far_[i].slot;
    if (!live(slot)) {
      farRemoveAt(i);
      release(slot);
      --dropped_;
    }
  }
  // Then the days in order.
  while (budget > 0) {
    if (sweepAfter_ == kNone) {
      const std::uint32_t day = firstDayFrom(sweepDay_);
      if (day == kNone) {
        sweeping_ = false;
        return;
      }
      sweepDay_ = day;
    }
    std::uint32_t* link = sweepAfter_ == kNone ? &days_[sweepDay_] : &nodes_[sweepAfter_].next;
    while (budget > 0 && *link != kNone) {
      --budget;
      const std::uint32_t slot = *link;
      if (live(slot)) {
        sweepAfter_ = slot;
        link = &nodes_[slot].next;
      } else {
        *link = nodes_[slot].next;
        release(slot);
        --dropped_;
      }
    }
    if (*link != kNone) return;  // out of budget within this day
    if (days_[sweepDay_] == kNone) setOccupied(sweepDay_, false);
    sweepAfter_ = kNone;
    if (++sweepDay_ >= kCalendar) {
      sweeping_ = false;
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The interface

TimerId TimerQueue::schedule(double due, double repeat, TimerKey key) {
  if (std::isnan(due) || std::isnan(repeat)) throw std::invalid_argument("TimerQueue::schedule: NaN time");

  std::uint32_t slot;
  if (freeHead_ != kNone) {
    slot = freeHead_;
    freeHead_ = nodes_[slot].next;
  } else {
    if (nodes_.size() >= kNone) throw std::length_error("TimerQueue: too many pending timers");
    slot = std::uint32_t(nodes_.size());
    nodes_.push_back(Node{});
    if (bits_.size() * 64 < nodes_.size()) bits_.push_back(SlotBits{});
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
  lastDay_ = place(slot);
  lastSlot_ = lastDay_ == kNone ? kNone : slot;
  if (sweeping_) sweepSome(kSweepStep);
  return (TimerId(n.stamp) << 32) | slot;
}

std::optional<FiredTimer> TimerQueue::popDue(double now) {
  dropDeadTops();
  if (heap_.empty()) advance(tickOf(now));
  else extendHorizon(kMoveStep);
  if (heap_.empty()) return std::nullopt;
  const Entry top = heap_.front();  // live: advancing places only live timers here
  if (!(top.due <= now)) return std::nullopt;

  const std::uint32_t slot = top.slot;
  Node& n = nodes_[slot];
  const FiredTimer fired{(TimerId(n.stamp) << 32) | slot, n.key(), top.due};
  removeAt(0);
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
  if (dropped > kWalkedCancel) {
    // Every timer of the key so far is older than the cancel. A key cancelled wholesale twice
    // keeps the later mark; the earlier one's nodes are older still.
    DeadList* dead = deadKeys_.tryEmplace(key, DeadList{nextSeq_, 0}).first;
    dead->before = nextSeq_;
    dead->held += std::uint32_t(dropped);
    live_ -= dropped;
    dropped_ += dropped;
    keys_.erase(key);
    settle();
    return dropped;
  }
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
  std::optional<double> earliest;
  if (!heap_.empty()) {
    if (live(heap_.front().slot)) return heap_.front().due;
    // Keys cancelled wholesale may have left dead entries above live ones.
    heap_.forEach([&](const Entry& e) {
      if (live(e.slot) && (!earliest || e.due < *earliest)) earliest = e.due;
    });
    if (earliest) return earliest;
  }
  // The earliest day with a live timer; a day's list is unordered and may hold only dropped ones.
  const auto from = std::uint32_t((cursor_ + 1) & (kCalendar - 1));
  auto scan = [&](std::uint32_t day) {
    for (std::uint32_t slot = days_[day]; slot != kNone; slot = nodes_[slot].next)
      if (live(slot) && (!earliest || nodes_[slot].due < *earliest)) earliest = nodes_[slot].due;
  };
  for (std::uint32_t d = firstDayFrom(from); d != kNone && !earliest; d = firstDayFrom(d + 1)) scan(d);
  for (std::uint32_t d = firstDayFrom(0); d != kNone && d < from && !earliest; d = firstDayFrom(d + 1)) scan(d);
  // A far timer can share the last day's tick; dropped far entries may sit above live ones.
  far_.forEach([&](const Entry& e) {
    if (live(e.slot) && (!earliest || e.due < *earliest)) earliest = e.due;
  });
  return earliest;
}

void TimerQueue::clear() {
  // Stamps and sequence numbers keep counting so a stale id can never cancel a later timer. The
  // cursor stays too: with nothing held, any cursor is right.
  nodes_.clear();
  bits_.clear();
  freeHead_ = kNone;
  heap_.clear();
  far_.clear();
  deadKeys_.clear();
  std::fill(days_.begin(), days_.end(), kNone);
  std::fill(occupied_.begin(), occupied_.end(), 0);
  occupiedWords_.fill(0);
  horizon_ = plus(cursor_, kCalendar);
  lastSlot_ = kNone;
  lastDay_ = kNone;
  keys_.clear();
  live_ = 0;
  dropped_ = 0;
  sweeping_ = false;
  sweepFar_ = 0;
  sweepDay_ = 0;
  sweepAfter_ = kNone;
}

}  // namespace eng
