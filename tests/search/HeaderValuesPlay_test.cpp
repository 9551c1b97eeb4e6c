// Header values at and beyond what a recording can hold, in every format,
// opened through the real data manager, played by the real playback session
// and searched for carriers: what a reader accepts plays and searches without
// an engine error, and what it cannot play it refuses at the open naming the
// parameter (a kiq pair instead takes the default, and its trial read says so).
//
// Each recording is written here byte by byte: 20,000 samples at 1 MHz of a
// tone at the largest integer the format stores (so that the scale puts the
// largest sample the header allows into the samples), centre 100 MHz.

#include "common/ShellHarness.h"
#include "common/TempFolder.h"
#include "playback/PlaybackHarness.h"

#include "framework/CKSessionStatus.h"
#include "playback/CKLVPlaybackSession.h"
#include "plots/CKPlotType.h"
#include "recording/CKKIQFile.h"
#include "recording/CKLVDataMgr.h"
#include "recording/CKLVDataMgrThread.h"
#include "recording/DataReadRequest.h"
#include "search/CKCarrierSearch.h"
#include "signal/CKCArrayFD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kPoints = 20000;
constexpr double kRate = 1e6;
constexpr int kNewData = 1;

// The tone's n-th sample as integers of amplitude `top`, a whole number of
// samples a cycle (50 kHz at 1 MHz).
double Cos(int n) { return std::cos(2 * M_PI * n / 20.0); }
double Sin(int n) { return std::sin(2 * M_PI * n / 20.0); }

template <class T>
std::string Bytes(const T& value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// One file of a kiq pair: the text fields at their offsets, then the
// channel's int16 samples.
void WriteKiqFile(const std::string& name, const std::string& scf, bool iFile)
{
    std::string header(CKKIQFile::kHeaderSize, '\0');
    const int16_t length = CKKIQFile::kHeaderSize;
    header.replace(0, 2, Bytes(length));
    auto field = [&](int at, int width, std::string text) {
        text.resize(static_cast<std::size_t>(width), ' ');
        header.replace(static_cast<std::size_t>(at), static_cast<std::size_t>(width), text);
    };
    using K = CKKIQFile;
    field(K::kFieldKavro, K::kWidthKavro, "Kavro TNR v2.1");
    field(K::kFieldSpan, K::kWidthSpan, "Span = 500 KHz");
    field(K::kFieldCenterFreq, K::kWidthCenterFreq, "Center Freq = 100.000000 MHz");
    field(K::kFieldRBW, K::kWidthRBW, "RBW = 1 KHz");
    field(K::kFieldScaleFactor, K::kWidthScaleFactor, scf);
    field(K::kFieldFileFormat, K::kWidthFileFormat, iFile ? "File Format = 1" : "File Format = 2");
    field(K::kFieldMarkerSize, K::kWidthMarkerSize, "Marker Size = 26");
    field(K::kFieldMarkerCount, K::kWidthMarkerCount, "Marker Cnt = 0000");
    field(K::kFieldSampleRate, K::kWidthSampleRate, "Sample Rate = 1000000");
    std::string data = header;
    for (int n = 0; n < kPoints; ++n)
        data += Bytes(static_cast<int16_t>(std::lround(32767 * (iFile ? Cos(n) : Sin(n)))));
    lvtest::WriteWholeFile(name, data);
}

std::string Kiq(const lvtest::TempFolder& dir, const std::string& scf)
{
    WriteKiqFile(dir.File("rec_I.kiq"), scf, true);
    WriteKiqFile(dir.File("rec_Q.kiq"), scf, false);
    return dir.File("rec_I.kiq");
}

// A tiq file whose header holds these elements' texts.
std::string Tiq(const lvtest::TempFolder& dir, const std::string& count, const std::string& scaling,
                const std::string& bandwidth)
{
    const std::string rest =
        "<DataSetsCollection>\r\n<DataSets>\r\n<DataDescription>\r\n"
        "<SamplingFrequency units=\"Hz\">1000000</SamplingFrequency>\r\n<NumberSamples>" +
        count + "</NumberSamples>\r\n<SamplesType>IQ</SamplesType>\r\n<NumberFormat>Int32</NumberFormat>\r\n<Scaling>" +
        scaling + "</Scaling>\r\n</DataDescription>\r\n<Frequency units=\"Hz\">100000000</Frequency>\r\n" +
        "<AcquisitionBandwidth units=\"" + bandwidth + "</AcquisitionBandwidth>\r\n</DataFile>";
    const char* pattern = "<DataFile offset=\"%09d\" version=\"0.1\">\r\n";
    char first[64];
    std::snprintf(first, sizeof first, pattern, 0);
    std::snprintf(first, sizeof first, pattern, static_cast<int>(std::strlen(first) + rest.size()));
    std::string file = first + rest;
    for (int n = 0; n < kPoints; ++n) {
        file += Bytes(static_cast<int32_t>(std::lround(2147483647.0 * Cos(n))));
        file += Bytes(static_cast<int32_t>(std::lround(2147483647.0 * Sin(n))));
    }
    lvtest::WriteWholeFile(dir.File("rec.tiq"), file);
    return dir.File("rec.tiq");
}

std::string Warp(const lvtest::TempFolder& dir, const std::string& scale)
{
    lvtest::WriteWholeFile(dir.File("rec.whr"),
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<java version=\"1.7.0\" "
                           "class=\"java.beans.XMLDecoder\">\r\n<object class=\"warpMetadata\">\r\n"
                           "<void property=\"sampleRate\">\r\n<long>1000000</long>\r\n</void>\r\n"
                           "<void property=\"scaleFactor\">\r\n<float>" +
                               scale + "</float>\r\n</void>\r\n</object>\r\n</java>\r\n");
    std::string data;
    for (int n = 0; n < kPoints; ++n)
        data += static_cast<char>(static_cast<uint8_t>(std::lround(128 + 127 * Cos(n))));
    lvtest::WriteWholeFile(dir.File("rec.wdf"), data);
    return dir.File("rec.wdf");
}

std::string Agilent(const lvtest::TempFolder& dir, const std::string& yScale, const std::string& validMax)
{
    lvtest::WriteWholeFile(dir.File("rec.bin.txt"), "InputZoom\tTRUE\r\nInputCenter\t100000000.0\r\nXStart\t0.0\r\n"
                                                    "XDelta\t1.000000000E-006\r\nXDomain\t2\r\nXUnit\tSec\r\n"
                                                    "FreqValidMax\t" +
                                                        validMax + "\r\nFreqValidMin\t99750000.0\r\nYScale\t" +
                                                        yScale + "\r\n");
    std::string data;
    for (int n = 0; n < kPoints; ++n) {
        data += Bytes(static_cast<int16_t>(std::lround(32767 * Cos(n))));
        data += Bytes(static_cast<int16_t>(std::lround(32767 * Sin(n))));
    }
    lvtest::WriteWholeFile(dir.File("rec.bin"), data);
    return dir.File("rec.bin");
}

// An "I Q" text recording of the tone at amplitude `top`.
std::string Text(const lvtest::TempFolder& dir, double top)
{
    std::string text;
    char line[80];
    for (int n = 0; n < kPoints; ++n) {
        std::snprintf(line, sizeof line, "%.9g\t%.9g\n", top * Cos(n), top * Sin(n));
        text += line;
    }
    lvtest::WriteWholeFile(dir.File("rec.txt"), text);
    return dir.File("rec.txt");
}

std::string Named(const std::string& parameter)
{
    return "The parameter \"" + parameter + "\"";
}

class HeaderValuesPlayTest : public pbtest::PlaybackFixture {
protected:
    void SetUp() override
    {
        pbtest::PlaybackFixture::SetUp();
        StartAll(true, &dm);
    }

    // The open's refusal, or "(none)".
    std::string Open(const std::string& name, int textLayout)
    {
        CKInputChoice choice;
        choice.name = name;
        if (textLayout) {
            choice.textFormat = textLayout;
            choice.textSampleRate = kRate;
        }
        return lvtest::Raised([&] {
                   dm.SetParam(static_cast<void*>(&choice), static_cast<int>(DataMgrParam::OpenInputChoice), 0);
               })
            .first;
    }

    // The whole recording through the data manager, searched for carriers
    // with a fixed threshold and above the noise floor; the search's error,
    // or "(none)".
    std::string Search()
    {
        DataReadRequest request;
        request.ReadPointsFrom(0, kPoints);
        std::string read = lvtest::Raised([&] {
                               CKUIThread::SetParam(&request, static_cast<int>(DataMgrParam::ReadData));
                           }).first;
        if (read != "(none)")
            return "read: " + read;
        if (request.data->numPoints != kPoints)
            return "read " + std::to_string(request.data->numPoints) + " points";
        for (bool absolute : {true, false}) {
            CKCarrierSearch s;
            s.absoluteThreshold = absolute;
            s.thresholdLevel = -40.0f;
            s.minFrequency = -400e3;
            s.maxFrequency = 400e3;
            s.input = request.data->data;
            s.numInputPoints = static_cast<int>(request.data->numPoints);
            s.sampleRate = kRate;
            s.resolutionBW = 10e3;
            std::string why = lvtest::Raised([&] {
                                  s.Search();
                                  s.ProcessFinalResults();
                              }).first;
            if (why != "(none)")
                return why;
        }
        return "(none)";
    }

    CKLVDataMgrThread dm{nullptr};
};

TEST_F(HeaderValuesPlayTest, WhatAReaderTakesPlaysAndSearchesAndWhatItCannotPlayItRefusesNamingTheParameter)
{
    struct Case {
        const char* what;
        std::function<std::string(const lvtest::TempFolder&)> write;
        // Empty: opens, plays and searches; else a text the refusal holds.
        std::string refusal;
        KIQHeaderStatus status = KIQHeaderStatus::Complete;
        int textLayout = 0;
    };
    const std::string band = "Hz\">500000";
    const std::string fullValid = "100250000.0";
    const Case cases[] = {
        // kiq: SCF 1e26 put a sample at 2e35, and 1e20 at 2e29; both now
        // take the default. 4.6e4 puts the largest sample at 9.9e13.
        {"kiq SCF 99999999999999999999999999", [](auto& d) { return Kiq(d, "SCF = 99999999999999999999999999"); },
         "", KIQHeaderStatus::NoScaleFactor},
        {"kiq SCF 1e20", [](auto& d) { return Kiq(d, "SCF = 1.000000e+20"); }, "", KIQHeaderStatus::NoScaleFactor},
        {"kiq SCF 4.6e4", [](auto& d) { return Kiq(d, "SCF = 4.600000e+04"); }, ""},
        {"kiq default SCF", [](auto& d) { return Kiq(d, "SCF = 4.656755e-10"); }, ""},
        // WARP: a scale of 0 is a recording of zeros, whichever its sign.
        {"WARP scaleFactor 0", [](auto& d) { return Warp(d, "0"); }, ""},
        {"WARP scaleFactor -0", [](auto& d) { return Warp(d, "-0"); }, ""},
        {"WARP scaleFactor 0x10", [](auto& d) { return Warp(d, "0x10"); }, Named("scaleFactor")},
        {"WARP scaleFactor 1e30", [](auto& d) { return Warp(d, "1e30"); }, Named("scaleFactor")},
        {"WARP scaleFactor 1.9e14", [](auto& d) { return Warp(d, "1.9e14"); }, ""},
        // tiq: a count is a whole number of samples that the file holds.
        {"tiq NumberSamples 2.5", [&](auto& d) { return Tiq(d, "2.5", "1e-9", band); }, Named("NumberSamples")},
        {"tiq NumberSamples 1e12", [&](auto& d) { return Tiq(d, "1e12", "1e-9", band); }, Named("NumberSamples")},
        {"tiq NumberSamples 1e308", [&](auto& d) { return Tiq(d, "1e308", "1e-9", band); }, Named("NumberSamples")},
        {"tiq NumberSamples 0", [&](auto& d) { return Tiq(d, "0", "1e-9", band); }, Named("NumberSamples")},
        {"tiq NumberSamples 0000020000", [&](auto& d) { return Tiq(d, "0000020000", "1e-9", band); }, ""},
        {"tiq AcquisitionBandwidth 1e-300 MHz",
         [](auto& d) { return Tiq(d, "20000", "1e-9", "MHz\">1e-300"); }, Named("AcquisitionBandwidth")},
        {"tiq AcquisitionBandwidth 0.5 Hz", [](auto& d) { return Tiq(d, "20000", "1e-9", "Hz\">0.5"); },
         Named("AcquisitionBandwidth")},
        {"tiq AcquisitionBandwidth -1000 Hz", [](auto& d) { return Tiq(d, "20000", "1e-9", "Hz\">-1000"); },
         Named("AcquisitionBandwidth")},
        {"tiq AcquisitionBandwidth 1 Hz", [](auto& d) { return Tiq(d, "20000", "1e-9", "Hz\">1"); }, ""},
        {"tiq Scaling 1e20", [&](auto& d) { return Tiq(d, "20000", "1e20", band); }, Named("Scaling")},
        {"tiq Scaling 0", [&](auto& d) { return Tiq(d, "20000", "0", band); }, ""},
        {"tiq Scaling 4.6e4", [&](auto& d) { return Tiq(d, "20000", "4.6e4", band); }, ""},
        // Agilent bin.
        {"Agilent YScale 1e30", [&](auto& d) { return Agilent(d, "1e30", fullValid); }, Named("YScale")},
        {"Agilent YScale 0", [&](auto& d) { return Agilent(d, "0", fullValid); }, ""},
        {"Agilent YScale 3e9", [&](auto& d) { return Agilent(d, "3e9", fullValid); }, ""},
        {"Agilent band 1e-6 Hz", [](auto& d) { return Agilent(d, "3.051758E-005", "99750000.000001"); }, ""},
        // Text: the values are the samples.
        {"text values 1e30", [](auto& d) { return Text(d, 1e30); }, "The values in the input file are invalid", {},
         3},
        {"text values 9.9e13", [](auto& d) { return Text(d, 9.9e13); }, "", {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lvtest::TempFolder dir;
        const std::string name = c.write(dir);
        const std::size_t reportedBefore = Reported().size();
        const std::string refusal = Open(name, c.textLayout);
        if (!c.refusal.empty()) {
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
            continue;
        }
        if (refusal != "(none)") {
            ADD_FAILURE() << "refused: " << refusal;
            continue;
        }
        int status = -1;
        dm.GetParam(status, static_cast<int>(DataMgrParam::TestReadFile), 0);
        EXPECT_EQ(status, static_cast<int>(c.status));

        plots.Clear();
        Post(MsgSessionStart, 1);
        ASSERT_TRUE(WaitForIdle());
        EXPECT_GT(plots.CountOf(kNewData, PlotCurrentSpectrum), 0);
        // The last spectrum holds numbers only.
        const CKCSpectrumArray* last = Session().GetSpectrum().output;
        int finite = 0;
        for (int k = 0; last && k < last->numPoints; ++k)
            finite += std::isfinite(last->data[k].re) && std::isfinite(last->data[k].im) ? 1 : 0;
        EXPECT_TRUE(last && last->numPoints > 0 && finite == last->numPoints);
        const std::vector<std::string> reported = Reported();
        EXPECT_EQ(std::vector<std::string>(reported.begin() + static_cast<std::ptrdiff_t>(reportedBefore),
                                           reported.end()),
                  std::vector<std::string>{});
        EXPECT_EQ(Search(), "(none)");
    }
}

} // namespace
