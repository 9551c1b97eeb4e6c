#include "search/CKLTEInfo.h"

#include "framework/CKError.h"
#include "search/CKSearchFilterTaps.h"
#include "search/CKStandardReferences.h"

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
    Initialize(bandwidthType, modulationType, cpType);
}

// ---------------------------------------------------------- band-limit filter

const float* CKLTEBandlimitFilter::Taps(int type, int* count)
{
    struct Table {
        const float* taps;
        int count;
    };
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
