// Text and CSV recordings made by the fixture script with Python's csv
// module, numpy.savetxt and plain writes.

#include "recording/CKTxtIQInputFile.h"

#include "RecordingFixtures.h"
#include "common/CommaLocale.h"
#include "common/ExpectError.h"
#include "common/TempFolder.h"
#include "framework/CKStatusBar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

using lvtest::Fixture;
using lvtest::RaisesError;

struct Opened {
    CKTxtIQInputFile reader;
    CKFileInfo info;
};

void Open(CKTxtIQInputFile& reader, const std::string& fixture, int layout, double userRate = 0.0)
{
    reader.SetDataFormat(layout);
    if (userRate > 0.0)
        reader.SetFileSampleRate(userRate);
    reader.SetFileName(Fixture(fixture).c_str());
}

void Partial(CKTxtIQInputFile& reader, int64_t skip, int32_t count)
{
    reader.partialRead = 1;
    reader.skipByPoints = 1;
    reader.skipPoints = skip;
    reader.readByPoints = 1;
    reader.readPoints = count;
}

TEST(CKTxtIQInputFileTest, ParsesEachLayoutFromTheStartOfTheLine)
{
    struct Case {
        int layout;
        const char* line;
        bool parses;
        double time;
        float first;
        float second;
    };
    const Case cases[] = {
        {3, "0.5, -0.25", true, 0, 0.5f, -0.25f},
        {1, "0.5, -0.25", true, 0, 0.5f, 0.0f},
        {3, " \t1,,2 trailing text\r", true, 0, 1.0f, 2.0f},
        // A sign glued to a number is no separator.
        {3, "1.0-2.0", false, 0, 0, 0},
        {3, "+1 +2", true, 0, 1.0f, 2.0f},
        {3, "++1 2", false, 0, 0, 0},
        {3, "1", false, 0, 0, 0},
        {4, "0.001,3,4", true, 0.001, 3.0f, 4.0f},
        {4, "0.001 3", false, 0, 0, 0},
        {2, "12.5\t-7e-3", true, 12.5, -7e-3f, 0.0f},
        {3, "Time,I,Q", false, 0, 0, 0},
        {3, "# 1 2", false, 0, 0, 0},
        {1, "", false, 0, 0, 0},
        {1, "nan", false, 0, 0, 0},
        {1, "inf", false, 0, 0, 0},
        {1, "1e39", false, 0, 0, 0},        // beyond a float
        {2, "1e309 1", false, 0, 0, 0},     // beyond a double
        {1, "1e-50", true, 0, 0.0f, 0.0f},  // below a float: zero
        {1, "1e-40", true, 0, 1e-40f, 0.0f},
        // Numbers are read whole: what follows one is a blank, a comma or
        // the end of the line, never the rest of a longer text.
        {1, "2.5e", false, 0, 0, 0},
        {1, "1e+", false, 0, 0, 0},
        {1, "0x10", false, 0, 0, 0},
        {1, "1.2.3", false, 0, 0, 0},
        {1, "5abc", false, 0, 0, 0},
        {1, "5abc 6", false, 0, 0, 0},
        {1, "900;5", false, 0, 0, 0},
        {1, "7\x01", false, 0, 0, 0},
        {3, "1.2.3 4", false, 0, 0, 0},
        {3, "0.5 0.25x", false, 0, 0, 0},
        {3, "900,5;1", false, 0, 0, 0},
        {3, "0x10 0x20", false, 0, 0, 0},
        {3, "1e5.5 2", false, 0, 0, 0},
        {2, "0.0.2 3", false, 0, 0, 0},
        {2, "0.001s 3", false, 0, 0, 0},
        {4, "0.001 3 4V", false, 0, 0, 0},
        // Their neighbours that read: the comma separates the columns, and
        // text after the last number, apart from it, is no part of it.
        {3, "900,5", true, 0, 900.0f, 5.0f},
        {1, "2,663630e-10", true, 0, 2.0f, 0.0f},
        {3, "2,663630e-10", true, 0, 2.0f, 6.63630e-5f},
        {1, "5 abc", true, 0, 5.0f, 0.0f},
        {1, "5,abc", true, 0, 5.0f, 0.0f},
        {1, "5\t0x10", true, 0, 5.0f, 0.0f},
        {1, "-.5", true, 0, -0.5f, 0.0f},
        {1, "5.", true, 0, 5.0f, 0.0f},
        {3, "1.5e3,-2E-3\f", true, 0, 1500.0f, -2e-3f},
        // The program's own text exports: tab-separated time, I and Q with
        // CR LF, and Agilent VSA text (whose "XDelta" line is no sample).
        {4, "2.001000000E+000\t5.000000000E-001\t-9.999999717E-010\r", true, 2.001, 0.5f, -9.999999717e-10f},
        {3, "5.000000e-001\t-2.500000e-001\r", true, 0, 0.5f, -0.25f},
        {3, "XDelta\t1.000000e-003\r", false, 0, 0, 0},
        {3, "Time (sec)\tI\tQ\r", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CKTxtIQInputFile reader;
        reader.SetDataFormat(c.layout);
        double time = -1;
        float a = -1, b = -1;
        ASSERT_EQ(reader.ParseLine(c.line, time, a, b), c.parses) << c.layout << " '" << c.line << "'";
        if (c.parses) {
            EXPECT_EQ(time, c.time) << c.line;
            EXPECT_EQ(a, c.first) << c.line;
            EXPECT_EQ(b, c.second) << c.line;
        }
    }
}

TEST(CKTxtIQInputFileTest, NumbersUseAPointWhateverTheLocale)
{
    lvtest::CommaLocale locale;
    if (!locale.Available())
        GTEST_SKIP() << "no locale with a decimal comma";
    CKTxtIQInputFile reader;
    reader.SetDataFormat(3);
    double time;
    float a, b;
    ASSERT_TRUE(reader.ParseLine("0.5,1,5", time, a, b));
    EXPECT_EQ(a, 0.5f);
    EXPECT_EQ(b, 1.0f);
}

TEST(CKTxtIQInputFileTest, FileInformationByLayout)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    struct Case {
        const char* file;
        int layout;
        double userRate;
        int64_t points;
        double rate;
        double firstTime;
        float maxAbs;
        uint8_t complex;
    };
    const double csvMax = std::stod(lvtest::ExpectedFact("csv_module.max").at(0));
    const Case cases[] = {
        {"pairs.txt", 3, 50.0, 3, 50.0, 0.0, 0.5f, 1},
        {"pairs.txt", 1, 50.0, 3, 50.0, 0.0, 0.5f, 0},
        {"time_iq_1000.txt", 4, 0.0, 1000, 1000.0, 0.0, 999.0f, 1},
        {"time_iq_from_12_5.txt", 4, 0.0, 1000, 1000.0, 12.5, 999.0f, 1},
        {"csv_module.csv", 4, 0.0, 1000, 1000.0, 0.0, static_cast<float>(csvMax), 1},
        {"savetxt_tabs.txt", 3, 2e6, 2000, 2e6, 0.0, 999.5f, 1},
        {"savetxt_time_value.csv", 2, 0.0, 1000, 1000.0, 12.5, 3.0f, 0},
        // The last time is the last data line's, before the blank and the text.
        {"trailing_lines.txt", 2, 0.0, 3, 2.0, 0.0, 3.0f, 0},
        {"lines_25000.txt", 3, 1e6, 25000, 1e6, 0.0, 49998.0f, 1},
    };
    for (const Case& c : cases) {
        CKTxtIQInputFile reader;
        Open(reader, c.file, c.layout, c.userRate);
        CKFileInfo info;
        info.isIFile = 1;
        info.markerCount = 7;
        reader.GetFileInfo(&info);
        EXPECT_EQ(info.numPoints, c.points) << c.file;
        EXPECT_NEAR(info.sampleRate, c.rate, c.rate * 1e-12) << c.file;
        EXPECT_EQ(info.span, info.sampleRate) << c.file;
        EXPECT_EQ(info.centerFreq, 0.0) << c.file;
        EXPECT_EQ(info.isComplex, c.complex) << c.file;
        EXPECT_TRUE(info.timeOrigin.IsZero()) << c.file;
        EXPECT_EQ(info.timeOrigin.time.hour, 0);
        EXPECT_EQ(info.timeOrigin.time.seconds, c.firstTime) << c.file;
        EXPECT_EQ(reader.maxAbsValue, c.maxAbs) << c.file;
        EXPECT_EQ(info.scaleFactor, static_cast<float>(static_cast<double>(c.maxAbs) / 32767.0 / 65536.0)) << c.file;
        EXPECT_EQ(info.isIFile, 1) << c.file;
        EXPECT_EQ(info.markerCount, 7) << c.file;
    }
}

TEST(CKTxtIQInputFileTest, SamplesOfWholeAndPartialReads)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    CKTxtIQInputFile csv;
    Open(csv, "csv_module.csv", 4);
    csv.ReadData();
    ASSERT_EQ(csv.numPoints, 1000);
    std::vector<std::string> at500 = lvtest::ExpectedFact("csv_module.i500");
    EXPECT_EQ(csv.data[500].re, std::stof(at500.at(0)));
    EXPECT_EQ(csv.data[500].im, std::stof(at500.at(1)));
    EXPECT_EQ(csv.endOfFile, 1);
    EXPECT_EQ(csv.startTime, 0.0);

    // From sample 500 of a recording whose times start at 12.5 s.
    CKTxtIQInputFile late;
    Open(late, "time_iq_from_12_5.txt", 4);
    Partial(late, 500, 10);
    late.ReadData();
    ASSERT_EQ(late.numPoints, 10);
    EXPECT_EQ(late.data[0].re, 500.0f);
    EXPECT_EQ(late.data[0].im, -500.0f);
    EXPECT_NEAR(late.startTime, 0.5, 1e-12);
    EXPECT_EQ(late.timeOrigin.time.seconds, 12.5);
    EXPECT_NEAR(late.sampleRate, 1000.0, 1e-9);
    EXPECT_EQ(late.freqOrigin, 0.0);
    EXPECT_EQ(late.endOfFile, 0);

    // Layout 1 of an I/Q file: the first number only.
    CKTxtIQInputFile values;
    Open(values, "pairs.txt", 1, 10.0);
    values.ReadData();
    ASSERT_EQ(values.numPoints, 3);
    EXPECT_EQ(values.data[2].re, 0.5f);
    EXPECT_EQ(values.data[2].im, 0.0f);

    // By time, and to the end of the file.
    CKTxtIQInputFile byTime;
    Open(byTime, "time_iq_1000.txt", 4);
    byTime.partialRead = 1;
    byTime.skipByTime = 1;
    byTime.skipTime = 0.9985; // 998.5 points, half away from zero
    byTime.readByPoints = 1;
    byTime.readPoints = 100;
    byTime.ReadData();
    ASSERT_EQ(byTime.numPoints, 1);
    EXPECT_EQ(byTime.data[0].re, 999.0f);
    EXPECT_EQ(byTime.endOfFile, 1);
}

TEST(CKTxtIQInputFileTest, HeadingsAndCommentsDoNotBreakPartialReads)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    // A heading before the first sample: every skip inside the first block
    // passes over it.
    for (int64_t skip : {1, 2, 1234, 1999}) {
        CKTxtIQInputFile reader;
        Open(reader, "savetxt_tabs.txt", 3, 1000.0);
        Partial(reader, skip, 2);
        reader.ReadData();
        ASSERT_EQ(reader.numPoints, static_cast<int>(std::min<int64_t>(2, 2000 - skip))) << skip;
        EXPECT_EQ(reader.data[0].re, 0.5f * static_cast<float>(skip)) << skip;
        EXPECT_EQ(reader.data[0].im, -0.25f * static_cast<float>(skip)) << skip;
    }
    CKTxtIQInputFile comment;
    Open(comment, "savetxt_time_value.csv", 2);
    Partial(comment, 3, 1);
    comment.ReadData();
    EXPECT_EQ(comment.data[0].re, 0.0f); // 3 % 7 - 3
}

// A decimal comma, a hexadecimal or hand-edited number is no sample: its line
// is passed over by the scan and by every read, like a heading, instead of
// giving the leading digits (0x10 read as 0, 1.2.3 as 1.2 and 0.3).
TEST(CKTxtIQInputFileTest, LinesWhoseNumbersAreNotWholeAreNoSamples)
{
    lvtest::TempFolder folder;
    struct Case {
        const char* what;
        const char* text;
        int layout;
        std::vector<CKComplex> samples;
        double rate; // what the time column gives, or the user's 10 Hz
    };
    const Case cases[] = {
        {"values", "1\n0x10\n2\n5abc\n1.2.3\n900;5\n3\n", 1, {{1, 0}, {2, 0}, {3, 0}}, 10.0},
        {"pairs", "0.5 0.25\n1.2.3 4\n900,5;1\n0.5 0.25x\n7,8\n1.0-2.0\n", 3, {{0.5f, 0.25f}, {7, 8}}, 10.0},
        // The line with the time 2.0.5 would have been a fourth sample at
        // 2 s, making the rate 3 / 3 s.
        {"times", "0 1 1\n1 2 2\n2.0.5 3 3\n3 4 4\n", 4, {{1, 1}, {2, 2}, {4, 4}}, 2.0 / 3.0},
        {"the writers' own lines", "Time (sec)\tI\tQ\r\n0.000000000E+000\t5.000000000E-001\t-2.500000000E-001\r\n"
                                   "1.000000000E-003\t1.000000000E+000\t0.000000000E+000\r\n",
         4, {{0.5f, -0.25f}, {1, 0}}, 1000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = folder.File("rec.csv");
        lvtest::WriteWholeFile(name, c.text);
        CKTxtIQInputFile reader;
        reader.SetDataFormat(c.layout);
        reader.SetFileSampleRate(10.0);
        reader.SetFileName(name.c_str());
        CKFileInfo info;
        reader.GetFileInfo(&info);
        ASSERT_EQ(info.numPoints, static_cast<int64_t>(c.samples.size()));
        EXPECT_NEAR(info.sampleRate, c.rate, c.rate * 1e-12);
        reader.ReadData();
        ASSERT_EQ(reader.numPoints, static_cast<int>(c.samples.size()));
        for (std::size_t k = 0; k < c.samples.size(); ++k) {
            EXPECT_EQ(reader.data[k].re, c.samples[k].re) << k;
            EXPECT_EQ(reader.data[k].im, c.samples[k].im) << k;
        }
        // A read from the last sample passes over the same lines.
        Partial(reader, static_cast<int64_t>(c.samples.size()) - 1, 1);
        reader.ReadData();
        ASSERT_EQ(reader.numPoints, 1);
        EXPECT_EQ(reader.data[0].re, c.samples.back().re);
        EXPECT_EQ(reader.data[0].im, c.samples.back().im);
    }

    // A file of such numbers only holds no samples.
    const std::string name = folder.File("comma.txt");
    lvtest::WriteWholeFile(name, "0x10\n2.5e\n1.2.3\n");
    CKTxtIQInputFile reader;
    reader.SetDataFormat(1);
    reader.SetFileSampleRate(10.0);
    reader.SetFileName(name.c_str());
    CKFileInfo info;
    EXPECT_TRUE(RaisesError([&] { reader.GetFileInfo(&info); },
                            "The input file holds no samples: no line begins with the numbers of the \"Value\" "
                            "data format.",
                            "CKTxtIQInputFile::ReadFileParams"));
}

TEST(CKTxtIQInputFileTest, OffsetTableOfTwentyFiveThousandLines)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    CKTxtIQInputFile reader;
    Open(reader, "lines_25000.txt", 3, 1e6);
    reader.ReadFileParams();
    std::vector<std::string> offsets = lvtest::ExpectedFact("lines_25000.offsets");
    ASSERT_EQ(reader.offsets.size(), 3u);
    ASSERT_EQ(offsets.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(reader.offsets[k], std::stoll(offsets[k])) << k;

    // Reads at and around the block starts, with comment lines before them.
    for (int64_t skip : {0, 9999, 10000, 10001, 19999, 20000, 24000, 24998}) {
        Partial(reader, skip, 3);
        reader.ReadData();
        int n = static_cast<int>(std::min<int64_t>(3, 25000 - skip));
        ASSERT_EQ(reader.numPoints, n) << skip;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(reader.data[i].re, static_cast<float>(skip + i)) << skip;
            EXPECT_EQ(reader.data[i].im, static_cast<float>(-2 * (skip + i))) << skip;
        }
        EXPECT_EQ(reader.endOfFile, skip + n == 25000 ? 1 : 0) << skip;
        EXPECT_DOUBLE_EQ(reader.startTime, static_cast<double>(skip) / 1e6);
    }
    reader.partialRead = 0;
    reader.ReadData();
    ASSERT_EQ(reader.numPoints, 25000);
    EXPECT_EQ(reader.data[24999].re, 24999.0f);
}

TEST(CKTxtIQInputFileTest, ScanIsKeptUntilTheNameIsSetAgain)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    // Layout 3 finds 2 lines and the largest value 8 (a Q value); layout 1
    // would find 3 lines and 5.
    lvtest::TempFolder folder;
    const std::string mixed = folder.File("mixed.txt");
    lvtest::WriteWholeFile(mixed, "1 -8\n5\n2 3\n");
    CKTxtIQInputFile reader;
    reader.SetDataFormat(3);
    reader.SetFileSampleRate(100.0);
    reader.SetFileName(mixed.c_str());
    CKFileInfo info;
    reader.GetFileInfo(&info);
    EXPECT_EQ(info.numPoints, 2);
    EXPECT_EQ(reader.maxAbsValue, 8.0f);
    // A new layout alone keeps the count and largest value of the scan.
    reader.SetDataFormat(1);
    reader.GetFileInfo(&info);
    EXPECT_EQ(reader.infoRead, 1);
    EXPECT_EQ(info.numPoints, 2);
    EXPECT_EQ(reader.maxAbsValue, 8.0f);
    EXPECT_EQ(info.scaleFactor, static_cast<float>(8.0 / 32767.0 / 65536.0));
    EXPECT_EQ(info.isComplex, 0);
    // Setting the name again scans in the new layout.
    reader.SetFileName(mixed.c_str());
    reader.GetFileInfo(&info);
    EXPECT_EQ(info.numPoints, 3);
    EXPECT_EQ(reader.maxAbsValue, 5.0f);

    // A user rate set after the scan of a timed layout replaces the derived
    // rate for information and reads, not the span.
    CKTxtIQInputFile timed;
    Open(timed, "time_iq_1000.txt", 4);
    timed.GetFileInfo(&info);
    timed.SetFileSampleRate(2000.0);
    timed.GetFileInfo(&info);
    EXPECT_EQ(info.sampleRate, 2000.0);
    EXPECT_NEAR(info.span, 1000.0, 1e-9);
    Partial(timed, 10, 1);
    timed.ReadData();
    EXPECT_EQ(timed.sampleRate, 2000.0);
    EXPECT_DOUBLE_EQ(timed.startTime, 10 / 2000.0);
    // Setting the name again scans again.
    timed.SetFileName(Fixture("time_iq_1000.txt").c_str());
    EXPECT_EQ(timed.infoRead, 0);
    timed.GetFileInfo(&info);
    EXPECT_NEAR(info.sampleRate, 1000.0, 1e-9);
}

TEST(CKTxtIQInputFileTest, Errors)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    lvtest::TempFolder folder;
    struct Case {
        const char* what;
        std::string file;
        int layout;
        std::string message;
    };
    const Case scans[] = {
        {"one timed line", Fixture("single_time_value.txt"), 2, "Invalid time values in input file."},
        {"falling times", Fixture("decreasing_time.txt"), 2, "Invalid time values in input file."},
        {"no data", Fixture("no_data.txt"), 3,
         "The input file holds no samples: no line begins with the numbers of the \"I Q\" data format."},
        {"no file", folder.File("missing.txt"), 3,
         lvtest::NotThere("Error opening input file.", folder.File("missing.txt"))},
    };
    for (const Case& c : scans) {
        CKTxtIQInputFile reader;
        reader.SetDataFormat(c.layout);
        reader.SetFileSampleRate(1.0);
        reader.SetFileName(c.file.c_str());
        CKFileInfo info;
        EXPECT_TRUE(RaisesError([&] { reader.GetFileInfo(&info); }, c.message, "CKTxtIQInputFile::ReadFileParams"))
            << c.what;
        EXPECT_TRUE(RaisesError([&] { reader.ReadData(); }, c.message, "CKTxtIQInputFile::ReadData")) << c.what;
        EXPECT_EQ(reader.infoRead, 0) << c.what;
    }

    CKTxtIQInputFile reader;
    CKFileInfo info;
    EXPECT_TRUE(RaisesError([&] { reader.GetFileInfo(&info); },
                            "Programming error: File name must be set before calling GetFileInfo().",
                            "CKTxtIQInputFile::GetFileInfo"));
    reader.SetFileName(Fixture("pairs.txt").c_str());
    EXPECT_TRUE(RaisesError([&] { reader.ReadData(); },
                            "Programming error: Data format be set before calling GetFileInfo().",
                            "CKTxtIQInputFile::ReadData"));
    EXPECT_TRUE(RaisesError([&] { reader.GetFileInfo(nullptr); }, "Null pointer to file info.",
                            "CKTxtIQInputFile::GetFileInfo"));
    EXPECT_TRUE(RaisesError([&] { reader.SetFileName(nullptr); }, "Null pointer to input file name.",
                            "CKTxtIQInputFile::SetFileName"));
    for (int layout : {0, 5, -1}) {
        EXPECT_TRUE(RaisesError([&] { reader.SetDataFormat(layout); }, "Invalid data format for a txt or csv file.",
                                "CKTxtIQInputFile::SetDataFormat"));
    }
    for (double rate : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_TRUE(RaisesError([&] { reader.SetFileSampleRate(rate); }, "Sample rate being set to an invalid value.",
                                "CKTxtIQInputFile::SetFileSampleRate"));
    }

    // Partial-read checks come first; skips at the end are refused.
    reader.SetDataFormat(3);
    Partial(reader, -1, 1);
    EXPECT_TRUE(RaisesError([&] { reader.ReadData(); }, "Invalid number of points to skip for partial file reading.",
                            "CKTxtIQInputFile::ReadData"));
    Partial(reader, 3, 1);
    EXPECT_TRUE(RaisesError([&] { reader.ReadData(); },
                            "The number of skip points exceeds the number of points in the file."));

    // An offset table that does not match the scan's count.
    CKTxtIQInputFile table;
    Open(table, "lines_25000.txt", 3, 1e6);
    table.ReadFileParams();
    table.offsets.resize(2);
    Partial(table, 24000, 1);
    EXPECT_TRUE(RaisesError([&] { table.ReadData(); }, "Invalid file offset indexing.", "CKTxtIQInputFile::ReadData"));
    table.offsets[1] = -1;
    Partial(table, 15000, 1);
    EXPECT_TRUE(RaisesError([&] { table.ReadData(); }, "Error while seeking to the beginning of data in the file.",
                            "CKTxtIQInputFile::ReadData"));

    // A file that lost lines since its scan.
    std::string shrinking = folder.File("shrinking.txt");
    lvtest::WriteWholeFile(shrinking, "1 1\n2 2\n3 3\n");
    CKTxtIQInputFile changed;
    changed.SetDataFormat(3);
    changed.SetFileName(shrinking.c_str());
    changed.ReadFileParams();
    lvtest::WriteWholeFile(shrinking, "1 1\n");
    Partial(changed, 1, 2);
    EXPECT_TRUE(RaisesError([&] { changed.ReadData(); }, "Error reading data from file.",
                            "CKTxtIQInputFile::ReadData"));
    EXPECT_EQ(changed.endOfFile, 0);
}

// The rate a time column gives, or the user sets, is held to the bounds of
// the binary formats' headers: above 0 and up to 1e12 Hz, and no longer a
// recording than 1e11 s. A step of 1e9 s over 1,001 lines (1e12 s) and one of
// 1e-20 s opened and then failed in play with "Invalid second number in the
// time."; a slow recording of 2 s steps opens.
TEST(CKTxtIQInputFileTest, TimeStepsAndRatesBeyondAnyRecordingAreRefusedWhenTheFileOpens)
{
    lvtest::TempFolder folder;
    const std::string timesWhy = "The time values in the input file are invalid: ";
    const std::string rateWhy = "The sample rate is invalid for the input file: ";
    const std::string tooLong = "at this sample rate the recording would last longer than 1e+11 s.";
    struct Case {
        const char* what;
        double firstTime;
        double step;
        int lines;
        int layout;
        double userRate;     // 0: none set
        std::string refusal; // empty: opens at `rate`
        double rate;
    };
    const Case cases[] = {
        {"steps of 1e9 s", 0.0, 1e9, 1001, 4, 0.0, timesWhy + tooLong, 0},
        {"steps of 1e-20 s", 0.0, 1e-20, 11, 4, 0.0,
         timesWhy + "it gives no sample rate above 0 Hz and up to 1e+12 Hz.", 0},
        {"steps of 2 s", 0.0, 2.0, 1001, 4, 0.0, "", 0.5},
        {"steps of 2 s, one column", 10.0, 2.0, 1001, 2, 0.0, "", 0.5},
        {"a first time of 1e12 s", 1e12, 1.0, 11, 4, 0.0, timesWhy + "the first time lies more than 1e+11 s from 0.",
         0},
        {"1,001 samples at 1e-9 Hz", 0.0, 0.0, 1001, 3, 1e-9, rateWhy + tooLong, 0},
        {"1,001 samples at 0.01 Hz", 0.0, 0.0, 1001, 3, 0.01, "", 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = "Time I Q\n";
        char line[96];
        for (int k = 0; k < c.lines; ++k) {
            const double t = c.firstTime + k * c.step;
            if (c.layout == 4)
                std::snprintf(line, sizeof line, "%.17g %d %d\n", t, k % 5, -(k % 3));
            else if (c.layout == 2)
                std::snprintf(line, sizeof line, "%.17g %d\n", t, k % 5);
            else
                std::snprintf(line, sizeof line, "%d %d\n", k % 5, -(k % 3));
            text += line;
        }
        const std::string name = folder.File("rec.txt");
        lvtest::WriteWholeFile(name, text);
        CKTxtIQInputFile reader;
        reader.SetDataFormat(c.layout);
        if (c.userRate > 0.0)
            reader.SetFileSampleRate(c.userRate);
        reader.SetFileName(name.c_str());
        CKFileInfo info;
        if (c.refusal.empty()) {
            reader.GetFileInfo(&info);
            EXPECT_NEAR(info.sampleRate, c.rate, c.rate * 1e-12);
            EXPECT_EQ(info.numPoints, c.lines);
            reader.ReadData();
            EXPECT_EQ(reader.numPoints, c.lines);
            continue;
        }
        EXPECT_TRUE(RaisesError([&] { reader.GetFileInfo(&info); }, c.refusal, "CKTxtIQInputFile::ReadFileParams"));
        EXPECT_TRUE(RaisesError([&] { reader.ReadData(); }, c.refusal, "CKTxtIQInputFile::ReadData"));
    }

    // A rate set by the user is held to the same bounds at once.
    CKTxtIQInputFile reader;
    for (double rate : {1e13, 1e-300}) {
        EXPECT_TRUE(RaisesError([&] { reader.SetFileSampleRate(rate); }, "Sample rate being set to an invalid value.",
                                "CKTxtIQInputFile::SetFileSampleRate"))
            << rate;
    }
    reader.SetFileSampleRate(0.5);
    EXPECT_EQ(reader.fileSampleRate, 0.5);
}

TEST(CKTxtIQInputFileTest, ProgressOnTheReadingSlotEndsAtZero)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    CKStatusBar bar;
    ASSERT_TRUE(bar.Create(nullptr));
    const int slot = static_cast<int>(StatusBarSlot::Reading);
    auto updates = [&] { return bar.GetPanes()->Progress(CKStatusBar::ProgressPane(slot)).updates; };
    CKTxtIQInputFile reader;
    reader.statusBar = &bar;
    Open(reader, "lines_25000.txt", 3, 1e6);
    reader.ReadFileParams();
    const int afterScan = updates();
    EXPECT_GE(afterScan, 3); // start, the block positions, the reset
    reader.ReadData();
    EXPECT_EQ(bar.GetRange(slot), 100);
    EXPECT_GE(updates() - afterScan, 100); // every percent of the samples stored
    EXPECT_EQ(bar.GetLastPos(slot), 0);
    EXPECT_EQ(bar.GetPanes()->Progress(CKStatusBar::ProgressPane(slot)).position, 0);
    // Also after a failed read.
    Partial(reader, 20000, 10000);
    std::string shortened = lvtest::ReadWholeFile(Fixture("lines_25000.txt"));
    lvtest::TempFolder folder;
    std::string name = folder.File("short.txt");
    lvtest::WriteWholeFile(name, shortened);
    reader.SetFileName(name.c_str());
    reader.ReadFileParams();
    lvtest::WriteWholeFile(name, shortened.substr(0, shortened.size() - 1000));
    EXPECT_TRUE(RaisesError([&] { reader.ReadData(); }, "Error reading data from file."));
    EXPECT_EQ(bar.GetLastPos(slot), 0);
}

TEST(CKTxtIQInputFileTest, NameTest)
{
    EXPECT_TRUE(CKTxtIQInputFile::IsTextFile("/data/rec.Txt"));
    EXPECT_TRUE(CKTxtIQInputFile::IsTextFile("/data/rec.csv"));
    EXPECT_FALSE(CKTxtIQInputFile::IsTextFile("/data/notes.txt/rec.bin"));
    EXPECT_FALSE(CKTxtIQInputFile::IsTextFile(nullptr));
}

} // namespace
