/*
 * Exercises arrays of samples laid out along a frequency axis. Set takes a count, the samples, a
 * start and a step; the stop frequency follows from these, and the copy methods return new heap
 * objects that the tests hold in a unique_ptr. Origin fields are assigned directly, apart from
 * Set, and must survive both Set and copying. Refused calls go through Raises with an error code,
 * a message and the trail of method names, innermost first.
 */
#include "signal/CKCArrayFD.h"

#include "SignalTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using sigtest::Raises;
using sigtest::Trail;

const char kNullData[] = "Null pointer to data.";
const char kBadCount[] = "Invalid number of input points.";

TEST(CKCArrayFDTest, AxisAndCopies)
{
    const CKComplex v[5] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
    CKCArrayFD a;
    // Assigned before Set, so the checks after it show that Set leaves both fields alone.
    a.freqOrigin = 1e6;
    a.referenceFreq = 2e6;
    a.Set(5, v, -100.0, 50.0);
    // The last bin sits at start + (n - 1) * step, here -100 + 4 * 50 = 100.
    EXPECT_EQ(a.stopFreq, 100.0);
    EXPECT_EQ(a.freqOrigin, 1e6);
    EXPECT_EQ(a.referenceFreq, 2e6);

    std::unique_ptr<CKDArray> f(a.MakeCopyOfFreq());
    ASSERT_EQ(f->numPoints, 5);
    // These values are exact in a double, so plain equality is enough.
    const double want[] = {-100, -50, 0, 50, 100};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f->data[i], want[i]);

    std::unique_ptr<CKCArrayFD> c(a.MakeCopy());
    EXPECT_EQ(c->numPoints, 5);
    EXPECT_EQ(c->data[4].re, 5.0f);
    EXPECT_EQ(c->startFreq, -100.0);
    EXPECT_EQ(c->freqStep, 50.0);
    EXPECT_EQ(c->stopFreq, 100.0);
    EXPECT_EQ(c->freqOrigin, 1e6);
    EXPECT_EQ(c->referenceFreq, 2e6);

    // Argument errors leave the array unchanged.
    EXPECT_TRUE(Raises([&] { a.Set(0, v, 0.0, 1.0); }, 0, kBadCount, Trail({"CKCArrayFD::Set"})));
    EXPECT_TRUE(Raises([&] { a.Set(3, nullptr, 0.0, 1.0); }, 0, kNullData, Trail({"CKCArrayFD::Set"})));
    EXPECT_EQ(a.numPoints, 5);
    EXPECT_EQ(a.startFreq, -100.0);

    // With neither samples nor a count, the sample copy reports the null pointer, while the
    // frequency copy needs only the count and fails on that in Ramp. The delete frees the result
    // should a call unexpectedly succeed.
    CKCArrayFD empty;
    EXPECT_TRUE(Raises([&] { delete empty.MakeCopy(); }, 0, kNullData,
                       Trail({"CKCArrayFD::Set", "CKCArrayFD::MakeCopy"})));
    EXPECT_TRUE(Raises([&] { delete empty.MakeCopyOfFreq(); }, 0, kBadCount,
                       Trail({"CKArrayMath::Ramp", "CKCArrayFD::MakeCopyOfFreq"})));
}

TEST(CKCSpectrumArrayTest, PowerAtAFrequency)
{
    // Bins at 0, 10, 20, 30 Hz.
    const CKComplex v[4] = {{0.1f, 0}, {0, 0}, {1, 0}, {0, 10}};
    // The lookup takes the nearest bin, rounding (freq - start) / step and clamping to 0..3: 24.9
    // gives 2.49 and bin 2, while 25 gives 2.5 and bin 3. The level is 20 * log10(magnitude) + 10,
    // so 0.1 reads -10 dBm and 10 reads 30 dBm.
    CKCSpectrumArray s;
    s.Set(4, v, 0.0, 10.0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        double freq;
        float dBm;
    };
    // NaN and infinity have no defined conversion to an integer, so the index must be settled
    // before any cast: NaN reads as bin 0 and +infinity as the last bin.
    const Case cases[] = {
        {-1000.0, -10.0f},  // below the axis: bin 0
        {1e12, 30.0f},      // above: the last bin
        {25.0, 30.0f},      // half-way between bins 2 and 3: bin 3
        {24.9, 10.0f},
        {20.0, 10.0f},      // 1 + 0j
        {10.0, -190.0f},    // an exact zero
        {-5.0, -10.0f},     // half-way below bin 0 rounds away from zero, clamped
        {nan, -10.0f},
        {std::numeric_limits<double>::infinity(), 30.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(s.GetMagdBmAtFreq(c.freq), c.dBm, 1e-5) << c.freq;

    // A zero step, and an empty spectrum, read nothing undefined.
    s.freqStep = 0.0;
    // 5 / 0 is +infinity in floating point, which lands on the last bin. The empty spectrum's -200
    // is distinct from the -190 of a bin holding an exact zero.
    EXPECT_NEAR(s.GetMagdBmAtFreq(5.0), 30.0f, 1e-5);
    CKCSpectrumArray empty;
    EXPECT_EQ(empty.GetMagdBmAtFreq(0.0), -200.0f);
}

TEST(CKCSpectrumArrayTest, MakeCopyKeepsEverything)
{
    const CKComplex v[3] = {{1, 2}, {3, 4}, {5, 6}};
    CKCSpectrumArray s;
    s.Set(3, v, 1e3, 5.0);
    s.freqOrigin = 9e8;
    s.referenceFreq = 1e8;
    s.blockStartTime = 1.5;
    s.blockCenterTime = 1.75;
    s.blockHalfDuration = 0.25;
    CKDateTime origin;
    // The last second of a year, so that adding the centre time has to carry through every field:
    // 59 + 1.75 = 60.75 s becomes 0.75 s past midnight on 1 January 2012.
    origin.Set(31, 12, 2011, 23, 59, 59.0);
    s.SetTimeOrigin(origin);

    std::unique_ptr<CKCSpectrumArray> c(s.MakeCopy());
    EXPECT_EQ(c->numPoints, 3);
    EXPECT_EQ(c->data[2].im, 6.0f);
    EXPECT_EQ(c->stopFreq, 1010.0);
    EXPECT_EQ(c->freqOrigin, 9e8);
    EXPECT_EQ(c->referenceFreq, 1e8);
    EXPECT_EQ(c->blockStartTime, 1.5);
    EXPECT_EQ(c->blockHalfDuration, 0.25);
    // The copy's origin plus its centre time is the absolute time of the block.
    CKDateTime at = c->GetTimeOrigin();
    // This sum is also what checks blockCenterTime, which is not compared on its own above.
    // Normalize must follow AddSeconds before the date fields are read.
    at.AddSeconds(c->blockCenterTime);
    at.Normalize();
    EXPECT_EQ(at.date.year, 2012);
    EXPECT_EQ(at.date.month, 1);
    EXPECT_EQ(at.time.minute, 0);
    EXPECT_DOUBLE_EQ(at.time.seconds, 0.75);

    CKCSpectrumArray empty;
    // The trail goes straight from the spectrum's MakeCopy to CKCArrayFD::Set, without passing
    // through CKCArrayFD::MakeCopy.
    EXPECT_TRUE(Raises([&] { delete empty.MakeCopy(); }, 0, kNullData,
                       Trail({"CKCArrayFD::Set", "CKCSpectrumArray::MakeCopy"})));
}

TEST(CKFArrayFDTest, AxisAndCopies)
{
    const float v[4] = {1, 2, 3, 4};
    CKFArrayFD a(4, v, 10.0, 2.5);
    // 10 + 3 * 2.5 = 17.5, which the last element of the frequency copy must match.
    EXPECT_EQ(a.stopFreq, 17.5);
    std::unique_ptr<CKFArrayFD> c(a.MakeCopy());
    EXPECT_EQ(c->numPoints, 4);
    EXPECT_EQ(c->data[3], 4.0f);
    EXPECT_EQ(c->stopFreq, 17.5);
    std::unique_ptr<CKDArray> f(a.MakeCopyOfFreq());
    EXPECT_EQ(f->data[3], 17.5);

    EXPECT_TRUE(Raises([&] { a.Set(2, nullptr, 0, 1); }, 0, kNullData, Trail({"CKFArrayFD::Set"})));
    EXPECT_TRUE(Raises([&] { a.Set(-2, v, 0, 1); }, 0, kBadCount, Trail({"CKFArrayFD::Set"})));
    EXPECT_EQ(a.numPoints, 4);
    // The constructor hands its arguments to Set and adds no entry of its own to the trail.
    EXPECT_TRUE(Raises([&] { CKFArrayFD bad(0, v, 0, 1); }, 0, kBadCount, Trail({"CKFArrayFD::Set"})));
    CKFArrayFD empty;
    EXPECT_TRUE(Raises([&] { delete empty.MakeCopy(); }, 0, kNullData,
                       Trail({"CKFArrayFD::Set", "CKFArrayFD::MakeCopy"})));
    EXPECT_TRUE(Raises([&] { delete empty.MakeCopyOfFreq(); }, 0, kBadCount,
                       Trail({"CKArrayMath::Ramp", "CKFArrayFD::MakeCopyOfFreq"})));
}

} // namespace
