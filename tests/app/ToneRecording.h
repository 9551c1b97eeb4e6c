#pragma once
// The short recording the window tests open after a longer one: a tone at
// 50 kHz, 15,625 samples at 781.25 kHz (a rate of the tiq format's table),
// 19.99872 ms from the first sample to the last, centred on 433.92 MHz.
#include "recording/CKTIQFile.h"

#include <cmath>
#include <string>
#include <vector>

namespace lvtest {

constexpr double kToneRate = 781250.0;
constexpr int kToneSamples = 15625;

inline void WriteToneTiq(const std::string& path)
{
    std::vector<CKComplex> tone(kToneSamples);
    for (int k = 0; k < kToneSamples; ++k) {
        const double phase = 2 * M_PI * 50000.0 * k / kToneRate;
        tone[k] = {static_cast<float>(0.25 * std::cos(phase)), static_cast<float>(0.25 * std::sin(phase))};
    }
    CKTIQFile tiq;
    tiq.Set(kToneSamples, tone.data(), kToneRate, 0.0);
    tiq.scaling = 1e-6f;
    tiq.centerFreq = 433.92e6;
    tiq.WriteToFile(path.c_str());
}

} // namespace lvtest
