/*
 * Tests the removal of search results by criteria at two levels. The first group asks the criteria
 * objects directly, through Removes, whether one record would go, and checks which settings their
 * setters refuse. The second group runs whole prunings from an input file to an output file and
 * reads the output back, looking also at the status bar, the files left on disk and the reported
 * errors. A setter raises its error to the caller, while the failure of a run is read from
 * Reported.
 */
#include "SearchTestSupport.h"

#include "common/ExpectError.h"
#include "common/ShellHarness.h"
#include "common/TempFolder.h"

#include "framework/CKStatusBar.h"
#include "search/CKLVCarrierSearchPruning.h"
#include "search/CKLVPulseSearchPruning.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using lvtest::RaisesError;
using lvtest::ReadWholeFile;
using lvtest::WriteWholeFile;
using searchtest::Carrier;
using searchtest::Pulse;

// Takes the names directly inside the folder, subfolders included as names. The set makes the
// result independent of the order in which the file system lists them.
std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// One criterion set up, one value tested: removed or kept.
TEST(PruningCriteriaTest, TruthTable)
{
    // setUp changes one of two fresh criteria objects and removed asks the matching object about a
    // record it carries with it. Both functions take both objects so that carrier and pulse rows
    // fit in one table.
    struct Row {
        const char* what;
        std::function<void(CKCarrierSearchPruning&, CKPulseSearchPruning&)> setUp;
        std::function<bool(const CKCarrierSearchPruning&, const CKPulseSearchPruning&)> removed;
        bool want;
    };
    auto carrierFreq = [](double f) { return Carrier(f, 1.0); };
    // Sets the value and the switch but leaves the boundary type alone. A threshold needs both the
    // switch and the type, as the second and third rows show: 0 is below 1e9, yet it is kept when
    // either is missing.
    auto threshold = [](auto& criterion, auto value) {
        criterion.thresholdOn = true;
        criterion.threshold = value;
    };
    // A range needs no boundary type. With inside set, values from low to high are removed, both
    // ends included; otherwise the values beyond the ends are removed. So 10 in the range 10 to 20
    // goes in the first mode and stays in the second.
    auto range = [](auto& criterion, bool inside, auto low, auto high) {
        criterion.rangeOn = true;
        criterion.rangeInside = inside;
        criterion.rangeMin = low;
        criterion.rangeMax = high;
    };
    auto onCarrier = [](CarrierSearchResult r) {
        return [r](const CKCarrierSearchPruning& c, const CKPulseSearchPruning&) { return c.Removes(r); };
    };
    auto onPulse = [](PulseSearchResult r) {
        return [r](const CKCarrierSearchPruning&, const CKPulseSearchPruning& p) { return p.Removes(r); };
    };
    // The negative bandwidth serves two rows: -5e3 is <= 0 and is removed with type 1, while with
    // type 3 its absolute value 5e3 lies far below the threshold of 1e9 and the record is still
    // kept.
    CarrierSearchResult wide = Carrier(0, 0);
    wide.bandwidth = -5e3;
    CarrierSearchResult quiet = Carrier(0, 0, -80.0f);
    CarrierSearchResult louder = Carrier(0, 0, -79.9f);
    PulseSearchResult strong = Pulse(-60.0f, 1.0);
    PulseSearchResult weak = Pulse(-10.0f, 1.0);
    // The bare numbers are boundary types: 1 is <=, 2 is >=, 3 is <= on the absolute value and 4
    // is >= on the absolute value. Equality removes in each of them. Type 3 on bandwidth and type
    // 4 on average power are accepted but remove nothing. An empty range, with its minimum 20
    // above its maximum 10, contains no value, so inside keeps 15 and outside removes it.
    const Row rows[] = {
        {"nothing enabled", [](auto&, auto&) {}, onCarrier(carrierFreq(0)), false},
        {"threshold on, no boundary", [&](auto& c, auto&) { threshold(c.frequency, 1e9); }, onCarrier(carrierFreq(0)), false},
        {"boundary without threshold on", [](auto& c, auto&) { c.SetFreqBoundaryType(BoundaryLessEqual); c.frequency.threshold = 1e9; },
         onCarrier(carrierFreq(0)), false},
        {"<= equal", [&](auto& c, auto&) { threshold(c.frequency, 100.0); c.SetFreqBoundaryType(1); }, onCarrier(carrierFreq(100)), true},
        {"<= above", [&](auto& c, auto&) { threshold(c.frequency, 100.0); c.SetFreqBoundaryType(1); }, onCarrier(carrierFreq(100.001)), false},
        {">= equal", [&](auto& c, auto&) { threshold(c.frequency, 100.0); c.SetFreqBoundaryType(2); }, onCarrier(carrierFreq(100)), true},
        {">= below", [&](auto& c, auto&) { threshold(c.frequency, 100.0); c.SetFreqBoundaryType(2); }, onCarrier(carrierFreq(99)), false},
        {"abs <= below centre", [&](auto& c, auto&) { threshold(c.frequency, 1e3); c.SetFreqBoundaryType(3); }, onCarrier(carrierFreq(-1e3)), true},
        {"abs <= above centre", [&](auto& c, auto&) { threshold(c.frequency, 1e3); c.SetFreqBoundaryType(3); }, onCarrier(carrierFreq(999)), true},
        {"abs <= far", [&](auto& c, auto&) { threshold(c.frequency, 1e3); c.SetFreqBoundaryType(3); }, onCarrier(carrierFreq(-1001)), false},
        {"abs >= far", [&](auto& c, auto&) { threshold(c.frequency, 1e3); c.SetFreqBoundaryType(4); }, onCarrier(carrierFreq(-1e3)), true},
        {"abs >= near", [&](auto& c, auto&) { threshold(c.frequency, 1e3); c.SetFreqBoundaryType(4); }, onCarrier(carrierFreq(0)), false},
        {"abs on bandwidth tests nothing", [&](auto& c, auto&) { threshold(c.bandwidth, 1e9); c.SetBWBoundaryType(3); }, onCarrier(wide), false},
        {"bandwidth <=", [&](auto& c, auto&) { threshold(c.bandwidth, 0.0); c.SetBWBoundaryType(1); }, onCarrier(wide), true},
        {"power <= equal", [&](auto& c, auto&) { threshold(c.power, -80.0f); c.SetPowerBoundaryType(1); }, onCarrier(quiet), true},
        {"power <= louder", [&](auto& c, auto&) { threshold(c.power, -80.0f); c.SetPowerBoundaryType(1); }, onCarrier(louder), false},
        {"start >=", [&](auto& c, auto&) { threshold(c.startTime, 1.0); c.SetStartBoundaryType(2); }, onCarrier(Carrier(0, 1)), true},
        {"duration <=", [&](auto& c, auto&) { threshold(c.duration, 0.4); c.SetDurationBoundaryType(1); }, onCarrier(Carrier(0, 1)), false},
        {"inside, at the minimum", [&](auto& c, auto&) { range(c.frequency, true, 10.0, 20.0); }, onCarrier(carrierFreq(10)), true},
        {"inside, at the maximum", [&](auto& c, auto&) { range(c.frequency, true, 10.0, 20.0); }, onCarrier(carrierFreq(20)), true},
        {"inside, below", [&](auto& c, auto&) { range(c.frequency, true, 10.0, 20.0); }, onCarrier(carrierFreq(9.99)), false},
        {"outside, at the minimum", [&](auto& c, auto&) { range(c.frequency, false, 10.0, 20.0); }, onCarrier(carrierFreq(10)), false},
        {"outside, above", [&](auto& c, auto&) { range(c.frequency, false, 10.0, 20.0); }, onCarrier(carrierFreq(21)), true},
        {"inside an empty range", [&](auto& c, auto&) { range(c.frequency, true, 20.0, 10.0); }, onCarrier(carrierFreq(15)), false},
        {"outside an empty range", [&](auto& c, auto&) { range(c.frequency, false, 20.0, 10.0); }, onCarrier(carrierFreq(15)), true},
        {"power range", [&](auto& c, auto&) { range(c.power, true, -90.0f, -80.0f); }, onCarrier(quiet), true},
        {"pulse abs >= on peak power", [&](auto&, auto& p) { threshold(p.peakPower, 50.0f); p.SetPeakPowerBoundaryType(4); }, onPulse(strong), true},
        {"pulse abs >= weak", [&](auto&, auto& p) { threshold(p.peakPower, 50.0f); p.SetPeakPowerBoundaryType(4); }, onPulse(weak), false},
        {"pulse abs on average power tests nothing", [&](auto&, auto& p) { threshold(p.averagePower, 0.0f); p.SetAveragePowerBoundaryType(4); }, onPulse(strong), false},
        {"pulse average <=", [&](auto&, auto& p) { threshold(p.averagePower, -63.0f); p.SetAveragePowerBoundaryType(1); }, onPulse(strong), true},
        {"pulse width >=", [&](auto&, auto& p) { threshold(p.duration, 1e-6); p.SetDurationBoundaryType(2); }, onPulse(strong), true},
        {"pulse PRI <=", [&](auto&, auto& p) { threshold(p.pri, 0.4); p.SetPRIBoundaryType(1); }, onPulse(strong), false},
        {"pulse start outside", [&](auto&, auto& p) { range(p.startTime, false, 2.0, 3.0); }, onPulse(strong), true},
        {"one criterion of several is enough",
         [&](auto&, auto& p) {
             // The pulse starts at 1.0, outside 2 to 3, so this range does not remove it. The PRI
             // threshold alone must do so, which shows that the criteria are joined by or, not by
             // and.
             range(p.startTime, true, 2.0, 3.0);
             threshold(p.pri, 0.5);
             p.SetPRIBoundaryType(2);
         },
         onPulse(strong), true},
    };
    for (const Row& row : rows) {
        CKCarrierSearchPruning carrier;
        CKPulseSearchPruning pulse;
        row.setUp(carrier, pulse);
        EXPECT_EQ(row.removed(carrier, pulse), row.want) << row.what;
    }
}

TEST(PruningCriteriaTest, UnknownBoundaryTypesAreRefused)
{
    CKCarrierSearchPruning c;
    CKPulseSearchPruning p;
    // These two types are set beforehand so that the checks after the loop can tell a refused
    // value from one that was stored or that reset the type.
    c.SetPowerBoundaryType(4);
    p.SetPRIBoundaryType(2);
    const std::pair<std::function<void(int)>, const char*> setters[] = {
        {[&](int t) { c.SetFreqBoundaryType(t); }, "CKCarrierSearchPruning::SetFreqBoundaryType"},
        {[&](int t) { c.SetBWBoundaryType(t); }, "CKCarrierSearchPruning::SetBWBoundaryType"},
        {[&](int t) { c.SetStartBoundaryType(t); }, "CKCarrierSearchPruning::SetStartBoundaryType"},
        {[&](int t) { c.SetDurationBoundaryType(t); }, "CKCarrierSearchPruning::SetDurationBoundaryType"},
        {[&](int t) { c.SetPowerBoundaryType(t); }, "CKCarrierSearchPruning::SetPowerBoundaryType"},
        {[&](int t) { p.SetPeakPowerBoundaryType(t); }, "CKPulseSearchPruning::SetPeakPowerBoundaryType"},
        {[&](int t) { p.SetAveragePowerBoundaryType(t); }, "CKPulseSearchPruning::SetAveragePowerBoundaryType"},
        {[&](int t) { p.SetStartBoundaryType(t); }, "CKPulseSearchPruning::SetStartBoundaryType"},
        {[&](int t) { p.SetDurationBoundaryType(t); }, "CKPulseSearchPruning::SetDurationBoundaryType"},
        {[&](int t) { p.SetPRIBoundaryType(t); }, "CKPulseSearchPruning::SetPRIBoundaryType"},
    };
    for (const auto& setter : setters)
        for (int bad : {-1, 5})
            EXPECT_TRUE(RaisesError([&] { setter.first(bad); }, "Unknown pruning boundary type.", setter.second))
                << setter.second;
    EXPECT_EQ(c.GetPowerBoundaryType(), BoundaryAbsGreaterEqual);
    EXPECT_EQ(p.GetPRIBoundaryType(), BoundaryGreaterEqual);
    EXPECT_TRUE(RaisesError([&] { c.SetInputFileName(nullptr); }, "Null pointer to file name string.",
                            "CKCarrierSearchPruning::SetInputFileName"));
    EXPECT_TRUE(RaisesError([&] { p.SetOutputFileName(nullptr); }, "Null pointer to file name string.",
                            "CKPulseSearchPruning::SetOutputFileName"));
}

class PruningComputeTest : public lvtest::ShellTest {};

TEST_F(PruningComputeTest, KeptRecordsReachTheOutputInOrderPastSeveralBatches)
{
    lvtest::TempFolder dir;
    CKCarrierSearchResultFile input;
    input.SetFileName(dir.File("in.bincarsrch"));
    CKCarrierSearchResultList all;
    // The start times differ from record to record, so comparing them in sequence proves both
    // which records were kept and that their order held.
    std::vector<double> want;
    for (int i = 0; i < 300; ++i) {
        // Every sixth carrier is weak; the other 250 stay.
        CarrierSearchResult r = Carrier(1e6 + i, i * 0.01, i % 6 == 0 ? -100.0f : -40.0f);
        // Set to 1 in the input so that the check for 0 in the output means something: the old
        // flag does not reach the pruned file.
        r.flag = 1;
        all.AddItem(r);
        if (i % 6 != 0)
            want.push_back(r.startTime);
    }
    input.WriteList(all);
    CKStatusBar bar;
    ASSERT_TRUE(bar.Create(nullptr));
    CKLVCarrierSearchPruning pruning;
    pruning.SetInputFileName(dir.File("in.bincarsrch").c_str());
    pruning.SetOutputFileName(dir.File("out.bincarsrch").c_str());
    pruning.power.thresholdOn = true;
    pruning.power.threshold = -90.0f;
    pruning.SetPowerBoundaryType(BoundaryLessEqual);
    pruning.SetStatusBar(&bar);
    pruning.Execute();
    // Execute does not pass an error on to the caller, so an empty report is the sign that the run
    // succeeded.
    EXPECT_TRUE(Reported().empty());

    CKCarrierSearchResultFile output;
    output.SetFileName(dir.File("out.bincarsrch"));
    ASSERT_EQ(output.GetNumItems(), 250);
    auto kept = output.GetList(0, 249);
    std::vector<double> got;
    for (const auto& r : kept->Items()) {
        got.push_back(r.startTime);
        EXPECT_EQ(r.flag, 0);
        EXPECT_EQ(r.active, 1);
        EXPECT_EQ(r.power, -40.0f);
    }
    EXPECT_EQ(got, want);
    // The progress went up and was put back.
    const int pane = CKStatusBar::ProgressPane(static_cast<int>(StatusBarSlot::Session));
    // Progress is back at 0 at the end, so the count of updates is what shows that it moved. The
    // text pane ends as a single blank, not as an empty string.
    EXPECT_EQ(bar.GetPanes()->Progress(pane).position, 0);
    EXPECT_GE(bar.GetPanes()->Progress(pane).updates, 100);
    EXPECT_EQ(bar.GetPanes()->Text(CKStatusBar::TextPane(static_cast<int>(StatusBarSlot::Session))), " ");
    EXPECT_EQ(bar.GetRange(static_cast<int>(StatusBarSlot::Session)), 100);

    // Nothing kept: the output is the empty file of a reset.
    pruning.power.threshold = 0.0f;
    // The same object runs again with its file names and boundary type unchanged. Both -100 and
    // -40 are <= 0, so all 300 carriers are removed, and the output of the first run is replaced.
    pruning.Execute();
    // The explicit length of 8 is needed: without it the string would end at the first zero byte
    // and hold one character.
    EXPECT_EQ(ReadWholeFile(dir.File("out.bincarsrch")), std::string("\x02\0\0\0\0\0\0\0", 8));
}

TEST_F(PruningComputeTest, WithoutCriteriaEveryPulseIsKeptAndATextInputIsConvertedPrivately)
{
    lvtest::TempFolder user, work;
    // A text file the user chose, named with the extension in capitals.
    CKPulseSearchResultFile made;
    made.SetFileName(work.File("scratch"));
    CKPulseSearchResultList list;
    for (int i = 0; i < 7; ++i)
        list.AddItem(Pulse(static_cast<float>(-i), i * 1e-3));
    made.WriteList(list);
    const std::string text = user.File("Run 1.PULSRCH");
    made.WriteToTextFile(text.c_str());
    // The scratch file is no longer needed once the text exists. It must go before the run, or the
    // later check that the working folder is empty would fail.
    std::filesystem::remove(work.File("scratch"));
    const std::string textBefore = ReadWholeFile(text);

    CKPulseSearchPruning pruning;
    pruning.SetWorkingFolder(work.path);
    pruning.SetInputFileName(text.c_str());
    pruning.SetOutputFileName(user.File("pruned.binpulsrch").c_str());
    pruning.Compute();
    EXPECT_TRUE(Reported().empty());
    CKPulseSearchResultFile output;
    output.SetFileName(user.File("pruned.binpulsrch"));
    // With no threshold or range switched on nothing is removed, so all 7 pass through. Item 6 was
    // made with peak -6 and start 6 * 1e-3, and both values must come through the text form
    // unchanged.
    ASSERT_EQ(output.GetNumItems(), 7);
    EXPECT_EQ(output.GetItem(6)->peakPower, -6.0f);
    EXPECT_EQ(output.GetItem(6)->startTime, 6e-3);
    // The user's folder holds their text and the output only; the working
    // copy is gone.
    EXPECT_EQ(FilesIn(user.path), (std::set<std::string>{"Run 1.PULSRCH", "pruned.binpulsrch"}));
    EXPECT_TRUE(FilesIn(work.path).empty());
    EXPECT_EQ(ReadWholeFile(text), textBefore);
    EXPECT_EQ(pruning.GetInputFileName(), text);
}

TEST_F(PruningComputeTest, ErrorsGoToTheReporterNotTheCaller)
{
    lvtest::TempFolder dir;
    CKStatusBar bar;
    ASSERT_TRUE(bar.Create(nullptr));
    CKCarrierSearchPruning carrier;
    carrier.SetStatusBar(&bar);
    carrier.Compute(); // no file names
    const std::string missing = dir.File("missing.bincarsrch");
    carrier.SetInputFileName(missing.c_str());
    carrier.SetOutputFileName(dir.File("out.bincarsrch").c_str());
    carrier.Compute();

    // An output that is the input is refused before anything is written.
    CKCarrierSearchResultFile input;
    input.SetFileName(dir.File("in.bincarsrch"));
    CKCarrierSearchResultList two;
    two.AddItem(Carrier(1, 1));
    two.AddItem(Carrier(2, 2));
    input.WriteList(two);
    const std::string before = ReadWholeFile(dir.File("in.bincarsrch"));
    carrier.SetInputFileName(dir.File("in.bincarsrch").c_str());
    // The added /./ makes the two names differ as text while they still lead to the same file, so
    // a plain comparison of strings would miss the match.
    carrier.SetOutputFileName((dir.path + "/./in.bincarsrch").c_str());
    carrier.Compute();
    EXPECT_EQ(ReadWholeFile(dir.File("in.bincarsrch")), before);

    CKLVPulseSearchPruning pulse;
    pulse.SetInputFileName(dir.File("bad.pulsrch").c_str());
    WriteWholeFile(dir.File("bad.pulsrch"), "not a result file\n");
    pulse.SetOutputFileName(dir.File("out.binpulsrch").c_str());
    // A text input needs a working copy, and this folder cannot hold one, so the run fails before
    // the bad contents are reported. With an existing folder the second run gets further and
    // reports the format instead. The object stays usable after a failure.
    pulse.SetWorkingFolder(dir.File("no such folder"));
    pulse.Execute();
    pulse.SetWorkingFolder(dir.path);
    pulse.Execute();

    // One message for each of the five failing runs, in the order of the calls. The comparison is
    // exact, so a failure reported twice would break it. An exception from a run would end the
    // test before this point.
    EXPECT_EQ(Reported(), (std::vector<std::string>{
                              "Invalid file name for carrier search results file.",
                              "Error opening carrier search result file\n \"" + missing +
                                  "\": No such file or directory.",
                              "The pruning output file is the same as its input file.",
                              "Error creating temporary working file\n \"" + dir.File("no such folder") +
                                  "\": No such file or directory.",
                              "File is not a correctly formatted pulse search results file.",
                          }));
    // The bar belongs to the carrier pruning, whose three runs failed; its text is a blank, just
    // as after a successful run.
    EXPECT_EQ(bar.GetPanes()->Text(CKStatusBar::TextPane(static_cast<int>(StatusBarSlot::Session))), " ");
    // The inputs failed before the outputs were made, and no working copy is
    // left behind.
    EXPECT_EQ(FilesIn(dir.path), (std::set<std::string>{"bad.pulsrch", "in.bincarsrch"}));
}

} // namespace
