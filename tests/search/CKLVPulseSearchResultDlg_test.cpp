// The pulse results dialog of the search result thread on a headless GUI.
#include "ResultDialogRig.h"

#include "framework/CKWorkingFolder.h"
#include "recording/CKLVDataMgr.h"

#include <cmath>
#include <sstream>
#include "playback/CKLVViewSpgmMgrWndw.h"
#include "resources/LVResourceIds.h"
#include "search/CKLVPulseSearchResultDlg.h"
#include "search/CKSearchResultType.h"
#include "search/CKSearchWorkingFiles.h"

#include <filesystem>

namespace {

using lvtest::Served;
using namespace res;

class PulseResultDlgTest : public lvtest::ResultDialogTest {
protected:
    // The start times of the pulse working file, in ms, in file order.
    std::vector<int> StartsMs(int type = SearchResultPulse)
    {
        std::vector<int> out;
        for (const PulseSearchResult& r : lvtest::ReadPulseResults(type))
            out.push_back(static_cast<int>(std::lround(r.startTime * 1e3)));
        return out;
    }
    void SortBy(int item, bool ascending)
    {
        ASSERT_TRUE(PulseDlg().SimulateSelect(IDC_RESULT_PARAMETER, item));
        Click(PulseDlg(), ascending ? IDC_RESULT_INCREASING : IDC_RESULT_DECREASING);
        Click(PulseDlg(), IDC_RESULT_SORT);
    }
};

PulseSearchResult Pulse(float peak, float average, double start, double width, double rise, double fall, double pri)
{
    PulseSearchResult r;
    r.peakPower = peak;
    r.averagePower = average;
    r.startTime = start;
    r.width = width;
    r.riseTime = rise;
    r.fallTime = fall;
    r.pri = pri;
    return r;
}

// Each field orders the three pulses (started at 1, 2 and 3 ms) its own way.
std::vector<PulseSearchResult> ThreePulses()
{
    return {Pulse(-10, -20, 1e-3, 3e-6, 2e-7, 3e-7, 2e-3),  // PRI middle, rise middle, fall high
            Pulse(-30, -10, 2e-3, 1e-6, 3e-7, 1e-7, 1e-3),  // PRI low,    rise high,   fall low
            Pulse(-20, -30, 3e-3, 2e-6, 1e-7, 2e-7, 3e-3)}; // PRI high,   rise low,    fall middle
}

TEST_F(PulseResultDlgTest, DuringASearchTheCountRunsAndThePulsesComeAtTheEnd)
{
    // The search has emptied the file and appended a pulse already when the
    // reset is served: the reset clears the page and the count, never the
    // pulses that the session writes.
    lvtest::WritePulseResults(SearchResultPulse, ThreePulses());
    Put(MsgSearchResultShowResult, SearchResultPulse);
    EXPECT_EQ(Count(PulseDlg()), "3");
    lvtest::WritePulseResults(SearchResultPulse, {Pulse(-10.5f, -13.25f, 1e-3, 2e-6, 1e-7, 2e-7, 1e-3)});
    Put(MsgSearchResultReset, SearchResultPulse);
    EXPECT_EQ(lvtest::ReadPulseResults(SearchResultPulse).size(), 1u) << "the reset leaves the file to its writer";
    EXPECT_EQ(Count(PulseDlg()), " ");
    EXPECT_TRUE(Lines(PulseDlg()).empty());
    Put(MsgSearchResultShowWindow, SearchResultPulse, 1);
    results->SetParam(1, SearchResultParamNumResults, SearchResultPulse);
    EXPECT_EQ(Count(PulseDlg()), "1");
    EXPECT_TRUE(Lines(PulseDlg()).empty()) << "the list stays empty while the count runs";
    // "Sort" and "Undo" with no kind shown change nothing.
    Click(PulseDlg(), IDC_RESULT_SORT);
    Click(PulseDlg(), IDC_RESULT_UNDO);
    EXPECT_TRUE(Lines(PulseDlg()).empty());

    Put(MsgSearchResultShowResult, SearchResultPulse);
    EXPECT_EQ(Lines(PulseDlg()),
              (std::vector<std::string>{"Peak Power\tAvg Power\tStart Time\tWidth\tPRI\tRise Time\tFall Time",
                                        "-10.50 dBm\t-13.25 dBm\t1.000 msec\t2.000 usec\t1.000 msec\t100.000 "
                                        "nsec\t200.000 nsec"}));
    EXPECT_EQ(Count(PulseDlg()), "1");
    EXPECT_EQ(Selected(PulseDlg(), IDC_RESULT_TYPE), "Pulse");
    OnResults([&] {
        EXPECT_EQ(PulseDlg().GetItems(IDC_RESULT_PARAMETER),
                  (std::vector<std::string>{"Peak power", "Average power", "Start time", "Width", "PRI", "Rise Time",
                                            "Fall Time"}));
    });

    // A pruning with nothing left, through a set request: shown once the
    // sender has been released.
    results->SetParam(0, SearchResultParamNumResults, SearchResultPulsePruning);
    EXPECT_EQ(Selected(PulseDlg(), IDC_RESULT_TYPE), "Pulse Pruning");
    results->SetParam(static_cast<void*>(nullptr), SearchResultParamNewResults, SearchResultPulsePruning);
    Sync();
    EXPECT_EQ(Lines(PulseDlg()), std::vector<std::string>{"None found"});
    EXPECT_TRUE(Reported().empty());
}

TEST_F(PulseResultDlgTest, SortKeysFollowTheRecordAndUndoRestoresTheLastShownOrder)
{
    lvtest::WritePulseResults(SearchResultPulse, ThreePulses());
    Put(MsgSearchResultShowResult, SearchResultPulse);
    // Items 4, 5 and 6 ("PRI", "Rise Time", "Fall Time") sort by the record's
    // fields 6, 4 and 5.
    SortBy(4, true);
    EXPECT_EQ(StartsMs(), (std::vector<int>{2, 1, 3}));
    SortBy(5, true);
    EXPECT_EQ(StartsMs(), (std::vector<int>{3, 1, 2}));
    SortBy(6, false);
    EXPECT_EQ(StartsMs(), (std::vector<int>{1, 3, 2}));
    SortBy(1, true); // average power
    EXPECT_EQ(StartsMs(), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(Lines(PulseDlg())[1].substr(0, 21), "-20.00 dBm\t-30.00 dBm");

    Click(PulseDlg(), IDC_RESULT_UNDO);
    EXPECT_EQ(StartsMs(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Lines(PulseDlg())[1].substr(0, 21), "-10.00 dBm\t-20.00 dBm");

    // Showing again takes a new copy: Undo goes back to that order.
    SortBy(3, true); // width
    Put(MsgSearchResultShowResult, SearchResultPulse);
    SortBy(2, false); // start time
    Click(PulseDlg(), IDC_RESULT_UNDO);
    EXPECT_EQ(StartsMs(), (std::vector<int>{2, 3, 1}));

    // While a search holds the pulse results, both are refused.
    ASSERT_TRUE(CKSearchWorkingFiles::Claim(SearchResultPulse, 0));
    SortBy(2, true);
    Click(PulseDlg(), IDC_RESULT_UNDO);
    CKSearchWorkingFiles::Release(SearchResultPulse);
    EXPECT_EQ(StartsMs(), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(Boxes(), std::vector<std::string>(2, std::string("Search Results: ") + CKLVResultListDlg::kBusyText));
}

TEST_F(PulseResultDlgTest, UndoWithoutAWorkingCopyReportsItAndKeepsTheResults)
{
    lvtest::WritePulseResults(SearchResultPulse, ThreePulses());
    Put(MsgSearchResultShowResult, SearchResultPulse);
    SortBy(4, true);
    const std::string copy = CKLVPulseSearchResultDlg::UndoFileName(SearchResultPulse);
    ASSERT_TRUE(std::filesystem::remove(copy));
    Click(PulseDlg(), IDC_RESULT_UNDO);
    EXPECT_EQ(Reported(), std::vector<std::string>{"Error opening pulse search file\n \"" + copy +
                                                   "\": No such file or directory."});
    EXPECT_EQ(StartsMs(), (std::vector<int>{2, 1, 3}));

    // Switching to the pruning results makes no copy of them.
    lvtest::WritePulseResults(SearchResultPulsePruning, ThreePulses());
    std::filesystem::remove(CKLVPulseSearchResultDlg::UndoFileName(SearchResultPulsePruning));
    ASSERT_TRUE(PulseDlg().SimulateSelect(IDC_RESULT_TYPE, 1));
    EXPECT_EQ(Lines(PulseDlg()).size(), 4u);
    EXPECT_FALSE(std::filesystem::exists(CKLVPulseSearchResultDlg::UndoFileName(SearchResultPulsePruning)));
}

TEST_F(PulseResultDlgTest, SelectingAPulseSendsItsStretchRangeFirst)
{
    lvtest::WritePulseResults(SearchResultPulse, ThreePulses());
    Put(MsgSearchResultShowResult, SearchResultPulse);
    SelectLine(PulseDlg(), 2);
    const double t = 2e-3, w = 1e-6;
    auto d = [](double v) {
        std::ostringstream text;
        text << "d:" << v;
        return text.str();
    };
    EXPECT_EQ(ViewSpgm(), (std::vector<Served>{{MsgSetParam, ViewSpgmParamTimeRange, 0, d(1.1 * w)},
                                               {MsgSetParam, ViewSpgmParamPaddingTime, 0, d(0.05 * w)},
                                               {MsgSetParam, ViewSpgmParamMarkerOn, 1, "b:1"},
                                               {MsgSetParam, ViewSpgmParamMarkerTime, 1, d(t)},
                                               {MsgSetParam, ViewSpgmParamMarkerOn, 2, "b:1"},
                                               {MsgSetParam, ViewSpgmParamMarkerTime, 2, d(t + w)},
                                               {MsgSetParam, ViewSpgmParamTimeStart, 0, d(t)},
                                               {MsgPlotShowPlot, 0, 1, ""}}));
}

TEST_F(PulseResultDlgTest, SavingOffersTextAndBinaryUnderTheSameNameForBothKinds)
{
    lvtest::WritePulseResults(SearchResultPulsePruning, ThreePulses());
    Put(MsgSearchResultShowResult, SearchResultPulsePruning);
    data.AnswerText(static_cast<int>(DataMgrParam::BaseFileName), "radar");
    prompter.PushPath(dir.File("pulses"));
    Click(PulseDlg(), IDC_RESULT_SAVE);
    const auto call = prompter.Calls().back();
    EXPECT_EQ(call.file.defaultName, "radar.pulsrch");
    EXPECT_EQ(call.file.filter,
              "Pulse Search Text Files (*.pulsrch)|*.pulsrch|Pulse Search Binary Files (*.binpulsrch)|*.binpulsrch||");
    EXPECT_EQ(lvtest::ReadWholeFile(dir.File("pulses.pulsrch")).rfind("pulsrch v1\n", 0), 0u);

    data.AnswerText(static_cast<int>(DataMgrParam::BaseFileName), "");
    prompter.PushPath(dir.File("pulses.BINPULSRCH"));
    Click(PulseDlg(), IDC_RESULT_SAVE);
    EXPECT_EQ(prompter.Calls().back().file.defaultName, "Pulse Search Results.pulsrch");
    EXPECT_EQ(lvtest::ReadWholeFile(dir.File("pulses.BINPULSRCH")), lvtest::PulseBinary(ThreePulses()));

    // From a remote command: a name without a known extension is reported.
    Put(MsgSearchResultSaveResult, SearchResultPulsePruning,
        reinterpret_cast<intptr_t>(new std::string(dir.File("pulses.dat"))));
    Put(MsgSearchResultSaveResult, SearchResultPulse,
        reinterpret_cast<intptr_t>(new std::string(dir.File("none.pulsrch")))); // no pulses: said, nothing written
    // The extension ends the name, or it is no extension.
    Put(MsgSearchResultSaveResult, SearchResultPulsePruning,
        reinterpret_cast<intptr_t>(new std::string(dir.File("pulses.binpulsrch.sh"))));
    Put(MsgSearchResultSaveResult, SearchResultPulse,
        reinterpret_cast<intptr_t>(new std::string(dir.File("none.pulsrch.sh"))));
    const std::string refusal = "Pulse search results are saved only to a \".pulsrch\" or \".binpulsrch\" file:\n \"";
    EXPECT_EQ(Reported(), (std::vector<std::string>{refusal + dir.File("pulses.dat") + "\".",
                                                    "There are no search results.",
                                                    refusal + dir.File("pulses.binpulsrch.sh") + "\".",
                                                    refusal + dir.File("none.pulsrch.sh") + "\"."}));
    EXPECT_FALSE(std::filesystem::exists(dir.File("pulses.binpulsrch.sh")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("none.pulsrch")));
}

} // namespace
