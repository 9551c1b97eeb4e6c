// A corpus of malformed kiq headers and text files, made by the fixture
// script: every read ends in a known error or in finite, sane values, and
// leaves no file open. Under the sanitizers a stray access fails the run.

#include "recording/CKKIQFile.h"
#include "recording/CKTxtIQInputFile.h"

#include "RecordingFixtures.h"
#include "framework/CKError.h"
#include "signal/CKFileMarker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> CorpusFiles(const std::string& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(lvtest::Fixture(folder)))
        names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

int OpenFileCount()
{
    int n = 0;
    for ([[maybe_unused]] const fs::directory_entry& e : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// Runs a read; an error must carry one of the known texts. True when the read
// succeeded.
bool Attempt(const std::function<void()>& read, const std::set<std::string>& known, const std::string& what)
{
    try {
        read();
        return true;
    } catch (CKError* e) {
        std::string message = e->GetMessage() ? e->GetMessage() : "(none)";
        delete e;
        EXPECT_TRUE(known.count(message)) << what << ": unexpected error \"" << message << "\"";
        return false;
    }
}

bool Sane(double hz)
{
    return std::isfinite(hz) && hz >= 1.0 && hz <= 1e12;
}

TEST(MalformedInputTest, KiqHeaders)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const std::set<std::string> known = {
        "Error reading from kiq file.",
        "Invalid header length in kiq file.",
        "Error reading header from kiq file.",
        "Error parsing for sample rate and span from the kiq file.",
        "Error reading markers from kiq file.",
        "Invalid number of markers in kiq file.",
        "Invalid marker size in kiq file.",
        "Invalid number of input points.",
        "The number of skip points exceeds the number of points in the file.",
    };
    std::vector<std::string> files = CorpusFiles("corpus_kiq");
    ASSERT_GT(files.size(), 100u);
    const int openBefore = OpenFileCount();
    int read = 0, refused = 0;
    for (const std::string& file : files) {
        CKFileInfo info;
        if (Attempt([&] { CKKIQFile::GetFileInfo(file.c_str(), &info); }, known, file + " info")) {
            ++read;
            EXPECT_TRUE(Sane(info.sampleRate)) << file << " rate " << info.sampleRate;
            EXPECT_TRUE(Sane(info.span)) << file << " span " << info.span;
            EXPECT_TRUE(std::isfinite(info.centerFreq) && std::fabs(info.centerFreq) <= 1e12) << file;
            EXPECT_TRUE(std::isfinite(info.rbw) && info.rbw >= 0.0) << file;
            EXPECT_TRUE(std::isfinite(info.scaleFactor)) << file;
            EXPECT_GE(info.numPoints, 0) << file;
        } else {
            ++refused;
        }
        CKKIQMarkerList markers;
        if (Attempt([&] { CKKIQFile::GetFileMarkers(file.c_str(), &markers); }, known, file + " markers")) {
            EXPECT_TRUE(markers.count >= 0 && markers.count <= 512) << file;
        }

        for (int partial = 0; partial < 2; ++partial) {
            CKKIQFile kiq;
            kiq.partialRead = static_cast<uint8_t>(partial);
            kiq.skipByPoints = 1;
            kiq.skipPoints = 1;
            kiq.readByPoints = 1;
            kiq.readPoints = 16;
            KIQHeaderStatus status = KIQHeaderStatus::Complete;
            if (!Attempt([&] { status = kiq.ReadFromFile(file.c_str()); }, known, file + " samples"))
                continue;
            if (status == KIQHeaderStatus::NoRateNoSpan) {
                EXPECT_EQ(kiq.numPoints, 0) << file;
                continue;
            }
            EXPECT_TRUE(Sane(kiq.sampleRate) && Sane(kiq.span)) << file;
            EXPECT_TRUE(kiq.markerCount >= 0 && kiq.markerCount <= 512) << file;
            for (int i = 0; i < kiq.numPoints; ++i)
                ASSERT_TRUE(std::isfinite(kiq.data[i])) << file << " sample " << i;
        }
    }
    EXPECT_EQ(OpenFileCount(), openBefore) << "a read left a file open";
    // The corpus reaches both ends.
    EXPECT_GT(read, 40);
    EXPECT_GT(refused, 40);
    std::printf("%d kiq files read, %d refused\n", read, refused);
}

TEST(MalformedInputTest, TextFiles)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const std::set<std::string> known = {
        "No valid data found in input file.",
        "Invalid time values in input file.",
        "The number of skip points exceeds the number of points in the file.",
    };
    std::vector<std::string> files = CorpusFiles("corpus_text");
    ASSERT_GT(files.size(), 50u);
    const int openBefore = OpenFileCount();
    int read = 0, refused = 0;
    for (const std::string& file : files) {
        for (int layout = 1; layout <= 4; ++layout) {
            const std::string what = file + " layout " + std::to_string(layout);
            CKTxtIQInputFile reader;
            reader.SetDataFormat(layout);
            reader.SetFileSampleRate(1000.0);
            reader.SetFileName(file.c_str());
            CKFileInfo info;
            if (!Attempt([&] { reader.GetFileInfo(&info); }, known, what)) {
                ++refused;
                continue;
            }
            ++read;
            EXPECT_GT(info.numPoints, 0) << what;
            EXPECT_TRUE(std::isfinite(info.sampleRate) && info.sampleRate > 0.0) << what;
            EXPECT_TRUE(std::isfinite(info.scaleFactor)) << what;
            if (Attempt([&] { reader.ReadData(); }, known, what + " whole")) {
                EXPECT_EQ(reader.numPoints, info.numPoints) << what;
                for (int i = 0; i < reader.numPoints; ++i) {
                    ASSERT_TRUE(std::isfinite(reader.data[i].re) && std::isfinite(reader.data[i].im))
                        << what << " sample " << i;
                    ASSERT_LE(std::fabs(reader.data[i].re), reader.maxAbsValue) << what;
                }
            }
            reader.partialRead = 1;
            reader.skipByPoints = 1;
            reader.skipPoints = 1;
            reader.readByPoints = 1;
            reader.readPoints = 5;
            if (Attempt([&] { reader.ReadData(); }, known, what + " partial")) {
                EXPECT_EQ(reader.numPoints, std::min<int64_t>(5, info.numPoints - 1)) << what;
            }
        }
    }
    EXPECT_EQ(OpenFileCount(), openBefore) << "a read left a file open";
    EXPECT_GT(read, 40);
    EXPECT_GT(refused, 40);
    std::printf("%d text scans read, %d refused\n", read, refused);
}

} // namespace
