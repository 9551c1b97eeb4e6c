// The Input and Text File Format dialogs on a headless GUI: the dialogs live
// on a worker thread as the UI manager's do, are driven the way their views
// drive them (Simulate*), and talk to the real data manager thread.
#include "DataMgrRig.h"
#include "RecordingFixtures.h"
#include "common/NotNumbers.h"

#include "platform/Gui.h"
#include "recording/CKFileInfo.h"
#include "recording/CKLVInputDlg.h"
#include "recording/CKLVTextFileDlg.h"
#include "recording/DataReadRequest.h"
#include "resources/LVResourceIds.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using lvtest::Fixture;
using lvtest::Raised;
using namespace res;

class InputDlgTest : public lvtest::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        dlg = host ? host->input : nullptr;
        ASSERT_TRUE(dlg);
    }

    // The user clicks; returns once the click has been handled.
    void Click(int id)
    {
        ASSERT_TRUE(dlg->SimulateClick(id));
        OnDlg([] {});
    }
    void Show()
    {
        OnDlg([&] { dlg->ShowWindow(true); });
    }
    std::string Text(int id)
    {
        std::string text;
        OnDlg([&] { text = dlg->GetItemText(id); });
        return text;
    }
    int Checked()
    {
        int option = 0;
        OnDlg([&] {
            for (int id : {IDC_INPUT_SEPARATE_FILES, IDC_INPUT_SAME_FOLDER, IDC_INPUT_WARP_FILES})
                if (dlg->GetCheck(id) == 1)
                    option = id;
        });
        return option;
    }
    bool Visible()
    {
        bool visible = false;
        OnDlg([&] { visible = dlg->IsWindowVisible(); });
        return visible;
    }
    // Browse with the single-file button and choose `path`.
    void BrowseFile(const std::string& path)
    {
        prompter.PushPath(path);
        Click(IDC_INPUT_BROWSE_FILE);
    }
    // Apply, which brings up the Text File Format dialog; returns it once it
    // runs (its modal loop serves the calls that follow).
    CKLVTextFileDlg* ApplyUntilTextDialog()
    {
        EXPECT_TRUE(dlg->SimulateClick(IDC_INPUT_APPLY));
        EXPECT_TRUE(plat::Gui::PumpUntil([&] { return dlg->GetTextFileDlg() != nullptr; }));
        CKLVTextFileDlg* text = dlg->GetTextFileDlg();
        OnDlg([] {}); // served by its modal loop: it is up
        return text;
    }

    CKLVInputDlg* dlg = nullptr;
};

std::string Set(DataMgrParam id, const std::string& value)
{
    return "set " + std::to_string(static_cast<int>(id)) + " " + value;
}

// The one request that opens what Apply chose: the name (or the pair's "I +
// Q"), the keep flag, and a text file's layout and rate (0 for other files).
std::string Open(const std::string& name, bool keep, int layout = 0, const char* rate = "0")
{
    return Set(DataMgrParam::OpenInputChoice, "c:" + name + " keep " + (keep ? "1" : "0") + " layout " +
                                                  std::to_string(layout) + " rate " + rate);
}

// ---- what the header says ----

TEST_F(InputDlgTest, BrowsingShowsWhatTheHeaderSays)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    struct Case {
        std::string file;
        std::string rate, rateUnit, time, timeUnit, points, origin;
    };
    const Case cases[] = {
        {Fixture("dm/tone_I.kiq"), "3.125", "Msps", "640.000", "usec", "2,000", "05-Mar-2011 09:04:07.250125"},
        {Fixture("instrument.tiq"), "12.500", "Msps", "320.000", "nsec", "4", "00:00:00.000000"},
        {Fixture("agilent.bin"), "150.000", "Msps", "26.667", "nsec", "4", "00:00:00.000000"},
        // Scanned only on Apply: the units stay those of the zeros shown first.
        {Fixture("csv_module.csv"), "Deferred", "sps", "Deferred", "sec", "Deferred", "Deferred"},
    };
    // The data manager's input when the dialog comes up: a kiq name standing
    // for its pair shows the pair's header.
    rig->SelectFile(Fixture("dm/tone.kiq"));
    Show();
    EXPECT_EQ(Text(IDC_INPUT_NUM_POINTS), "2,000");
    rig->Requests();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        BrowseFile(c.file);
        EXPECT_EQ(Checked(), IDC_INPUT_SAME_FOLDER);
        EXPECT_EQ(Text(IDC_INPUT_FILE_NAME), c.file);
        EXPECT_EQ(Text(IDC_INPUT_SAMPLE_RATE), c.rate);
        EXPECT_EQ(Text(IDC_INPUT_SAMPLE_RATE_UNITS), c.rateUnit);
        EXPECT_EQ(Text(IDC_INPUT_TOTAL_TIME), c.time);
        EXPECT_EQ(Text(IDC_INPUT_TOTAL_TIME_UNITS), c.timeUnit);
        EXPECT_EQ(Text(IDC_INPUT_NUM_POINTS), c.points);
        EXPECT_EQ(Text(IDC_INPUT_TIME_ORIGIN), c.origin);
    }
    // The browse dialog: existing files, the single-file filter, starting in
    // the folder of the name shown.
    auto calls = prompter.Calls();
    ASSERT_EQ(calls.size(), 4u) << "no box";
    EXPECT_EQ(calls[1].kind, plat::ScriptedPrompter::Call::OpenFile);
    EXPECT_EQ(calls[1].file.filter, "IQ Files (*.kiq;*.tiq;*.bin)|*.kiq;*.tiq;*.bin|All Files (*.*)|*.*||");
    EXPECT_TRUE(calls[1].file.fileMustExist && calls[1].file.pathMustExist);
    EXPECT_EQ(calls[1].file.initialFolder, Fixture("dm/"));
    EXPECT_TRUE(Sets().empty()) << "browsing sets nothing";

    // A name of no supported format: a warning, and the fields stay empty.
    BrowseFile(dir.File("notes.dat"));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"CKLVInputDlg: The extension of the specified file does not "
                                                "match a supported file format."});
    EXPECT_EQ(Text(IDC_INPUT_NUM_POINTS), "0");
    EXPECT_EQ(Text(IDC_INPUT_TIME_ORIGIN), "");
    // A cancelled browse changes nothing.
    Click(IDC_INPUT_BROWSE_FILE);
    EXPECT_EQ(dlg->fileName, dir.File("notes.dat"));
}

// ---- Apply ----

TEST_F(InputDlgTest, ACSVAsksForItsLayoutAndTimeIQOpensItWithRateAndLayout)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const std::string csv = Fixture("csv_module.csv");
    Show();
    BrowseFile(csv);
    rig->Requests();
    CKLVTextFileDlg* text = ApplyUntilTextDialog();
    ASSERT_TRUE(text);
    OnDlg([&] {
        EXPECT_EQ(text->GetItems(IDC_TEXT_DATA_FORMAT),
                  (std::vector<std::string>{"Value", "I Q", "Time Value", "Time I Q"}));
        EXPECT_EQ(text->GetCurSel(IDC_TEXT_DATA_FORMAT), 0) << "no layout yet: \"Value\"";
        EXPECT_TRUE(text->IsItemEnabled(IDC_TEXT_SAMPLE_RATE));
        EXPECT_EQ(text->GetItemText(IDC_TEXT_RATE_UNITS), "Msps");
    });
    ASSERT_TRUE(text->SimulateSelect(IDC_TEXT_DATA_FORMAT, 3));
    OnDlg([&] { EXPECT_FALSE(text->IsItemEnabled(IDC_TEXT_SAMPLE_RATE)) << "the time column gives the rate"; });
    ASSERT_TRUE(text->SimulateClick(IDC_TEXT_APPLY));
    OnDlg([] {});
    EXPECT_EQ(dlg->GetTextFileDlg(), nullptr);
    EXPECT_EQ(Sets(), std::vector<std::string>{Open(csv, false, 4, "1")});
    EXPECT_FALSE(Visible()) << "applied";
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(rig->FileInfo()->numPoints, 1000) << "the data manager scanned it";
    EXPECT_EQ(rig->GetInt(DataMgrParam::TextDataFormat), 4);
}

TEST_F(InputDlgTest, ClosingTheTextDialogSetsNothingAndTheRateNeedsANumber)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    Show();
    BrowseFile(Fixture("pairs.txt"));
    rig->Requests();
    CKLVTextFileDlg* text = ApplyUntilTextDialog();
    ASSERT_TRUE(text->SimulateClose());
    OnDlg([] {});
    EXPECT_TRUE(Sets().empty());
    EXPECT_TRUE(Visible()) << "the Input dialog stays open";
    EXPECT_EQ(rig->GetText(DataMgrParam::InputFile), "");

    // "I Q" needs a rate: a wrong one, or one that is no number read whole,
    // is reported and the dialog stays; a unit letter typed after the number
    // switches the unit and leaves the edit.
    text = ApplyUntilTextDialog();
    ASSERT_TRUE(text->SimulateSelect(IDC_TEXT_DATA_FORMAT, 1));
    std::vector<std::string> wrong = {"0", "2,5"};
    wrong.insert(wrong.end(), std::begin(lvtest::kNotNumbers), std::end(lvtest::kNotNumbers));
    for (const std::string& typed : wrong) {
        SCOPED_TRACE(typed);
        const std::size_t before = Reported().size();
        ASSERT_TRUE(text->SimulateText(IDC_TEXT_SAMPLE_RATE, typed));
        ASSERT_TRUE(text->SimulateClick(IDC_TEXT_APPLY));
        OnDlg([&] { EXPECT_EQ(dlg->GetTextFileDlg(), text) << "still up"; });
        ASSERT_EQ(Reported().size(), before + 1);
        EXPECT_EQ(Reported().back(), "Invalid sample rate. Please enter a valid sample rate.");
    }
    ASSERT_TRUE(text->SimulateText(IDC_TEXT_SAMPLE_RATE, " 2.5e0k "));
    OnDlg([&] {
        EXPECT_EQ(text->GetItemText(IDC_TEXT_SAMPLE_RATE), " 2.5E0 ");
        EXPECT_EQ(text->GetItemText(IDC_TEXT_RATE_UNITS), "ksps");
    });
    rig->Requests();
    ASSERT_TRUE(text->SimulateClick(IDC_TEXT_APPLY));
    OnDlg([] {});
    EXPECT_EQ(Sets(), std::vector<std::string>{Open(Fixture("pairs.txt"), false, 3, "2500")});
    EXPECT_FALSE(Visible());

    // The next time the dialog starts from the data manager's layout.
    Show();
    text = ApplyUntilTextDialog();
    OnDlg([&] {
        EXPECT_EQ(text->GetCurSel(IDC_TEXT_DATA_FORMAT), 1) << "\"I Q\"";
        EXPECT_EQ(text->GetItemText(IDC_TEXT_SAMPLE_RATE), "") << "the rate edit starts empty";
    });
    ASSERT_TRUE(text->SimulateDialogCommand(plat::IdCancel));
    OnDlg([] {});
}

TEST_F(InputDlgTest, AnAgilentHeaderNeedsNoTextDialog)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    Show();
    BrowseFile(Fixture("agilent.bin.txt"));
    rig->Requests();
    Click(IDC_INPUT_APPLY);
    EXPECT_EQ(Sets(), std::vector<std::string>{Open(Fixture("agilent.bin.txt"), false)});
    EXPECT_FALSE(Visible());
    EXPECT_EQ(rig->Broadcasts().size(), 6u);
}

TEST_F(InputDlgTest, MissingHeaderValuesAreWarnedAboutAfterTheTrialRead)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const std::string tiq = Fixture("instrument.tiq");
    rig->SelectFile(tiq);
    const struct {
        const char* file;
        const char* box;
        bool opened;
    } cases[] = {
        // A header without rate and span cannot be played: refused, and the
        // recording in use stays; the dialog stays for another choice.
        {"dm/norate_I.kiq", "CKLVInputDlg: Input file cannot be loaded.\nBoth input file sample rate and span "
                            "parameters may be missing or corrupt.\nFile: ",
         false},
        {"dm/nocenter_Q.kiq", "CKLVInputDlg: One or more input file header parameters may be missing or corrupt. "
                              "\nThe default values will be used",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Show();
        BrowseFile(Fixture(c.file));
        rig->Requests();
        rig->Broadcasts();
        Click(IDC_INPUT_APPLY);
        // A refusal ends naming the file.
        EXPECT_EQ(Boxes().back(), std::string(c.box) + (c.opened ? "" : Fixture(c.file)));
        if (c.opened) {
            EXPECT_EQ(rig->Requests().back(), "get " + std::to_string(static_cast<int>(DataMgrParam::TestReadFile)))
                << "the trial read is the data manager thread's";
            EXPECT_EQ(rig->GetText(DataMgrParam::InputFile), Fixture(c.file));
            EXPECT_EQ(rig->Broadcasts().size(), 6u);
        } else {
            EXPECT_EQ(rig->GetText(DataMgrParam::InputFile), tiq);
            EXPECT_TRUE(rig->Broadcasts().empty());
        }
        EXPECT_EQ(Visible(), !c.opened);
    }
}

TEST_F(InputDlgTest, ApplyWithoutANameWarnsAndSetsNothing)
{
    Show();
    OnDlg([&] { dlg->SetCheck(IDC_INPUT_KEEP_SETTINGS, 1); });
    const struct {
        int option;
        const char* box;
    } cases[] = {
        {IDC_INPUT_SAME_FOLDER, "No input file selected.\nPlease select a file or use the \"Cancel\" button."},
        {IDC_INPUT_WARP_FILES, "No input file selected.\nPlease select a file or use the \"Cancel\" button."},
        {IDC_INPUT_SEPARATE_FILES, "No I input file selected.\nPlease select a file or use the \"Cancel\" button."},
    };
    for (const auto& c : cases) {
        Click(c.option);
        rig->Requests();
        Click(IDC_INPUT_APPLY);
        EXPECT_EQ(Boxes().back(), std::string("CKLVInputDlg: ") + c.box);
        EXPECT_TRUE(Sets().empty()) << "not even the keep flag";
        EXPECT_TRUE(Visible());
    }
    OnDlg([&] { dlg->iFileName = "/d/a_I.kiq"; });
    Click(IDC_INPUT_APPLY);
    EXPECT_EQ(Boxes().back(),
              "CKLVInputDlg: No Q input file selected.\nPlease select a file or use the \"Cancel\" button.");
    EXPECT_FALSE(rig->GetBool(DataMgrParam::KeepSettingOnNewFile));
    EXPECT_FALSE(rig->Mgr().IsFileSelected());
}

// ---- a separate pair ----

TEST_F(InputDlgTest, AQFolderTakesTheQNameOfTheIFile)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    Show();
    // Without an I name: advice, and no browsing.
    Click(IDC_INPUT_BROWSE_Q_FOLDER);
    ASSERT_EQ(prompter.CallCount(), 1u);
    EXPECT_EQ(prompter.Calls()[0].box.caption, "Information");
    EXPECT_EQ(prompter.Calls()[0].box.text, "Please browse for the I file before selecting the Q folder.");

    const std::string iFile = Fixture("dm/left/Tone 1 I.kiq");
    prompter.PushPath(iFile);
    Click(IDC_INPUT_BROWSE_I_FILE);
    EXPECT_EQ(Checked(), IDC_INPUT_SEPARATE_FILES);
    EXPECT_EQ(Text(IDC_INPUT_NUM_POINTS), "2,000");
    prompter.PushPath(Fixture("dm/right/no need to select a file name"));
    Click(IDC_INPUT_BROWSE_Q_FOLDER);
    const auto folderCall = prompter.Calls().back();
    EXPECT_EQ(folderCall.file.defaultName, "no need to select a file name");
    EXPECT_EQ(folderCall.file.filter, "IQ Files (*.kiq)|*.kiq||");
    EXPECT_FALSE(folderCall.file.fileMustExist);
    EXPECT_EQ(dlg->qFileName, Fixture("dm/right/Tone 1 Q.kiq"));
    EXPECT_EQ(Text(IDC_INPUT_Q_FILE_NAME), dlg->qFileName);
    EXPECT_EQ(Text(IDC_INPUT_I_FILE_NAME), iFile) << "the I name stays";
    EXPECT_EQ(Text(IDC_INPUT_NUM_POINTS), "") << "no file information for a folder";

    rig->Broadcasts();
    Click(IDC_INPUT_APPLY);
    EXPECT_EQ(rig->Broadcasts().size(), 6u) << "one broadcast for the pair";
    EXPECT_TRUE(rig->GetBool(DataMgrParam::UseSeparateIQFiles));
    EXPECT_EQ(rig->GetText(DataMgrParam::InputQFile), Fixture("dm/right/Tone 1 Q.kiq"));
    EXPECT_EQ(rig->FileInfo()->markerCount, 3);

    // Shown again with the pair as input: the first option, both names, no
    // file information.
    Show();
    EXPECT_EQ(Checked(), IDC_INPUT_SEPARATE_FILES);
    EXPECT_EQ(Text(IDC_INPUT_I_FILE_NAME), iFile);
    EXPECT_EQ(Text(IDC_INPUT_SAMPLE_RATE), "");
}

TEST_F(InputDlgTest, ShowingFollowsTheDataManagersInputAndCancelOnlyHides)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    rig->Set(DataMgrParam::WARPNullDCOffset, true);
    rig->SelectFile(Fixture("warp_markers.whr"));
    Show();
    EXPECT_EQ(Checked(), IDC_INPUT_WARP_FILES);
    EXPECT_EQ(Text(IDC_INPUT_WARP_FILE_NAME), Fixture("warp_markers.whr"));
    EXPECT_EQ(Text(IDC_INPUT_NUM_POINTS), "4");
    EXPECT_EQ(Text(IDC_INPUT_SAMPLE_RATE), "1.000");
    OnDlg([&] { EXPECT_EQ(dlg->GetCheck(IDC_INPUT_WARP_DC_OFFSET), 1); });

    // Cancel hides and sends nothing; the main window comes to the front.
    const auto raised = [&] { return backend.Shown(frame.Handle())->raiseSerial; };
    plat::Gui::ProcessPending();
    const auto before = raised();
    rig->Requests();
    Click(IDC_INPUT_CANCEL);
    EXPECT_FALSE(Visible());
    EXPECT_TRUE(rig->Requests().empty());
    EXPECT_TRUE(plat::Gui::PumpUntil([&] { return raised() > before; }));

    // The WARP option with a WARP browse, and the DC check box on Apply.
    Show();
    OnDlg([&] { dlg->SetCheck(IDC_INPUT_WARP_DC_OFFSET, 0); });
    prompter.PushPath(Fixture("warp_bytes.wdf"));
    Click(IDC_INPUT_BROWSE_WARP_FILE);
    EXPECT_EQ(prompter.Calls().back().file.filter, "WARP Files (*.wdf)|*.wdf||");
    rig->Requests();
    Click(IDC_INPUT_APPLY);
    // The DC switch travels with the input it belongs to.
    EXPECT_EQ(Sets(), (std::vector<std::string>{Open(Fixture("warp_bytes.wdf"), false) + " dc 0"}));
    EXPECT_FALSE(rig->GetBool(DataMgrParam::WARPNullDCOffset));
}

// ---- an input that cannot be opened ----

// Random bytes under a name of every kind the dialog opens.
void WriteGarbage(const std::string& file, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(20000, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xff);
    lvtest::WriteWholeFile(file, bytes);
}

// Apply with an input that cannot be read changes nothing: one box says why,
// the dialog stays, and the recording in use stays the data manager's input,
// readable as before, with no new-input broadcast to reset the engines.
TEST_F(InputDlgTest, AnInputThatCannotBeReadLeavesTheOneInUse)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const std::string tiq = Fixture("instrument.tiq");
    WriteGarbage(dir.File("x.kiq"), 1);
    WriteGarbage(dir.File("x_I.kiq"), 2);
    WriteGarbage(dir.File("x_Q.kiq"), 3);
    WriteGarbage(dir.File("noise.wdf"), 4);
    WriteGarbage(dir.File("noise.whr"), 5);
    lvtest::WriteWholeFile(dir.File("words.txt"), "no numbers here, only words\nand more words\n");
    const std::string kiqAlone = dir.File("alone.kiq");
    WriteGarbage(kiqAlone, 6); // stands for alone_I.kiq and alone_Q.kiq, which are not there

    enum class How { Single, Pair, Warp, TextValue };
    const struct {
        const char* what;
        How how;
        std::string name, qName;
        std::string why; // the box's second line
    } cases[] = {
        {"random bytes named as a kiq pair", How::Single, dir.File("x_I.kiq"), "", ""},
        // Named by the first file of the pair tried.
        {"a kiq name whose pair is not there", How::Single, kiqAlone, "",
         lvtest::NotThere("Error opening input file.", dir.File("alone_I.kiq"))},
        {"random bytes as a separate pair", How::Pair, dir.File("x_I.kiq"), dir.File("x_Q.kiq"), ""},
        {"a WARP pair of random bytes", How::Warp, dir.File("noise.wdf"), "",
         "The sample rate was not found in the WARP header file.\nFile: " + dir.File("noise.wdf")},
        {"a text file of no numbers, \"Value\" at 1 Msps", How::TextValue, dir.File("words.txt"), "",
         "The input file holds no samples: no line begins with the numbers of the \"Value\" data format.\nFile: " +
             dir.File("words.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rig->SelectFile(tiq);
        rig->Broadcasts();
        Show();
        if (c.how == How::Pair) {
            prompter.PushPath(c.name);
            Click(IDC_INPUT_BROWSE_I_FILE);
            prompter.PushPath(c.qName);
            Click(IDC_INPUT_BROWSE_Q_FILE);
        } else if (c.how == How::Warp) {
            prompter.PushPath(c.name);
            Click(IDC_INPUT_BROWSE_WARP_FILE);
        } else {
            BrowseFile(c.name);
        }
        const std::size_t boxesBefore = Boxes().size();
        if (c.how == How::TextValue) {
            CKLVTextFileDlg* text = ApplyUntilTextDialog();
            ASSERT_TRUE(text);
            ASSERT_TRUE(text->SimulateSelect(IDC_TEXT_DATA_FORMAT, 0));
            ASSERT_TRUE(text->SimulateText(IDC_TEXT_SAMPLE_RATE, "1"));
            ASSERT_TRUE(text->SimulateClick(IDC_TEXT_APPLY));
            OnDlg([] {});
        } else {
            Click(IDC_INPUT_APPLY);
        }
        const std::vector<std::string> boxes = Boxes();
        ASSERT_EQ(boxes.size(), boxesBefore + 1) << "one box";
        const std::string box = boxes.back();
        const std::string first = "CKLVInputDlg: Input file cannot be loaded.\n";
        EXPECT_EQ(box.substr(0, first.size()), first) << box;
        if (!c.why.empty()) {
            EXPECT_EQ(box.substr(std::min(box.size(), first.size())), c.why);
        }
        EXPECT_GT(box.size(), first.size()) << "it says why";
        if (c.why.empty())
            EXPECT_NE(box.find(c.name), std::string::npos) << "it names the file";
        EXPECT_TRUE(Visible()) << "the dialog stays for another choice";
        EXPECT_TRUE(rig->Broadcasts().empty()) << "the engines keep the recording in use";
        EXPECT_FALSE(rig->GetBool(DataMgrParam::UseSeparateIQFiles));
        EXPECT_EQ(rig->GetText(DataMgrParam::InputFile), tiq);
        std::unique_ptr<CKFileInfo> info;
        EXPECT_EQ(Raised([&] { info = rig->FileInfo(); }).first, "(none)");
        EXPECT_TRUE(info && info->numPoints == 4 && info->sampleRate == 12.5e6);
        Click(IDC_INPUT_CANCEL);
    }
}

// A text recording in use keeps its layout and rate when another text file
// fails to open with a layout of its own.
TEST_F(InputDlgTest, ATextInputInUseKeepsItsLayoutWhenAnotherFailsToOpen)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const std::string csv = Fixture("csv_module.csv");
    rig->Set(DataMgrParam::TextSampleRate, 1.0);
    rig->Set(DataMgrParam::TextDataFormat, 4);
    rig->SelectFile(csv);
    std::unique_ptr<CKFileInfo> before = rig->FileInfo();
    ASSERT_TRUE(before);
    ASSERT_EQ(before->numPoints, 1000);
    lvtest::WriteWholeFile(dir.File("words.csv"), "I,Q\nnothing,here\n");

    Show();
    BrowseFile(dir.File("words.csv"));
    CKLVTextFileDlg* text = ApplyUntilTextDialog();
    ASSERT_TRUE(text);
    ASSERT_TRUE(text->SimulateSelect(IDC_TEXT_DATA_FORMAT, 1)); // "I Q"
    ASSERT_TRUE(text->SimulateText(IDC_TEXT_SAMPLE_RATE, "2"));
    ASSERT_TRUE(text->SimulateClick(IDC_TEXT_APPLY));
    OnDlg([] {});
    EXPECT_EQ(Boxes().back(), "CKLVInputDlg: Input file cannot be loaded.\nThe input file holds no samples: no line "
                              "begins with the numbers of the \"I Q\" data format.\nFile: " +
                                  dir.File("words.csv"));
    EXPECT_EQ(rig->GetText(DataMgrParam::InputFile), csv);
    std::unique_ptr<CKFileInfo> after = rig->FileInfo();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->numPoints, before->numPoints);
    EXPECT_EQ(after->isComplex, before->isComplex);
    EXPECT_DOUBLE_EQ(after->sampleRate, before->sampleRate) << "the rate its time column gives";
}

// While text file A plays ("I Q" at 2 kHz), the user applies text file B
// ("Time I Q", 1 kHz from its time column). The playback session's reads go
// on meanwhile: whichever moment between the dialog's requests one is served
// at, it reads A with A's layout and rate, or (once B is open) B with B's.
TEST_F(InputDlgTest, ReadsServedDuringAnApplyReadEachTextFileWithItsOwnLayoutAndRate)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const std::string a = Fixture("savetxt_tabs.txt"); // line k: 0.5 k, -0.25 k
    const std::string b = Fixture("time_iq_1000.txt"); // line k: k / 1000 s, k, -k
    rig->Set(DataMgrParam::TextSampleRate, 2000.0);
    rig->Set(DataMgrParam::TextDataFormat, 3);
    rig->SelectFile(a);
    Show();
    BrowseFile(b);

    struct Seen {
        std::string input;
        std::string error;
        double rate = 0.0;
        int points = 0;
        CKComplex sample{};
    };
    std::mutex lock;
    std::vector<Seen> seen;
    std::thread::id dialogThread;
    OnDlg([&] { dialogThread = std::this_thread::get_id(); });
    rig->BeforeEachRequest([&](int) {
        static thread_local bool reading = false;
        if (reading || std::this_thread::get_id() != dialogThread)
            return;
        reading = true;
        Seen s;
        s.input = rig->Mgr().GetInputFileName();
        DataReadRequest request;
        request.partialRead = 1;
        request.skipByPoints = 1;
        request.skipPoints = 10;
        request.readByPoints = 1;
        request.readPoints = 1;
        s.error = Raised([&] { CKUIThread::SetParam(&request, static_cast<int>(DataMgrParam::ReadData)); }).first;
        s.rate = request.sampleRate;
        if (request.data && request.data->numPoints > 0) {
            s.points = request.data->numPoints;
            s.sample = request.data->data[0];
        }
        reading = false;
        std::lock_guard<std::mutex> hold(lock);
        seen.push_back(s);
    });
    CKLVTextFileDlg* text = ApplyUntilTextDialog();
    ASSERT_TRUE(text);
    ASSERT_TRUE(text->SimulateSelect(IDC_TEXT_DATA_FORMAT, 3)); // "Time I Q"
    ASSERT_TRUE(text->SimulateClick(IDC_TEXT_APPLY));
    OnDlg([] {});
    rig->BeforeEachRequest(nullptr);
    EXPECT_FALSE(Visible()) << "applied";
    EXPECT_EQ(rig->GetText(DataMgrParam::InputFile), b);

    std::lock_guard<std::mutex> hold(lock);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().input, a);
    EXPECT_EQ(seen.back().input, b) << "the trial read comes after the open";
    for (const Seen& s : seen) {
        SCOPED_TRACE(s.input);
        EXPECT_EQ(s.error, "(none)");
        EXPECT_EQ(s.points, 1);
        if (s.input == a) {
            EXPECT_DOUBLE_EQ(s.rate, 2000.0);
            EXPECT_FLOAT_EQ(s.sample.re, 5.0f);
            EXPECT_FLOAT_EQ(s.sample.im, -2.5f);
        } else {
            EXPECT_DOUBLE_EQ(s.rate, 999.0 / 0.999);
            EXPECT_FLOAT_EQ(s.sample.re, 10.0f);
            EXPECT_FLOAT_EQ(s.sample.im, -10.0f);
        }
    }
}

// While the tiq recording plays, the user applies a WARP recording with its
// DC offset removed. Whichever moment after the open a playback read is
// served at, it reads the WARP samples without their mean (bytes 0, 128 and
// 255: a mean of -1/3 of a step, so the three sum to 0), never as stored
// with the switch of the recording before; a read before the open reads the
// tiq recording.
TEST_F(InputDlgTest, ReadsServedDuringAnApplyReadANewWARPFileWithItsOwnDCSwitch)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const std::string tiq = Fixture("instrument.tiq");
    const std::string warp = Fixture("warp_bytes.wdf");
    rig->Set(DataMgrParam::WARPNullDCOffset, false);
    rig->SelectFile(tiq);
    Show();
    OnDlg([&] { dlg->SetCheck(IDC_INPUT_WARP_DC_OFFSET, 1); });
    prompter.PushPath(warp);
    Click(IDC_INPUT_BROWSE_WARP_FILE);

    struct Seen {
        std::string input;
        std::string error;
        int points = 0;
        float sum = 0.0f;
    };
    std::mutex lock;
    std::vector<Seen> seen;
    std::thread::id dialogThread;
    OnDlg([&] { dialogThread = std::this_thread::get_id(); });
    rig->BeforeEachRequest([&](int) {
        static thread_local bool reading = false;
        if (reading || std::this_thread::get_id() != dialogThread)
            return;
        reading = true;
        Seen s;
        s.input = rig->Mgr().GetInputFileName();
        DataReadRequest request;
        request.ReadPointsFrom(0, 3);
        s.error = Raised([&] { CKUIThread::SetParam(&request, static_cast<int>(DataMgrParam::ReadData)); }).first;
        if (request.data) {
            s.points = request.data->numPoints;
            for (int k = 0; k < s.points; ++k)
                s.sum += request.data->data[k].re;
        }
        reading = false;
        std::lock_guard<std::mutex> hold(lock);
        seen.push_back(s);
    });
    Click(IDC_INPUT_APPLY);
    OnDlg([] {});
    rig->BeforeEachRequest(nullptr);
    EXPECT_FALSE(Visible()) << "applied";
    EXPECT_TRUE(rig->GetBool(DataMgrParam::WARPNullDCOffset));

    std::lock_guard<std::mutex> hold(lock);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front().input, tiq);
    EXPECT_EQ(seen.back().input, warp) << "a read after the open";
    for (const Seen& s : seen) {
        SCOPED_TRACE(s.input);
        EXPECT_EQ(s.error, "(none)");
        if (s.input == warp) {
            EXPECT_EQ(s.points, 3);
            EXPECT_NEAR(s.sum, 0.0f, 1e-6f) << "the mean removed";
        }
    }
}

// The keep flag belongs to the input that is opened with it: an Apply that is
// refused, or stops before it opens anything, leaves the flag in force as it
// was (and the saved settings with it).
TEST_F(InputDlgTest, OnlyAnOpenedInputTakesTheKeepFlag)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const std::string tiq = Fixture("instrument.tiq");
    WriteGarbage(dir.File("x.tiq"), 7);
    rig->SelectFile(tiq);
    ASSERT_FALSE(rig->GetBool(DataMgrParam::KeepSettingOnNewFile));
    Show();
    OnDlg([&] { dlg->SetCheck(IDC_INPUT_KEEP_SETTINGS, 1); });

    // Refused: the recording in use stays, and so does the flag.
    BrowseFile(dir.File("x.tiq"));
    OnDlg([&] { dlg->SetCheck(IDC_INPUT_KEEP_SETTINGS, 1); });
    rig->Broadcasts();
    Click(IDC_INPUT_APPLY);
    EXPECT_TRUE(Visible());
    EXPECT_EQ(rig->GetText(DataMgrParam::InputFile), tiq);
    EXPECT_FALSE(rig->GetBool(DataMgrParam::KeepSettingOnNewFile));
    // The text dialog closed: nothing is opened, nothing taken.
    BrowseFile(Fixture("pairs.txt"));
    OnDlg([&] { dlg->SetCheck(IDC_INPUT_KEEP_SETTINGS, 1); });
    CKLVTextFileDlg* text = ApplyUntilTextDialog();
    ASSERT_TRUE(text);
    ASSERT_TRUE(text->SimulateClose());
    OnDlg([] {});
    EXPECT_FALSE(rig->GetBool(DataMgrParam::KeepSettingOnNewFile));
    EXPECT_TRUE(rig->Broadcasts().empty());

    // Opened: the engines are told to keep their settings, and the flag is
    // the data manager's from now on.
    BrowseFile(Fixture("agilent.bin"));
    OnDlg([&] { dlg->SetCheck(IDC_INPUT_KEEP_SETTINGS, 1); });
    Click(IDC_INPUT_APPLY);
    EXPECT_FALSE(Visible());
    EXPECT_EQ(rig->GetText(DataMgrParam::InputFile), Fixture("agilent.bin"));
    EXPECT_EQ(rig->Broadcasts(), (std::vector<std::string>{"Playback:1", "SearchSession:1", "SpgmMgr:1", "PlotMgr:1",
                                                           "ViewSpgmMgr:1", "Export:1"}));
    EXPECT_TRUE(rig->GetBool(DataMgrParam::KeepSettingOnNewFile));
}

} // namespace
