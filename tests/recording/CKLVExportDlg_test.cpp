// The Export dialog on a headless GUI: it lives on a worker thread as the UI
// manager's dialogs do, is driven the way its view drives it (Simulate*), and
// talks to the real export thread, which reads from the real data manager.
#include "DataMgrRig.h"

#include "common/NotNumbers.h"
#include "framework/CKBoundParamIds.h"
#include "framework/CKGetSetData.h"
#include "recording/CKLVExportDlg.h"
#include "recording/CKLVExportSession.h"
#include "recording/CKLVExportSessionThread.h"
#include "recording/CKTIQFile.h"
#include "resources/LVResourceIds.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using namespace res;

// A spectrogram manager that knows its two markers' times.
class MarkerSpgm : public CKUIThread {
public:
    // The member initialisers run before the constructor's body, so both times are set before the
    // thread starts and can be asked for them.
    MarkerSpgm(double m1, double m2) : CKUIThread("MarkerSpgm"), m1_(m1), m2_(m2) { StartThread(); }
    // The thread is stopped here, while this class's handler and times still exist. One test has
    // stopped it already by hand, so this can be a second stop.
    ~MarkerSpgm() override { StopThread(); }

protected:
    // Answers one parameter: index 0 is the first marker, index 1 the second, and any other index
    // gives 0.0. Every other parameter raises an error, so a wrong request shows up in the test
    // instead of passing as a time.
    void OnMsgGetParam(CKGetSetData& r) override
    {
        if (r.paramType != CKBoundParamId::kSpgmMgrMarkerTime)
            throw new CKError("Unknown parameter type.");
        r.dataType = GetSetDataType::Double;
        r.doubleValue = r.index == 0 ? m1_ : r.index == 1 ? m2_ : 0.0;
    }

private:
    double m1_, m2_;
};

// Puts an export thread of its own behind the global pointer, so that a test can set the session's
// parameters and read them back directly. Input goes in through Simulate* and the scripted
// prompter; the results are read on the dialog's side with OnDlg and on the session's side with
// GetParam.
class ExportDlgTest : public lvtest::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        ASSERT_TRUE(exporter.StartThread());
        // The global is switched only after the thread has started, so whoever follows it finds a
        // thread that is running.
        gExportSessionThread = &exporter;
        dlg = host ? host->exportDlg : nullptr;
        ASSERT_TRUE(dlg);
    }
    // The exporter is a member of this fixture and dies with it, so the global goes back to the
    // rig's exporter before the base class tears down the rest.
    void TearDown() override
    {
        exporter.StopThread();
        gExportSessionThread = &rig->exporter;
        DialogTest::TearDown();
    }

    // The empty OnDlg call waits its turn on the dialog's thread, so the checks after a Click see
    // what it did. A failed ASSERT leaves only this helper, not the test that called it.
    void Click(int id)
    {
        ASSERT_TRUE(dlg->SimulateClick(id));
        OnDlg([] {});
    }
    void Type(int id, const std::string& text)
    {
        ASSERT_TRUE(dlg->SimulateText(id, text));
        OnDlg([] {});
    }
    // Hides the dialog first, so that each call is a real change from hidden to shown and the
    // times are loaded again even if it was open. The marker flag has to be set before the second
    // ShowWindow, which acts on it.
    void Show(bool markers = false)
    {
        OnDlg([&] {
            dlg->ShowWindow(false);
            dlg->useMarkerTimes = markers;
            dlg->ShowWindow(true);
        });
    }
    // The lambda writes to a local by reference, which relies on OnDlg returning only once the
    // lambda has run. Check and Visible rely on the same.
    std::string Text(int id)
    {
        std::string text;
        OnDlg([&] { text = dlg->GetItemText(id); });
        return text;
    }
    int Check(int id)
    {
        int state = 0;
        OnDlg([&] { state = dlg->GetCheck(id); });
        return state;
    }
    bool Visible()
    {
        bool visible = false;
        OnDlg([&] { visible = dlg->IsWindowVisible(); });
        return visible;
    }
    // The answer is queued before the click, because the save dialog asks for it during the click.
    // It covers one save dialog only: a test that expects an overwrite question must queue that
    // answer too, and so has to do these steps itself.
    void Browse(const std::string& typed, int filter)
    {
        prompter.PushPath(typed, filter);
        Click(IDC_EXPORT_BROWSE);
    }
    int32_t Status()
    {
        int status = 0;
        exporter.GetParam(status, static_cast<int>(ExportParam::Status), 0);
        return status;
    }
    // Polls up to 20,000 times with a pause of at least 1 ms, so a hung export fails the test
    // after some 20 seconds or more. Idle is also the state before a start, so call this only once
    // the start has been sent.
    bool WaitIdle()
    {
        for (int i = 0; i < 20000; ++i) {
            if (Status() == CKLVExportSession::kStatusIdle)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    std::string SessionName()
    {
        std::string name;
        exporter.GetParam(name, static_cast<int>(ExportParam::FileName));
        return name;
    }

    CKLVExportSessionThread exporter;
    // Belongs to the host; the fixture only borrows it.
    CKLVExportDlg* dlg = nullptr;
};

TEST(ExportDlgNames, TheFilterAndTheSessionReadTheFileNamesOwnExtension)
{
    // A folder whose name carries an extension of its own: the chosen
    // filter's extension still goes on, and the session writes the format
    // the filter stands for.
    struct Case {
        const char* typed;
        // The filter's place in the save dialog's list, counted from 1: all files, KIQ, TIQ, MAT,
        // WARP, Agilent bin, text.
        int filter;
        const char* shown;
        ExportFormat written;
    };
    const Case cases[] = {
        {"my.kiq.d/rec", 2, "my.kiq.d/rec.kiq", ExportFormat::KIQ},
        {"a.TIQ/rec", 3, "a.TIQ/rec.tiq", ExportFormat::TIQ},
        {"x.mat.y/rec", 4, "x.mat.y/rec.mat", ExportFormat::MAT},
        {"old.wdf/rec", 5, "old.wdf/rec.wdf", ExportFormat::WARP},
        {"notes.txt/rec", 7, "notes.txt/rec.txt", ExportFormat::Text},
        {"my.kiq.d/rec.KIQ", 2, "my.kiq.d/rec.KIQ", ExportFormat::KIQ},
        {"my.tiq.d/rec.mat", 3, "my.tiq.d/rec.mat.tiq", ExportFormat::TIQ},
        // Only the ending counts: a mark inside the name is no extension.
        {"out.kiq.v2", 6, "out.kiq.v2.bin", ExportFormat::AgilentBin},
        {"my.binary", 6, "my.binary.bin", ExportFormat::AgilentBin},
        {"rec.mat.x", 4, "rec.mat.x.mat", ExportFormat::MAT},
        // The other file of the filter's pair names it already.
        {"rec.bin.txt", 6, "rec.bin.txt", ExportFormat::AgilentBin},
        {"rec.WHR", 5, "rec.WHR", ExportFormat::WARP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The name shown is what the session is then asked about, so the two functions are checked
        // as a chain: a wrong extension here would also choose a wrong format.
        const std::string shown = CKLVExportDlg::WithFilterExtension(c.typed, c.filter);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(CKLVExportSession::FormatOfName(shown), c.written);
    }
}

TEST_F(ExportDlgTest, TheChosenFilterAppendsItsExtension)
{
    struct Case {
        const char* typed;
        int filter;
        const char* shown;
    };
    // Filter 1 stands for all files and adds nothing. The order of the rows matters at the end:
    // the last one leaves rec.TXT as the name that the cancelled browse must keep.
    const Case cases[] = {
        {"rec", 1, "rec"},          {"rec", 2, "rec.kiq"},         {"rec.KIQ", 2, "rec.KIQ"},
        {"rec", 3, "rec.tiq"},      {"rec.mat", 3, "rec.mat.tiq"}, {"rec", 4, "rec.mat"},
        {"rec", 5, "rec.wdf"},      {"rec", 6, "rec.bin"},         {"rec.BIN", 6, "rec.BIN"},
        {"rec", 7, "rec.txt"},      {"rec.TXT", 7, "rec.TXT"},
    };
    Show();
    for (const Case& c : cases) {
        Browse(dir.File(c.typed), c.filter);
        EXPECT_EQ(Text(IDC_EXPORT_FILE_NAME), dir.File(c.shown)) << c.typed << " " << c.filter;
        EXPECT_EQ(dlg->outputFileName, dir.File(c.shown));
        EXPECT_EQ(CKLVExportDlg::WithFilterExtension(c.typed, c.filter), c.shown);
    }
    // The save dialog: the seven filters, the first one chosen, an existing folder.
    const auto calls = prompter.Calls();
    ASSERT_EQ(calls.size(), std::size(cases)) << "no box: none of the files exists";
    EXPECT_EQ(calls[0].kind, plat::ScriptedPrompter::Call::SaveFile);
    EXPECT_EQ(calls[0].file.filter,
              "All Files (*.kiq;*.tiq;*.mat;*.wdf;*.bin;*.txt)|*.kiq;*.tiq;*.mat;*.wdf;*.bin;*.txt|KIQ Files "
              "(*.kiq)|*.kiq|TIQ Files (*.tiq)|*.tiq|MAT Files (*.mat)|*.mat|WARP Files (*.wdf)|*.wdf|Agilent bin "
              "Files (*.bin)|*.bin|Text Files (*.txt)|*.txt||");
    EXPECT_EQ(calls[0].file.filterIndex, 1);
    EXPECT_TRUE(calls[0].file.pathMustExist);
    // This is the first browse, made before any name was chosen, so there is none to offer.
    EXPECT_EQ(calls[0].file.defaultName, "");
    // Cancelled: the name stays.
    Click(IDC_EXPORT_BROWSE);
    EXPECT_EQ(dlg->outputFileName, dir.File("rec.TXT"));
}

TEST_F(ExportDlgTest, TheOverwriteQuestionNamesTheFilesTheExportWillWrite)
{
    // Only the Q file of the pair exists: the question is about it.
    lvtest::WriteWholeFile(dir.File("rec_Q.kiq"), "old");
    Show();
    // With filter 2, "rec" becomes rec.kiq, a name that stands for the pair rec_I.kiq and
    // rec_Q.kiq. No file called rec.kiq exists, so the question can only come from looking for the
    // pair.
    prompter.PushPath(dir.File("rec"), 2);
    prompter.PushAnswer(plat::Answer::No);
    Click(IDC_EXPORT_BROWSE); // asked again, then cancelled
    EXPECT_EQ(dlg->outputFileName, "");
    auto calls = prompter.Calls();
    // The save dialog, the question answered No, and the save dialog again.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].box.caption, "Confirm Save As");
    EXPECT_EQ(calls[1].box.text, dir.File("rec_Q.kiq") + "\nalready exists.\nDo you want to replace it?");
    EXPECT_EQ(calls[1].box.buttons, plat::Buttons::YesNo);
    EXPECT_EQ(calls[2].file.defaultName, dir.File("rec.kiq")) << "the dialog comes back with the final name";
    EXPECT_EQ(calls[2].file.filterIndex, 2);

    lvtest::WriteWholeFile(dir.File("rec_I.kiq"), "old");
    prompter.PushPath(dir.File("rec.kiq"), 1);
    prompter.PushAnswer(plat::Answer::Yes);
    Click(IDC_EXPORT_BROWSE);
    EXPECT_EQ(dlg->outputFileName, dir.File("rec.kiq"));
    calls = prompter.Calls();
    EXPECT_EQ(calls.back().box.text, dir.File("rec_I.kiq") + "\n" + dir.File("rec_Q.kiq") +
                                         "\nalready exist.\nDo you want to replace them?");
    EXPECT_EQ(lvtest::ReadWholeFile(dir.File("rec_I.kiq")), "old") << "browsing creates nothing";
}

TEST_F(ExportDlgTest, ShowingTheDialogShowsTheTimesInTheirUnits)
{
    exporter.SetParam(false, static_cast<int>(ExportParam::AllTime), 0);
    exporter.SetParam(true, static_cast<int>(ExportParam::AgilentFormat), 0);
    // The overload for a double takes the value last, after the parameter and its index, while the
    // one for a bool takes it first.
    exporter.SetParam(static_cast<int>(ExportParam::StartTime), 0, 0.0005);
    exporter.SetParam(static_cast<int>(ExportParam::StopTime), 0, 2.5);
    Show();
    // 0.0005 s is 500 usec. The number of decimals follows the unit, three for usec, six for msec
    // and nine for sec, so the last digit is a nanosecond in each.
    EXPECT_EQ(Text(IDC_EXPORT_START_TIME), "500.000");
    EXPECT_EQ(Text(IDC_EXPORT_START_UNITS), "usec");
    EXPECT_EQ(Text(IDC_EXPORT_STOP_TIME), "2.500000000");
    EXPECT_EQ(Text(IDC_EXPORT_STOP_UNITS), "sec");
    EXPECT_EQ(Check(IDC_EXPORT_ALL_TIME), 0);
    EXPECT_EQ(Check(IDC_EXPORT_AGILENT_FORMAT), 1);

    exporter.SetParam(static_cast<int>(ExportParam::StartTime), 0, 0.0);
    exporter.SetParam(true, static_cast<int>(ExportParam::AllTime), 0);
    Show();
    // Zero has no size to choose a unit by; it is shown bare, in the smallest unit.
    EXPECT_EQ(Text(IDC_EXPORT_START_TIME), "0");
    EXPECT_EQ(Text(IDC_EXPORT_START_UNITS), "psec");
    EXPECT_EQ(Check(IDC_EXPORT_ALL_TIME), 1);

    // Opened for the markers: marker 1 at 0.8 s, marker 2 at 0.3 s.
    {
        MarkerSpgm spgm(0.8, 0.3);
        CKUIThread* before = gSpgmMgrThread;
        gSpgmMgrThread = &spgm;
        Show(true);
        // Put back before spgm leaves its scope, so the global never points to a destroyed
        // manager. Show has returned by then, and the dialog has its times.
        gSpgmMgrThread = before;
    }
    // Marker 1 is the later one here, so the dialog must put the two in order: 0.3 s becomes the
    // start and 0.8 s the stop.
    EXPECT_EQ(Text(IDC_EXPORT_START_TIME), "300.000000");
    EXPECT_EQ(Text(IDC_EXPORT_START_UNITS), "msec");
    EXPECT_EQ(Text(IDC_EXPORT_STOP_TIME), "800.000000");
    EXPECT_EQ(Text(IDC_EXPORT_STOP_UNITS), "msec");
    EXPECT_EQ(Check(IDC_EXPORT_ALL_TIME), 0) << "the marker span is offered";

    EXPECT_TRUE(Boxes().empty());

    // A spectrogram manager that cannot give them: its error is reported,
    // and the session's times are offered.
    {
        MarkerSpgm spgm(0.8, 0.3);
        // A stopped thread takes no requests, so asking it for a marker raises the queue's "not
        // serving" error.
        spgm.StopThread();
        CKUIThread* before = gSpgmMgrThread;
        gSpgmMgrThread = &spgm;
        Show(true);
        gSpgmMgrThread = before;
    }
    // 2.5 s and the checked box are what the session was given above, not what the marker span
    // left in the dialog.
    EXPECT_EQ(Text(IDC_EXPORT_STOP_TIME), "2.500000000");
    EXPECT_EQ(Check(IDC_EXPORT_ALL_TIME), 1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Processing Error: " + std::string(CKThreadQueue::kNotServingText) +
                                                "\n\nWould you like to write the error details to a file?"});
}

TEST_F(ExportDlgTest, ExportRefusesWhatIsMissingOrWrongAndStartsNothing)
{
    Show();
    // No name yet.
    Click(IDC_EXPORT_EXPORT);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Processing Error: " + std::string(CKLVExportDlg::kNoOutputFile) +
                                                "\n\nWould you like to write the error details to a file?"});
    EXPECT_EQ(SessionName(), "") << "nothing was sent";

    // A unit letter switches the unit and leaves the edit; typing unchecks all time.
    Browse(dir.File("out"), 3);
    Type(IDC_EXPORT_START_TIME, "1s");
    EXPECT_EQ(Text(IDC_EXPORT_START_TIME), "1");
    EXPECT_EQ(Text(IDC_EXPORT_START_UNITS), "sec");
    EXPECT_EQ(Check(IDC_EXPORT_ALL_TIME), 0);
    // 1000 msec is 1 s, exactly the start time. The stop must be greater, not equal, and the two
    // are compared as times: by the bare numbers, 1000 against 1 would pass.
    Type(IDC_EXPORT_STOP_TIME, "1000m");
    EXPECT_EQ(Text(IDC_EXPORT_STOP_UNITS), "msec");
    prompter.Calls();
    const std::size_t boxes = Boxes().size();
    Click(IDC_EXPORT_EXPORT);
    ASSERT_EQ(Boxes().size(), boxes + 1);
    EXPECT_EQ(Boxes().back(), "CKLVExportDlg: Stop time must be greater than start time.");
    EXPECT_EQ(prompter.Calls().back().box.icon, plat::Icon::Warning);
    EXPECT_EQ(SessionName(), dir.File("out.tiq")) << "what was set before the check stays set";
    EXPECT_EQ(Status(), CKLVExportSession::kStatusIdle) << "no start";
    EXPECT_TRUE(Visible());

    // A negative start is the session's to refuse; text that is no number
    // read whole the dialog's, the other time being a good one.
    struct Case {
        int edit;
        const char* text;
        std::string box;
    };
    // Both texts are read as numbers, so they get past the dialog's own check and it is the
    // session that refuses them.
    std::vector<Case> cases = {
        {IDC_EXPORT_START_TIME, "-1", "Invalid start time."},
        {IDC_EXPORT_START_TIME, "-1e3", "Invalid start time."},
    };
    for (const char* text : lvtest::kNotNumbers) {
        cases.push_back(
            {IDC_EXPORT_START_TIME, text, "The start time is not a number. Please enter a valid start time."});
        cases.push_back({IDC_EXPORT_STOP_TIME, text, "The stop time is not a number. Please enter a valid stop time."});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edit == IDC_EXPORT_START_TIME ? "start " : "stop ") + c.text);
        // Both edits get good values again in each round, so only the text under test can be at
        // fault. 0 to 1000 is a valid span in whatever units the edits were left in.
        Type(IDC_EXPORT_START_TIME, "0");
        Type(IDC_EXPORT_STOP_TIME, "1000");
        Type(c.edit, c.text);
        EXPECT_EQ(Text(c.edit), c.text) << "no unit letter: the text stays as typed";
        const std::size_t before = Boxes().size();
        Click(IDC_EXPORT_EXPORT);
        EXPECT_EQ(Boxes().size(), before + 1);
        // Goes on to the next case instead of ending the test; without a new box, the check below
        // would read one from an earlier case.
        if (Boxes().size() != before + 1)
            continue;
        EXPECT_EQ(Boxes().back(), "Processing Error: " + c.box +
                                      "\n\nWould you like to write the error details to a file?");
        EXPECT_EQ(Status(), CKLVExportSession::kStatusIdle);
        EXPECT_TRUE(Visible());
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.tiq")));
}

TEST_F(ExportDlgTest, ExportWritesTheChosenSpanAndHidesTheDialog)
{
    // 2,000 points at 390,625 Hz: 1 ms to 2 ms is points 391 to 781.
    constexpr int n = 2000;
    std::vector<CKComplex> samples(n);
    // Neighbouring samples differ by 1/2000, far more than the 1e-6 allowed below, so a span that
    // is off by one point fails.
    for (int k = 0; k < n; ++k)
        samples[k] = {static_cast<float>(k) / n, -static_cast<float>(k) / n};
    {
        CKTIQFile in;
        in.Set(n, samples.data(), 390625.0, 0.0);
        // One step is 2^-31, which makes 1.0 the full scale of a 32-bit integer; the samples stay
        // below it, the largest being 1999/2000.
        in.scaling = 1.0f / 2147483648.0f;
        in.WriteToFile(dir.File("in.tiq").c_str());
    }
    rig->SelectFile(dir.File("in.tiq"));
    Show();
    Browse(dir.File("span"), 3);
    EXPECT_EQ(Text(IDC_EXPORT_START_UNITS), "psec") << "the session's start, 0 s";
    // Blanks around the number and an exponent are a number read whole.
    Type(IDC_EXPORT_START_TIME, " 1m ");
    Type(IDC_EXPORT_STOP_TIME, "2e0m");
    EXPECT_EQ(Text(IDC_EXPORT_START_UNITS), "msec");
    EXPECT_EQ(Text(IDC_EXPORT_STOP_UNITS), "msec");
    Click(IDC_EXPORT_EXPORT);
    EXPECT_FALSE(Visible());
    ASSERT_TRUE(WaitIdle());
    // An idle status alone does not show that the export thread is done with its messages; an
    // error box that came late would be missed by the next check.
    lvtest::SyncWith(exporter);
    EXPECT_TRUE(Boxes().empty());
    CKTIQFile out;
    out.ReadFromFile(dir.File("span.tiq").c_str());
    // 0.001 s x 390,625 Hz = 390.625, rounded to point 391; 0.002 s gives 781.25, rounded to 781.
    // Both ends are included: 781 - 391 + 1 = 391 points.
    ASSERT_EQ(out.numPoints, 391);
    EXPECT_NEAR(out.data[0].re, samples[391].re, 1e-6);
    EXPECT_NEAR(out.data[390].im, samples[781].im, 1e-6);
}

} // namespace
