#pragma once
// Test signals for the carrier and pulse searches: complex white noise of a
// given power, tones, gates and band-limited noise, and the dBm of a power.
// Power follows the program's convention: sample x stands for |x|^2 * 0.01 W.

#include "dsp/CKFFT.h"
#include "signal/CKComplex.h"

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace searchtest {

using Samples = std::vector<CKComplex>;

// dBm of a mean |x|^2.
inline double DbmOfMeanSquare(double meanSquare)
{
    return 10.0 * std::log10(meanSquare * 0.01) + 30.0;
}

// The amplitude whose tone has the given power in dBm.
inline double AmplitudeForDbm(double dbm)
{
    return std::pow(10.0, (dbm - 10.0) / 20.0);
}

inline double MeanSquare(const Samples& x)
{
    double s = 0.0;
    for (const CKComplex& z : x)
        s += static_cast<double>(z.re) * z.re + static_cast<double>(z.im) * z.im;
    return x.empty() ? 0.0 : s / static_cast<double>(x.size());
}

// Complex Gaussian noise with E|x|^2 = meanSquare.
inline Samples Noise(int n, double meanSquare, unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> g(0.0, std::sqrt(meanSquare / 2.0));
    Samples x(static_cast<size_t>(n));
    for (CKComplex& z : x)
        z = CKComplex(static_cast<float>(g(gen)), static_cast<float>(g(gen)));
    return x;
}

// Adds a tone a e^(j 2 pi f n / fs) over samples [from, to).
inline void AddTone(Samples& x, double a, double f, double fs, int from = 0, int to = -1)
{
    if (to < 0)
        to = static_cast<int>(x.size());
    for (int n = from; n < to; ++n) {
        const std::complex<double> z = std::polar(a, 2.0 * M_PI * f * n / fs);
        x[static_cast<size_t>(n)].re += static_cast<float>(z.real());
        x[static_cast<size_t>(n)].im += static_cast<float>(z.imag());
    }
}

inline Samples Scaled(const Samples& x, float a)
{
    Samples y(x);
    for (CKComplex& z : y) {
        z.re *= a;
        z.im *= a;
    }
    return y;
}

// White noise of n = 2^k samples kept only between the frequencies f1 and f2
// (brick-wall in the frequency domain), so its spectrum is flat over that band.
inline Samples BandNoise(int n, double fs, double f1, double f2, unsigned seed)
{
    Samples x = Noise(n, 1.0, seed);
    CKFFT fft;
    fft.ComputeInPlace(x.data(), n, FFTDirection::Forward);
    for (int k = 0; k < n; ++k) {
        const double f = (k <= n / 2 ? k : k - n) * fs / n;
        if (f < f1 || f > f2)
            x[static_cast<size_t>(k)] = CKComplex(0.0f, 0.0f);
    }
    fft.ComputeInPlace(x.data(), n, FFTDirection::Inverse);
    return x;
}

} // namespace searchtest
