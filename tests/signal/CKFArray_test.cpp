/*
 * Exercises the float and double sample arrays through their public fields: numPoints, data and,
 * for CKDArray, top. Values() copies the live elements into a vector, so one comparison covers
 * both length and contents. Expected errors go through Raises, which needs the code, the text and
 * the whole call stack to match; here bad arguments carry code 0 and a failed allocation code 1.
 * FailAllocation counts container allocations on the thread from the moment it is created, so the
 * arrays are filled before it is armed.
 */
#include "signal/CKFArray.h"

#include "signal/CKFArrayPwrHist.h"

#include "SignalTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

using sigtest::FailAllocation;
using sigtest::Raises;
using sigtest::Trail;

const char kNullData[] = "Null pointer to data.";
const char kBadCount[] = "Invalid number of input points.";

std::vector<float> Values(const CKFArray& a)
{
    return std::vector<float>(a.data, a.data + a.numPoints);
}

std::vector<double> Values(const CKDArray& a)
{
    return std::vector<double>(a.data, a.data + a.numPoints);
}

static_assert(std::has_virtual_destructor_v<CKFArray>, "derived arrays are deleted by base");
static_assert(!std::is_copy_constructible_v<CKFArray> && !std::is_copy_assignable_v<CKDArray>,
              "arrays own their buffers: no member-wise copies");

// ------------------------------------------------------------------ CKFArray

TEST(CKFArrayTest, SetKeepsABufferWithRoomAndReplacesOthers)
{
    const float v[] = {1, 2, 3, 4};
    CKFArray a;
    a.Set(3, v);
    // Counting allocations is what tells a reused buffer from a replaced one; the values would
    // come out the same either way.
    EXPECT_EQ(sigtest::AllocationsOf([&] { a.Set(3, v + 1); }), 0);
    EXPECT_EQ(Values(a), (std::vector<float>{2, 3, 4}));
    EXPECT_EQ(sigtest::AllocationsOf([&] { a.Set(2, v); }), 0);
    EXPECT_EQ(Values(a), (std::vector<float>{1, 2}));
    EXPECT_EQ(sigtest::AllocationsOf([&] { a.Set(4, v); }), 1);
    EXPECT_EQ(Values(a), (std::vector<float>{1, 2, 3, 4}));
    // One point would fit in the four slots, yet a new buffer is expected, while going from 3
    // points to 2 kept the old one. Fitting alone therefore does not decide reuse.
    EXPECT_EQ(sigtest::AllocationsOf([&] { a.Set(1, v + 3); }), 1);
    EXPECT_EQ(Values(a), (std::vector<float>{4}));
    a.DeleteData();
    EXPECT_EQ(a.numPoints, 0);
    EXPECT_EQ(a.data, nullptr);
}

TEST(CKFArrayTest, FailedSetLeavesTheArrayEmpty)
{
    const float v[] = {1, 2, 3};
    struct Case {
        int n;
        const float* src;
        const char* text;
    };
    // The last case is wrong in both arguments and expects the null text, which fixes the order of
    // the checks: pointer first, then count.
    const Case cases[] = {{0, v, kBadCount}, {-3, v, kBadCount}, {3, nullptr, kNullData},
                          {0, nullptr, kNullData}};
    for (const Case& c : cases) {
        CKFArray a;
        // Filled first, so that the empty state afterwards can only come from the failed call.
        a.Set(3, v);
        EXPECT_TRUE(Raises([&] { a.Set(c.n, c.src); }, 0, c.text, Trail({"CKFArray::Set"})));
        EXPECT_EQ(a.numPoints, 0);
        EXPECT_EQ(a.data, nullptr);
    }
    // A count the buffer has no room for needs a new one.
    const float w[] = {1, 2, 3, 4, 5, 6, 7};
    CKFArray a;
    a.Set(3, v);
    // Armed after the three-point Set, whose own allocation would otherwise be the one to fail.
    FailAllocation fail(1);
    EXPECT_TRUE(Raises([&] { a.Set(7, w); }, 1, "Error allocating memory.", Trail({"CKFArray::Set"})));
    EXPECT_EQ(a.numPoints, 0);
    EXPECT_EQ(a.data, nullptr);
}

TEST(CKFArrayTest, SetFromItsOwnBuffer)
{
    const float v[] = {1, 2, 3, 4, 5};
    CKFArray a;
    a.Set(5, v);
    // Source and destination are the same memory, so the old buffer must not be released or
    // overwritten before its values have been read.
    a.Set(5, a.data);
    EXPECT_EQ(Values(a), (std::vector<float>{1, 2, 3, 4, 5}));
    // The source starts inside the array's own buffer and overlaps the destination: slots 2 to 4
    // (3, 4, 5) must arrive in slots 0 to 2.
    a.Set(3, a.data + 2);
    EXPECT_EQ(Values(a), (std::vector<float>{3, 4, 5}));
    a.Set(2, a.data);
    EXPECT_EQ(Values(a), (std::vector<float>{3, 4}));
}

TEST(CKFArrayTest, DeletingDerivedArraysThroughTheBase)
{
    const float v[] = {1, 2};
    std::unique_ptr<CKFArray> td(new CKFArrayTD);
    td->Set(2, v);
    std::unique_ptr<CKFArray> hist(new CKFArrayPwrHist(2, v, -10.0f, 1.0f));
    EXPECT_EQ(hist->numPoints, 2);
    // ASan reports a size mismatch here if the destructor is not virtual.
}

// ------------------------------------------------------------------ CKFArrayTD

TEST(CKFArrayTDTest, SetKeepsOriginsAndRejectsBadArgumentsUnchanged)
{
    const float v[] = {1, 2, 3};
    CKFArrayTD a;
    a.freqOrigin = 7e6;
    a.timeOrigin.Set(5, 3, 2011, 1, 2, 3.5);
    // The four-argument Set writes samples, rate and start time only. The frequency and time
    // origins set beforehand have to survive it, so callers manage them separately.
    a.Set(3, v, 100.0, 2.0);
    EXPECT_EQ(a.sampleRate, 100.0);
    EXPECT_EQ(a.startTime, 2.0);
    EXPECT_EQ(a.freqOrigin, 7e6);
    EXPECT_EQ(a.GetTimeOrigin().date.day, 5);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int n;
        const float* src;
        double rate;
        const char* text;
    };
    // NaN needs its own case because every ordered comparison with it is false: a check written as
    // rate <= 0 would let it through.
    const Case cases[] = {
        {3, nullptr, 10, kNullData}, {0, v, 10, kBadCount},
        {2, v, 0, "Invalid sample rate."}, {2, v, -1, "Invalid sample rate."},
        {2, v, nan, "Invalid sample rate."},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Raises([&] { a.Set(c.n, c.src, c.rate, 0.0); }, 0, c.text,
                           Trail({"CKFArrayTD::Set"})));
        // Unlike CKFArray::Set, which empties the array on failure, this overload checks its
        // arguments before touching anything. The trail shows the same, as CKFArray::Set does not
        // appear in it.
        EXPECT_EQ(Values(a), (std::vector<float>{1, 2, 3}));
        EXPECT_EQ(a.sampleRate, 100.0);
    }
}

TEST(CKFArrayTDTest, SetFromOtherArrays)
{
    const float v[] = {4, 5};
    CKFArray plain;
    plain.Set(2, v);
    CKFArrayTD a;
    a.Set(&plain, 8.0, -1.0);
    EXPECT_EQ(Values(a), (std::vector<float>{4, 5}));
    EXPECT_EQ(a.startTime, -1.0);

    // An empty array has null data, so the base Set reports the null pointer rather than the
    // count. The trail lists the inner method first.
    CKFArray empty;
    // The count is CKFArray::Set's test; its failure empties the array.
    EXPECT_TRUE(Raises([&] { a.Set(&empty, 8.0, 0.0); }, 0, kNullData,
                       Trail({"CKFArray::Set", "CKFArrayTD::Set"})));
    EXPECT_EQ(a.numPoints, 0);
    EXPECT_TRUE(Raises([&] { a.Set(static_cast<const CKFArray*>(nullptr), 8.0, 0.0); }, 0,
                       kNullData, Trail({"CKFArrayTD::Set"})));
    // The source is valid here, and the trail holds only the outer method: the rate is rejected
    // before the base Set is reached.
    EXPECT_TRUE(Raises([&] { a.Set(&plain, 0.0, 0.0); }, 0, "Invalid sample rate.",
                       Trail({"CKFArrayTD::Set"})));

    CKFArrayTD src;
    src.Set(2, v, 50.0, 3.0);
    src.freqOrigin = 1e9;
    src.timeOrigin.Set(1, 2, 2003, 4, 5, 6.0);
    // Copying from another CKFArrayTD takes the origins along with samples, rate and start time.
    // The target is still empty from the failure above.
    a.Set(&src);
    EXPECT_EQ(Values(a), (std::vector<float>{4, 5}));
    EXPECT_EQ(a.sampleRate, 50.0);
    EXPECT_EQ(a.startTime, 3.0);
    EXPECT_EQ(a.freqOrigin, 1e9);
    EXPECT_EQ(a.timeOrigin.date.year, 2003);
    // Setting an array from itself must keep both samples and origins.
    a.Set(&a);
    EXPECT_EQ(Values(a), (std::vector<float>{4, 5}));
    EXPECT_EQ(a.timeOrigin.time.hour, 4);
    EXPECT_TRUE(Raises([&] { a.Set(static_cast<const CKFArrayTD*>(nullptr)); }, 0, kNullData,
                       Trail({"CKFArrayTD::Set"})));
}

// ------------------------------------------------------------------ CKDArray

TEST(CKDArrayTest, RollingAppends)
{
    CKDArray a;
    a.Create(3);
    EXPECT_EQ(Values(a), (std::vector<double>{0, 0, 0}));
    // The first three values fill slots 0 to 2 and leave top at 3, one past the end. The fourth
    // finds no free slot, so the contents move down by one and 4 goes into the last slot.
    for (double v : {1.0, 2.0, 3.0, 4.0})
        a.AddValueForward(v);
    EXPECT_EQ(Values(a), (std::vector<double>{2, 3, 4}));
    EXPECT_EQ(a.top, 3);
    // With top at 3 the reverse write starts at the last slot, replaces the 4 and leaves top at 1,
    // the next slot downwards.
    a.AddValueReverse(0.0);
    EXPECT_EQ(Values(a), (std::vector<double>{2, 3, 0}));
    EXPECT_EQ(a.top, 1);

    CKDArray r;
    r.Create(3);
    r.AddValueReverse(1.0);
    EXPECT_EQ(Values(r), (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(r.top, -1);
    // With top at -1 each reverse append moves the contents up by one and writes slot 0: {1,0,0}
    // becomes {2,1,0}, {3,2,1}, then {4,3,2}.
    for (double v : {2.0, 3.0, 4.0})
        r.AddValueReverse(v);
    EXPECT_EQ(Values(r), (std::vector<double>{4, 3, 2}));
    EXPECT_EQ(r.top, -1);
    // Forward again from below slot 0 starts at slot 0.
    r.AddValueForward(9.0);
    EXPECT_EQ(Values(r), (std::vector<double>{9, 3, 2}));
    EXPECT_EQ(r.top, 1);

    // A one-slot buffer keeps the newest value.
    CKDArray one;
    one.Create(1);
    one.AddValueForward(5.0);
    one.AddValueForward(6.0);
    one.AddValueReverse(7.0);
    EXPECT_EQ(Values(one), (std::vector<double>{7}));

    // Create resets top and zeroes, reusing a buffer of the same size.
    const double* buffer = a.data;
    a.Create(3);
    EXPECT_EQ(a.data, buffer);
    EXPECT_EQ(a.top, 0);
    EXPECT_EQ(Values(a), (std::vector<double>{0, 0, 0}));
}

TEST(CKDArrayTest, Lookups)
{
    const double v[] = {1, 2, 3};
    CKDArray a;
    a.Set(3, v);
    EXPECT_EQ(a.GetValue(2), 3.0);
    // 2.5 lies midway between 2 and 3, and the tie goes to the lower index.
    EXPECT_EQ(a.GetNearestIndex(2.5), 1);
    EXPECT_EQ(a.GetNearestIndex(2.6), 2);
    EXPECT_EQ(a.GetNearestIndex(-100.0), 0);
    EXPECT_EQ(Values(a), (std::vector<double>{1, 2, 3}));
    CKDArray single;
    single.Set(1, v);
    EXPECT_EQ(single.GetNearestIndex(1e9), 0);

    const double m[] = {-200, -50, -60};
    CKDArray b;
    b.Set(3, m);
    // The argument is a value to leave out, not a limit: without -200 the smallest of the rest is
    // -60. If no element equals it, as with 0 below, all of them count.
    EXPECT_EQ(b.GetMinValue(-200), -60.0);
    EXPECT_EQ(b.GetMaxValue(-50), -60.0);
    EXPECT_EQ(b.GetMaxValue(0), -50.0);
    const double only[] = {-200, -200};
    b.Set(2, only);
    // With every element left out, the results are 1e38 and -1e38, which callers must be ready to
    // get instead of a real sample.
    EXPECT_EQ(b.GetMinValue(-200), 1e38);
    EXPECT_EQ(b.GetMaxValue(-200), -1e38);

    // The last step is about 1e-7 longer than the others, between the two tolerances tried.
    const double spaced[] = {0, 1, 2, 3.0000001};
    CKDArray s;
    s.Set(4, spaced);
    EXPECT_TRUE(s.IsEquallySpaced(1e-6));
    EXPECT_FALSE(s.IsEquallySpaced(1e-9));
    EXPECT_EQ(Values(s), (std::vector<double>(spaced, spaced + 4)));
    EXPECT_TRUE(Raises([&] { single.IsEquallySpaced(1.0); }, 0, "Invalid number of points.",
                       Trail({"CKDArray::IsEquallySpaced"})));
    // The two indexes just outside the valid range 0 to 2.
    for (int index : {-1, 3})
        EXPECT_TRUE(Raises([&] { a.GetValue(index); }, 0, "Invalid index.",
                           Trail({"CKDArray::GetValue"})));
}

TEST(CKDArrayTest, ErrorsOfAnEmptyArray)
{
    CKDArray e;
    struct Case {
        const char* method;
        std::function<void()> call;
    };
    // GetValue(0) and IsEquallySpaced report the null data here, so that check comes before those
    // on index and number of points.
    const Case cases[] = {
        {"CKDArray::AddValueForward", [&] { e.AddValueForward(1); }},
        {"CKDArray::AddValueReverse", [&] { e.AddValueReverse(1); }},
        {"CKDArray::GetValue", [&] { e.GetValue(0); }},
        {"CKDArray::GetNearestIndex", [&] { e.GetNearestIndex(0); }},
        {"CKDArray::GetMinValue", [&] { e.GetMinValue(0); }},
        {"CKDArray::GetMaxValue", [&] { e.GetMaxValue(0); }},
        {"CKDArray::IsEquallySpaced", [&] { e.IsEquallySpaced(0); }},
        {"CKDArray::Set", [&] { e.Set(1, nullptr); }},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Raises(c.call, 0, kNullData, Trail({c.method}))) << c.method;
    EXPECT_TRUE(Raises([&] { e.Create(0); }, 0, kBadCount, Trail({"CKDArray::Create"})));
    const double v = 1.0;
    EXPECT_TRUE(Raises([&] { e.Set(0, &v); }, 0, kBadCount, Trail({"CKDArray::Set"})));
}

TEST(CKDArrayTest, SetFromItsOwnBufferAndFailures)
{
    const double v[] = {1, 2, 3, 4};
    CKDArray a;
    a.Set(4, v);
    // Set leaves top alone, whereas Create resets it; the value 2 must still be there after both
    // calls below.
    a.top = 2;
    a.Set(4, a.data);
    a.Set(2, a.data + 1);
    EXPECT_EQ(Values(a), (std::vector<double>{2, 3}));
    EXPECT_EQ(a.top, 2);

    // The work buffers of the lookups, and Create.
    {
        FailAllocation fail(1);
        EXPECT_TRUE(Raises([&] { a.GetNearestIndex(2.0); }, 1, "Error allocating memory.",
                           Trail({"CKDArray::GetNearestIndex"})));
    }
    {
        FailAllocation fail(1);
        EXPECT_TRUE(Raises([&] { a.IsEquallySpaced(1.0); }, 1, "Error allocating memory.",
                           Trail({"CKDArray::IsEquallySpaced"})));
    }
    EXPECT_EQ(Values(a), (std::vector<double>{2, 3}));
    {
        // Five points need a new buffer. When it can't be had the old contents are gone too,
        // unlike the failed lookups above, which leave the array as it was.
        FailAllocation fail(1);
        EXPECT_TRUE(Raises([&] { a.Create(5); }, 1, "Error allocating memory.",
                           Trail({"CKDArray::Create"})));
    }
    EXPECT_EQ(a.numPoints, 0);
    EXPECT_EQ(a.data, nullptr);
}

} // namespace
