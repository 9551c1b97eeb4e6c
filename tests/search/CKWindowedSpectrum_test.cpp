// The windowed spectrum of the carrier search and the noise floor: the
// padding is never written, and a window that fills at most a quarter of the
// transform takes the forward driver that skips the butterflies of zero
// inputs; its powers and magnitudes must be those of the full transform of
// the padded block to the bit, block after block.

#include "dsp/CKDSPWindow.h"
#include "dsp/CKFFT.h"
#include "search/CKWindowedSpectrum.h"
#include "vector/vlCore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<CKComplex> Noise(int n, unsigned seed)
{
    std::vector<CKComplex> x(static_cast<std::size_t>(n));
    unsigned s = seed;
    for (CKComplex& z : x) {
        s = s * 1103515245u + 12345u;
        z.re = static_cast<float>((s >> 8) & 0xFFFF) / 65536.0f - 0.5f;
        s = s * 1103515245u + 12345u;
        z.im = static_cast<float>((s >> 8) & 0xFFFF) / 65536.0f - 0.5f;
    }
    // Exact zeros of both signs, as a recording of silence has them.
    for (std::size_t k = 0; k < x.size(); k += 9)
        x[k].re = (k / 9) % 2 ? -0.0f : 0.0f;
    return x;
}

std::vector<float> Powers(const CKWindowedSpectrum& s)
{
    std::vector<float> p(static_cast<std::size_t>(s.fftSize));
    CKWindowedSpectrum::PowerAscending(s.Bins(), s.fftSize, p.data());
    return p;
}

std::vector<float> Magnitudes(const CKWindowedSpectrum& s)
{
    std::vector<float> m(static_cast<std::size_t>(s.fftSize));
    CKWindowedSpectrum::LogMagdBmAscending(s.Bins(), s.fftSize, m.data(), -200.0f);
    return m;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Window lengths against transform sizes: the carrier search's (at most a
// third, here a sixth and a quarter), one point, and windows above a quarter
// (the full transform every time).
TEST(CKWindowedSpectrum, RepeatedBlocksGiveTheFirstBlocksPowersToTheBit)
{
    struct Case {
        int length, fftSize;
    };
    const Case cases[] = {{346, 2048}, {512, 2048}, {1, 64}, {8, 32}, {170, 1024}, {4096, 16384},
                          {16384, 65536}, {513, 2048}, {700, 2048}, {32768, 131072}};
    const std::vector<CKComplex> x = Noise(131072, 5);
    // Every level this processor has (the program runs the highest; a test
    // process starts at the generic level).
    vlCpuVariant host = VL_CPU_GENERIC;
    vlSelectCpuVariantFrom(vlHostCpuidSource(), &host);
    const int saved = vlActiveCpuVariant;
    for (int level = 0; level <= static_cast<int>(host); ++level) {
        vlActiveCpuVariant = level;
        for (const Case& c : cases) {
            for (int shape : {WindowShape::Gaussian346, WindowShape::Rectangular}) {
                CKWindowedSpectrum s;
                s.Setup(c.length, shape, c.fftSize);
                s.Transform(x.data());
                const std::vector<float> power = Powers(s), mag = Magnitudes(s);
                // Another block in between, so that the work array holds other values.
                s.Transform(x.data() + 7);
                EXPECT_FALSE(SameBits(Powers(s), power)) << c.length;
                s.Transform(x.data());
                EXPECT_TRUE(SameBits(Powers(s), power))
                    << c.length << " of " << c.fftSize << ", shape " << shape << ", level " << level;
                EXPECT_TRUE(SameBits(Magnitudes(s), mag)) << c.length << " of " << c.fftSize;
                // A fresh object's first transform is the full one again.
                CKWindowedSpectrum fresh;
                fresh.Setup(c.length, shape, c.fftSize);
                fresh.Transform(x.data());
                EXPECT_TRUE(SameBits(Powers(fresh), power)) << c.length;
            }
        }
    }
    vlActiveCpuVariant = saved;
}

// The powers and magnitudes of the block against those of the forward
// transform of the same windowed block written out with its zeros (the
// window's values times 1/length, as the spectrum scales them), for window
// lengths around the points where the zero inputs of the first two stages
// change (a sixteenth, an eighth, three sixteenths and a quarter of the
// transform), the carrier search's own (the window padded to the power of
// two at or above 3 windows), one point and windows above a quarter.
TEST(CKWindowedSpectrum, PowersAreThoseOfTheFullTransformOfThePaddedBlock)
{
    struct Case {
        int length, fftSize;
    };
    const Case cases[] = {{184, 1024}, {63, 1024}, {64, 1024}, {65, 1024}, {127, 1024}, {128, 1024},
                          {129, 1024}, {191, 1024}, {192, 1024}, {193, 1024}, {255, 1024}, {256, 1024},
                          {257, 1024}, {736, 4096}, {55, 256}, {1, 32}, {5, 16}, {300, 512}, {1024, 1024}};
    const std::vector<CKComplex> x = Noise(8192, 11);
    vlCpuVariant host = VL_CPU_GENERIC;
    vlSelectCpuVariantFrom(vlHostCpuidSource(), &host);
    const int saved = vlActiveCpuVariant;
    for (int level = 0; level <= static_cast<int>(host); ++level) {
        vlActiveCpuVariant = level;
        for (const Case& c : cases) {
            CKDSPWindow w;
            w.SetShape(WindowShape::Gaussian346);
            w.SetNumPoints(c.length);
            w.Make();
            CKWindowedSpectrum s;
            s.Setup(c.length, WindowShape::Gaussian346, c.fftSize);
            CKFFT fft;
            for (int start : {0, 13, 2000}) {
                std::vector<CKComplex> padded(static_cast<std::size_t>(c.fftSize), CKComplex(0.0f, 0.0f));
                const float scale = static_cast<float>(1.0 / c.length);
                for (int k = 0; k < c.length; ++k) {
                    const float v = w.values[k] * scale;
                    padded[static_cast<std::size_t>(k)].re = x[static_cast<std::size_t>(start + k)].re * v;
                    padded[static_cast<std::size_t>(k)].im = x[static_cast<std::size_t>(start + k)].im * v;
                }
                fft.ComputeInPlace(padded.data(), c.fftSize, FFTDirection::Forward);
                std::vector<float> power(static_cast<std::size_t>(c.fftSize)), mag(power.size());
                CKWindowedSpectrum::PowerAscending(padded.data(), c.fftSize, power.data());
                CKWindowedSpectrum::LogMagdBmAscending(padded.data(), c.fftSize, mag.data(), -200.0f);
                s.Transform(x.data() + start);
                EXPECT_TRUE(SameBits(Powers(s), power))
                    << c.length << " of " << c.fftSize << " from " << start << ", level " << level;
                EXPECT_TRUE(SameBits(Magnitudes(s), mag)) << c.length << " of " << c.fftSize << ", level " << level;
            }
        }
    }
    vlActiveCpuVariant = saved;
}

} // namespace
