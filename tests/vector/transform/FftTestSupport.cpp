/*
 * Supplies the references, error measures and plan wrappers used to check the FFT kernels at each
 * level. Kernel output is compared with double-precision results as a relative RMS error, the
 * reference being a direct sum, a radix-2 FFT or a signal whose spectrum is known in closed form.
 * BodiesOf gathers one level's table entries, and Plan creates and frees through the same set.
 * FailingAllocator replaces the library's global allocator table for a scope and counts in
 * file-wide atomics, so two of them must not overlap.
 */
#include "FftTestSupport.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "vector/VectorTestSupport.h"

namespace ffttest {

namespace {

// The angle and its sine and cosine are worked out in long double and rounded to double once at
// the end, which keeps the reference more accurate than the kernels under test.
cd RootL(size_t k, size_t n, int sign) {
    const long double angle = sign * 2.0L * 3.14159265358979323846264338327950288L *
                              static_cast<long double>(k) / static_cast<long double>(n);
    return cd(static_cast<double>(std::cos(angle)), static_cast<double>(std::sin(angle)));
}

}  // namespace

// Stores two short tables instead of n roots: low powers, and powers at multiples of 2^shift_. A
// product of one entry from each reaches any power. For n = 1024 the shift is 5 and each table has
// 32 entries. The mask requires n to be a power of two.
UnitRoots::UnitRoots(size_t n, int sign) : mask_(n - 1) {
    int bits = 0;
    while ((static_cast<size_t>(1) << bits) < n) ++bits;
    shift_ = bits / 2;
    lowMask_ = (static_cast<size_t>(1) << shift_) - 1;
    low_.resize(lowMask_ + 1);
    high_.resize(n >> shift_);
    for (size_t k = 0; k < low_.size(); ++k) low_[k] = RootL(k, n, sign);
    for (size_t k = 0; k < high_.size(); ++k) high_[k] = RootL(k << shift_, n, sign);
}

std::vector<cd> NaiveDft(const std::vector<cd>& x, bool inverse) {
    const size_t n = x.size();
    const UnitRoots w(n, inverse ? 1 : -1);
    std::vector<cd> table(n);
    for (size_t j = 0; j < n; ++j) table[j] = w(j);
    std::vector<cd> out(n);
    for (size_t k = 0; k < n; ++k) {
        double re = 0, im = 0;
        size_t idx = 0;
        for (size_t j = 0; j < n; ++j) {
            const cd p = Mul(x[j], table[idx]);
            re += p.real();
            im += p.imag();
            idx += k;
            // Keeps idx equal to j * k mod n without a division. Both terms are below n, so one
            // subtraction is enough: n = 8 and k = 5 gives 0, 5, 2, 7, 4.
            if (idx >= n) idx -= n;
        }
        out[k] = cd(re, im);
    }
    return out;
}

namespace {

// One decimation-in-frequency stage of group size len over [begin, end), with
// the stage's twiddles w[k] = w_len^k, k < len/2.
void DifStage(std::vector<cd>& x, size_t begin, size_t end, size_t len, const std::vector<cd>& w) {
    const size_t half = len / 2;
    for (size_t g = begin; g < end; g += len)
        for (size_t k = 0; k < half; ++k) {
            // Both inputs are copied first because the next two lines overwrite them.
            const cd a = x[g + k], b = x[g + k + half];
            x[g + k] = a + b;
            x[g + k + half] = Mul(a - b, w[k]);
        }
}

// The stride is the full size divided by len, since w_len^k equals w_n^(k * stride). With n = 16
// and len = 4, w_4^1 is read as w_16^4.
std::vector<cd> StageTwiddles(const UnitRoots& roots, size_t len, size_t stride) {
    std::vector<cd> w(len / 2);
    for (size_t k = 0; k < w.size(); ++k) w[k] = roots(k * stride);
    return w;
}

}  // namespace

void ReferenceFft(std::vector<cd>& x, bool inverse) {
    const size_t n = x.size();
    const UnitRoots roots(n, inverse ? 1 : -1);
    // Decimation in frequency: natural-order input, bit-reversed output. Once
    // the groups fit in the cache, each block runs all its remaining stages.
    const size_t block = n < 16384 ? n : 16384;
    size_t len = n, stride = 1;
    // Runs whole-array stages until a group fits one block. For n = 65536 these are the stages of
    // 65536 and 32768, leaving len = 16384 and stride = 4.
    for (; len > block; len /= 2, stride *= 2) DifStage(x, 0, n, len, StageTwiddles(roots, len, stride));
    std::vector<std::vector<cd>> small;
    // The twiddles of the remaining stages are built once here and shared by all blocks.
    for (size_t l = len, st = stride; l >= 2; l /= 2, st *= 2) small.push_back(StageTwiddles(roots, l, st));
    for (size_t b0 = 0; b0 < n; b0 += block) {
        size_t l = len;
        for (const std::vector<cd>& w : small) {
            DifStage(x, b0, b0 + block, l, w);
            l /= 2;
        }
    }
    // Puts the bit-reversed output into natural order. j is i with its bits reversed, advanced by
    // carrying from the top bit downwards: for n = 8 it runs 4, 2, 6, 1. Swapping only when i < j
    // exchanges each pair once; without that test a second swap would undo the first.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
}

std::vector<cd> Reference(const CF32* x, size_t n, bool inverse) {
    std::vector<cd> v = ToDouble(x, n);
    // The direct sum costs n^2 operations, so larger sizes go to the fast reference. Both results
    // are unscaled.
    if (n <= 4096) return NaiveDft(v, inverse);
    ReferenceFft(v, inverse);
    return v;
}

void SetScaling(vlFftPlan* plan, int scaling) {
    const double n = std::ldexp(1.0, plan->order);
    // Rewrites the scaling of an existing plan. The square-root mode scales both directions, so
    // order 10 uses 1/32 each way and a round trip restores the input. With no scaling both flags
    // are false and the factor is 0.
    plan->forwardScaled = scaling == VL_FFT_SCALE_FORWARD || scaling == VL_FFT_SCALE_SQRT;
    plan->inverseScaled = scaling == VL_FFT_SCALE_INVERSE || scaling == VL_FFT_SCALE_SQRT;
    plan->scale = scaling == VL_FFT_SCALE_NONE ? 0.0f
                  : scaling == VL_FFT_SCALE_SQRT ? static_cast<F32>(1.0 / std::sqrt(n))
                                                 : static_cast<F32>(1.0 / n);
}

std::vector<CF32> RandomSignal(size_t n, unsigned seed) {
    std::vector<CF32> x(n);
    FillSignal(x.data(), n, seed);
    return x;
}

void FillSignal(CF32* x, size_t n, unsigned seed) {
    U64 s = 0x9E3779B97F4A7C15ULL * (seed + 7);
    auto next = [&s] {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        // The top 53 bits times 2^-52 lie in [0, 2), so the result spans -1 to 1; rounding to
        // single can reach 1 itself.
        return static_cast<F32>(static_cast<double>(s >> 11) * 0x1.0p-52 - 1.0);
    };
    for (size_t i = 0; i < n; ++i) {
        x[i].re = next();
        x[i].im = next();
    }
}

std::vector<cd> ToDouble(const CF32* x, size_t n) {
    std::vector<cd> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = cd(x[i].re, x[i].im);
    return out;
}

double RelRmsError(const CF32* got, const std::vector<cd>& ref, double factor) {
    double err = 0, norm = 0;
    for (size_t i = 0; i < ref.size(); ++i) {
        const cd r = ref[i] * factor;
        err += std::norm(cd(got[i].re, got[i].im) - r);
        norm += std::norm(r);
    }
    // A reference that is zero throughout would divide by zero, so the absolute error is returned
    // instead.
    return norm > 0 ? std::sqrt(err / norm) : std::sqrt(err);
}

Bodies BodiesOf(int level) {
    return Bodies{vlFftCreatePlan_CF32_Table[level],     vlFftFreePlan_CF32_Table[level],
                  vlFftForward_CF32_InPlace_Table[level], vlFftInverse_CF32_InPlace_Table[level],
                  vlFftForward_CF32_Table[level],        vlFftInverse_CF32_Table[level],
                  vlFftGetPlanSizes_CF32_Table[level]};
}

// Compares the create entry and the four transform entries; the free and plan-size entries do not
// take part. Level 0 has nothing below it, so it is reported as distinct.
bool SharesBodiesWithLowerLevel(int level) {
    const Bodies b = BodiesOf(level);
    for (int lower = 0; lower < level; ++lower) {
        const Bodies o = BodiesOf(lower);
        if (o.create == b.create && o.forwardInPlace == b.forwardInPlace &&
            o.inverseInPlace == b.inverseInPlace && o.forward == b.forward && o.inverse == b.inverse)
            return true;
    }
    return false;
}

std::vector<int> DistinctLevels() {
    std::vector<int> levels;
    for (int level = 0; level < VL_CPU_VARIANT_COUNT; ++level)
        if (!SharesBodiesWithLowerLevel(level)) levels.push_back(level);
    return levels;
}

Plan::Plan(int level, int order, int scaling, int hint) : bodies_(BodiesOf(level)) {
    status_ = bodies_.create(&plan_, order, scaling, hint);
}

Plan::~Plan() {
    // A plan pointer that is still null has nothing to release. Otherwise the plan goes back
    // through the level that created it.
    if (plan_) bodies_.free(plan_);
}

void FftLevelTest::SetUp() {
    if (level() > vltest::HostMaxLevel())
        GTEST_SKIP() << "this processor cannot run the " << vltest::LevelName(level()) << " level";
    if (SharesBodiesWithLowerLevel(level()))
        GTEST_SKIP() << "the " << vltest::LevelName(level()) << " slots hold a lower level's bodies";
}

std::string LevelName(const ::testing::TestParamInfo<int>& info) {
    return vltest::LevelName(info.param);
}

bool DefaultSimdOrder(int level, int order) {
    // Up to order 14 the answer is true for any level. Above that each SIMD level has its own set,
    // such as 15 to 19 and 24 for SSE2, and the generic level has none.
    if (order <= 14) return true;
    switch (level) {
        case VL_CPU_SSE: return order == 21 || order == 22;
        case VL_CPU_SSE2: return (order >= 15 && order <= 19) || order == 24;
        case VL_CPU_SSE3: return (order >= 15 && order <= 18) || order == 21;
        case VL_CPU_SSSE3: return order >= 16 && order <= 22;
        default: return false;
    }
}

void ExpectAgreement(int order, const std::vector<int>& levels) {
    constexpr double kTolerance = 5e-7;
    const size_t n = static_cast<size_t>(1) << order;
    const std::vector<CF32> x = RandomSignal(n, 500 + order);
    // Matches the square-root scaling of the plans, which applies in both directions, so one
    // factor serves the forward and the inverse comparison.
    const double f = 1.0 / std::sqrt(static_cast<double>(n));
    std::vector<cd> ref = ToDouble(x);
    ReferenceFft(ref, false);

    std::vector<CF32> generic[2];
    {
        Plan plan(VL_CPU_GENERIC, order, VL_FFT_SCALE_SQRT);
        ASSERT_EQ(plan.status(), VL_OK);
        // Both directions of the generic output are kept as a second yardstick for the other
        // levels.
        for (int inv = 0; inv < 2; ++inv) {
            generic[inv] = x;
            const auto run = inv ? BodiesOf(0).inverseInPlace : BodiesOf(0).forwardInPlace;
            ASSERT_EQ(run(generic[inv].data(), plan.get(), nullptr), VL_OK);
        }
    }
    std::vector<CF32> y(n);
    for (int level : levels) {
        Plan plan(level, order, VL_FFT_SCALE_SQRT);
        ASSERT_EQ(plan.status(), VL_OK);
        for (int inv = 0; inv < 2; ++inv) {
            y = x;
            const auto run = inv ? BodiesOf(level).inverseInPlace : BodiesOf(level).forwardInPlace;
            ASSERT_EQ(run(y.data(), plan.get(), nullptr), VL_OK);
            const char* what = inv ? "inverse" : "forward";
            // The inverse DFT is the forward one read at -k.
            EXPECT_LE(RelRmsErrorOf(y.data(), n, [&](size_t k) { return ref[inv ? (n - k) % n : k] * f; }),
                      kTolerance)
                << vltest::LevelName(level) << " " << what << ", order " << order << ", against the reference";
            const CF32* g = generic[inv].data();
            EXPECT_LE(RelRmsErrorOf(y.data(), n, [&](size_t k) { return cd(g[k].re, g[k].im); }), kTolerance)
                << vltest::LevelName(level) << " " << what << ", order " << order << ", against the generic level";
        }
    }
}

size_t ExpectedWorkBufferBytes(int level, int order) {
    constexpr size_t k = 1024;
    // Rows are levels and columns are orders 0 to 30. The entries are fixed expectations, not
    // computed from the plan, so a change in a kernel's buffer needs must be made here too. Zero
    // means that no work buffer is needed.
    static const size_t kBytes[VL_CPU_VARIANT_COUNT][31] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, k, 2 * k, 4 * k, 8 * k, 8 * k, 8 * k, 32 * k, 32 * k, 32 * k,
         32 * k, 8 * k, 8 * k, 32 * k, 32 * k, 32 * k, 32 * k, 32 * k, 32 * k},
        {0, 0, 0, 0, 128, 256, 512, k, 2 * k, 4 * k, 8 * k, 8 * k, 8 * k, 2 * k, 2 * k, 4 * k, 8 * k, 8 * k,
         8 * k, 32 * k, 32 * k, 32 * k, 32 * k, 8 * k, 8 * k, 32 * k, 32 * k, 32 * k, 32 * k, 32 * k, 32 * k},
        {0, 0, 0, 0, 128, 256, 512, k, 2 * k, 4 * k, 8 * k, 16 * k, 32 * k, 64 * k, 128 * k, 256 * k, 32 * k,
         64 * k, 128 * k, 128 * k, 128 * k, 256 * k, 128 * k, 256 * k, 128 * k, 128 * k, 128 * k, 128 * k, 128 * k,
         256 * k, 128 * k},
        {0, 0, 0, 0, 128, 256, 512, k, 2 * k, 4 * k, 8 * k, 16 * k, 32 * k, 64 * k, 128 * k, 256 * k, 512 * k,
         128 * k, 128 * k, 256 * k, 512 * k, 512 * k, 256 * k, 256 * k, 512 * k, 256 * k, 256 * k, 256 * k,
         512 * k, 512 * k, 256 * k},
        {0, 0, 0, 0, 128, 256, 512, k, 2 * k, 4 * k, 8 * k, 16 * k, 32 * k, 64 * k, 128 * k, 256 * k, 512 * k,
         1024 * k, 128 * k, 256 * k, 512 * k, 512 * k, 256 * k, 256 * k, 512 * k, 1024 * k, 256 * k, 256 * k,
         512 * k, 512 * k, 256 * k},
    };
    return kBytes[level][order];
}

namespace {

struct TwoTones {
    // For n = 1024 the tones sit at bins 346 and 410. The spectrum check needs two different bins
    // below n, so it suits large orders: at n = 64 both would be 26.
    explicit TwoTones(size_t n) : n(n), w(n, 1), k1(n / 3 + 5), k2((2 * n) / 5 + 1) {}
    // x[i] = w^(k1 i) + 0.5 w^(k2 i)
    cd operator()(size_t i) const { return w(k1 * i % n) + 0.5 * w(k2 * i % n); }
    size_t n;
    UnitRoots w;
    size_t k1, k2;
};

}  // namespace

void ExpectTwoTonesForwardAndBack(int level, int order) {
    const size_t n = static_cast<size_t>(1) << order;
    Plan plan(level, order, VL_FFT_SCALE_INVERSE);
    ASSERT_EQ(plan.status(), VL_OK);
    const size_t work = ExpectedWorkBufferBytes(level, order);
    EXPECT_EQ(plan->workBufferBytes, work);
    size_t bytes = 0;
    ASSERT_EQ(vlFftGetWorkBufferSize_CF32(plan.get(), &bytes), VL_OK);
    // The size query reports 32 bytes more than the plan's own figure, but stays at 0 when no
    // buffer is needed.
    EXPECT_EQ(bytes, work > 0 ? work + 32 : 0);

    CF32* x = vlAlignedAlloc_CF32(n);
    ASSERT_NE(x, nullptr);
    const TwoTones tones(n);
    for (size_t i = 0; i < n; ++i) {
        const cd v = tones(i);
        x[i] = CF32{static_cast<F32>(v.real()), static_cast<F32>(v.imag())};
    }
    const Bodies b = BodiesOf(level);
    const vlStatus forward = b.forwardInPlace(x, plan.get(), nullptr);
    EXPECT_EQ(forward, VL_OK);
    const double dn = static_cast<double>(n);
    // The plan scales the inverse only, so the forward peaks are n and n / 2 and all other bins
    // are zero. Expected values are computed per index, which avoids a second array of n elements.
    EXPECT_LE(RelRmsErrorOf(x, n, [&](size_t k) {
                  return cd(k == tones.k1 ? dn : k == tones.k2 ? 0.5 * dn : 0.0, 0.0);
              }),
              5e-7)
        << vltest::LevelName(level) << " forward, order " << order;
    // The inverse runs only after a successful forward transform; otherwise that status is carried
    // on. From the allocation check on, EXPECT is used because a failing ASSERT would return
    // before the buffer is freed.
    const vlStatus inverse = forward == VL_OK ? b.inverseInPlace(x, plan.get(), nullptr) : forward;
    EXPECT_EQ(inverse, VL_OK);
    EXPECT_LE(RelRmsErrorOf(x, n, [&](size_t i) { return tones(i); }), 1e-6)
        << vltest::LevelName(level) << " round trip, order " << order;
    vlAlignedFree(x);
}

namespace {

std::atomic<int> gFailAt{0}, gCount{0}, gLive{0};

void* FailingMalloc(size_t bytes) {
    // Attempts are counted from 0 and include refused ones. With a limit of 2 the first two calls
    // may succeed and every later one returns null.
    if (gCount.fetch_add(1) >= gFailAt.load()) return nullptr;
    void* p = std::malloc(bytes);
    if (p) gLive.fetch_add(1);
    return p;
}

void CountingFree(void* p) {
    // Releasing null is legal and must not lower the count of live blocks.
    if (p) gLive.fetch_sub(1);
    std::free(p);
}

}  // namespace

FailingAllocator::FailingAllocator(int failAt) : saved_(vlAllocatorTable) {
    // The counters are reset before the hooks go in. Blocks should be obtained and released within
    // the same scope, or the live count no longer balances.
    gFailAt = failAt;
    gCount = 0;
    gLive = 0;
    vlAllocatorTable.allocate = FailingMalloc;
    vlAllocatorTable.release = CountingFree;
}

FailingAllocator::~FailingAllocator() { vlAllocatorTable = saved_; }
int FailingAllocator::allocations() const { return gCount.load(); }
int FailingAllocator::live() const { return gLive.load(); }

}  // namespace ffttest
