#pragma once
// The components a media facility advances each frame, in the order they were switched on. Entries
// are weak, so a component destroyed in the middle of a pass is simply skipped.
#include <algorithm>
#include <vector>

#include "engine/core/Ref.h"

namespace eng {

template <class T>
class ComponentList {
 public:
  void add(T& c) {
    if (!contains(c)) items_.push_back(Ref<T>(&c));
  }
  void remove(T& c) {
    const Handle h = c.handle();
    std::erase_if(items_, [h](const Ref<T>& r) { return r.handle() == h; });
  }
  bool contains(const T& c) const {
    const Handle h = c.handle();
    return std::any_of(items_.begin(), items_.end(), [h](const Ref<T>& r) { return r.handle() == h; });
  }
  // A copy: the pass may switch components on or off.
  std::vector<Ref<T>> snapshot() const { return items_; }
  // The same into `out`, whose storage a caller keeps from frame to frame.
  void snapshotInto(std::vector<Ref<T>>& out) const { out.assign(items_.begin(), items_.end()); }
  std::size_t size() const { return items_.size(); }

 private:
  std::vector<Ref<T>> items_;
};

}  // namespace eng
