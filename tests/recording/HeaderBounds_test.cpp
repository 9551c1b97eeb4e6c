// Header values that cannot be true of a recording the program plays, in
// every format: a sample rate that is not a finite number above 0 up to
// 1e12 Hz (negative, 0, NaN, 1e300 MHz, 2^63 - 1 Hz, the inverse of an XDelta
// of 1E-300), one so slow that the recording would last longer than 1e11 s
// (the inverse of an XDelta of 1E+300, 1,000 samples 1e9 s apart), a scale
// that is NaN or negative, a sample count beyond the data, and a span wider
// than the sample rate, and header numbers that do not read whole (a decimal
// comma, "0x10", letters after the digits). Slow recordings that last less
// open (an XDelta of 2 s). Each file is written here by hand, byte by byte,
// with the value in its header; the readers then refuse it naming the parameter (tiq,
// WARP, Agilent bin), or take the format's default and say so in their status
// (kiq).
#include "common/ExpectError.h"
#include "common/TempFolder.h"

#include "recording/CKAgilentBinFile.h"
#include "recording/CKFileInfo.h"
#include "recording/CKKIQFile.h"
#include "recording/CKTIQFile.h"
#include "recording/CKWARPFile.h"
#include "signal/CKFileMarker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using lvtest::RaisesError;

constexpr int kPoints = 1000;

std::string Invalid(const std::string& parameter, const std::string& file, const std::string& why)
{
    return "The parameter \"" + parameter + "\" in the " + file + " is invalid: " + why;
}

const std::string kRateWhy = "it gives no sample rate above 0 Hz and up to 1e+12 Hz.";
const std::string kDurationWhy = "at this sample rate the recording would last longer than 1e+11 s.";
const std::string kScaleWhy =
    "it is no scale factor (a finite number, not negative, that keeps every sample within 1e+14).";

// ---- tiq ----

// A tiq file of `held` samples whose header holds the given texts.
std::string WriteTiq(const lvtest::TempFolder& dir, const std::string& rateElement, const std::string& count,
                     const std::string& scaling, int held,
                     const std::string& bandwidth = "<AcquisitionBandwidth units=\"Hz\">1000</AcquisitionBandwidth>")
{
    std::string rest = "<DataSetsCollection>\r\n<DataSets>\r\n<DataDescription>\r\n" + rateElement +
                       "\r\n<NumberSamples>" + count +
                       "</NumberSamples>\r\n<SamplesType>IQ</SamplesType>\r\n<NumberFormat>Int32</NumberFormat>\r\n"
                       "<Scaling>" + scaling +
                       "</Scaling>\r\n</DataDescription>\r\n<Frequency units=\"Hz\">1000000</Frequency>\r\n" + bandwidth +
                       "\r\n</DataFile>";
    const std::string firstPattern = "<DataFile offset=\"%09d\" version=\"0.1\">\r\n";
    char first[64];
    std::snprintf(first, sizeof first, firstPattern.c_str(), 0);
    const int offset = static_cast<int>(std::strlen(first) + rest.size());
    std::snprintf(first, sizeof first, firstPattern.c_str(), offset);
    std::string file = std::string(first) + rest;
    for (int k = 0; k < held; ++k) {
        const int32_t pair[2] = {k, -k};
        file.append(reinterpret_cast<const char*>(pair), sizeof pair);
    }
    const std::string name = dir.File("rec.tiq");
    lvtest::WriteWholeFile(name, file);
    return name;
}

TEST(HeaderBoundsTest, TiqValuesThatCannotBeTrueAreRefusedNamingTheParameter)
{
    struct Case {
        const char* what;
        const char* rateElement;
        const char* count;
        const char* scaling;
        std::string refusal; // empty: the file opens at its rate
        double opensAt = 12.5e6;
    };
    const Case cases[] = {
        {"12.5 MHz", "<SamplingFrequency units=\"MHz\">12.5</SamplingFrequency>", "1000", "1e-3", ""},
        // 1,000 samples 2 s apart last 2,000 s: a slow recording, not a
        // false one.
        {"0.5 Hz", "<SamplingFrequency units=\"Hz\">0.5</SamplingFrequency>", "1000", "1e-3", "", 0.5},
        {"1e-9 Hz", "<SamplingFrequency units=\"Hz\">1e-9</SamplingFrequency>", "1000", "1e-3",
         Invalid("SamplingFrequency", "tiq file", kDurationWhy)},
        {"1e-300 Hz", "<SamplingFrequency units=\"Hz\">1e-300</SamplingFrequency>", "1000", "1e-3",
         Invalid("SamplingFrequency", "tiq file", kDurationWhy)},
        {"-12.5 MHz", "<SamplingFrequency units=\"MHz\">-12.5</SamplingFrequency>", "1000", "1e-3",
         Invalid("SamplingFrequency", "tiq file", kRateWhy)},
        {"1e300 MHz", "<SamplingFrequency units=\"MHz\">1e300</SamplingFrequency>", "1000", "1e-3",
         Invalid("SamplingFrequency", "tiq file", kRateWhy)},
        {"2e6 MHz", "<SamplingFrequency units=\"MHz\">2e6</SamplingFrequency>", "1000", "1e-3",
         Invalid("SamplingFrequency", "tiq file", kRateWhy)},
        {"0 Hz", "<SamplingFrequency units=\"Hz\">0</SamplingFrequency>", "1000", "1e-3",
         Invalid("SamplingFrequency", "tiq file", kRateWhy)},
        {"NaN", "<SamplingFrequency units=\"Hz\">nan</SamplingFrequency>", "1000", "1e-3",
         Invalid("SamplingFrequency", "tiq file", kRateWhy)},
        {"no rate", "<SamplingRate units=\"Hz\">1</SamplingRate>", "1000", "1e-3",
         "The parameter \"SamplingFrequency\" was not found in the tiq file."},
        {"NaN scaling", "<SamplingFrequency units=\"MHz\">12.5</SamplingFrequency>", "1000", "nan",
         Invalid("Scaling", "tiq file", kScaleWhy)},
        {"count beyond the data", "<SamplingFrequency units=\"MHz\">12.5</SamplingFrequency>", "1001", "1e-3",
         Invalid("NumberSamples", "tiq file", "it counts more samples than the file holds.")},
        {"negative count", "<SamplingFrequency units=\"MHz\">12.5</SamplingFrequency>", "-5", "1e-3",
         Invalid("NumberSamples", "tiq file", "it is no number of samples.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lvtest::TempFolder dir;
        const std::string name = WriteTiq(dir, c.rateElement, c.count, c.scaling, kPoints);
        CKFileInfo info;
        CKTIQFile reader;
        if (c.refusal.empty()) {
            CKTIQFile::GetFileInfo(&info, name.c_str());
            EXPECT_EQ(info.sampleRate, c.opensAt);
            EXPECT_EQ(info.numPoints, kPoints);
            reader.ReadFromFile(name.c_str());
            EXPECT_EQ(reader.numPoints, kPoints);
            EXPECT_EQ(reader.sampleRate, c.opensAt);
            continue;
        }
        EXPECT_TRUE(RaisesError([&] { CKTIQFile::GetFileInfo(&info, name.c_str()); }, c.refusal,
                                "CKTIQFile::GetFileInfo"));
        EXPECT_TRUE(RaisesError([&] { reader.ReadFromFile(name.c_str()); }, c.refusal, "CKTIQFile::ReadFromFile"));
    }
}

TEST(HeaderBoundsTest, TiqFrequenciesKeepTheirSign)
{
    lvtest::TempFolder dir;
    // The centre frequency may be negative; "-.5 kHz" is half a kilohertz.
    std::string name = WriteTiq(dir, "<SamplingFrequency units=\"kHz\">+.5</SamplingFrequency>", "1000", "1", kPoints);
    CKFileInfo info;
    CKTIQFile::GetFileInfo(&info, name.c_str());
    EXPECT_EQ(info.sampleRate, 500.0) << "+.5 kHz";
    std::string text = lvtest::ReadWholeFile(name);
    const std::string from = "<Frequency units=\"Hz\">1000000</Frequency>";
    std::string to = "<Frequency units=\"kHz\">-.5</Frequency>";
    to.resize(from.size(), ' '); // the data offset stays
    text.replace(text.find(from), from.size(), to);
    lvtest::WriteWholeFile(name, text);
    CKTIQFile::GetFileInfo(&info, name.c_str());
    EXPECT_EQ(info.centerFreq, -500.0);
}

// ---- WARP ----

std::string WriteWarp(const lvtest::TempFolder& dir, const std::string& rate, const std::string& scale,
                      const std::string& decimation)
{
    std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<java version=\"1.7.0\" "
                         "class=\"java.beans.XMLDecoder\">\r\n<object class=\"warpMetadata\">\r\n"
                         "<void property=\"sampleRate\">\r\n<long>" +
                         rate + "</long>\r\n</void>\r\n";
    if (!decimation.empty())
        header += "<void property=\"decimation\">\r\n<int>" + decimation + "</int>\r\n</void>\r\n";
    header += "<void property=\"scaleFactor\">\r\n<float>" + scale + "</float>\r\n</void>\r\n</object>\r\n</java>\r\n";
    lvtest::WriteWholeFile(dir.File("rec.whr"), header);
    lvtest::WriteWholeFile(dir.File("rec.wdf"), std::string(kPoints, '\x90'));
    return dir.File("rec.wdf");
}

TEST(HeaderBoundsTest, WarpValuesThatCannotBeTrueAreRefusedNamingTheParameter)
{
    struct Case {
        const char* rate;
        const char* scale;
        const char* decimation;
        std::string refusal; // empty: opens at the rate
        double opensAt;
    };
    const Case cases[] = {
        {"1000000", "1.0", "", "", 1e6},
        {"1000000", "1.0", "4", "", 2.5e5},
        // 1,000 samples at 1 mHz last 1e6 s.
        {"1", "1.0", "1000", "", 1e-3},
        {"9223372036854775807", "1.0", "", Invalid("sampleRate", "WARP header file", kRateWhy), 0},
        {"9223372036854775807", "1.0", "1000", Invalid("sampleRate", "WARP header file", kRateWhy), 0},
        {"-1000000", "1.0", "", Invalid("sampleRate", "WARP header file", kRateWhy), 0},
        {"0", "1.0", "", Invalid("sampleRate", "WARP header file", kRateWhy), 0},
        {"nan", "1.0", "", Invalid("sampleRate", "WARP header file", kRateWhy), 0},
        {"1000000", "nan", "", Invalid("scaleFactor", "WARP header file", kScaleWhy), 0},
        {"1000000", "-2.0", "", Invalid("scaleFactor", "WARP header file", kScaleWhy), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + " / " + c.scale + " / " + c.decimation);
        lvtest::TempFolder dir;
        const std::string name = WriteWarp(dir, c.rate, c.scale, c.decimation);
        CKWARPFile reader;
        reader.SetFileName(name.c_str());
        CKFileInfo info;
        if (c.refusal.empty()) {
            reader.GetFileInfo(&info);
            EXPECT_EQ(info.sampleRate, c.opensAt);
            EXPECT_EQ(info.numPoints, kPoints);
            continue;
        }
        EXPECT_TRUE(RaisesError([&] { reader.GetFileInfo(&info); }, c.refusal, "CKWARPFile::GetFileInfo"));
        EXPECT_TRUE(RaisesError([&] { reader.ReadHeader(); }, c.refusal, "CKWARPFile::ReadHeader"));
    }
}

// ---- Agilent bin ----

TEST(HeaderBoundsTest, AgilentValuesThatCannotBeTrueAreRefusedNamingTheParameter)
{
    struct Case {
        const char* xDelta;
        const char* yScale;
        std::string refusal; // empty: opens at its rate
        double opensAt = 1e6;
        bool forTheCount = false; // refused for the recording's length, which only the data file gives
    };
    const Case cases[] = {
        {"1.000000000E-006", "3.051758E-005", ""},
        {"2.0", "3.051758E-005", "", 0.5},
        {"1E-300", "3.051758E-005", Invalid("XDelta", "Agilent bin file", kRateWhy)},
        {"1E+300", "3.051758E-005", Invalid("XDelta", "Agilent bin file", kDurationWhy)},
        {"1E+9", "3.051758E-005", Invalid("XDelta", "Agilent bin file", kDurationWhy), 0, true},
        {"0.0", "3.051758E-005", Invalid("XDelta", "Agilent bin file", kRateWhy)},
        {"-1.0E-006", "3.051758E-005", Invalid("XDelta", "Agilent bin file", kRateWhy)},
        {"nan", "3.051758E-005", Invalid("XDelta", "Agilent bin file", kRateWhy)},
        {"1.000000000E-006", "nan", Invalid("YScale", "Agilent bin file", kScaleWhy)},
        {"1.000000000E-006", "1E+38", Invalid("YScale", "Agilent bin file", kScaleWhy)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xDelta) + " / " + c.yScale);
        lvtest::TempFolder dir;
        lvtest::WriteWholeFile(dir.File("rec.bin.txt"), std::string("InputCenter\t0.0\r\nXDelta\t") + c.xDelta +
                                                            "\r\nYScale\t" + c.yScale + "\r\n");
        lvtest::WriteWholeFile(dir.File("rec.bin"), std::string(4 * kPoints, '\x01'));
        CKAgilentBinFile reader;
        reader.SetFileName(dir.File("rec.bin").c_str());
        CKFileInfo info;
        if (c.refusal.empty()) {
            reader.GetFileInfo(&info);
            EXPECT_NEAR(info.sampleRate, c.opensAt, c.opensAt * 1e-9);
            EXPECT_EQ(info.numPoints, kPoints);
            reader.ReadHeader();
            reader.ReadNumDataPoints();
            EXPECT_EQ(reader.ReadData()->numPoints, kPoints);
            continue;
        }
        EXPECT_TRUE(RaisesError([&] { reader.GetFileInfo(&info); }, c.refusal, "CKAgilentBinFile::GetFileInfo"));
        if (c.forTheCount) {
            reader.ReadHeader();
            reader.ReadNumDataPoints();
            EXPECT_TRUE(RaisesError([&] { reader.ReadData(); }, c.refusal, "CKAgilentBinFile::ReadData"));
        } else {
            EXPECT_TRUE(RaisesError([&] { reader.ReadHeader(); }, c.refusal, "CKAgilentBinFile::ReadHeader"));
        }
    }
}

// ---- kiq ----

// A kiq file written by the program's writer, then one text field of its
// header replaced.
std::string WriteKiq(const lvtest::TempFolder& dir, int field, int width, const std::string& text)
{
    std::vector<float> samples(kPoints);
    for (int k = 0; k < kPoints; ++k)
        samples[k] = static_cast<float>((k % 7) - 3) / 3.0f;
    CKKIQFile writer;
    writer.Set(kPoints, samples.data(), 3125000.0, 0.0);
    writer.centerFreq = 1e9;
    const std::string name = dir.File("rec_I.kiq");
    writer.WriteToFile(name.c_str());
    std::string bytes = lvtest::ReadWholeFile(name);
    std::string padded = text;
    padded.resize(static_cast<std::size_t>(width), ' ');
    bytes.replace(static_cast<std::size_t>(field), static_cast<std::size_t>(width), padded);
    lvtest::WriteWholeFile(name, bytes);
    return name;
}

TEST(HeaderBoundsTest, KiqValuesThatCannotBeTrueGiveTheDefaultAndTheStatusThatSaysSo)
{
    using K = CKKIQFile;
    struct Case {
        int field, width;
        const char* text;
        KIQHeaderStatus status;
        double rate;       // of the read
        float scaleFactor; // of the read
    };
    const float kDefaultScf = 4.656755e-10f;
    // The writer's span of the 3.125 MHz rate is 2 MHz, whose rate in the
    // span table is 3.125 MHz again.
    const Case cases[] = {
        {K::kFieldSampleRate, K::kWidthSampleRate, "Sample Rate = 3125000", KIQHeaderStatus::Complete, 3125000.0, 0},
        {K::kFieldSampleRate, K::kWidthSampleRate, "Sample Rate = nan", KIQHeaderStatus::RateFromSpan, 3125000.0, 0},
        {K::kFieldSampleRate, K::kWidthSampleRate, "Sample Rate = 0", KIQHeaderStatus::RateFromSpan, 3125000.0, 0},
        {K::kFieldSampleRate, K::kWidthSampleRate, "Sample Rate = 1e300", KIQHeaderStatus::RateFromSpan, 3125000.0,
         0},
        {K::kFieldSampleRate, K::kWidthSampleRate, "Sample Rate = -3125000", KIQHeaderStatus::RateFromSpan,
         3125000.0, 0},
        {K::kFieldScaleFactor, K::kWidthScaleFactor, "SCF = nan", KIQHeaderStatus::NoScaleFactor, 3125000.0,
         kDefaultScf},
        {K::kFieldScaleFactor, K::kWidthScaleFactor, "SCF = -5.086e-06", KIQHeaderStatus::NoScaleFactor, 3125000.0,
         kDefaultScf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        lvtest::TempFolder dir;
        const std::string name = WriteKiq(dir, c.field, c.width, c.text);
        CKKIQFile reader;
        EXPECT_EQ(reader.ReadFromFile(name.c_str()), c.status);
        EXPECT_EQ(reader.sampleRate, c.rate);
        if (c.scaleFactor != 0)
            EXPECT_EQ(reader.scaleFactor, c.scaleFactor);
        else
            EXPECT_GT(reader.scaleFactor, 0.0f);
        CKFileInfo info;
        CKKIQFile::GetFileInfo(name.c_str(), &info);
        EXPECT_TRUE(info.sampleRate >= 1.0 && info.sampleRate <= 1e12) << info.sampleRate;
        EXPECT_GT(info.scaleFactor, 0.0f);
    }
}

// ---- every format against the same bounds ----

// `from` in the file replaced by `to`, padded with blanks to its length, so
// that a tiq header's data offset stays true.
void ReplaceInPlace(const std::string& name, const std::string& from, std::string to)
{
    std::string text = lvtest::ReadWholeFile(name);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    ASSERT_LE(to.size(), from.size()) << to;
    to.resize(from.size(), ' ');
    text.replace(at, from.size(), to);
    lvtest::WriteWholeFile(name, text);
}

// Runs reads that must succeed; an error they raise is the failure.
::testing::AssertionResult Opens(const std::function<void()>& reads)
{
    try {
        reads();
    } catch (CKError* raw) {
        std::unique_ptr<CKError> e(raw);
        return ::testing::AssertionFailure() << "refused: " << (e->GetMessage() ? e->GetMessage() : "(null)");
    }
    return ::testing::AssertionSuccess();
}

std::string WriteAgilent(const lvtest::TempFolder& dir, const std::string& header)
{
    lvtest::WriteWholeFile(dir.File("rec.bin.txt"), header);
    lvtest::WriteWholeFile(dir.File("rec.bin"), std::string(4 * kPoints, '\x01'));
    return dir.File("rec.bin");
}

// The three formats that refuse a header they cannot read, and the kiq pair
// that takes its defaults instead.
enum class Format { Tiq, Agilent, Warp, Kiq };

// What a read of a recording's samples gave.
struct Samples {
    int64_t points = 0;
    double rate = 0.0;
    float first = 0.0f;
};

// A recording of a header file and a data file (Agilent bin, WARP) opened as
// the data manager opens one; see OpensOrIsRefused.
template <typename Reader>
Samples PairOpensOrIsRefused(const std::string& className, const std::string& name, const std::string& refusal,
                             CKFileInfo& info)
{
    Samples read;
    Reader reader;
    reader.SetFileName(name.c_str());
    if (refusal.empty()) {
        EXPECT_TRUE(Opens([&] {
            reader.GetFileInfo(&info);
            reader.ReadHeader();
            reader.ReadNumDataPoints();
            const std::unique_ptr<CKCArrayTD> block = reader.ReadData();
            read = {block->numPoints, block->sampleRate, block->numPoints > 0 ? block->data[0].re : 0.0f};
        }));
        return read;
    }
    EXPECT_TRUE(RaisesError([&] { reader.GetFileInfo(&info); }, refusal, className + "::GetFileInfo"));
    EXPECT_TRUE(RaisesError([&] { reader.ReadHeader(); }, refusal, className + "::ReadHeader"));
    return read;
}

// A tiq, Agilent bin or WARP recording opened as the data manager opens one
// (its file information, then its samples), which must succeed where
// `refusal` is empty and fail at both with `refusal` otherwise.
Samples OpensOrIsRefused(Format format, const std::string& name, const std::string& refusal, CKFileInfo& info)
{
    Samples read;
    switch (format) {
    case Format::Tiq: {
        CKTIQFile reader;
        if (refusal.empty()) {
            EXPECT_TRUE(Opens([&] {
                CKTIQFile::GetFileInfo(&info, name.c_str());
                reader.ReadFromFile(name.c_str());
                read = {reader.numPoints, reader.sampleRate, reader.numPoints > 0 ? reader.data[0].re : 0.0f};
            }));
            break;
        }
        EXPECT_TRUE(RaisesError([&] { CKTIQFile::GetFileInfo(&info, name.c_str()); }, refusal,
                                "CKTIQFile::GetFileInfo"));
        EXPECT_TRUE(RaisesError([&] { reader.ReadFromFile(name.c_str()); }, refusal, "CKTIQFile::ReadFromFile"));
        break;
    }
    case Format::Agilent:
        read = PairOpensOrIsRefused<CKAgilentBinFile>("CKAgilentBinFile", name, refusal, info);
        break;
    case Format::Warp:
        read = PairOpensOrIsRefused<CKWARPFile>("CKWARPFile", name, refusal, info);
        break;
    case Format::Kiq:
        ADD_FAILURE() << "a kiq pair is not refused";
        break;
    }
    return read;
}

// A value that cannot be true of a recording never opens silently, whichever
// format holds it, and however its header writes it: with its sign ("-1", a
// negative Scaling), as "nan", or beyond any recording (1e308). A scale
// factor must be a finite number of zero or more, a centre frequency a finite
// number of hertz within 1e12 either way, a marker count a whole number of
// markers, a decimation a whole number. tiq, Agilent bin and WARP refuse such
// a header naming the parameter; a kiq pair takes its default and its status
// says so (the box that the status brings). A scale of 0 (a recording of
// zeros) is no such value: it opens and reads.
TEST(HeaderBoundsTest, EveryFormatRefusesOrDefaultsAValueBeyondItsBounds)
{
    const std::string centreWhy = "it gives no centre frequency from -1e+12 Hz to 1e+12 Hz.";
    const std::string decimationWhy = "it is no decimation (a whole number).";
    const std::string tiqRate = "<SamplingFrequency units=\"MHz\">12.5</SamplingFrequency>";
    const std::string tiqCentre = "<Frequency units=\"Hz\">1000000</Frequency>";
    const std::string agilentHeader = "InputCenter\t1e8\r\nXDelta\t1.0E-006\r\nYScale\t3.051758E-005\r\n";
    struct Case {
        const char* what;
        Format format;
        std::function<std::string(const lvtest::TempFolder&)> write;
        std::string refusal;                                    // tiq, Agilent, WARP; empty: opens
        KIQHeaderStatus status = KIQHeaderStatus::Complete;     // kiq
    };
    auto tiq = [&](const std::string& scaling, const std::string& centre) {
        return [=](const lvtest::TempFolder& dir) {
            const std::string name = WriteTiq(dir, tiqRate, "1000", scaling, kPoints);
            if (!centre.empty())
                ReplaceInPlace(name, tiqCentre, centre);
            return name;
        };
    };
    auto agilent = [&](const std::string& from, const std::string& to) {
        return [=](const lvtest::TempFolder& dir) {
            std::string header = agilentHeader;
            header.replace(header.find(from), from.size(), to);
            return WriteAgilent(dir, header);
        };
    };
    auto warp = [](const char* scale, const char* decimation) {
        return [=](const lvtest::TempFolder& dir) { return WriteWarp(dir, "1000000", scale, decimation); };
    };
    auto kiqMarkers = [](const char* text) {
        return [=](const lvtest::TempFolder& dir) {
            return WriteKiq(dir, CKKIQFile::kFieldMarkerCount, CKKIQFile::kWidthMarkerCount, text);
        };
    };
    const Case cases[] = {
        {"tiq Scaling -1.525878906E-05", Format::Tiq, tiq("-1.525878906E-05", ""),
         Invalid("Scaling", "tiq file", kScaleWhy)},
        {"tiq Scaling -.5", Format::Tiq, tiq("-.5", ""), Invalid("Scaling", "tiq file", kScaleWhy)},
        {"tiq Frequency nan", Format::Tiq, tiq("1e-3", "<Frequency units=\"Hz\">nan</Frequency>"),
         Invalid("Frequency", "tiq file", centreWhy)},
        {"tiq Frequency 1e308 MHz", Format::Tiq, tiq("1e-3", "<Frequency units=\"MHz\">1e308</Frequency>"),
         Invalid("Frequency", "tiq file", centreWhy)},
        {"tiq Frequency -2e12 Hz", Format::Tiq, tiq("1e-3", "<Frequency units=\"Hz\">-2e12</Frequency>"),
         Invalid("Frequency", "tiq file", centreWhy)},
        {"Agilent YScale -1", Format::Agilent, agilent("YScale\t3.051758E-005", "YScale\t-1"),
         Invalid("YScale", "Agilent bin file", kScaleWhy)},
        {"Agilent YScale -2.5E-005", Format::Agilent, agilent("YScale\t3.051758E-005", "YScale\t-2.5E-005"),
         Invalid("YScale", "Agilent bin file", kScaleWhy)},
        {"Agilent YScale 0", Format::Agilent, agilent("YScale\t3.051758E-005", "YScale\t0"), ""},
        {"Agilent InputCenter nan", Format::Agilent, agilent("InputCenter\t1e8", "InputCenter\tnan"),
         Invalid("InputCenter", "Agilent bin file", centreWhy)},
        {"Agilent InputCenter inf", Format::Agilent, agilent("InputCenter\t1e8", "InputCenter\t-inf"),
         Invalid("InputCenter", "Agilent bin file", centreWhy)},
        {"Agilent InputCenter 1e308", Format::Agilent, agilent("InputCenter\t1e8", "InputCenter\t1e308"),
         Invalid("InputCenter", "Agilent bin file", centreWhy)},
        {"WARP decimation nan", Format::Warp, warp("1.0", "nan"),
         Invalid("decimation", "WARP header file", decimationWhy)},
        {"WARP decimation 1e308", Format::Warp, warp("1.0", "1e308"),
         Invalid("decimation", "WARP header file", decimationWhy)},
        {"kiq Marker Cnt nan", Format::Kiq, kiqMarkers("Marker Cnt = nan"), "", KIQHeaderStatus::BadMarkers},
        {"kiq Marker Cnt 1e308", Format::Kiq, kiqMarkers("Marker Cnt = 1e308"), "", KIQHeaderStatus::BadMarkers},
        {"kiq Marker Cnt 2.5", Format::Kiq, kiqMarkers("Marker Cnt = 2.5"), "", KIQHeaderStatus::BadMarkers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lvtest::TempFolder dir;
        const std::string name = c.write(dir);
        CKFileInfo info;
        if (c.format != Format::Kiq) {
            const Samples read = OpensOrIsRefused(c.format, name, c.refusal, info);
            if (c.refusal.empty()) {
                EXPECT_EQ(read.points, kPoints);
                EXPECT_EQ(read.first, 0.0f) << "a scale of 0 reads zeros";
            }
            continue;
        }
        switch (c.format) {
        case Format::Kiq: {
            CKKIQFile reader;
            EXPECT_EQ(reader.ReadFromFile(name.c_str()), c.status);
            EXPECT_EQ(reader.markerCount, 0);
            // No marker of such a count reaches the Markers dialog or the
            // time origin.
            CKKIQMarkerList markers;
            EXPECT_TRUE(RaisesError([&] { CKKIQFile::GetFileMarkers(name.c_str(), &markers); },
                                    "Invalid number of markers in kiq file.", "CKKIQFile::GetFileMarkers"));
            EXPECT_TRUE(Opens([&] { CKKIQFile::GetFileInfo(name.c_str(), &info); }));
            EXPECT_TRUE(info.timeOrigin.IsZero());
            break;
        }
        default:
            break;
        }
    }
}

// ---- header numbers read whole, in every reader ----

// A header number is a number and what its format lets follow it: blanks, the
// end of its line, field or element (or the quote that closes an attribute),
// and in a kiq frequency field a unit word ("2MHz" and "2 MHz" are 2 MHz).
// Anything else after its digits (a decimal comma, "0x", a second point,
// letters) makes the value unreadable, also where its leading digits happen
// to be right ("900,000000 MHz"): tiq, Agilent bin and WARP refuse it naming
// the parameter, a kiq pair takes the field's default and its status says
// so. Texts that the program's writers and the instruments write read as
// they always did.
TEST(HeaderBoundsTest, HeaderNumbersAreReadWholeOrNotAtAll)
{
    enum class Value { Rate, Scale, Centre, Span, Rbw };
    using K = CKKIQFile;
    const std::string numberWhy = "it does not read whole as a number (a decimal comma, \"0x\" or letters after "
                                  "its digits).";
    const std::string centreWhy = "it gives no centre frequency from -1e+12 Hz to 1e+12 Hz.";
    const std::string offsetWhy = "it is no byte offset (a whole number of 0 or more).";
    const std::string tiqCentre = "<Frequency units=\"Hz\">1000000</Frequency>";
    const float kDefaultScf = 4.656755e-10f;
    struct Case {
        const char* what;
        Format format;
        std::function<std::string(const lvtest::TempFolder&)> write;
        std::string refusal;   // tiq, Agilent, WARP; empty: opens with `expected`
        Value value;           // what `expected` is
        double expected;       // of the file information (and the read's rate)
        KIQHeaderStatus status = KIQHeaderStatus::Complete; // kiq
    };
    auto tiqRate = [](const std::string& element) {
        return [=](const lvtest::TempFolder& dir) { return WriteTiq(dir, element, "1000", "1e-3", kPoints); };
    };
    auto tiqCentreIs = [&](const std::string& element) {
        return [=](const lvtest::TempFolder& dir) {
            const std::string name = WriteTiq(dir, "<SamplingFrequency units=\"MHz\">12.5</SamplingFrequency>",
                                              "1000", "1e-3", kPoints);
            ReplaceInPlace(name, tiqCentre, element);
            return name;
        };
    };
    auto tiqBandwidth = [](const std::string& element) {
        return [=](const lvtest::TempFolder& dir) {
            return WriteTiq(dir, "<SamplingFrequency units=\"MHz\">12.5</SamplingFrequency>", "1000", "1e-3",
                            kPoints, element);
        };
    };
    // The nine digits of the data offset followed, or replaced, by a text.
    auto tiqOffset = [](const std::string& after, const std::string& instead) {
        return [=](const lvtest::TempFolder& dir) {
            const std::string name = WriteTiq(dir, "<SamplingFrequency units=\"MHz\">12.5</SamplingFrequency>",
                                              "1000", "1e-3", kPoints);
            std::string text = lvtest::ReadWholeFile(name);
            const std::size_t digits = text.find("offset=\"") + 8;
            if (!instead.empty())
                text.replace(digits, 9, instead);
            text.insert(digits + (instead.empty() ? 9 : instead.size()), after);
            lvtest::WriteWholeFile(name, text);
            return name;
        };
    };
    auto agilent = [](const std::string& xDelta, const std::string& yScale, const std::string& more = "") {
        return [=](const lvtest::TempFolder& dir) {
            return WriteAgilent(dir, more + "InputCenter\t0.0\r\nXDelta\t" + xDelta + "\r\nYScale\t" + yScale +
                                         "\r\n");
        };
    };
    auto warp = [](const char* rate, const char* scale) {
        return [=](const lvtest::TempFolder& dir) { return WriteWarp(dir, rate, scale, ""); };
    };
    auto kiq = [](int field, int width, const char* text) {
        return [=](const lvtest::TempFolder& dir) { return WriteKiq(dir, field, width, text); };
    };
    const std::string xd = "4.615384615E-007";
    const std::string ys = "1.745636E-005";
    const Case cases[] = {
        // tiq
        {"tiq rate 1562500", Format::Tiq, tiqRate("<SamplingFrequency units=\"Hz\">1562500</SamplingFrequency>"), "",
         Value::Rate, 1562500.0},
        {"tiq rate 1562500.5", Format::Tiq,
         tiqRate("<SamplingFrequency units=\"Hz\">1562500.5</SamplingFrequency>"), "", Value::Rate, 1562500.5},
        {"tiq rate 12.5 MHz", Format::Tiq, tiqRate("<SamplingFrequency units=\"MHz\">12.5</SamplingFrequency>"), "",
         Value::Rate, 12.5e6},
        {"tiq rate among blanks", Format::Tiq,
         tiqRate("<SamplingFrequency units=\"Hz\"> 1562500\t</SamplingFrequency>"), "", Value::Rate, 1562500.0},
        {"tiq rate 1562500,5", Format::Tiq, tiqRate("<SamplingFrequency units=\"Hz\">1562500,5</SamplingFrequency>"),
         Invalid("SamplingFrequency", "tiq file", kRateWhy), Value::Rate, 0},
        {"tiq rate 1,562,500", Format::Tiq, tiqRate("<SamplingFrequency units=\"Hz\">1,562,500</SamplingFrequency>"),
         Invalid("SamplingFrequency", "tiq file", kRateWhy), Value::Rate, 0},
        {"tiq rate 0x10", Format::Tiq, tiqRate("<SamplingFrequency units=\"MHz\">0x10</SamplingFrequency>"),
         Invalid("SamplingFrequency", "tiq file", kRateWhy), Value::Rate, 0},
        {"tiq rate 1.2.3", Format::Tiq, tiqRate("<SamplingFrequency units=\"MHz\">1.2.3</SamplingFrequency>"),
         Invalid("SamplingFrequency", "tiq file", kRateWhy), Value::Rate, 0},
        {"tiq rate 5abc", Format::Tiq, tiqRate("<SamplingFrequency units=\"MHz\">5abc</SamplingFrequency>"),
         Invalid("SamplingFrequency", "tiq file", kRateWhy), Value::Rate, 0},
        {"tiq rate 1e", Format::Tiq, tiqRate("<SamplingFrequency units=\"MHz\">1e</SamplingFrequency>"),
         Invalid("SamplingFrequency", "tiq file", kRateWhy), Value::Rate, 0},
        {"tiq rate x12.5", Format::Tiq, tiqRate("<SamplingFrequency units=\"MHz\">x12.5</SamplingFrequency>"),
         Invalid("SamplingFrequency", "tiq file", kRateWhy), Value::Rate, 0},
        // A unit in the text is none of the element's: read as hertz, 12.5
        // MHz would have been 12.5 Hz.
        {"tiq rate 12.5 MHz in the text", Format::Tiq, tiqRate("<SamplingFrequency>12.5 MHz</SamplingFrequency>"),
         Invalid("SamplingFrequency", "tiq file", kRateWhy), Value::Rate, 0},
        {"tiq centre 900.5 MHz", Format::Tiq, tiqCentreIs("<Frequency units=\"MHz\">900.5</Frequency>"), "",
         Value::Centre, 900.5e6},
        {"tiq centre 900,5 MHz", Format::Tiq, tiqCentreIs("<Frequency units=\"MHz\">900,5</Frequency>"),
         Invalid("Frequency", "tiq file", centreWhy), Value::Centre, 0},
        {"tiq centre 900,00 MHz", Format::Tiq, tiqCentreIs("<Frequency units=\"MHz\">900,00</Frequency>"),
         Invalid("Frequency", "tiq file", centreWhy), Value::Centre, 0},
        {"tiq bandwidth 10 MHz", Format::Tiq,
         tiqBandwidth("<AcquisitionBandwidth units=\"MHz\">10</AcquisitionBandwidth>"), "", Value::Span, 10e6},
        {"tiq bandwidth 10,5 MHz", Format::Tiq,
         tiqBandwidth("<AcquisitionBandwidth units=\"MHz\">10,5</AcquisitionBandwidth>"),
         Invalid("AcquisitionBandwidth", "tiq file", numberWhy), Value::Span, 0},
        {"tiq bandwidth 0x10", Format::Tiq,
         tiqBandwidth("<AcquisitionBandwidth units=\"Hz\">0x10</AcquisitionBandwidth>"),
         Invalid("AcquisitionBandwidth", "tiq file", numberWhy), Value::Span, 0},
        {"tiq Scaling 2,663630e-010", Format::Tiq,
         [](const lvtest::TempFolder& dir) {
             return WriteTiq(dir, "<SamplingFrequency units=\"MHz\">12.5</SamplingFrequency>", "1000",
                             "2,663630e-010", kPoints);
         },
         Invalid("Scaling", "tiq file", kScaleWhy), Value::Scale, 0},
        {"tiq offset", Format::Tiq, tiqOffset("", ""), "", Value::Rate, 12.5e6},
        {"tiq offset and ,0", Format::Tiq, tiqOffset(",0", ""), Invalid("offset", "tiq file", offsetWhy),
         Value::Rate, 0},
        {"tiq offset 0x", Format::Tiq, tiqOffset("", "0x0000010"), Invalid("offset", "tiq file", offsetWhy),
         Value::Rate, 0},
        {"tiq offset -1", Format::Tiq, tiqOffset("", "-00000001"), Invalid("offset", "tiq file", offsetWhy),
         Value::Rate, 0},
        // Agilent bin
        {"Agilent XDelta and YScale", Format::Agilent, agilent(xd, ys), "", Value::Rate, 1.0 / 4.615384615E-007},
        {"Agilent YScale", Format::Agilent, agilent(xd, ys), "", Value::Scale, static_cast<float>(1.745636E-005)},
        {"Agilent XDelta .5", Format::Agilent, agilent(".5", ys), "", Value::Rate, 2.0},
        {"Agilent XDelta among blanks", Format::Agilent, agilent(" " + xd + " \t", ys), "", Value::Rate,
         1.0 / 4.615384615E-007},
        {"Agilent XDelta 4,615384615E-007", Format::Agilent, agilent("4,615384615E-007", ys),
         Invalid("XDelta", "Agilent bin file", kRateWhy), Value::Rate, 0},
        {"Agilent XDelta 1e", Format::Agilent, agilent("1e", ys), Invalid("XDelta", "Agilent bin file", kRateWhy),
         Value::Rate, 0},
        {"Agilent XDelta in seconds", Format::Agilent, agilent(xd + " s", ys),
         Invalid("XDelta", "Agilent bin file", kRateWhy), Value::Rate, 0},
        {"Agilent YScale 1,745636E-005", Format::Agilent, agilent(xd, "1,745636E-005"),
         Invalid("YScale", "Agilent bin file", kScaleWhy), Value::Scale, 0},
        {"Agilent YScale 0x10", Format::Agilent, agilent(xd, "0x10"), Invalid("YScale", "Agilent bin file", kScaleWhy),
         Value::Scale, 0},
        {"Agilent YScale x1.745636E-005", Format::Agilent, agilent(xd, "x1.745636E-005"),
         Invalid("YScale", "Agilent bin file", kScaleWhy), Value::Scale, 0},
        {"Agilent YScale 1.2.3", Format::Agilent, agilent(xd, "1.2.3"),
         Invalid("YScale", "Agilent bin file", kScaleWhy), Value::Scale, 0},
        {"Agilent InputCenter 900,5", Format::Agilent, agilent(xd, ys, "InputCenter\t900,5\r\n"),
         Invalid("InputCenter", "Agilent bin file", centreWhy), Value::Centre, 0},
        {"Agilent valid band", Format::Agilent,
         agilent(xd, ys, "FreqValidMax\t1000000.0\r\nFreqValidMin\t-1000000.0\r\n"), "", Value::Span, 2e6},
        {"Agilent FreqValidMax 1000000,0", Format::Agilent,
         agilent(xd, ys, "FreqValidMax\t1000000,0\r\nFreqValidMin\t-1000000.0\r\n"),
         Invalid("FreqValidMax", "Agilent bin file", numberWhy), Value::Span, 0},
        {"Agilent FreqValidMin 5abc", Format::Agilent,
         agilent(xd, ys, "FreqValidMax\t1000000.0\r\nFreqValidMin\t5abc\r\n"),
         Invalid("FreqValidMin", "Agilent bin file", numberWhy), Value::Span, 0},
        // WARP
        {"WARP rate 2166667", Format::Warp, warp("2166667", "1.0"), "", Value::Rate, 2166667.0},
        {"WARP rate among blanks", Format::Warp, warp("\r\n 2166667 ", "1.0"), "", Value::Rate, 2166667.0},
        {"WARP rate 2166667,5", Format::Warp, warp("2166667,5", "1.0"),
         Invalid("sampleRate", "WARP header file", kRateWhy), Value::Rate, 0},
        {"WARP rate 0x10", Format::Warp, warp("0x10", "1.0"), Invalid("sampleRate", "WARP header file", kRateWhy),
         Value::Rate, 0},
        {"WARP rate 5abc", Format::Warp, warp("5abc", "1.0"), Invalid("sampleRate", "WARP header file", kRateWhy),
         Value::Rate, 0},
        {"WARP scaleFactor 2,25194", Format::Warp, warp("2166667", "2,25194"),
         Invalid("scaleFactor", "WARP header file", kScaleWhy), Value::Scale, 0},
        // kiq: the writer's header (3.125 MHz, span 2 MHz, centre 1 GHz)
        // with one field replaced.
        {"kiq SCF 2.663630e-10", Format::Kiq, kiq(K::kFieldScaleFactor, K::kWidthScaleFactor, "SCF = 2.663630e-10"),
         "", Value::Scale, 2.663630e-10f},
        {"kiq SCF 2,663630e-10", Format::Kiq, kiq(K::kFieldScaleFactor, K::kWidthScaleFactor, "SCF = 2,663630e-10"),
         "", Value::Scale, kDefaultScf, KIQHeaderStatus::NoScaleFactor},
        {"kiq SCF 0x10", Format::Kiq, kiq(K::kFieldScaleFactor, K::kWidthScaleFactor, "SCF = 0x10"), "", Value::Scale,
         kDefaultScf, KIQHeaderStatus::NoScaleFactor},
        {"kiq SCF 1e", Format::Kiq, kiq(K::kFieldScaleFactor, K::kWidthScaleFactor, "SCF = 1e"), "", Value::Scale,
         kDefaultScf, KIQHeaderStatus::NoScaleFactor},
        {"kiq centre 900.000000 MHz", Format::Kiq,
         kiq(K::kFieldCenterFreq, K::kWidthCenterFreq, "Center Freq = 900.000000 MHz"), "", Value::Centre, 900e6},
        {"kiq centre 2MHz", Format::Kiq, kiq(K::kFieldCenterFreq, K::kWidthCenterFreq, "Center Freq = 2MHz"), "",
         Value::Centre, 2e6},
        {"kiq centre 2 MHz", Format::Kiq, kiq(K::kFieldCenterFreq, K::kWidthCenterFreq, "Center Freq = 2 MHz"), "",
         Value::Centre, 2e6},
        {"kiq centre 1.5 kHz", Format::Kiq, kiq(K::kFieldCenterFreq, K::kWidthCenterFreq, "Center Freq = 1.5 kHz"),
         "", Value::Centre, 1500.0},
        {"kiq centre 900 Hz", Format::Kiq, kiq(K::kFieldCenterFreq, K::kWidthCenterFreq, "Center Freq = 900 Hz"), "",
         Value::Centre, 900.0},
        {"kiq centre 900,5 MHz", Format::Kiq,
         kiq(K::kFieldCenterFreq, K::kWidthCenterFreq, "Center Freq = 900,5 MHz"), "", Value::Centre, 0.0,
         KIQHeaderStatus::NoCenterFreq},
        {"kiq centre 900,000000 MHz", Format::Kiq,
         kiq(K::kFieldCenterFreq, K::kWidthCenterFreq, "Center Freq = 900,000000 MHz"), "", Value::Centre, 0.0,
         KIQHeaderStatus::NoCenterFreq},
        {"kiq centre 2 M", Format::Kiq, kiq(K::kFieldCenterFreq, K::kWidthCenterFreq, "Center Freq = 2 M"), "",
         Value::Centre, 0.0, KIQHeaderStatus::NoCenterFreq},
        {"kiq centre 2 MHz and more", Format::Kiq,
         kiq(K::kFieldCenterFreq, K::kWidthCenterFreq, "Center Freq = 2 MHz x"), "", Value::Centre, 0.0,
         KIQHeaderStatus::NoCenterFreq},
        {"kiq span 2MHz", Format::Kiq, kiq(K::kFieldSpan, K::kWidthSpan, "Span = 2MHz"), "", Value::Span, 2e6},
        {"kiq span 1500 KHz", Format::Kiq, kiq(K::kFieldSpan, K::kWidthSpan, "Span = 1500 KHz"), "", Value::Span,
         1.5e6},
        // Read by its first digits with the unit after the first blank,
        // "1,5 MHz" was 1 MHz.
        {"kiq span 1,5 MHz", Format::Kiq, kiq(K::kFieldSpan, K::kWidthSpan, "Span = 1,5 MHz"), "", Value::Span, 2e6,
         KIQHeaderStatus::SpanFromRate},
        {"kiq rate 3125000,5", Format::Kiq, kiq(K::kFieldSampleRate, K::kWidthSampleRate, "Sample Rate = 3125000,5"),
         "", Value::Rate, 3125000.0, KIQHeaderStatus::RateFromSpan},
        // The rate field holds hertz and nothing else: read by its first
        // digits, this was a rate of 3.125 Hz.
        {"kiq rate 3.125 MHz", Format::Kiq, kiq(K::kFieldSampleRate, K::kWidthSampleRate, "Sample Rate = 3.125 MHz"),
         "", Value::Rate, 3125000.0, KIQHeaderStatus::RateFromSpan},
        {"kiq RBW 10 KHz", Format::Kiq, kiq(K::kFieldRBW, K::kWidthRBW, "RBW = 10 KHz"), "", Value::Rbw, 10e3},
        {"kiq RBW 10,5 KHz", Format::Kiq, kiq(K::kFieldRBW, K::kWidthRBW, "RBW = 10,5 KHz"), "", Value::Rbw, 0.0},
    };
    auto valueOf = [](const CKFileInfo& info, Value v) {
        switch (v) {
        case Value::Rate: return info.sampleRate;
        case Value::Scale: return static_cast<double>(info.scaleFactor);
        case Value::Centre: return info.centerFreq;
        case Value::Span: return info.span;
        case Value::Rbw: return info.rbw;
        }
        return 0.0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lvtest::TempFolder dir;
        const std::string name = c.write(dir);
        CKFileInfo info;
        switch (c.format) {
        case Format::Tiq:
        case Format::Agilent:
        case Format::Warp: {
            const Samples read = OpensOrIsRefused(c.format, name, c.refusal, info);
            if (c.refusal.empty()) {
                EXPECT_EQ(read.points, kPoints);
                EXPECT_EQ(read.rate, info.sampleRate);
            }
            break;
        }
        case Format::Kiq: {
            CKKIQFile reader;
            EXPECT_EQ(reader.ReadFromFile(name.c_str()), c.status);
            EXPECT_EQ(reader.numPoints, kPoints);
            ASSERT_TRUE(Opens([&] { CKKIQFile::GetFileInfo(name.c_str(), &info); }));
            EXPECT_EQ(reader.sampleRate, info.sampleRate);
            EXPECT_EQ(reader.scaleFactor, info.scaleFactor);
            EXPECT_EQ(reader.centerFreq, info.centerFreq);
            break;
        }
        }
        if (c.refusal.empty()) {
            EXPECT_EQ(valueOf(info, c.value), c.expected);
        }
    }
}

// A WARP start time is 14 digits, YYYYMMDDhhmmss, and each of its fields a
// whole number (a field may hold blanks around its digits, as "%4d" writes a
// year below 1000); a marker list's length and each marker's hexadecimal
// index are read whole too. What does not read gives no time origin, no
// markers or no markers from that index on, as a time of no moment or an
// index that is no number already did: read by their first digits, "5x"
// was 5 seconds and "2g" the index 2.
TEST(HeaderBoundsTest, WarpStartTimesAndMarkersAreReadWhole)
{
    auto write = [](const lvtest::TempFolder& dir, const std::string& start, const std::string& length,
                    const std::vector<std::string>& indexes) {
        std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<java version=\"1.7.0\" "
                             "class=\"java.beans.XMLDecoder\">\r\n<object class=\"warpMetadata\">\r\n"
                             "<void property=\"sampleRate\">\r\n<long>1000000</long>\r\n</void>\r\n"
                             "<void property=\"scaleFactor\">\r\n<float>1.0</float>\r\n</void>\r\n"
                             "<void property=\"startTime\">\r\n<string>" +
                             start + "</string>\r\n</void>\r\n<void property=\"markers\">\r\n"
                                     "<array class=\"java.lang.String\" length=\"" +
                             length + "\">\r\n";
        for (std::size_t i = 0; i < indexes.size(); ++i)
            header += "<void index=\"" + std::to_string(i) + "\">\r\n<string>" + indexes[i] +
                      "</string>\r\n</void>\r\n";
        header += "</array>\r\n</void>\r\n</object>\r\n</java>\r\n";
        lvtest::WriteWholeFile(dir.File("rec.whr"), header);
        lvtest::WriteWholeFile(dir.File("rec.wdf"), std::string(kPoints, '\x90'));
        return dir.File("rec.wdf");
    };
    struct Case {
        const char* start;
        const char* origin; // empty: none
        const char* length;
        std::vector<std::string> indexes;
        std::vector<int64_t> markers; // the samples; empty: no list
    };
    const Case cases[] = {
        {"20231231235958", "31-Dec-2023 23:59:58.000000", "3", {"1", "2", "a"}, {512, 1024, 5120}},
        {"2023123123595x", "", "3", {"1", "2", "0x10"}, {512, 1024, 8192}},
        {"20231231235 58", "31-Dec-2023 23:05:58.000000", "3x", {"1", "2", "a"}, {}},
        {"2023123123595.", "", "2", {"1", "2g", "a"}, {512}},
        {"20231231235958", "31-Dec-2023 23:59:58.000000", "2", {"1 ", " 0x2"}, {512, 1024}},
        {"20231231235958", "31-Dec-2023 23:59:58.000000", "2", {"1", "0x"}, {512}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " / " + c.length);
        lvtest::TempFolder dir;
        const std::string name = write(dir, c.start, c.length, c.indexes);
        CKWARPFile reader;
        reader.SetFileName(name.c_str());
        CKFileInfo info;
        reader.GetFileInfo(&info);
        if (*c.origin)
            EXPECT_EQ(info.timeOrigin.Format(), c.origin);
        else
            EXPECT_TRUE(info.timeOrigin.IsZero()) << info.timeOrigin.Format();
        reader.ReadMarkers();
        if (c.markers.empty()) {
            EXPECT_EQ(reader.markers, nullptr);
            continue;
        }
        ASSERT_NE(reader.markers, nullptr);
        EXPECT_EQ(std::vector<int64_t>(reader.markers->items, reader.markers->items + reader.markers->count),
                  c.markers);
    }
}

// ---- a span wider than the rate, in every reader that reads a span ----

// A header's span above the sample rate (the tiq writer's "AcquisitionBandwidth"
// of 40 MHz at every rate up to 50 MHz) is no span of the recording: each
// reader takes the span that it takes without one, from the span table of the
// kiq format (1.5625 MHz gives 1 MHz, 12.5 MHz 10 MHz, a rate not in the
// table itself) or, in an Agilent header, the rate.
TEST(HeaderBoundsTest, ASpanWiderThanTheRateIsNotTheRecordingsSpan)
{
    struct TiqCase {
        const char* rate;
        const char* bandwidth;
        double span;
    };
    const std::string noBandwidth = "<Other>1</Other>";
    const TiqCase tiq[] = {
        {"1.5625", "<AcquisitionBandwidth units=\"Hz\">40000000</AcquisitionBandwidth>", 1e6},
        {"12.5", "<AcquisitionBandwidth units=\"Hz\">40000000</AcquisitionBandwidth>", 10e6},
        {"12.5", "<AcquisitionBandwidth units=\"MHz\">12.5000001</AcquisitionBandwidth>", 10e6},
        {"1.5", "<AcquisitionBandwidth units=\"Hz\">110000000</AcquisitionBandwidth>", 1.5e6},
        {"12.5", "<AcquisitionBandwidth units=\"MHz\">12.5</AcquisitionBandwidth>", 12.5e6},
        {"12.5", "<AcquisitionBandwidth units=\"Hz\">1000</AcquisitionBandwidth>", 1000.0},
        {"12.5", "<Other>1</Other>", 12.5e6},
    };
    for (const TiqCase& c : tiq) {
        SCOPED_TRACE(std::string(c.rate) + " MHz, " + c.bandwidth);
        lvtest::TempFolder dir;
        const std::string name =
            WriteTiq(dir, std::string("<SamplingFrequency units=\"MHz\">") + c.rate + "</SamplingFrequency>", "1000",
                     "1e-3", kPoints, c.bandwidth);
        CKFileInfo info;
        CKTIQFile::GetFileInfo(&info, name.c_str());
        EXPECT_EQ(info.span, c.span);
        CKTIQFile reader;
        reader.ReadFromFile(name.c_str());
        EXPECT_EQ(reader.span, c.span);
    }

    {
        // kiq: a span above the rate is used as an absent one is, with the
        // status that says so.
        lvtest::TempFolder dir;
        const std::string name =
            WriteKiq(dir, CKKIQFile::kFieldSpan, CKKIQFile::kWidthSpan, "Span = 40 MHz");
        CKKIQFile reader;
        EXPECT_EQ(reader.ReadFromFile(name.c_str()), KIQHeaderStatus::SpanFromRate);
        EXPECT_EQ(reader.span, 2e6);
        CKFileInfo info;
        CKKIQFile::GetFileInfo(name.c_str(), &info);
        EXPECT_EQ(info.span, 2e6);
    }

    {
        // Agilent: a valid band wider than the rate gives the rate.
        lvtest::TempFolder dir;
        lvtest::WriteWholeFile(dir.File("rec.bin.txt"), "InputCenter\t1e8\r\nXDelta\t1.0E-006\r\nFreqValidMax\t120000000"
                                                        "\r\nFreqValidMin\t80000000\r\nYScale\t3.051758E-005\r\n");
        lvtest::WriteWholeFile(dir.File("rec.bin"), std::string(4 * kPoints, '\x01'));
        CKAgilentBinFile reader;
        reader.SetFileName(dir.File("rec.bin").c_str());
        CKFileInfo info;
        reader.GetFileInfo(&info);
        EXPECT_NEAR(info.span, 1e6, 1e-3);
    }
}

} // namespace
