#include "engine/core/FlatMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>

namespace eng {
namespace {

struct Mix {
  std::size_t operator()(std::uint64_t k) const { return std::size_t((k ^ (k >> 29)) * 0xbf58476d1ce4e5b9ull); }
};
// Every key lands on one of three homes, the first just short of the table's end, so runs are
// long, wrap round the end and cross the table's pages.
struct Clump {
  std::size_t operator()(std::uint64_t k) const { return std::size_t(k % 3) * 4093 - 3000; }
};

// Inserts, finds and erases against a reference while the map grows through sizes where its
// entries move across to the doubled table a few at a time, lookups and erasures landing on both.
template <class Hash>
void matchReference(std::uint64_t keySpace, int steps) {
  FlatMap<std::uint64_t, std::uint32_t, Hash> map;
  std::unordered_map<std::uint64_t, std::uint32_t> want;
  std::mt19937_64 rng(99);
  for (int step = 0; step < steps; ++step) {
    const std::uint64_t key = rng() % keySpace;
    switch (rng() % 8) {
      case 0:
      case 1: {
        const bool erased = want.erase(key) == 1;
        ASSERT_EQ(map.erase(key), erased) << "step " << step;
        break;
      }
      case 2: {
        const auto it = want.find(key);
        const std::uint32_t* got = map.find(key);
        ASSERT_EQ(got != nullptr, it != want.end()) << "step " << step;
        if (got) {
          ASSERT_EQ(*got, it->second) << "step " << step;
        }
        break;
      }
      default: {
        const auto [it, fresh] = want.try_emplace(key, std::uint32_t(step));
        const auto [got, put] = map.tryEmplace(key, std::uint32_t(step));
        ASSERT_EQ(put, fresh) << "step " << step;
        ASSERT_EQ(*got, it->second) << "step " << step;
        ++*got;
        ++it->second;
      }
    }
    ASSERT_EQ(map.size(), want.size()) << "step " << step;
  }
  for (const auto& [key, value] : want) {
    const std::uint32_t* got = map.find(key);
    ASSERT_TRUE(got) << key;
    EXPECT_EQ(*got, value);
  }
  map.clear();
  EXPECT_EQ(map.size(), 0u);
  EXPECT_FALSE(map.contains(want.begin()->first));
}

TEST(FlatMap, MatchesReferenceWhileGrowingInSteps) { matchReference<Mix>(400000, 600000); }

TEST(FlatMap, MatchesReferenceWithLongRunsAcrossPages) { matchReference<Clump>(12000, 60000); }

}  // namespace
}  // namespace eng
