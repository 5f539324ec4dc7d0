#pragma once
// Weak handles: an index into a slot table plus the generation stamp of the slot when the handle was
// made. Destroying what a slot holds bumps its generation, so every old handle goes stale at once.
// A zero generation is the empty handle.
#include <compare>
#include <cstdint>
#include <memory>
#include <vector>

namespace eng {

struct Handle {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;

  bool empty() const { return generation == 0; }
  std::uint64_t packed() const { return (std::uint64_t(generation) << 32) | index; }
  static Handle unpack(std::uint64_t v) { return {std::uint32_t(v & 0xffffffffu), std::uint32_t(v >> 32)}; }
  friend auto operator<=>(const Handle&, const Handle&) = default;
};

// Owns T objects in slots. Index 0 is never used, so {0, 0} never resolves.
template <class T>
class SlotTable {
 public:
  SlotTable() { slots_.emplace_back(); }

  Handle insert(std::unique_ptr<T> value) {
    std::uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = std::uint32_t(slots_.size());
      slots_.emplace_back();
    }
    Slot& s = slots_[index];
    s.value = std::move(value);
    return {index, s.generation};
  }

  T* get(Handle h) const {
    if (h.generation == 0 || h.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[h.index];
    return s.generation == h.generation ? s.value.get() : nullptr;
  }

  // Starts loading the slot, so a get() soon after finds it in cache.
  void prefetch(Handle h) const {
    if (h.index < slots_.size()) __builtin_prefetch(&slots_[h.index]);
  }

  // Releases the object; every handle to it goes stale.
  std::unique_ptr<T> remove(Handle h) {
    if (!get(h)) return nullptr;
    Slot& s = slots_[h.index];
    auto out = std::move(s.value);
    if (++s.generation == 0) s.generation = 1;
    free_.push_back(h.index);
    return out;
  }

  std::size_t capacity() const { return slots_.size(); }

 private:
  struct Slot {
    std::unique_ptr<T> value;
    std::uint32_t generation = 1;
  };
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
};

}  // namespace eng
