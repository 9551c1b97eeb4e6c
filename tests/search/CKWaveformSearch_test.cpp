#include "common/ShellHarness.h"

#include "dsp/CKCDecimate.h"
#include "search/CKWaveformSearch.h"
#include "signal/CKCArray.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using cd = std::complex<double>;

class WaveformSearchTest : public lvtest::ShellTest {
protected:
    static void SetBlock(CKWaveformSearch& s, const std::vector<CKComplex>& x, double rate, double start = 0.0)
    {
        CKCArrayTD block(static_cast<int>(x.size()), x.data(), rate, start);
        s.SetInput(&block);
    }
    static void SetWaveform(CKWaveformSearch& s, const std::vector<CKComplex>& w, double rate)
    {
        CKCArrayTD ref(static_cast<int>(w.size()), w.data(), rate, 0.0);
        s.SetWaveform(&ref);
    }
    static std::vector<WaveformSearchResult> Results(const CKWaveformSearch& s)
    {
        std::vector<WaveformSearchResult> out;
        if (s.results)
            for (int i = 0; i < s.results->GetCount(); ++i)
                out.push_back(s.results->GetItems()[i]);
        return out;
    }
};

std::vector<CKComplex> Gaussian(int n, std::mt19937& gen, double sigma)
{
    std::normal_distribution<double> g(0.0, sigma / std::sqrt(2.0));
    std::vector<CKComplex> x(static_cast<size_t>(n));
    for (auto& z : x)
        z = CKComplex(static_cast<float>(g(gen)), static_cast<float>(g(gen)));
    return x;
}

// x[at + k] += gain w[k] e^(j 2 pi f (at + k) / rate).
void Plant(std::vector<CKComplex>& x, const std::vector<CKComplex>& w, int at, double gain, double f, double rate)
{
    for (size_t k = 0; k < w.size(); ++k) {
        const double n = static_cast<double>(at + static_cast<int>(k));
        const cd z = gain * cd(w[k].re, w[k].im) * std::polar(1.0, 2.0 * M_PI * f * n / rate);
        x[static_cast<size_t>(at) + k].re += static_cast<float>(z.real());
        x[static_cast<size_t>(at) + k].im += static_cast<float>(z.imag());
    }
}

TEST_F(WaveformSearchTest, RefusesMissingDataWithItsOwnMessages)
{
    CKWaveformSearch s;
    s.Search();
    std::mt19937 gen(1);
    SetBlock(s, Gaussian(3000, gen, 1.0), 1e6);
    s.Search();
    SetWaveform(s, Gaussian(100, gen, 1.0), 1e6);
    SetBlock(s, Gaussian(3000, gen, 1.0), 1e6);
    s.Search();
    // The block's samples are gone after a search: the next needs SetInput.
    s.Search();
    EXPECT_EQ(Reported(), (std::vector<std::string>{"Null pointer to input data.", "Null pointer to waveform data.",
                                                    "Null pointer to input data."}));
    EXPECT_EQ(s.input->numPoints, 0);
    EXPECT_EQ(lvtest::Raised([&] { s.SetWaveform(nullptr); }),
              (std::pair<std::string, std::string>{"Null pointer to input data.",
                                                   "CKWaveformSearch::SetWaveform\n"}));
}

TEST_F(WaveformSearchTest, ConfidenceFollowsTheSignalToNoiseRatio)
{
    std::mt19937 gen(7);
    const std::vector<CKComplex> w = Gaussian(1000, gen, 1.0);
    const double rate = 1e6, shift = 123456.0;
    for (double snrDb : {20.0, 0.0}) {
        SCOPED_TRACE(snrDb);
        const double snr = std::pow(10.0, snrDb / 10.0);
        // Eight copies, 4000 samples apart, in noise of unit power.
        std::vector<CKComplex> x = Gaussian(34000, gen, 1.0);
        std::vector<int> at;
        for (int i = 0; i < 8; ++i) {
            at.push_back(1500 + 4000 * i + 7 * i);
            Plant(x, w, at.back(), std::sqrt(snr), shift, rate);
        }
        CKWaveformSearch s;
        SetWaveform(s, w, rate);
        SetBlock(s, x, rate, 2.0);
        s.shiftFreq = shift;
        s.rigorousNormalization = true;
        s.confidenceLimit = 40.0f;
        s.Search();
        const auto results = Results(s);
        ASSERT_EQ(results.size(), 8u);
        const double want = 100.0 * std::sqrt(snr / (1.0 + snr));
        double mean = 0.0;
        for (size_t i = 0; i < 8; ++i) {
            EXPECT_NEAR(results[i].correlationTime, 2.0 + at[i] / rate, 1e-12);
            EXPECT_EQ(results[i].shiftFrequency, shift);
            EXPECT_NEAR(results[i].confidence, want, 6.0);
            mean += results[i].confidence / 8.0;
        }
        EXPECT_NEAR(mean, want, 2.0);
    }
    EXPECT_TRUE(Reported().empty());
}

// A band-limited waveform: tones below 0.3 of the rate, evaluated at any time.
struct ToneWaveform {
    std::vector<double> freqs;
    std::vector<cd> amps;
    cd At(double t) const
    {
        cd s = 0.0;
        for (size_t i = 0; i < freqs.size(); ++i)
            s += amps[i] * std::polar(1.0, 2.0 * M_PI * freqs[i] * t);
        return s;
    }
    std::vector<CKComplex> Sampled(int n, double rate, double t0 = 0.0) const
    {
        std::vector<CKComplex> x(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
            const cd z = At(t0 + k / rate);
            x[static_cast<size_t>(k)] = CKComplex(static_cast<float>(z.real()), static_cast<float>(z.imag()));
        }
        return x;
    }
};

ToneWaveform MakeTones(double rate, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> f(-0.3 * rate, 0.3 * rate), ph(0.0, 2.0 * M_PI);
    ToneWaveform w;
    for (int i = 0; i < 40; ++i) {
        w.freqs.push_back(f(gen));
        w.amps.push_back(std::polar(1.0, ph(gen)));
    }
    return w;
}

TEST_F(WaveformSearchTest, DecimatesTheBlockAndResamplesTheWaveformOnce)
{
    struct Case {
        double waveformRate;
        int decimation;
        bool resampled;
    };
    for (const Case& c : {Case{1e6, 10, false}, Case{3e6, 3, true}}) {
        SCOPED_TRACE(c.waveformRate);
        const double blockRate = 10e6;
        const ToneWaveform tones = MakeTones(c.waveformRate, 11);
        const int nw = 300;
        const double duration = nw / c.waveformRate;
        CKWaveformSearch s;
        SetWaveform(s, tones.Sampled(nw, c.waveformRate), c.waveformRate);
        s.confidenceLimit = 80.0f;
        const double plantedAt = 1.5e-3;
        const CKComplex* kept = nullptr;
        for (int pass = 0; pass < 2; ++pass) {
            // The waveform's span planted at a known time in a quiet block.
            std::mt19937 gen(20 + pass);
            std::vector<CKComplex> x = Gaussian(40000, gen, 0.01);
            const int first = static_cast<int>(std::lround(plantedAt * blockRate));
            const int count = static_cast<int>(duration * blockRate);
            const std::vector<CKComplex> burst = tones.Sampled(count, blockRate);
            for (int k = 0; k < count; ++k) {
                x[static_cast<size_t>(first + k)].re += burst[static_cast<size_t>(k)].re;
                x[static_cast<size_t>(first + k)].im += burst[static_cast<size_t>(k)].im;
            }
            SetBlock(s, x, blockRate);
            s.Search();
            const double rate = blockRate / c.decimation;
            EXPECT_NEAR(s.waveform->sampleRate, c.resampled ? rate : c.waveformRate, 1e-6);
            EXPECT_EQ(s.waveform->numPoints, c.resampled ? static_cast<int>(std::lround(nw * rate / c.waveformRate)) : nw);
            if (pass == 1) {
                EXPECT_EQ(s.waveform->data, kept); // not resampled again
            }
            kept = s.waveform->data;
            const auto results = Results(s);
            ASSERT_EQ(results.size(), 1u);
            EXPECT_NEAR(results[0].correlationTime, plantedAt, 1.0 / rate);
            EXPECT_GT(results[0].confidence, 95.0f);
        }
    }
    EXPECT_TRUE(Reported().empty());
}

TEST_F(WaveformSearchTest, EveryBlockOfASearchIsDecimatedByOneFactor)
{
    // Rate pairs whose ratio, taken again from the rate the waveform was
    // resampled to, falls a rounding short of the integer the first block
    // used (56 MHz / (56 MHz / 18) = 17.999999999999996). The factor is the
    // largest 2-3-5-7-smooth integer not above the block rate over the
    // waveform's own rate, worked by hand.
    struct Case {
        double blockRate;
        double waveformRate;
        int decimation;
        int blockPoints;
    };
    const Case cases[] = {
        {56e6, 3e6, 18, 20000},                        // 18.67
        {13e6 / 6.0, 300e3, 7, 8000},                  // 7.22
        {61.44e6, 1625000.0 / 6.0, 225, 150000},       // 226.85
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blockRate);
        const ToneWaveform tones = MakeTones(c.waveformRate, 17);
        const int nw = 200;
        const double duration = nw / c.waveformRate;
        CKWaveformSearch s;
        SetWaveform(s, tones.Sampled(nw, c.waveformRate), c.waveformRate);
        s.confidenceLimit = 80.0f;
        const double rate = c.blockRate / c.decimation;
        const int resampled = static_cast<int>(std::lround(nw * rate / c.waveformRate));
        const CKComplex* kept = nullptr;
        for (int pass = 0; pass < 3; ++pass) {
            SCOPED_TRACE(pass);
            std::mt19937 gen(40 + pass);
            std::vector<CKComplex> x = Gaussian(c.blockPoints, gen, 0.01);
            const int first = c.blockPoints / 4 + 37 * pass;
            const int count = static_cast<int>(duration * c.blockRate);
            const std::vector<CKComplex> burst = tones.Sampled(count, c.blockRate);
            for (int k = 0; k < count; ++k) {
                x[static_cast<size_t>(first + k)].re += burst[static_cast<size_t>(k)].re;
                x[static_cast<size_t>(first + k)].im += burst[static_cast<size_t>(k)].im;
            }
            const double start = 0.25 * pass;
            SetBlock(s, x, c.blockRate, start);
            s.Search();
            ASSERT_NE(s.decimator, nullptr);
            EXPECT_EQ(s.decimator->decimationRate, c.decimation);
            EXPECT_NEAR(s.waveform->sampleRate, rate, 1.0);
            EXPECT_EQ(s.waveform->numPoints, resampled);
            if (pass > 0) {
                EXPECT_EQ(s.waveform->data, kept); // resampled once
            }
            kept = s.waveform->data;
            const auto results = Results(s);
            ASSERT_EQ(results.size(), 1u);
            EXPECT_NEAR(results[0].correlationTime, start + first / c.blockRate, 1.0 / rate);
            EXPECT_GT(results[0].confidence, 90.0f); // within half a block sample of the copy
        }
    }
    EXPECT_TRUE(Reported().empty());
}

TEST_F(WaveformSearchTest, RigorousNormalisationRatesAWeakCopyInQuietAsAStrongOneInLoud)
{
    std::mt19937 gen(5);
    const std::vector<CKComplex> w = Gaussian(4000, gen, 1.0);
    // Loud first half (noise 0.1, copy 1), quiet second half (noise 0.001,
    // copy 0.01): both at 20 dB.
    std::vector<CKComplex> x = Gaussian(40000, gen, 0.1);
    const std::vector<CKComplex> quiet = Gaussian(20000, gen, 0.001);
    std::copy(quiet.begin(), quiet.end(), x.begin() + 20000);
    Plant(x, w, 6000, 1.0, 0.0, 1e6);
    Plant(x, w, 30000, 0.01, 0.0, 1e6);
    for (bool rigorous : {true, false}) {
        CKWaveformSearch s;
        SetWaveform(s, w, 1e6);
        SetBlock(s, x, 1e6);
        s.rigorousNormalization = rigorous;
        s.confidenceLimit = 50.0f;
        s.Search();
        double loud = 0.0, weak = 0.0;
        for (const auto& r : Results(s)) {
            if (std::fabs(r.correlationTime - 6000e-6) < 1e-9)
                loud = r.confidence;
            if (std::fabs(r.correlationTime - 30000e-6) < 1e-9)
                weak = r.confidence;
        }
        EXPECT_NEAR(loud, 99.5, 1.0) << rigorous;
        // With one factor for every lag the weak copy comes out at 1 %.
        EXPECT_NEAR(weak, rigorous ? loud : 0.0, 1.0);
    }
}

TEST_F(WaveformSearchTest, AfterALoudStretchSilenceMatchesNothingAndAQuietCopyIsStillFound)
{
    std::mt19937 gen(9);
    const std::vector<CKComplex> w = Gaussian(500, gen, 1.0);
    std::vector<CKComplex> x = Gaussian(6000, gen, 1000.0);
    x.resize(20000); // exact zeros from sample 6000
    const std::vector<CKComplex> faint = Gaussian(4000, gen, 1e-5);
    std::copy(faint.begin(), faint.end(), x.begin() + 14000);
    Plant(x, w, 15000, 1e-3, 0.0, 1e6);
    for (int i = 0; i < 2; ++i) {
        // The waveform itself at a million times its own level, early on.
        CKWaveformSearch s;
        SetWaveform(s, w, 1e6);
        SetBlock(s, x, 1e6);
        s.rigorousNormalization = true;
        s.confidenceLimit = 50.0f;
        s.Search();
        const auto results = Results(s);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_NEAR(results[0].correlationTime, 15000e-6, 1e-9);
        EXPECT_NEAR(results[0].confidence, 100.0, 0.1);
        EXPECT_TRUE(std::isfinite(results[0].confidence));
    }
    std::vector<float> factors(19501);
    CKWaveformSearch::RigorousFactors(x.data(), 500, 19501, 500.0, factors.data());
    for (int i = 6000; i < 13500; ++i)
        ASSERT_EQ(factors[static_cast<size_t>(i)], 0.0f) << i;
    // Away from the loud stretch every factor is the exact one.
    for (int i : {13600, 14000, 15000, 17400}) {
        double e = 0.0;
        for (int k = 0; k < 500; ++k)
            e += std::norm(cd(x[static_cast<size_t>(i + k)].re, x[static_cast<size_t>(i + k)].im));
        EXPECT_NEAR(factors[static_cast<size_t>(i)] * std::sqrt(e * 500.0), 1.0, 1e-4) << i;
    }
    EXPECT_TRUE(Reported().empty());
}

TEST_F(WaveformSearchTest, ABlockShorterThanTheWaveformGivesNoResult)
{
    std::mt19937 gen(3);
    CKWaveformSearch s;
    SetWaveform(s, Gaussian(1000, gen, 1.0), 1e6);
    SetBlock(s, Gaussian(999, gen, 1.0), 1e6);
    s.confidenceLimit = 0.0f;
    s.Search();
    EXPECT_TRUE(Reported().empty());
    EXPECT_EQ(s.results->GetCount(), 0);
}

// An 80 us waveform given at 2 MHz, searched for in recordings at rates
// whose search grid (the recording's rate divided by the largest
// 2-3-5-7-smooth factor that keeps it at or above 2 MHz, worked by hand)
// holds the 80 us in a whole number of samples and in none.
constexpr double kCopySeconds = 80e-6;
constexpr double kCopyWaveformRate = 2e6;

struct CopyRate {
    double rate;    // the recording's, Hz
    int decimation; // to the search's grid
};

const CopyRate kCopyRates[] = {
    {2e6, 1},  {3e6, 1},  // not decimated (160 and, resampled, 240 points)
    {4e6, 2},  {10e6, 5}, {20e6, 10}, // the factor divides the 320, 800 and 1600 points
    {7e6, 3},  // 186.67 points at 2.333 MHz, counted as 187
    {25e6, 12}, // 166.67 at 2.083 MHz, counted as 167
    {19e6, 9},  // 168.89 at 2.111 MHz, counted as 169
    {15.5e6, 7}, // 177.14 at 2.214 MHz, counted as 177
};

// A block of 3 ms at the rate holding copies of the waveform starting at the
// given times (s) with the given gains, in noise 20 dB below the waveform.
std::vector<CKComplex> Copies(const ToneWaveform& tones, double rate, const std::vector<std::pair<double, double>>& copies,
                              unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<CKComplex> x = Gaussian(static_cast<int>(std::lround(3e-3 * rate)), gen, 0.63);
    for (const auto& [start, gain] : copies) {
        const int from = static_cast<int>(std::ceil(start * rate));
        const int to = static_cast<int>(std::ceil((start + kCopySeconds) * rate));
        for (int k = from; k < to; ++k) {
            const cd z = gain * tones.At(k / rate - start);
            x[static_cast<size_t>(k)].re += static_cast<float>(z.real());
            x[static_cast<size_t>(k)].im += static_cast<float>(z.imag());
        }
    }
    return x;
}

// The search's result times for the block x at the rate.
std::vector<double> FoundTimes(const ToneWaveform& tones, const std::vector<CKComplex>& x, double rate, bool rigorous)
{
    CKWaveformSearch s;
    const int points = static_cast<int>(std::lround(kCopySeconds * kCopyWaveformRate));
    const std::vector<CKComplex> w = tones.Sampled(points, kCopyWaveformRate);
    CKCArrayTD given(points, w.data(), kCopyWaveformRate, 0.0);
    s.SetWaveform(&given);
    CKCArrayTD block(static_cast<int>(x.size()), x.data(), rate, 0.0);
    s.SetInput(&block);
    s.rigorousNormalization = rigorous;
    s.confidenceLimit = 50.0f;
    s.Search();
    std::vector<double> times;
    for (int i = 0; s.results && i < s.results->GetCount(); ++i)
        times.push_back(s.results->GetItems()[i].correlationTime);
    std::sort(times.begin(), times.end());
    return times;
}

// Whether `found` holds exactly one time within a grid sample of each of
// `wanted` (sorted) and nothing else; else what was found, in grid samples
// from the first wanted time, goes to `failures`.
bool EachOnce(const std::vector<double>& found, const std::vector<double>& wanted, double grid, std::ostream& failures)
{
    bool ok = found.size() == wanted.size();
    for (size_t i = 0; ok && i < wanted.size(); ++i)
        ok = std::fabs(found[i] - wanted[i]) <= 1.0 / grid + 1e-12;
    if (!ok) {
        failures << " [";
        for (double t : found)
            failures << " " << (t - wanted[0]) * grid;
        failures << " ]";
    }
    return ok;
}

TEST_F(WaveformSearchTest, CopiesBackToBackInOneBlockAreEachFoundOnce)
{
    // Two copies, the second starting where the first ends, well inside
    // the block, stepped through every phase of the search's grid: the
    // search places each copy on the sample nearest its start, so the two
    // fall the waveform's length apart, give or take a sample.
    const ToneWaveform tones = MakeTones(kCopyWaveformRate, 23);
    constexpr int kPlacements = 12;
    for (const CopyRate& c : kCopyRates) {
        const double grid = c.rate / c.decimation;
        for (bool rigorous : {false, true}) {
            std::ostringstream failures;
            int failed = 0;
            for (int j = 0; j < kPlacements; ++j) {
                const double first = 1e-3 + (j + 0.3) / kPlacements / grid;
                const std::vector<double> wanted = {first, first + kCopySeconds};
                const std::vector<double> found =
                    FoundTimes(tones, Copies(tones, c.rate, {{wanted[0], 1.0}, {wanted[1], 1.0}}, 50u + j), c.rate,
                               rigorous);
                if (!EachOnce(found, wanted, grid, failures))
                    ++failed;
            }
            EXPECT_EQ(failed, 0) << "at " << c.rate << " Hz" << (rigorous ? ", rigorous" : "") << ", of "
                                 << kPlacements << " placements; found, in grid samples from the first copy (the "
                                 << "second starts " << kCopySeconds * grid << " later):" << failures.str();
        }
    }
    EXPECT_TRUE(Reported().empty());
}

TEST_F(WaveformSearchTest, EchoesWithinTheWaveformsLengthOfACopyAreNoCopiesOfTheirOwn)
{
    // A copy and an echo 3 dB down, a few of the search's samples after it
    // or a few short of the waveform's length after it: the reference
    // placed at the echo shares several samples with the copy's, more than
    // the grid's rounding explains, and the copy alone is found.
    const ToneWaveform tones = MakeTones(kCopyWaveformRate, 23);
    constexpr int kPlacements = 4;
    for (const CopyRate& c : kCopyRates) {
        const double grid = c.rate / c.decimation;
        const double length = kCopySeconds * grid; // grid samples
        for (double delay : {3.0, 6.0, length - 6.0, length - 3.0}) {
            std::ostringstream failures;
            int failed = 0;
            for (int j = 0; j < kPlacements; ++j) {
                const double first = 1e-3 + (j + 0.3) / kPlacements / grid;
                const std::vector<double> found =
                    FoundTimes(tones, Copies(tones, c.rate, {{first, 1.0}, {first + delay / grid, 0.7}}, 70u + j),
                               c.rate, false);
                if (!EachOnce(found, {first}, grid, failures))
                    ++failed;
            }
            EXPECT_EQ(failed, 0) << "at " << c.rate << " Hz, the echo " << delay << " grid samples late, of "
                                 << kPlacements << " placements; found, in grid samples from the copy:"
                                 << failures.str();
        }
    }
    EXPECT_TRUE(Reported().empty());
}

} // namespace

namespace {

class AbortingSink : public CKProgressSink {
public:
    int range = 0;
    int last = 0;
    int abortAt = 0;
    bool reset = false;
    void SetProgressRange(int maximum) override { range = maximum; }
    void SetProgress(int position) override
    {
        last = position;
        if (position == abortAt)
            RequestAbort();
    }
    void ResetProgress() override { reset = true; }
};

TEST_F(WaveformSearchTest, AnAbortStopsAfterTheCurrentStageWithoutResults)
{
    std::mt19937 gen(4);
    const std::vector<CKComplex> w = Gaussian(200, gen, 1.0);
    std::vector<CKComplex> x = Gaussian(5000, gen, 0.1);
    Plant(x, w, 1000, 1.0, 0.0, 1e6);
    for (int abortAt : {2, -1}) {
        AbortingSink sink;
        sink.abortAt = abortAt;
        CKWaveformSearch s;
        s.progress = &sink;
        SetWaveform(s, w, 1e6);
        SetBlock(s, x, 1e6);
        s.confidenceLimit = 90.0f;
        s.Search();
        EXPECT_EQ(sink.range, 4);
        EXPECT_TRUE(sink.reset);
        EXPECT_EQ(s.aborted, abortAt > 0);
        EXPECT_EQ(sink.last, abortAt > 0 ? abortAt : 4);
        EXPECT_EQ(s.results->GetCount(), abortAt > 0 ? 0 : 1);
        EXPECT_EQ(s.input->numPoints, 0);
    }
    EXPECT_TRUE(Reported().empty());
}

} // namespace
