#pragma once

#include <cstdint>

// A deterministic generator: the same seed gives the same pictures and sounds on every build.
class Rng {
  public:
    explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t next() {
        // xorshift64*, high half.
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return static_cast<uint32_t>((state_ * 0x2545F4914F6CDD1Dull) >> 32);
    }
    // Uniform in [0, 1).
    double uniform() { return next() / 4294967296.0; }
    // Uniform in [lo, hi).
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Whole number in [0, n).
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }

  private:
    uint64_t state_;
};

// Smooth value noise in [0, 1] and its fractal sum, keyed by a seed.
double value_noise(double x, double y, uint32_t seed);
double fractal_noise(double x, double y, int octaves, uint32_t seed);
