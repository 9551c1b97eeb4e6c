/*
 * Tests histograms of signal power whose bins hold percentages and are placed by a start level and
 * a width in dBm. They are built from complex samples, from a frequency band of a spectrum or from
 * given bins, and then cut by level or copied. Small helpers reduce a histogram to its filled
 * bins, so that the expected results stay short. The Make functions hand ownership to the caller,
 * which is why results go into unique_ptr or are deleted at once. Error checks compare a code, a
 * text and a trail of method names, innermost first.
 */
#include "signal/CKFArrayPwrHist.h"

#include "signal/CKCArrayFD.h"

#include "SignalTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

using sigtest::FailAllocation;
using sigtest::Raises;
using sigtest::Trail;

// A sample of the given power in dBm (P = |z|^2 * 0.01 W).
CKComplex AtDbm(double dBm)
{
    // An amplitude of 1 gives 0.01 W, that is 10 dBm, hence the offset of 10; 30 dBm needs an
    // amplitude of 10.
    return CKComplex(static_cast<float>(std::pow(10.0, (dBm - 10.0) / 20.0)), 0.0f);
}

std::unique_ptr<CKFArrayPwrHist> Histogram(const std::vector<CKComplex>& v, float start,
                                           float stop, float width)
{
    // The array is gone when the function returns, so the histogram must hold bins of its own.
    CKCArray a;
    a.Set(static_cast<int>(v.size()), v.data());
    return std::unique_ptr<CKFArrayPwrHist>(a.MakePowerHistogram(start, stop, width));
}

// The bins that are not zero, as {index, percent}.
std::vector<std::pair<int, float>> Filled(const CKFArrayPwrHist& h)
{
    std::vector<std::pair<int, float>> out;
    // The test against zero is exact: a bin that received no sample must hold exactly 0.
    for (int i = 0; i < h.numPoints; ++i)
        if (h.data[i] != 0.0f)
            out.emplace_back(i, h.data[i]);
    return out;
}

using Bins = std::vector<std::pair<int, float>>;

TEST(CKFArrayPwrHistTest, BinCounts)
{
    const std::vector<CKComplex> one = {AtDbm(0)};
    struct Case {
        float start, stop, width;
        int bins;
    };
    // The count is the range divided by the width, rounded, plus one, because the start and stop
    // levels are both bin centres: 250 / 1 + 1 = 251. A range of 0.5 with width 1 rounds up and
    // gives two bins.
    const Case cases[] = {
        {-200, 50, 1, 251}, {-200, 50, 250, 2}, {0, 0.5f, 1, 2}, {-200, 50, 0.5f, 501},
        {50, -200, -1, 0}, // a negative width is refused before the range
    };
    for (const Case& c : cases) {
        if (c.bins == 0)
            continue;
        auto h = Histogram(one, c.start, c.stop, c.width);
        EXPECT_EQ(h->numPoints, c.bins) << c.start << " " << c.stop << " " << c.width;
        EXPECT_EQ(h->startBin, c.start);
        EXPECT_EQ(h->binWidth, c.width);
    }
    const char* oneBin =
        "Start bin (dBm), stop bin (dBm) and bin width (dBm) yield one bin or less.";
    const char* badWidth = "Invalid bin width for creating a power histogram.";
    struct Bad {
        float start, stop, width;
        int code;
        const char* text;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A range of 0.4 with width 1 rounds down to a single bin and is refused, as are a reversed
    // range and a NaN start. A width that is zero, negative or NaN has its own message. A width of
    // 1e-7 would need 2.5e9 bins, more than an int can count.
    const Bad bad[] = {
        {0, 0.4f, 1, 0, oneBin},
        {50, -200, 1, 0, oneBin},
        {nan, 50, 1, 0, oneBin},
        {-200, 50, 0, 0, badWidth},
        {-200, 50, -1, 0, badWidth},
        {-200, 50, nan, 0, badWidth},
        // More bins than a count can hold.
        {-200, 50, 1e-7f, 1, "Error allocating memory."},
        {-3e38f, 3e38f, 1e-30f, 1, "Error allocating memory."},
    };
    CKCArray a;
    a.Set(1, one.data());
    for (const Bad& b : bad) {
        // The bin checks come before any allocation.
        FailAllocation fail(b.code == 0 ? 1 : 0);
        // The delete frees the histogram if a call that should fail returns one after all.
        EXPECT_TRUE(Raises([&] { delete a.MakePowerHistogram(b.start, b.stop, b.width); }, b.code,
                           b.text, Trail({"CKCArray::MakePowerHistogram"})))
            << b.start << " " << b.stop << " " << b.width;
    }
}

TEST(CKFArrayPwrHistTest, WhereSamplesLand)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<CKComplex> samples;
        Bins bins;
    };
    // Bin i is centred on -200 + i dBm, so 10 dBm lands in bin 210, and -0.49 dBm rounds to bin
    // 200 while -0.51 goes to 199. Samples beyond the range are kept in an end bin: an amplitude
    // of 1000 is 70 dBm and counts in bin 250, and zero power counts in bin 0.
    const Case cases[] = {
        {"no value", {CKComplex(0, 0)}, {{0, 100}}},
        {"10 dBm", {CKComplex(1, 0)}, {{210, 100}}},
        {"above the last bin", {CKComplex(1000, 0)}, {{250, 100}}},
        {"bin edges", {AtDbm(-0.49), AtDbm(0.51), AtDbm(-0.51)}, {{199, 100.0f / 3}, {200, 100.0f / 3}, {201, 100.0f / 3}}},
        {"two in one bin", {AtDbm(-10), AtDbm(-10.2), AtDbm(5), AtDbm(20)},
         {{190, 50}, {205, 25}, {220, 25}}},
        // Powers that are not finite never become an int: infinite goes to
        // the last bin, NaN (no value) to the first.
        {"infinite", {CKComplex(inf, 0), CKComplex(0, -inf)}, {{250, 100}}},
        {"NaN", {CKComplex(nan, 1)}, {{0, 100}}},
    };
    for (const Case& c : cases) {
        auto h = Histogram(c.samples, -200, 50, 1);
        const Bins got = Filled(*h);
        // Fatal, because the loop below indexes both lists by the size of one.
        ASSERT_EQ(got.size(), c.bins.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, c.bins[i].first) << c.name;
            EXPECT_FLOAT_EQ(got[i].second, c.bins[i].second) << c.name;
        }
    }
}

TEST(CKFArrayPwrHistTest, FreshHistogramsSumTo100)
{
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 0.01f);
    for (float width : {0.1f, 1.0f, 7.5f}) {
        std::vector<CKComplex> v;
        for (int i = 0; i < 5000; ++i)
            v.emplace_back(i % 97 == 0 ? 0.0f : noise(rng) * (1 + i % 5), noise(rng));
        auto h = Histogram(v, -120, 20, width);
        // Summed in double, since a width of 0.1 gives 1401 bins and float additions would add
        // errors of their own.
        double sum = 0;
        for (int i = 0; i < h->numPoints; ++i)
            sum += h->data[i];
        EXPECT_NEAR(sum, 100.0, 1e-3) << width;
    }
}

// Returns bin indices only. For the spectrum in the next test these are also the indices of its
// points.
std::vector<int> CountedPoints(const CKFArrayPwrHist& h)
{
    std::vector<int> out;
    for (int i = 0; i < h.numPoints; ++i)
        if (h.data[i] != 0.0f)
            out.push_back(i);
    return out;
}

TEST(CKFArrayPwrHistTest, BandsOfASpectrum)
{
    // Ten bins at 0..9 Hz with powers 0, 10, .. 90 dBm, binned in 10 dB bins
    // from 0 dBm, so the bin of a point is its index.
    CKCArrayFD spectrum;
    {
        std::vector<CKComplex> v;
        for (int i = 0; i < 10; ++i)
            v.push_back(AtDbm(10.0 * i));
        // The vector ends with this block while the spectrum is used throughout the test, so the
        // spectrum needs its own copy of the samples.
        spectrum.Set(10, v.data(), 0.0, 1.0);
    }
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double low, high;
        std::vector<int> inside; // the points in the band
    };
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Both limits are rounded to the nearest point: 1.5 to 4.4 covers points 2 to 4, and 2.1 to
    // 2.3 covers point 2 although it lies outside the band. A band partly outside is cut to the
    // spectrum, but one wholly outside covers nothing and is not moved to the nearest end.
    const Case cases[] = {
        {"middle", 2.0, 4.0, {2, 3, 4}},
        {"edges round half away", 1.5, 4.4, {2, 3, 4}},
        {"whole", -100.0, 100.0, all},
        {"lower part", -5.0, 1.2, {0, 1}},
        {"upper part", 8.5, 50.0, {9}},
        // A band that misses the spectrum covers no point.
        {"below", -50.0, -10.0, {}},
        {"above", 20.0, 30.0, {}},
        {"between bins", 2.1, 2.3, {2}},
        {"infinite", -inf, inf, all},
        {"not a number", nan, 5.0, {}},
    };
    for (const Case& c : cases) {
        // Each band is tried both ways, and excluding it must keep exactly the points that
        // including it drops.
        for (bool exclude : {false, true}) {
            std::unique_ptr<CKFArrayPwrHist> h(
                spectrum.MakePowerHistogramExclude(0, 90, 10, exclude, c.low, c.high));
            std::vector<int> want;
            for (int j : all) {
                const bool in = std::find(c.inside.begin(), c.inside.end(), j) != c.inside.end();
                if (in != exclude)
                    want.push_back(j);
            }
            EXPECT_EQ(CountedPoints(*h), want) << c.name << (exclude ? " excluded" : " included");
            double sum = 0;
            for (int i = 0; i < h->numPoints; ++i)
                sum += h->data[i];
            // Percentages refer to the points that were kept, so three of ten points still sum to
            // 100. With no point kept the bins must be 0, not the NaN of a division by zero.
            EXPECT_NEAR(sum, want.empty() ? 0.0 : 100.0, 1e-3) << c.name;
        }
    }

    // A spectrum with a zero step has every point at its start frequency.
    CKCArrayFD flat;
    // With a step of 0 a limit cannot be turned into an index by division. All three points lie at
    // 5 Hz, so a band holds either all of them or none.
    flat.Set(3, spectrum.data, 5.0, 0.0);
    std::unique_ptr<CKFArrayPwrHist> in(flat.MakePowerHistogramExclude(0, 90, 10, false, 4, 6));
    EXPECT_EQ(CountedPoints(*in), (std::vector<int>{0, 1, 2}));
    std::unique_ptr<CKFArrayPwrHist> out(flat.MakePowerHistogramExclude(0, 90, 10, false, 6, 7));
    EXPECT_TRUE(CountedPoints(*out).empty());

    const char* badBand = "Invalid start or stop freqeuency for creating a power histogram with "
                          "frequency exclusions.";
    const std::string trail = Trail({"CKCArrayFD::MakePowerHistogramExclude"});
    // Equal or reversed limits are an error, whereas the NaN limit in the table above just covers
    // no point.
    EXPECT_TRUE(Raises([&] { delete spectrum.MakePowerHistogramExclude(0, 90, 10, false, 3, 3); },
                       0, badBand, trail));
    EXPECT_TRUE(Raises([&] { delete spectrum.MakePowerHistogramExclude(0, 90, 10, true, 4, 3); },
                       0, badBand, trail));
    EXPECT_TRUE(Raises([&] { delete spectrum.MakePowerHistogramExclude(-5, 95, 0, true, 1, 3); },
                       0, "Invalid bin width for creating a power histogram.", trail));
    CKCArrayFD empty;
    EXPECT_TRUE(Raises([&] { delete empty.MakePowerHistogramExclude(-5, 95, 1, true, 1, 3); }, 0,
                       "Null pointer to input data.",
                       Trail({"CKArrayMath::LogMagdB20", "CKArrayMath::LogMagdBm",
                              "CKCArrayFD::MakePowerHistogramExclude"})));
}

TEST(CKFArrayPwrHistTest, Exclusions)
{
    // 30, 20, 50 percent in bins at -10, -5, 0 dBm.
    const float bins[] = {30, 20, 50};
    struct Case {
        const char* name;
        bool less;
        float level;
        std::vector<float> want;
    };
    // Once 30 percent is removed, the remaining 70 are scaled back to 100: 20 becomes about 28.6
    // and 50 about 71.4.
    const float r = 100.0f / 70.0f;
    // A bin at the level itself is removed from either side, and so is one just inside a small
    // margin: -5.0005 still removes the bin at -5. If nothing or almost nothing is left, all bins
    // become 0 instead of a tiny rest being scaled up to 100.
    const Case cases[] = {
        {"below every bin", true, -20, {30, 20, 50}},
        {"above every bin", false, 20, {30, 20, 50}},
        {"30 percent", true, -7, {0, 20 * r, 50 * r}},
        {"level on a bin, from below", true, -5, {0, 0, 100}},
        {"level on a bin, from above", false, -5, {100, 0, 0}},
        {"within the margin", true, -5.0005f, {0, 0, 100}},
        {"everything", true, 0, {0, 0, 0}},
        {"all but 0.05 percent", false, -10, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        CKFArrayPwrHist h(3, bins, -10, 5);
        // This row is picked by its name and gets bins at -15, -10 and -5 dBm, so that only the
        // 0.05 percent survives the cut. If the name changed in one place only, the common bins
        // would be used, where a level of -10 removes everything, and the row would still pass
        // without testing the small rest.
        if (std::string(c.name) == "all but 0.05 percent") {
            const float almost[] = {0.05f, 40, 59.95f};
            h.Set(3, almost, -15, 5);
        }
        if (c.less)
            h.ExcludeLessThan(c.level);
        else
            h.ExcludeGreaterThan(c.level);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(h.data[i], c.want[i], 1e-4) << c.name << " bin " << i;
    }
    CKFArrayPwrHist empty;
    // With no bins the call must do nothing: it neither raises an error nor allocates data.
    EXPECT_NO_THROW(empty.ExcludeLessThan(0));
    EXPECT_EQ(empty.numPoints, 0);
    EXPECT_EQ(empty.data, nullptr);
}

TEST(CKFArrayPwrHistTest, SetAndCopies)
{
    const float bins[] = {10, 20, 70};
    CKFArrayPwrHist h(3, bins, -10, 5);
    std::unique_ptr<CKFArray> p(h.MakeCopyOfPowerBins());
    ASSERT_EQ(p->numPoints, 3);
    EXPECT_EQ(p->data[0], -10.0f);
    EXPECT_EQ(p->data[1], -5.0f);
    EXPECT_EQ(p->data[2], 0.0f);
    std::unique_ptr<CKFArray> b(h.MakeCopyOfBinProbabilities());
    EXPECT_EQ(b->data[2], 70.0f);
    // The copy has its own storage, so changing it cannot alter the histogram.
    EXPECT_NE(b->data, h.data);

    CKFArray plain;
    plain.Set(2, bins);
    h.Set(&plain, 1, 2);
    EXPECT_EQ(h.numPoints, 2);
    EXPECT_EQ(h.startBin, 1.0f);
    EXPECT_EQ(h.binWidth, 2.0f);
    // Source and target are the same object here, so the old bins must not be lost before they
    // have been read.
    h.Set(&h, 3, 4);
    EXPECT_EQ(h.data[1], 20.0f);

    const std::string set = Trail({"CKFArrayPwrHist::Set"});
    EXPECT_TRUE(Raises([&] { h.Set(0, bins, 0, 1); }, 0, "Invalid number of bins.", set));
    EXPECT_TRUE(Raises([&] { h.Set(2, nullptr, 0, 1); }, 0, "Null pointer to data.", set));
    EXPECT_TRUE(Raises([&] { h.Set(static_cast<const CKFArray*>(nullptr), 0, 1); }, 0,
                       "Null pointer to data.", set));
    CKFArray none;
    EXPECT_TRUE(Raises([&] { h.Set(&none, 0, 1); }, 0, "Null pointer to data.",
                       Trail({"CKFArray::Set", "CKFArrayPwrHist::Set"})));
    // The constructor reports the same text and trail as Set, and no object exists after the
    // failure.
    EXPECT_TRUE(Raises([&] { CKFArrayPwrHist bad(-1, bins, 0, 1); }, 0,
                       "Invalid number of bins.", set));
    CKFArrayPwrHist empty;
    // An empty histogram cannot be copied: both copy functions raise an error from the method they
    // call instead of returning an empty array.
    EXPECT_TRUE(Raises([&] { delete empty.MakeCopyOfPowerBins(); }, 0,
                       "Invalid number of input points.",
                       Trail({"CKArrayMath::Ramp", "CKFArrayPwrHist::MakeCopyOfPowerBins"})));
    EXPECT_TRUE(Raises([&] { delete empty.MakeCopyOfBinProbabilities(); }, 0,
                       "Null pointer to data.",
                       Trail({"CKFArray::Set", "CKFArrayPwrHist::MakeCopyOfBinProbabilities"})));
}

} // namespace
