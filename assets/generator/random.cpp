/*
 * Hashes integer grid points to repeatable values, blends the four around a position, and sums
 * such layers at halving amplitude. No state is kept, so equal arguments give equal results.
 */
#include "random.h"

#include <cmath>

namespace {
uint32_t hash(int x, int y, uint32_t seed) {
    uint32_t h = seed * 374761393u + static_cast<uint32_t>(x) * 668265263u +
                 static_cast<uint32_t>(y) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

double lattice(int x, int y, uint32_t seed) {
    return hash(x, y, seed) / 4294967295.0;
}

double smooth(double t) {
    return t * t * (3 - 2 * t);
}
} // namespace

double value_noise(double x, double y, uint32_t seed) {
    // Rounding down rather than toward zero keeps the fraction in [0, 1) for negatives: x = -0.25
    // gives cell -1 and fraction 0.75.
    int ix = static_cast<int>(std::floor(x));
    int iy = static_cast<int>(std::floor(y));
    double fx = smooth(x - ix), fy = smooth(y - iy);
    double a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
    double c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

double fractal_noise(double x, double y, int octaves, uint32_t seed) {
    double sum = 0, amplitude = 0.5, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * value_noise(x, y, seed + i * 7919u);
        total += amplitude;
        x *= 2.03;
        y *= 2.03;
        amplitude *= 0.5;
    }
    // Two octaves total 0.75, so dividing restores the range; octaves must be at least 1.
    return sum / total;
}
