// The search result thread and its "Search Results" dialog on a headless
// GUI, with recording workers in the places of the view spectrogram and the
// data manager.
#include "ResultDialogRig.h"

#include "playback/CKLVViewSpgmMgrWndw.h"
#include "recording/CKLVDataMgr.h"
#include "resources/LVResourceIds.h"
#include "search/CKLVPulseSearchResultDlg.h"
#include "search/CKLVSearchResultDlg.h"
#include "search/CKSearchResultType.h"
#include "search/CKSearchWorkingFiles.h"
#include "search/CKStandardSearchResultList.h"
#include "search/CKWaveformSearchResultList.h"

#include <cmath>
#include <filesystem>
#include <sstream>
#include <tuple>

namespace {

using lvtest::Raised;
using lvtest::Served;
using lvtest::WriteCarrierResults;
using namespace res;

class SearchResultDlgTest : public lvtest::ResultDialogTest {};

CarrierSearchResult Carrier(double frequency, double bandwidth, double start, double duration, float power)
{
    CarrierSearchResult r;
    r.frequency = frequency;
    r.bandwidth = bandwidth;
    r.startTime = start;
    r.duration = duration;
    r.power = power;
    return r;
}

// Carrier i at i + 1 MHz, starting at i ms, lasting 1 ms.
std::vector<CarrierSearchResult> Numbered(int count)
{
    std::vector<CarrierSearchResult> out;
    for (int i = 0; i < count; ++i)
        out.push_back(Carrier(1e6 * (i + 1), 1e3, 1e-3 * i, 1e-3, -50.0f));
    return out;
}

Served SetBool(int id, int index, bool value)
{
    return {MsgSetParam, id, index, value ? "b:1" : "b:0"};
}

Served SetDouble(int id, int index, double value)
{
    std::ostringstream text;
    text << "d:" << value;
    return {MsgSetParam, id, index, text.str()};
}

const Served kShowViewSpgm{MsgPlotShowPlot, 0, 1, ""};

// ---- the thread: routing, parameters and errors ----

TEST_F(SearchResultDlgTest, RequestsAreRoutedByTypeAndRefuseWhatTheyDoNotKnow)
{
    // The search RBW: stored by the "Search Results" dialog for any type but
    // the pulse ones, which refuse it.
    results->SetParam(SearchResultParamSearchRBW, SearchResultCarrier, 250e3);
    double rbw = 0;
    results->GetParam(rbw, SearchResultParamSearchRBW, 0);
    EXPECT_EQ(rbw, 250e3);
    for (double bad : {0.0, -1.0}) {
        auto [message, stack] = Raised([&] { results->SetParam(SearchResultParamSearchRBW, 1, bad); });
        EXPECT_EQ(message, "Invalid search RBW.");
        EXPECT_EQ(stack, "CKLVSearchResultDlg::SetSearchRBW\nCKLVSearchResultDlg::SetParam\n"
                         "CKLVSearchResultThread::OnMsgSetParam\nCKUIThread::SetParam\n");
    }
    results->GetParam(rbw, SearchResultParamSearchRBW, 0);
    EXPECT_EQ(rbw, 250e3);
    EXPECT_EQ(Raised([&] { results->SetParam(SearchResultParamSearchRBW, SearchResultPulse, 1e3); }).first,
              "Unknown parameter type.");
    EXPECT_EQ(Raised([&] { results->SetParam(1, 7, SearchResultCarrier); }).first, "Unknown parameter type.");
    EXPECT_EQ(Raised([&] { results->GetParam(rbw, SearchResultParamNumResults, 1); }).first,
              "Unknown parameter type.");
    // The pulse dialog completes a get without a value.
    EXPECT_EQ(Raised([&] { results->GetParam(rbw, SearchResultParamSearchRBW, SearchResultPulsePruning); }).first,
              "Returned data type was not double, which was expected.");
    // New results of a kind without a list.
    EXPECT_EQ(Raised([&] {
                  CKWaveformSearchResultList list;
                  results->SetParam(static_cast<void*>(&list), SearchResultParamNewResults, SearchResultCarrier);
              }).first,
              "Invalid search result type.");
    EXPECT_EQ(Raised([&] { results->SetParam(static_cast<void*>(nullptr), SearchResultParamNewResults, 2); }).first,
              "Null pointer to input data.");

    // Messages: each type to its dialog; errors are reported by the thread.
    Put(MsgSearchResultShowWindow, SearchResultStandard, 1);
    Put(MsgSearchResultShowWindow, SearchResultPulsePruning, 1);
    OnResults([&] {
        EXPECT_TRUE(Dlg().IsWindowVisible());
        EXPECT_TRUE(PulseDlg().IsWindowVisible());
    });
    Put(MsgSearchResultShowWindow, SearchResultPulse, 0);
    OnResults([&] { EXPECT_FALSE(PulseDlg().IsWindowVisible()); });
    Put(MsgSearchResultReset, 9);
    Put(MsgSearchResultShowResult, SearchResultPulse + 3);
    Put(MsgSearchResultSortResult, 0);
    Put(MsgSearchResultSortResult, SearchResultPulse); // nothing for the pulse types
    Put(MsgSaveSettings, 0);
    EXPECT_EQ(Reported(), (std::vector<std::string>{"Invalid search result type.", "Invalid search result type.",
                                                    "Invalid search result type.",
                                                    "Unhandled message in thread queue."}));
}

TEST_F(SearchResultDlgTest, SaveMessagesFreeTheirNameAndReportWhatTheyCannotSave)
{
    WriteCarrierResults(SearchResultCarrier, Numbered(3));
    auto save = [&](int type, const std::string* name) {
        Put(MsgSearchResultSaveResult, type, reinterpret_cast<intptr_t>(name ? new std::string(*name) : nullptr));
    };
    const std::string text = dir.File("Remote.CARSRCH"); // capitals are recognised
    const std::string binary = dir.File("remote.bincarsrch");
    const std::string unknown = dir.File("remote.txt");
    save(SearchResultCarrier, &text);
    save(SearchResultCarrier, &binary);
    save(SearchResultCarrier, &unknown);
    save(SearchResultCarrier, nullptr);
    save(12, &text);
    const std::string pruned = dir.File("pruned.bincarsrch");
    save(SearchResultCarrierPruning, &pruned); // no pruning results: said, nothing written
    EXPECT_EQ(lvtest::ReadWholeFile(text).rfind("carsrch v2\n", 0), 0u);
    EXPECT_EQ(lvtest::ReadWholeFile(binary), lvtest::CarrierBinary(2, Numbered(3)));
    EXPECT_FALSE(std::filesystem::exists(unknown));
    EXPECT_FALSE(std::filesystem::exists(pruned));
    EXPECT_EQ(Reported(), (std::vector<std::string>{
                              "Carrier search results are saved only to a \".carsrch\" or \".bincarsrch\" file:\n \"" +
                                  unknown + "\".",
                              "Null pointer to file name.", "Unknown search result type.",
                              "There are no search results."}));
}

// A result is saved only to a name that ends in its kind's extension, in any
// case: one that merely holds it ("x.carsrch.sh") is refused like one
// without it, and so before anything is looked at, results or none.
TEST_F(SearchResultDlgTest, ResultsAreSavedOnlyToANameThatEndsInTheirExtension)
{
    WriteCarrierResults(SearchResultCarrier, Numbered(3));
    const std::string carrier = "Carrier search results are saved only to a \".carsrch\" or \".bincarsrch\" file:\n \"";
    const std::string waveform = "Waveform search results are saved only to a \".wavsrch\" file:\n \"";
    const std::string standard = "Standard search results are saved only to a \".stdsrch\" file:\n \"";
    struct Case {
        int type;
        const char* name;
        const std::string* refusal; // null: saved
    };
    const Case cases[] = {
        {SearchResultCarrier, "a.carsrch.sh", &carrier},
        {SearchResultCarrier, "b.bincarsrch.txt", &carrier},
        {SearchResultCarrier, "c.carsrchx", &carrier},
        {SearchResultCarrier, "d.CARSRCH.sh", &carrier},
        {SearchResultCarrierPruning, "e.carsrch.sh", &carrier}, // no pruning results, refused all the same
        {SearchResultWaveform, "f.txt", &waveform},
        {SearchResultWaveform, "g.wavsrch.sh", &waveform},
        {SearchResultWaveform, "h.stdsrch", &waveform},
        {SearchResultStandard, "i", &standard},
        {SearchResultStandard, "j.stdsrch.bak", &standard},
        {SearchResultStandard, "k.wavsrch", &standard},
        {SearchResultCarrier, "l.CarSrch", nullptr},
        {SearchResultCarrier, "m.carsrch.bincarsrch", nullptr},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        Put(MsgSearchResultSaveResult, c.type, reinterpret_cast<intptr_t>(new std::string(dir.File(c.name))));
        if (c.refusal)
            expected.push_back(*c.refusal + dir.File(c.name) + "\".");
    }
    EXPECT_EQ(Reported(), expected);
    for (const Case& c : cases)
        EXPECT_EQ(std::filesystem::exists(dir.File(c.name)), c.refusal == nullptr) << c.name;
}

// ---- the page ----

TEST_F(SearchResultDlgTest, EachKindShowsItsLinesInItsFormat)
{
    WriteCarrierResults(SearchResultCarrier, {Carrier(2.4e9, 1.25e6, 0.0123456, 0.0005, -42.5f),
                                              Carrier(915e6, 200e3, 1.5, 2.25, -7.25f),
                                              Carrier(433.92e6, 12.5e3, 25e-6, 750e-9, -100.0f)});
    Put(MsgSearchResultReset, SearchResultCarrier);
    Put(MsgSearchResultSortResult, SearchResultCarrier);
    EXPECT_EQ(Lines(Dlg()), (std::vector<std::string>{
                                "Carrier Frequency\tBandwidth\tStart Time\tDuration\tPower",
                                "2.4 GHz\t1.25 MHz\t12.346 msec\t500.000 usec\t-42.50 dBm",
                                "915 MHz\t200 kHz\t1.500000 sec\t2.250 sec\t-7.25 dBm",
                                "433.92 MHz\t12.5 kHz\t25 usec\t750.000 nsec\t-100.00 dBm"}));
    EXPECT_EQ(Count(Dlg()), "3");
    EXPECT_EQ(Selected(Dlg(), IDC_RESULT_TYPE), "Carrier");
    EXPECT_EQ(Selected(Dlg(), IDC_RESULT_PARAMETER), "Carrier Frequency");

    // Waveform matches, delivered in blocks and ordered by time at the end.
    Put(MsgSearchResultReset, SearchResultWaveform);
    CKWaveformSearchResultList matches;
    WaveformSearchResult late{87.5f, 1500.0, 0.002};
    WaveformSearchResult early{12.0f, -250.0, 0.0005};
    matches.AddItem(late);
    results->SetParam(static_cast<void*>(&matches), SearchResultParamNewResults, SearchResultWaveform);
    matches.Clear();
    matches.AddItem(early);
    results->SetParam(static_cast<void*>(&matches), SearchResultParamNewResults, SearchResultWaveform);
    Sync();
    EXPECT_EQ(Lines(Dlg()), (std::vector<std::string>{"Shift Frequency\tStart Time\tConfidence (%)",
                                                      "1.5 kHz\t2.000 msec\t87.50", "-250 Hz\t500 usec\t12.00"}));
    Put(MsgSearchResultSortResult, SearchResultWaveform);
    EXPECT_EQ(Lines(Dlg())[1], "-250 Hz\t500 usec\t12.00");
    EXPECT_EQ(Selected(Dlg(), IDC_RESULT_TYPE), "Waveform");
    OnResults([&] { EXPECT_EQ(Dlg().GetItems(IDC_RESULT_PARAMETER).size(), 3u); });

    // Standard bursts.
    Put(MsgSearchResultReset, SearchResultStandard);
    CKStandardSearchResultList bursts;
    bursts.AddItem(StandardSearchResult{99.123f, 1.8e9, 0.25, 1});
    bursts.AddItem(StandardSearchResult{50.0f, 1.9e9, 0.125, 8});
    results->SetParam(static_cast<void*>(&bursts), SearchResultParamNewResults, SearchResultStandard);
    Put(MsgSearchResultSortResult, SearchResultStandard);
    EXPECT_EQ(Lines(Dlg()), (std::vector<std::string>{"Carrier Frequency\tStart Time\tConfidence (%)\tStandard",
                                                      "1.9 GHz\t125.000 msec\t50.00\tLTE",
                                                      "1.8 GHz\t250.000 msec\t99.12\tGSM"}));
    EXPECT_EQ(Selected(Dlg(), IDC_RESULT_PARAMETER), "Carrier Frequency");
    OnResults([&] { EXPECT_EQ(Dlg().GetItems(IDC_RESULT_PARAMETER).back(), "Standard"); });
    EXPECT_TRUE(Reported().empty());
}

TEST_F(SearchResultDlgTest, NoneFoundAndSearchInProgress)
{
    // A carrier search: the count runs while the page says it is searching.
    Put(MsgSearchResultReset, SearchResultCarrier);
    EXPECT_EQ(Lines(Dlg()), std::vector<std::string>{});
    EXPECT_EQ(Count(Dlg()), " ");
    results->SetParam(4, SearchResultParamNumResults, SearchResultCarrier);
    EXPECT_EQ(Lines(Dlg()), std::vector<std::string>{"Search in progress ..."});
    EXPECT_EQ(Count(Dlg()), "4");
    results->SetParam(-3, SearchResultParamNumResults, SearchResultCarrier);
    EXPECT_EQ(Count(Dlg()), "0");
    // Counts of a kind not shown change nothing.
    results->SetParam(9, SearchResultParamNumResults, SearchResultCarrierPruning);
    EXPECT_EQ(Count(Dlg()), "0");
    Put(MsgSearchResultSortResult, SearchResultCarrier);
    EXPECT_EQ(Lines(Dlg()), std::vector<std::string>{"None found"});
    EXPECT_EQ(Count(Dlg()), "0");

    // A waveform search: an empty block says it is still searching; the end
    // of the search says there are none.
    Put(MsgSearchResultReset, SearchResultWaveform);
    CKWaveformSearchResultList none;
    results->SetParam(static_cast<void*>(&none), SearchResultParamNewResults, SearchResultWaveform);
    EXPECT_EQ(Lines(Dlg()), std::vector<std::string>{"Search in progress ..."});
    Put(MsgSearchResultSortResult, SearchResultWaveform);
    EXPECT_EQ(Lines(Dlg()), std::vector<std::string>{"None found"});
    // Selecting the only line does nothing.
    SelectLine(Dlg(), 0);
    EXPECT_TRUE(ViewSpgm().empty());
    // "Undo" does nothing here.
    Click(Dlg(), IDC_RESULT_UNDO);
    EXPECT_EQ(Lines(Dlg()), std::vector<std::string>{"None found"});
    EXPECT_TRUE(Reported().empty());
}

// ---- scrolling and paging ----

TEST(ResultPagingTest, ScrollPositionsAndTargetsOverTheRange)
{
    using D = CKLVResultListDlg;
    // Position of the first visible result: nothing while all fit, else
    // 1 + round(first / (count - page) * 999) kept within 1..1000.
    struct Position {
        int first, count, page;
        std::optional<int> position;
    };
    const Position positions[] = {
        {0, 17, 17, std::nullopt}, {0, 5, 17, std::nullopt}, {0, 18, 17, 1},  {1, 18, 17, 1000},
        {0, 117, 17, 1},           {100, 117, 17, 1000},      {50, 117, 17, 501}, // 1 + 499.5 rounds up
        {1, 1017, 17, 2},          {33, 117, 17, 331},        {150, 117, 17, 1000},
    };
    for (const Position& p : positions) {
        SCOPED_TRACE(std::to_string(p.first) + " of " + std::to_string(p.count));
        EXPECT_EQ(D::ScrollPosition(p.first, p.count, p.page), p.position);
    }

    // What each use of the bar asks for (before it is kept in 0..count-page).
    using plat::ScrollCode;
    struct Target {
        ScrollCode code;
        int thumb, first, count, page, wanted;
    };
    const Target targets[] = {
        {ScrollCode::LineUp, 0, 0, 117, 17, 0},          {ScrollCode::LineUp, 0, 10, 117, 17, 9},
        {ScrollCode::LineDown, 0, 10, 117, 17, 11},      {ScrollCode::LineDown, 0, 100, 117, 17, 100},
        {ScrollCode::PageUp, 0, 10, 117, 17, -7},        {ScrollCode::PageDown, 0, 90, 117, 17, 107},
        {ScrollCode::ThumbTrack, 1, 50, 117, 17, 0},     {ScrollCode::ThumbTrack, 1000, 0, 117, 17, 100},
        {ScrollCode::ThumbTrack, 500, 0, 117, 17, 50},   {ScrollCode::ThumbTrack, 505, 0, 117, 17, 50},
        {ScrollCode::ThumbTrack, 506, 0, 117, 17, 51},   {ScrollCode::Top, 0, 60, 117, 17, 0},
        {ScrollCode::Bottom, 0, 0, 117, 17, 100},        {ScrollCode::ThumbPosition, 700, 3, 117, 17, 3},
        {ScrollCode::EndScroll, 0, 3, 117, 17, 3},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(static_cast<int>(t.code));
        EXPECT_EQ(D::ScrollTarget(t.code, t.thumb, t.first, t.count, t.page), t.wanted);
    }

    // A page never starts so late that it is less than full.
    EXPECT_EQ(D::FirstVisibleForPage(50, 30, 20), 10);
    EXPECT_EQ(D::FirstVisibleForPage(12, 30, 20), 10);
    EXPECT_EQ(D::FirstVisibleForPage(11, 30, 20), 11); // 30 is not less than 11 + 19
    EXPECT_EQ(D::FirstVisibleForPage(5, 10, 20), 0);
    EXPECT_EQ(D::FirstVisibleForPage(0, 0, 20), 0);
}

TEST_F(SearchResultDlgTest, TheScrollBarPagesThroughTheFile)
{
    const int count = 100;
    WriteCarrierResults(SearchResultCarrier, Numbered(count));
    Put(MsgSearchResultReset, SearchResultCarrier);
    Put(MsgSearchResultSortResult, SearchResultCarrier);
    int page = 0;
    OnResults([&] { page = Dlg().GetPageLines(); });
    ASSERT_GT(page, 5);
    // The first visible result, where the bar stands and whether it is on.
    auto state = [&] {
        int first = -1, position = 0;
        bool enabled = false;
        OnResults([&] {
            first = Dlg().GetFirstVisible();
            position = Dlg().GetPos(IDC_RESULT_SCROLL);
            enabled = Dlg().IsItemEnabled(IDC_RESULT_SCROLL);
        });
        const auto lines = Lines(Dlg());
        EXPECT_EQ(static_cast<int>(lines.size()), page + 1) << "a full page under the header";
        // Line 1 shows the first visible carrier.
        EXPECT_EQ(lines[1].substr(0, lines[1].find('\t')), std::to_string(first + 1) + " MHz");
        return std::make_tuple(first, position, enabled);
    };
    auto scroll = [&](plat::ScrollCode code, int thumb = 0) {
        ASSERT_TRUE(Dlg().SimulateScroll(IDC_RESULT_SCROLL, code, thumb));
        OnResults([] {});
    };
    const int last = count - page;
    EXPECT_EQ(state(), std::make_tuple(0, 1, true));
    scroll(plat::ScrollCode::LineUp);
    EXPECT_EQ(std::get<0>(state()), 0);
    scroll(plat::ScrollCode::LineDown);
    EXPECT_EQ(state(), std::make_tuple(1, *CKLVResultListDlg::ScrollPosition(1, count, page), true));
    scroll(plat::ScrollCode::PageDown);
    EXPECT_EQ(std::get<0>(state()), 1 + page);
    scroll(plat::ScrollCode::Bottom);
    EXPECT_EQ(state(), std::make_tuple(last, 1000, true));
    scroll(plat::ScrollCode::PageDown);
    EXPECT_EQ(std::get<0>(state()), last) << "kept at the last page";
    scroll(plat::ScrollCode::ThumbTrack, 500);
    EXPECT_EQ(std::get<0>(state()), static_cast<int>(std::lround(499.0 / 999.0 * last)));
    scroll(plat::ScrollCode::PageUp);
    scroll(plat::ScrollCode::PageUp);
    scroll(plat::ScrollCode::PageUp);
    scroll(plat::ScrollCode::PageUp);
    EXPECT_EQ(state(), std::make_tuple(0, 1, true)) << "kept at the first page";

    // A selected result is selected again when its page comes back.
    scroll(plat::ScrollCode::LineDown);
    SelectLine(Dlg(), 3); // result 3
    ViewSpgm();
    scroll(plat::ScrollCode::PageDown);
    OnResults([&] { EXPECT_EQ(Dlg().GetCurSel(IDC_RESULT_LIST), -1); });
    scroll(plat::ScrollCode::Top);
    OnResults([&] { EXPECT_EQ(Dlg().GetCurSel(IDC_RESULT_LIST), 4); });

    // Switching to a kind with fewer results shows its last page; a kind
    // whose results fit disables the bar.
    WriteCarrierResults(SearchResultCarrierPruning, Numbered(page + 3));
    scroll(plat::ScrollCode::Bottom);
    ASSERT_TRUE(Dlg().SimulateSelect(IDC_RESULT_TYPE, 3));
    EXPECT_EQ(std::get<0>(state()), 3);
    WriteCarrierResults(SearchResultCarrierPruning, Numbered(page));
    ASSERT_TRUE(Dlg().SimulateSelect(IDC_RESULT_TYPE, 0));
    ASSERT_TRUE(Dlg().SimulateSelect(IDC_RESULT_TYPE, 3));
    OnResults([&] {
        EXPECT_EQ(Dlg().GetFirstVisible(), 0);
        EXPECT_FALSE(Dlg().IsItemEnabled(IDC_RESULT_SCROLL));
    });
    EXPECT_TRUE(Reported().empty());
}

// ---- selection and the view spectrogram ----

TEST_F(SearchResultDlgTest, SelectingAResultOpensItsStretchInTheViewSpectrogram)
{
    WriteCarrierResults(SearchResultCarrier, {Carrier(1e9, 1e6, 0.5, 0.2, -30.0f), Carrier(2e9, 1e6, 1.25, 0.04, -30)});
    Put(MsgSearchResultReset, SearchResultCarrier);
    Put(MsgSearchResultSortResult, SearchResultCarrier);
    SelectLine(Dlg(), 0); // the header
    EXPECT_TRUE(ViewSpgm().empty());
    SelectLine(Dlg(), 2);
    // Markers at the start and the end, a range of 1.1 d with 0.05 d of
    // padding, then the start time and the show message.
    EXPECT_EQ(ViewSpgm(), (std::vector<Served>{SetBool(ViewSpgmParamMarkerOn, 1, true),
                                               SetDouble(ViewSpgmParamMarkerTime, 1, 1.25),
                                               SetBool(ViewSpgmParamMarkerOn, 2, true),
                                               SetDouble(ViewSpgmParamMarkerTime, 2, 1.29),
                                               SetDouble(ViewSpgmParamTimeRange, 0, 0.044),
                                               SetDouble(ViewSpgmParamPaddingTime, 0, 0.002),
                                               SetDouble(ViewSpgmParamTimeStart, 0, 1.25), kShowViewSpgm}));
    OnResults([&] { EXPECT_EQ(Dlg().GetSelected(), 1); });

    // A waveform match is a moment: one marker; range and padding stay.
    Put(MsgSearchResultReset, SearchResultWaveform);
    CKWaveformSearchResultList matches;
    matches.AddItem(WaveformSearchResult{80.0f, 0.0, 0.75});
    results->SetParam(static_cast<void*>(&matches), SearchResultParamNewResults, SearchResultWaveform);
    Sync();
    SelectLine(Dlg(), 1);
    EXPECT_EQ(ViewSpgm(), (std::vector<Served>{SetBool(ViewSpgmParamMarkerOn, 1, true),
                                               SetDouble(ViewSpgmParamMarkerTime, 1, 0.75),
                                               SetBool(ViewSpgmParamMarkerOn, 2, false),
                                               SetDouble(ViewSpgmParamTimeStart, 0, 0.75), kShowViewSpgm}));

    // A view spectrogram that does not serve: the error is reported.
    viewSpgm.StopThread();
    SelectLine(Dlg(), 0);
    SelectLine(Dlg(), 1);
    ASSERT_EQ(Reported().size(), 1u);
    EXPECT_EQ(Reported()[0], "The receiving thread is not serving its message queue.");
}

TEST_F(SearchResultDlgTest, TheSelectionStaysInViewWithALineAroundIt)
{
    WriteCarrierResults(SearchResultCarrier, Numbered(60));
    Put(MsgSearchResultReset, SearchResultCarrier);
    Put(MsgSearchResultSortResult, SearchResultCarrier);
    int page = 0;
    OnResults([&] { page = Dlg().GetPageLines(); });
    // The last line of a full page that is not the last: the page moves down
    // one line and the selection stays on the same result.
    SelectLine(Dlg(), page);
    OnResults([&] {
        EXPECT_EQ(Dlg().GetSelected(), page - 1);
        EXPECT_EQ(Dlg().GetFirstVisible(), 1);
        EXPECT_EQ(Dlg().GetCurSel(IDC_RESULT_LIST), page - 1);
        EXPECT_EQ(Dlg().GetPos(IDC_RESULT_SCROLL), *CKLVResultListDlg::ScrollPosition(1, 60, page));
    });
    // The first visible one, with results above: the page moves up one line.
    SelectLine(Dlg(), 1);
    OnResults([&] {
        EXPECT_EQ(Dlg().GetSelected(), 1);
        EXPECT_EQ(Dlg().GetFirstVisible(), 0);
        EXPECT_EQ(Dlg().GetCurSel(IDC_RESULT_LIST), 2);
    });
    // At the top the page stays.
    SelectLine(Dlg(), 1);
    OnResults([&] { EXPECT_EQ(Dlg().GetFirstVisible(), 0); });
    EXPECT_EQ(ViewSpgm().size(), 3u * 8u);
}

// ---- sort and save ----

TEST_F(SearchResultDlgTest, SortOrdersTheKindShownAndIsRefusedWhileASearchHoldsIt)
{
    WriteCarrierResults(SearchResultCarrier, {Carrier(1e6, 1, 0, 1, -30.0f), Carrier(2e6, 1, 0, 1, -10.0f),
                                              Carrier(3e6, 1, 0, 1, -20.0f)});
    Put(MsgSearchResultReset, SearchResultCarrier);
    Put(MsgSearchResultSortResult, SearchResultCarrier);
    auto powers = [&] {
        std::vector<float> out;
        for (const CarrierSearchResult& r : lvtest::ReadCarrierResults(SearchResultCarrier))
            out.push_back(r.power);
        return out;
    };
    // "Power", "Decreasing".
    ASSERT_TRUE(Dlg().SimulateSelect(IDC_RESULT_PARAMETER, 4));
    Click(Dlg(), IDC_RESULT_DECREASING);
    Click(Dlg(), IDC_RESULT_SORT);
    EXPECT_EQ(powers(), (std::vector<float>{-10.0f, -20.0f, -30.0f}));
    EXPECT_EQ(Lines(Dlg())[1], "2 MHz\t1 Hz\t0.0 sec\t1.000 sec\t-10.00 dBm");

    // While the search session holds the carrier results, Sort is refused.
    ASSERT_TRUE(CKSearchWorkingFiles::Claim(SearchResultCarrier, 0));
    ASSERT_TRUE(Dlg().SimulateSelect(IDC_RESULT_PARAMETER, 0));
    Click(Dlg(), IDC_RESULT_INCREASING);
    Click(Dlg(), IDC_RESULT_SORT);
    CKSearchWorkingFiles::Release(SearchResultCarrier);
    EXPECT_EQ(Boxes(), std::vector<std::string>{std::string("Search Results: ") + CKLVResultListDlg::kBusyText});
    EXPECT_EQ(powers(), (std::vector<float>{-10.0f, -20.0f, -30.0f}));
    Click(Dlg(), IDC_RESULT_SORT);
    EXPECT_EQ(powers(), (std::vector<float>{-30.0f, -10.0f, -20.0f}));

    // The lists sort in memory, a running search or not.
    Put(MsgSearchResultReset, SearchResultStandard);
    CKStandardSearchResultList bursts;
    bursts.AddItem(StandardSearchResult{10.0f, 3e9, 0.1, 1});
    bursts.AddItem(StandardSearchResult{90.0f, 1e9, 0.2, 2});
    results->SetParam(static_cast<void*>(&bursts), SearchResultParamNewResults, SearchResultStandard);
    ASSERT_TRUE(Dlg().SimulateSelect(IDC_RESULT_PARAMETER, 0));
    Click(Dlg(), IDC_RESULT_SORT);
    EXPECT_EQ(Lines(Dlg())[1], "1 GHz\t200.000 msec\t90.00\tEDGE");
}

TEST_F(SearchResultDlgTest, SaveToFileProposesTheInputsNameAndCompletesTheExtension)
{
    WriteCarrierResults(SearchResultCarrierPruning, Numbered(2));
    Put(MsgSearchResultReset, SearchResultCarrierPruning);
    Put(MsgSearchResultShowResult, SearchResultCarrierPruning);
    data.AnswerText(static_cast<int>(DataMgrParam::BaseFileName), "Tone 1");
    // A name without an extension, the binary filter chosen.
    prompter.PushPath(dir.File("pruned"), 2);
    Click(Dlg(), IDC_RESULT_SAVE);
    auto calls = prompter.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, plat::ScriptedPrompter::Call::SaveFile);
    EXPECT_EQ(calls[0].file.defaultName, "Tone 1.carsrch");
    EXPECT_EQ(calls[0].file.filter,
              "Carrier Search Text Files (*.carsrch)|*.carsrch|Carrier Search Binary Files (*.bincarsrch)|*.bincarsrch||");
    EXPECT_EQ(calls[0].file.filterIndex, 1);
    EXPECT_TRUE(calls[0].file.pathMustExist);
    EXPECT_EQ(lvtest::ReadWholeFile(dir.File("pruned.bincarsrch")), lvtest::CarrierBinary(2, Numbered(2)));

    // An existing final name is asked about; No asks for a name again.
    prompter.PushPath(dir.File("pruned"), 2);
    prompter.PushAnswer(plat::Answer::No);
    Click(Dlg(), IDC_RESULT_SAVE);
    calls = prompter.Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2].box.text, dir.File("pruned.bincarsrch") + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(calls[3].file.defaultName, dir.File("pruned.bincarsrch"));

    // A text name in capitals is kept as it is. Without an input the
    // kind's own name is proposed.
    data.AnswerText(static_cast<int>(DataMgrParam::BaseFileName), "");
    prompter.PushPath(dir.File("PRUNED.CARSRCH"));
    Click(Dlg(), IDC_RESULT_SAVE);
    EXPECT_EQ(prompter.Calls().back().file.defaultName, "Pruning Results.carsrch");
    EXPECT_EQ(lvtest::ReadWholeFile(dir.File("PRUNED.CARSRCH")).rfind("carsrch v2\nCarrier Frequency (Hz)", 0), 0u);

    // Waveform results go to a ".wavsrch" file.
    Put(MsgSearchResultReset, SearchResultWaveform);
    CKWaveformSearchResultList matches;
    matches.AddItem(WaveformSearchResult{80.0f, 0.0, 0.75});
    results->SetParam(static_cast<void*>(&matches), SearchResultParamNewResults, SearchResultWaveform);
    prompter.PushPath(dir.File("matches"));
    Click(Dlg(), IDC_RESULT_SAVE);
    EXPECT_EQ(prompter.Calls().back().file.defaultName, "Waveform Search Results.wavsrch");
    EXPECT_EQ(lvtest::ReadWholeFile(dir.File("matches.wavsrch")),
              "wavsrch v1\nShift Frequency (Hz)\tCorrelation Time (sec)\tConfidence (%)\n"
              "0.000000e+00\t7.500000e-01\t80.00\n");
    // The one box was the question.
    EXPECT_EQ(Reported().size(), 1u);
}

// ---- window behaviour ----

TEST_F(SearchResultDlgTest, TheWindowCentresOnceHidesOnCloseAndKeepsWithinThePlotArea)
{
    Put(MsgSearchResultShowWindow, SearchResultCarrier, 1);
    plat::Rect shown;
    OnResults([&] { shown = Dlg().GetWindowRect(); });
    const plat::Rect main = frame.GetWindowRect();
    EXPECT_NEAR(shown.left + shown.Width() / 2, main.left + main.Width() / 2, 1);
    EXPECT_NEAR(shown.top + shown.Height() / 2, main.top + main.Height() / 2, 1);
    ASSERT_TRUE(Dlg().SimulateClose());
    OnResults([&] { EXPECT_FALSE(Dlg().IsWindowVisible()); });

    // Moved up past the plot area, it comes back to the area's top; shown
    // again, it stays where it was.
    const plat::Rect area = frame.GetCentralRect();
    OnResults([&] { Dlg().MoveWindow({10, area.top - 40, 10 + shown.Width(), area.top - 40 + shown.Height()}); });
    Put(MsgSearchResultShowWindow, SearchResultCarrier, 1);
    OnResults([&] {
        EXPECT_EQ(Dlg().GetWindowRect().top, area.top);
        EXPECT_EQ(Dlg().GetWindowRect().left, 10);
    });
}

} // namespace
