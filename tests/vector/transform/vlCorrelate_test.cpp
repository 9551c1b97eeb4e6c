// Cross- and auto-correlation at every level against direct sums in double
// precision; which route a call takes is seen from whether it allocates (the
// direct sums never do, the transforms fail at once under a failing allocator).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FftTestSupport.h"
#include "vector/VectorTestSupport.h"
#include "vector/transform/vlCorrelate.h"

namespace {

using cd = std::complex<double>;
using ffttest::FailingAllocator;
using ffttest::RandomSignal;

// r[lag] = sum over k of conj(a[k]) * b[k + lag], for lag = lowLag + i.
std::vector<cd> CrossOracle(const std::vector<CF32>& a, const std::vector<CF32>& b, long long lowLag,
                            int count) {
    // Held as 64-bit values so that the differences and the lag arithmetic below cannot overflow,
    // whatever lowLag is.
    const long long len1 = static_cast<long long>(a.size()), len2 = static_cast<long long>(b.size());
    std::vector<cd> r(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const long long lag = lowLag + i;
        double re = 0, im = 0;
        // The bounds keep both indices inside their arrays: k >= -lag makes k + lag >= 0, and k <
        // len2 - lag keeps it below len2. With lengths 5 and 7, lag -2 runs k over 2..4 and lag 6
        // leaves k = 0 alone; lag 7 gives an empty range, so the sum stays 0.
        for (long long k = std::max(0LL, -lag); k < std::min(len1, len2 - lag); ++k) {
            const CF32 x = a[static_cast<size_t>(k)], y = b[static_cast<size_t>(k + lag)];
            // The product conj(x) * y written out in real parts. Each factor is widened before
            // multiplying, and the product of two singles is exact in double, so only the
            // additions round.
            re += static_cast<double>(x.re) * y.re + static_cast<double>(x.im) * y.im;
            im += static_cast<double>(x.re) * y.im - static_cast<double>(x.im) * y.re;
        }
        r[static_cast<size_t>(i)] = cd(re, im);
    }
    return r;
}

// Sum of |x|^2 in double. By the Cauchy-Schwarz inequality no correlation value exceeds
// sqrt(Energy(a) * Energy(b)) in magnitude, which is why the tolerances below are multiples of it.
double Energy(const std::vector<CF32>& x) {
    double e = 0;
    for (const CF32& v : x) e += static_cast<double>(v.re) * v.re + static_cast<double>(v.im) * v.im;
    return e;
}

// Compares bits because -0.0f == 0.0f holds: a lag without overlap has to be +0 in both parts, and
// a negative zero fails here.
bool IsPositiveZero(CF32 v) { return vltest::F32Bits(v.re) == 0 && vltest::F32Bits(v.im) == 0; }

// One call of the cross-correlation: dst[i] receives lag lowLag + i for i in 0..dstLen-1. The text
// only names the case in failure messages.
struct XCase {
    int len1, len2, lowLag, dstLen;
    const char* what;
};

// Lags of the window that have overlap, and the route the rule picks for them.
struct Window {
    long long lagLo, lagHi;  // empty when lagLo > lagHi
    bool transform;
};

// Clips the requested lags to 1 - len1 .. len2 - 1, the ones with at least one product, then
// applies the route rule to the clipped count n. For {5, 7, -10, 30} the lags -10..19 shrink to
// -4..6, so n = 11 and the quotient floor(11 * 5 / 7) = 7 means direct sums.
Window WindowOf(const XCase& c) {
    Window w;
    // The constants are long long so that lowLag + dstLen - 1 is formed in 64 bits; near INT32_MAX
    // it would not fit an int.
    w.lagLo = std::max<long long>(c.lowLag, 1LL - c.len1);
    w.lagHi = std::min<long long>(static_cast<long long>(c.lowLag) + c.dstLen - 1, c.len2 - 1LL);
    const long long n = w.lagHi - w.lagLo + 1;
    const double s = std::min(c.len1, c.len2), l = std::max(c.len1, c.len2);
    // The quotient is the q of the case labels. Lengths 300 and 1000 with 901 lags give
    // floor(270.3) = 270 and take the transforms; lengths 100 and 1000 give 90 and stay direct.
    // Since n is counted after clipping, a long window that mostly misses the overlap can still be
    // direct.
    w.transform = n > 0 && std::floor(static_cast<double>(n) * s / l) >= 256;
    return w;
}

// Several entries are pairs on either side of a boundary: 256 against 255 lags for the route, and
// 599 against 600 for a long length of three times the short one. Keep such pairs together when
// changing a length, and recompute q: {200, 599, -199, 798} has n = 798 and q = 266, just enough
// for the transforms.
const XCase kCases[] = {
    {5, 7, -20, 10, "window wholly left of the overlap"},
    {5, 7, -14, 10, "window ending at the first lag without overlap"},
    {5, 7, 7, 4, "window wholly right of the overlap"},
    {5, 7, -10, 30, "window straddling every lag"},
    {40, 30, -50, 130, "src1 longer, straddling"},
    {300, 1000, -400, 1800, "straddling, transform blocks"},
    {1000, 300, -1300, 1800, "src1 longer, straddling, transform blocks"},
    {1, 50, -3, 60, "len1 = 1"},
    {1, 1, 0, 1, "single products"},
    {1, 1, -2, 5, "single product amid zeros"},
    {17, 17, 0, 1, "lag 0 of equal lengths: the inner product"},
    {256, 256, 0, 256, "q = 256: transform"},
    {256, 256, 0, 255, "q = 255: direct"},
    {100, 1000, 0, 901, "q = 90: direct"},
    {300, 1000, 0, 901, "q = 270: transform"},
    {200, 599, -199, 798, "long = 3 short - 1: one transform pair"},
    {200, 600, -199, 799, "long = 3 short: blocks"},
    {599, 200, -598, 798, "src1 = 3 short - 1 long: one transform pair"},
    {600, 200, -599, 799, "src1 = 3 short long: blocks"},
    {64, 3000, 0, 2937, "the program's call, direct"},
    {700, 2000, 0, 1301, "the program's call, one transform pair"},
    {1000, 4000, 0, 3001, "the program's call, blocks"},
    {1000, 3000, 2000, 800, "window over blocks 0 and 1"},
    {1000, 3000, 2200, 800, "window starting in block 1"},
    {3000, 1000, -2799, 800, "src1 longer, window over two blocks"},
    {300, 20000, -299, 20299, "every lag over twelve blocks"},
    {20000, 300, -19999, 20299, "src1 longer, every lag over twelve blocks"},
    {37, 61, -20, 70, "odd lengths, direct"},
    {61, 37, -55, 90, "odd lengths, src1 longer, direct"},
};

class CrossCorrelate : public vltest::LevelTest {};

// Runs each case through the level's body and holds it against CrossOracle. Lags with overlap get
// a tolerance, lags without it must be exactly +0.
TEST_P(CrossCorrelate, MatchesDirectSumsInDouble) {
    const auto xcorr = vlCrossCorrelate_CF32_Table[level()];
    // Advances with each signal, so no two signals share a seed and a failing case can be
    // reproduced.
    unsigned seed = 1;
    for (const XCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.what << " (" << c.len1 << ", " << c.len2 << ", " << c.lowLag
                                        << ", " << c.dstLen << ")");
        const auto a = RandomSignal(static_cast<size_t>(c.len1), seed++);
        const auto b = RandomSignal(static_cast<size_t>(c.len2), seed++);
        // Prefilled with 7 so that an element the call leaves unwritten does not pass for a zero.
        std::vector<CF32> dst(static_cast<size_t>(c.dstLen), CF32{7.0f, 7.0f});
        ASSERT_EQ(xcorr(a.data(), c.len1, b.data(), c.len2, dst.data(), c.dstLen, c.lowLag), VL_OK);
        const auto ref = CrossOracle(a, b, c.lowLag, c.dstLen);
        const Window w = WindowOf(c);
        // The SIMD direct sums accumulate in single precision: their bound grows
        // with the number of terms.
        const double overlap = std::min(c.len1, c.len2);
        // The shorter length is the largest number of terms a lag can have. Lengths 256 and 256 on
        // the direct route of a SIMD level widen the bound by 256 / 64 = 4; up to 64 terms it
        // stays at 1, as it does for the generic level and for the transforms.
        const double scale = level() != VL_CPU_GENERIC && !w.transform ? std::max(1.0, overlap / 64) : 1.0;
        // The bound is relative to the largest value a lag can reach, not to the lag's own value:
        // a sum of few or cancelling terms may be close to zero, where a relative error would mean
        // nothing.
        const double tol = 1e-5 * std::sqrt(Energy(a) * Energy(b)) * scale;
        for (int i = 0; i < c.dstLen; ++i) {
            const long long lag = static_cast<long long>(c.lowLag) + i;
            if (lag < w.lagLo || lag > w.lagHi) {
                ASSERT_TRUE(IsPositiveZero(dst[static_cast<size_t>(i)])) << "lag " << lag << " has no overlap";
                continue;
            }
            const cd got(dst[static_cast<size_t>(i)].re, dst[static_cast<size_t>(i)].im);
            ASSERT_LE(std::abs(got - ref[static_cast<size_t>(i)]), tol) << "lag " << lag;
        }
    }
}

// The transforms allocate their plan first; a failing allocator therefore
// shows the route: -9 for the transforms, VL_OK for the direct sums.
TEST_P(CrossCorrelate, RouteRuleOnTheLagsThatOverlap) {
    // Each row states its route by hand. The row is first held against WindowOf, which the other
    // tests rely on, and only then against the behaviour of the body.
    const auto xcorr = vlCrossCorrelate_CF32_Table[level()];
    const struct {
        XCase c;
        bool transform;
    } cases[] = {
        {{256, 256, 0, 256, "q = 256"}, true},
        {{256, 256, 0, 255, "q = 255"}, false},
        {{256, 256, 0, 300, "q = 256 after trimming 44 lags"}, true},
        {{256, 256, -265, 265, "q = 255 after trimming 10 lags"}, false},
        {{100, 1000, 0, 901, "q = 90"}, false},
        {{300, 1000, 0, 901, "q = 270"}, true},
        {{1000, 300, -900, 901, "q = 270, src1 longer"}, true},
        {{5, 7, -20, 10, "no overlap"}, false},
        {{5, 7, 7, 4, "no overlap"}, false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.c.what);
        ASSERT_EQ(WindowOf(t.c).transform, t.transform);
        const auto a = RandomSignal(static_cast<size_t>(t.c.len1), 3);
        const auto b = RandomSignal(static_cast<size_t>(t.c.len2), 4);
        std::vector<CF32> dst(static_cast<size_t>(t.c.dstLen));
        // Fails from the first allocation on, and is created after the signals and dst, so that
        // only the call under test runs with it. It is destroyed at the end of each pass, which
        // puts the allocator table back before the next case.
        FailingAllocator failing(0);
        EXPECT_EQ(xcorr(a.data(), t.c.len1, b.data(), t.c.len2, dst.data(), t.c.dstLen, t.c.lowLag),
                  t.transform ? VL_ERR_NO_MEMORY : VL_OK);
        EXPECT_EQ(failing.live(), 0);
    }
}

// Every allocation failure of the transform routes gives -9, leaves nothing
// allocated and writes nothing outside dst; the lags without overlap are
// already zero.
TEST_P(CrossCorrelate, FailedAllocationsLeaveNothingAllocated) {
    // Repeats the call with one more allocation allowed each time, until it succeeds. Every point
    // at which an allocation can fail is thus visited once, and failAt ends as the number of
    // allocations that had to succeed.
    const auto xcorr = vlCrossCorrelate_CF32_Table[level()];
    const XCase cases[] = {
        {700, 2000, -710, 2000, "one transform pair of 4096 points (work buffer)"},
        {300, 1500, -320, 1800, "blocks"},
    };
    for (const XCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto a = RandomSignal(static_cast<size_t>(c.len1), 5);
        const auto b = RandomSignal(static_cast<size_t>(c.len2), 6);
        const size_t bytes = sizeof(CF32) * static_cast<size_t>(c.dstLen);
        int failAt = 0;
        for (;; ++failAt) {
            // A new buffer for every attempt, so that zeros left by an earlier attempt cannot
            // satisfy the check of the leading lags.
            vltest::GuardedBuffer dst(bytes, 0, 9);
            vlStatus st;
            int live;
            {
                // The inner scope puts the normal allocator back before the results are checked.
                // The live count has to be read inside it, while the counting allocator still
                // exists.
                FailingAllocator failing(failAt);
                st = xcorr(a.data(), c.len1, b.data(), c.len2, dst.as<CF32>(), c.dstLen, c.lowLag);
                live = failing.live();
            }
            EXPECT_EQ(live, 0) << "failing from allocation " << failAt;
            EXPECT_TRUE(dst.GuardsIntact());
            if (st == VL_OK) break;
            ASSERT_EQ(st, VL_ERR_NO_MEMORY) << "failing from allocation " << failAt;
            // Ends the loop if the call keeps failing however many allocations are allowed.
            ASSERT_LT(failAt, 10);
            // The leading lags without overlap were zeroed before any allocation.
            ASSERT_TRUE(WindowOf(c).transform);
            // The number of leading lags without overlap: 11 in the first case (lags -710..-700,
            // as the overlap starts at -699) and 21 in the second (-320..-300). Neither window
            // runs past the last lag with overlap, so there are no trailing zeros to check.
            for (long long i = 0; i < WindowOf(c).lagLo - c.lowLag; ++i) {
                CF32 v;
                std::memcpy(&v, dst.data() + sizeof(CF32) * static_cast<size_t>(i), sizeof v);
                EXPECT_TRUE(IsPositiveZero(v)) << i;
            }
        }
        EXPECT_GE(failAt, 2) << "plan and element block at least";
    }
}

// The fourth row has a null source together with bad lengths and expects the null-pointer status,
// which fixes the order of the checks: pointers first, then lengths.
TEST_P(CrossCorrelate, ArgumentChecksWriteNothing) {
    const auto xcorr = vlCrossCorrelate_CF32_Table[level()];
    const auto a = RandomSignal(8, 1);
    const CF32* p = a.data();
    vltest::GuardedBuffer dst(8 * sizeof(CF32), 0, 3);
    CF32* d = dst.as<CF32>();
    const struct {
        const CF32* s1;
        int len1;
        const CF32* s2;
        int len2;
        CF32* dst;
        int dstLen;
        vlStatus expect;
    } cases[] = {
        {nullptr, 8, p, 8, d, 8, VL_ERR_NULL_POINTER}, {p, 8, nullptr, 8, d, 8, VL_ERR_NULL_POINTER},
        {p, 8, p, 8, nullptr, 8, VL_ERR_NULL_POINTER}, {nullptr, 0, p, -1, d, 0, VL_ERR_NULL_POINTER},
        {p, 0, p, 8, d, 8, VL_ERR_BAD_LENGTH},         {p, -3, p, 8, d, 8, VL_ERR_BAD_LENGTH},
        {p, 8, p, 0, d, 8, VL_ERR_BAD_LENGTH},         {p, 8, p, 8, d, 0, VL_ERR_BAD_LENGTH},
        {p, 8, p, 8, d, -8, VL_ERR_BAD_LENGTH},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xcorr(c.s1, c.len1, c.s2, c.len2, c.dst, c.dstLen, 0), c.expect);
        EXPECT_TRUE(dst.Unchanged());
    }
}

// Lags far outside the int range of lowLag + dstLen and 1 - len1 - lowLag.
TEST_P(CrossCorrelate, ExtremeLowLags) {
    const auto xcorr = vlCrossCorrelate_CF32_Table[level()];
    const auto a = RandomSignal(3, 1), b = RandomSignal(4, 2);
    std::vector<CF32> dst(16, CF32{1, 1});
    // With lengths 3 and 4 only the lags -2..3 overlap, so all 16 results must be zero. Starting
    // at INT32_MAX - 15 the last lag is exactly INT32_MAX, yet lowLag + dstLen is already 2^31,
    // one more than an int holds.
    for (int lowLag : {INT32_MIN, INT32_MIN + 1, INT32_MAX - 15, INT32_MAX}) {
        std::fill(dst.begin(), dst.end(), CF32{1, 1});
        ASSERT_EQ(xcorr(a.data(), 3, b.data(), 4, dst.data(), 16, lowLag), VL_OK) << lowLag;
        for (const CF32& v : dst) ASSERT_TRUE(IsPositiveZero(v)) << lowLag;
    }
}

VL_INSTANTIATE_LEVELS(CrossCorrelate);

// ---------------------------------------------------------------------------
// Auto-correlation

class AutoCorrelate : public vltest::LevelTest {};

// The lengths lie on both sides of the levels' thresholds, with dstLen shorter than, equal to and
// longer than srcLen, so each route is met with and without trailing zeros.
TEST_P(AutoCorrelate, MatchesDirectSumsInDouble) {
    const auto acorr = vlAutoCorrelate_CF32_Table[level()];
    const int threshold = VL_AUTOCORR_FFT_THRESHOLD[level()];
    const struct {
        int srcLen, dstLen;
    } cases[] = {{1, 1},     {1, 5},     {2, 2},     {3, 10},    {4, 4},     {95, 95},
                 {96, 96},   {96, 200},  {152, 152}, {175, 175}, {176, 176}, {176, 500},
                 {500, 20},  {500, 176}, {1000, 1000}, {300, 1000}, {1500, 1}};
    unsigned seed = 11;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "srcLen " << c.srcLen << ", dstLen " << c.dstLen);
        const auto x = RandomSignal(static_cast<size_t>(c.srcLen), seed++);
        std::vector<CF32> dst(static_cast<size_t>(c.dstLen), CF32{7.0f, 7.0f});
        ASSERT_EQ(acorr(x.data(), c.srcLen, dst.data(), c.dstLen), VL_OK);
        // Lags from srcLen on have no products, so only the first min(srcLen, dstLen) are compared
        // with the reference; the rest must be +0. The same minimum chooses the route.
        const int n = std::min(c.srcLen, c.dstLen);
        const auto ref = CrossOracle(x, x, 0, n);
        const bool direct = n < threshold;
        // Every lag is bounded by the term count of lag 0, which is srcLen: {500, 20} on a direct
        // SIMD route allows 500 / 64, about 7.8 times the base tolerance.
        const double scale = level() != VL_CPU_GENERIC && direct ? std::max(1.0, c.srcLen / 64.0) : 1.0;
        const double tol = 1e-5 * Energy(x) * scale;
        for (int i = 0; i < n; ++i) {
            const cd got(dst[static_cast<size_t>(i)].re, dst[static_cast<size_t>(i)].im);
            ASSERT_LE(std::abs(got - ref[static_cast<size_t>(i)]), tol) << "lag " << i;
        }
        if (direct) {
            // At lag 0 each term's imaginary part is re * im - im * re, two equal products that
            // cancel exactly. The transforms round on the way, so this is asked of the direct sums
            // only.
            EXPECT_EQ(dst[0].im, 0.0f) << "lag 0 of the direct sums";
        }
        for (int i = n; i < c.dstLen; ++i)
            ASSERT_TRUE(IsPositiveZero(dst[static_cast<size_t>(i)])) << "lag " << i << " beyond the source";
    }
}

// dstLen 1 is the energy the correlation engine asks for: with integer samples
// every partial sum is exact, so the result must be too, and the imaginary part
// is exactly 0 however the sums are ordered.
TEST_P(AutoCorrelate, SingleLagIsTheEnergyWithZeroImaginaryPart) {
    // One lag is far below every level's threshold, so this runs the direct sums at all lengths,
    // including those not divisible by a SIMD width.
    const auto acorr = vlAutoCorrelate_CF32_Table[level()];
    for (int len : {1, 2, 3, 4, 5, 17, 95, 96, 200, 1000, 4097}) {
        std::vector<CF32> x(static_cast<size_t>(len));
        double energy = 0;
        for (int i = 0; i < len; ++i) {
            // Parts lie in -8..8 and -6..6, so an element adds at most 64 + 36 = 100. Over 4097
            // elements that is 409700, well below 2^24, up to which a single holds every integer;
            // larger samples or lengths would break the exact comparison.
            x[static_cast<size_t>(i)] = CF32{static_cast<F32>((i * 7) % 17 - 8), static_cast<F32>((i * 5) % 13 - 6)};
            energy += x[static_cast<size_t>(i)].re * x[static_cast<size_t>(i)].re +
                      x[static_cast<size_t>(i)].im * x[static_cast<size_t>(i)].im;
        }
        // Starts at -1 so that an imaginary part the call never writes shows up as a failure.
        CF32 dst{-1, -1};
        ASSERT_EQ(acorr(x.data(), len, &dst, 1), VL_OK);
        EXPECT_EQ(dst.re, static_cast<F32>(energy)) << len;
        EXPECT_EQ(vltest::F32Bits(dst.im), 0U) << len;

        const auto y = RandomSignal(static_cast<size_t>(len), static_cast<unsigned>(len));
        ASSERT_EQ(acorr(y.data(), len, &dst, 1), VL_OK);
        EXPECT_EQ(vltest::F32Bits(dst.im), 0U) << len;
        // Random samples do round, so the real part gets a tolerance that grows with the length,
        // about 64-fold at 4097. The imaginary part is still required to be +0 to the bit.
        EXPECT_NEAR(dst.re, Energy(y), 1e-6 * Energy(y) * std::max(1.0, len / 64.0)) << len;
    }
}

// Below the level's threshold the sums are direct and allocate nothing; at it
// the transforms start (and fail under the failing allocator).
TEST_P(AutoCorrelate, ThresholdOfEachLevel) {
    // The columns are indexed by level. Read downwards they place the change to transforms at 96
    // for level 0, 176 for level 1 and 152 for the others, each checked with the length just below
    // it too.
    const auto acorr = vlAutoCorrelate_CF32_Table[level()];
    const struct {
        int n;
        bool transform[VL_CPU_VARIANT_COUNT];
    } cases[] = {
        {95, {false, false, false, false, false}},
        {96, {true, false, false, false, false}},
        {151, {true, false, false, false, false}},
        {152, {true, false, true, true, true}},
        {175, {true, false, true, true, true}},
        {176, {true, true, true, true, true}},
    };
    for (const auto& c : cases) {
        // min(srcLen, dstLen) decides, from either side.
        for (int srcLen : {c.n, 4 * c.n}) {
            const auto y = RandomSignal(static_cast<size_t>(srcLen), 3);
            // The smaller of the two lengths is c.n both times: for 96 the calls are (96, 288) and
            // (384, 96). A rule that looked at srcLen or dstLen alone would fail one of them.
            const int dstLen = srcLen == c.n ? 3 * c.n : c.n;
            std::vector<CF32> out(static_cast<size_t>(dstLen));
            FailingAllocator failing(0);
            EXPECT_EQ(acorr(y.data(), srcLen, out.data(), dstLen),
                      c.transform[level()] ? VL_ERR_NO_MEMORY : VL_OK)
                << "n " << c.n << ", srcLen " << srcLen;
            EXPECT_EQ(failing.live(), 0);
        }
    }
}

// The transform size follows srcLen alone: N = 256 for 96 samples however few
// lags are asked for, 2048 for 1024 samples.
std::vector<size_t> gRequests;
// Serves the request normally and notes its size. The list is global because the allocator table
// takes a plain function, which cannot carry state of its own.
void* RecordingMalloc(size_t bytes) {
    gRequests.push_back(bytes);
    return std::malloc(bytes);
}

TEST_P(AutoCorrelate, TransformSizeFollowsTheSourceLength) {
    const auto acorr = vlAutoCorrelate_CF32_Table[level()];
    const int threshold = VL_AUTOCORR_FFT_THRESHOLD[level()];
    for (int srcLen : {96, 128, 129, 1024}) {
        // Below the threshold the call would use the direct sums and request no block to inspect,
        // so the shorter lengths run only at levels that already transform them.
        if (srcLen < threshold) continue;
        size_t n = 2;
        while (n < 2 * static_cast<size_t>(srcLen)) n *= 2;
        // By now n is the smallest power of two not below 2 * srcLen: 256 for 96 and 128, 512 for
        // 129, 2048 for 1024.
        const auto x = RandomSignal(static_cast<size_t>(srcLen), 1);
        std::vector<CF32> dst(static_cast<size_t>(srcLen));
        gRequests.clear();
        const vlAllocator saved = vlAllocatorTable;
        vlAllocatorTable.allocate = RecordingMalloc;
        // Asks for the fewest lags that still take the transforms. With 1024 samples this is far
        // below srcLen, so a size derived from the number of lags would come out smaller than
        // expected.
        const vlStatus st = acorr(x.data(), srcLen, dst.data(), threshold);
        // Restored before the status is asserted, because a failing ASSERT leaves the test at once
        // and would otherwise leave the recorder installed.
        vlAllocatorTable = saved;
        ASSERT_EQ(st, VL_OK);
        // The element block holds 2N points (plus the alignment overhead).
        const size_t block = 2 * n * sizeof(CF32);
        // For 96 samples the block is 2 * 256 * 8 = 4096 bytes, and a request of 4096 to 4159
        // bytes counts as a match. The check after it rules out 8192 to 8255, which a transform of
        // 512 points would need.
        EXPECT_TRUE(std::any_of(gRequests.begin(), gRequests.end(),
                                [&](size_t b) { return b >= block && b < block + 64; }))
            << "srcLen " << srcLen << ": no block of " << block << " bytes";
        EXPECT_FALSE(std::any_of(gRequests.begin(), gRequests.end(),
                                 [&](size_t b) { return b >= 2 * block && b < 2 * block + 64; }))
            << "srcLen " << srcLen << ": a transform of twice the size";
    }
}

// Unlike the cross-correlation, which zeroes lags before it allocates, a failed call here must
// leave all of dst as it was, including the 100 lags past the source.
TEST_P(AutoCorrelate, FailuresLeaveDestinationUntouched) {
    const auto acorr = vlAutoCorrelate_CF32_Table[level()];
    const auto x = RandomSignal(1500, 4);  // 4096 points: the transforms use a work buffer
    const size_t bytes = 1600 * sizeof(CF32);
    for (int failAt = 0;; ++failAt) {
        vltest::GuardedBuffer dst(bytes, 4, 5);
        vlStatus st;
        int live;
        {
            FailingAllocator failing(failAt);
            st = acorr(x.data(), 1500, dst.as<CF32>(), 1600);
            live = failing.live();
        }
        EXPECT_EQ(live, 0);
        if (st == VL_OK) break;
        ASSERT_EQ(st, VL_ERR_NO_MEMORY);
        EXPECT_TRUE(dst.Unchanged()) << "failing from allocation " << failAt;
        ASSERT_LT(failAt, 10);
    }
}

TEST_P(AutoCorrelate, ArgumentChecksWriteNothing) {
    const auto acorr = vlAutoCorrelate_CF32_Table[level()];
    const auto x = RandomSignal(8, 1);
    vltest::GuardedBuffer dst(8 * sizeof(CF32), 0, 3);
    CF32* d = dst.as<CF32>();
    EXPECT_EQ(acorr(nullptr, 8, d, 8), VL_ERR_NULL_POINTER);
    EXPECT_EQ(acorr(x.data(), 8, nullptr, 8), VL_ERR_NULL_POINTER);
    EXPECT_EQ(acorr(nullptr, 0, d, -1), VL_ERR_NULL_POINTER);
    EXPECT_EQ(acorr(x.data(), 0, d, 8), VL_ERR_BAD_LENGTH);
    EXPECT_EQ(acorr(x.data(), -2, d, 8), VL_ERR_BAD_LENGTH);
    EXPECT_EQ(acorr(x.data(), 8, d, 0), VL_ERR_BAD_LENGTH);
    EXPECT_EQ(acorr(x.data(), 8, d, -1), VL_ERR_BAD_LENGTH);
    EXPECT_TRUE(dst.Unchanged());
}

VL_INSTANTIATE_LEVELS(AutoCorrelate);

// ---------------------------------------------------------------------------
// Conjugation and reversal of the transform routes

class CorrelationHelpers : public vltest::LevelTest {};

TEST_P(CorrelationHelpers, ConjugationFlipsTheImaginaryPart) {
    // The SSE level computes 0 - im, which leaves a +0 imaginary part +0.
    const U32 zeroIm = level() == VL_CPU_SSE ? 0x00000000U : 0x80000000U;
    for (int len = 1; len <= 19; ++len)
        for (size_t offset : {0, 4, 8, 12}) {
            std::vector<CF32> src(static_cast<size_t>(len));
            for (int i = 0; i < len; ++i)
                src[static_cast<size_t>(i)] = CF32{static_cast<F32>(i + 1), i % 3 == 0 ? 0.0f : 0.5f * (i - 7)};
            vltest::GuardedBuffer in(src.size() * sizeof(CF32), offset, 1);
            // Shifted by 8 bytes against the input, so whenever one buffer starts on a 16-byte
            // boundary the other does not.
            vltest::GuardedBuffer out(src.size() * sizeof(CF32), (offset + 8) % 16, 2);
            std::memcpy(in.data(), src.data(), in.size());
            ASSERT_EQ(vlConjugate_CF32_Table[level()](in.as<CF32>(), out.as<CF32>(), len), VL_OK);
            // Has to follow the out-of-place call, since it overwrites the input that call reads.
            // Afterwards both buffers must hold the same conjugates and go through the same
            // checks.
            ASSERT_EQ(vlConjugate_CF32_InPlace_Table[level()](in.as<CF32>(), len), VL_OK);
            for (const vltest::GuardedBuffer* b : {&in, &out}) {
                ASSERT_TRUE(b->GuardsIntact());
                for (int i = 0; i < len; ++i) {
                    CF32 v;
                    std::memcpy(&v, b->data() + sizeof(CF32) * static_cast<size_t>(i), sizeof v);
                    const CF32 s = src[static_cast<size_t>(i)];
                    ASSERT_EQ(vltest::F32Bits(v.re), vltest::F32Bits(s.re));
                    // Zeros are compared by bits, since == cannot tell -0 from the +0 expected at
                    // the SSE level.
                    if (s.im == 0.0f) ASSERT_EQ(vltest::F32Bits(v.im), zeroIm) << len << " " << i;
                    else ASSERT_EQ(v.im, -s.im);
                }
            }
        }
}

// Treats elements as opaque 64-bit patterns and compares bytes. The two halves of each pattern
// differ, so swapping the real and imaginary parts within an element would be noticed, as would
// any change to the bits.
TEST_P(CorrelationHelpers, ReversalMovesWholeElements) {
    for (int len = 1; len <= 21; ++len)
        for (size_t offset : {0, 4, 8, 12}) {
            std::vector<U64> src(static_cast<size_t>(len));
            for (int i = 0; i < len; ++i) src[static_cast<size_t>(i)] = 0x0102030405060708ULL * (i + 1);
            vltest::GuardedBuffer buf(src.size() * 8, offset, 1);
            std::memcpy(buf.data(), src.data(), buf.size());
            ASSERT_EQ(vlReverse_CF32_InPlace_Table[level()](buf.as<CF32>(), len), VL_OK);
            ASSERT_TRUE(buf.GuardsIntact());
            std::reverse(src.begin(), src.end());
            ASSERT_EQ(std::memcmp(buf.data(), src.data(), buf.size()), 0) << len << " at offset " << offset;
        }
    EXPECT_EQ(vlReverse_CF32_InPlace_Table[level()](nullptr, 4), VL_ERR_NULL_POINTER);
    CF32 one{1, 2};
    EXPECT_EQ(vlReverse_CF32_InPlace_Table[level()](&one, 0), VL_ERR_BAD_LENGTH);
    EXPECT_EQ(vlConjugate_CF32_InPlace_Table[level()](&one, 0), VL_ERR_BAD_LENGTH);
    EXPECT_EQ(vlConjugate_CF32_Table[level()](&one, nullptr, 1), VL_ERR_NULL_POINTER);
}

VL_INSTANTIATE_LEVELS(CorrelationHelpers);

// ---------------------------------------------------------------------------
// Entry points

// Each entry point runs the body of the active level: with inputs on which the
// levels round differently, its result matches that level's body bit for bit.
TEST(CorrelationEntryPoints, RunTheActiveLevel) {
    const int saved = vlActiveCpuVariant;
    const auto a = RandomSignal(100, 1), b = RandomSignal(300, 2);
    // Compares bytes rather than values, so a difference in the last bit or in the sign of a zero
    // counts.
    auto bytesEqual = [](const std::vector<CF32>& x, const std::vector<CF32>& y) {
        return x.size() == y.size() && std::memcmp(x.data(), y.data(), sizeof(CF32) * x.size()) == 0;
    };
    // Stops at the highest level this processor can run, as the loop calls the bodies themselves.
    for (int level = 0; level <= vltest::HostMaxLevel(); ++level) {
        SCOPED_TRACE(vltest::LevelName(level));
        vlActiveCpuVariant = level;
        std::vector<CF32> viaEntry(150), viaTable(150);
        ASSERT_EQ(vlCrossCorrelate_CF32(a.data(), 100, b.data(), 300, viaEntry.data(), 150, -20), VL_OK);
        ASSERT_EQ(vlCrossCorrelate_CF32_Table[level](a.data(), 100, b.data(), 300, viaTable.data(), 150, -20),
                  VL_OK);
        EXPECT_TRUE(bytesEqual(viaEntry, viaTable));
        // 150 lags lie between the thresholds, so level 0 takes the transforms here and the higher
        // levels the direct sums.
        ASSERT_EQ(vlAutoCorrelate_CF32(b.data(), 300, viaEntry.data(), 150), VL_OK);
        ASSERT_EQ(vlAutoCorrelate_CF32_Table[level](b.data(), 300, viaTable.data(), 150), VL_OK);
        EXPECT_TRUE(bytesEqual(viaEntry, viaTable));
        // Writes only 100 of the 150 elements. The last 50 still hold the autocorrelation in both
        // vectors, so comparing whole vectors remains valid.
        ASSERT_EQ(vlMultiply_CF32(a.data(), b.data(), viaEntry.data(), 100), VL_OK);
        ASSERT_EQ(vlMultiply_CF32_Table[level](a.data(), b.data(), viaTable.data(), 100), VL_OK);
        EXPECT_TRUE(bytesEqual(viaEntry, viaTable));
        CF32 s1, s2;
        ASSERT_EQ(vlSum_CF32(b.data(), 300, &s1, VL_HINT_SPEED), VL_OK);
        ASSERT_EQ(vlSum_CF32_Table[level](b.data(), 300, &s2, VL_HINT_SPEED), VL_OK);
        EXPECT_EQ(std::memcmp(&s1, &s2, sizeof s1), 0);
        std::vector<F32> f1(100), f2(100);
        // Reads the complex arrays as plain floats: 100 of them cover the real and imaginary parts
        // of the first 50 elements.
        ASSERT_EQ(vlMultiply_F32(&a[0].re, &b[0].re, f1.data(), 100), VL_OK);
        ASSERT_EQ(vlMultiply_F32_Table[level](&a[0].re, &b[0].re, f2.data(), 100), VL_OK);
        EXPECT_EQ(std::memcmp(f1.data(), f2.data(), sizeof(F32) * 100), 0);
    }
    vlActiveCpuVariant = saved;
}

}  // namespace
