#pragma once
// Recordings for the view spectrogram tests: a burst of two tones in
// silence, and its expected place in a picture.

#include "signal/CKCArray.h"

#include <cmath>
#include <memory>
#include <vector>

namespace lvtest {

// 0.2 s at 100 kHz: silence, then from 0.05 s to 0.15 s two tones of
// amplitude 0.5 at -20 kHz and +16 kHz, then silence.
struct TwoToneBurst {
    static constexpr double kRate = 1e5;
    static constexpr int kN = 20000;
    static constexpr int kBurstFirst = 5000, kBurstEnd = 15000;
    static constexpr double kToneA = -20000.0, kToneB = 16000.0;
    // With a span of 80 kHz on 201 points (400 Hz apart from -40 kHz) the
    // tones fall on columns 50 and 140.
    static constexpr double kSpan = 80000.0;
    static constexpr int kFreqPoints = 201, kColumnA = 50, kColumnB = 140;
    // 101 rows over 0.19 s: (int)(19000 / 100) + 1 = 191 samples apart; with
    // the automatic RBW of 1 kHz the window is (int)(2.281 / 1000 x 1e5 +
    // 0.5) = 228 samples, made odd: 229. Rows 27..77 lie wholly inside the
    // burst, rows up to 24 and from 79 wholly outside it.
    static constexpr int kTimePoints = 101, kStep = 191, kWindow = 229;
    static constexpr double kRange = 0.19;
    static constexpr int kFirstInside = 27, kLastInside = 77, kLastBefore = 24, kFirstAfter = 79;

    std::vector<CKComplex> samples;

    TwoToneBurst()
    {
        samples.assign(kN, CKComplex());
        for (int n = kBurstFirst; n < kBurstEnd; ++n) {
            const double t = n / kRate;
            const double a = 2 * M_PI * kToneA * t, b = 2 * M_PI * kToneB * t;
            samples[n] = CKComplex(static_cast<float>(0.5 * (std::cos(a) + std::cos(b))),
                                   static_cast<float>(0.5 * (std::sin(a) + std::sin(b))));
        }
    }
    std::unique_ptr<CKCArrayTD> Array() const
    {
        auto a = std::make_unique<CKCArrayTD>(kN, samples.data(), kRate, 0.0);
        a->freqOrigin = 433.92e6;
        a->timeOrigin.Set(5, 3, 2011, 9, 4, 7.25);
        return a;
    }
};

} // namespace lvtest
