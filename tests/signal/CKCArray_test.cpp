/*
 * Pins down how complex sample arrays own and reuse their buffer, how they fail, and what their
 * copies carry. The plain array's Set empties the array on failure, while the timed array checks
 * its arguments first and leaves its contents alone when it refuses them. Copying methods build a
 * new object and fill it through Set, so an error's trail lists the inner Set first and the outer
 * method last. Most tests run tables of cases, and allocation failures are injected by a scoped
 * FailAllocation object that names which allocation is to fail.
 */
#include "signal/CKCArray.h"

#include "signal/CKCArrayFD.h"
#include "signal/CKFArray.h"
#include "signal/CKFArrayPwrHist.h"

#include "SignalTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

using sigtest::AllocationsOf;
using sigtest::Caught;
using sigtest::FailAllocation;
using sigtest::Raises;
using sigtest::Trail;

const char kNullData[] = "Null pointer to data.";
const char kBadCount[] = "Invalid number of input points.";

// An array owns the buffer its data pointer refers to. A member-wise copy would leave two objects
// holding one buffer, so copying has to go through Set or MakeCopy.
static_assert(std::has_virtual_destructor_v<CKCArray>, "derived arrays are deleted by base");
static_assert(!std::is_copy_constructible_v<CKCArrayTD>, "no member-wise copies");

std::vector<CKComplex> Ramp(int n, float scale = 1.0f)
{
    // Sample i is (scale * i, -scale * i - 0.5), so no two samples are alike when scale is
    // non-zero and a copy taken from the wrong offset shows up. Ramp(3) ends with (2, -2.5).
    std::vector<CKComplex> v;
    for (int i = 0; i < n; ++i)
        v.emplace_back(scale * i, -scale * i - 0.5f);
    return v;
}

bool SameSamples(const CKCArray& a, const CKComplex* want, int n)
{
    // The count is compared first, so memcmp never reads past a shorter array, and n == 0 skips it
    // because data may then be null. The comparison is of bytes: 0.0 and -0.0 would count as
    // different.
    return a.numPoints == n && (n == 0 || std::memcmp(a.data, want, sizeof(CKComplex) * n) == 0);
}

// A source array with every field set.
void Fill(CKCArrayTD& a, int n)
{
    const std::vector<CKComplex> v = Ramp(n);
    // A rate of 100 and a start of 1.0 put sample i at 1.0 + i / 100; the partial copy tests rely
    // on this.
    a.Set(n, v.data(), 100.0, 1.0);
    a.freqOrigin = 2.4e9;
    a.timeOrigin.Set(5, 3, 2011, 13, 45, 30.25);
}

// ------------------------------------------------------------------ Set

TEST(CKCArrayTest, SetCopies)
{
    const std::vector<CKComplex> v = Ramp(4);
    CKCArray a;
    a.Set(4, v.data());
    EXPECT_TRUE(SameSamples(a, v.data(), 4));
    // Fewer samples from a shifted source: both the count and the contents have to change.
    a.Set(3, v.data() + 1);
    EXPECT_TRUE(SameSamples(a, v.data() + 1, 3));

    const float re[] = {1, 2}, im[] = {3, 4};
    a.Set(2, re, im);
    ASSERT_EQ(a.numPoints, 2);
    EXPECT_EQ(a.data[1].re, 2.0f);
    EXPECT_EQ(a.data[1].im, 4.0f);
}

TEST(CKCArrayTest, SetKeepsABufferWithRoomAndReplacesOthers)
{
    // A buffer is kept while it holds the samples and at least half of it is
    // in use; the samples are right either way.
    const std::vector<CKComplex> v = Ramp(20);
    const std::vector<float> re = {1, 2, 3, 4, 5, 6, 7, 8}, im = {8, 7, 6, 5, 4, 3, 2, 1};
    struct Step {
        const char* name;
        int n;
        bool parts; // Set from real and imaginary parts
        bool kept;
    };
    // The steps run in order on one array, so each depends on the buffer left by the one before.
    // The room goes 8, 8, 8, then 9 for the larger count; 3 is under half of 9 and gets a new
    // buffer of 3, which is too small for the final 8. Reordering the rows changes the expected
    // results.
    const Step steps[] = {
        {"the same count", 8, false, true},
        {"fewer, half in use", 4, false, true},
        {"from parts, room enough", 8, true, true},
        {"more than it holds", 9, false, false},
        {"fewer than half", 3, false, false},
        {"from parts, more than it holds", 8, true, false},
    };
    CKCArrayTD a;
    a.Set(8, v.data(), 10.0, 0.0);
    for (const Step& s : steps) {
        // Sources start at v.data() + 1, unlike the first Set, so samples left over in a kept
        // buffer cannot pass for new ones.
        const int made = AllocationsOf([&] {
            if (s.parts)
                a.Set(s.n, re.data(), im.data(), 10.0, 0.0);
            else
                a.Set(s.n, v.data() + 1, 10.0, 0.0);
        });
        EXPECT_EQ(made, s.kept ? 0 : 1) << s.name;
        if (s.parts) {
            ASSERT_EQ(a.numPoints, s.n) << s.name;
            for (int i = 0; i < s.n; ++i)
                EXPECT_TRUE(a.data[i].re == re[i] && a.data[i].im == im[i]) << s.name << " " << i;
        } else {
            EXPECT_TRUE(SameSamples(a, v.data() + 1, s.n)) << s.name;
        }
    }

    // Zeros appended into room the buffer already has.
    a.Set(8, v.data(), 10.0, 0.0);
    // Five of eight is over half, so the buffer stays and its last three places still hold old
    // samples. AppendZeroData has to write the zeros rather than count on fresh memory.
    a.Set(5, v.data(), 10.0, 0.0);
    EXPECT_EQ(AllocationsOf([&] { a.AppendZeroData(3); }), 0);
    ASSERT_EQ(a.numPoints, 8);
    EXPECT_TRUE(std::memcmp(a.data, v.data(), 5 * sizeof(CKComplex)) == 0);
    for (int i = 5; i < 8; ++i)
        EXPECT_TRUE(a.data[i].re == 0.0f && a.data[i].im == 0.0f) << i;
}

#if defined(__SANITIZE_ADDRESS__)
TEST(CKCArrayDeathTest, AReadPastTheSamplesOfAKeptBufferIsStillCaught)
{
    // Index 6 is past the five samples but still inside the allocation made for eight, so
    // AddressSanitizer reports it only if the unused tail is poisoned. The volatile keeps the
    // compiler from dropping the read.
    const std::vector<CKComplex> v = Ramp(8);
    CKCArray a;
    a.Set(8, v.data());
    a.Set(5, v.data());
    EXPECT_DEATH(
        {
            volatile float x = a.data[6].re;
            (void)x;
        },
        "use-after-poison");
}
#endif

TEST(CKCArrayTest, SetFromItsOwnBuffer)
{
    const std::vector<CKComplex> v = Ramp(6);
    CKCArray a;
    a.Set(6, v.data());
    a.Set(6, a.data);
    EXPECT_TRUE(SameSamples(a, v.data(), 6));
    // Three of six keeps the buffer, so source places 2..4 overlap destination places 0..2. The
    // copy has to tolerate overlap.
    a.Set(3, a.data + 2);
    EXPECT_TRUE(SameSamples(a, v.data() + 2, 3));

    CKCArrayTD td;
    Fill(td, 6);
    // The array is its own source here, so the rate and the time origin must also come through
    // unchanged.
    td.Set(&td);
    EXPECT_TRUE(SameSamples(td, v.data(), 6));
    EXPECT_EQ(td.sampleRate, 100.0);
    EXPECT_EQ(td.timeOrigin.date.year, 2011);
    td.Set(4, td.data + 1, 50.0, 0.5);
    EXPECT_TRUE(SameSamples(td, v.data() + 1, 4));

    CKCArrayFD fd;
    fd.Set(6, v.data(), -10.0, 1.0);
    // Two of six is under half, which calls for a new buffer, and the source lies in the old one:
    // the samples must be copied out before that is freed. The new stop frequency is 0 + 1 * 2 =
    // 2.
    fd.Set(2, fd.data + 4, 0.0, 2.0);
    EXPECT_TRUE(SameSamples(fd, v.data() + 4, 2));
    EXPECT_EQ(fd.stopFreq, 2.0);
}

TEST(CKCArrayTest, FailedSetLeavesTheArrayEmpty)
{
    const std::vector<CKComplex> v = Ramp(3);
    const float re[] = {1, 2, 3};
    // Counts the 3-sample buffer has no room for need a new one.
    const std::vector<CKComplex> big = Ramp(7);
    const float bigRe[] = {1, 2, 3, 4, 5, 6, 7};
    struct Case {
        const char* name;
        std::function<void(CKCArray&)> call;
        int code;
        const char* text;
    };
    // Each FailAllocation is declared inside its lambda, so its scope covers just the Set call and
    // not the checks that follow. Seven samples do not fit the buffer of three, which makes an
    // allocation certain.
    const Case cases[] = {
        {"count 0", [&](CKCArray& a) { a.Set(0, v.data()); }, 0, kBadCount},
        {"negative count", [&](CKCArray& a) { a.Set(-1, v.data()); }, 0, kBadCount},
        {"null", [&](CKCArray& a) { a.Set(3, static_cast<const CKComplex*>(nullptr)); }, 0, kNullData},
        {"null part", [&](CKCArray& a) { a.Set(3, re, nullptr); }, 0, kNullData},
        {"other null part", [&](CKCArray& a) { a.Set(3, nullptr, re); }, 0, kNullData},
        {"parts count 0", [&](CKCArray& a) { a.Set(0, re, re); }, 0, kBadCount},
        {"allocation", [&](CKCArray& a) { FailAllocation f(1); a.Set(7, big.data()); }, 1, "Error allocating memory."},
        {"allocation of parts", [&](CKCArray& a) { FailAllocation f(1); a.Set(7, bigRe, bigRe); }, 1, "Error allocating memory."},
    };
    for (const Case& c : cases) {
        // A fresh array for each case, because the failing Set empties it.
        CKCArray a;
        a.Set(3, v.data());
        EXPECT_TRUE(Raises([&] { c.call(a); }, c.code, c.text, Trail({"CKCArray::Set"}))) << c.name;
        EXPECT_EQ(a.numPoints, 0) << c.name;
        EXPECT_EQ(a.data, nullptr) << c.name;
    }
}

TEST(CKCArrayTDTest, ArgumentErrorsLeaveTheArrayAsItWas)
{
    const std::vector<CKComplex> v = Ramp(3);
    const float re[] = {1, 2, 3};
    struct Case {
        const char* name;
        std::function<void(CKCArrayTD&)> call;
        const char* text;
    };
    // The trail holds CKCArrayTD::Set alone: these checks come before the plain array's Set, which
    // would empty the array. In the last row the source has neither samples nor a valid rate, and
    // the rate is what gets reported. The count message differs between the complex and the
    // separate-parts forms.
    const Case cases[] = {
        {"count 0", [&](CKCArrayTD& a) { a.Set(0, v.data(), 10.0, 0.0); }, kBadCount},
        {"null", [&](CKCArrayTD& a) { a.Set(2, static_cast<const CKComplex*>(nullptr), 10.0, 0.0); }, kNullData},
        {"rate 0", [&](CKCArrayTD& a) { a.Set(2, v.data(), 0.0, 0.0); }, "Invalid sample rate."},
        {"rate NaN", [&](CKCArrayTD& a) { a.Set(2, v.data(), std::nan(""), 0.0); }, "Invalid sample rate."},
        {"parts null", [&](CKCArrayTD& a) { a.Set(2, re, nullptr, 10.0, 0.0); }, kNullData},
        {"parts count 0", [&](CKCArrayTD& a) { a.Set(0, re, re, 10.0, 0.0); }, "Invalid number of points."},
        {"parts rate", [&](CKCArrayTD& a) { a.Set(2, re, re, -1.0, 0.0); }, "Invalid sample rate."},
        {"source null", [&](CKCArrayTD& a) { a.Set(static_cast<const CKCArrayTD*>(nullptr)); }, kNullData},
        {"source rate", [&](CKCArrayTD& a) { CKCArrayTD s; a.Set(&s); }, "Invalid sample rate."},
    };
    for (const Case& c : cases) {
        CKCArrayTD a;
        Fill(a, 3);
        EXPECT_TRUE(Raises([&] { c.call(a); }, 0, c.text, Trail({"CKCArrayTD::Set"}))) << c.name;
        EXPECT_TRUE(SameSamples(a, v.data(), 3)) << c.name;
        EXPECT_EQ(a.sampleRate, 100.0);
        EXPECT_EQ(a.startTime, 1.0);
    }
    // An empty source with a rate fails at the sample level and empties the array.
    CKCArrayTD a, empty;
    Fill(a, 3);
    // The rate gets the source past the timed array's own checks, so the null data is found one
    // level down, in CKCArray::Set.
    empty.sampleRate = 5.0;
    EXPECT_TRUE(Raises([&] { a.Set(&empty); }, 0, kNullData,
                       Trail({"CKCArray::Set", "CKCArrayTD::Set"})));
    EXPECT_EQ(a.numPoints, 0);
}

TEST(CKCArrayTDTest, SetKeepsOrCopiesTheOrigins)
{
    CKCArrayTD src;
    Fill(src, 4);
    CKCArrayTD a;
    // A Set from bare samples leaves both origins as they were; a Set from another timed array
    // takes them over along with the rate and start time.
    a.freqOrigin = 1.0;
    a.Set(2, src.data, 8.0, 3.0);
    EXPECT_EQ(a.freqOrigin, 1.0);
    EXPECT_TRUE(a.timeOrigin.IsZero());
    a.Set(&src);
    EXPECT_EQ(a.freqOrigin, 2.4e9);
    EXPECT_EQ(a.sampleRate, 100.0);
    EXPECT_EQ(a.startTime, 1.0);
    EXPECT_EQ(a.GetTimeOrigin().time.seconds, 30.25);
    CKDateTime t;
    t.Set(1, 1, 2020, 0, 0, 0.0);
    a.SetTimeOrigin(t);
    EXPECT_EQ(a.timeOrigin.date.year, 2020);
    a.SetTimeOrigin(&src.timeOrigin);
    EXPECT_EQ(a.timeOrigin.date.year, 2011);
    // A null origin is ignored, not treated as a reset: the year stays 2011.
    a.SetTimeOrigin(static_cast<const CKDateTime*>(nullptr));
    EXPECT_EQ(a.timeOrigin.date.year, 2011);

    // The constructor sets; a failing one passes the error on.
    CKCArrayTD built(4, src.data, 20.0, 0.5);
    EXPECT_TRUE(SameSamples(built, src.data, 4));
    EXPECT_EQ(built.sampleRate, 20.0);
    EXPECT_TRUE(Raises([&] { CKCArrayTD bad(4, src.data, 0.0, 0.0); }, 0, "Invalid sample rate.",
                       Trail({"CKCArrayTD::Set"})));
    // When a constructor throws, the language releases the memory obtained by new, so the delete
    // is reached only if construction succeeds.
    EXPECT_TRUE(Raises([&] { delete new CKCArrayTD(0, src.data, 1.0, 0.0); }, 0, kBadCount,
                       Trail({"CKCArrayTD::Set"})));

    // DeleteData frees the samples and keeps the rest.
    a.DeleteData();
    // The rate and frequency origin outlive the samples, so numPoints, not sampleRate, tells
    // whether the array holds anything.
    EXPECT_EQ(a.numPoints, 0);
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.sampleRate, 100.0);
    EXPECT_EQ(a.freqOrigin, 2.4e9);
}

TEST(CKCArrayTest, AppendZeroData)
{
    const std::vector<CKComplex> v = {{1, 2}, {3, 4}};
    CKCArray a;
    a.Set(2, v.data());
    a.AppendZeroData(3);
    ASSERT_EQ(a.numPoints, 5);
    EXPECT_TRUE(std::memcmp(a.data, v.data(), 2 * sizeof(CKComplex)) == 0);
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(a.data[i].re, 0.0f);
        EXPECT_EQ(a.data[i].im, 0.0f);
    }
    struct Case {
        int n;
        bool empty;
        const char* text;
    };
    // The largest int is refused because adding it to the two existing samples would overflow the
    // count. An empty array has its own message, even with a valid count.
    const Case cases[] = {
        {0, false, "Invalid number of points."},
        {-2, false, "Invalid number of points."},
        {1, true, "Attempt to append zeros to non-existent data."},
        {0x7FFFFFFF, false, "Invalid number of points."},
    };
    for (const Case& c : cases) {
        CKCArray b;
        if (!c.empty)
            b.Set(2, v.data());
        EXPECT_TRUE(Raises([&] { b.AppendZeroData(c.n); }, 0, c.text,
                           Trail({"CKCArray::AppendZeroData"})))
            << c.n;
        // A refused append leaves the count as it was, unlike a failing Set on the same class.
        EXPECT_EQ(b.numPoints, c.empty ? 0 : 2);
    }
    // One more sample needs a bigger buffer. The old one may be let go only after the new one is
    // obtained, so the five samples survive the failure.
    FailAllocation fail(1);
    EXPECT_TRUE(Raises([&] { a.AppendZeroData(1); }, 1, "Error allocating memory.",
                       Trail({"CKCArray::AppendZeroData"})));
    EXPECT_EQ(a.numPoints, 5);
    EXPECT_EQ(a.data[1].im, 4.0f);
}

// ------------------------------------------------------------------ copies

TEST(CKCArrayTDTest, MakeCopy)
{
    CKCArrayTD src;
    Fill(src, 100);
    std::unique_ptr<CKCArrayTD> all(src.MakeCopy());
    EXPECT_TRUE(SameSamples(*all, src.data, 100));
    EXPECT_NE(all->data, src.data);
    EXPECT_EQ(all->sampleRate, 100.0);
    EXPECT_EQ(all->startTime, 1.0);
    EXPECT_EQ(all->freqOrigin, 2.4e9);
    EXPECT_TRUE(CKDateTime::IsEqual(all->timeOrigin, src.timeOrigin, 0.0));

    // Arguments are the first sample and the count. The start time moves with the first sample,
    // 1.0 + 10 / 100 = 1.1, while the time origin stays put. 1.1 is not exact in binary, hence the
    // tolerant comparison.
    std::unique_ptr<CKCArrayTD> part(src.MakeCopy(10, 5));
    EXPECT_TRUE(SameSamples(*part, src.data + 10, 5));
    EXPECT_DOUBLE_EQ(part->startTime, 1.1);
    EXPECT_EQ(part->freqOrigin, 2.4e9);
    EXPECT_EQ(part->timeOrigin.date.day, 5);

    // A count of 0 asks for the whole array.
    std::unique_ptr<CKCArrayTD> whole(src.MakeCopy(0, 0));
    EXPECT_TRUE(SameSamples(*whole, src.data, 100));
    // 95 + 5 = 100 is the last range that fits; the error test below starts at 96 and is refused.
    std::unique_ptr<CKCArrayTD> tail(src.MakeCopy(95, 5));
    EXPECT_TRUE(SameSamples(*tail, src.data + 95, 5));
}

TEST(CKCArrayTDTest, MakeCopyErrors)
{
    CKCArrayTD zeroRate, negativeRate, good, empty;
    Fill(zeroRate, 4);
    // Written straight to the field, because Set would refuse such a rate.
    zeroRate.sampleRate = 0.0;
    Fill(negativeRate, 4);
    negativeRate.sampleRate = -2.0;
    Fill(good, 100);
    empty.sampleRate = 10.0;
    const char* range = "Invalid range of samples to copy.";
    struct Case {
        const char* name;
        std::function<CKCArrayTD*()> call;
        const char* text;
        std::string trail;
    };
    // The two trails tell where a call was stopped: in MakeCopy's own checks, or later in the Set
    // that fills the new array.
    const std::string copy = Trail({"CKCArrayTD::MakeCopy"});
    const std::string viaSet = Trail({"CKCArrayTD::Set", "CKCArrayTD::MakeCopy"});
    // A range copy refuses a zero rate itself, since the start offset is divided by it, but leaves
    // a negative rate to Set. Negative counts with a start inside the array or at its end also
    // reach Set, whereas 150 with -60 is refused for its start although the sum, 90, is in range.
    // With start 1, a count of 0 means all 100 samples, and 1 + 100 runs past the end.
    const Case cases[] = {
        {"whole, rate 0", [&] { return zeroRate.MakeCopy(); }, "Invalid sample rate.", viaSet},
        {"range, rate 0", [&] { return zeroRate.MakeCopy(0, 0); }, " sample cannot be zero", copy},
        {"whole, negative rate", [&] { return negativeRate.MakeCopy(); }, "Invalid sample rate.", viaSet},
        {"range, negative rate", [&] { return negativeRate.MakeCopy(0, 0); }, "Invalid sample rate.", viaSet},
        {"empty", [&] { return empty.MakeCopy(); }, kNullData, viaSet},
        {"empty range", [&] { return empty.MakeCopy(0, 0); }, kNullData, viaSet},
        {"negative count", [&] { return good.MakeCopy(3, -1); }, kBadCount, viaSet},
        {"negative count from the end", [&] { return good.MakeCopy(100, -1); }, kBadCount, viaSet},
        {"negative count past the end", [&] { return good.MakeCopy(150, -60); }, range, copy},
        // Ranges outside the array are refused instead of read.
        {"negative start", [&] { return good.MakeCopy(-1, 5); }, range, copy},
        {"past the end", [&] { return good.MakeCopy(96, 5); }, range, copy},
        {"start past the end, whole count", [&] { return good.MakeCopy(1, 0); }, range, copy},
        {"empty, start 1", [&] { return empty.MakeCopy(1, 0); }, range, copy},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Raises([&] { delete c.call(); }, 0, c.text, c.trail)) << c.name;

    // The trail of a failure deep inside, innermost first.
    FailAllocation fail(2);
    // The first allocation is the new object and the second its sample buffer, so failing the
    // second stops the call inside CKCArray::Set with two callers above it.
    EXPECT_TRUE(Raises([&] { delete good.MakeCopy(); }, 1, "Error allocating memory.",
                       Trail({"CKCArray::Set", "CKCArrayTD::Set", "CKCArrayTD::MakeCopy"})));
}

TEST(CKCArrayTest, DerivedFloatCopies)
{
    const std::vector<CKComplex> v = {{0, 0}, {1, 0}, {3, 4}, {0, 1}, {-1, 0}};
    CKCArray a;
    a.Set(5, v.data());
    struct Case {
        const char* name;
        CKFArray* (CKCArray::*make)() const;
        std::vector<float> want;
        float tolerance;
    };
    // The magnitude of 3 + 4j is 5, about 13.98 dB. The added 1e-10 keeps the logarithm finite at
    // zero, where it gives 20 * log10(1e-10) = -200.
    const float dB = static_cast<float>(20 * std::log10(5 + 1e-10));
    // The dBm column is the dB column plus 10, except at zero, where it stays at -200. That
    // differs from the -190 a spectrum lookup gives for a zero bin. The unwrapped phases equal the
    // plain ones because no step between neighbours exceeds 180 degrees, so this input needs no
    // unwrapping.
    const Case cases[] = {
        {"real", &CKCArray::MakeCopyOfReal, {0, 1, 3, 0, -1}, 0},
        {"imag", &CKCArray::MakeCopyOfImag, {0, 0, 4, 1, 0}, 0},
        {"dB20", &CKCArray::MakeCopyOfMagdB20, {-200, 0, dB, 0, 0}, 2e-3f},
        {"dBm", &CKCArray::MakeCopyOfMagdBm, {-200, 10, dB + 10, 10, 10}, 2e-3f},
        {"phase", &CKCArray::MakeCopyOfPhaseDeg, {0, 0, 53.130102f, 90, 180}, 1e-4f},
        {"unwrapped", &CKCArray::MakeCopyOfUnwrappedPhaseDeg, {0, 0, 53.130102f, 90, 180}, 1e-4f},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CKFArray> f((a.*c.make)());
        ASSERT_EQ(f->numPoints, 5) << c.name;
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(f->data[i], c.want[i], c.tolerance) << c.name << " " << i;
    }
    // The copies must not alter their source.
    EXPECT_TRUE(SameSamples(a, v.data(), 5));

    // The order has to match the cases table above, as the loop pairs names[k] with cases[k].make.
    const char* names[] = {"CKCArray::MakeCopyOfReal", "CKCArray::MakeCopyOfImag",
                           "CKCArray::MakeCopyOfMagdB20", "CKCArray::MakeCopyOfMagdBm",
                           "CKCArray::MakeCopyOfPhaseDeg",
                           "CKCArray::MakeCopyOfUnwrappedPhaseDeg"};
    CKCArray empty;
    for (int k = 0; k < 6; ++k) {
        CKFArray* (CKCArray::*make)() const = cases[k].make;
        const std::string trail = Trail({"CKFArray::Set", names[k]});
        EXPECT_TRUE(Raises([&] { delete (empty.*make)(); }, 0, kBadCount, trail)) << names[k];
    }
}

TEST(CKCArrayTDTest, TimedCopies)
{
    CKCArrayTD src;
    Fill(src, 3);
    std::unique_ptr<CKFArrayTD> re(src.MakeCopyOfReal());
    std::unique_ptr<CKFArrayTD> im(src.MakeCopyOfImag());
    // The last sample of Ramp(3) is (2, -2.5), split here into its two parts.
    EXPECT_EQ(re->data[2], 2.0f);
    EXPECT_EQ(im->data[2], -2.5f);
    for (const CKFArrayTD* f : {re.get(), im.get()}) {
        EXPECT_EQ(f->numPoints, 3);
        EXPECT_EQ(f->sampleRate, 100.0);
        EXPECT_EQ(f->startTime, 1.0);
        EXPECT_EQ(f->freqOrigin, 2.4e9);
        EXPECT_EQ(f->timeOrigin.time.minute, 45);
    }

    CKCArrayTD t;
    const std::vector<CKComplex> v = Ramp(3);
    // A rate of 4 spaces the samples 0.25 s apart, which is exact in binary, so the times 2.0,
    // 2.25 and 2.5 can be compared with plain equality.
    t.Set(3, v.data(), 4.0, 2.0);
    std::unique_ptr<CKDArray> times(t.MakeCopyOfTime());
    ASSERT_EQ(times->numPoints, 3);
    EXPECT_EQ(times->data[0], 2.0);
    EXPECT_EQ(times->data[1], 2.25);
    EXPECT_EQ(times->data[2], 2.5);

    CKCArrayTD empty;
    // Three entries in the trail show that the timed method builds on the plain array's method of
    // the same name, which in turn fails in CKFArray::Set.
    EXPECT_TRUE(Raises([&] { delete empty.MakeCopyOfReal(); }, 0, kBadCount,
                       Trail({"CKFArray::Set", "CKCArray::MakeCopyOfReal",
                              "CKCArrayTD::MakeCopyOfReal"})));
    EXPECT_TRUE(Raises([&] { delete empty.MakeCopyOfTime(); }, 0,
                       kBadCount,
                       Trail({"CKArrayMath::Ramp", "CKCArrayTD::MakeCopyOfTime"})));
}

// Every allocation of every copying method may fail: the error is code 1 and
// names the method last, nothing leaks (LeakSanitizer checks at exit), and the
// source never changes.
TEST(CKCArrayTest, EveryAllocationFailureIsCleanedUp)
{
    CKCArrayTD src;
    Fill(src, 16);
    CKCSpectrumArray spectrum;
    spectrum.Set(16, src.data, -8.0, 1.0);
    struct Case {
        const char* method;
        std::function<void()> call;
    };
    // The qualified call to CKCArrayFD::MakeCopy picks the base version, since CKCSpectrumArray
    // has its own, listed last. Each lambda deletes its result, so a run that succeeds leaves
    // nothing for the leak checker to report.
    const Case cases[] = {
        {"CKCArrayTD::MakeCopy", [&] { delete src.MakeCopy(); }},
        {"CKCArrayTD::MakeCopy", [&] { delete src.MakeCopy(2, 5); }},
        {"CKCArrayTD::MakeCopyOfReal", [&] { delete src.MakeCopyOfReal(); }},
        {"CKCArrayTD::MakeCopyOfImag", [&] { delete src.MakeCopyOfImag(); }},
        {"CKCArrayTD::MakeCopyOfTime", [&] { delete src.MakeCopyOfTime(); }},
        {"CKCArray::MakeCopyOfMagdB20", [&] { delete src.MakeCopyOfMagdB20(); }},
        {"CKCArray::MakeCopyOfMagdBm", [&] { delete src.MakeCopyOfMagdBm(); }},
        {"CKCArray::MakeCopyOfPhaseDeg", [&] { delete src.MakeCopyOfPhaseDeg(); }},
        {"CKCArray::MakeCopyOfUnwrappedPhaseDeg", [&] { delete src.MakeCopyOfUnwrappedPhaseDeg(); }},
        {"CKCArray::MakePowerHistogram", [&] { delete src.MakePowerHistogram(-200, 50, 1); }},
        {"CKCArrayFD::MakeCopy", [&] { delete spectrum.CKCArrayFD::MakeCopy(); }},
        {"CKCArrayFD::MakeCopyOfFreq", [&] { delete spectrum.MakeCopyOfFreq(); }},
        {"CKCArrayFD::MakePowerHistogramExclude",
         [&] { delete spectrum.MakePowerHistogramExclude(-200, 50, 1, true, -2.0, 2.0); }},
        {"CKCSpectrumArray::MakeCopy", [&] { delete spectrum.MakeCopy(); }},
    };
    for (const Case& c : cases) {
        int failures = 0;
        // Pass k makes the k-th allocation fail. A method with two allocations fails for k = 1 and
        // 2; at k = 3 the injected failure is never used, the call must succeed, and the loop
        // ends.
        for (int k = 1; k < 20; ++k) {
            // Declared outside the block so that the error and the flag outlive the injection. The
            // checks below build strings of their own and must not run with a failure pending.
            std::unique_ptr<CKError> e;
            bool spent;
            {
                FailAllocation fail(k);
                e = Caught(c.call);
                // Read while the FailAllocation object still exists, as it tells whether the
                // injected failure was used.
                spent = FailAllocation::Spent();
            }
            if (!spent) {
                EXPECT_EQ(e, nullptr) << c.method;
                break;
            }
            ++failures;
            ASSERT_NE(e, nullptr) << c.method << " allocation " << k;
            EXPECT_EQ(e->code, 1) << c.method;
            const std::string stack = e->GetCallStack();
            // Entries end in a newline, and the outermost method comes last. The size is tested
            // first because the unsigned subtraction would wrap for a stack shorter than the name.
            const std::string last = std::string(c.method) + "\n";
            EXPECT_TRUE(stack.size() >= last.size() &&
                        stack.compare(stack.size() - last.size(), last.size(), last) == 0)
                << stack;
        }
        // Each of these methods allocates at least an object and its buffer, so fewer than two
        // failures would mean the injection missed one.
        EXPECT_GE(failures, 2) << c.method;
        // Compared with a freshly built ramp after each method, so a change to the source is
        // pinned to the method that made it.
        const std::vector<CKComplex> v = Ramp(16);
        EXPECT_TRUE(SameSamples(src, v.data(), 16));
        EXPECT_EQ(src.sampleRate, 100.0);
    }
}

TEST(CKCArrayTest, DeletingDerivedArraysThroughTheBase)
{
    const std::vector<CKComplex> v = Ramp(4);
    std::vector<std::unique_ptr<CKCArray>> arrays;
    arrays.emplace_back(new CKCArrayTD(4, v.data(), 1.0, 0.0));
    arrays.emplace_back(new CKCArrayFD);
    arrays.emplace_back(new CKCSpectrumArray);
    // Gives the spectrum a buffer as well, so its deletion through the base has samples to free;
    // the second array stays empty to cover that case. The cast is valid because a
    // CKCSpectrumArray is a CKCArrayFD.
    static_cast<CKCArrayFD*>(arrays[2].get())->Set(4, v.data(), 0.0, 1.0);
    // ASan reports a size mismatch when the unique_ptrs delete these if the
    // destructor is not virtual.
    EXPECT_EQ(arrays[0]->numPoints, 4);
}

} // namespace
