// The data manager through its real worker thread: every request travels as
// a get or set record, as the other engines send them. The recordings are
// the fixture script's (written from the published layouts), the expected
// values what it wrote.
#include "DataMgrRig.h"
#include "RecordingFixtures.h"

#include "common/ShellHarness.h"
#include "common/TempFolder.h"

#include "framework/CKAppState.h"
#include "framework/CKGetSetData.h"
#include "framework/CKSettingsMessage.h"
#include "framework/CKStatusBar.h"
#include "framework/CKWorkingFolder.h"
#include "recording/CKFileInfo.h"
#include "recording/CKWARPFile.h"
#include "recording/DataReadRequest.h"
#include "signal/CKFileMarker.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace {

using lvtest::DataMgrRig;
using lvtest::Fixture;
using lvtest::Raised;

// What the box says of a text or CSV recording opened without its layout.
const char* const kTextLayoutWhy = "A text or CSV recording needs its column layout, which is chosen in the Input "
                                   "dialog (File > Input File...).";

// A partial read by points, as every engine asks for one.
std::unique_ptr<DataReadRequest> Partial(int64_t skip, int32_t count)
{
    auto r = std::make_unique<DataReadRequest>();
    r->partialRead = 1;
    r->skipByPoints = 1;
    r->skipPoints = skip;
    r->readByPoints = 1;
    r->readPoints = count;
    return r;
}

void Read(DataReadRequest& request, DataMgrParam which = DataMgrParam::ReadData)
{
    CKUIThread::SetParam(&request, static_cast<int>(which));
}

// The value of a stored kiq integer: integer x SCF x 65536, with the SCF of
// the fixtures' headers ("SCF = 9.313510e-10").
float KIQValue(int stored)
{
    return static_cast<float>(stored) * static_cast<float>(static_cast<double>(9.313510e-10f) * 65536.0);
}

class DataMgrTest : public lvtest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        rig = std::make_unique<DataMgrRig>();
    }
    void TearDown() override
    {
        rig.reset();
        ShellTest::TearDown();
    }
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> out;
        for (const auto& c : prompter.Calls())
            if (c.kind == plat::ScriptedPrompter::Call::Box)
                out.push_back(c.box.caption + ": " + c.box.text);
        return out;
    }
    void Save(const std::string& file)
    {
        ASSERT_TRUE(CKSettingsMessage::Post(&rig->data, MsgSaveSettings, file));
        lvtest::SyncWith(rig->data);
    }
    void Recall(const std::string& file, int32_t id = MsgRecallSettings)
    {
        ASSERT_TRUE(CKSettingsMessage::Post(&rig->data, id, file));
        lvtest::SyncWith(rig->data);
    }

    std::unique_ptr<DataMgrRig> rig;
    lvtest::TempFolder dir;
};

// ---- file information, markers and blocks of every format ----

struct Sample {
    float re, im;
};

struct FormatCase {
    const char* what;
    std::function<void(DataMgrRig&)> select;
    uint8_t isComplex;
    int64_t numPoints;
    double sampleRate, centerFreq;
    std::vector<int64_t> markers;
    int64_t skip;
    int32_t count;
    std::vector<Sample> expected; // the samples read
    uint8_t endOfFile;
};

std::vector<FormatCase> FormatCases()
{
    const std::string dm = Fixture("dm/");
    const std::vector<int64_t> toneMarkers = {100, 50000, 1234567};
    const std::vector<Sample> tone10 = {{KIQValue(10), KIQValue(1000 - 30)},
                                        {KIQValue(11), KIQValue(1000 - 33)},
                                        {KIQValue(12), KIQValue(1000 - 36)}};
    const std::vector<Sample> toneEnd = {{KIQValue(1998), KIQValue(1000 - 3 * 1998)},
                                         {KIQValue(1999), KIQValue(1000 - 3 * 1999)}};
    const double tiqScale = 1.5258789062E-05f;
    const double yScale = 3.051757813E-005f;
    const double warpStep = static_cast<float>(CKWARPFile::kByteStep);
    const std::vector<std::string> csv500 = lvtest::ExpectedFact("csv_module.i500");
    return {
        {"a separately named kiq pair",
         [dm](DataMgrRig& r) { r.SelectPair(dm + "left/Tone 1 I.kiq", dm + "right/Tone 1 Q.kiq"); }, 1, 2000,
         3125000.0, 2.4e9, toneMarkers, 10, 3, tone10, 0},
        {"one kiq name standing for its pair", [dm](DataMgrRig& r) { r.SelectFile(dm + "tone.kiq"); }, 1, 2000,
         3125000.0, 2.4e9, toneMarkers, 1998, 1000, toneEnd, 1},
        {"the Q name of a pair", [dm](DataMgrRig& r) { r.SelectFile(dm + "tone_Q.kiq"); }, 1, 2000, 3125000.0,
         2.4e9, toneMarkers, 10, 3, tone10, 0},
        {"tiq", [](DataMgrRig& r) { r.SelectFile(Fixture("instrument.tiq")); }, 1, 4, 12.5e6, 2400.5e6, {}, 1, 2,
         {{static_cast<float>(2147483647 * tiqScale), static_cast<float>(-2147483648.0 * tiqScale)},
          {static_cast<float>(1000 * tiqScale), 0.0f}},
         0},
        {"Agilent bin by its header name", [](DataMgrRig& r) { r.SelectFile(Fixture("agilent.bin.txt")); }, 1, 4,
         1.0 / 6.666666667E-009, 1e9, {}, 2, 5,
         {{static_cast<float>(-32768 * yScale), static_cast<float>(1234 * yScale)},
          {static_cast<float>(-4321 * yScale), static_cast<float>(7 * yScale)}},
         1},
        {"WARP by its data name", [](DataMgrRig& r) { r.SelectFile(Fixture("warp_bytes.wdf")); }, 0, 3, 1e6, 0.0,
         {}, 0, 3,
         {{static_cast<float>(-128 * warpStep), 0.0f}, {0.0f, 0.0f}, {static_cast<float>(127 * warpStep), 0.0f}},
         1},
        {"WARP markers", [](DataMgrRig& r) { r.SelectFile(Fixture("warp_markers.whr")); }, 0, 4, 1e6, 0.0,
         {512, 1024, 16 * 512}, 0, 1, {{0.0f, 0.0f}}, 0},
        {"CSV in the layout \"Time I Q\"",
         [](DataMgrRig& r) {
             r.Set(DataMgrParam::TextSampleRate, 1.0);
             r.Set(DataMgrParam::TextDataFormat, 4);
             r.SelectFile(Fixture("csv_module.csv"));
         },
         1, 1000, 1000.0, 0.0, {}, 500, 1,
         {{csv500.empty() ? 0.0f : std::stof(csv500[0]), csv500.empty() ? 0.0f : std::stof(csv500[1])}}, 0},
    };
}

TEST_F(DataMgrTest, EveryFormatGivesItsFileInfoMarkersAndBlocks)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    for (const FormatCase& c : FormatCases()) {
        SCOPED_TRACE(c.what);
        c.select(*rig);
        std::unique_ptr<CKFileInfo> info = rig->FileInfo();
        ASSERT_TRUE(info);
        EXPECT_EQ(info->isComplex, c.isComplex);
        EXPECT_EQ(info->numPoints, c.numPoints);
        EXPECT_NEAR(info->sampleRate, c.sampleRate, c.sampleRate * 1e-9);
        EXPECT_DOUBLE_EQ(info->centerFreq, c.centerFreq);
        EXPECT_EQ(info->isIFile, 0) << "no reader sets the channel of a file being written";

        std::unique_ptr<CKFileMarkerList> markers = rig->Markers();
        ASSERT_TRUE(markers);
        ASSERT_EQ(markers->count, static_cast<int>(c.markers.size()));
        for (int i = 0; i < markers->count; ++i)
            EXPECT_EQ(markers->GetItem(i)->sampleIndex, c.markers[i]) << "marker " << i;

        auto request = Partial(c.skip, c.count);
        Read(*request);
        const CKCArrayTD& block = *request->data;
        ASSERT_EQ(block.numPoints, static_cast<int>(c.expected.size()));
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_FLOAT_EQ(block.data[i].re, c.expected[i].re) << "sample " << i;
            EXPECT_FLOAT_EQ(block.data[i].im, c.expected[i].im) << "sample " << i;
        }
        EXPECT_EQ(request->pointsInFile, c.numPoints);
        EXPECT_EQ(request->endOfFile, c.endOfFile);
        EXPECT_NEAR(request->sampleRate, c.sampleRate, c.sampleRate * 1e-9);
        EXPECT_DOUBLE_EQ(request->centerFreq, c.centerFreq);
        EXPECT_DOUBLE_EQ(block.freqOrigin, c.centerFreq) << "the block carries the request's origins";
        EXPECT_NEAR(block.startTime, static_cast<double>(c.skip) / c.sampleRate, 1e-12);
        EXPECT_EQ(rig->GetInt(DataMgrParam::TestReadFile), 0);
        EXPECT_TRUE(rig->GetBool(DataMgrParam::FileReadable));
    }
    EXPECT_TRUE(Reported().empty());
}

TEST_F(DataMgrTest, ABlockOfTheSameSizeReusesTheRequestsBuffer)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    rig->SelectFile(Fixture("dm/tone.kiq"));
    auto request = Partial(0, 500);
    Read(*request);
    const CKComplex* first = request->data->data;
    request->skipPoints = 500;
    Read(*request);
    EXPECT_EQ(request->data->data, first);
    EXPECT_FLOAT_EQ(request->data->data[0].re, KIQValue(500));
    EXPECT_DOUBLE_EQ(request->data->startTime, 500 / 3125000.0);
}

// Every binary reader reads into the request's own buffer: a block after a
// block of the same size lands where the first one did.
TEST_F(DataMgrTest, EveryBinaryFormatReadsIntoTheRequestsBuffer)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    for (const FormatCase& c : FormatCases()) {
        if (c.what[0] == 'C') // the text reader keeps its own samples
            continue;
        SCOPED_TRACE(c.what);
        c.select(*rig);
        auto request = Partial(0, static_cast<int32_t>(c.expected.size()));
        Read(*request);
        const CKComplex* first = request->data->data;
        request->skipPoints = c.skip;
        Read(*request);
        EXPECT_EQ(request->data->data, first);
        ASSERT_EQ(request->data->numPoints, static_cast<int>(c.expected.size()));
        EXPECT_FLOAT_EQ(request->data->data[0].re, c.expected[0].re);
        EXPECT_FLOAT_EQ(request->data->data[0].im, c.expected[0].im);
    }
}

// The kiq reader keeps the pair open between reads, yet every read sees the
// files as they are: one that grew (a recording still being written) or was
// replaced under the same name, and one changed in place once its name is
// selected again.
TEST_F(DataMgrTest, AKiqReadSeesTheFilesAsTheyAreNow)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const std::string iName = dir.File("rec_I.kiq"), qName = dir.File("rec_Q.kiq");
    std::filesystem::copy_file(Fixture("dm/tone_I.kiq"), iName);
    std::filesystem::copy_file(Fixture("dm/tone_Q.kiq"), qName);
    rig->SelectFile(dir.File("rec.kiq"));
    auto request = Partial(1990, 20);
    Read(*request);
    EXPECT_EQ(request->pointsInFile, 2000);
    EXPECT_EQ(request->data->numPoints, 10);

    // Both files grow by ten samples: I holds 2000..2009, Q -2000..-2009.
    auto append = [](const std::string& name, int sign) {
        std::ofstream out(name, std::ios::binary | std::ios::app);
        for (int16_t k = 2000; k < 2010; ++k) {
            const int16_t v = static_cast<int16_t>(sign * k);
            out.write(reinterpret_cast<const char*>(&v), 2);
        }
    };
    append(iName, 1);
    append(qName, -1);
    Read(*request);
    EXPECT_EQ(request->pointsInFile, 2010);
    ASSERT_EQ(request->data->numPoints, 20);
    EXPECT_FLOAT_EQ(request->data->data[10].re, KIQValue(2000));
    EXPECT_FLOAT_EQ(request->data->data[19].im, KIQValue(-2009));

    // The Q file replaced by a copy of the I file under the same name.
    const std::string copy = dir.File("copy.kiq");
    std::filesystem::copy_file(iName, copy);
    std::filesystem::rename(copy, qName);
    Read(*request);
    EXPECT_FLOAT_EQ(request->data->data[19].im, KIQValue(2009));

    // The last I sample rewritten in place (same size, perhaps the same
    // time stamp), then the name selected again.
    {
        std::fstream io(iName, std::ios::binary | std::ios::in | std::ios::out);
        io.seekp(-2, std::ios::end);
        const int16_t v = 77;
        io.write(reinterpret_cast<const char*>(&v), 2);
    }
    rig->SelectFile(dir.File("rec.kiq"));
    Read(*request);
    EXPECT_FLOAT_EQ(request->data->data[19].re, KIQValue(77));

    // A pair that can no longer be opened fails as before, naming the file
    // that is gone.
    std::filesystem::remove(qName);
    EXPECT_EQ(Raised([&] { Read(*request); }).first, lvtest::NotThere("Error opening input file.", qName));
}

TEST_F(DataMgrTest, AnInputTypeIsDecidedByTheNameInTheReadersOrder)
{
    const struct {
        const char* name;
        InputFileType type;
    } cases[] = {
        {"/d/x.bin.txt", InputFileType::AgilentBin}, {"/d/x.Kiq", InputFileType::KIQ},
        {"/d/x.kiq.txt", InputFileType::Text},        {"/d/x.wdf", InputFileType::WARP},
        {"/d/x.csv", InputFileType::Text},           {"/d/x.dat", InputFileType::Unknown},
    };
    for (const auto& c : cases) {
        rig->SelectFile(c.name);
        EXPECT_EQ(rig->GetInt(DataMgrParam::InputFileType), static_cast<int>(c.type)) << c.name;
    }
    rig->SelectPair("/d/x.tiq", "/d/y_Q.kiq");
    EXPECT_EQ(rig->GetInt(DataMgrParam::InputFileType), static_cast<int>(InputFileType::Unknown));
    EXPECT_EQ(Raised([&] { rig->FileInfo(); }).first, "Unsupported file type.");
}

// ---- kiq pairs ----

TEST_F(DataMgrTest, APairWhoseFilesDisagreeIsRefusedAndTheRequestKeepsWhatItHeld)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const std::string dm = Fixture("dm/");
    rig->SelectFile(dm + "tone.kiq");
    auto request = Partial(0, 5);
    Read(*request);
    const CKComplex* held = request->data->data;

    const struct {
        const char* base;
        const char* message;
    } cases[] = {
        {"long.kiq", "Number of points in the I and Q .kiq input files are not the same."},
        {"rate.kiq", "Sample rates in the I and Q .kiq input files are not the same."},
    };
    for (const auto& c : cases) {
        rig->SelectFile(dm + c.base);
        auto [message, stack] = Raised([&] { Read(*request); });
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(stack, "CKLVDataMgr::ReadFileData\nCKLVDataMgr::SetParam\nCKLVDataMgrThread::OnMsgSetParam\n"
                         "CKUIThread::SetParam\n");
        EXPECT_EQ(request->data->data, held);
        EXPECT_EQ(request->data->numPoints, 5);
        EXPECT_EQ(request->pointsInFile, 2000);
    }

    // A Q header without rate and span: nothing is read; the status says why.
    rig->SelectFile(dm + "norate.kiq");
    EXPECT_NO_THROW(Read(*request));
    EXPECT_EQ(request->data->data, held);
    EXPECT_EQ(request->pointsInFile, 2000);
    EXPECT_EQ(rig->GetInt(DataMgrParam::TestReadFile), static_cast<int>(KIQHeaderStatus::NoRateNoSpan));
    rig->SelectFile(dm + "nocenter.kiq");
    EXPECT_EQ(rig->GetInt(DataMgrParam::TestReadFile), static_cast<int>(KIQHeaderStatus::NoCenterFreq));
}

// ---- origins ----

TEST_F(DataMgrTest, UserOriginsReplaceTheFilesUntilANewNameIsSet)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const std::string tone = Fixture("dm/tone.kiq");
    rig->SelectFile(tone);
    CKDateTime fileOrigin;
    fileOrigin.Set(5, 3, 2011, 9, 4, 7.250125);
    CKDateTime user;
    user.Set(1, 2, 2020, 3, 4, 5.5);

    auto expectOrigins = [&](const CKDateTime& time, double freq) {
        std::unique_ptr<CKFileInfo> info = rig->FileInfo();
        EXPECT_TRUE(CKDateTime::IsEqual(info->timeOrigin, time, 1e-9)) << info->timeOrigin.Format();
        EXPECT_DOUBLE_EQ(info->centerFreq, freq);
        auto request = Partial(0, 4);
        Read(*request);
        EXPECT_TRUE(CKDateTime::IsEqual(request->timeOrigin, time, 1e-9)) << request->timeOrigin.Format();
        EXPECT_TRUE(CKDateTime::IsEqual(request->data->timeOrigin, time, 1e-9));
        EXPECT_DOUBLE_EQ(request->centerFreq, freq);
        EXPECT_DOUBLE_EQ(request->data->freqOrigin, freq);
    };
    expectOrigins(fileOrigin, 2.4e9);

    rig->data.SetParam(static_cast<void*>(&user), static_cast<int>(DataMgrParam::UserTimeOrigin), 0);
    rig->Set(DataMgrParam::UserFreqOrigin, 1.5e6);
    rig->Set(DataMgrParam::UseFileTimeOrigin, false);
    rig->Set(DataMgrParam::UseFileFreqOrigin, false);
    expectOrigins(user, 1.5e6);

    // A new name (even the same one) switches back to the file's origins.
    rig->SelectFile(tone);
    EXPECT_TRUE(rig->GetBool(DataMgrParam::UseFileTimeOrigin));
    EXPECT_TRUE(rig->GetBool(DataMgrParam::UseFileFreqOrigin));
    expectOrigins(fileOrigin, 2.4e9);
    EXPECT_DOUBLE_EQ(rig->GetDouble(DataMgrParam::UserFreqOrigin), 1.5e6) << "the user's values stay";
}

TEST_F(DataMgrTest, TheUserTimeOriginComesBackAsTheRequestersOwnCopy)
{
    CKDateTime first;
    first.Set(1, 2, 2020, 3, 4, 5.5);
    rig->data.SetParam(static_cast<void*>(&first), static_cast<int>(DataMgrParam::UserTimeOrigin), 0);
    void* got = nullptr;
    rig->data.GetParam(got, static_cast<int>(DataMgrParam::UserTimeOrigin), 0);
    std::unique_ptr<CKDateTime> copy(static_cast<CKDateTime*>(got));
    ASSERT_TRUE(copy);
    CKDateTime second;
    second.Set(9, 9, 2021, 1, 1, 1.0);
    rig->data.SetParam(static_cast<void*>(&second), static_cast<int>(DataMgrParam::UserTimeOrigin), 0);
    EXPECT_TRUE(CKDateTime::IsEqual(*copy, first, 0.0)) << "a later set does not reach the copy";
    EXPECT_EQ(Raised([&] {
                  rig->data.SetParam(static_cast<void*>(nullptr), static_cast<int>(DataMgrParam::UserTimeOrigin), 0);
              }).first,
              "Null pointer to user time origin.");
}

// ---- the broadcast ----

TEST_F(DataMgrTest, ANewRecordingIsBroadcastOnceInOrderWithTheKeepFlag)
{
    const std::vector<std::string> order = {"Playback", "SearchSession", "SpgmMgr",
                                            "PlotMgr",  "ViewSpgmMgr",   "Export"};
    auto with = [&](int keep) {
        std::vector<std::string> out;
        for (const std::string& to : order)
            out.push_back(to + ":" + std::to_string(keep));
        return out;
    };
    rig->SelectFile("/d/a.tiq");
    EXPECT_EQ(rig->Broadcasts(), with(0));
    rig->Set(DataMgrParam::KeepSettingOnNewFile, true);
    rig->SelectFile("/d/a.tiq");
    EXPECT_EQ(rig->Broadcasts(), with(1)) << "the same name again is a new recording too";
    rig->Set(DataMgrParam::KeepSettingOnNewFile, false);

    // A pair: the I name alone says nothing, the Q name completes it.
    rig->Set(DataMgrParam::UseSeparateIQFiles, true);
    rig->Set(DataMgrParam::InputIFile, std::string("/d/a_I.kiq"));
    EXPECT_TRUE(rig->Broadcasts().empty());
    rig->Set(DataMgrParam::InputQFile, std::string("/d/a_Q.kiq"));
    EXPECT_EQ(rig->Broadcasts(), with(0));

    // The receivers got it as the message with parameter 2 = 0.
    rig->SyncReceivers();
    const lvtest::Served reset{MsgResetForNewFile, 0, 0, ""};
    std::vector<lvtest::Served> seen = rig->exporter.Take();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2], reset);
    EXPECT_EQ(seen[1].param1, 1);
}

// ---- names for other subsystems ----

TEST_F(DataMgrTest, TheBaseNameLosesFolderExtensionChannelLetterAndBlank)
{
    struct Case {
        bool separate;
        std::string i, q, single, base;
    };
    const Case cases[] = {
        {true, "/x/Tone 1 I.kiq", "/y/Tone 1 Q.kiq", "", "Tone 1"},
        {true, "", "/y/sig q.kiq", "", "sig"},
        {false, "", "", "/x/burst_Q.kiq", "burst_"},
        {false, "", "", "/x/capture.tiq", "capture"},
        {false, "", "", "/x/AB.kiq", "AB"},
        {false, "", "", "/x/XQI.kiq", "X"},
        {false, "", "", "/x/run.v2/rec i.wdf", "rec"},
        {false, "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.i + c.q + c.single);
        rig->Set(DataMgrParam::UseSeparateIQFiles, c.separate);
        rig->Set(DataMgrParam::InputIFile, c.i);
        rig->Set(DataMgrParam::InputQFile, c.q);
        rig->Set(DataMgrParam::InputFile, c.single);
        EXPECT_EQ(rig->GetText(DataMgrParam::BaseFileName), c.base);
    }
}

TEST_F(DataMgrTest, WorkingFilesLiveInTheInstancesOwnFolder)
{
    const std::string folder = CKWorkingFolder::Get();
    EXPECT_EQ(CKLVDataMgr::MakeCarrierSearchTempFileName(), folder + "/Carrier Search Results.bincarsrch");
    EXPECT_EQ(CKLVDataMgr::MakePruningTempFileName(), folder + "/Carrier Pruning Results.bincarsrch");
    const std::string programFolder = rig->GetText(DataMgrParam::ProgramFolder);
    EXPECT_EQ(programFolder, CKAppState::GetProgramFolder() + "/");
    EXPECT_NE(folder.rfind(programFolder, 0), 0u) << "never beside the program";
}

// ---- request errors ----

TEST_F(DataMgrTest, RequestsThatCannotBeServedRaiseInTheRequester)
{
    auto message = [](const std::function<void()>& call) { return Raised(call).first; };
    const int unknown = 99;
    EXPECT_EQ(message([&] { rig->data.SetParam(true, unknown, 0); }), "Unknown parameter type.");
    EXPECT_EQ(message([&] { rig->GetBool(static_cast<DataMgrParam>(unknown)); }), "Unknown parameter type.");
    EXPECT_EQ(message([&] { rig->Set(DataMgrParam::FileInfo, 1); }), "Unknown parameter type.") << "get only";
    EXPECT_EQ(message([&] { rig->GetBool(DataMgrParam::StatusBar); }), "Unknown parameter type.") << "set only";
    EXPECT_EQ(message([&] { rig->Set(DataMgrParam::UseSeparateIQFiles, 1.0); }), "Unknown parameter type.")
        << "a value of the wrong kind";

    // No input yet.
    EXPECT_EQ(message([&] { rig->Markers(); }), "No input file selected.");
    auto request = Partial(0, 10);
    auto [readMessage, readStack] = Raised([&] { Read(*request); });
    EXPECT_EQ(readMessage, "No input file selected.");
    EXPECT_EQ(readStack,
              "CKLVDataMgr::ReadFileData\nCKLVDataMgr::SetParam\nCKLVDataMgrThread::OnMsgSetParam\nCKUIThread::SetParam\n");
    EXPECT_EQ(message([&] { Read(*request, DataMgrParam::ReadWaveformData); }), "No waveform input file selected.");
    EXPECT_EQ(message([&] { rig->GetBool(DataMgrParam::WaveformFileInfo); }), "No input file selected.");
    // File information without an input: a warning, and the typed get fails.
    EXPECT_EQ(message([&] { rig->FileInfo(); }), "Returned data type was not the expected type of pointer.");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"CKLVDataMgr: Please load an input file. Then try again."});

    rig->SelectFile("/d/notes.dat");
    EXPECT_EQ(message([&] { Read(*request); }), lvtest::NotThere("Error opening input file.", "/d/notes.dat"));
    EXPECT_FALSE(rig->GetBool(DataMgrParam::FileReadable));
    EXPECT_EQ(message([&] { rig->Set(DataMgrParam::TextSampleRate, 0.0); }),
              "Sample rate being set to an invalid value.");
    EXPECT_EQ(message([&] { rig->Set(DataMgrParam::TextDataFormat, 5); }),
              "Invalid data format for a txt or csv file.");
    EXPECT_EQ(Raised([] { CKLVDataMgr(nullptr).SetFileName(nullptr, false); }).first,
              "Attempt to set file name to a Null string.");
}

// ---- the status bar ----

// The first pane names the input whose file information was last read
// (by the playback session's reset, as after Playback:File, or by the trial
// read of the Input dialog's Apply); a name that cannot be read never shows
// there, so the pane keeps the input still in use.
TEST_F(DataMgrTest, TheFirstPaneShowsTheInputInUseNotOneThatFailedToRead)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const std::string dm = Fixture("dm/");
    const std::string tiq = Fixture("instrument.tiq");
    const std::string warp = Fixture("warp_bytes.wdf");
    const std::string pairI = dm + "left/Tone 1 I.kiq";
    CKStatusBar bar;
    bar.Create(nullptr);
    auto pane = [&bar] { return bar.GetPanes()->Text(0); };

    // Read before there is a bar: shown as soon as the bar is handed over.
    rig->SelectFile(tiq);
    ASSERT_TRUE(rig->FileInfo());
    rig->data.SetParam(static_cast<void*>(&bar), static_cast<int>(DataMgrParam::StatusBar), 0);
    EXPECT_EQ(pane(), tiq);

    enum class ReadBy { FileInfo, TrialRead };
    struct Step {
        const char* what;
        std::function<void(DataMgrRig&)> select;
        ReadBy readBy;
        bool readable;
        std::string shown; // the pane after the set and after the read
    };
    const std::string missing = dir.File("gone.tiq");
    const std::vector<Step> steps = {
        {"a missing file, read by the reset", [&](DataMgrRig& r) { r.SelectFile(missing); }, ReadBy::FileInfo, false,
         tiq},
        {"a readable file, tried by Apply", [&](DataMgrRig& r) { r.SelectFile(warp); }, ReadBy::TrialRead, true, warp},
        {"an unsupported name, tried by Apply", [](DataMgrRig& r) { r.SelectFile("/d/notes.dat"); },
         ReadBy::TrialRead, false, warp},
        {"a missing file, tried by Apply", [&](DataMgrRig& r) { r.SelectFile(missing); }, ReadBy::TrialRead, false,
         warp},
        {"a pair, named by its I file", [&](DataMgrRig& r) { r.SelectPair(pairI, dm + "right/Tone 1 Q.kiq"); },
         ReadBy::FileInfo, true, pairI},
        {"a pair whose files are missing",
         [&](DataMgrRig& r) { r.SelectPair(dir.File("x I.kiq"), dir.File("x Q.kiq")); }, ReadBy::FileInfo, false,
         pairI},
        {"the single file again", [&](DataMgrRig& r) { r.SelectFile(tiq); }, ReadBy::FileInfo, true, tiq},
    };
    std::string shownBefore = pane();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.select(*rig);
        EXPECT_EQ(pane(), shownBefore) << "not shown before it is read";
        const std::string raised = Raised([&] {
                                       if (step.readBy == ReadBy::FileInfo)
                                           rig->FileInfo();
                                       else
                                           rig->GetInt(DataMgrParam::TestReadFile);
                                   }).first;
        EXPECT_EQ(raised == "(none)", step.readable) << raised;
        EXPECT_EQ(pane(), step.shown);
        shownBefore = step.shown;
    }
}

// A recording named on the command line is only stored at start; the first
// pane names it once the bar is handed over and it reads, before any request
// of an engine. One that cannot be read is not named, and says nothing.
TEST_F(DataMgrTest, TheCommandLinesRecordingIsNamedAsSoonAsTheBarArrives)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const struct {
        const char* what;
        std::string commandLine;
        std::string shown;
    } cases[] = {
        {"a kiq name standing for its pair", Fixture("dm/tone.kiq"), Fixture("dm/tone.kiq")},
        {"a tiq file", Fixture("instrument.tiq"), Fixture("instrument.tiq")},
        {"a missing file", dir.File("gone.tiq"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rig.reset();
        rig = std::make_unique<DataMgrRig>(c.commandLine.c_str());
        CKStatusBar bar;
        bar.Create(nullptr);
        rig->data.SetParam(static_cast<void*>(&bar), static_cast<int>(DataMgrParam::StatusBar), 0);
        EXPECT_EQ(bar.GetPanes()->Text(0), c.shown);
        EXPECT_TRUE(rig->Broadcasts().empty()) << "only named: the engines are not reset";
        EXPECT_TRUE(Boxes().empty());
        rig.reset();
    }
    rig = std::make_unique<DataMgrRig>();
}

// Opening (the Input dialog's Apply, the remote Playback:File) tries the
// input first: a readable one replaces the input in use whole, with one
// broadcast, and is named in the first pane; one that cannot be read changes
// nothing at all and says why.
TEST_F(DataMgrTest, OpeningTakesAReadableInputWholeAndLeavesTheInputInUseOtherwise)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const std::string dm = Fixture("dm/");
    const std::string tiq = Fixture("instrument.tiq");
    const std::string pairI = dm + "left/Tone 1 I.kiq", pairQ = dm + "right/Tone 1 Q.kiq";
    CKStatusBar bar;
    bar.Create(nullptr);
    rig->data.SetParam(static_cast<void*>(&bar), static_cast<int>(DataMgrParam::StatusBar), 0);
    auto pane = [&bar] { return bar.GetPanes()->Text(0); };
    const std::vector<std::string> broadcast = {"Playback:1", "SearchSession:1", "SpgmMgr:1",
                                                "PlotMgr:1",  "ViewSpgmMgr:1",   "Export:1"};
    rig->Set(DataMgrParam::KeepSettingOnNewFile, true);
    auto openFile = [&](const std::string& name) { return Raised([&] { rig->Open(name); }); };
    auto openPair = [&](const std::string& i, const std::string& q) { return Raised([&] { rig->OpenPair(i, q); }); };
    auto points = [&] {
        std::unique_ptr<CKFileInfo> info = rig->FileInfo();
        return info ? info->numPoints : -1;
    };

    // A single name, then a separate pair: each taken whole.
    EXPECT_EQ(openFile(tiq).first, "(none)");
    EXPECT_EQ(rig->Broadcasts(), broadcast);
    EXPECT_EQ(pane(), tiq);
    EXPECT_EQ(rig->GetText(DataMgrParam::InputFile), tiq);
    EXPECT_EQ(points(), 4);
    EXPECT_EQ(openPair(pairI, pairQ).first, "(none)");
    EXPECT_EQ(rig->Broadcasts(), broadcast) << "the pair is one new input";
    EXPECT_TRUE(rig->GetBool(DataMgrParam::UseSeparateIQFiles));
    EXPECT_EQ(rig->GetText(DataMgrParam::InputIFile), pairI);
    EXPECT_EQ(rig->GetText(DataMgrParam::InputQFile), pairQ);
    EXPECT_EQ(pane(), pairI) << "a pair is named by its I file";
    EXPECT_EQ(points(), 2000);

    // What cannot be read: the pair stays the input, named and readable.
    const std::string garbage = dir.File("x_I.kiq");
    {
        std::ofstream out(garbage, std::ios::binary);
        for (int k = 0; k < 20000; ++k)
            out.put(static_cast<char>((k * 7919 + 13) & 0xff));
    }
    std::filesystem::copy_file(garbage, dir.File("x_Q.kiq"));
    const std::string notes = dir.File("notes.dat"), folder = dir.File("folder");
    lvtest::WriteWholeFile(notes, "1 2\n");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string endings =
        ": its name ends in none of the endings of the formats read (.kiq, .tiq, .whr, .wdf, .bin.txt, .bin, .txt, .csv)";
    // Every refusal names the file the user gave: in the reader's own words
    // where they do, else on a line of its own.
    const struct {
        const char* what;
        std::function<std::pair<std::string, std::string>()> open;
        std::string why; // after "Input file cannot be loaded.\n"; empty: any
        std::vector<std::string> named;
    } refusals[] = {
        {"a missing file", [&] { return openFile(dir.File("gone.tiq")); },
         lvtest::NotThere("Error opening input file.", dir.File("gone.tiq")), {dir.File("gone.tiq")}},
        {"an unsupported name", [&] { return openFile(notes); }, "Unsupported file type.\n" + notes + endings,
         {notes}},
        {"a missing file of no format", [&] { return openFile(dir.File("gone.dat")); },
         lvtest::NotThere("Error opening input file.", dir.File("gone.dat")), {dir.File("gone.dat")}},
        {"a device", [&] { return openFile("/dev/zero"); },
         "Error opening input file.\n/dev/zero: it is a device, not a regular file", {"/dev/zero"}},
        {"a folder", [&] { return openFile(folder); },
         "Error opening input file.\n" + folder + ": it is a folder, not a file", {folder}},
        {"no name", [&] { return openFile(""); }, "No input file selected.", {}},
        {"random bytes as a kiq pair", [&] { return openFile(garbage); }, "", {garbage}},
        {"random bytes as a separate pair", [&] { return openPair(garbage, dir.File("x_Q.kiq")); }, "",
         {garbage, dir.File("x_Q.kiq")}},
        {"a kiq header without rate and span", [&] { return openFile(dm + "norate.kiq"); },
         "Both input file sample rate and span parameters may be missing or corrupt.\nFile: " + dm + "norate.kiq",
         {dm + "norate.kiq"}},
        {"a pair with a missing Q file", [&] { return openPair(pairI, dir.File("none Q.kiq")); },
         lvtest::NotThere("Error opening input file.", dir.File("none Q.kiq")), {dir.File("none Q.kiq")}},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        const auto [message, stack] = r.open();
        const std::string first = "Input file cannot be loaded.\n";
        EXPECT_EQ(message.substr(0, first.size()), first) << message;
        EXPECT_GT(message.size(), first.size());
        if (!r.why.empty()) {
            EXPECT_EQ(message.substr(std::min(message.size(), first.size())), r.why);
        }
        for (const std::string& file : r.named)
            EXPECT_NE(message.find(file), std::string::npos) << message;
        EXPECT_NE(stack.find("CKLVDataMgr::OpenInput\n"), std::string::npos) << stack;
        EXPECT_TRUE(rig->Broadcasts().empty());
        EXPECT_TRUE(rig->GetBool(DataMgrParam::UseSeparateIQFiles));
        EXPECT_EQ(rig->GetText(DataMgrParam::InputIFile), pairI);
        EXPECT_EQ(rig->GetText(DataMgrParam::InputQFile), pairQ);
        EXPECT_EQ(pane(), pairI);
        EXPECT_EQ(points(), 2000);
        auto request = Partial(1998, 2);
        EXPECT_EQ(Raised([&] { Read(*request); }).first, "(none)");
        EXPECT_EQ(request->data->numPoints, 2);
    }
    EXPECT_TRUE(Boxes().empty()) << "the requester says it, once";
}

// ---- the recording named on the command line ----

// What the start-up sends the data manager once the startup settings are
// recalled, and waits for as the main window's commands do.
void OpenStartupInput(DataMgrRig& rig)
{
    ASSERT_TRUE(rig.data.PutMessage(MsgOpenStartupInput));
    lvtest::SyncWith(rig.data);
}

const std::vector<std::string>& ResetsFor(bool keep)
{
    static const std::vector<std::string> keeping = {"Playback:1", "SearchSession:1", "SpgmMgr:1",
                                                     "PlotMgr:1",  "ViewSpgmMgr:1",   "Export:1"};
    static const std::vector<std::string> fresh = {"Playback:0", "SearchSession:0", "SpgmMgr:0",
                                                   "PlotMgr:0",  "ViewSpgmMgr:0",   "Export:0"};
    return keep ? keeping : fresh;
}

// It waits beside the input, not as the input, until the start-up asks for
// it; then it is opened as the Input dialog opens a file: one broadcast with
// the keep flag in force, the dialog's warning for a header that lacks
// values, and only once. The first pane names it from the moment the bar
// arrives.
TEST_F(DataMgrTest, TheCommandLinesRecordingIsOpenedWhenTheStartUpAsksForIt)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const struct {
        const char* what;
        std::string name;
        bool keep;
        int64_t points;
        std::vector<std::string> boxes;
    } cases[] = {
        {"a kiq name standing for its pair", Fixture("dm/tone.kiq"), false, 2000, {}},
        {"a tiq file, settings kept", Fixture("instrument.tiq"), true, 4, {}},
        {"a kiq header without its centre frequency",
         Fixture("dm/nocenter.kiq"),
         false,
         100,
         {"CKLVDataMgr: One or more input file header parameters may be missing or corrupt. \nThe default "
          "values will be used"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rig.reset();
        const std::size_t seen = Boxes().size();
        auto boxes = [&] {
            const std::vector<std::string> all = Boxes();
            return std::vector<std::string>(all.begin() + static_cast<long>(seen), all.end());
        };
        rig = std::make_unique<DataMgrRig>(c.name.c_str());
        CKStatusBar bar;
        bar.Create(nullptr);
        rig->data.SetParam(static_cast<void*>(&bar), static_cast<int>(DataMgrParam::StatusBar), 0);
        EXPECT_EQ(bar.GetPanes()->Text(0), c.name) << "named at once";
        EXPECT_TRUE(rig->Mgr().HasStartupInput());
        EXPECT_EQ(rig->Mgr().GetStartupInput(), c.name);
        EXPECT_FALSE(rig->Mgr().IsFileSelected()) << "not the input before it is opened";
        EXPECT_EQ(rig->GetText(DataMgrParam::InputFile), "");
        rig->Set(DataMgrParam::KeepSettingOnNewFile, c.keep);

        OpenStartupInput(*rig);
        EXPECT_FALSE(rig->Mgr().HasStartupInput());
        EXPECT_TRUE(rig->Mgr().IsFileSelected());
        EXPECT_EQ(rig->GetText(DataMgrParam::InputFile), c.name);
        EXPECT_EQ(rig->Broadcasts(), ResetsFor(c.keep));
        std::unique_ptr<CKFileInfo> info = rig->FileInfo();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->numPoints, c.points);
        EXPECT_EQ(bar.GetPanes()->Text(0), c.name);
        EXPECT_EQ(boxes(), c.boxes);

        // Asked again (a second start-up message): nothing more happens.
        OpenStartupInput(*rig);
        EXPECT_TRUE(rig->Broadcasts().empty());
        EXPECT_EQ(boxes(), c.boxes);
        rig.reset();
    }
    rig = std::make_unique<DataMgrRig>();
    // Without a command line nothing waits, and asking does nothing.
    EXPECT_FALSE(rig->Mgr().HasStartupInput());
    OpenStartupInput(*rig);
    EXPECT_FALSE(rig->Mgr().IsFileSelected());
    EXPECT_TRUE(rig->Broadcasts().empty());
}

// The start-up asks from the GUI thread, which never waits for room in a
// queue: behind a full queue the request still goes in, at once.
TEST_F(DataMgrTest, TheStartUpsRequestGoesInBehindAFullQueueWithoutWaiting)
{
    CKLVDataMgrThread idle("/d/rec.tiq"); // never started: nothing is taken out
    idle.Initialize();
    for (int k = 0; k < CKThreadQueue::kCapacity; ++k)
        ASSERT_TRUE(idle.PutMessage(MsgSessionContinue));
    // A put that waited for room would give up after this and be refused.
    CKRequestTimeLimit limit(50);
    EXPECT_TRUE(CKLVDataMgrThread::PostOpenStartupInput(&idle));
    EXPECT_TRUE(idle.AnyMessageIf([](const CKQueueMessage& m) { return m.id == MsgOpenStartupInput; }));
}

// A startup settings file that names another input is recalled first: its
// input is set (and told), then the command line's replaces it with a
// broadcast of its own, and the file's other data manager settings stay.
// The first pane names the command line's recording throughout.
TEST_F(DataMgrTest, TheCommandLineWinsOverTheStartupFilesInputAndItsOtherSettingsStay)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const std::string tone = Fixture("dm/tone.kiq");
    const std::string tiq = Fixture("instrument.tiq");
    const std::string waveform = Fixture("dm/tone_I.kiq");
    // The startup file, saved with the tiq file open.
    rig->SelectFile(tiq);
    rig->Set(DataMgrParam::WaveformFile, waveform);
    rig->Set(DataMgrParam::WARPNullDCOffset, true);
    rig->Set(DataMgrParam::UserFreqOrigin, 7.0e6);
    rig->Set(DataMgrParam::UseFileFreqOrigin, false);
    const std::string file = dir.File("Lumivra Startup Settings.config");
    Save(file);

    rig.reset();
    rig = std::make_unique<DataMgrRig>(tone.c_str());
    CKStatusBar bar;
    bar.Create(nullptr);
    std::vector<std::string> panes;
    rig->data.SetParam(static_cast<void*>(&bar), static_cast<int>(DataMgrParam::StatusBar), 0);
    panes.push_back(bar.GetPanes()->Text(0));
    Recall(file);
    panes.push_back(bar.GetPanes()->Text(0));
    EXPECT_EQ(rig->GetText(DataMgrParam::InputFile), tiq) << "the recall sets the file's input";
    EXPECT_EQ(rig->Broadcasts(), ResetsFor(true));
    EXPECT_FALSE(rig->GetBool(DataMgrParam::UseFileFreqOrigin));

    OpenStartupInput(*rig);
    panes.push_back(bar.GetPanes()->Text(0));
    EXPECT_EQ(rig->GetText(DataMgrParam::InputFile), tone);
    EXPECT_EQ(rig->Broadcasts(), ResetsFor(false)) << "told with the file's keep flag";
    std::unique_ptr<CKFileInfo> info = rig->FileInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->numPoints, 2000);
    EXPECT_DOUBLE_EQ(info->centerFreq, 2.4e9) << "a new recording starts with its own origins";
    EXPECT_EQ(panes, std::vector<std::string>(3, tone));
    // What the file set besides its input.
    EXPECT_EQ(rig->GetText(DataMgrParam::WaveformFile), waveform);
    EXPECT_TRUE(rig->GetBool(DataMgrParam::WARPNullDCOffset));
    EXPECT_DOUBLE_EQ(rig->GetDouble(DataMgrParam::UserFreqOrigin), 7.0e6);
    EXPECT_TRUE(Boxes().empty());
}

// One that cannot be read is refused with one box, "Input file cannot be
// loaded." and why: nothing is broadcast, and the input stays what it was,
// none or the startup file's, named in the first pane (a pane that named
// the refused recording is cleared).
TEST_F(DataMgrTest, ACommandLineRecordingThatCannotBeReadIsRefusedWithOneBox)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const std::string tiq = Fixture("instrument.tiq");
    const std::string garbage = dir.File("x_I.kiq");
    {
        std::ofstream out(garbage, std::ios::binary);
        for (int k = 0; k < 20000; ++k)
            out.put(static_cast<char>((k * 7919 + 13) & 0xff));
    }
    std::filesystem::copy_file(garbage, dir.File("x_Q.kiq"));
    lvtest::WriteWholeFile(dir.File("notes.dat"), "1 2\n");
    const std::string startupFile = dir.File("startup.config");
    lvtest::WriteWholeFile(startupFile, "DataManager:Input file = \"" + tiq + "\"\n");
    const struct {
        const char* what;
        std::string name;
        std::string why; // after "Input file cannot be loaded.\n"; empty: any
    } names[] = {
        {"a missing file", dir.File("gone.tiq"), lvtest::NotThere("Error opening input file.", dir.File("gone.tiq"))},
        {"an unsupported name", dir.File("notes.dat"),
         "Unsupported file type.\n" + dir.File("notes.dat") +
             ": its name ends in none of the endings of the formats read (.kiq, .tiq, .whr, .wdf, .bin.txt, .bin, "
             ".txt, .csv)"},
        {"a device", "/dev/zero", "Error opening input file.\n/dev/zero: it is a device, not a regular file"},
        {"random bytes as a kiq pair", garbage, ""},
        {"a kiq header without rate and span", Fixture("dm/norate.kiq"),
         "Both input file sample rate and span parameters may be missing or corrupt.\nFile: " +
             Fixture("dm/norate.kiq")},
        // Its columns are not a saved setting: only the Input dialog asks.
        {"a text file", Fixture("pairs.txt"), kTextLayoutWhy + ("\nFile: " + Fixture("pairs.txt"))},
        {"a CSV file", Fixture("csv_module.csv"), kTextLayoutWhy + ("\nFile: " + Fixture("csv_module.csv"))},
    };
    for (const auto& n : names) {
        for (bool withStartupFile : {false, true}) {
            SCOPED_TRACE(std::string(n.what) + (withStartupFile ? ", after a startup file's input" : ""));
            rig.reset();
            const std::size_t seen = Boxes().size();
            rig = std::make_unique<DataMgrRig>(n.name.c_str());
            CKStatusBar bar;
            bar.Create(nullptr);
            rig->data.SetParam(static_cast<void*>(&bar), static_cast<int>(DataMgrParam::StatusBar), 0);
            if (withStartupFile) {
                Recall(startupFile);
                rig->Broadcasts();
            }
            OpenStartupInput(*rig);
            EXPECT_FALSE(rig->Mgr().HasStartupInput());
            const std::vector<std::string> all = Boxes();
            const std::vector<std::string> boxes(all.begin() + static_cast<long>(seen), all.end());
            ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
            const std::string first = "CKLVDataMgr: Input file cannot be loaded.\n";
            EXPECT_EQ(boxes[0].substr(0, first.size()), first) << boxes[0];
            EXPECT_GT(boxes[0].size(), first.size());
            if (!n.why.empty()) {
                EXPECT_EQ(boxes[0].substr(std::min(boxes[0].size(), first.size())), n.why);
            }
            EXPECT_NE(boxes[0].find(n.name), std::string::npos) << "names the file: " << boxes[0];
            EXPECT_TRUE(rig->Broadcasts().empty());
            EXPECT_EQ(rig->GetText(DataMgrParam::InputFile), withStartupFile ? tiq : "");
            EXPECT_EQ(rig->Mgr().IsFileSelected(), withStartupFile);
            const std::string pane = bar.GetPanes()->Text(0);
            if (withStartupFile)
                EXPECT_EQ(pane, tiq);
            else
                EXPECT_TRUE(pane.empty() || pane == " ") << pane;
            rig.reset();
        }
    }
    rig = std::make_unique<DataMgrRig>();
}

// ---- what the Input dialog opens ----

// The Input dialog's open carries the keep flag and a text file's layout and
// rate: they take effect with the input they came with, and a refused choice
// leaves the text reader as the input in use (or the remote's next text file)
// needs it.
TEST_F(DataMgrTest, AChoiceBringsItsKeepFlagAndTextLayoutOnlyWhenItIsOpened)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const std::string a = Fixture("savetxt_tabs.txt"); // line k: 0.5 k, -0.25 k
    const std::string b = Fixture("time_iq_1000.txt"); // line k: k / 1000 s, k, -k
    const std::string tiq = Fixture("instrument.tiq");
    lvtest::WriteWholeFile(dir.File("one line.txt"), "0.5 1 2\n");
    auto open = [&](const std::string& name, bool keep, int layout, double rate) {
        CKInputChoice choice;
        choice.name = name;
        choice.keepSettings = keep;
        choice.textFormat = layout;
        choice.textSampleRate = rate;
        return Raised([&] { rig->Open(choice); }).first;
    };
    // Sample 10 of the input in use: its rate and value.
    auto sample10 = [&] {
        auto request = Partial(10, 1);
        Read(*request);
        return std::make_pair(request->sampleRate, request->data->data[0]);
    };
    const std::string refused = "Input file cannot be loaded.\n";

    EXPECT_EQ(open(a, true, 3, 2000.0), "(none)");
    EXPECT_EQ(rig->Broadcasts(), ResetsFor(true));
    EXPECT_TRUE(rig->GetBool(DataMgrParam::KeepSettingOnNewFile));
    EXPECT_EQ(sample10().first, 2000.0);
    EXPECT_EQ(sample10().second.re, 5.0f);
    EXPECT_EQ(sample10().second.im, -2.5f);

    const struct {
        const char* what;
        std::string name;
        int layout;
        double rate;
        std::string why;
    } refusals[] = {
        {"one line gives no rate", dir.File("one line.txt"), 4, 1.0,
         "Invalid time values in input file.\nFile: " + dir.File("one line.txt")},
        {"a layout there is not", b, 7, 1.0, "Invalid data format for a txt or csv file.\nFile: " + b},
        {"a rate that is none", a, 3, -1.0, "Sample rate being set to an invalid value.\nFile: " + a},
        {"a missing file", dir.File("gone.csv"), 1, 5.0,
         lvtest::NotThere("Error opening input file.", dir.File("gone.csv"))},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(open(r.name, false, r.layout, r.rate), refused + r.why);
        EXPECT_TRUE(rig->Broadcasts().empty());
        EXPECT_TRUE(rig->GetBool(DataMgrParam::KeepSettingOnNewFile)) << "the flag of the input in use";
        EXPECT_EQ(rig->GetText(DataMgrParam::InputFile), a);
        EXPECT_EQ(rig->GetInt(DataMgrParam::TextDataFormat), 3);
        EXPECT_EQ(sample10().first, 2000.0);
        EXPECT_EQ(sample10().second.re, 5.0f);
        EXPECT_EQ(sample10().second.im, -2.5f);
    }

    // B with its own layout; its time column gives the rate.
    EXPECT_EQ(open(b, false, 4, 1.0), "(none)");
    EXPECT_EQ(rig->Broadcasts(), ResetsFor(false));
    EXPECT_FALSE(rig->GetBool(DataMgrParam::KeepSettingOnNewFile));
    EXPECT_DOUBLE_EQ(sample10().first, 999.0 / 0.999);
    EXPECT_EQ(sample10().second.re, 10.0f);
    EXPECT_EQ(sample10().second.im, -10.0f);

    // With a tiq file in use, a refused text choice leaves the layout chosen
    // before, which a later text file without one of its own is read with.
    EXPECT_EQ(open(tiq, false, 0, 0.0), "(none)");
    EXPECT_EQ(open(dir.File("one line.txt"), false, 2, 1.0),
              refused + "Invalid time values in input file.\nFile: " + dir.File("one line.txt"));
    EXPECT_EQ(rig->GetInt(DataMgrParam::TextDataFormat), 4);
    EXPECT_EQ(rig->GetText(DataMgrParam::InputFile), tiq);
    EXPECT_EQ(open(b, false, 0, 0.0), "(none)");
    EXPECT_EQ(sample10().second.re, 10.0f);

    EXPECT_EQ(Raised([&] {
                  rig->data.SetParam(static_cast<void*>(nullptr), static_cast<int>(DataMgrParam::OpenInputChoice), 0);
              }).first,
              "Null pointer to input data.");
    EXPECT_TRUE(Boxes().empty()) << "the requester says it";
}

// Without a layout, chosen now or before, a text file is not opened.
TEST_F(DataMgrTest, ATextFileWithoutAColumnLayoutIsRefusedAndSaysWhereToChooseIt)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const std::string tiq = Fixture("instrument.tiq");
    rig->Open(tiq);
    rig->Broadcasts();
    for (const std::string& name : {Fixture("pairs.txt"), Fixture("csv_module.csv")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Raised([&] { rig->Open(name); }).first,
                  "Input file cannot be loaded.\n" + std::string(kTextLayoutWhy) + "\nFile: " + name);
        EXPECT_EQ(rig->GetText(DataMgrParam::InputFile), tiq);
        EXPECT_TRUE(rig->Broadcasts().empty());
    }
}

// ---- one request at a time ----

TEST_F(DataMgrTest, TrialReadsFromAnotherThreadWaitForALongTextRead)
{
    // 300,000 lines "I,Q": a scan and whole reads that take a while.
    const std::string file = dir.File("long.csv");
    {
        std::ofstream out(file, std::ios::binary);
        for (int k = 0; k < 300000; ++k)
            out << k % 1000 << "," << -(k % 777) << "\r\n";
    }
    rig->Set(DataMgrParam::TextSampleRate, 1e6);
    rig->Set(DataMgrParam::TextDataFormat, 3);
    rig->SelectFile(file);

    std::atomic<bool> stop{false};
    std::atomic<int> trials{0}, badTrials{0};
    std::thread trial([&] {
        while (!stop.load()) {
            int status = -1;
            try {
                rig->data.GetParam(status, static_cast<int>(DataMgrParam::TestReadFile), 0);
            } catch (CKError* e) {
                delete e;
            }
            ++trials;
            if (status != 0)
                ++badTrials;
        }
    });
    for (int round = 0; round < 3; ++round) {
        DataReadRequest whole;
        Read(whole);
        ASSERT_EQ(whole.data->numPoints, 300000);
        EXPECT_EQ(whole.data->data[299999].re, 299999 % 1000);
        EXPECT_EQ(whole.data->data[299999].im, -(299999 % 777));
        EXPECT_EQ(whole.endOfFile, 1);
        // A new name makes the text reader scan again, beside the trials.
        rig->SelectFile(file);
    }
    // Bounded: at least one trial ran between the reads.
    for (int i = 0; i < 2000 && trials.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    trial.join();
    EXPECT_GT(trials.load(), 0);
    EXPECT_EQ(badTrials.load(), 0);
    EXPECT_TRUE(Reported().empty());
}

// ---- settings ----

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

std::vector<std::string> Keys(const std::string& text)
{
    std::vector<std::string> out;
    for (const std::string& line : Lines(text))
        out.push_back(line.substr(0, line.find(" = ")));
    return out;
}

TEST_F(DataMgrTest, SaveWritesNineOrElevenLinesInOrder)
{
    const std::string file = dir.File("s.config");
    rig->SelectFile("/d/rec.tiq");
    rig->Set(DataMgrParam::WaveformFile, std::string("/d/ref.tiq"));
    rig->Set(DataMgrParam::KeepSettingOnNewFile, true);
    Save(file);
    EXPECT_EQ(lvtest::ReadWholeFile(file),
              "DataManager:Use separate IQ files = 0\n"
              "DataManager:Input I file = \"\"\n"
              "DataManager:Input Q file = \"\"\n"
              "DataManager:Input file = \"/d/rec.tiq\"\n"
              "DataManager:Waveform file = \"/d/ref.tiq\"\n"
              "DataManager:Use file time origin = 1\n"
              "DataManager:Use file freq origin = 1\n"
              "DataManager:WARP null dc offset = 0\n"
              "DataManager:Keep setting on new file = 1\n");

    CKDateTime user;
    user.Set(5, 3, 2011, 9, 4, 7.25);
    rig->data.SetParam(static_cast<void*>(&user), static_cast<int>(DataMgrParam::UserTimeOrigin), 0);
    rig->Set(DataMgrParam::UseFileTimeOrigin, false);
    rig->Set(DataMgrParam::UseFileFreqOrigin, false);
    rig->Set(DataMgrParam::UserFreqOrigin, 2.5e9);
    std::remove(file.c_str());
    Save(file);
    const std::string text = lvtest::ReadWholeFile(file);
    EXPECT_EQ(Keys(text), (std::vector<std::string>{
                              CKLVDataMgr::kKeyUseSeparateIQFiles, CKLVDataMgr::kKeyInputIFile,
                              CKLVDataMgr::kKeyInputQFile, CKLVDataMgr::kKeyInputFile, CKLVDataMgr::kKeyWaveformFile,
                              CKLVDataMgr::kKeyUseFileTimeOrigin, CKLVDataMgr::kKeyUserTimeOrigin,
                              CKLVDataMgr::kKeyUseFileFreqOrigin, CKLVDataMgr::kKeyUserFreqOrigin,
                              CKLVDataMgr::kKeyWARPNullDCOffset, CKLVDataMgr::kKeyKeepSettingOnNewFile}));
    EXPECT_NE(text.find("DataManager:User time origin = \"05-Mar-2011 09:04:07.250000\"\n"), std::string::npos);
    EXPECT_NE(text.find("DataManager:User freq origin = 2500000000\n"), std::string::npos);
}

TEST_F(DataMgrTest, RecallSetsTheInputAfterTheNamesAndTheOriginsAfterThat)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    // A long name in a deep folder survives the round trip.
    std::string folder = dir.path;
    while (folder.size() < 400)
        folder += "/a folder with a long name";
    std::filesystem::create_directories(folder);
    const std::string input = folder + "/tone.kiq";
    for (const char* channel : {"_I.kiq", "_Q.kiq"})
        std::filesystem::copy_file(Fixture(std::string("dm/tone") + channel), folder + "/tone" + channel);
    const std::string file = dir.File("s.config");
    CKDateTime user;
    user.Set(5, 3, 2011, 9, 4, 7.25);
    rig->SelectFile(input);
    rig->data.SetParam(static_cast<void*>(&user), static_cast<int>(DataMgrParam::UserTimeOrigin), 0);
    rig->Set(DataMgrParam::UseFileTimeOrigin, false);
    rig->Set(DataMgrParam::UseFileFreqOrigin, false);
    rig->Set(DataMgrParam::UserFreqOrigin, 7.0e6);
    rig->Set(DataMgrParam::WARPNullDCOffset, true);
    Save(file);

    // A fresh data manager with an input from the command line.
    rig.reset();
    rig = std::make_unique<DataMgrRig>("/d/from the command line.tiq");
    Recall(file);
    EXPECT_EQ(rig->GetText(DataMgrParam::InputFile), input);
    EXPECT_EQ(rig->Broadcasts(), (std::vector<std::string>{"Playback:1", "SearchSession:1", "SpgmMgr:1",
                                                           "PlotMgr:1", "ViewSpgmMgr:1", "Export:1"}));
    EXPECT_FALSE(rig->GetBool(DataMgrParam::UseFileTimeOrigin)) << "recalled after the broadcast";
    EXPECT_FALSE(rig->GetBool(DataMgrParam::UseFileFreqOrigin));
    EXPECT_DOUBLE_EQ(rig->GetDouble(DataMgrParam::UserFreqOrigin), 7.0e6);
    EXPECT_TRUE(rig->GetBool(DataMgrParam::WARPNullDCOffset));
    void* got = nullptr;
    rig->data.GetParam(got, static_cast<int>(DataMgrParam::UserTimeOrigin), 0);
    std::unique_ptr<CKDateTime> origin(static_cast<CKDateTime*>(got));
    EXPECT_TRUE(CKDateTime::IsEqual(*origin, user, 1e-6));
    EXPECT_TRUE(Boxes().empty());
}

// Other threads ask whether there is an input while a recall runs (the main
// window's Save Settings does, and shows the Input dialog when there is
// none). A recall that names an input there is must never show a moment
// without one on the way, in either layout of the input.
TEST_F(DataMgrTest, ARecallOfAnInputThereIsNeverShowsOtherThreadsNoInputOnTheWay)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    struct Case {
        const char* what;
        std::function<void()> select;
    };
    const Case cases[] = {
        {"one name for the pair", [&] { rig->SelectFile(Fixture("dm/tone.kiq")); }},
        {"separate I and Q files",
         [&] {
             rig->Set(DataMgrParam::UseSeparateIQFiles, true);
             rig->Set(DataMgrParam::InputIFile, Fixture("dm/tone_I.kiq"));
             rig->Set(DataMgrParam::InputQFile, Fixture("dm/tone_Q.kiq"));
         }},
    };
    for (const Case& c : cases) {
        rig.reset();
        rig = std::make_unique<DataMgrRig>();
        c.select();
        ASSERT_TRUE(rig->Mgr().IsFileSelected()) << c.what;
        const std::string file = dir.File("s.config");
        Save(file);

        std::atomic<bool> stop{false};
        std::atomic<long> looks{0}, without{0};
        std::thread watcher([&] {
            while (!stop.load()) {
                without += rig->Mgr().IsFileSelected() ? 0 : 1;
                ++looks;
            }
        });
        // On a loaded machine the watcher may not be scheduled before the
        // recalls are over; they are only worth making once it looks.
        while (looks.load() == 0)
            std::this_thread::yield();
        for (int i = 0; i < 40; ++i)
            Recall(file);
        stop = true;
        watcher.join();
        EXPECT_GT(looks.load(), 0) << c.what;
        EXPECT_EQ(without.load(), 0) << c.what << ": seen without an input in " << without.load() << " of "
                                     << looks.load() << " looks";
        EXPECT_TRUE(rig->Mgr().IsFileSelected()) << c.what;
        EXPECT_TRUE(Boxes().empty()) << c.what;
    }
}

// The receivers of a recall's new-input reset serve it at once and then ask
// for the recording it names: the reset goes out only once that input can
// be seen. Before the recall, no input (a start, or File > Preset) or
// another one; the input recalled, one name for a kiq pair or separate I
// and Q files.
TEST_F(DataMgrTest, TheResetForARecalledInputGoesOutOnceTheInputCanBeSeen)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const std::string single = dir.File("single.config"), pair = dir.File("pair.config");
    rig->SelectFile(Fixture("dm/tone.kiq"));
    Save(single);
    rig->Set(DataMgrParam::UseSeparateIQFiles, true);
    rig->Set(DataMgrParam::InputIFile, Fixture("dm/tone_I.kiq"));
    rig->Set(DataMgrParam::InputQFile, Fixture("dm/tone_Q.kiq"));
    Save(pair);
    const std::string factory = dir.File("factory.config");
    lvtest::WriteWholeFile(factory, "DataManager:Use separate IQ files = 0\n");
    struct Before {
        const char* what;
        std::function<void()> make;
    };
    const Before befores[] = {
        {"a start", [] {}},
        {"Preset",
         [&] {
             rig->SelectFile(Fixture("instrument.tiq"));
             Recall(factory, MsgPreset);
         }},
        {"another input", [&] { rig->SelectFile(Fixture("instrument.tiq")); }},
    };
    for (const std::string& file : {single, pair})
        for (const Before& b : befores) {
            SCOPED_TRACE(file + " after " + b.what);
            rig.reset();
            rig = std::make_unique<DataMgrRig>();
            b.make();
            rig->Broadcasts();
            rig->BroadcastsBeforeTheInput();
            Recall(file);
            rig->SyncReceivers();
            EXPECT_EQ(rig->Broadcasts(), (std::vector<std::string>{"Playback:1", "SearchSession:1", "SpgmMgr:1",
                                                                   "PlotMgr:1", "ViewSpgmMgr:1", "Export:1"}));
            EXPECT_EQ(rig->BroadcastsBeforeTheInput(), 0);
            EXPECT_TRUE(rig->Mgr().IsFileSelected());
            EXPECT_TRUE(Boxes().empty());
        }
}

TEST_F(DataMgrTest, RecallOfAMissingInputWarnsOnceAndSetsNothing)
{
    const std::string file = dir.File("s.config");
    const std::string gone = dir.File("gone.tiq");
    lvtest::WriteWholeFile(file, "DataManager:Input file = \"" + gone + "\"\n"
                                 "DataManager:Input I file = \"" + dir.File("gone_I.kiq") + "\"\n"
                                 "DataManager:Input Q file = \"" + dir.File("gone_Q.kiq") + "\"\n");
    rig.reset();
    rig = std::make_unique<DataMgrRig>("/d/from the command line.tiq");
    Recall(file);
    EXPECT_EQ(rig->GetText(DataMgrParam::InputFile), "") << "the command line's recording waits aside";
    EXPECT_FALSE(rig->Mgr().IsFileSelected());
    EXPECT_TRUE(rig->Broadcasts().empty());
    // One box, and no error from a trial read.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"CKLVDataMgr: No such file or directory.\nInput file name: " + gone});

    // Separate files: the flag comes from the file, the pair is checked,
    // one box for its first missing name.
    lvtest::WriteWholeFile(file, "DataManager:Use separate IQ files = 1\n"
                                 "DataManager:Input I file = \"" + dir.File("gone_I.kiq") + "\"\n"
                                 "DataManager:Input Q file = \"" + dir.File("gone_Q.kiq") + "\"\n"
                                 "DataManager:Input file = \"" + gone + "\"\n");
    Recall(file);
    EXPECT_TRUE(rig->GetBool(DataMgrParam::UseSeparateIQFiles));
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_NE(Boxes()[1].find("Input file name: " + dir.File("gone_I.kiq")), std::string::npos);
    EXPECT_TRUE(rig->Broadcasts().empty());

    // Without the key the flag stays, and the I and Q keys are only read with it.
    lvtest::WriteWholeFile(file, "DataManager:Input I file = \"/d/x_I.kiq\"\n");
    rig->Set(DataMgrParam::UseSeparateIQFiles, false);
    Recall(file);
    EXPECT_FALSE(rig->GetBool(DataMgrParam::UseSeparateIQFiles));
    EXPECT_EQ(rig->GetText(DataMgrParam::InputIFile), "");
    EXPECT_EQ(Boxes().size(), 2u);
}

TEST_F(DataMgrTest, RecallWarnsWhenTheInputsHeaderIsIncomplete)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const std::string file = dir.File("s.config");
    lvtest::WriteWholeFile(file, "DataManager:Input file = \"" + Fixture("dm/nocenter.kiq") + "\"\n");
    Recall(file);
    EXPECT_TRUE(rig->Mgr().IsFileSelected());
    // Plain text to its end: no stray closing quote after the full stop.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"CKLVDataMgr: One or more input file header parameters may be "
                                                "missing or corrupt. \nThe input file is loaded."});
}

TEST_F(DataMgrTest, PresetRecallsTheFactoryValuesAndLeavesNoInput)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const std::string file = dir.File("factory.config");
    lvtest::WriteWholeFile(file, "DataManager:Input file = \"" + Fixture("instrument.tiq") + "\"\n"
                                 "DataManager:Keep setting on new file = 1\n"
                                 "DataManager:WARP null dc offset = 1\n");
    rig->SelectFile(Fixture("instrument.tiq"));
    EXPECT_EQ(rig->GetText(DataMgrParam::BaseFileName), "instrument");
    Recall(file, MsgPreset);
    EXPECT_FALSE(rig->Mgr().IsFileSelected());
    EXPECT_EQ(rig->GetText(DataMgrParam::InputFile), "");
    EXPECT_TRUE(rig->GetBool(DataMgrParam::KeepSettingOnNewFile));
    EXPECT_TRUE(rig->GetBool(DataMgrParam::WARPNullDCOffset));
    EXPECT_TRUE(Boxes().empty());
}

// A relative name is read from the working folder; the input keeps it as
// the whole name, so a settings file saved afterwards names the recording
// for a start from any other folder. The first pane names it the same way
// from the moment the bar arrives.
TEST_F(DataMgrTest, ARelativeNameIsOpenedAndSavedAsTheWholeName)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const std::filesystem::path tone = Fixture("dm/tone.kiq");
    const std::string folder = tone.parent_path().string();
    const std::string whole = folder + "/tone.kiq";
    struct Back {
        std::filesystem::path to = std::filesystem::current_path();
        ~Back() { std::filesystem::current_path(to); }
    } back;
    std::filesystem::current_path(tone.parent_path().parent_path());
    const std::string file = dir.File("s.config");
    const struct {
        const char* what;
        std::string name; // relative to the parent of the fixtures' dm folder
    } cases[] = {{"plain", "dm/tone.kiq"}, {"with dot steps", "./dm/./tone.kiq"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Named on the command line.
        rig.reset();
        rig = std::make_unique<DataMgrRig>(c.name.c_str());
        CKStatusBar bar;
        bar.Create(nullptr);
        rig->data.SetParam(static_cast<void*>(&bar), static_cast<int>(DataMgrParam::StatusBar), 0);
        EXPECT_EQ(bar.GetPanes()->Text(0), whole) << "named at once";
        OpenStartupInput(*rig);
        EXPECT_EQ(rig->GetText(DataMgrParam::InputFile), whole);
        EXPECT_EQ(bar.GetPanes()->Text(0), whole);
        std::remove(file.c_str());
        Save(file);
        EXPECT_NE(lvtest::ReadWholeFile(file).find("DataManager:Input file = \"" + whole + "\"\n"), std::string::npos)
            << lvtest::ReadWholeFile(file);

        // Opened as the remote Playback:File and the Input dialog open one.
        rig->SelectFile("");
        rig->Open(c.name);
        EXPECT_EQ(rig->GetText(DataMgrParam::InputFile), whole);
        rig->OpenPair("dm/tone_I.kiq", "dm/./tone_Q.kiq");
        EXPECT_EQ(rig->GetText(DataMgrParam::InputIFile), folder + "/tone_I.kiq");
        EXPECT_EQ(rig->GetText(DataMgrParam::InputQFile), folder + "/tone_Q.kiq");

        // Another start in another folder finds it.
        std::filesystem::current_path(dir.path);
        rig.reset();
        rig = std::make_unique<DataMgrRig>();
        Recall(file);
        EXPECT_TRUE(rig->Mgr().IsFileSelected());
        EXPECT_EQ(rig->GetText(DataMgrParam::InputFile), whole);
        std::filesystem::current_path(tone.parent_path().parent_path());
    }
    EXPECT_TRUE(Boxes().empty());
}

// The first pane names what is open, or nothing: a preset, or a recall whose
// recording is missing, leaves no input, and the name read before goes with
// it; a recall of another recording names that one once it reads.
TEST_F(DataMgrTest, TheFirstPaneNamesNothingOnceNoInputIsLeft)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const std::string tiq = Fixture("instrument.tiq"), tone = Fixture("dm/tone.kiq");
    const std::string factory = dir.File("factory.config"), missing = dir.File("missing.config"),
                      other = dir.File("other.config");
    lvtest::WriteWholeFile(factory, "DataManager:WARP null dc offset = 0\n");
    lvtest::WriteWholeFile(missing, "DataManager:Input file = \"" + dir.File("gone.tiq") + "\"\n");
    lvtest::WriteWholeFile(other, "DataManager:Input file = \"" + tone + "\"\n");
    CKStatusBar bar;
    bar.Create(nullptr);
    rig->data.SetParam(static_cast<void*>(&bar), static_cast<int>(DataMgrParam::StatusBar), 0);
    auto pane = [&bar] {
        const std::string text = bar.GetPanes()->Text(0);
        return text == " " ? std::string() : text;
    };
    const struct {
        const char* what;
        std::string file;
        int32_t message;
        std::string shown;
        bool selected;
    } cases[] = {
        {"File > Preset", factory, MsgPreset, "", false},
        {"a recall whose recording is missing", missing, MsgRecallSettings, "", false},
        {"a recall of another recording", other, MsgRecallSettings, tone, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rig->Open(tiq);
        ASSERT_EQ(pane(), tiq);
        Recall(c.file, c.message);
        EXPECT_EQ(rig->Mgr().IsFileSelected(), c.selected);
        EXPECT_EQ(pane(), c.shown);
    }
}

} // namespace
