// Recordings named by something that is no regular file: a FIFO nobody
// writes to (opening it for reading waits for a writer), a device that never
// ends (/dev/zero, reached through a link that carries the format's
// extension) and a folder, in the place of each file of each format; and,
// beside them, a file that is not there at all. The reader that would open
// it refuses at once, in its own words followed on a line of their own by
// the file's name as it was tried and what it is (or the system's reason);
// the data manager keeps the recording in use, and whoever named the file
// (the Input dialog, a remote client, a settings file, the command line)
// gets one refusal. Every stretch that opens such a name runs under a
// watchdog.
#include "DataMgrRig.h"
#include "RecordingFixtures.h"

#include "common/ShellHarness.h"
#include "common/TempFolder.h"
#include "common/Watchdog.h"

#include "framework/CKSettingsMessage.h"
#include "framework/CKStatusBar.h"
#include "recording/CKFileInfo.h"
#include "recording/CKLVInputDlg.h"
#include "recording/DataReadRequest.h"
#include "resources/LVResourceIds.h"
#include "signal/CKFileMarker.h"

#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace {

using lvtest::DataMgrRig;
using lvtest::Fixture;
using lvtest::Raised;
using lvtest::Watchdog;

// What takes the place of a file, with the words that say what it is.
struct Kind {
    const char* what;
    std::string why;
    // Makes it under `path`.
    std::function<bool(const std::string& path)> make;
};

std::vector<Kind> Kinds()
{
    std::vector<Kind> kinds = {
        {"a FIFO", "it is a pipe (FIFO), not a regular file",
         [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }},
        {"a folder", "it is a folder, not a file",
         [](const std::string& path) { return std::filesystem::create_directory(path); }},
    };
    if (std::filesystem::exists("/dev/zero"))
        kinds.push_back({"/dev/zero through a link", "it is a device, not a regular file",
                         [](const std::string& path) {
                             std::error_code ec;
                             std::filesystem::create_symlink("/dev/zero", path, ec);
                             return !ec;
                         }});
    return kinds;
}

// Those kinds and a file that is not there: the pair's partner, the header
// or data file of a pair, the file named.
std::vector<Kind> KindsAndMissing()
{
    std::vector<Kind> kinds = Kinds();
    kinds.push_back({"missing", "No such file or directory", [](const std::string&) { return true; }});
    return kinds;
}

// One recording whose file `bad` is of a kind; its other file, if any, a
// regular copy of a fixture.
struct Layout {
    const char* what;
    std::string copyFrom, copyTo; // fixture and name of the regular file; empty: none
    std::string bad;              // the file that is no regular file, or not there
    std::string name;             // the name given (a single name)
    std::string qName;            // with `name`, a separately named pair
    std::string cannotOpen;       // the reader's words for a file it cannot open
};

std::vector<Layout> Layouts()
{
    return {
        {"the I file of a kiq pair, named", "dm/tone_Q.kiq", "i_Q.kiq", "i_I.kiq", "i_I.kiq", "",
         "Error opening input file."},
        {"the Q file that a kiq name stands for", "dm/tone_I.kiq", "q_I.kiq", "q_Q.kiq", "q_I.kiq", "",
         "Error opening input file."},
        {"the Q file of a separately named pair", "dm/tone_I.kiq", "s I.kiq", "s Q.kiq", "s I.kiq", "s Q.kiq",
         "Error opening input file."},
        {"a tiq file", "", "", "t.tiq", "t.tiq", "", "Error opening input file."},
        {"the header of a WARP pair", "warp_bytes.wdf", "wh.wdf", "wh.whr", "wh.wdf", "", "Error opening input file."},
        {"the data of a WARP pair", "warp_bytes.whr", "wd.whr", "wd.wdf", "wd.wdf", "",
         "Error opening WARP data file."},
        {"the header of an Agilent pair", "agilent.bin", "ah.bin", "ah.bin.txt", "ah.bin", "",
         "Error opening Agilent bin header file."},
        {"the data of an Agilent pair", "agilent.bin.txt", "ad.bin.txt", "ad.bin", "ad.bin.txt", "",
         "Error opening Agilent bin data file."},
        {"a CSV file", "", "", "v.csv", "v.csv", "", "Error opening input file."},
    };
}

class NoRegularRecordingTest : public lvtest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        rig = std::make_unique<DataMgrRig>();
        // A text name is read in a layout the user chose.
        rig->Set(DataMgrParam::TextSampleRate, 1e6);
        rig->Set(DataMgrParam::TextDataFormat, 3);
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

    // The layout's files in a folder of their own; the refusal its reader
    // gives.
    struct Made {
        std::string name, qName, refusal;
    };
    Made Make(const Layout& l, const Kind& k, const lvtest::TempFolder& folder)
    {
        if (!l.copyFrom.empty())
            std::filesystem::copy_file(Fixture(l.copyFrom), folder.File(l.copyTo));
        const std::string bad = folder.File(l.bad);
        EXPECT_TRUE(k.make(bad)) << bad;
        return {folder.File(l.name), l.qName.empty() ? "" : folder.File(l.qName),
                l.cannotOpen + "\n" + bad + ": " + k.why};
    }

    // The recording in use before each case: four points of a tiq file.
    void UseTheTiqFixture()
    {
        rig->Open(tiq);
        rig->Broadcasts();
    }
    void ExpectTheTiqFixtureInUse()
    {
        EXPECT_TRUE(rig->Broadcasts().empty()) << "the engines keep the recording in use";
        EXPECT_FALSE(rig->GetBool(DataMgrParam::UseSeparateIQFiles));
        EXPECT_EQ(rig->GetText(DataMgrParam::InputFile), tiq);
        std::unique_ptr<CKFileInfo> info;
        EXPECT_EQ(Raised([&] { info = rig->FileInfo(); }).first, "(none)");
        EXPECT_TRUE(info && info->numPoints == 4);
    }

    std::unique_ptr<DataMgrRig> rig;
    std::string tiq = Fixture("instrument.tiq");
};

// Opening (the Input dialog's Apply, the remote Playback:File) refuses at
// once and changes nothing.
TEST_F(NoRegularRecordingTest, OpeningRefusesEveryFileOfEveryFormatAtOnceNamingIt)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    UseTheTiqFixture();
    for (const Kind& k : KindsAndMissing()) {
        for (const Layout& l : Layouts()) {
            SCOPED_TRACE(std::string(l.what) + " is " + k.what);
            lvtest::TempFolder folder;
            const Made m = Make(l, k, folder);
            std::pair<std::string, std::string> raised;
            {
                Watchdog guard(std::string("opening a recording when ") + l.what + " is " + k.what);
                raised = Raised([&] { m.qName.empty() ? rig->Open(m.name) : rig->OpenPair(m.name, m.qName); });
            }
            EXPECT_EQ(raised.first, "Input file cannot be loaded.\n" + m.refusal);
            EXPECT_NE(raised.second.find("CKLVDataMgr::OpenInput\n"), std::string::npos) << raised.second;
            ExpectTheTiqFixtureInUse();
        }
    }
    EXPECT_TRUE(Boxes().empty()) << "the requester says it, once";
}

// A name set without a trial (as a settings recall or the command line
// leaves it) is refused by every request that opens it, at once.
TEST_F(NoRegularRecordingTest, EveryRequestOnANameSetWithoutATrialReturnsAtOnce)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    for (const Kind& k : KindsAndMissing()) {
        for (const Layout& l : Layouts()) {
            SCOPED_TRACE(std::string(l.what) + " is " + k.what);
            lvtest::TempFolder folder;
            const Made m = Make(l, k, folder);
            if (m.qName.empty())
                rig->SelectFile(m.name);
            else
                rig->SelectPair(m.name, m.qName);
            Watchdog guard(std::string("requests on a recording when ") + l.what + " is " + k.what);
            // File information and markers may need only the other file.
            const std::string info = Raised([&] { rig->FileInfo(); }).first;
            EXPECT_TRUE(info == "(none)" || info == m.refusal) << info;
            const std::string markers = Raised([&] { rig->Markers(); }).first;
            EXPECT_TRUE(markers == "(none)" || markers == m.refusal) << markers;
            // A read needs every file.
            DataReadRequest request;
            request.ReadPointsFrom(0, 2);
            EXPECT_EQ(Raised([&] { CKUIThread::SetParam(&request, static_cast<int>(DataMgrParam::ReadData)); })
                          .first,
                      m.refusal);
            EXPECT_EQ(Raised([&] { rig->GetInt(DataMgrParam::TestReadFile); }).first, m.refusal);
            EXPECT_EQ(Raised([&] { rig->GetBool(DataMgrParam::FileReadable); }).first, "(none)");
        }
    }
    // The waveform search's reference is read the same way.
    lvtest::TempFolder folder;
    const std::string pipe = folder.File("reference.tiq");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    rig->Set(DataMgrParam::WaveformFile, pipe);
    Watchdog guard("reading a FIFO as the waveform file");
    const std::string refusal = "Error opening input file.\n" + pipe + ": it is a pipe (FIFO), not a regular file";
    // A get of a kind the requester does not expect: the data manager's error
    // comes first.
    EXPECT_EQ(Raised([&] { rig->GetBool(DataMgrParam::WaveformFileInfo); }).first, refusal);
    DataReadRequest request;
    EXPECT_EQ(
        Raised([&] { CKUIThread::SetParam(&request, static_cast<int>(DataMgrParam::ReadWaveformData)); }).first,
        refusal);
}

// A recalled settings file that names one as the input: one box that says
// so, and the name is not taken, as a name that is not there.
TEST_F(NoRegularRecordingTest, ARecallThatNamesOneWarnsOnceAndSetsNothing)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    lvtest::TempFolder folder;
    const std::string settings = folder.File("s.config");
    std::size_t boxes = 0;
    for (const Kind& k : Kinds()) {
        SCOPED_TRACE(k.what);
        const std::string recording = folder.File(std::string("recalled ") + std::to_string(boxes) + ".tiq");
        ASSERT_TRUE(k.make(recording));
        const std::string refusal = "Error opening input file.\n" + recording + ": " + k.why;
        // A single name, then a separate pair whose Q file it is.
        const std::string pairI = folder.File(std::to_string(boxes) + " I.kiq");
        std::filesystem::copy_file(Fixture("dm/tone_I.kiq"), pairI);
        const std::string pairQ = folder.File(std::to_string(boxes) + " Q.kiq");
        ASSERT_TRUE(k.make(pairQ));
        const std::string pairRefusal = "Error opening input file.\n" + pairQ + ": " + k.why;
        const struct {
            std::string text, refusal;
        } recalls[] = {
            {"DataManager:Use separate IQ files = 0\nDataManager:Input file = \"" + recording + "\"\n", refusal},
            {"DataManager:Use separate IQ files = 1\nDataManager:Input I file = \"" + pairI +
                 "\"\nDataManager:Input Q file = \"" + pairQ + "\"\n",
             pairRefusal},
        };
        for (const auto& r : recalls) {
            rig->SelectFile(tiq);
            rig->Broadcasts();
            lvtest::WriteWholeFile(settings, r.text);
            {
                Watchdog guard(std::string("recalling settings whose input is ") + k.what);
                ASSERT_TRUE(CKSettingsMessage::Post(&rig->data, MsgRecallSettings, settings));
                lvtest::SyncWith(rig->data);
            }
            ++boxes;
            ASSERT_EQ(Boxes().size(), boxes) << "one box";
            EXPECT_EQ(Boxes().back(), "CKLVDataMgr: Input file cannot be loaded.\n" + r.refusal);
            EXPECT_FALSE(rig->Mgr().IsFileSelected());
            EXPECT_EQ(rig->GetText(DataMgrParam::InputFile), "");
            EXPECT_EQ(rig->GetText(DataMgrParam::InputQFile), "");
            EXPECT_TRUE(rig->Broadcasts().empty()) << "nothing new to reset the engines for";
        }
    }
}

// The command line's name is only stored; naming it in the status bar reads
// it, which returns at once and names nothing.
TEST_F(NoRegularRecordingTest, ACommandLineThatNamesOneIsNotNamedAndHoldsNothing)
{
    for (const Kind& k : Kinds()) {
        SCOPED_TRACE(k.what);
        lvtest::TempFolder folder;
        const std::string recording = folder.File("from the command line.tiq");
        ASSERT_TRUE(k.make(recording));
        rig.reset();
        rig = std::make_unique<DataMgrRig>(recording.c_str());
        CKStatusBar bar;
        bar.Create(nullptr);
        {
            Watchdog guard(std::string("naming a command line's recording that is ") + k.what);
            rig->data.SetParam(static_cast<void*>(&bar), static_cast<int>(DataMgrParam::StatusBar), 0);
        }
        EXPECT_EQ(bar.GetPanes()->Text(0), "");
        EXPECT_TRUE(Boxes().empty());
        rig.reset();
    }
}

// The Input dialog reads a browsed file's header with readers of its own,
// on the UI manager's thread, and opens it through the data manager.
class NoRegularRecordingDlgTest : public lvtest::DialogTest {};

TEST_F(NoRegularRecordingDlgTest, TheInputDialogSaysWhatItIsOnBrowseAndOnApply)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    CKLVInputDlg* dlg = host ? host->input : nullptr;
    ASSERT_TRUE(dlg);
    auto click = [&](int id) {
        ASSERT_TRUE(dlg->SimulateClick(id));
        OnDlg([] {});
    };
    const std::string tiq = Fixture("instrument.tiq");
    rig->SelectFile(tiq);
    const struct {
        const char* what;
        std::string name;
        int browse;
        std::string cannotOpen;
    } cases[] = {
        {"a tiq file", dir.File("t.tiq"), res::IDC_INPUT_BROWSE_FILE, "Error opening input file."},
        {"a kiq file as chosen", dir.File("k_Q.kiq"), res::IDC_INPUT_BROWSE_FILE, "Error opening input file."},
        {"an Agilent data file", dir.File("a.bin"), res::IDC_INPUT_BROWSE_FILE, "Error opening Agilent bin data file."},
        {"a WARP data file", dir.File("w.wdf"), res::IDC_INPUT_BROWSE_WARP_FILE, "Error opening WARP data file."},
    };
    std::filesystem::copy_file(Fixture("agilent.bin.txt"), dir.File("a.bin.txt"));
    std::filesystem::copy_file(Fixture("warp_bytes.whr"), dir.File("w.whr"));
    std::filesystem::copy_file(Fixture("dm/tone_I.kiq"), dir.File("k_I.kiq"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::mkfifo(c.name.c_str(), 0600), 0);
        const std::string refusal = c.cannotOpen + "\n" + c.name + ": it is a pipe (FIFO), not a regular file";
        rig->Broadcasts();
        OnDlg([&] { dlg->ShowWindow(true); });
        Watchdog guard(std::string("browsing and applying ") + c.what + " that is a FIFO");
        const std::size_t before = Boxes().size();
        prompter.PushPath(c.name);
        click(c.browse);
        ASSERT_EQ(Boxes().size(), before + 1) << "one box for the header";
        EXPECT_EQ(Boxes().back().rfind("Processing Error: " + refusal + "\n", 0), 0u) << Boxes().back();
        click(res::IDC_INPUT_APPLY);
        ASSERT_EQ(Boxes().size(), before + 2) << "one box for Apply";
        EXPECT_EQ(Boxes().back(), "CKLVInputDlg: Input file cannot be loaded.\n" + refusal);
        EXPECT_TRUE(rig->Broadcasts().empty());
        EXPECT_EQ(rig->GetText(DataMgrParam::InputFile), tiq);
        click(res::IDC_INPUT_CANCEL);
    }
}

} // namespace
