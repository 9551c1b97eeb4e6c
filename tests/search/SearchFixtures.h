#pragma once
// The search tests' fixtures: the standard signals that the committed script
// tests/search/fixtures/standard_signals.py writes from the standards' own
// definitions (references alone, DMRS and Gold sequences, and blocks with
// bursts planted in white noise), made once per version of the script.

#include "common/ScriptFixtures.h"
#include "search/CKLTEInfo.h"
#include "signal/CKComplex.h"

#include <gtest/gtest.h>

#include <complex>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace searchtest {

inline const lvtest::ScriptFixtureFolder& Fixtures()
{
    static const lvtest::ScriptFixtureFolder state = lvtest::MakeScriptFixtures(
        std::string(LV_SOURCE_DIR) + "/tests/search/fixtures/standard_signals.py",
        std::string(LV_BINARY_DIR) + "/tests/search", "truth.txt");
    return state;
}

inline std::string Fixture(const std::string& name)
{
    return Fixtures().folder + "/" + name;
}

// A .c64 file (little-endian complex64) as samples.
inline std::vector<CKComplex> ReadC64(const std::string& name)
{
    std::ifstream in(Fixture(name), std::ios::binary | std::ios::ate);
    std::vector<CKComplex> x;
    if (!in)
        return x;
    const std::streamoff bytes = in.tellg();
    in.seekg(0);
    x.resize(static_cast<size_t>(bytes / 8));
    in.read(reinterpret_cast<char*>(x.data()), static_cast<std::streamsize>(x.size() * 8));
    return x;
}

// The whitespace-separated numbers of each line of a text fixture.
inline std::vector<std::vector<double>> ReadNumbers(const std::string& name)
{
    std::vector<std::vector<double>> rows;
    std::ifstream in(Fixture(name));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<double> row;
        double v;
        while (words >> v)
            row.push_back(v);
        if (!row.empty())
            rows.push_back(row);
    }
    return rows;
}

struct Plant {
    double time;   // s, where the reference starts
    double offset; // Hz
};

struct Scenario {
    std::string name;
    double rate = 0.0;
    int count = 0;
    int standard = 0;
    double snrDb = 0.0;
    std::vector<Plant> plants;
};

// The blocks of truth.txt by name.
inline std::map<std::string, Scenario> Scenarios()
{
    std::map<std::string, Scenario> out;
    std::ifstream in(Fixture("truth.txt"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string kind, name;
        f >> kind >> name;
        Scenario& s = out[name];
        s.name = name;
        if (kind == "block") {
            f >> s.rate >> s.count >> s.standard >> s.snrDb;
        } else if (kind == "plant") {
            Plant p{};
            f >> p.time >> p.offset;
            s.plants.push_back(p);
        }
    }
    return out;
}

// |<a, b>| / (|a| |b|) over n samples from the given offsets.
inline double CorrelationCoefficient(const CKComplex* a, const CKComplex* b, int n)
{
    std::complex<double> dot = 0.0;
    double ea = 0.0, eb = 0.0;
    for (int i = 0; i < n; ++i) {
        const std::complex<double> x(a[i].re, a[i].im), y(b[i].re, b[i].im);
        dot += std::conj(x) * y;
        ea += std::norm(x);
        eb += std::norm(y);
    }
    return ea > 0.0 && eb > 0.0 ? std::abs(dot) / std::sqrt(ea * eb) : 0.0;
}

// CKLTEInfo as at process start: all zero but the sample period.
inline void ResetLteInfo()
{
    CKLTEInfo::Initialize(1, 1, 1);
    CKLTEInfo::groupHopping = CKLTEInfo::sequenceHopping = false;
    CKLTEInfo::cellId = CKLTEInfo::nDMRS1 = CKLTEInfo::nDMRS2 = CKLTEInfo::deltaSS = 0;
    CKLTEInfo::numSubcarriers = CKLTEInfo::fftSize = CKLTEInfo::cpFirst = CKLTEInfo::cpOther = 0;
    CKLTEInfo::slotLength = CKLTEInfo::frameLength = CKLTEInfo::dmrsSymbol = 0;
    CKLTEInfo::subcarriersPerRB = CKLTEInfo::numRBs = CKLTEInfo::symbolsPerSlot = 0;
    CKLTEInfo::puschSubcarriers = 0;
    CKLTEInfo::amplitude = 0.0f;
    CKLTEInfo::sampleRate = 0.0;
    CKLTEInfo::bandwidthType = CKLTEInfo::cpType = CKLTEInfo::modulationType = 0;
}

} // namespace searchtest

#define LV_REQUIRE_SEARCH_FIXTURES()                                                              \
    do {                                                                                          \
        if (::searchtest::Fixtures().folder.empty())                                              \
            GTEST_SKIP() << ::searchtest::Fixtures().reason;                                      \
    } while (0)
