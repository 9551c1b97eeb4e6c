#pragma once
// A long recording for the carrier search, cut into blocks the way the search
// session cuts it: 4 MS/s of weak noise with carriers that come and go, made
// once as a loop of 2^23 samples (about 2.1 s) and read round and round, so
// that a minute of recording costs no more memory than the loop.
//
// On the loop (frequencies are whole numbers of cycles per loop, so it joins
// without a step):
//   - a steady tone at -1.5 MHz;
//   - a tone at -0.9 MHz on for the first 60 % of every quarter of the loop;
//   - a tone at +0.2 MHz in bursts: on for 30 % of every 1/32 of the loop;
//   - a narrow band of noise (a random walk of phase) at +1.1 MHz, on for
//     the first half of the loop;
//   - a weak tone at +0.6 MHz whose amplitude swings slowly across the
//     default threshold, so it starts and ends again and again;
//   - a chirp sweeping -1.9 to -1.6 MHz sixteen times a loop.

#include "signal/CKComplex.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace benchsignals {

class CarrierStream {
public:
    static constexpr double kRate = 4e6;
    static constexpr int kLoop = 1 << 23;

    CarrierStream() : loop_(static_cast<std::size_t>(kLoop))
    {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> noise(-1e-3f, 1e-3f);
        std::normal_distribution<double> step(0.0, 0.02);
        const double n = kLoop;
        // Cycles per loop nearest to f, so that every tone joins itself.
        const auto cycles = [&](double f) { return std::round(f / kRate * n); };
        const double c1 = cycles(-1.5e6), c2 = cycles(-0.9e6), c3 = cycles(0.2e6), c4 = cycles(1.1e6),
                     c5 = cycles(0.6e6);
        const double chirpLow = -1.9e6, chirpSpan = 0.3e6;
        const int sweep = kLoop / 16;
        double walk = 0.0;
        double chirpPhase = 0.0;
        for (int i = 0; i < kLoop; ++i) {
            const double u = i / n; // position in the loop, 0..1
            std::complex<double> z(noise(rng), noise(rng));
            const auto tone = [&](double c, double a) { return std::polar(a, 2.0 * M_PI * std::fmod(c * u, 1.0)); };
            z += tone(c1, 0.05);
            if (std::fmod(u * 4.0, 1.0) < 0.6)
                z += tone(c2, 0.03);
            if (std::fmod(u * 32.0, 1.0) < 0.3)
                z += tone(c3, 0.02);
            walk += step(rng);
            if (u < 0.5)
                z += std::polar(0.02, 2.0 * M_PI * std::fmod(c4 * u, 1.0) + walk);
            z += tone(c5, 0.004 * (1.0 + 0.8 * std::sin(2.0 * M_PI * 8.0 * u)));
            const double f = chirpLow + chirpSpan * static_cast<double>(i % sweep) / sweep;
            chirpPhase = std::fmod(chirpPhase + 2.0 * M_PI * f / kRate, 2.0 * M_PI);
            z += std::polar(0.01, chirpPhase);
            loop_[static_cast<std::size_t>(i)] = CKComplex(static_cast<float>(z.real()), static_cast<float>(z.imag()));
        }
    }

    // Samples first .. first + count of the endless recording into `out`.
    void Read(int64_t first, int count, CKComplex* out) const
    {
        int64_t at = first % kLoop;
        while (count > 0) {
            const int piece = static_cast<int>(std::min<int64_t>(count, kLoop - at));
            std::memcpy(static_cast<void*>(out), loop_.data() + at, sizeof(CKComplex) * static_cast<std::size_t>(piece));
            out += piece;
            count -= piece;
            at = 0;
        }
    }

    // The blocks of `total` samples as the search session reads them for a
    // search with these counts: reads of `read` points, each starting
    // `overlap` points before the first point not read yet, while the next
    // read still gives at least `minimum` points. `each`(first, count) for
    // every block, in order.
    template <typename Each>
    static void Blocks(int64_t total, int overlap, int minimum, int read, Each&& each)
    {
        int64_t current = 0;
        while (current < total) {
            const int64_t start = std::max<int64_t>(current - overlap, 0);
            if (total - start < minimum)
                break;
            const int64_t count = std::min<int64_t>(read, total - start);
            each(start, static_cast<int>(count));
            current = start + count;
        }
    }

private:
    std::vector<CKComplex> loop_;
};

} // namespace benchsignals
