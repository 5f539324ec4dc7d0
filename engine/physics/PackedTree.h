#pragma once
// Private to engine/physics: a bounding-volume tree built once over entries that stay where they
// are, laid out depth first in one array so that a walk reads memory in order (a tree of separately
// allocated nodes misses the cache at every step once the world outgrows it). Entries that move or
// arrive later go elsewhere until the tree is built again; an entry can be taken out in place.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/physics/PhysicsInternal.h"

namespace eng::physics_detail {

class PackedTree {
 public:
  struct Entry {
    btDbvtVolume bounds;
    void* data;
  };

  // Replaces the tree; `entries` is reordered. Each entry's slot is told by visitSlots.
  void build(std::vector<Entry>& entries) {
    nodes_.clear();
    data_.clear();
    live_ = 0;
    if (entries.empty()) return;
    nodes_.reserve(entries.size() * 2);
    data_.reserve(entries.size());
    split(entries, 0, entries.size());
    live_ = data_.size();
  }

  // f(data, slot) for every slot, taken out ones (null data) too.
  template <class F>
  void visitSlots(F&& f) const {
    for (std::size_t i = 0; i < data_.size(); ++i) f(data_[i], std::int32_t(i));
  }
  void remove(std::int32_t slot) {
    if (data_[std::size_t(slot)]) --live_;
    data_[std::size_t(slot)] = nullptr;
  }
  std::size_t live() const { return live_; }
  std::size_t slots() const { return data_.size(); }

  // Calls leaf(data) for every live entry whose node passes `test(volume)`, and every node on the way.
  template <class Test, class Leaf>
  void walk(Test&& test, Leaf&& leaf) const {
    const std::size_t n = nodes_.size();
    std::size_t i = 0;
    while (i < n) {
      const Node& node = nodes_[i];
      if (!test(node.bounds)) {
        i = node.next;
        continue;
      }
      if (node.slot >= 0)
        if (void* d = data_[std::size_t(node.slot)]) leaf(d);
      ++i;
    }
  }

 private:
  struct Node {
    btDbvtVolume bounds;
    std::uint32_t next;  // the node after this one's subtree
    std::int32_t slot;   // an entry's slot, or -1 inside the tree
  };

  void split(std::vector<Entry>& e, std::size_t begin, std::size_t end) {
    const std::size_t at = nodes_.size();
    nodes_.push_back({e[begin].bounds, 0, -1});
    if (end - begin == 1) {
      nodes_[at].slot = std::int32_t(data_.size());
      data_.push_back(e[begin].data);
      nodes_[at].next = std::uint32_t(nodes_.size());
      return;
    }
    btVector3 lo = e[begin].bounds.Center(), hi = lo;
    btDbvtVolume all = e[begin].bounds;
    for (std::size_t i = begin + 1; i < end; ++i) {
      Merge(all, e[i].bounds, all);
      lo.setMin(e[i].bounds.Center());
      hi.setMax(e[i].bounds.Center());
    }
    nodes_[at].bounds = all;
    const btVector3 extent = hi - lo;
    const int axis = extent.x() >= extent.y() ? (extent.x() >= extent.z() ? 0 : 2) : (extent.y() >= extent.z() ? 1 : 2);
    const std::size_t mid = begin + (end - begin) / 2;
    const auto it = [&e](std::size_t i) { return e.begin() + std::ptrdiff_t(i); };
    std::nth_element(it(begin), it(mid), it(end), [axis](const Entry& a, const Entry& b) {
      return a.bounds.Center()[axis] < b.bounds.Center()[axis];
    });
    split(e, begin, mid);
    split(e, mid, end);
    nodes_[at].next = std::uint32_t(nodes_.size());
  }

  std::vector<Node> nodes_;
  std::vector<void*> data_;
  std::size_t live_ = 0;
};

}  // namespace eng::physics_detail
