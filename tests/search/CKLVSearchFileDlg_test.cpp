// "Read a Search Results File" on a headless GUI, on a thread of its own as
// the UI manager's: a recording worker stands in for the result thread to
// show what the dialog tells it, and the real result thread shows a file.
#include "ResultDialogRig.h"

#include "recording/CKLVDataMgr.h"
#include "resources/LVResourceIds.h"
#include "search/CKCarrierSearchResultFile.h"
#include "search/CKLVPulseSearchResultDlg.h"
#include "search/CKLVSearchResultDlg.h"
#include "search/CKPulseSearchResultFile.h"
#include "search/CKSearchResultType.h"
#include "search/CKSearchWorkingFiles.h"
#include "search/CKStandardSearchResultList.h"
#include "search/CKWaveformSearchResultList.h"

#include <filesystem>
#include <sys/stat.h>
#include <utility>

namespace {

using lvtest::Served;
using namespace res;

// The column line is the same for both versions of the text format. Version 1 rows simply stop
// before the power, whatever this heading says.
constexpr const char* kCarrierTextHeader =
    "Carrier Frequency (Hz)\tBandwidth (Hz)\tStart Time (sec)\tDuration (sec)\tPower (dBm)\n";
// The one row holds the same values as ThePulse(), so text and binary files can be compared with
// one expected record. Here the PRI comes last, after the rise and fall times.
constexpr const char* kPulseText =
    "pulsrch v1\nPeak Power (dBm)\tAverage Power (dBm)\tStart Time (sec)\tDuration (sec)\tRise Time (sec)\t"
    "Fall Time (sec)\tPRI (sec)\n"
    "-10.50\t-13.25\t1.000000e-03\t2.000000e-06\t1.000000e-07\t2.000000e-07\t1.000000e-03\n";

// Only the power varies, because a version 1 file has none and its carriers are read with -200
// dBm. The other values must match the text row in the test below, since they are compared
// exactly.
CarrierSearchResult TheCarrier(float power)
{
    CarrierSearchResult r;
    r.frequency = 2.4e9;
    r.bandwidth = 1.25e6;
    r.startTime = 0.0123456;
    r.duration = 0.0005;
    r.power = power;
    return r;
}

// Must stay in step with kPulseText: the tests expect this record from the text form as well as
// from the binary form.
PulseSearchResult ThePulse()
{
    PulseSearchResult r;
    r.peakPower = -10.5f;
    r.averagePower = -13.25f;
    r.startTime = 1e-3;
    r.width = 2e-6;
    r.riseTime = 1e-7;
    r.fallTime = 2e-7;
    r.pri = 1e-3;
    return r;
}

// The dialog with a recording worker in the place of the result thread.
class SearchFileDlgTest : public lvtest::ShellTest {
protected:
    // The order matters. The backend is installed before the first window is made, and the
    // recording worker is running and reachable through gSearchResultThread before the dialog that
    // talks to it exists. The empty OnDlg call waits for the dialog's thread to answer, after
    // which the dialog must be there.
    void SetUp() override
    {
        ShellTest::SetUp();
        plat::Gui::Install(&backend);
        frame.Create("Lumivra", plat::Rect{0, 0, 1000, 800}, plat::wstyle::Visible);
        gSearchResultThread = &results;
        ASSERT_TRUE(results.StartThread());
        host = std::make_unique<lvtest::FileDlgHost>(&frame);
        ASSERT_TRUE(host->StartThread());
        OnDlg([] {});
        ASSERT_TRUE(host->dlg);
    }
    // Undoes SetUp backwards. The dialog goes first, because it uses both the worker and the
    // frame; the global pointer is cleared once the worker has stopped; the frame's pending
    // messages are processed before the backend is removed.
    void TearDown() override
    {
        host.reset();
        results.StopThread();
        gSearchResultThread = nullptr;
        frame.DestroyWindow();
        plat::Gui::ProcessPending();
        plat::Gui::Uninstall();
        ShellTest::TearDown();
    }
    // Runs fn on the dialog's own thread and waits for it, so fn may capture locals by reference.
    // A failed assertion here leaves just this helper, not the test that called it.
    void OnDlg(const std::function<void()>& fn) { ASSERT_TRUE(host->Thread().Call(fn)); }
    // The user types the path and presses "Read File"; what the result
    // thread was told.
    std::vector<Served> Read(const std::string& path)
    {
        // A successful read hides the dialog, so it is shown again before the next one.
        OnDlg([&] { host->dlg->ShowWindow(true); });
        EXPECT_TRUE(host->dlg->SimulateText(IDC_SEARCH_FILE_PATH, path));
        EXPECT_TRUE(host->dlg->SimulateClick(IDC_SEARCH_FILE_READ));
        // Two waits, in this order: the empty call returns when the dialog's thread has finished
        // with the click, so its messages have been sent, and Sync then lets the worker record
        // them. The other way round, Take could miss some. Take also empties the record, so the
        // next read starts from nothing.
        OnDlg([] {});
        results.Sync();
        return results.Take();
    }
    // The window is asked on the thread that owns it, and the answer is carried back through the
    // captured local.
    bool Visible()
    {
        bool visible = false;
        OnDlg([&] { visible = host->dlg->IsWindowVisible(); });
        return visible;
    }

    plat::TestBackend backend;
    lvtest::TempFolder dir;
    plat::Window frame;
    // Declared before host, so that it outlives the dialog's thread even where the members are
    // destroyed without TearDown having run to its end.
    lvtest::RecordingWorker results{"SearchResult"};
    std::unique_ptr<lvtest::FileDlgHost> host;
};

// The carriers themselves travel through the working file, so the messages carry no data: the page
// is reset, told to load the file, then made visible.
std::vector<Served> ShownCarrier()
{
    return {{MsgSearchResultReset, SearchResultCarrier, 0, ""},
            {MsgSearchResultShowResult, SearchResultCarrier, 0, ""},
            {MsgSearchResultShowWindow, SearchResultCarrier, 1, ""}};
}

// As for carriers, the pulses go through their working file, but no reset is sent before the page
// is told to show them.
std::vector<Served> ShownPulse()
{
    return {{MsgSearchResultShowResult, SearchResultPulse, 0, ""},
            {MsgSearchResultShowWindow, SearchResultPulse, 1, ""}};
}

// Standard and waveform results have no working file here: the list is passed in memory, which the
// worker records as "p" for a pointer. The reset must come before the list, or it would clear what
// was just handed over.
std::vector<Served> HandedList(int kind)
{
    return {{MsgSearchResultReset, kind, 0, ""},
            {MsgSetParam, SearchResultParamNewResults, kind, "p"},
            {MsgSearchResultShowWindow, kind, 1, ""}};
}

TEST_F(SearchFileDlgTest, EachKindOfFileIsFoundByItsContentAndHandedOver)
{
    // Both working files are checked for every case. An empty vector therefore also says that a
    // file of another kind wrote nothing there.
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Served> told;
        std::vector<CarrierSearchResult> carriers; // the carrier working file after
        std::vector<PulseSearchResult> pulses;     // the pulse working file after
    };
    // The power expected from version 1 files, which do not store one.
    const CarrierSearchResult v1 = TheCarrier(-200.0f);
    const CarrierSearchResult v2 = TheCarrier(-42.5f);
    const std::string carrierLine = "2.400000e+09\t1.250000e+06\t1.234560e-02\t5.000000e-04";
    // The name does not decide the kind: pulse text called "pulses.wavsrch" is still read as
    // pulses. A binary version 1 carrier file without records cannot be told from an empty pulse
    // file, and the pulse kind wins.
    const Case cases[] = {
        {"v2.bincarsrch", lvtest::CarrierBinary(2, {v2}), ShownCarrier(), {v2}, {}},
        {"v1.bincarsrch", lvtest::CarrierBinary(1, {v1}), ShownCarrier(), {v1}, {}},
        {"found.binpulsrch", lvtest::PulseBinary({ThePulse()}), ShownPulse(), {}, {ThePulse()}},
        // An empty version-1 carrier file reads as pulses too: it is a pulse file.
        {"empty-v1.bincarsrch", lvtest::CarrierBinary(1, {}), ShownPulse(), {}, {}},
        {"v2.carsrch", std::string("carsrch v2\n") + kCarrierTextHeader + carrierLine + "\t-42.50\n", ShownCarrier(),
         {v2}, {}},
        {"v1.carsrch", std::string("carsrch v1\n") + kCarrierTextHeader + carrierLine + "\n", ShownCarrier(), {v1}, {}},
        {"found.pulsrch", kPulseText, ShownPulse(), {}, {ThePulse()}},
        {"pulses.wavsrch", kPulseText, ShownPulse(), {}, {ThePulse()}}, // misnamed
        {"bursts.stdsrch",
         "stdsrch v1\nCarrier Frequency (Hz)\tCorrelation Time (sec)\tConfidence (%)\tStandard\n"
         "1.800000e+09\t2.500000e-01\t99.12\tGSM\n",
         HandedList(SearchResultStandard), {}, {}},
        {"matches.wavsrch",
         "wavsrch v1\nShift Frequency (Hz)\tCorrelation Time (sec)\tConfidence (%)\n"
         "1.500000e+03\t2.000000e-03\t87.50\n",
         HandedList(SearchResultWaveform), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Working files of an earlier read are emptied first.
        lvtest::WriteCarrierResults(SearchResultCarrier, {});
        // Without this, the records of the previous case would still be there and could pass for
        // the result of this one.
        lvtest::WritePulseResults(SearchResultPulse, {});
        const std::string path = dir.File(c.name);
        lvtest::WriteFile(path, c.bytes);
        EXPECT_EQ(Read(path), c.told);
        // A read that succeeds closes the dialog from view; one that fails leaves it open, as the
        // next test shows.
        EXPECT_FALSE(Visible());
        const auto carriers = lvtest::ReadCarrierResults(SearchResultCarrier);
        // Has to be an ASSERT: the loop indexes both vectors with the same i, so unequal sizes
        // would read past the end of the shorter one.
        ASSERT_EQ(carriers.size(), c.carriers.size());
        for (std::size_t i = 0; i < carriers.size(); ++i) {
            EXPECT_EQ(carriers[i].power, c.carriers[i].power);
            EXPECT_EQ(carriers[i].frequency, c.carriers[i].frequency);
            EXPECT_EQ(carriers[i].startTime, c.carriers[i].startTime);
            EXPECT_EQ(carriers[i].duration, c.carriers[i].duration);
        }
        const auto pulses = lvtest::ReadPulseResults(SearchResultPulse);
        // Guards the loop below in the same way.
        ASSERT_EQ(pulses.size(), c.pulses.size());
        for (std::size_t i = 0; i < pulses.size(); ++i) {
            EXPECT_EQ(pulses[i].peakPower, c.pulses[i].peakPower);
            EXPECT_EQ(pulses[i].pri, c.pulses[i].pri);
        }
    }
    // A version-1 carrier file becomes version 2 on the way.
    lvtest::WriteFile(dir.File("again.bincarsrch"), lvtest::CarrierBinary(1, {v1}));
    Read(dir.File("again.bincarsrch"));
    // The first four bytes are the version, 2 with its low byte first. The length is given because
    // the literal contains zero bytes and would otherwise end after the first.
    EXPECT_EQ(lvtest::ReadWholeFile(CKLVDataMgr::MakeCarrierSearchTempFileName()).substr(0, 4),
              std::string("\x02\0\0\0", 4));
    // Trying a file against the kinds it does not match must leave no error behind, as long as one
    // kind fits in the end.
    EXPECT_TRUE(Reported().empty());
}

TEST_F(SearchFileDlgTest, AFileOfNoKindIsReportedAndTheDialogStays)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each row breaks in its own place: no bytes at all, a first word lacking its last letter, a
    // count of 5 with no records behind it, plain text, and then numbers with something stuck to
    // them. In the last four the first line is right, so it is the row that must be turned down.
    const Case cases[] = {
        {"empty.carsrch", ""},
        {"damaged.carsrch", std::string("carsrc v2\n") + kCarrierTextHeader + "1\t2\t3\t4\t5\n"},
        {"short.bincarsrch", std::string("\x02\0\0\0\x05\0\0\0", 8)}, // five records promised, none there
        {"notes.txt", "hello\n"},
        // Results whose numbers are not whole: a decimal comma, a glued unit
        // or name. Their leading digits (-40, 87, 50) are no results.
        {"comma.carsrch", std::string("carsrch v2\n") + kCarrierTextHeader + "1e6\t2e3\t0.1\t0.5\t-40,50\n"},
        {"unit.pulsrch", "pulsrch v1\nheader\n-10 -13 1e-3 2e-6 1e-7 1e-7 2.5e-3s\n"},
        {"comma.wavsrch", "wavsrch v1\nheader\n1.5e6\t1.234e-3\t87,12\n"},
        {"glued.stdsrch", "stdsrch v1\nheader\n9e8\t2.5\t50.00GSM\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        lvtest::WriteFile(path, c.bytes);
        // The result thread hears nothing, so the page keeps what it was showing.
        EXPECT_TRUE(Read(path).empty());
        EXPECT_TRUE(Visible());
        // The path stays in the box, so the user can correct it without typing it again.
        OnDlg([&] { EXPECT_EQ(host->dlg->GetItemText(IDC_SEARCH_FILE_PATH), path); });
    }
    // One report for each file, with the same text, and not one for every kind that was tried.
    EXPECT_EQ(Reported(), std::vector<std::string>(std::size(cases), CKLVSearchFileDlg::kNoKindText));

    // A path that cannot be opened fails in the first test.
    const std::string missing = dir.File("missing.carsrch");
    EXPECT_TRUE(Read(missing).empty());
    // The earlier reports are still in the list, so the last one is taken. It speaks of a carrier
    // file because that kind is tried first, and the name plays no part in it.
    EXPECT_EQ(Reported().back(),
              "Error opening carrier search file\n \"" + missing + "\": No such file or directory.");
}

// A name that is no regular file is refused at once, by what it is: a
// device that never ends or a pipe nobody writes to would hold the user
// interface manager's thread for good.
TEST_F(SearchFileDlgTest, ADeviceAPipeOrAFolderIsRefusedAtOnceNamingWhatItIs)
{
    // Opening a pipe for reading normally waits for a writer, and this one never gets any. The
    // kind of file therefore has to be looked up before it is opened.
    const std::string pipe = dir.File("pipe.carsrch");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = dir.File("folder.carsrch");
    std::filesystem::create_directory(folder);
    std::vector<std::pair<std::string, std::string>> names = {{pipe, "it is a pipe (FIFO), not a regular file"},
                                                              {folder, "it is a folder, not a file"}};
    // Added only where the system has it, so the test also runs without a /dev/zero.
    if (std::filesystem::exists("/dev/zero"))
        names.push_back({"/dev/zero", "it is a device, not a regular file"});
    std::vector<std::string> expected;
    for (const auto& [path, why] : names) {
        SCOPED_TRACE(path);
        // That Read returns at all is part of the test: it waits for the dialog's thread, which
        // would never answer if it were stuck in the file.
        EXPECT_TRUE(Read(path).empty());
        EXPECT_TRUE(Visible());
        // Built in the order of the reads, so the comparison after the loop also checks that each
        // name gave exactly one report.
        expected.push_back("Error opening carrier search file\n \"" + path + "\": " + why + ".");
    }
    EXPECT_EQ(Reported(), expected);
    // The thread goes on serving: a file read next is shown.
    const std::string pulses = dir.File("p.pulsrch");
    lvtest::WriteFile(pulses, kPulseText);
    EXPECT_EQ(Read(pulses), ShownPulse());
}

TEST_F(SearchFileDlgTest, ReadingIsRefusedWhileASearchWritesThatKind)
{
    const std::string path = dir.File("v2.bincarsrch");
    lvtest::WriteFile(path, lvtest::CarrierBinary(2, {TheCarrier(-1.0f)}));
    // Empties the working file, so that the check after the release can tell whether the refused
    // read wrote to it.
    lvtest::WriteCarrierResults(SearchResultCarrier, {});
    // Plays the part of a running search: while the claim is held, the carrier working file
    // belongs to the search.
    ASSERT_TRUE(CKSearchWorkingFiles::Claim(SearchResultCarrier, 0));
    EXPECT_TRUE(Read(path).empty());
    // A kind that is not held is read meanwhile.
    const std::string pulses = dir.File("p.pulsrch");
    lvtest::WriteFile(pulses, kPulseText);
    // Claims are held per kind, so the carrier claim does not stand in the way of pulses.
    EXPECT_EQ(Read(pulses), ShownPulse());
    CKSearchWorkingFiles::Release(SearchResultCarrier);
    // Still empty: the refusal came before the file's one carrier could reach the working file.
    EXPECT_TRUE(lvtest::ReadCarrierResults(SearchResultCarrier).empty());
    std::vector<std::string> boxes;
    for (const auto& c : prompter.Calls())
        boxes.push_back(c.box.caption + ": " + c.box.text);
    // The refusal is a message box and not a reported error, so it is looked for among the
    // prompter's calls. There is exactly one, from the carrier read; the pulse read raised none.
    EXPECT_EQ(boxes, std::vector<std::string>{std::string("CKLVSearchFileDlg: ") + CKLVResultListDlg::kBusyText});
    // The same file is accepted once the claim is released, so it was the claim and not the
    // content that was refused.
    EXPECT_EQ(Read(path), ShownCarrier());
}

TEST_F(SearchFileDlgTest, BrowseFillsThePathAndADeepPathIsTakenWhole)
{
    // Queues the answer the file prompt will give. It is used up by one prompt, so the second
    // click on "Browse" below finds none and counts as cancelled.
    prompter.PushPath(dir.File("chosen.stdsrch"));
    OnDlg([&] { host->dlg->ShowWindow(true); });
    ASSERT_TRUE(host->dlg->SimulateClick(IDC_SEARCH_FILE_BROWSE));
    OnDlg([&] { EXPECT_EQ(host->dlg->GetItemText(IDC_SEARCH_FILE_PATH), dir.File("chosen.stdsrch")); });
    const auto call = prompter.Calls().back();
    EXPECT_EQ(call.kind, plat::ScriptedPrompter::Call::OpenFile);
    EXPECT_EQ(call.file.filter, CKLVSearchFileDlg::kFilter);
    EXPECT_EQ(call.file.filterIndex, 1);
    EXPECT_TRUE(call.file.fileMustExist && call.file.pathMustExist);
    // Cancel changes nothing.
    ASSERT_TRUE(host->dlg->SimulateClick(IDC_SEARCH_FILE_BROWSE));
    OnDlg([&] { EXPECT_EQ(host->dlg->GetItemText(IDC_SEARCH_FILE_PATH), dir.File("chosen.stdsrch")); });

    // A file whose path is longer than 259 characters, chosen and typed.
    std::string deep = dir.path;
    // Each round adds 41 characters, a slash and a 40-letter folder, so the names stay short while
    // the path grows. From 20 characters it takes seven rounds: 20 + 7 x 41 = 307.
    while (deep.size() < 300)
        deep += "/" + std::string(40, 'd');
    ASSERT_TRUE(std::filesystem::create_directories(deep));
    const std::string file = deep + "/found.binpulsrch";
    lvtest::WriteFile(file, lvtest::PulseBinary({ThePulse()}));
    prompter.PushPath(file);
    ASSERT_TRUE(host->dlg->SimulateClick(IDC_SEARCH_FILE_BROWSE));
    // The whole path must come back from the edit box; one cut at 259 characters would differ
    // here.
    OnDlg([&] { EXPECT_EQ(host->dlg->GetItemText(IDC_SEARCH_FILE_PATH), file); });
    // Emptied so that the single pulse counted below can only come from this read.
    lvtest::WritePulseResults(SearchResultPulse, {});
    // Read types the path again, so the long name is tested through the keyboard as well as
    // through the prompt. The comparison also shows that browsing alone told the result thread
    // nothing.
    EXPECT_EQ(Read(file), ShownPulse());
    EXPECT_EQ(lvtest::ReadPulseResults(SearchResultPulse).size(), 1u);
    EXPECT_TRUE(Reported().empty());
}

// The dialog and the real result thread: a file read is shown.
class ReadAndShowTest : public lvtest::ResultDialogTest {};

TEST_F(ReadAndShowTest, ACarrierFileReadIsShownWhateverKindWasShownBefore)
{
    lvtest::FileDlgHost host(&frame);
    ASSERT_TRUE(host.StartThread());
    // Waits until the dialog's thread is serving, so that host.dlg can be used from here on.
    ASSERT_TRUE(host.Thread().Call([] {}));
    // The page shows standard results before.
    Put(MsgSearchResultReset, SearchResultStandard);
    const std::string path = dir.File("old.carsrch");
    lvtest::WriteFile(path, std::string("carsrch v1\n") + kCarrierTextHeader +
                                "9.150000e+08\t2.000000e+05\t1.500000e+00\t2.250000e+00\n");
    ASSERT_TRUE(host.Thread().Call([&] { host.dlg->ShowWindow(true); }));
    ASSERT_TRUE(host.dlg->SimulateText(IDC_SEARCH_FILE_PATH, path));
    ASSERT_TRUE(host.dlg->SimulateClick(IDC_SEARCH_FILE_READ));
    // First the dialog's thread finishes the read and sends its messages, then Sync waits for the
    // result thread to handle them. Looking at the list earlier could still find the old page.
    ASSERT_TRUE(host.Thread().Call([] {}));
    Sync();
    // The file is version 1, so the power column shows the -200 dBm given to carriers without one.
    // The other values are scaled for display: 9.15e8 Hz becomes 915 MHz.
    EXPECT_EQ(Lines(Dlg()), (std::vector<std::string>{"Carrier Frequency\tBandwidth\tStart Time\tDuration\tPower",
                                                      "915 MHz\t200 kHz\t1.500000 sec\t2.250 sec\t-200.00 dBm"}));
    // The page was on standard results, so the read has switched the type as well as the lines.
    EXPECT_EQ(Selected(Dlg(), IDC_RESULT_TYPE), "Carrier");
    OnResults([&] { EXPECT_TRUE(Dlg().IsWindowVisible()); });

    // A standard file replaces the standard results; a waveform file then
    // leaves them alone.
    const std::string bursts = dir.File("b.stdsrch");
    // The second line can be any text: the word "header" is accepted where the column names
    // usually stand.
    lvtest::WriteFile(bursts, "stdsrch v1\nheader\n1.800000e+09\t2.500000e-01\t99.12\tGSM\n");
    const std::string matches = dir.File("m.wavsrch");
    lvtest::WriteFile(matches, "wavsrch v1\nheader\n1.500000e+03\t2.000000e-03\t87.50\n");
    // The burst file is read twice on purpose. If its results were added and not replaced, the
    // standard list would hold two entries at the end.
    for (const std::string& file : {bursts, bursts, matches}) {
        ASSERT_TRUE(host.Thread().Call([&] { host.dlg->ShowWindow(true); }));
        ASSERT_TRUE(host.dlg->SimulateText(IDC_SEARCH_FILE_PATH, file));
        ASSERT_TRUE(host.dlg->SimulateClick(IDC_SEARCH_FILE_READ));
        ASSERT_TRUE(host.Thread().Call([] {}));
    }
    // One wait is enough for the three reads, since each was finished on the dialog's side before
    // the next began.
    Sync();
    // The lists belong to the result thread, so they are counted there.
    OnResults([&] {
        EXPECT_EQ(Dlg().GetStandardList()->GetCount(), 1);
        EXPECT_EQ(Dlg().GetWaveformList()->GetCount(), 1);
    });
    // The file read last decides what is on the page, although the standard results are still
    // kept.
    EXPECT_EQ(Lines(Dlg()), (std::vector<std::string>{"Shift Frequency\tStart Time\tConfidence (%)",
                                                      "1.5 kHz\t2.000 msec\t87.50"}));
    EXPECT_TRUE(Reported().empty());
    // The dialog was made with the fixture's frame as its parent, so its thread is ended while
    // that frame still exists.
    host.StopThread();
}

} // namespace
