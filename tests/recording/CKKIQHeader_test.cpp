// The kiq header's texts, tables and pair names.

#include "recording/CKKIQFile.h"

#include "RecordingFixtures.h"
#include "common/CommaLocale.h"
#include "common/ExpectError.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using lvtest::RaisesError;

const char* const kDoesNotFit = "Value does not fit its field in the kiq file header.";

std::string FieldText(const std::vector<uint8_t>& header, int offset, int width)
{
    std::string text(reinterpret_cast<const char*>(header.data()) + offset, static_cast<std::size_t>(width));
    return text.substr(0, text.find('\0'));
}

TEST(CKKIQHeaderTest, FieldTextsAsTheWriterComposesThem)
{
    struct Case {
        const char* what;
        std::function<void(uint8_t*)> write;
        int offset;
        int width;
        const char* text;
    };
    using K = CKKIQFile;
    const Case cases[] = {
        {"span 200 kHz", [](uint8_t* h) { K::WriteSpan(h, 200000.0); }, K::kFieldSpan, K::kWidthSpan, "Span = 200 KHz"},
        {"span never rounded up by more than 1 Hz", [](uint8_t* h) { K::WriteSpan(h, 1500000.0); }, K::kFieldSpan,
         K::kWidthSpan, "Span = 1 MHz"},
        {"span rounded up within 1 Hz", [](uint8_t* h) { K::WriteSpan(h, 999.6); }, K::kFieldSpan, K::kWidthSpan,
         "Span = 1000 Hz"},
        {"span of 110 MHz", [](uint8_t* h) { K::WriteSpan(h, 110e6); }, K::kFieldSpan, K::kWidthSpan, "Span = 110 MHz"},
        {"RBW half away from zero", [](uint8_t* h) { K::WriteRBW(h, 1500.0); }, K::kFieldRBW, K::kWidthRBW,
         "RBW = 2 KHz"},
        {"RBW of 0", [](uint8_t* h) { K::WriteRBW(h, 0.0); }, K::kFieldRBW, K::kWidthRBW, "RBW = 0 Hz"},
        {"centre 2.4 GHz", [](uint8_t* h) { K::WriteCenterFreq(h, 2.4e9); }, K::kFieldCenterFreq,
         K::kWidthCenterFreq, "Center Freq = 2.400000000 GHz"},
        {"centre 0 Hz", [](uint8_t* h) { K::WriteCenterFreq(h, 0.0); }, K::kFieldCenterFreq, K::kWidthCenterFreq,
         "Center Freq = 0.000000 Hz"},
        {"centre in kHz", [](uint8_t* h) { K::WriteCenterFreq(h, 12345.6789); }, K::kFieldCenterFreq,
         K::kWidthCenterFreq, "Center Freq = 12.346 KHz"},
        {"centre in MHz", [](uint8_t* h) { K::WriteCenterFreq(h, 98.5e6); }, K::kFieldCenterFreq,
         K::kWidthCenterFreq, "Center Freq = 98.500000 MHz"},
        {"negative centre that fits", [](uint8_t* h) { K::WriteCenterFreq(h, -999999.0); }, K::kFieldCenterFreq,
         K::kWidthCenterFreq, "Center Freq = -999999.000000 Hz"},
        {"SCF of a largest magnitude of 2", [](uint8_t* h) { K::WriteScaleFactor(h, static_cast<float>(2.0 / 32767.0 / 65536.0)); },
         K::kFieldScaleFactor, K::kWidthScaleFactor, "SCF = 9.313510e-10"},
        {"SCF 0", [](uint8_t* h) { K::WriteScaleFactor(h, 0.0f); }, K::kFieldScaleFactor, K::kWidthScaleFactor,
         "SCF = 0.000000e+00"},
        {"whole-hertz rate", [](uint8_t* h) { K::WriteSampleRate(h, 3125000.0); }, K::kFieldSampleRate,
         K::kWidthSampleRate, "Sample Rate = 3125000"},
        {"table rate with decimals", [](uint8_t* h) { K::WriteSampleRate(h, 190.73486328125); },
         K::kFieldSampleRate, K::kWidthSampleRate, "Sample Rate = 190.73486328125"},
        {"rate with more digits than the field holds", [](uint8_t* h) { K::WriteSampleRate(h, 12345678.123456789); },
         K::kFieldSampleRate, K::kWidthSampleRate, "Sample Rate = 12345678.12345679"},
        {"kavro", [](uint8_t* h) { K::WriteKavroText(h); }, K::kFieldKavro, K::kWidthKavro, "Kavro TNR v2.1"},
        {"I file", [](uint8_t* h) { K::WriteFileFormat(h, true); }, K::kFieldFileFormat, K::kWidthFileFormat,
         "File Format = 1"},
        {"Q file", [](uint8_t* h) { K::WriteFileFormat(h, false); }, K::kFieldFileFormat, K::kWidthFileFormat,
         "File Format = 2"},
        {"marker size", [](uint8_t* h) { K::WriteMarkerSize(h); }, K::kFieldMarkerSize, K::kWidthMarkerSize,
         "Marker Size = 26"},
        {"marker count", [](uint8_t* h) { K::WriteMarkerCount(h); }, K::kFieldMarkerCount, K::kWidthMarkerCount,
         "Marker Cnt = 0000"},
        {"protect", [](uint8_t* h) { K::WriteProtect(h); }, K::kFieldProtect, K::kWidthProtect, "Protect = 0"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> header(CKKIQFile::kHeaderSize, 0);
        c.write(header.data());
        EXPECT_EQ(FieldText(header, c.offset, c.width), c.text) << c.what;
        // Nothing outside the field.
        for (int i = 0; i < CKKIQFile::kHeaderSize; ++i) {
            if (i < c.offset || i >= c.offset + c.width) {
                ASSERT_EQ(header[static_cast<std::size_t>(i)], 0) << c.what << " wrote byte " << i;
            }
        }
    }
}

TEST(CKKIQHeaderTest, TextsUseAPointWhateverTheLocale)
{
    lvtest::CommaLocale locale;
    if (!locale.Available())
        GTEST_SKIP() << "no locale with a decimal comma";
    std::vector<uint8_t> header(CKKIQFile::kHeaderSize, 0);
    CKKIQFile::WriteCenterFreq(header.data(), 2.4e9);
    CKKIQFile::WriteSampleRate(header.data(), 190.73486328125);
    CKKIQFile::WriteScaleFactor(header.data(), 1.5e-9f);
    EXPECT_EQ(FieldText(header, CKKIQFile::kFieldCenterFreq, 32), "Center Freq = 2.400000000 GHz");
    EXPECT_EQ(FieldText(header, CKKIQFile::kFieldSampleRate, 32), "Sample Rate = 190.73486328125");
    EXPECT_EQ(FieldText(header, CKKIQFile::kFieldScaleFactor, 32), "SCF = 1.500000e-09");
}

TEST(CKKIQHeaderTest, RefusesValuesThatDoNotFitTheirField)
{
    using K = CKKIQFile;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    struct Case {
        const char* what;
        std::function<void(uint8_t*)> write;
        const char* method;
    };
    const Case cases[] = {
        {"centre of -1 MHz", [](uint8_t* h) { K::WriteCenterFreq(h, -1e6); }, "CKKIQFile::WriteCenterFreq"},
        {"centre of 1000 GHz", [](uint8_t* h) { K::WriteCenterFreq(h, 1e12); }, "CKKIQFile::WriteCenterFreq"},
        {"centre not a number", [=](uint8_t* h) { K::WriteCenterFreq(h, nan); }, "CKKIQFile::WriteCenterFreq"},
        {"infinite span", [=](uint8_t* h) { K::WriteSpan(h, inf); }, "CKKIQFile::WriteSpan"},
        {"negative span", [](uint8_t* h) { K::WriteSpan(h, -5.0); }, "CKKIQFile::WriteSpan"},
        {"span beyond int", [](uint8_t* h) { K::WriteSpan(h, 1e20); }, "CKKIQFile::WriteSpan"},
        {"span text too long", [](uint8_t* h) { K::WriteSpan(h, 12345e9); }, "CKKIQFile::WriteSpan"},
        {"negative RBW", [](uint8_t* h) { K::WriteRBW(h, -1.0); }, "CKKIQFile::WriteRBW"},
        {"RBW not a number", [=](uint8_t* h) { K::WriteRBW(h, nan); }, "CKKIQFile::WriteRBW"},
        {"rate 0", [](uint8_t* h) { K::WriteSampleRate(h, 0.0); }, "CKKIQFile::WriteSampleRate"},
        {"negative rate", [](uint8_t* h) { K::WriteSampleRate(h, -1.0); }, "CKKIQFile::WriteSampleRate"},
        {"rate not a number", [=](uint8_t* h) { K::WriteSampleRate(h, nan); }, "CKKIQFile::WriteSampleRate"},
        {"rate of 21 digits", [](uint8_t* h) { K::WriteSampleRate(h, 1e20); }, "CKKIQFile::WriteSampleRate"},
        {"SCF infinite", [](uint8_t* h) { K::WriteScaleFactor(h, std::numeric_limits<float>::infinity()); },
         "CKKIQFile::WriteScaleFactor"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> header(CKKIQFile::kHeaderSize + 64, 0);
        EXPECT_TRUE(RaisesError([&] { c.write(header.data()); }, kDoesNotFit, c.method)) << c.what;
        for (uint8_t b : header)
            ASSERT_EQ(b, 0) << c.what << ": a refused value wrote bytes";
    }
    EXPECT_TRUE(RaisesError([] { K::WriteSpan(nullptr, 1.0); }, "Null pointer to header string.", "CKKIQFile::WriteSpan"));
    EXPECT_TRUE(RaisesError([] { K::WriteKavroText(nullptr); }, "Null pointer to header string.",
                            "CKKIQFile::WriteKavroText"));
}

TEST(CKKIQHeaderTest, ComposedHeaderParsesBackInTheFixtureScript)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    lvtest::TempFolder folder;
    std::vector<uint8_t> header(CKKIQFile::kHeaderSize, 0xEE);
    CKKIQFile::ComposeHeader(header.data(), false, 390625.0, 98.5e6, 1500.0, 1e-9f);
    std::string name = folder.File("header.kiq");
    {
        std::ofstream out(name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    }
    std::string output;
    int status = lvtest::RunFixtureScript(
        {"check-kiq", name, "kavro=Kavro TNR v2.1", "span=Span = 200 KHz", "center=Center Freq = 98.500000 MHz",
         "rbw=RBW = 2 KHz", "scf=SCF = 1.000000e-09", "format=File Format = 2", "msize=Marker Size = 26",
         "mcount=Marker Cnt = 0000", "protect=Protect = 0", "rate=Sample Rate = 390625", "rate-value=390625",
         "points=0"},
        output);
    EXPECT_EQ(status, 0) << output;
}

TEST(CKKIQHeaderTest, SpanAndRateTable)
{
    struct Case {
        double span;
        double rate;
    };
    const Case rows[] = {
        {100, 190.73486328125}, {200, 381.4697265625}, {500, 762.939453125}, {1000, 1525.87890625},
        {2000, 3051.7578125},   {5000, 12207.03125},   {10000, 24414.0625},  {20000, 48828.125},
        {50000, 97656.25},      {1e5, 195312.5},       {2e5, 390625},        {5e5, 781250},
        {1e6, 1562500},         {2e6, 3125000},        {5e6, 6250000},       {1e7, 12500000},
        {2e7, 25000000},        {4e7, 50000000},       {6e7, 75000000},      {1.1e8, 150000000},
    };
    for (const Case& r : rows) {
        double rate = 0, span = 0;
        EXPECT_TRUE(CKKIQFile::SpanToSampleRate(rate, r.span + 0.9)) << r.span;
        EXPECT_EQ(rate, r.rate);
        EXPECT_TRUE(CKKIQFile::SampleRateToSpan(span, r.rate - 1.0)) << r.rate;
        EXPECT_EQ(span, r.span);
    }
    double rate = 0, span = 0;
    EXPECT_TRUE(CKKIQFile::SpanToSampleRate(rate, 36e6));
    EXPECT_EQ(rate, 50e6);
    EXPECT_FALSE(CKKIQFile::SpanToSampleRate(rate, 7e6));
    EXPECT_EQ(rate, 7e6);
    EXPECT_FALSE(CKKIQFile::SpanToSampleRate(rate, 101.5));
    EXPECT_EQ(rate, 101.5);
    EXPECT_FALSE(CKKIQFile::SampleRateToSpan(span, 1500000.0));
    EXPECT_EQ(span, 1500000.0);
}

TEST(CKKIQHeaderTest, PairNamesAgreeWithTheFixtureScript)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    std::vector<std::vector<std::string>> rows = lvtest::ExpectedFacts("pair");
    ASSERT_GE(rows.size(), 10u);
    for (const std::vector<std::string>& row : rows) {
        ASSERT_EQ(row.size(), 3u);
        std::string i = "unchanged", q = "unchanged";
        bool failed = false;
        try {
            CKKIQFile::CreateIFileName(i, row[0].c_str());
            CKKIQFile::CreateQFileName(q, row[0].c_str());
        } catch (CKError* e) {
            delete e;
            failed = true;
        }
        if (row[1] == "error") {
            EXPECT_TRUE(failed) << row[0];
        } else {
            EXPECT_FALSE(failed) << row[0];
            EXPECT_EQ(i, row[1]) << row[0];
            EXPECT_EQ(q, row[2]) << row[0];
        }
    }
}

TEST(CKKIQHeaderTest, PairNameErrors)
{
    struct Case {
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {nullptr, "Null pointer to input file name string."},
        {"", "Invalid length for input file name string."},
        {"/data/rec.Kiq", ".kiq extension not found in file name string."},
        {"/data.kiq/rec", ".kiq extension not found in file name string."},
        {"/data/.kiq", "No name before the .kiq extension in file name string."},
        {".KIQ", "No name before the .kiq extension in file name string."},
    };
    for (const Case& c : cases) {
        std::string out = "unchanged";
        EXPECT_TRUE(RaisesError([&] { CKKIQFile::CreateIFileName(out, c.source); }, c.message,
                                "CKKIQFile::CreateIFileName"));
        EXPECT_TRUE(RaisesError([&] { CKKIQFile::CreateQFileName(out, c.source); }, c.message,
                                "CKKIQFile::CreateQFileName"));
        EXPECT_EQ(out, "unchanged");
    }
    std::string longName = "/" + std::string(3000, 'd') + "/" + std::string(500, 'r') + ".kiq";
    std::string out;
    CKKIQFile::CreateQFileName(out, longName.c_str());
    EXPECT_EQ(out, longName.substr(0, longName.size() - 4) + "_Q.kiq");
}

} // namespace
