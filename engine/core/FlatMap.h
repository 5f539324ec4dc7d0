#pragma once
// An open-addressing hash map for small trivially copyable keys and values: one probe sequence in
// one array, so a lookup in a map of millions is about one cache miss, where a node-based map
// costs two or three. Linear probing, at most half full, backward-shift deletion (no tombstones).
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace eng {

template <class Key, class Value, class Hash>
class FlatMap {
  static_assert(std::is_trivially_copyable_v<Key> && std::is_trivially_copyable_v<Value>);

 public:
  Value* find(const Key& key) {
    if (size_ == 0) return nullptr;
    for (std::size_t i = home(key);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (s.key == key) return &s.value;
    }
  }
  const Value* find(const Key& key) const { return const_cast<FlatMap*>(this)->find(key); }
  // Starts loading the key's home slot, so a lookup soon after finds it in cache.
  void prefetch(const Key& key) const {
    if (size_ != 0) __builtin_prefetch(&slots_[home(key)]);
  }
  bool contains(const Key& key) const { return find(key) != nullptr; }

  // The value stored for `key`, and whether it was put there now (set to `value`).
  std::pair<Value*, bool> tryEmplace(const Key& key, const Value& value) {
    if ((size_ + 1) * 2 > slots_.size()) grow();
    for (std::size_t i = home(key);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (!s.used) {
        s = Slot{key, value, true};
        ++size_;
        return {&s.value, true};
      }
      if (s.key == key) return {&s.value, false};
    }
  }

  bool erase(const Key& key) {
    if (size_ == 0) return false;
    std::size_t i = home(key);
    for (;; i = (i + 1) & mask_) {
      if (!slots_[i].used) return false;
      if (slots_[i].key == key) break;
    }
    // Pull later entries of the run back into the hole when that keeps them reachable.
    for (std::size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
      Slot& s = slots_[j];
      if (!s.used) break;
      const std::size_t h = home(s.key);
      if (((j - h) & mask_) >= ((j - i) & mask_)) {
        slots_[i] = s;
        i = j;
      }
    }
    slots_[i].used = false;
    --size_;
    return true;
  }

  std::size_t size() const { return size_; }
  void clear() {
    slots_ = {};
    mask_ = 0;
    size_ = 0;
  }

 private:
  struct Slot {
    Key key;
    Value value;
    bool used;
  };

  std::size_t home(const Key& key) const { return Hash{}(key) & mask_; }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    const std::size_t capacity = old.empty() ? 16 : old.size() * 2;
    slots_.assign(capacity, Slot{Key{}, Value{}, false});
    mask_ = capacity - 1;
    size_ = 0;
    for (const Slot& s : old)
      if (s.used) tryEmplace(s.key, s.value);
  }

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t size_ = 0;
};

}  // namespace eng
