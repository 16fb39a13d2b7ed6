#pragma once
// The soak's one source of chance: xoshiro256** seeded through splitmix64,
// with our own mapping onto ranges. The standard distributions are left out
// on purpose: their output may differ between library versions, and a seed
// must replay the same stream of events everywhere.

#include <cstdint>
#include <initializer_list>

class TSoakRandom {
 public:
  explicit TSoakRandom(std::uint64_t Seed) {
    std::uint64_t x = Seed;
    for (std::uint64_t& w : FState) w = SplitMix(x);
  }

  std::uint64_t Next() {
    const std::uint64_t result = Rotl(FState[1] * 5, 7) * 9;
    const std::uint64_t t = FState[1] << 17;
    FState[2] ^= FState[0];
    FState[3] ^= FState[1];
    FState[1] ^= FState[2];
    FState[0] ^= FState[3];
    FState[2] ^= t;
    FState[3] = Rotl(FState[3], 45);
    return result;
  }

  // A whole number in [0, N) for N > 0, every value equally likely: draws
  // that fall in the short last stretch of the 64-bit range are drawn again.
  std::uint64_t Below(std::uint64_t N) {
    if (N <= 1) return 0;
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % N;
    std::uint64_t v;
    do {
      v = Next();
    } while (v >= limit);
    return v % N;
  }

  // A whole number in [Lo, Hi]; Lo when the range is empty.
  int Between(int Lo, int Hi) {
    if (Hi <= Lo) return Lo;
    return Lo + static_cast<int>(Below(static_cast<std::uint64_t>(static_cast<std::int64_t>(Hi) - Lo) + 1));
  }

  // True PerThousand times in a thousand.
  bool Chance(unsigned PerThousand) { return Below(1000) < PerThousand; }

  // An index into Weights, each chosen in proportion to its weight; -1 when
  // every weight is zero.
  int Weighted(const int* Weights, int Count) {
    std::uint64_t total = 0;
    for (int i = 0; i < Count; ++i) total += Weights[i] > 0 ? static_cast<std::uint64_t>(Weights[i]) : 0;
    if (total == 0) return -1;
    std::uint64_t r = Below(total);
    for (int i = 0; i < Count; ++i) {
      const std::uint64_t w = Weights[i] > 0 ? static_cast<std::uint64_t>(Weights[i]) : 0;
      if (r < w) return i;
      r -= w;
    }
    return Count - 1;
  }
  int Weighted(std::initializer_list<int> Weights) {
    return Weighted(Weights.begin(), static_cast<int>(Weights.size()));
  }

 private:
  static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  static std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint64_t FState[4];
};
