// The forward driver for zero-padded inputs (the windowed blocks of the
// spectrum searches): only the first `live` points are read, the rest count
// as +0, and its result must be the full forward transform's of the padded
// input, value for value and bit for bit, except that a value that is exactly
// zero may carry the other sign.

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "FftTestSupport.h"
#include "vector/VectorTestSupport.h"

namespace ffttest {
namespace {

class FftFirstQuarter : public FftLevelTest {};

U32 Bits(F32 v) {
    U32 b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// A signal of `live` random points followed by +0, with a few exact zeros of
// both signs among the live points.
std::vector<CF32> ZeroPadded(size_t n, size_t live, unsigned seed) {
    std::vector<CF32> x = RandomSignal(n, seed);
    for (size_t k = live; k < n; ++k) x[k] = CF32{0.0f, 0.0f};
    for (size_t k = 0; k < live; k += 5) x[k].re = (k / 5) % 2 ? -0.0f : 0.0f;
    for (size_t k = 1; k < live; k += 7) x[k].im = -0.0f;
    return x;
}

// Floats that differ in more than the sign of a zero; also counts the floats
// that are not zero, so that a run of zeros cannot pass for agreement.
size_t Mismatches(const CF32* got, const CF32* want, size_t n, size_t* nonZero) {
    size_t bad = 0;
    for (size_t k = 0; k < n; ++k) {
        const F32 g[2] = {got[k].re, got[k].im}, w[2] = {want[k].re, want[k].im};
        for (int c = 0; c < 2; ++c) {
            if (w[c] != 0.0f) ++*nonZero;
            if (Bits(g[c]) != Bits(w[c]) && !(g[c] == 0.0f && w[c] == 0.0f)) ++bad;
        }
    }
    return bad;
}

// The live counts that change which inputs of the first two stages are zero:
// each 16-point group takes its points from p, p + N/16, p + N/8 and
// p + 3N/16 (p < N/16), so the boundaries N/16, N/8, 3N/16 and N/4 (the
// windowed spectrum's windows of g points padded to 3g and more sit between
// N/8 and 3N/16), one either side of each, a single point, none, and counts
// above N/4, which take the forward transform itself.
std::vector<size_t> LiveCounts(size_t n) {
    std::vector<size_t> counts = {0, 1, n / 2, n - 1, n};
    for (size_t edge : {n / 16, n / 8, 3 * n / 16, n / 4})
        for (size_t c : {edge - 1, edge, edge + 1})
            if (edge >= 1) counts.push_back(c);
    std::vector<size_t> valid;
    for (size_t c : counts)
        if (c <= n) valid.push_back(c);
    return valid;
}

TEST_P(FftFirstQuarter, EqualsTheForwardTransformButForZeroSigns) {
    const vlFftForwardFirstQuarter_CF32_Fn quarter = vlFftForwardFirstQuarter_CF32_Table[level()];
    const F32 nan = std::nanf("");
    for (int order = 0; order <= 18; ++order) {
        const size_t n = static_cast<size_t>(1) << order;
        for (size_t live : LiveCounts(n)) {
            for (int scaling : {VL_FFT_SCALE_NONE, VL_FFT_SCALE_FORWARD}) {
                Plan plan(level(), order, scaling);
                ASSERT_EQ(plan.status(), VL_OK);
                size_t bytes = 0;
                ASSERT_EQ(vlFftGetWorkBufferSize_CF32(plan.get(), &bytes), VL_OK);
                std::vector<U8> work(bytes + 1);
                const std::vector<CF32> padded = ZeroPadded(n, live, 40u + static_cast<unsigned>(order));
                std::vector<CF32> want(n);
                ASSERT_EQ(bodies().forward(padded.data(), want.data(), plan.get(), work.data()), VL_OK);
                // The padding is never read: NaN there would spread to every bin.
                std::vector<CF32> x = padded;
                for (size_t k = live; k < n; ++k) x[k] = CF32{nan, -nan};
                // In place, into another aligned array, into a misaligned one.
                std::vector<CF32> inPlace = x, out(n + 1);
                std::unique_ptr<CF32, decltype(&vlAlignedFree)> aligned(vlAlignedAlloc_CF32(n), &vlAlignedFree);
                ASSERT_NE(aligned.get(), nullptr);
                ASSERT_EQ(quarter(inPlace.data(), inPlace.data(), plan.get(), work.data(), live), VL_OK);
                for (size_t k = 0; k < n; ++k) aligned.get()[k] = CF32{nan, nan};
                ASSERT_EQ(quarter(x.data(), aligned.get(), plan.get(), nullptr, live), VL_OK);
                CF32* odd = reinterpret_cast<CF32*>(reinterpret_cast<U8*>(out.data()) + 4);
                for (size_t k = 0; k < n; ++k) odd[k] = CF32{nan, nan};
                ASSERT_EQ(quarter(x.data(), odd, plan.get(), work.data(), live), VL_OK);
                for (const CF32* got : {static_cast<const CF32*>(inPlace.data()), static_cast<const CF32*>(aligned.get()),
                                        static_cast<const CF32*>(odd)}) {
                    size_t nonZero = 0;
                    EXPECT_EQ(Mismatches(got, want.data(), n, &nonZero), 0u)
                        << "order " << order << ", " << live << " live points, scaling " << scaling;
                    if (live > 0) EXPECT_GT(nonZero, 0u) << "order " << order << ", " << live << " live points";
                }
                EXPECT_EQ(std::memcmp(x.data(), padded.data(), live * sizeof(CF32)), 0) << "source written";
            }
        }
    }
}

TEST_P(FftFirstQuarter, ChecksLikeTheForwardDriver) {
    const vlFftForwardFirstQuarter_CF32_Fn quarter = vlFftForwardFirstQuarter_CF32_Table[level()];
    Plan plan(level(), 10, VL_FFT_SCALE_INVERSE);
    ASSERT_EQ(plan.status(), VL_OK);
    std::vector<CF32> x = ZeroPadded(1024, 200, 3);
    const std::vector<CF32> before = x;
    EXPECT_EQ(quarter(x.data(), x.data(), nullptr, nullptr, 200), VL_ERR_NULL_POINTER);
    EXPECT_EQ(quarter(nullptr, x.data(), plan.get(), nullptr, 200), VL_ERR_NULL_POINTER);
    EXPECT_EQ(quarter(x.data(), nullptr, plan.get(), nullptr, 200), VL_ERR_NULL_POINTER);
    alignas(32) U8 fake[sizeof(vlFftPlan)];
    std::memcpy(fake, plan.get(), sizeof fake);
    reinterpret_cast<vlFftPlan*>(fake)->variant = (level() + 1) % VL_CPU_VARIANT_COUNT;
    EXPECT_EQ(quarter(x.data(), x.data(), reinterpret_cast<vlFftPlan*>(fake), nullptr, 200), VL_ERR_NOT_FFT_PLAN);
    // More live points than the transform has.
    EXPECT_EQ(quarter(x.data(), x.data(), plan.get(), nullptr, 1025), VL_ERR_BAD_LENGTH);
    std::vector<CF32> other(1024, CF32{1.0f, 2.0f});
    const std::vector<CF32> otherBefore = other;
    EXPECT_EQ(quarter(x.data(), other.data(), plan.get(), nullptr, static_cast<size_t>(-1)), VL_ERR_BAD_LENGTH);
    EXPECT_EQ(std::memcmp(other.data(), otherBefore.data(), other.size() * sizeof(CF32)), 0) << "written on error";
    EXPECT_EQ(std::memcmp(x.data(), before.data(), x.size() * sizeof(CF32)), 0) << "written on error";
}

FFT_INSTANTIATE_LEVELS(FftFirstQuarter);

}  // namespace
}  // namespace ffttest
