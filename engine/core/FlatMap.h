#pragma once
// An open-addressing hash map for small trivially copyable keys and values: one probe sequence in
// one array, so a lookup in a map of millions is about one cache miss, where a node-based map
// costs two or three. Linear probing, at most half full, backward-shift deletion (no tombstones).
//
// Growing a big map never stalls: the doubled table is taken from the system in pages that come
// zeroed (none is written until used), and the entries move across a few per insertion; meanwhile
// a lookup tries the new table and then the old one, and the old one goes back a page at a time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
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
    if (Slot* s = findIn(cur_, key, home(cur_, key))) return &s->value;
    if (migrating_) {
      if (Slot* s = findOld(key)) return &s->value;
    }
    return nullptr;
  }
  const Value* find(const Key& key) const { return const_cast<FlatMap*>(this)->find(key); }
  bool contains(const Key& key) const { return find(key) != nullptr; }
  // Starts loading the key's home slot, so a lookup soon after finds it in cache.
  void prefetch(const Key& key) const {
    if (size_ == 0) return;
    if (const Slot* s = cur_.at(home(cur_, key))) {
#if defined(__GNUC__) && !defined(__clang__)
      // GCC 12 drops this prefetch as it stands (at -O1 and up); the empty statement keeps it.
      asm volatile("" : : "r"(s));
#endif
      __builtin_prefetch(s);
    }
  }

  // The value stored for `key`, and whether it was put there now (set to `value`).
  std::pair<Value*, bool> tryEmplace(const Key& key, const Value& value) {
    if (migrating_) migrateSome(kMigrateStep);
    if (Value* v = find(key)) return {v, false};
    if ((size_ + 1) * 2 > cur_.capacity()) grow();
    ++size_;
    return {&insertNew(cur_, key, value)->value, true};
  }

  bool erase(const Key& key) {
    if (size_ == 0) return false;
    if (eraseIn(cur_, key) || (migrating_ && eraseOld(key))) {
      --size_;
      return true;
    }
    return false;
  }

  std::size_t size() const { return size_; }
  void clear() {
    cur_ = Table{};
    old_ = Table{};
    migrating_ = false;
    size_ = 0;
  }

 private:
  enum : std::uint8_t { kEmpty = 0, kUsed = 1, kGone = 2 };  // kGone: only in the old table
  struct Slot {
    Key key;
    Value value;
    std::uint8_t state;
  };

  static constexpr unsigned kPageBits = 10;  // 1024 slots a page: zeroing one is a few microseconds
  static constexpr std::size_t kPage = std::size_t(1) << kPageBits;
  // Below this capacity a growth rehashes at once (a few microseconds).
  static constexpr std::size_t kMigrateAbove = 4096;
  // Old slots looked at per insertion: the old table is gone well before the new one is half full.
  static constexpr std::size_t kMigrateStep = 4;

  struct FreePage {
    void operator()(Slot* p) const { std::free(p); }
  };
  // Pages are allocated zeroed (all slots empty) when first written; a missing page is empty.
  struct Table {
    std::vector<std::unique_ptr<Slot[], FreePage>> pages;
    std::size_t mask = 0;
    std::size_t capacity() const { return pages.empty() ? 0 : mask + 1; }
    std::size_t pageSize() const { return capacity() < kPage ? capacity() : kPage; }
    Slot* at(std::size_t i) const {
      Slot* page = pages[i >> kPageBits].get();
      return page ? page + (i & (kPage - 1)) : nullptr;
    }
    Slot& make(std::size_t i) {
      auto& page = pages[i >> kPageBits];
      if (!page) {
        // Zeroed pages: the system hands them over untouched, so a big table costs nothing until used.
        void* p = std::calloc(pageSize(), sizeof(Slot));
        if (!p) throw std::bad_alloc();
        page.reset(static_cast<Slot*>(p));
      }
      return page[i & (kPage - 1)];
    }
    static Table sized(std::size_t capacity) {
      Table t;
      t.mask = capacity - 1;
      t.pages.resize((capacity + kPage - 1) / kPage);
      return t;
    }
  };

  static std::size_t home(const Table& t, const Key& key) { return Hash{}(key) & t.mask; }

  static Slot* findIn(const Table& t, const Key& key, std::size_t from) {
    for (std::size_t i = from;; i = (i + 1) & t.mask) {
      Slot* s = t.at(i);
      if (!s || s->state == kEmpty) return nullptr;
      if (s->state == kUsed && s->key == key) return s;
    }
  }

  static Slot* insertNew(Table& t, const Key& key, const Value& value) {
    for (std::size_t i = home(t, key);; i = (i + 1) & t.mask) {
      Slot& s = t.make(i);
      if (s.state == kEmpty) {
        s = Slot{key, value, kUsed};
        return &s;
      }
    }
  }

  // Backward-shift deletion: later entries of the run move into the hole when that keeps them
  // reachable from their home.
  static bool eraseIn(Table& t, const Key& key) {
    std::size_t i = home(t, key);
    for (;; i = (i + 1) & t.mask) {
      const Slot* s = t.at(i);
      if (!s || s->state == kEmpty) return false;
      if (s->key == key) break;
    }
    for (std::size_t j = (i + 1) & t.mask;; j = (j + 1) & t.mask) {
      Slot* s = t.at(j);
      if (!s || s->state == kEmpty) break;
      const std::size_t h = home(t, s->key);
      if (((j - h) & t.mask) >= ((j - i) & t.mask)) {
        *t.at(i) = *s;
        i = j;
      }
    }
    t.at(i)->state = kEmpty;
    return true;
  }

  // ---- the old table while its entries move across

  // The slots from the migration's start up to the cursor (going round) have moved; lookups never
  // read them, so their pages can go. The start is an empty slot, which no probe crosses.
  bool migrated(std::size_t i) const {
    return ((i - migrateFrom_) & old_.mask) < migrated_;
  }
  std::size_t cursor() const { return (migrateFrom_ + migrated_) & old_.mask; }

  Slot* findOld(const Key& key) {
    std::size_t h = home(old_, key);
    // A probe that starts among moved slots would only pass moved ones up to the cursor.
    if (migrated(h)) h = cursor();
    return findIn(old_, key, h);
  }

  bool eraseOld(const Key& key) {
    Slot* s = findOld(key);
    if (!s) return false;
    s->state = kGone;  // the old table takes no more entries, so no backward shift is needed
    return true;
  }

  void migrateSome(std::size_t budget) {
    const std::size_t capacity = old_.capacity();
    for (; budget > 0 && migrated_ < capacity; --budget) {
      const std::size_t i = cursor();
      if (Slot* s = old_.at(i); s && s->state == kUsed) insertNew(cur_, s->key, s->value);
      ++migrated_;
      // A page wholly passed goes back now; the start's page is passed last, when going round ends.
      if ((i & (kPage - 1)) == kPage - 1 && (i >> kPageBits) != (migrateFrom_ >> kPageBits))
        old_.pages[i >> kPageBits].reset();
    }
    if (migrated_ == capacity) {
      old_ = Table{};
      migrating_ = false;
    }
  }

  void grow() {
    if (migrating_) migrateSome(old_.capacity());  // not reached at the pace above; kept sound
    const std::size_t capacity = cur_.capacity() == 0 ? 16 : cur_.capacity() * 2;
    Table next = Table::sized(capacity);
    if (cur_.capacity() < kMigrateAbove) {
      for (std::size_t i = 0; i < cur_.capacity(); ++i)
        if (const Slot* s = cur_.at(i); s && s->state == kUsed) insertNew(next, s->key, s->value);
      cur_ = std::move(next);
      return;
    }
    old_ = std::exchange(cur_, std::move(next));
    // At most half full, so an empty slot comes soon.
    std::size_t from = 0;
    while (const Slot* s = old_.at(from)) {
      if (s->state == kEmpty) break;
      from = (from + 1) & old_.mask;
    }
    migrateFrom_ = from;
    migrated_ = 0;
    migrating_ = true;
  }

  Table cur_;
  Table old_;
  bool migrating_ = false;
  std::size_t migrateFrom_ = 0;
  std::size_t migrated_ = 0;  // slots of the old table looked at so far, going round from migrateFrom_
  std::size_t size_ = 0;      // in both tables
};

}  // namespace eng
