// The pools behind Component's operator new: one per size rounded up to 16 bytes, each handing out
// slots from large blocks in order and taking freed slots back for the next component of that size.
// The runtime is single-threaded. Blocks are kept for the life of the process (components may be
// freed during static destruction). Under the address sanitizer the heap is used as it is, so a
// use after destruction is still caught.
#include <cstddef>
#include <new>
#include <vector>

#include "engine/core/Component.h"

#if defined(__SANITIZE_ADDRESS__)
#define CITYGAME_COMPONENT_POOLS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CITYGAME_COMPONENT_POOLS 0
#endif
#endif
#ifndef CITYGAME_COMPONENT_POOLS
#define CITYGAME_COMPONENT_POOLS 1
#endif

namespace eng {

#if CITYGAME_COMPONENT_POOLS
namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kLargest = 1024;         // larger components come from the heap
constexpr std::size_t kBlockBytes = 64 * 1024;

struct FreeSlot {
  FreeSlot* next;
};

struct Pool {
  FreeSlot* free = nullptr;
  char* next = nullptr;
  char* end = nullptr;
};

Pool* pools() {
  static Pool* p = new Pool[kLargest / kGrain + 1];  // never freed: see above
  return p;
}

}  // namespace

void* Component::operator new(std::size_t size) {
  if (size > kLargest) return ::operator new(size);
  const std::size_t slot = (size + kGrain - 1) / kGrain * kGrain;
  Pool& pool = pools()[slot / kGrain];
  if (FreeSlot* f = pool.free) {
    pool.free = f->next;
    return f;
  }
  if (pool.next == pool.end) {
    const std::size_t slots = kBlockBytes / slot;
    pool.next = static_cast<char*>(::operator new(slots * slot));
    pool.end = pool.next + slots * slot;
  }
  void* p = pool.next;
  pool.next += slot;
  return p;
}

void Component::operator delete(void* p, std::size_t size) noexcept {
  if (!p) return;
  if (size > kLargest) {
    ::operator delete(p);
    return;
  }
  const std::size_t slot = (size + kGrain - 1) / kGrain * kGrain;
  Pool& pool = pools()[slot / kGrain];
  pool.free = new (p) FreeSlot{pool.free};
}

#else

void* Component::operator new(std::size_t size) { return ::operator new(size); }
void Component::operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }

#endif

}  // namespace eng
