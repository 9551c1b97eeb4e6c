/*
 * Holds the process-wide LTE uplink parameters and supplies band-limit filters for them.
 * Initialize turns three type codes into grid and timing values that other code reads directly
 * from the static members, with no locking here. Filtering is separate from that state: each
 * filter call takes its own bandwidth type. Apply uses the fixed tap tables, while ForRate returns
 * a table at its design rate and otherwise designs a windowed sinc, lengthening it until the stop
 * band is low enough.
 */
#include "search/CKLTEInfo.h"

#include "framework/CKError.h"
#include "search/CKSearchFilterTaps.h"
#include "search/CKStandardReferences.h"

#include <cmath>

bool CKLTEInfo::groupHopping = false;
bool CKLTEInfo::sequenceHopping = false;
int32_t CKLTEInfo::cellId = 0;
int32_t CKLTEInfo::nDMRS1 = 0;
int32_t CKLTEInfo::nDMRS2 = 0;
int32_t CKLTEInfo::deltaSS = 0;
int32_t CKLTEInfo::numSubcarriers = 0;
int32_t CKLTEInfo::fftSize = 0;
int32_t CKLTEInfo::cpFirst = 0;
int32_t CKLTEInfo::cpOther = 0;
int32_t CKLTEInfo::slotLength = 0;
int32_t CKLTEInfo::frameLength = 0;
int32_t CKLTEInfo::dmrsSymbol = 0;
int32_t CKLTEInfo::subcarriersPerRB = 0;
int32_t CKLTEInfo::numRBs = 0;
int32_t CKLTEInfo::symbolsPerSlot = 0;
int32_t CKLTEInfo::puschSubcarriers = 0;
float CKLTEInfo::amplitude = 0.0f;
double CKLTEInfo::sampleRate = 0.0;
double CKLTEInfo::samplePeriod = 1.0 / 30720000.0;
int32_t CKLTEInfo::bandwidthType = 0;
int32_t CKLTEInfo::cpType = 0;
int32_t CKLTEInfo::modulationType = 0;

namespace {
// Indexed by bandwidth type minus 1, so type 3 gives 25 blocks and 300 subcarriers.
constexpr int32_t kResourceBlocks[6] = {6, 15, 25, 50, 75, 100};
} // namespace

void CKLTEInfo::Initialize(int bandwidth, int modulation, int cp)
{
    try {
        if (bandwidth < 1 || bandwidth > 6)
            throw new CKError("Unknown bandwidth type.");
        if (cp < 1 || cp > 2)
            throw new CKError("Unknown cyclic prefix (CP) type.");
        if (modulation < 1 || modulation > 4)
            throw new CKError("Unknown modulation type.");
        // Nothing is stored until all three checks have passed, so a rejected call leaves the
        // previous set whole.
        bandwidthType = bandwidth;
        cpType = cp;
        modulationType = modulation;

        const bool normal = cp == 1;
        groupHopping = false;
        sequenceHopping = false;
        cellId = 0;
        nDMRS1 = 0;
        nDMRS2 = 0;
        deltaSS = 0;
        subcarriersPerRB = 12;
        numRBs = kResourceBlocks[bandwidth - 1];
        numSubcarriers = subcarriersPerRB * numRBs;
        puschSubcarriers = numSubcarriers;
        fftSize = 2048;
        // Prefixes and symbol count must fill the slot exactly: 160 + 6 * 144 + 7 * 2048 = 15360
        // for the normal prefix, and 6 * (512 + 2048) = 15360 for the extended one.
        cpFirst = normal ? 160 : 512;
        cpOther = normal ? 144 : 512;
        symbolsPerSlot = normal ? 7 : 6;
        dmrsSymbol = normal ? 3 : 2;
        slotLength = 15360;
        frameLength = 307200;
        amplitude = 1.0f;
        sampleRate = 30720000.0;
        samplePeriod = 1.0 / sampleRate;
    } catch (CKError* e) {
        e->AddFunctionName("CKLTEInfo::Initialize");
        throw;
    }
}

void CKLTEInfo::Initialize()
{
    // Before any types are stored they are 0, so this fails with the bandwidth error.
    Initialize(bandwidthType, modulationType, cpType);
}

// ---------------------------------------------------------- band-limit filter

const float* CKLTEBandlimitFilter::Taps(int type, int* count)
{
    struct Table {
        const float* taps;
        int count;
    };
    // Each count must match its array's length. The returned pointer refers to static data and
    // must not be freed; for an unknown type, count is left unwritten.
    static const Table tables[6] = {
        {searchtaps::kLteBandlimit1, 123}, {searchtaps::kLteBandlimit2, 57},
        {searchtaps::kLteBandlimit3, 35},  {searchtaps::kLteBandlimit4, 39},
        {searchtaps::kLteBandlimit5, 29},  {searchtaps::kLteBandlimit6, 25},
    };
    if (type < 1 || type > 6)
        return nullptr;
    if (count)
        *count = tables[type - 1].count;
    return tables[type - 1].taps;
}

void CKLTEBandlimitFilter::Apply(CKComplex* samples, int n, int type)
{
    try {
        if (!samples)
            throw new CKError("Null pointer to input data.");
        if (n <= 0)
            throw new CKError("Invalid number of input points");
        int count = 0;
        const float* taps = Taps(type, &count);
        if (!taps)
            throw new CKError("Unknown bandwidth type.");
        ApplyRealFilter(taps, count, samples, n);
    } catch (CKError* e) {
        e->AddFunctionName("CKLTEBandlimitFilter::Apply");
        throw;
    }
}

// ------------------------------------------- band-limit filter at any rate

namespace {
constexpr double kTableRate = 30.72e6;

// Modified Bessel function of the first kind, order 0 (power series).
double BesselI0(double x)
{
    double sum = 1.0, term = 1.0;
    const double q = x * x / 4.0;
    for (int k = 1; k < 60; ++k) {
        // Each term is ((x/2)^k / k!)^2, obtained from the one before. The loop ends once a term
        // is too small to alter the sum in double precision.
        term *= q / (static_cast<double>(k) * k);
        sum += term;
        if (term < 1e-17 * sum)
            break;
    }
    return sum;
}

// Zero-phase response of a symmetric filter at f (fraction of the rate).
double Response(const std::vector<double>& h, double f)
{
    // Needs an odd number of taps: equal taps either side of the center pair up into one cosine.
    // Taps 0.25, 0.5, 0.25 at f = 0.5 give 0.5 - 0.5 = 0.
    const int half = static_cast<int>(h.size()) / 2;
    double a = h[static_cast<size_t>(half)];
    for (int m = 1; m <= half; ++m)
        a += 2.0 * h[static_cast<size_t>(half + m)] * std::cos(2.0 * M_PI * f * m);
    return a;
}

// Kaiser-windowed sinc of `count` taps (odd), cutoff fc, window beta, scaled
// to a DC gain of 1.
std::vector<double> WindowedSinc(int count, double fc, double beta)
{
    std::vector<double> h(static_cast<size_t>(count));
    const int half = count / 2;
    const double i0Beta = BesselI0(beta);
    double sum = 0.0;
    for (int m = -half; m <= half; ++m) {
        const double x = 2.0 * fc * m;
        const double sinc = m == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
        // Dividing by half + 1 keeps r strictly between -1 and 1, so the root stays real and the
        // end taps are not wasted on the window's edge.
        const double r = static_cast<double>(m) / (half + 1);
        const double w = BesselI0(beta * std::sqrt(1.0 - r * r)) / i0Beta;
        h[static_cast<size_t>(m + half)] = sinc * w;
        sum += sinc * w;
    }
    for (double& v : h)
        v /= sum;
    return h;
}
} // namespace

void CKLTEBandlimitFilter::Edges(int type, double* f3, double* f40)
{
    // The tables' edges as fractions of 30.72 MHz.
    static const double edges[6][2] = {{0.0333, 0.0455}, {0.0713, 0.0974}, {0.1188, 0.1623},
                                       {0.2031, 0.2440}, {0.2842, 0.3418}, {0.3573, 0.4226}};
    // Both output pointers must be valid. For type 1 the edges come to about 1.023 and 1.398 MHz.
    if (type < 1 || type > 6)
        throw new CKError("Unknown bandwidth type.");
    *f3 = edges[type - 1][0] * kTableRate;
    *f40 = edges[type - 1][1] * kTableRate;
}

void CKLTEBandlimitFilter::ForRate(int type, double rate, std::vector<float>& taps)
{
    try {
        // Cleared first, so after an error the caller holds an empty vector, not taps from an
        // earlier design.
        taps.clear();
        double f3 = 0.0, f40 = 0.0;
        Edges(type, &f3, &f40);
        // Written as a negation so that NaN is rejected as well.
        if (!(rate > 0.0) || !std::isfinite(rate))
            throw new CKError("Invalid input sample rate.");
        if (std::fabs(rate - kTableRate) <= 1.0) {
            int count = 0;
            const float* table = Taps(type, &count);
            taps.assign(table, table + count);
            return;
        }
        // Edges as fractions of this rate; the stop band starts at half the
        // rate at the latest, or the filter's mirror image would fill the
        // top of the band again.
        const double p = f3 / rate;
        // Also taken when the pass edge lies beyond half the rate, where the difference is
        // negative. Past this point the transition is at least 0.02 wide, or ends at the table's
        // own stop edge, so the division below is by a positive number.
        if (0.5 - p < 0.02)
            return;
        const double stop = f40 / rate < 0.5 ? f40 / rate : 0.5;
        // Kaiser's estimates for 44 dB (4 dB to spare) over the transition.
        const double attenuation = 44.0;
        const double beta = 0.5842 * std::pow(attenuation - 21.0, 0.4) + 0.07886 * (attenuation - 21.0);
        // The estimate gives a filter order, hence the 1 added for taps, and the next line makes
        // the count odd. Type 1 at 15.36 MHz has a transition of 0.0910 - 0.0666 = 0.0244, giving
        // 103 + 1 = 104, then 105 taps.
        int count = static_cast<int>(std::ceil((attenuation - 7.95) / (2.285 * 2.0 * M_PI * (stop - p)))) + 1;
        count |= 1;
        // Each retry adds about a quarter and stays odd: 105 becomes 131.
        for (int attempt = 0; attempt < 8; ++attempt, count = (count + count / 4) | 1) {
            // The cutoff that puts the -3 dB point exactly on the edge.
            double lo = p, hi = stop;
            for (int i = 0; i < 50; ++i) {
                const double mid = 0.5 * (lo + hi);
                // Bisection: a response below -3 dB at the pass edge means the cutoff is too low,
                // so the lower bound moves up.
                if (Response(WindowedSinc(count, mid, beta), p) < std::sqrt(0.5))
                    lo = mid;
                else
                    hi = mid;
            }
            const std::vector<double> h = WindowedSinc(count, 0.5 * (lo + hi), beta);
            bool held = true;
            const int points = 200;
            for (int i = 0; i <= points && held; ++i) {
                // Samples 201 frequencies from the stop edge to half the rate, both included.
                const double f = stop + (0.5 - stop) * i / points;
                held = std::fabs(Response(h, f)) <= 0.01; // -40 dB
            }
            // The eighth design is taken whether or not it held, so the loop always ends by
            // returning taps.
            if (held || attempt == 7) {
                taps.assign(h.begin(), h.end());
                return;
            }
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKLTEBandlimitFilter::ForRate");
        throw;
    }
}
