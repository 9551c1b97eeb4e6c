// Corpora of malformed kiq, tiq, Agilent bin and WARP headers and text files,
// made by the fixture script: every read ends in a known error or in finite,
// sane values, and leaves no file open. Under the sanitizers a stray access
// fails the run.

#include "recording/CKAgilentBinFile.h"
#include "recording/CKKIQFile.h"
#include "recording/CKTIQFile.h"
#include "recording/CKTxtIQInputFile.h"
#include "recording/CKWARPFile.h"

#include "RecordingFixtures.h"
#include "framework/CKError.h"
#include "signal/CKFileMarker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The corpus files of a folder; with an extension given, only those.
std::vector<std::string> CorpusFiles(const std::string& folder, const std::string& extension = std::string())
{
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(lvtest::Fixture(folder))) {
        // Compares the end of the whole path, so a two-part extension such as ".bin.txt" can be
        // asked for; path::extension() would give only ".txt".
        if (extension.empty() || e.path().string().ends_with(extension))
            names.push_back(e.path().string());
    }
    // directory_iterator gives no fixed order; sorting makes each run visit the files, and report
    // failures, in the same sequence.
    std::sort(names.begin(), names.end());
    return names;
}

// Counts this process's open descriptors through /proc. The descriptor that the iterator itself
// holds is counted too, but equally in every call, so two counts can be compared although neither
// is exact.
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
    // The readers throw CKError by pointer, so the handler owns the object and must delete it.
    // Anything else thrown is not caught here and fails the test.
    try {
        read();
        return true;
    } catch (CKError* e) {
        // Copied into a string because the text is still needed after the delete. An error without
        // a message becomes "(none)", which is in no known set and so fails the expectation.
        std::string message = e->GetMessage() ? e->GetMessage() : "(none)";
        delete e;
        EXPECT_TRUE(known.count(message)) << what << ": unexpected error \"" << message << "\"";
        return false;
    }
}

// The range a kiq rate or span must lie in, both ends included: 1 Hz and 1e12 Hz pass, 0.5 Hz,
// infinity and NaN do not.
bool Sane(double hz)
{
    return std::isfinite(hz) && hz >= 1.0 && hz <= 1e12;
}

// Puts each kiq file through three independent steps: information, markers, then samples read
// whole and in part. A refusal in one step does not stop the next, since each parses the damaged
// header by its own call. The read and refused totals count the information step alone.
TEST(MalformedInputTest, KiqHeaders)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const std::set<std::string> known = {
        "Error reading from kiq file.",
        "Invalid header length in kiq file.",
        "Error reading header from kiq file.",
        "Error parsing for sample rate and span from the kiq file.",
        "The parameter \"SAMPLE RATE\" in the kiq file is invalid: at this sample rate the recording would last "
        "longer than 1e+11 s.",
        "Error reading markers from kiq file.",
        "Invalid number of markers in kiq file.",
        "Invalid marker size in kiq file.",
        "Invalid number of input points.",
        "The number of skip points exceeds the number of points in the file.",
    };
    std::vector<std::string> files = CorpusFiles("corpus_kiq");
    // Without this an empty or half-made corpus would run the loop few times or not at all, and
    // the checks inside it would prove nothing.
    ASSERT_GT(files.size(), 100u);
    // The baseline is taken before the first read and compared once after the last, so a leak in
    // any of the steps shows, though not which file caused it.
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
        // Read even when the information was refused: markers have their own count and size fields
        // to be damaged, and their own errors in the known set.
        CKKIQMarkerList markers;
        if (Attempt([&] { CKKIQFile::GetFileMarkers(file.c_str(), &markers); }, known, file + " markers")) {
            EXPECT_TRUE(markers.count >= 0 && markers.count <= 512) << file;
        }

        // Pass 0 reads the whole file, pass 1 skips one point and asks for 16. The skip and read
        // fields are set in both passes, so partialRead is the one setting that differs.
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
            // A header with neither rate nor span is reported by status, not by an error. Such a
            // read must hold no points, and the range checks below would not fit it, so the loop
            // moves on.
            if (status == KIQHeaderStatus::NoRateNoSpan) {
                EXPECT_EQ(kiq.numPoints, 0) << file;
                continue;
            }
            EXPECT_TRUE(Sane(kiq.sampleRate) && Sane(kiq.span)) << file;
            EXPECT_TRUE(kiq.markerCount >= 0 && kiq.markerCount <= 512) << file;
            // ASSERT ends the test at the first bad sample; EXPECT would print a failure for each
            // one of a long recording.
            for (int i = 0; i < kiq.numPoints; ++i)
                ASSERT_TRUE(std::isfinite(kiq.data[i])) << file << " sample " << i;
        }
    }
    // The readers lived inside the loop and are destroyed by now, so a higher count means a
    // descriptor that outlived its reader.
    EXPECT_EQ(OpenFileCount(), openBefore) << "a read left a file open";
    // The corpus reaches both ends.
    EXPECT_GT(read, 40);
    // If every file were accepted, the error paths would go untested while the loop still passed;
    // the floor on read guards the opposite case.
    EXPECT_GT(refused, 40);
    std::printf("%d kiq files read, %d refused\n", read, refused);
}

// Scans each text file under all four data formats, since a file that is sound in one may hold no
// usable line in another. The totals therefore count scans, not files: 51 files give 204.
TEST(MalformedInputTest, TextFiles)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const std::set<std::string> known = {
        "The input file holds no samples: no line begins with the numbers of the \"Value\" data format.",
        "The input file holds no samples: no line begins with the numbers of the \"Time Value\" data format.",
        "The input file holds no samples: no line begins with the numbers of the \"I Q\" data format.",
        "The input file holds no samples: no line begins with the numbers of the \"Time I Q\" data format.",
        "Invalid time values in input file.",
        "The time values in the input file are invalid: it gives no sample rate above 0 Hz and up to 1e+12 Hz.",
        "The time values in the input file are invalid: at this sample rate the recording would last longer than "
        "1e+11 s.",
        "The time values in the input file are invalid: the first time lies more than 1e+11 s from 0.",
        "The sample rate is invalid for the input file: at this sample rate the recording would last longer than "
        "1e+11 s.",
        "The number of skip points exceeds the number of points in the file.",
        "The values in the input file are invalid: a value beyond 1e+14 is no sample the program plays.",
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
            // Set for every layout, including those whose lines carry a time column.
            reader.SetFileSampleRate(1000.0);
            reader.SetFileName(file.c_str());
            CKFileInfo info;
            // The information scan decides whether the layout is refused. Its results are what the
            // two sample reads below are measured against, so without them there is nothing to
            // compare and the layout is left.
            if (!Attempt([&] { reader.GetFileInfo(&info); }, known, what)) {
                ++refused;
                continue;
            }
            // Counted before the samples are read, so a scan whose ReadData is then refused with a
            // known error still counts as read.
            ++read;
            EXPECT_GT(info.numPoints, 0) << what;
            EXPECT_TRUE(std::isfinite(info.sampleRate) && info.sampleRate > 0.0) << what;
            EXPECT_TRUE(std::isfinite(info.scaleFactor)) << what;
            if (Attempt([&] { reader.ReadData(); }, known, what + " whole")) {
                // The scan and the full read must agree on the number of points; a line accepted
                // by one and dropped by the other shows up here.
                EXPECT_EQ(reader.numPoints, info.numPoints) << what;
                for (int i = 0; i < reader.numPoints; ++i) {
                    ASSERT_TRUE(std::isfinite(reader.data[i].re) && std::isfinite(reader.data[i].im))
                        << what << " sample " << i;
                    // maxAbsValue must bound the real part's magnitude, so a value of -3 needs a
                    // maximum of at least 3.
                    ASSERT_LE(std::fabs(reader.data[i].re), reader.maxAbsValue) << what;
                }
            }
            // The same reader is used again on purpose of the check below: its point count must
            // now follow the partial settings and not keep the value left by the whole read.
            reader.partialRead = 1;
            reader.skipByPoints = 1;
            reader.skipPoints = 1;
            reader.readByPoints = 1;
            reader.readPoints = 5;
            if (Attempt([&] { reader.ReadData(); }, known, what + " partial")) {
                // One point is skipped and five are asked for, so a file of 3 points gives min(5,
                // 2) = 2 and one of 100 gives 5. With a single point the read may either be
                // refused or return none.
                EXPECT_EQ(reader.numPoints, std::min<int64_t>(5, info.numPoints - 1)) << what;
            }
        }
    }
    EXPECT_EQ(OpenFileCount(), openBefore) << "a read left a file open";
    EXPECT_GT(read, 40);
    EXPECT_GT(refused, 40);
    std::printf("%d text scans read, %d refused\n", read, refused);
}

// Whether a finished read's samples are finite.
bool FiniteSamples(const CKCArray& samples)
{
    // An array with no points passes, so callers that need samples must check the count
    // themselves.
    for (int i = 0; i < samples.numPoints; ++i) {
        if (!std::isfinite(samples.data[i].re) || !std::isfinite(samples.data[i].im))
            return false;
    }
    return true;
}

// Errors shared by the tiq, Agilent and WARP tests, each of which adds them to its own set. The
// kiq and text tests do not use this set and list the skip error themselves.
const std::set<std::string> kPartialReadErrors = {
    "The number of skip points exceeds the number of points in the file.",
    "The file holds too many points to be read at once.",
};

// Checks the information first, then reads the samples whole and in part with a new reader each
// time. Unlike in the kiq test, the totals count sample reads, two for each file, and a refused
// information read is not counted.
TEST(MalformedInputTest, TiqHeaders)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    std::set<std::string> known = {
        "Error reading from tiq file.",
        "The parameter \"NumberSamples\" was not found in the tiq file.",
        "The parameter \"SamplingFrequency\" was not found in the tiq file.",
        "The parameter \"Scaling\" was not found in the tiq file.",
        "The parameter \"SamplesType\" was not found in the tiq file.",
        "The parameter \"NumberFormat\" was not found in the tiq file.",
        "The parameter \"SamplingFrequency\" in the tiq file is invalid: it gives no sample rate above 0 Hz and "
        "up to 1e+12 Hz.",
        "The parameter \"SamplingFrequency\" in the tiq file is invalid: at this sample rate the recording would "
        "last longer than 1e+11 s.",
        "The parameter \"Scaling\" in the tiq file is invalid: it is no scale factor (a finite number, not "
        "negative, that keeps every sample within 1e+14).",
        "The parameter \"NumberSamples\" in the tiq file is invalid: it is no number of samples.",
        "The parameter \"NumberSamples\" in the tiq file is invalid: it counts no samples.",
        "The parameter \"AcquisitionBandwidth\" in the tiq file is invalid: it gives a span narrower than 1 Hz (or "
        "than the sample rate, when that is slower).",
        "The parameter \"NumberSamples\" in the tiq file is invalid: it counts more samples than the file holds.",
        "The parameter \"Frequency\" in the tiq file is invalid: it gives no centre frequency from -1e+12 Hz to "
        "1e+12 Hz.",
        "The parameter \"AcquisitionBandwidth\" in the tiq file is invalid: it does not read whole as a number (a "
        "decimal comma, \"0x\" or letters after its digits).",
        "The parameter \"offset\" in the tiq file is invalid: it is no byte offset (a whole number of 0 or more).",
        "Unsupported type in the \"SamplesType\" field of the tiq file.",
        "Unsupported type in the \"NumberFormat\" field of the tiq file.",
    };
    known.insert(kPartialReadErrors.begin(), kPartialReadErrors.end());
    std::vector<std::string> files = CorpusFiles("corpus_tiq");
    ASSERT_GT(files.size(), 50u);
    const int openBefore = OpenFileCount();
    int read = 0, refused = 0;
    for (const std::string& file : files) {
        CKFileInfo info;
        if (Attempt([&] { CKTIQFile::GetFileInfo(&info, file.c_str()); }, known, file + " info")) {
            // Zero passes for the rate and span here, which is looser than Sane with its floor of
            // 1 Hz.
            EXPECT_TRUE(std::isfinite(info.sampleRate) && info.sampleRate >= 0.0) << file;
            EXPECT_TRUE(std::isfinite(info.span) && info.span >= 0.0) << file;
            EXPECT_TRUE(std::isfinite(info.centerFreq)) << file;
            EXPECT_TRUE(std::isfinite(info.scaleFactor)) << file;
            EXPECT_GE(info.numPoints, 0) << file;
        }
        for (int partial = 0; partial < 2; ++partial) {
            CKTIQFile tiq;
            tiq.partialRead = static_cast<uint8_t>(partial);
            tiq.skipByPoints = 1;
            tiq.skipPoints = 1;
            tiq.readByPoints = 1;
            tiq.readPoints = 16;
            if (!Attempt([&] { tiq.ReadFromFile(file.c_str()); }, known, file + " samples")) {
                ++refused;
                continue;
            }
            ++read;
            // The limit of 16 holds for the partial pass alone. It is an upper bound, because a
            // file with fewer points left after the skip gives fewer.
            if (partial) {
                EXPECT_LE(tiq.numPoints, 16) << file;
            }
            // The reader itself is passed as the sample array: a tiq read leaves its points in the
            // object it was called on.
            EXPECT_TRUE(FiniteSamples(tiq)) << file;
        }
    }
    EXPECT_EQ(OpenFileCount(), openBefore) << "a read left a file open";
    EXPECT_GT(read, 10);
    EXPECT_GT(refused, 10);
    std::printf("%d tiq reads, %d refused\n", read, refused);
}

// A pair's samples read whole and from point 1, in the data manager's order
// of calls.
template <typename Reader>
void ReadPairSamples(const std::string& file, const std::set<std::string>& known, int& read, int& refused)
{
    // Each pass builds a new reader, so nothing parsed or set in the whole read carries over to
    // the partial one. The counters belong to the caller and add up over all its files, two reads
    // for each.
    for (int partial = 0; partial < 2; ++partial) {
        Reader reader;
        reader.SetFileName(file.c_str());
        std::unique_ptr<CKCArrayTD> samples;
        bool ok = Attempt(
            [&] {
                // The header and the point count are read before the samples, and all three calls
                // share one Attempt, so an error from any of them counts as one refusal.
                reader.ReadHeader();
                reader.ReadNumDataPoints();
                // Resolved when the template is instantiated: a reader type without a nullDCOffset
                // member compiles without the assignment, so one function serves both pair
                // formats.
                if constexpr (requires { reader.nullDCOffset; })
                    reader.nullDCOffset = 1;
                reader.partialRead = static_cast<uint8_t>(partial);
                reader.skipByPoints = 1;
                reader.skipPoints = 1;
                reader.readByPoints = 1;
                reader.readPoints = 3;
                // Declared outside the lambda so that the samples outlive it. When a call throws,
                // the pointer stays null, and the continue below keeps it from being dereferenced.
                samples = reader.ReadData();
            },
            known, file + " samples");
        if (!ok) {
            ++refused;
            continue;
        }
        ++read;
        // A bound and not an equality, since the partial pass asks for just 3 points. The count is
        // widened to 64 bits to match the reader's.
        EXPECT_LE(static_cast<int64_t>(samples->numPoints), reader.numPoints) << file;
        EXPECT_TRUE(FiniteSamples(*samples)) << file;
    }
}

// Runs the damaged Agilent headers through the information read and then through ReadPairSamples,
// which does the counting. The known set covers both, so an error of the sample read would also be
// accepted from the information read.
TEST(MalformedInputTest, AgilentBinHeaders)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    std::set<std::string> known = {
        "The parameter \"XDelta\" was not found in the Agilent bin file.",
        "The parameter \"YScale\" was not found in the Agilent bin file.",
        "The parameter \"XDelta\" in the Agilent bin file is invalid: it gives no sample rate above 0 Hz and up to "
        "1e+12 Hz.",
        "The parameter \"XDelta\" in the Agilent bin file is invalid: at this sample rate the recording would last "
        "longer than 1e+11 s.",
        "The parameter \"YScale\" in the Agilent bin file is invalid: it is no scale factor (a finite number, not "
        "negative, that keeps every sample within 1e+14).",
        "The parameter \"InputCenter\" in the Agilent bin file is invalid: it gives no centre frequency from "
        "-1e+12 Hz to 1e+12 Hz.",
        "The parameter \"FreqValidMin\" in the Agilent bin file is invalid: it does not read whole as a number (a "
        "decimal comma, \"0x\" or letters after its digits).",
        "The parameter \"FreqValidMax\" in the Agilent bin file is invalid: it does not read whole as a number (a "
        "decimal comma, \"0x\" or letters after its digits).",
        "Error reading data from Agilent bin data file.",
    };
    known.insert(kPartialReadErrors.begin(), kPartialReadErrors.end());
    // Keeps the header files alone; the data files of the pairs, should the folder hold them, are
    // not taken as recordings of their own.
    std::vector<std::string> files = CorpusFiles("corpus_agilent", ".bin.txt");
    ASSERT_GT(files.size(), 50u);
    const int openBefore = OpenFileCount();
    int read = 0, refused = 0;
    for (const std::string& file : files) {
        CKAgilentBinFile bin;
        bin.SetFileName(file.c_str());
        CKFileInfo info;
        if (Attempt([&] { bin.GetFileInfo(&info); }, known, file + " info")) {
            EXPECT_TRUE(std::isfinite(info.sampleRate) && info.sampleRate >= 0.0) << file;
            // The span may not exceed the sample rate: at 1000 Hz a span of 800 Hz passes and 1200
            // Hz fails.
            EXPECT_TRUE(std::isfinite(info.span) && info.span >= 0.0 && info.span <= info.sampleRate) << file;
            EXPECT_TRUE(std::isfinite(info.centerFreq)) << file;
            EXPECT_GE(info.numPoints, 0) << file;
        }
        // Called whether or not the information was accepted, so a header refused above still has
        // its sample path tried.
        ReadPairSamples<CKAgilentBinFile>(file, known, read, refused);
    }
    EXPECT_EQ(OpenFileCount(), openBefore) << "a read left a file open";
    EXPECT_GT(read, 10);
    EXPECT_GT(refused, 10);
    std::printf("%d Agilent bin reads, %d refused\n", read, refused);
}

// Works as the Agilent test does, with a marker read between the information and the samples. The
// totals come from ReadPairSamples, two for each header, while the marker lists are counted apart.
TEST(MalformedInputTest, WarpHeaders)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    std::set<std::string> known = {
        "Error reading from WARP header file.",
        "The sample rate was not found in the WARP header file.",
        "The scale factor was not found in the WARP header file.",
        "The parameter \"sampleRate\" in the WARP header file is invalid: it gives no sample rate above 0 Hz and "
        "up to 1e+12 Hz.",
        "The parameter \"sampleRate\" in the WARP header file is invalid: at this sample rate the recording would "
        "last longer than 1e+11 s.",
        "The parameter \"scaleFactor\" in the WARP header file is invalid: it is no scale factor (a finite "
        "number, not negative, that keeps every sample within 1e+14).",
        "The parameter \"decimation\" in the WARP header file is invalid: it is no decimation (a whole number).",
    };
    known.insert(kPartialReadErrors.begin(), kPartialReadErrors.end());
    std::vector<std::string> files = CorpusFiles("corpus_warp", ".whr");
    ASSERT_GT(files.size(), 50u);
    const int openBefore = OpenFileCount();
    int read = 0, refused = 0, withMarkers = 0;
    for (const std::string& file : files) {
        // One reader serves both the information and the markers, so ReadMarkers also runs on an
        // object whose GetFileInfo may just have thrown. The sample reads use readers of their
        // own.
        CKWARPFile warp;
        warp.SetFileName(file.c_str());
        CKFileInfo info;
        if (Attempt([&] { warp.GetFileInfo(&info); }, known, file + " info")) {
            EXPECT_TRUE(std::isfinite(info.sampleRate)) << file;
            EXPECT_TRUE(std::isfinite(info.scaleFactor)) << file;
            // A zero time origin is accepted as it stands; any other must hold a valid date, so a
            // damaged time may not come through as an impossible day.
            EXPECT_TRUE(info.timeOrigin.IsZero() || info.timeOrigin.date.IsValid()) << file;
        }
        // A marker read can succeed and still leave no list, so the pointer is tested after the
        // call and before its use. A list with no entries is counted as well.
        if (Attempt([&] { warp.ReadMarkers(); }, known, file + " markers") && warp.markers) {
            ++withMarkers;
            for (int i = 0; i < warp.markers->count; ++i)
                EXPECT_GE(warp.markers->items[i], 0) << file;
        }
        ReadPairSamples<CKWARPFile>(file, known, read, refused);
    }
    EXPECT_EQ(OpenFileCount(), openBefore) << "a read left a file open";
    EXPECT_GT(read, 10);
    EXPECT_GT(refused, 10);
    // Makes sure the marker check above ran on at least six lists; if damaged headers never gave
    // one, it would pass without testing anything.
    EXPECT_GT(withMarkers, 5);
    std::printf("%d WARP reads, %d refused, %d marker lists\n", read, refused, withMarkers);
}

} // namespace
