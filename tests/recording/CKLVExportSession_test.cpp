// The export session's step machine, driven step by step from the test
// thread (which plays the export thread) against a stand-in data manager, and
// the export thread's messages.

#include "ExportFakes.h"
#include "common/ExpectError.h"
#include "common/FileFaults.h"
#include "common/FileSizeLimit.h"
#include "common/ShellHarness.h"
#include "common/TempFolder.h"

#include "framework/CKError.h"
#include "framework/CKGetSetData.h"
#include "framework/CKStatusBar.h"
#include "platform/RegularFile.h"
#include "recording/CKAgilentBinFile.h"
#include "recording/CKKIQFile.h"
#include "recording/CKLVExportSession.h"
#include "recording/CKLVExportSessionThread.h"
#include "recording/CKMATFile.h"
#include "recording/CKTIQFile.h"
#include "recording/CKWARPFile.h"
#include "recording/DataReadRequest.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace {

using lvtest::FakeDataMgr;
using lvtest::RaisesError;
namespace fs = std::filesystem;

constexpr int kSlot = static_cast<int>(StatusBarSlot::Session);

class ExportSessionTest : public lvtest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(bar.Create(nullptr));
    }

    void SetBool(ExportParam id, bool value)
    {
        CKGetSetData r;
        r.paramType = static_cast<int>(id);
        r.dataType = GetSetDataType::Bool;
        r.boolValue = value;
        session.SetParam(&r);
    }
    void SetDouble(ExportParam id, double value)
    {
        CKGetSetData r;
        r.paramType = static_cast<int>(id);
        r.dataType = GetSetDataType::Double;
        r.doubleValue = value;
        session.SetParam(&r);
    }
    void SetName(const std::string& name)
    {
        CKGetSetData r;
        r.paramType = static_cast<int>(ExportParam::FileName);
        r.dataType = GetSetDataType::String;
        r.stringValue = name;
        session.SetParam(&r);
    }
    void UseBar()
    {
        CKGetSetData r;
        r.paramType = static_cast<int>(ExportParam::StatusBar);
        r.dataType = GetSetDataType::Pointer;
        r.pointerValue = &bar;
        session.SetParam(&r);
    }
    int32_t Status()
    {
        CKGetSetData r;
        r.paramType = static_cast<int>(ExportParam::Status);
        session.GetParam(&r);
        EXPECT_EQ(r.dataType, GetSetDataType::Int);
        return r.intValue;
    }
    void Start() { session.SetStatus(CKLVExportSession::kStatusStart); }
    // Steps until the session is idle; the status after each step.
    std::vector<int32_t> RunToIdle(int maxSteps = 100000)
    {
        std::vector<int32_t> seen;
        while (maxSteps-- > 0 && session.Execute())
            seen.push_back(Status());
        return seen;
    }
    // Starts an export and runs it; the error it ended with, or "(none)".
    std::string Export()
    {
        Start();
        return lvtest::Raised([&] { RunToIdle(); }).first;
    }
    std::string PaneText() const { return bar.GetPanes()->Text(CKStatusBar::TextPane(kSlot)); }
    int Position() const { return bar.GetPanes()->Progress(CKStatusBar::ProgressPane(kSlot)).position; }

    lvtest::TempFolder dir;
    CKStatusBar bar;
    CKLVExportSession session;
};

// The samples of a tiq file, read back by the tiq reader.
std::unique_ptr<CKTIQFile> ReadTIQ(const std::string& name)
{
    auto file = std::make_unique<CKTIQFile>();
    file->ReadFromFile(name.c_str());
    return file;
}

// The names in a folder, sorted (hidden ones too: the new files an export
// writes beside the files it replaces).
std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

unsigned PermissionsOf(const std::string& name)
{
    struct stat st {};
    EXPECT_EQ(::stat(name.c_str(), &st), 0) << name;
    return st.st_mode & 07777;
}

TEST_F(ExportSessionTest, AWholeExportReadsBlocksOfAHundredThousandAndShowsItsProgress)
{
    FakeDataMgr data(250000, 1e6);
    UseBar();
    SetName(dir.File("out.txt"));
    Start();
    std::vector<int32_t> steps;
    std::vector<int> positions;
    std::vector<std::string> captions;
    while (session.Execute()) {
        steps.push_back(Status());
        positions.push_back(Position());
        captions.push_back(PaneText());
    }
    const std::vector<int32_t> expected = {0x02000001, 0x02000002, 0x03000001, 0x03000002, 0x03000003,
                                           0x03000001, 0x03000002, 0x03000003, 0x03000001, 0x03000002,
                                           0x03000003, 0x04000000, 0x05000000};
    EXPECT_EQ(steps, expected) << "3 + 3 x 3 + 1 steps";
    EXPECT_EQ(data.Reads(), (std::vector<std::pair<int64_t, int32_t>>{{0, 100000}, {100000, 100000},
                                                                       {200000, 50000}}));
    // The bar moves at each read: 0, 40 and 80 percent, then goes back to 0.
    EXPECT_EQ(positions, (std::vector<int>{0, 0, 0, 0, 0, 0, 40, 40, 40, 80, 80, 80, 0}));
    EXPECT_EQ(captions.front(), "Export progress");
    EXPECT_EQ(captions.back(), " ");
    EXPECT_EQ(session.HeldSamples(), 0) << "the finishing step frees the block";
    EXPECT_FALSE(session.Execute()) << "idle";

    // The time column runs on across the blocks: 250,000 lines after the heading.
    std::ifstream in(dir.File("out.txt"), std::ios::binary);
    std::string line, last;
    int lines = 0;
    std::getline(in, line);
    EXPECT_EQ(line, "Time (sec)\tI\tQ\r");
    while (std::getline(in, line)) {
        ++lines;
        last = line;
    }
    EXPECT_EQ(lines, 250000);
    EXPECT_EQ(last.substr(0, last.find('\t')), "2.499990000E-001") << "point 249,999 at 1 MHz";
}

TEST_F(ExportSessionTest, AChangedParameterWhileRunningStartsAgainFromTheFirstBlock)
{
    FakeDataMgr data(250000, 1e6);
    SetName(dir.File("out.tiq"));
    data.info.sampleRate = 390625.0; // a tiq rate
    Start();
    while (Status() != 0x03000001 || data.Reads().size() < 2)
        ASSERT_TRUE(session.Execute());
    // Blocks 2 and 3 were asked ahead together: the third read is under way
    // too, and is not to be counted as the new export's.
    for (int i = 0; i < 10000 && data.Reads().size() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A change of less than a nanosecond is no change.
    SetDouble(ExportParam::StartTime, session.GetStartTime() + 1e-10);
    ASSERT_TRUE(session.Execute());
    EXPECT_EQ(Status(), 0x03000002) << "the read went on";
    SetBool(ExportParam::AgilentFormat, true);
    ASSERT_TRUE(session.Execute());
    EXPECT_EQ(Status(), CKLVExportSession::kStatusStart) << "the step ends at once";
    data.ClearReads();
    RunToIdle();
    EXPECT_EQ(data.Reads().front(), (std::pair<int64_t, int32_t>{0, 100000}));
    EXPECT_EQ(data.Reads().size(), 3u);
    // The file was made anew: exactly one copy of the recording.
    auto back = ReadTIQ(dir.File("out.tiq"));
    ASSERT_EQ(back->numPoints, 250000);
    EXPECT_NEAR(back->data[123456].re, data.signal(123456).re, 1e-6);
}

TEST_F(ExportSessionTest, ParametersAreCheckedAndServed)
{
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    const Case refused[] = {
        {"negative start", [&] { SetDouble(ExportParam::StartTime, -1e-3); }, "Invalid start time."},
        {"NaN start", [&] { SetDouble(ExportParam::StartTime, std::nan("")); }, "Invalid start time."},
        {"zero stop", [&] { SetDouble(ExportParam::StopTime, 0.0); }, "Invalid stop time."},
        {"infinite stop",
         [&] { SetDouble(ExportParam::StopTime, std::numeric_limits<double>::infinity()); }, "Invalid stop time."},
        {"status of major 0", [&] { session.SetStatus(0x00000000); }, "Invalid session status."},
        {"null name", [&] { session.SetFileName(nullptr); }, "Null pointer to export file name."},
        {"unknown id", [&] {
             CKGetSetData r;
             r.paramType = 99;
             r.dataType = GetSetDataType::Int;
             session.SetParam(&r);
         }, "Unknown parameter type."},
        {"status bar get", [&] {
             CKGetSetData r;
             r.paramType = static_cast<int>(ExportParam::StatusBar);
             session.GetParam(&r);
         }, "Unknown parameter type."},
        {"null record", [&] { session.GetParam(nullptr); }, "Null pointer to input data."},
    };
    for (const Case& c : refused)
        EXPECT_TRUE(RaisesError(c.call, c.message)) << c.what;
    EXPECT_EQ(session.GetStartTime(), 0.0);
    EXPECT_EQ(session.GetStopTime(), 1.0);

    // A word with a step number is stored as it is; one without goes through
    // the status check.
    CKGetSetData r;
    r.paramType = static_cast<int>(ExportParam::Status);
    r.dataType = GetSetDataType::Int;
    r.intValue = 0x00000007;
    session.SetParam(&r);
    EXPECT_EQ(Status(), 0x00000007);
    r.intValue = 0x00000000;
    EXPECT_TRUE(RaisesError([&] { session.SetParam(&r); }, "Invalid session status.", "CKLVExportSession::SetParam"));
    // An unknown word is no step: Execute refuses it and goes idle.
    EXPECT_TRUE(RaisesError([&] { session.Execute(); }, "Invalid session status.", "CKLVExportSession::Execute"));
    EXPECT_EQ(Status(), CKLVExportSession::kStatusIdle);

    SetBool(ExportParam::AllTime, false);
    SetDouble(ExportParam::StartTime, 0.25);
    SetDouble(ExportParam::StopTime, 0.75);
    SetName("/x/rec.mat");
    CKGetSetData g;
    for (auto [id, kind] : {std::pair{ExportParam::AllTime, GetSetDataType::Bool},
                            {ExportParam::StartTime, GetSetDataType::Double},
                            {ExportParam::StopTime, GetSetDataType::Double},
                            {ExportParam::FileName, GetSetDataType::String},
                            {ExportParam::AgilentFormat, GetSetDataType::Bool}}) {
        g.paramType = static_cast<int>(id);
        session.GetParam(&g);
        EXPECT_EQ(g.dataType, kind);
    }
    g.paramType = static_cast<int>(ExportParam::StopTime);
    session.GetParam(&g);
    EXPECT_EQ(g.doubleValue, 0.75);
    g.paramType = static_cast<int>(ExportParam::FileName);
    session.GetParam(&g);
    EXPECT_EQ(g.stringValue, "/x/rec.mat");
    g.paramType = static_cast<int>(ExportParam::AllTime);
    session.GetParam(&g);
    EXPECT_FALSE(g.boolValue);
}

TEST_F(ExportSessionTest, TimesBecomePointsOrClearErrors)
{
    struct Case {
        int64_t n;
        double fs;
        bool allTime;
        double start, stop;
        int64_t first, last; // expected points; -1: the error
        const char* error;
    };
    const double huge = 1e300;
    const Case cases[] = {
        // All time: (n - 1) / fs rounds back to n - 1.
        {1000, 3e6, true, 0, 1, 0, 999, nullptr},
        // Beyond the end is cut, however far.
        {1000, 1e3, false, 0.5, 7.0, 500, 999, nullptr},
        {1000, 1e3, false, 0.0, huge, 0, 999, nullptr},
        // Half a period rounds away from zero.
        {1000, 1e3, false, 0.0015, 0.0025, 2, 3, nullptr},
        // A start that rounds to point n.
        {1000, 1e3, false, 0.9996, 2.0, -1, -1,
         "The export start time [0.999600] is later than the end of the file [1.000000]. Number of points[1000.000000], "
         "sample rate[1000.000000].\nPlease enter a valid start time."},
        // A stop below half a period: the minimum is 2 / fs.
        {1000, 1e3, false, 0.0, 0.0004, -1, -1,
         "The export stop time [0.00040000000 seconds] is smaller than the minimum stop time [0.00200000000 "
         "seconds].\nPlease enter a valid stop time."},
        // One point cannot be exported whole.
        {1, 1e3, true, 0, 1, -1, -1,
         "The export stop time [0.00000000000 seconds] is smaller than the minimum stop time [0.00200000000 "
         "seconds].\nPlease enter a valid stop time."},
        // No usable sample rate.
        {1000, 0.0, true, 0, 1, -1, -1,
         "The input file has no valid sample rate, so its samples have no times to export."},
        {1000, std::numeric_limits<double>::quiet_NaN(), true, 0, 1, -1, -1,
         "The input file has no valid sample rate, so its samples have no times to export."},
    };
    for (const Case& c : cases) {
        FakeDataMgr data(c.n, c.fs);
        SetName(dir.File("t.txt"));
        SetBool(ExportParam::AllTime, c.allTime);
        if (!c.allTime) {
            SetDouble(ExportParam::StartTime, c.start);
            SetDouble(ExportParam::StopTime, c.stop);
        }
        Start();
        session.Execute(); // start
        if (c.error) {
            EXPECT_TRUE(RaisesError([&] { session.Execute(); }, c.error, "CKLVExportSession::Execute"))
                << c.start << " " << c.stop;
            EXPECT_EQ(Status(), CKLVExportSession::kStatusIdle);
            continue;
        }
        session.Execute();
        EXPECT_EQ(session.GetStartSample(), c.first) << c.start;
        EXPECT_EQ(session.GetStopSample(), c.last) << c.stop;
        RunToIdle();
    }

    // A start of 1e300 s: a clean message, however long its number.
    FakeDataMgr data(1000, 1e3);
    SetBool(ExportParam::AllTime, false);
    SetDouble(ExportParam::StartTime, huge);
    SetDouble(ExportParam::StopTime, huge);
    const std::string message = Export();
    EXPECT_EQ(message.rfind("The export start time [1000000000000000052504760255204420248704468", 0), 0u) << message;
    EXPECT_NE(message.find(".000000] is later than the end of the file [1.000000]. Number of points[1000.000000]"),
              std::string::npos);
}

TEST_F(ExportSessionTest, ASingleRemainingPointWithAStatusBarIsRefusedAndWritesNothing)
{
    FakeDataMgr data(1000, 1e3);
    UseBar();
    SetName(dir.File("one.txt"));
    SetBool(ExportParam::AllTime, false);
    SetDouble(ExportParam::StartTime, 0.999);
    SetDouble(ExportParam::StopTime, 5.0);
    EXPECT_EQ(Export(), "Stop time must greater than start time.");
    EXPECT_EQ(data.Reads().size(), 1u) << "the point was read";
    EXPECT_FALSE(fs::exists(dir.File("one.txt")));
    EXPECT_EQ(PaneText(), " ") << "an error clears the pane";
}

TEST_F(ExportSessionTest, TheOutputNameChoosesTheFormatAndItsFiles)
{
    struct Case {
        const char* name;
        ExportFormat format;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"/d/rec.kiq", ExportFormat::KIQ, {"/d/rec_I.kiq", "/d/rec_Q.kiq"}},
        {"/d/recI.kiq", ExportFormat::KIQ, {"/d/recI.kiq", "/d/recQ.kiq"}},
        {"/d/rec.tiq", ExportFormat::TIQ, {"/d/rec.tiq"}},
        {"/d/rec.mat.tiq", ExportFormat::TIQ, {"/d/rec.mat.tiq"}},
        {"/d/rec.mat.txt", ExportFormat::Text, {"/d/rec.mat.txt"}},
        {"/d/rec.tiq.mat", ExportFormat::MAT, {"/d/rec.tiq.mat"}},
        // The ending chooses; the files are named after the whole name.
        {"/d/run.kiq.v2.bin", ExportFormat::AgilentBin, {"/d/run.kiq.v2.bin.txt", "/d/run.kiq.v2.bin"}},
        {"/d/my.binary.file.wdf", ExportFormat::WARP, {"/d/my.binary.file.whr", "/d/my.binary.file.wdf"}},
        {"/d/cap.kiq_I.kiq", ExportFormat::KIQ, {"/d/cap.kiq_I.kiq", "/d/cap.kiq_Q.kiq"}},
        {"/d/cap.kiq.v2.kiq", ExportFormat::KIQ, {"/d/cap.kiq.v2_I.kiq", "/d/cap.kiq.v2_Q.kiq"}},
        {"/d/UPPER.v1.BIN", ExportFormat::AgilentBin, {"/d/UPPER.v1.bin.txt", "/d/UPPER.v1.bin"}},
        {"/d/rec.bin.bak", ExportFormat::Text, {"/d/rec.bin.bak"}},
        {"/d/my.binary.file.dat", ExportFormat::Text, {"/d/my.binary.file.dat"}},
        {"/d/rec.wdf", ExportFormat::WARP, {"/d/rec.whr", "/d/rec.wdf"}},
        {"/d/rec.WHR", ExportFormat::WARP, {"/d/rec.whr", "/d/rec.wdf"}},
        {"/d/rec.bin.txt", ExportFormat::AgilentBin, {"/d/rec.bin.txt", "/d/rec.bin"}},
        {"/d/rec.bin", ExportFormat::AgilentBin, {"/d/rec.bin.txt", "/d/rec.bin"}},
        {"/d/rec.TXT", ExportFormat::Text, {"/d/rec.TXT"}},
        {"/d/rec", ExportFormat::Text, {"/d/rec"}},
        {"/d.kiq/rec", ExportFormat::Text, {"/d.kiq/rec"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CKLVExportSession::FormatOfName(c.name), c.format) << c.name;
        EXPECT_EQ(CKLVExportSession::OutputFileNames(c.name), c.files) << c.name;
    }
    // A name of no pair's ending given to a pair's writer: its last
    // extension gives way to the pair's.
    EXPECT_EQ(CKAgilentBinFile::MakeHeaderFileName("/d/my.binary.file.dat"), "/d/my.binary.file.bin.txt");
    EXPECT_EQ(CKWARPFile::MakeDataFileName("/d/my.binary.file.dat"), "/d/my.binary.file.wdf");
    EXPECT_EQ(CKWARPFile::MakeHeaderFileName("/d/rec"), "/d/rec.whr");

    // A text input has no scale for the byte formats.
    FakeDataMgr data(100, 1e3, InputFileType::Text);
    SetName(dir.File("o.wdf"));
    EXPECT_EQ(Export(), "Exporting data to a WARP file from a text input file is not supported.");
    SetName(dir.File("o.bin"));
    EXPECT_EQ(Export(), "Exporting data to an Agilent bin file from a text input file is not supported.");
    EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST_F(ExportSessionTest, AnExportNeverWritesOverItsInput)
{
    auto makeFile = [&](const std::string& name) {
        lvtest::WriteWholeFile(dir.File(name), "input bytes of " + name);
        return dir.File(name);
    };
    struct Case {
        const char* what;
        InputFileType type;
        bool separate;
        std::vector<std::string> inputs; // created; the first is the data manager's single name
        std::string output;
    };
    fs::create_directory(dir.File("sub"));
    const Case cases[] = {
        {"a kiq pair named singly", InputFileType::KIQ, false, {"rec_I.kiq", "rec_Q.kiq"}, "rec.kiq"},
        {"a kiq pair named separately", InputFileType::KIQ, true, {"rec_I.kiq", "rec_Q.kiq"}, "rec_Q.kiq"},
        {"the Agilent header of a bin input", InputFileType::AgilentBin, false, {"rec.bin", "rec.bin.txt"},
         "rec.bin.txt"},
        {"the WARP data of a header name", InputFileType::WARP, false, {"w.whr", "w.wdf"}, "w.wdf"},
        {"the same tiq through another path", InputFileType::TIQ, false, {"a.tiq"}, "sub/../a.tiq"},
        {"a csv", InputFileType::Text, false, {"a.csv"}, "a.csv"},
    };
    for (const Case& c : cases) {
        FakeDataMgr data(100, 1e3, c.type);
        std::vector<std::string> contents;
        for (const std::string& in : c.inputs)
            contents.push_back(lvtest::ReadWholeFile(makeFile(in)));
        if (c.separate) {
            data.separate = true;
            data.iName = dir.File(c.inputs[0]);
            data.qName = dir.File(c.inputs[1]);
        } else {
            data.name = dir.File(c.inputs[0]);
        }
        SetName(dir.File(c.output));
        const std::string error = Export();
        EXPECT_EQ(error.rfind("The export file \"", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find("An export cannot write over its own input"), std::string::npos) << c.what;
        EXPECT_TRUE(data.Reads().empty()) << c.what << ": refused before the first read";
        for (std::size_t k = 0; k < c.inputs.size(); ++k)
            EXPECT_EQ(lvtest::ReadWholeFile(dir.File(c.inputs[k])), contents[k]) << c.what;
    }

    // A link to the input is the input; a file of the same name elsewhere is not.
    FakeDataMgr data(100, 1e3, InputFileType::TIQ);
    data.name = makeFile("b.tiq");
    data.info.sampleRate = 390625.0;
    fs::create_symlink(data.name, dir.File("link.tiq"));
    SetName(dir.File("link.tiq"));
    EXPECT_NE(Export().find("is the input file"), std::string::npos);
    EXPECT_EQ(lvtest::ReadWholeFile(data.name), "input bytes of b.tiq");
    SetName(dir.File("sub/b.tiq"));
    EXPECT_EQ(Export(), "(none)");
}

TEST_F(ExportSessionTest, ScaleFactorsKeepTheFullScaleOfEveryInput)
{
    // A full-scale Agilent recording (YScale y, integers -32767..32767) to
    // WARP: the bytes 1..255 with none clipped.
    {
        const float y = 3.0e-5f;
        FakeDataMgr data(65535, 1e6, InputFileType::AgilentBin);
        data.info.scaleFactor = y;
        data.signal = [y](int64_t k) { return CKComplex{static_cast<float>(k - 32767) * y, 0.0f}; };
        SetName(dir.File("ag.wdf"));
        ASSERT_EQ(Export(), "(none)");
        const std::string bytes = lvtest::ReadWholeFile(dir.File("ag.wdf"));
        ASSERT_EQ(bytes.size(), 65535u);
        EXPECT_EQ(static_cast<uint8_t>(bytes.front()), 1);
        EXPECT_EQ(static_cast<uint8_t>(bytes.back()), 255);
        EXPECT_EQ(static_cast<uint8_t>(bytes[32767]), 128);
        // Each byte step holds 258 of the input's integer steps: the bytes
        // rise evenly, none piled up at either end.
        int atEnds = 0;
        for (char b : bytes)
            atEnds += static_cast<uint8_t>(b) == 1 || static_cast<uint8_t>(b) == 255;
        EXPECT_LT(atEnds, 2 * 300);
        // And back: WARP's scale factor turned into Agilent's gives the input's YScale.
        CKWARPFile warp;
        warp.SetFileName(dir.File("ag.wdf").c_str());
        warp.ReadHeader();
        EXPECT_NEAR(warp.scaleFactor, y * 32767.0 / 0.254f, 1e-6 * warp.scaleFactor);
    }
    // A WARP byte 0 (the most negative value) exported to tiq saturates at
    // the int32 minimum instead of wrapping; byte 255 stays inside.
    {
        const float s = 2.0f;
        const double step = CKWARPFile::kByteStep;
        FakeDataMgr data(2, 390625.0, InputFileType::WARP);
        data.info.scaleFactor = s;
        data.signal = [&](int64_t k) {
            return CKComplex{static_cast<float>((k == 0 ? -128.0 : 127.0) * step * s), 0.0f};
        };
        SetName(dir.File("w.tiq"));
        SetBool(ExportParam::AllTime, true);
        ASSERT_EQ(Export(), "(none)");
        const std::string file = lvtest::ReadWholeFile(dir.File("w.tiq"));
        const std::size_t at = file.find("</DataFile>") + 11;
        int32_t pairs[4];
        ASSERT_EQ(file.size() - at, sizeof pairs);
        std::memcpy(pairs, file.data() + at, sizeof pairs);
        EXPECT_EQ(pairs[0], INT32_MIN);
        EXPECT_NEAR(pairs[2], 2147418112.0, 2147418112.0 * 1e-6);
    }
}

TEST_F(ExportSessionTest, AKiqPairExportsWithTheLargerOfItsTwoScaleFactors)
{
    // The Q file's scale is twice the I file's; Q runs to its own full scale.
    const float scfI = 1.0f / 32767.0f / 65536.0f;
    FakeDataMgr data(1000, 390625.0, InputFileType::KIQ);
    data.info.scaleFactor = scfI;
    data.qScaleFactor = 2.0 * scfI;
    data.name = dir.File("in.kiq");
    data.signal = [](int64_t k) {
        const float v = static_cast<float>(k) / 999.0f;
        return CKComplex{v * 0.5f, v * 2.0f};
    };
    for (const char* out : {"pair.kiq", "pair.tiq"}) {
        SetName(dir.File(out));
        ASSERT_EQ(Export(), "(none)") << out;
    }
    CKKIQFile q;
    ASSERT_EQ(q.ReadFromFile(dir.File("pair_Q.kiq").c_str()), KIQHeaderStatus::Complete);
    EXPECT_NEAR(q.scaleFactor, 2.0 * scfI, 1e-6 * scfI);
    EXPECT_NEAR(q.data[999], 2.0, 2.0 / 32767);
    EXPECT_NEAR(q.data[500], 1000.0 / 999.0, 2.0 / 32767);
    auto t = ReadTIQ(dir.File("pair.tiq"));
    EXPECT_NEAR(t->data[999].im, 2.0, 1e-6);
    EXPECT_NEAR(t->data[999].re, 0.5, 1e-6);
}

TEST_F(ExportSessionTest, AnExportInBlocksWritesWhatOneWriteOfAllItsPointsWould)
{
    // Four blocks (three of 100,000 and 1: those after the first take turns
    // in the buffers they are appended from) of values across and beyond the
    // full scale: every format's file equals its writer's file of all the
    // points at once.
    constexpr int n = 300001;
    const float scf = 1.0f / 32767.0f / 65536.0f;
    FakeDataMgr data(n, 390625.0, InputFileType::TIQ);
    data.info.scaleFactor = scf;
    data.info.centerFreq = 2.4e9;
    data.signal = [](int64_t k) {
        const uint32_t h = static_cast<uint32_t>(k) * 2654435761u;
        const float re = static_cast<float>(h >> 8) / 16777216.0f * 2.2f - 1.1f;
        const float im = static_cast<float>((h * 2246822519u) >> 8) / 16777216.0f * 2.2f - 1.1f;
        return CKComplex{re, im};
    };
    std::vector<CKComplex> all(n);
    std::vector<float> re(n), im(n);
    for (int k = 0; k < n; ++k) {
        all[k] = data.signal(k);
        re[k] = all[k].re;
        im[k] = all[k].im;
    }
    for (const char* out : {"b.kiq", "b.tiq", "b.mat", "b.wdf", "b.bin"}) {
        SetName(dir.File(out));
        ASSERT_EQ(Export(), "(none)") << out;
    }
    SetBool(ExportParam::AgilentFormat, true);
    SetName(dir.File("ag.mat"));
    ASSERT_EQ(Export(), "(none)");
    ASSERT_EQ(data.Reads().size(), 6u * 4);

    for (int c = 0; c < 2; ++c) {
        CKFileInfo info = data.info;
        info.isIFile = c == 0 ? 1 : 0;
        CKKIQFile kiq;
        const std::string name = dir.File(c == 0 ? "one_I.kiq" : "one_Q.kiq");
        kiq.CreateOutputFile(&info, name.c_str());
        kiq.AppendToOutputFile(n, c == 0 ? re.data() : im.data(), scf);
        kiq.CloseOutputFile();
        EXPECT_EQ(lvtest::ReadWholeFile(name), lvtest::ReadWholeFile(dir.File(c == 0 ? "b_I.kiq" : "b_Q.kiq")));
    }
    {
        CKTIQFile tiq;
        tiq.Set(n, all.data(), data.info.sampleRate, 0.0);
        tiq.scaling = scf;
        tiq.centerFreq = data.info.centerFreq;
        tiq.WriteToFile(dir.File("one.tiq").c_str());
        // The header is the first block's but for its count (its set-up
        // block keeps that block's duration); the samples are all the same.
        const auto samples = [](const std::string& file) { return file.substr(file.find("</DataFile>") + 11); };
        EXPECT_EQ(samples(lvtest::ReadWholeFile(dir.File("one.tiq"))), samples(lvtest::ReadWholeFile(dir.File("b.tiq"))));
        EXPECT_EQ(ReadTIQ(dir.File("b.tiq"))->numPoints, n);
    }
    for (bool agilent : {false, true}) {
        CKMATFile mat;
        mat.Set(n, all.data(), data.info.sampleRate, 0.0);
        mat.SetTotalNumPoints(n);
        const std::string name = dir.File("one.mat");
        if (agilent)
            mat.CreateAgilentFile(name.c_str());
        else
            mat.CreateFile(name.c_str());
        EXPECT_EQ(lvtest::ReadWholeFile(name), lvtest::ReadWholeFile(dir.File(agilent ? "ag.mat" : "b.mat")))
            << agilent;
    }
    CKCArrayTD block;
    block.Set(n, all.data(), data.info.sampleRate, 0.0);
    {
        // The scale factors of the kiq rows: WARP's 0.254 and Agilent's 2^16.
        CKWARPFile warp;
        warp.SetFileName(dir.File("one.wdf").c_str());
        warp.scaleFactor = static_cast<float>(static_cast<double>(scf) * 2147418112.0 / static_cast<double>(0.254f));
        warp.WriteData(&block);
        EXPECT_EQ(lvtest::ReadWholeFile(dir.File("one.wdf")), lvtest::ReadWholeFile(dir.File("b.wdf")));
    }
    {
        CKAgilentBinFile bin;
        bin.SetFileName(dir.File("one.bin").c_str());
        bin.yScale = static_cast<float>(static_cast<double>(scf) * 65536.0);
        bin.WriteData(&block);
        EXPECT_EQ(lvtest::ReadWholeFile(dir.File("one.bin")), lvtest::ReadWholeFile(dir.File("b.bin")));
    }
}

TEST_F(ExportSessionTest, AnExportStoppedAfterABlockStillWaitingForItsPartnerWritesIt)
{
    // tiq and MAT exports store two blocks before they write them: the second
    // block waits in its turn for the third. A stop right after the second
    // block still puts it in the file.
    constexpr int n = 300000, kept = 200000;
    FakeDataMgr data(n, 390625.0, InputFileType::TIQ);
    data.info.scaleFactor = 1.0f / 32767.0f / 65536.0f;
    data.signal = [](int64_t k) { return CKComplex{static_cast<float>(k % 977) / 977.0f, -1.0f}; };
    for (const char* out : {"stopped.mat", "stopped.tiq"}) {
        SCOPED_TRACE(out);
        SetName(dir.File(out));
        Start();
        int blocksWritten = 0;
        ASSERT_EQ(lvtest::Raised([&] {
                      while (blocksWritten < 2 && session.Execute())
                          blocksWritten += Status() == 0x03000003;
                  }).first,
                  "(none)");
        session.RequestStop();
        ASSERT_EQ(lvtest::Raised([&] { RunToIdle(); }).first, "(none)");
    }

    // The matrix of all the points, with those never read left at zero.
    std::vector<CKComplex> expected(n, CKComplex{0.0f, 0.0f});
    for (int k = 0; k < kept; ++k)
        expected[k] = data.signal(k);
    CKMATFile mat;
    mat.Set(n, expected.data(), data.info.sampleRate, 0.0);
    mat.SetTotalNumPoints(n);
    mat.CreateFile(dir.File("expected.mat").c_str());
    EXPECT_EQ(lvtest::ReadWholeFile(dir.File("stopped.mat")), lvtest::ReadWholeFile(dir.File("expected.mat")));
    // The tiq file ends with the points written.
    CKTIQFile tiq;
    tiq.Set(kept, expected.data(), data.info.sampleRate, 0.0);
    tiq.scaling = data.info.scaleFactor;
    ASSERT_EQ(lvtest::Raised([&] { tiq.WriteToFile(dir.File("expected.tiq").c_str()); }).first, "(none)");
    const auto samples = [](const std::string& file) { return file.substr(file.find("</DataFile>") + 11); };
    EXPECT_EQ(samples(lvtest::ReadWholeFile(dir.File("stopped.tiq"))),
              samples(lvtest::ReadWholeFile(dir.File("expected.tiq"))));
    EXPECT_EQ(ReadTIQ(dir.File("stopped.tiq"))->numPoints, kept);
}

TEST_F(ExportSessionTest, ANewInputARecallOrAPresetEndsTheExportAndSaysSo)
{
    const std::function<void()> interruptions[] = {
        [&] { session.ResetForNewFile(); },
        [&] { session.RecallSettings(); },
        [&] { session.Preset(); },
    };
    bool newInput = true;
    for (const auto& interrupt : interruptions) {
        FakeDataMgr data(250000, 1e6);
        UseBar();
        SetName(dir.File("cut.txt"));
        SetBool(ExportParam::AllTime, false);
        SetDouble(ExportParam::StopTime, 0.2);
        Start();
        while (Status() != 0x03000002)
            ASSERT_TRUE(session.Execute());
        ASSERT_EQ(session.HeldSamples(), 100000);
        interrupt();
        EXPECT_EQ(Status(), CKLVExportSession::kStatusIdle);
        EXPECT_EQ(PaneText(), CKLVExportSession::kStoppedCaption);
        EXPECT_EQ(Position(), 0);
        EXPECT_EQ(session.HeldSamples(), 0);
        EXPECT_FALSE(session.Execute());
        EXPECT_EQ(session.GetAllTime(), newInput) << "a new input switches all time back on";
        newInput = false;
    }

    // An idle session stays quiet.
    bar.SetPaneText(kSlot, "x");
    session.RecallSettings();
    EXPECT_EQ(PaneText(), "x");
}

TEST_F(ExportSessionTest, ANewInputOffersItsWholeSpanNotTheLastExports)
{
    // All of a 20 ms recording exported, then a 1 s one opened: the times
    // offered (what "All time" cleared would export) are the new one's.
    FakeDataMgr data(20000, 1e6);
    SetName(dir.File("short.txt"));
    ASSERT_EQ(Export(), "(none)");
    ASSERT_DOUBLE_EQ(session.GetStopTime(), 19999 / 1e6);
    data.info.numPoints = 1000000;
    session.ResetForNewFile();
    EXPECT_TRUE(session.GetAllTime());
    EXPECT_DOUBLE_EQ(session.GetStartTime(), 0.0);
    EXPECT_DOUBLE_EQ(session.GetStopTime(), 999999 / 1e6);
}

TEST_F(ExportSessionTest, AFinishedOrStoppedExportHoldsNoBlocksPastItsFilesEnd)
{
    // tiq and MAT files have their blocks reserved ahead of the writes; the
    // end of the export, whole or cut short, gives back what was not used.
    const auto allocated = [](const std::string& name) {
        struct stat st {};
        EXPECT_EQ(::stat(name.c_str(), &st), 0);
        return std::pair<int64_t, int64_t>{static_cast<int64_t>(st.st_blocks) * 512, st.st_size};
    };
    for (const std::string ending : {".tiq", ".mat"}) {
        for (bool whole : {true, false}) {
            FakeDataMgr data(450000, 390625.0);
            const std::string out = (whole ? "whole" : "stopped") + ending;
            SetName(dir.File(out));
            Start();
            if (whole) {
                ASSERT_EQ(lvtest::Raised([&] { RunToIdle(); }).first, "(none)");
            } else {
                while (data.Reads().size() < 4)
                    ASSERT_TRUE(session.Execute());
                session.RequestStop();
                ASSERT_EQ(lvtest::Raised([&] { RunToIdle(); }).first, "(none)");
            }
            const auto [blocks, size] = allocated(dir.File(out));
            EXPECT_GT(size, whole ? 8 * 450000 : 8 * 100000) << out << " " << whole;
            EXPECT_LE(blocks, (size + 4095) / 4096 * 4096 + 4096) << out << " " << whole;
        }
    }
}

TEST_F(ExportSessionTest, AReadThatReturnsNothingEndsTheExportWithAnError)
{
    FakeDataMgr data(250000, 1e6);
    data.maxPointsPerRead = 60000; // a short block is taken and the rest read on
    SetName(dir.File("short.txt"));
    ASSERT_EQ(Export(), "(none)");
    // Two blocks are asked ahead; each short block moves the blocks after it,
    // so a read ahead of the old place is dropped and the new place asked.
    EXPECT_EQ(data.Reads(), (std::vector<std::pair<int64_t, int32_t>>{{0, 100000},
                                                                      {60000, 100000},
                                                                      {160000, 90000},
                                                                      {120000, 100000},
                                                                      {220000, 30000},
                                                                      {180000, 70000},
                                                                      {240000, 10000}}));

    data.maxPointsPerRead = 0;
    EXPECT_EQ(Export(), "The input file returned no samples where the export expected them; the file may be shorter "
                        "than its header says.");
}

TEST_F(ExportSessionTest, AMatFileOfTooManyPointsIsRefusedOnTheFirstBlock)
{
    FakeDataMgr data(1073741824, 1e6);
    data.signal = [](int64_t) { return CKComplex{}; };
    SetName(dir.File("big.mat"));
    EXPECT_EQ(Export(), "The number of points is too large for a mat file.");
    EXPECT_FALSE(fs::exists(dir.File("big.mat")));
    EXPECT_EQ(data.Reads().size(), 1u);
}

// ---- the read-ahead: the next block is read while the current one is written ----

// Holds the stand-in's read of the block that starts at `at` until let go, and
// tells when that read has begun (it is then on record in Reads()). `open`
// lets it go from another thread after a pause, so that the test thread can
// meanwhile be the export thread that waits for it.
class ReadGate {
public:
    explicit ReadGate(int64_t at) : at_(at) {}
    std::function<void(const DataReadRequest&)> Hook()
    {
        return [this](const DataReadRequest& r) {
            if (r.skipPoints != at_)
                return;
            std::unique_lock<std::mutex> hold(m_);
            entered_ = true;
            cv_.notify_all();
            cv_.wait_for(hold, std::chrono::seconds(30), [&] { return open_; });
        };
    }
    bool WaitEntered()
    {
        std::unique_lock<std::mutex> hold(m_);
        return cv_.wait_for(hold, std::chrono::seconds(30), [&] { return entered_; });
    }
    // Opens the gate from a thread of its own a moment from now.
    void OpenSoon()
    {
        opener_ = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            std::lock_guard<std::mutex> hold(m_);
            open_ = true;
            cv_.notify_all();
        });
    }
    ~ReadGate()
    {
        if (opener_.joinable())
            opener_.join();
    }

private:
    int64_t at_;
    std::mutex m_;
    std::condition_variable cv_;
    bool entered_ = false, open_ = false;
    std::thread opener_;
};

// A signal whose every point differs from every other (the default repeats
// every 1000 points, so a block from the wrong place could pass for right).
CKComplex Ramp(int64_t k)
{
    const float v = static_cast<float>(k) / 262144.0f;
    return CKComplex{v, -v};
}

TEST_F(ExportSessionTest, TheNextBlockIsReadWhileTheFirstIsWrittenAndARestartTakesNoneOfIt)
{
    FakeDataMgr data(250000, 390625.0); // a tiq rate
    data.signal = Ramp;
    ReadGate gate(100000);
    data.beforeRead = gate.Hook();
    SetName(dir.File("out.tiq"));
    Start();
    while (Status() != CKLVExportSession::kStatusWrite)
        ASSERT_TRUE(session.Execute());
    ASSERT_TRUE(session.Execute()); // writes block 1 and starts reading block 2
    ASSERT_TRUE(gate.WaitEntered()) << "block 2 is read while block 1's step has returned";
    EXPECT_EQ(Status(), CKLVExportSession::kStatusAdvance);

    // A new span while block 2 is still being read: points 50,000 to 234,375.
    SetBool(ExportParam::AllTime, false);
    SetDouble(ExportParam::StartTime, 0.128);
    SetDouble(ExportParam::StopTime, 0.6);
    gate.OpenSoon();
    ASSERT_TRUE(session.Execute());
    EXPECT_EQ(Status(), CKLVExportSession::kStatusStart);
    ASSERT_TRUE(session.Execute()); // waits for the old read to end
    data.ClearReads();
    RunToIdle();
    EXPECT_EQ(data.Reads(), (std::vector<std::pair<int64_t, int32_t>>{{50000, 100000}, {150000, 84376}}))
        << "the old block 2 (from 100,000) is not taken for the new block 1, nor read again";
    auto back = ReadTIQ(dir.File("out.tiq"));
    ASSERT_EQ(back->numPoints, 184376);
    for (int64_t k : {int64_t{0}, int64_t{99999}, int64_t{100000}, int64_t{184375}})
        EXPECT_NEAR(back->data[k].re, Ramp(50000 + k).re, 1e-6) << "point " << k;
    EXPECT_EQ(session.HeldSamples(), 0) << "both blocks freed at the end";
}

TEST_F(ExportSessionTest, ANewInputARecallOrAPresetDuringAReadAheadStopsItAndFreesBothBlocks)
{
    const std::function<void()> interruptions[] = {
        [&] { session.ResetForNewFile(); },
        [&] { session.RecallSettings(); },
        [&] { session.Preset(); },
    };
    lvtest::WriteWholeFile(dir.File("cut.tiq"), "an earlier export");
    for (const auto& interrupt : interruptions) {
        FakeDataMgr data(250000, 390625.0);
        ReadGate gate(100000);
        data.beforeRead = gate.Hook();
        UseBar();
        SetName(dir.File("cut.tiq"));
        Start();
        while (Status() != CKLVExportSession::kStatusWrite)
            ASSERT_TRUE(session.Execute());
        ASSERT_TRUE(session.Execute());
        ASSERT_TRUE(gate.WaitEntered());
        gate.OpenSoon();
        interrupt(); // waits for the read under way
        EXPECT_EQ(Status(), CKLVExportSession::kStatusIdle);
        EXPECT_EQ(PaneText(), CKLVExportSession::kStoppedCaption);
        EXPECT_EQ(session.HeldSamples(), 0) << "the block read ahead is freed with the block written";
        EXPECT_FALSE(session.Execute());
        EXPECT_EQ(data.Reads().size(), 3u) << "blocks 2 and 3 were asked ahead, and nothing read after";
        EXPECT_EQ(lvtest::ReadWholeFile(dir.File("cut.tiq")), "an earlier export")
            << "an export ended before its last point replaces nothing";
        EXPECT_EQ(NamesIn(dir.path), std::vector<std::string>{"cut.tiq"}) << "and its new file is gone";
    }
}

TEST_F(ExportSessionTest, AFailedReadAheadEndsTheExportWithItsError)
{
    FakeDataMgr data(250000, 1e6);
    std::atomic<int> failures{0};
    data.beforeRead = [&](const DataReadRequest& r) {
        if (r.skipPoints == 100000 && failures++ == 0)
            throw new CKError("The disk went away.");
    };
    UseBar();
    SetName(dir.File("fail.txt"));
    EXPECT_EQ(Export(), "The disk went away.") << "the read ahead's error, not a read of its own in its place";
    EXPECT_EQ(data.Reads().size(), 3u) << "blocks 2 and 3 asked ahead, nothing after";
    EXPECT_EQ(Status(), CKLVExportSession::kStatusIdle);
    EXPECT_EQ(PaneText(), " ");

    // The error was the read's alone: the next export runs through.
    data.ClearReads();
    EXPECT_EQ(Export(), "(none)");
    EXPECT_EQ(data.Reads().size(), 3u);
    EXPECT_EQ(session.HeldSamples(), 0);
}

TEST_F(ExportSessionTest, AnAppendThatFailsBehindTheExportEndsItWithItsError)
{
    // Blocks after the first are appended behind the export, on threads of
    // their own: a data file becomes a full device once the first block has
    // made it, so the second and last block's append fails there, after every
    // step but the last has returned.
    // The error names the file the user chose, not the name the writer
    // behind the export wrote it by, and why.
    const struct {
        const char* output;
        const char* dataFile; // the one made full
        const char* error;    // its beginning
        uintmax_t fullSize;   // of the data file, 150,000 points written (0: a tiq file, read back)
    } cases[] = {
        {"full.tiq", "full.tiq", "Error writing to tiq file", 0},
        {"full.kiq", "full_I.kiq", "Error writing to kiq file", CKKIQFile::kHeaderSize + 2 * 150000u},
        {"full.bin", "full.bin", "Error appending data to Agilent bin data file", 4 * 150000u},
        {"full.wdf", "full.wdf", "Error writing data to WARP data file", 150000u},
        // The header (128), "SampleRate" and "NumSamples" (80 each: tag 8,
        // flags 16, dimensions 16, name 24, value 16) and "IQData" (tag 8,
        // flags 16, dimensions 16, name 16, two parts of 8 + 600,000).
        {"full.mat", "full.mat", "Error writing value to mat file", 128 + 2 * 80 + 8 + 48 + 2 * 600008u},
    };
    for (const auto& c : cases) {
        FakeDataMgr data(150000, 390625.0); // a tiq rate
        const std::string full = dir.File(c.dataFile);
        // The files named hold an earlier export; the data goes to a new file
        // beside each, and the disk is full once the first block is in: no
        // file may grow to the size of the whole export (a tiq file's data
        // alone is 4 bytes a point).
        const std::vector<std::string> named = CKLVExportSession::OutputFileNames(dir.File(c.output));
        for (const std::string& name : named)
            lvtest::WriteWholeFile(name, "earlier " + name);
        std::atomic<bool> once{true};
        std::optional<lvtest::FileSizeLimit> diskFull;
        data.beforeRead = [&](const DataReadRequest& r) {
            if (r.skipPoints == 100000 && once.exchange(false)) {
                diskFull.emplace((c.fullSize != 0 ? c.fullSize : 4 * 150000u) - 1);
                ASSERT_TRUE(diskFull->Set());
            }
        };
        UseBar();
        SetName(dir.File(c.output));
        const std::string error = Export();
        diskFull.reset();
        EXPECT_NE(error, "(none)") << c.output << ": a block that never reached its file is not an export done";
        EXPECT_EQ(error, std::string(c.error) + " \"" + full + "\": File too large.");
        EXPECT_EQ(Status(), CKLVExportSession::kStatusIdle);
        EXPECT_EQ(PaneText(), " ");
        EXPECT_EQ(session.HeldSamples(), 0) << c.output << ": an export that ends in an error keeps no block";
        for (const std::string& name : named)
            EXPECT_EQ(lvtest::ReadWholeFile(name), "earlier " + name) << "a failed export replaces nothing";
        for (const std::string& name : NamesIn(dir.path))
            EXPECT_NE(name.front(), '.') << name << ": the new files of a failed export go";

        // The error was that export's alone: the next one runs through.
        data.ClearReads();
        EXPECT_EQ(Export(), "(none)") << c.output;
        EXPECT_EQ(data.Reads().size(), 2u);
        if (c.fullSize == 0)
            EXPECT_EQ(ReadTIQ(full)->numPoints, 150000);
        else
            EXPECT_EQ(fs::file_size(full), c.fullSize) << c.output;
    }
}

// An export onto a disk that is full (a small tmpfs filled to its last
// block) fails naming the file the user chose, and why, and leaves nothing of
// its own there.
TEST_F(ExportSessionTest, AnExportOntoAFullDiskNamesTheChosenFileAndWhy)
{
    lvtest::FullDisk disk(dir.File("disk"), 256 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why();
    disk.Fill();
    const struct {
        const char* output;
        const char* file;  // the one named
        const char* error; // its beginning
    } cases[] = {
        {"e.tiq", "e.tiq", "Error writing to tiq file"},
        {"e.kiq", "e_I.kiq", "Error writing the header to kiq file"},
        {"e.bin", "e.bin.txt", "Error writing to Agilent bin header file"},
        {"e.wdf", "e.whr", "Error writing to WARP header file"},
        {"e.mat", "e.mat", "Error writing matrix data to mat file"},
        {"e.txt", "e.txt", "Error writing to tab text file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        FakeDataMgr data(150000, 390625.0);
        SetName(disk.File(c.output));
        EXPECT_EQ(Export(), std::string(c.error) + " \"" + disk.File(c.file) + "\": No space left on device.");
        EXPECT_EQ(NamesIn(disk.File("")), std::vector<std::string>{".filler"});
    }
}

TEST_F(ExportSessionTest, EveryFormatReplacesTheFilesItNamesWholeOrNotAtAll)
{
    // The files named hold an earlier export (read and written by their
    // owner's group too). An export whose input fails after two of its three
    // blocks were written leaves them as they were, and nothing beside them;
    // one that runs through replaces them, with their permissions, by what an
    // export to files of the same names in an empty folder writes. So too
    // where each has a second hard link, and is written in place: its
    // writers, which open it by name, write a file of their own until the
    // export has written its last point.
    const struct {
        const char* output;
        bool agilent;
    } cases[] = {
        {"r.kiq", false}, {"r.tiq", false}, {"r.mat", false}, {"r.mat", true},
        {"r.wdf", false}, {"r.bin", false}, {"r.txt", false}, {"r.txt", true},
    };
    const std::string kept = dir.File("kept"), fresh = dir.File("fresh");
    fs::create_directory(kept);
    fs::create_directory(fresh);
    const std::string links = dir.File("links");
    fs::create_directory(links);
    for (const bool inPlace : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.output) + (c.agilent ? " (Agilent)" : "") + (inPlace ? ", in place" : ""));
            FakeDataMgr data(250000, 390625.0);
            SetBool(ExportParam::AgilentFormat, c.agilent);
            const std::vector<std::string> named = CKLVExportSession::OutputFileNames(kept + "/" + c.output);
            std::vector<ino_t> inodes;
            for (const std::string& name : named) {
                lvtest::WriteWholeFile(name, "earlier " + name);
                fs::permissions(name, fs::perms(0640));
                const std::string link = links + "/" + fs::path(name).filename().string();
                fs::remove(link);
                if (inPlace)
                    fs::create_hard_link(name, link);
                struct stat st {};
                ASSERT_EQ(::stat(name.c_str(), &st), 0);
                inodes.push_back(st.st_ino);
            }
            std::atomic<bool> once{true};
            std::vector<std::string> midway;
            data.beforeRead = [&](const DataReadRequest& r) {
                if (r.skipPoints == 200000 && once.exchange(false)) {
                    for (const std::string& name : named)
                        midway.push_back(lvtest::ReadWholeFile(name));
                    throw new CKError("The disk went away.");
                }
            };
            SetName(kept + "/" + c.output);
            ASSERT_EQ(Export(), "The disk went away.");
            ASSERT_FALSE(once) << "the input failed after the first blocks were written";
            for (std::size_t k = 0; k < named.size(); ++k) {
                EXPECT_EQ(midway[k], "earlier " + named[k]) << "while the export runs";
                EXPECT_EQ(lvtest::ReadWholeFile(named[k]), "earlier " + named[k]) << "after it failed";
                EXPECT_EQ(PermissionsOf(named[k]), 0640u);
            }
            for (const std::string& name : NamesIn(kept))
                EXPECT_NE(name.front(), '.') << name << ": the new files of a failed export go";

            data.beforeRead = nullptr;
            ASSERT_EQ(Export(), "(none)");
            SetName(fresh + "/" + c.output);
            ASSERT_EQ(Export(), "(none)");
            for (std::size_t k = 0; k < named.size(); ++k) {
                const std::string& name = named[k];
                const std::string own = lvtest::ReadWholeFile(fresh + "/" + fs::path(name).filename().string());
                EXPECT_NE(own.rfind("earlier ", 0), 0u) << name;
                EXPECT_TRUE(lvtest::ReadWholeFile(name) == own) << name << " is replaced whole";
                EXPECT_EQ(PermissionsOf(name), 0640u) << name;
                struct stat st {};
                ASSERT_EQ(::stat(name.c_str(), &st), 0);
                EXPECT_EQ(st.st_ino == inodes[k], inPlace) << name << ": the same file where written in place";
                if (inPlace)
                    EXPECT_TRUE(lvtest::ReadWholeFile(links + "/" + fs::path(name).filename().string()) == own) << name;
            }
            for (const std::string& name : NamesIn(kept))
                EXPECT_NE(name.front(), '.') << name;
        }
    }

    // A symbolic link in the output's own name is not written through.
    const std::string elsewhere = dir.File("elsewhere.txt"), link = dir.File("link.txt");
    lvtest::WriteWholeFile(elsewhere, "not an export's");
    fs::create_symlink(elsewhere, link);
    FakeDataMgr data(1000, 390625.0);
    SetBool(ExportParam::AgilentFormat, false);
    SetName(link);
    EXPECT_EQ(Export(), "Error opening output file \"" + link +
                            "\": it is a symbolic link, and nothing is written through a link.");
    EXPECT_EQ(lvtest::ReadWholeFile(elsewhere), "not an export's");
    EXPECT_TRUE(fs::is_symlink(link));
}

// Files that took their places but whose folder could not be synced after
// are there: the error says so, and not that they were left.
TEST_F(ExportSessionTest, AnExportWhoseFilesAreInPlaceButNotSyncedSaysSo)
{
    const std::pair<const char*, const char*> cases[] = {{"s.kiq", "files"}, {"s.tiq", "file"}};
    for (const auto& [output, files] : cases) {
        SCOPED_TRACE(output);
        FakeDataMgr data(1000, 390625.0);
        SetBool(ExportParam::AgilentFormat, false);
        const std::vector<std::string> named = CKLVExportSession::OutputFileNames(dir.File(output));
        plat::FileReplacement::SetProbe([](plat::FileReplacement::Step step, const std::string&, int) {
            return step == plat::FileReplacement::Step::SyncFolder ? EIO : 0;
        });
        SetName(dir.File(output));
        const std::string error = Export();
        plat::FileReplacement::SetProbe(nullptr);
        const std::string both = named.size() > 1 ? named.front() + "\" and \"" + named.back() : named.front();
        EXPECT_EQ(error, "The output " + std::string(files) + " \"" + both + "\" " +
                             (named.size() > 1 ? "are" : "is") + " written, but may not survive a power cut: " +
                             std::strerror(EIO) + ".");
        for (const std::string& name : named)
            EXPECT_GT(fs::file_size(name), 0u) << name;
    }
}

TEST_F(ExportSessionTest, ASessionGoesWhileItsNextBlockIsBeingRead)
{
    FakeDataMgr data(250000, 390625.0);
    ReadGate gate(100000);
    data.beforeRead = gate.Hook();
    auto own = std::make_unique<CKLVExportSession>();
    own->SetFileName(dir.File("gone.tiq").c_str());
    own->SetStatus(CKLVExportSession::kStatusStart);
    while (own->GetStatus() != CKLVExportSession::kStatusWrite)
        ASSERT_TRUE(own->Execute());
    ASSERT_TRUE(own->Execute());
    ASSERT_TRUE(gate.WaitEntered());
    gate.OpenSoon();
    own.reset(); // waits for the reads under way, which the data manager answers
    EXPECT_EQ(data.Reads().size(), 3u);
}

// ---- the export thread ----

class ExportThreadTest : public lvtest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(thread.StartThread());
    }
    // Waits (bounded) until the session is idle again.
    bool WaitIdle()
    {
        for (int i = 0; i < 20000; ++i) {
            int status = 0;
            thread.GetParam(status, static_cast<int>(ExportParam::Status), 0);
            if (status == CKLVExportSession::kStatusIdle)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    lvtest::TempFolder dir;
    CKLVExportSessionThread thread;
};

TEST_F(ExportThreadTest, TakesTheStatusBarAndStartsWhereItStands)
{
    CKStatusBar bar;
    ASSERT_TRUE(bar.Create(nullptr));
    thread.SetParam(static_cast<void*>(&bar), static_cast<int>(ExportParam::StatusBar), 0);
    ASSERT_NE(thread.GetSession(), nullptr);
    EXPECT_EQ(thread.GetSession()->GetStatusBar(), &bar);
    // Without a data manager the export ends at its first request, and the
    // error is reported with its whole path.
    ASSERT_EQ(gDataMgrThread, nullptr);
    thread.SetParam(dir.File("t.txt").c_str(), static_cast<int>(ExportParam::FileName), 0);
    thread.PutMessage(MsgSessionStart);
    ASSERT_TRUE(WaitIdle());
    lvtest::SyncWith(thread);
    EXPECT_EQ(Reported(), std::vector<std::string>{CKThreadQueue::kNotServingText});
    ASSERT_EQ(prompter.Calls().size(), 1u);
    EXPECT_EQ(bar.GetPanes()->Text(CKStatusBar::TextPane(kSlot)), " ");
}

TEST_F(ExportThreadTest, StartRunsTheWholeExportAndPauseIsNoMessageOfIt)
{
    FakeDataMgr data(250000, 1e6);
    // The first read waits until the pause is queued behind the export.
    std::mutex m;
    std::condition_variable cv;
    bool go = false;
    data.beforeRead = [&](const DataReadRequest&) {
        std::unique_lock<std::mutex> hold(m);
        cv.wait_for(hold, std::chrono::seconds(30), [&] { return go; });
    };
    thread.SetParam(dir.File("t.txt").c_str(), static_cast<int>(ExportParam::FileName), 0);
    thread.PutMessage(MsgSessionStart);
    for (int i = 0; i < 20000 && data.Reads().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(data.Reads().empty());
    thread.PutMessage(MsgSessionPause);
    {
        std::lock_guard<std::mutex> hold(m);
        go = true;
    }
    cv.notify_all();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Reported(), std::vector<std::string>{"Unhandled message in thread queue."});
    EXPECT_EQ(data.Reads().size(), 3u) << "the export went on to its end";
}

TEST_F(ExportThreadTest, AnErrorIsReportedAndStopFinishesAfterTheBlockBeingWritten)
{
    FakeDataMgr data(100, 1e3, InputFileType::Text);
    thread.SetParam(dir.File("t.bin").c_str(), static_cast<int>(ExportParam::FileName), 0);
    thread.PutMessage(MsgSessionStart);
    ASSERT_TRUE(WaitIdle());
    lvtest::SyncWith(thread);
    ASSERT_EQ(prompter.Calls().size(), 1u);
    EXPECT_EQ(Reported(),
              std::vector<std::string>{"Exporting data to an Agilent bin file from a text input file is not supported."});

    // Stop finishes the export after the block being written; a new start
    // begins again from the first point.
    data.type = InputFileType::TIQ;
    data.info.numPoints = 250000;
    thread.SetParam(dir.File("t.txt").c_str(), static_cast<int>(ExportParam::FileName), 0);
    std::atomic<int> reads{0};
    data.beforeRead = [&](const DataReadRequest&) {
        if (++reads == 1)
            thread.PutMessage(MsgSessionStop);
    };
    thread.PutMessage(MsgSessionStart);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(data.Reads().size(), 1u) << "stopped after the first block";
    thread.PutMessage(MsgSessionStart);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(data.Reads().size(), 4u);
    EXPECT_EQ(data.Reads()[1].first, 0);
}

TEST_F(ExportThreadTest, ANewInputEndsARunningExport)
{
    FakeDataMgr data(250000, 1e6);
    CKStatusBar bar;
    ASSERT_TRUE(bar.Create(nullptr));
    thread.SetParam(static_cast<void*>(&bar), static_cast<int>(ExportParam::StatusBar), 0);
    thread.SetParam(dir.File("t.txt").c_str(), static_cast<int>(ExportParam::FileName), 0);
    thread.SetParam(false, static_cast<int>(ExportParam::AllTime), 0);
    data.beforeRead = [&](const DataReadRequest&) {
        if (data.Reads().size() == 2)
            thread.PutMessage(MsgResetForNewFile, 1, 0);
    };
    thread.PutMessage(MsgSessionStart);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(data.Reads().size(), 3u) << "blocks 2 and 3 were asked ahead, and nothing read after";
    bool allTime = false;
    thread.GetParam(allTime, static_cast<int>(ExportParam::AllTime), 0);
    EXPECT_TRUE(allTime);
    EXPECT_EQ(bar.GetPanes()->Text(CKStatusBar::TextPane(kSlot)), CKLVExportSession::kStoppedCaption);
    EXPECT_TRUE(Reported().empty());
}

} // namespace
