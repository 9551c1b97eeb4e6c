// Whole-file kiq writing, checked by the fixture script byte for byte and by
// reading the files back.

#include "recording/CKKIQFile.h"

#include "RecordingFixtures.h"
#include "common/ExpectError.h"
#include "common/FailingWrite.h"
#include "common/FileSizeLimit.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

using lvtest::RaisesError;

void Fill(CKKIQFile& kiq, const std::vector<float>& values, double rate)
{
    kiq.Set(static_cast<int>(values.size()), values.data(), rate, 0.0);
}

TEST(CKKIQFileWriteTest, ScaleFactorFromTheLargestMagnitudeParsesBackByteForByte)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    lvtest::TempFolder folder;
    CKKIQFile kiq;
    Fill(kiq, {2.0f, -2.0f, 1.0f, 0.5f, 0.0f, -1e-5f}, 390625.0);
    std::string name = folder.File("block_I.kiq");
    kiq.WriteToFile(name.c_str());
    EXPECT_EQ(kiq.scaleFactor, static_cast<float>(2.0 / 32767.0 / 65536.0));
    std::string output;
    int status = lvtest::RunFixtureScript(
        {"check-kiq", name, "kavro=Kavro TNR v2.1", "span=Span = 200 KHz", "center=Center Freq = 0.000000 Hz",
         "rbw=RBW = 0 Hz", "scf=SCF = 9.313510e-10", "format=File Format = 1", "msize=Marker Size = 26",
         "mcount=Marker Cnt = 0000", "protect=Protect = 0", "rate=Sample Rate = 390625",
         "samples=32767,-32767,16384,8192,0,0"},
        output);
    EXPECT_EQ(status, 0) << output;

    // The Q channel, with header values of its own.
    CKKIQFile q;
    Fill(q, {3.0f}, 1500000.0);
    q.isIFile = 0;
    q.centerFreq = 2.4e9;
    q.rbw = 1500.0;
    std::string qName = folder.File("block_Q.kiq");
    q.WriteToFile(qName.c_str());
    status = lvtest::RunFixtureScript({"check-kiq", qName, "span=Span = 1 MHz", "center=Center Freq = 2.400000000 GHz",
                                       "rbw=RBW = 2 KHz", "format=File Format = 2", "rate=Sample Rate = 1500000",
                                       "samples=32767"},
                                      output);
    EXPECT_EQ(status, 0) << output;

    // A rate that is not whole hertz keeps its decimals, so Python's float of
    // the text is the rate itself.
    CKKIQFile slow;
    Fill(slow, {1.0f, -1.0f}, 190.73486328125);
    std::string slowName = folder.File("slow_I.kiq");
    slow.WriteToFile(slowName.c_str());
    status = lvtest::RunFixtureScript({"check-kiq", slowName, "span=Span = 100 Hz", "rate=Sample Rate = 190.73486328125",
                                       "rate-value=190.73486328125", "samples=32767,-32767"},
                                      output);
    EXPECT_EQ(status, 0) << output;
}

TEST(CKKIQFileWriteTest, StreamedBlocksEqualTheWholeFile)
{
    lvtest::TempFolder folder;
    std::vector<float> values(3000);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)) * 3.7);
    CKKIQFile whole;
    Fill(whole, values, 3125000.0);
    whole.centerFreq = 98.5e6;
    whole.rbw = 10e3;
    std::string wholeName = folder.File("whole.kiq");
    whole.WriteToFile(wholeName.c_str());

    CKFileInfo info;
    info.isIFile = 1;
    info.numPoints = static_cast<int64_t>(values.size());
    info.sampleRate = 3125000.0;
    info.centerFreq = 98.5e6;
    info.rbw = 10e3;
    info.scaleFactor = whole.scaleFactor;
    std::string streamed = folder.File("streamed.kiq");
    CKKIQFile writer;
    writer.CreateOutputFile(&info, streamed.c_str());
    writer.AppendToOutputFile(1000, values.data(), info.scaleFactor);
    writer.CloseOutputFile();
    for (int block = 1; block < 3; ++block) {
        writer.ReopenOutputFile(streamed.c_str());
        writer.AppendToOutputFile(1000, values.data() + 1000 * block, info.scaleFactor);
        writer.CloseOutputFile();
    }
    EXPECT_EQ(lvtest::ReadWholeFile(streamed), lvtest::ReadWholeFile(wholeName));
}

TEST(CKKIQFileWriteTest, WrittenFilesReadBack)
{
    lvtest::TempFolder folder;
    struct Case {
        const char* what;
        std::vector<float> values;
        double rate;
        const char* scfText;
    };
    const Case cases[] = {
        {"rate with decimals", {0.25f, -1.0f, 0.5f}, 190.73486328125, nullptr},
        {"table rate", {1.0f, 0.0f}, 48828.125, nullptr},
        {"all zero", {0.0f, 0.0f, 0.0f}, 1000.0, "SCF = 0.000000e+00"},
    };
    for (const Case& c : cases) {
        CKKIQFile kiq;
        Fill(kiq, c.values, c.rate);
        std::string name = folder.File("back.kiq");
        kiq.WriteToFile(name.c_str());
        if (c.scfText) {
            std::string bytes = lvtest::ReadWholeFile(name);
            EXPECT_EQ(bytes.substr(CKKIQFile::kFieldScaleFactor, std::string(c.scfText).size()), c.scfText);
        }
        CKKIQFile back;
        EXPECT_EQ(back.ReadFromFile(name.c_str()), KIQHeaderStatus::Complete) << c.what;
        EXPECT_EQ(back.sampleRate, c.rate) << c.what;
        ASSERT_EQ(back.numPoints, static_cast<int>(c.values.size())) << c.what;
        float largest = 0.0f;
        for (float v : c.values)
            largest = std::max(largest, std::fabs(v));
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_NEAR(back.data[i], c.values[i], largest / 32767.0f + 1e-12f) << c.what << " " << i;
    }
}

TEST(CKKIQFileWriteTest, Errors)
{
    lvtest::TempFolder folder;
    CKKIQFile empty;
    EXPECT_TRUE(RaisesError([&] { empty.WriteToFile(folder.File("e.kiq").c_str()); }, "No data to write to file.",
                            "CKKIQFile::WriteToFile"));
    CKKIQFile kiq;
    Fill(kiq, {1.0f, -0.5f}, 1e6);
    EXPECT_TRUE(RaisesError([&] { kiq.WriteToFile(nullptr); }, "Null pointer to output file name.",
                            "CKKIQFile::WriteToFile"));
    EXPECT_TRUE(RaisesError([&] { kiq.WriteToFile(folder.File("no/folder.kiq").c_str()); },
                            "Error opening output file \"" + folder.File("no/folder.kiq") +
                                "\": No such file or directory.",
                            "CKKIQFile::WriteToFile"));

    // Values the header cannot hold, and samples no scale factor maps: refused
    // before any file is made.
    struct Refusal {
        const char* what;
        double centerFreq;
        float sample;
    };
    const Refusal refusals[] = {
        {"centre of -5 MHz", -5e6, 1.0f},
        {"centre of 5 THz", 5e12, 1.0f},
        {"infinite sample", 0.0, std::numeric_limits<float>::infinity()},
        {"sample not a number", 0.0, std::nanf("")},
    };
    for (const Refusal& r : refusals) {
        CKKIQFile bad;
        Fill(bad, {0.5f, r.sample}, 1e6);
        bad.centerFreq = r.centerFreq;
        std::string name = folder.File(std::string(r.what) + ".kiq");
        EXPECT_TRUE(RaisesError([&] { bad.WriteToFile(name.c_str()); },
                                "Value does not fit its field in the kiq file header.", "CKKIQFile::WriteToFile"))
            << r.what;
        EXPECT_FALSE(std::filesystem::exists(name)) << r.what;
    }
}

// A save of the plot's samples that fails, at the header or in the samples
// (the disk is full) or before its first byte (the new file beside it cannot
// be made), raises the writer's error and leaves the file it would have
// replaced whole.
TEST(CKKIQFileWriteTest, AFailedWriteRaisesTheWritersErrorAndLeavesTheOldFile)
{
    lvtest::TempFolder folder;
    const std::string path = folder.File("plot_I.kiq");
    CKKIQFile old;
    Fill(old, {0.25f, -0.5f}, 1e6);
    old.WriteToFile(path.c_str());
    const std::string whole = lvtest::ReadWholeFile(path);
    struct Case {
        int points;
        rlim_t limit;
        std::string message;
    };
    // The file size limit refuses the write as too large a file.
    const Case cases[] = {
        {1, 100, "Error writing the header to kiq file \"" + path + "\": File too large."},
        {100000, 20000, "Error writing to kiq file \"" + path + "\": File too large."},
    };
    for (const Case& c : cases) {
        CKKIQFile kiq;
        std::vector<float> values(static_cast<std::size_t>(c.points), 0.5f);
        Fill(kiq, values, 1e6);
        {
            lvtest::FileSizeLimit full(c.limit);
            ASSERT_TRUE(full.Set());
            EXPECT_TRUE(RaisesError([&] { kiq.WriteToFile(path.c_str()); }, c.message, "CKKIQFile::WriteToFile"));
        }
        EXPECT_EQ(lvtest::ReadWholeFile(path), whole) << c.message;
    }
    {
        lvtest::NewFileBlocked blocked(path);
        EXPECT_TRUE(RaisesError([&] { old.WriteToFile(path.c_str()); },
                                "Error opening output file \"" + path + "\": No space left on device.",
                                "CKKIQFile::WriteToFile"));
    }
    EXPECT_EQ(lvtest::ReadWholeFile(path), whole);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 1);
    // A device is no file to save samples in.
    if (std::filesystem::exists("/dev/full"))
        EXPECT_TRUE(RaisesError([&] { old.WriteToFile("/dev/full"); },
                                "Error opening output file \"/dev/full\": it is a device, not a regular file.",
                                "CKKIQFile::WriteToFile"));
}

} // namespace
