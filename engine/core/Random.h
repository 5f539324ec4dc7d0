#pragma once
#include <cstdint>
#include <random>

namespace eng {

// The one random generator of the game, seeded once per run so that a run can be replayed.
// The distributions are our own so that results do not depend on the standard library's.
class Random {
 public:
  explicit Random(std::uint64_t seed = 1) : engine_(seed) {}
  void reseed(std::uint64_t seed) { engine_.seed(seed); }

  // Uniform integer in [lo, hi); lo when the range is empty.
  int range(int lo, int hi) {
    if (hi <= lo) return lo;
    const std::uint64_t span = std::uint64_t(std::int64_t(hi) - lo);
    return int(std::int64_t(lo) + std::int64_t(next64() % span));
  }
  // Uniform float in [lo, hi].
  float range(float lo, float hi) {
    const double unit = double(next64() >> 11) / double((std::uint64_t(1) << 53) - 1);
    return float(lo + (double(hi) - lo) * unit);
  }
  float value() { return range(0.0f, 1.0f); }

 private:
  std::uint64_t next64() { return engine_(); }
  std::mt19937_64 engine_;
};

}  // namespace eng
