#pragma once
// A growable array that never moves what it holds: entries sit in fixed pages, so growing by one
// page costs one small allocation, where a vector of a million timers would copy them all in one
// go (milliseconds, inside whichever frame happened to push the entry that overflowed it).
// Pages stay allocated when entries are popped, so a queue that shrinks and grows again allocates
// nothing.
#include <cstddef>
#include <memory>
#include <vector>

namespace eng {

template <class T, unsigned kPageBits = 9>
class PagedArray {
 public:
  static constexpr std::size_t kPage = std::size_t(1) << kPageBits;

  T& operator[](std::size_t i) { return pages_[i >> kPageBits][i & (kPage - 1)]; }
  const T& operator[](std::size_t i) const { return pages_[i >> kPageBits][i & (kPage - 1)]; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& front() { return (*this)[0]; }
  const T& front() const { return (*this)[0]; }
  T& back() { return (*this)[size_ - 1]; }

  void push_back(const T& v) {
    if (size_ == pages_.size() * kPage) pages_.push_back(std::make_unique<T[]>(kPage));
    (*this)[size_++] = v;
  }
  void pop_back() { --size_; }
  void clear() {  // also hands the pages back
    pages_.clear();
    size_ = 0;
  }

  template <class F>
  void forEach(F&& f) const {
    for (std::size_t i = 0; i < size_; ++i) f((*this)[i]);
  }

 private:
  std::vector<std::unique_ptr<T[]>> pages_;
  std::size_t size_ = 0;
};

}  // namespace eng
