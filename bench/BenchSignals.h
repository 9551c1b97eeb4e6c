#pragma once
// Test signals shared by the signal-processing benchmarks.

#include "signal/CKComplex.h"

#include <cstddef>
#include <random>
#include <vector>

namespace benchsignals {

// Uniform complex noise in the unit square, reproducible.
inline std::vector<CKComplex> Noise(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<CKComplex> v(n);
    for (auto& z : v) {
        z.re = d(rng);
        z.im = d(rng);
    }
    return v;
}

} // namespace benchsignals
