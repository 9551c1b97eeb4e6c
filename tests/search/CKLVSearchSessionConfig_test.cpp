// The search session's configuration: every id with its kind and default, the
// tolerances and which sets restart a running search, the refusals, the
// exclusivity of the search kinds, the "Search:" keys and their recall.
#include "SearchSessionRig.h"

#include "common/ExpectError.h"
#include "common/ShellHarness.h"
#include "common/TempFolder.h"

#include "framework/CKAppState.h"
#include "framework/CKGetSetData.h"
#include "search/CKLVCarrierSearchPruning.h"
#include "search/CKLVPulseSearchPruning.h"
#include "search/CKLVSearchSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace searchtest;
using P = SearchParam;
using lvtest::RaisesError;
using Session = CKLVSearchSession;

// A session whose search is in set-up: the next step restarts it when a
// setting changed since, and otherwise goes on.
struct Probe {
    Session s;
    // Writes the status word straight into the session, so it stands at a set-up step without a
    // data manager, a result thread or any earlier step. Call it before the set under test,
    // because an idle session has no search to restart.
    void Arm() { Set(s, P::Status, static_cast<int>(Session::kStatusResultWindows)); }
    // Runs exactly one step and reads the answer from the status: a noticed change sends the
    // session back to the start word, anything else leaves it elsewhere. The step moves the
    // session on, so the answer holds for one call after one Arm.
    bool Restarted()
    {
        s.Execute();
        return s.GetStatus() == Session::kStatusStart;
    }
};

// Reads each item with the getter of its type and prints the numeric id when a value differs. The
// float and double defaults are compared exactly, which works because values such as -40, 30 and
// 1e6 have exact binary forms.
TEST(SearchSessionConfig, EveryItemHasItsKindAndDefault)
{
    Session s;
    struct Bool {
        P id;
        bool value;
    };
    // Of the six kind flags the carrier search alone starts on. Other tests build on that: the
    // plain carrier test sets no kind, and a test that wants no search at all has to turn the
    // carrier off.
    for (const Bool& c : {Bool{P::Done, true}, Bool{P::CarrierOn, true}, Bool{P::CarrierUsePowerDbm, true},
                          Bool{P::CarrierAutoRBW, true}, Bool{P::CarrierAutoTime, true}, Bool{P::WaveformOn, false},
                          Bool{P::WaveformRigorousNorm, false}, Bool{P::WaveformAutoTime, true},
                          Bool{P::StandardOn, false}, Bool{P::StandardAutoTime, true}, Bool{P::StandardStepOn, false},
                          Bool{P::PulseOn, false}, Bool{P::PulseAutoTime, true}, Bool{P::CarrierPruningOn, false},
                          Bool{P::PulsePruningOn, false}, Bool{P::CarrierPruningFreqOn, false},
                          Bool{P::CarrierPruningFreqRangeInside, true}, Bool{P::PulsePruningPRIRangeOn, false},
                          Bool{P::PulsePruningWidthRangeInside, true}})
        EXPECT_EQ(GetBool(s, c.id), c.value) << static_cast<int>(c.id);
    struct Int {
        P id;
        int value;
    };
    // 0x05000000 is the idle word, the one a complete run ends on. Input type 1 means the results
    // of the current search, and standard type 0 selects no standard, so a standard search started
    // with the defaults is refused.
    for (const Int& c : {Int{P::Status, 0x05000000}, Int{P::StandardType, 0}, Int{P::CarrierPruningInputType, 1},
                         Int{P::PulsePruningInputType, 1}, Int{P::CarrierPruningPowerBoundaryType, 0},
                         Int{P::PulsePruningPRIBoundaryType, 0}, Int{P::LTEBandwidthType, 3},
                         Int{P::LTECyclicPrefixType, 1}, Int{P::LTEModulationType, 2}})
        EXPECT_EQ(GetInt(s, c.id), c.value) << static_cast<int>(c.id);
    struct Float {
        P id;
        float value;
    };
    for (const Float& c :
         {Float{P::CarrierPowerDbm, -40.0f}, Float{P::CarrierPowerOverFloor, 30.0f}, Float{P::WaveformConfidence, 90.0f},
          Float{P::StandardConfidence, 90.0f}, Float{P::PulseThreshold, -40.0f},
          Float{P::CarrierPruningPowerBoundaryValue, 0.0f}, Float{P::CarrierPruningPowerRangeMax, 0.0f},
          Float{P::PulsePruningPeakPowerRangeMin, 0.0f}, Float{P::PulsePruningAvgPowerBoundaryValue, 0.0f}})
        EXPECT_EQ(GetFloat(s, c.id), c.value) << static_cast<int>(c.id);
    struct Double {
        P id;
        double value;
    };
    // With the automatic time flag on, which is the default, a pulse search writes the range it
    // has chosen into its two time items. After a run over 1,500,000 points at 1 MHz the stop time
    // reads 1.5 instead of the 1.0 checked here.
    for (const Double& c :
         {Double{P::CarrierRBW, 1e6}, Double{P::CarrierStartTime, 0.0}, Double{P::CarrierStopTime, 1.0},
          Double{P::WaveformCarrierFreq, 0.0}, Double{P::WaveformStartTime, 0.0}, Double{P::WaveformStopTime, 1.0},
          Double{P::StandardCarrierFreq, 0.0}, Double{P::StandardStartTime, 0.0}, Double{P::StandardStopTime, 1.0},
          Double{P::StandardStepRange, 1e5}, Double{P::StandardStepIncrement, 1e4}, Double{P::PulseStartTime, 0.0},
          Double{P::PulseStopTime, 1.0}, Double{P::CarrierPruningFreqBoundaryValue, 0.0},
          Double{P::CarrierPruningDurationRangeMin, 0.0}, Double{P::PulsePruningWidthRangeMax, 0.0},
          Double{P::PulsePruningPRIRangeMin, 0.0}})
        EXPECT_EQ(GetDouble(s, c.id), c.value) << static_cast<int>(c.id);
    // "No file" is a single blank and not an empty string. A recall that finds no name key leaves
    // the same blank, so code that looks for a missing name must compare with the blank.
    EXPECT_EQ(GetString(s, P::CarrierPruningInputFile), " ");
    EXPECT_EQ(GetString(s, P::PulsePruningInputFile), " ");
}

TEST(SearchSessionConfig, TolerancesDecideWhatIsStoredAndWhatRestartsARunningSearch)
{
    // A set can end in three ways, and holds and restarts together tell them apart: dropped as too
    // small a change, stored without touching the running search, or stored with a restart. The
    // restart alone would not show whether a quiet set had been kept.
    struct Case {
        const char* what;
        std::function<void(Session&)> set;
        std::function<bool(Session&)> holds; // the item as it must be afterwards
        bool restarts;
    };
    // For the RBW, 1e6 + 0.5 is within the tolerance, so the item still reads 1e6 and the search
    // goes on; 1e6 + 2 is stored and restarts it. The times in the table divide the same way
    // between 0.5 us and 2 us. A setting that the running search does not use, such as a margin
    // while the threshold is a power, is stored without a restart.
    const Case cases[] = {
        {"RBW + 0.5 Hz", [](Session& s) { Set(s, P::CarrierRBW, 1e6 + 0.5); },
         [](Session& s) { return GetDouble(s, P::CarrierRBW) == 1e6; }, false},
        {"RBW + 2 Hz", [](Session& s) { Set(s, P::CarrierRBW, 1e6 + 2.0); },
         [](Session& s) { return GetDouble(s, P::CarrierRBW) == 1e6 + 2.0; }, true},
        {"power within 0.01 dB", [](Session& s) { Set(s, P::CarrierPowerDbm, -40.005f); },
         [](Session& s) { return GetFloat(s, P::CarrierPowerDbm) == -40.0f; }, false},
        {"power while it is the threshold", [](Session& s) { Set(s, P::CarrierPowerDbm, -30.0f); },
         [](Session& s) { return GetFloat(s, P::CarrierPowerDbm) == -30.0f; }, true},
        {"power while the threshold is a margin",
         [](Session& s) {
             Set(s, P::CarrierUsePowerDbm, false);
             // This step uses up whatever restart the switch to a margin has asked for, and the
             // status is then armed again. Without the two lines the probe would count that
             // earlier change as an effect of the power set that follows.
             s.Execute();
             Set(s, P::Status, static_cast<int>(Session::kStatusResultWindows));
             Set(s, P::CarrierPowerDbm, -30.0f);
         },
         [](Session& s) { return GetFloat(s, P::CarrierPowerDbm) == -30.0f; }, false},
        {"margin while the threshold is a power", [](Session& s) { Set(s, P::CarrierPowerOverFloor, 20.0f); },
         [](Session& s) { return GetFloat(s, P::CarrierPowerOverFloor) == 20.0f; }, false},
        {"start time + 0.5 us", [](Session& s) { Set(s, P::PulseStartTime, 5e-7); },
         [](Session& s) { return GetDouble(s, P::PulseStartTime) == 0.0; }, false},
        {"stop time + 2 us", [](Session& s) { Set(s, P::WaveformStopTime, 1.0 + 2e-6); },
         [](Session& s) { return GetDouble(s, P::WaveformStopTime) == 1.0 + 2e-6; }, true},
        {"confidence within 0.01 %", [](Session& s) { Set(s, P::StandardConfidence, 90.005f); },
         [](Session& s) { return GetFloat(s, P::StandardConfidence) == 90.0f; }, false},
        {"confidence", [](Session& s) { Set(s, P::WaveformConfidence, 80.0f); },
         [](Session& s) { return GetFloat(s, P::WaveformConfidence) == 80.0f; }, true},
        {"frequency within 1 Hz", [](Session& s) { Set(s, P::StandardCarrierFreq, 0.9); },
         [](Session& s) { return GetDouble(s, P::StandardCarrierFreq) == 0.0; }, false},
        {"step increment", [](Session& s) { Set(s, P::StandardStepIncrement, 2e4); },
         [](Session& s) { return GetDouble(s, P::StandardStepIncrement) == 2e4; }, true},
        {"standard types", [](Session& s) { Set(s, P::StandardType, 5); },
         [](Session& s) { return GetInt(s, P::StandardType) == 5; }, true},
        {"the same standard types", [](Session& s) { Set(s, P::StandardType, 0); },
         [](Session& s) { return GetInt(s, P::StandardType) == 0; }, false},
        {"a flag changed", [](Session& s) { Set(s, P::CarrierAutoRBW, false); },
         [](Session& s) { return !GetBool(s, P::CarrierAutoRBW); }, true},
        {"a flag set as it was", [](Session& s) { Set(s, P::WaveformRigorousNorm, false); },
         [](Session& s) { return !GetBool(s, P::WaveformRigorousNorm); }, false},
        {"the pulse threshold", [](Session& s) { Set(s, P::PulseThreshold, -50.0f); },
         [](Session& s) { return GetFloat(s, P::PulseThreshold) == -50.0f; }, true},
        {"an LTE type", [](Session& s) { Set(s, P::LTEBandwidthType, 6); },
         [](Session& s) { return GetInt(s, P::LTEBandwidthType) == 6; }, true},
        {"a pruning switch", [](Session& s) { Set(s, P::CarrierPruningOn, true); },
         [](Session& s) { return GetBool(s, P::CarrierPruningOn); }, false},
        {"an input type, unchecked", [](Session& s) { Set(s, P::PulsePruningInputType, 7); },
         [](Session& s) { return GetInt(s, P::PulsePruningInputType) == 7; }, false},
        {"a pruning criterion", [](Session& s) { Set(s, P::CarrierPruningBWRangeMin, 12.5); },
         [](Session& s) { return GetDouble(s, P::CarrierPruningBWRangeMin) == 12.5; }, false},
        {"a kind turned off by a side effect", [](Session& s) { Set(s, P::PulsePruningOn, true); },
         [](Session& s) { return !GetBool(s, P::CarrierOn); }, false},
    };
    // A new Probe for each case keeps a stored value or a pending restart from reaching the next
    // one. The item is checked before Restarted, so the check sees the effect of the set alone and
    // not that of the step.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Probe p;
        p.Arm();
        c.set(p.s);
        EXPECT_TRUE(c.holds(p.s));
        EXPECT_EQ(p.Restarted(), c.restarts);
    }
}

// One session goes through the whole list of refusals. A set that stored its value first and
// raised its error afterwards would then show up in the checks of the defaults further down.
TEST(SearchSessionConfig, RefusedSetsChangeNothing)
{
    Session s;
    // NaN compares false with every number, so a test written as "value <= 0" would let it pass.
    // The table tries it on the RBW and on a start time.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(RaisesError([&] { s.SetParam(nullptr); }, "Null pointer to input data.", "CKLVSearchSession::SetParam"));
    EXPECT_TRUE(RaisesError([&] { s.GetParam(nullptr); }, "Null pointer to input data.", "CKLVSearchSession::GetParam"));
    // Numbers that belong to no item. Some, such as 10 and 154, lie inside the span that
    // Everything walks through, and 266 is just past its end, so a plain range test on the id
    // would not be enough. Set and get have to refuse alike.
    for (int id : {0, 10, 15, 26, 31, 42, 47, 63, 74, 79, 154, 255, 266, 271, 275, 4096}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(RaisesError([&] { Set(s, static_cast<P>(id), 1); }, "Unknown parameter type.",
                                "CKLVSearchSession::SetParam"));
        EXPECT_TRUE(RaisesError([&] { GetInt(s, static_cast<P>(id)); }, "Unknown parameter type.",
                                "CKLVSearchSession::GetParam"));
    }
    // Done is an item to read: a get returns it, while a set is refused with the same text as an
    // unknown id.
    EXPECT_TRUE(RaisesError([&] { Set(s, P::Done, true); }, "Unknown parameter type."));

    // The lambdas hold the session by reference and run later, inside RaisesError; building the
    // table sets nothing.
    struct Refusal {
        std::function<void()> set;
        const char* message;
    };
    // The start time of -1e-9 is refused although it is far less than the time tolerance away from
    // the stored 0.0, so the value is checked before it is compared with the old one. An RBW must
    // be above zero, while a time may be zero but not negative or infinite. Boundary types run
    // from 0 to 4: -1 and 5 are refused here, and 4 is accepted below.
    const Refusal refusals[] = {
        {[&] { Set(s, P::Status, 0); }, "Invalid session status."},
        {[&] { Set(s, P::Status, 0x00FF0000); }, "Invalid session status."},
        {[&] { Set(s, P::CarrierRBW, 0.0); }, "Invalid resolution bandwidth."},
        {[&] { Set(s, P::CarrierRBW, -5.0); }, "Invalid resolution bandwidth."},
        {[&] { Set(s, P::CarrierRBW, nan); }, "Invalid resolution bandwidth."},
        {[&] { Set(s, P::CarrierStartTime, -1e-9); }, "Invalid start time."},
        {[&] { Set(s, P::WaveformStartTime, -1.0); }, "Invalid start time."},
        {[&] { Set(s, P::StandardStartTime, nan); }, "Invalid start time."},
        {[&] { Set(s, P::PulseStartTime, -1.0); }, "Invalid start time."},
        {[&] { Set(s, P::CarrierStopTime, -1.0); }, "Invalid stop time."},
        {[&] { Set(s, P::WaveformStopTime, -1.0); }, "Invalid stop time."},
        {[&] { Set(s, P::StandardStopTime, -1.0); }, "Invalid stop time."},
        {[&] { Set(s, P::PulseStopTime, std::numeric_limits<double>::infinity()); }, "Invalid stop time."},
        {[&] { Set(s, P::CarrierPruningInputFile, nullptr); }, "Null pointer to carrier pruning input file name."},
        {[&] { Set(s, P::PulsePruningInputFile, nullptr); }, "Null pointer to pulse_pruning input file name."},
        {[&] { Set(s, P::CarrierPruningFreqBoundaryType, 5); }, "Unknown pruning boundary type."},
        {[&] { Set(s, P::PulsePruningPRIBoundaryType, -1); }, "Unknown pruning boundary type."},
        {[&] { Set(s, P::LTEBandwidthType, 7); }, "Unknown bandwidth type."},
        {[&] { Set(s, P::LTECyclicPrefixType, 3); }, "Unknown cyclic prefix (CP) type."},
        {[&] { Set(s, P::LTEModulationType, 0); }, "Unknown modulation type."},
    };
    for (const Refusal& r : refusals)
        EXPECT_TRUE(RaisesError(r.set, r.message, "CKLVSearchSession::SetParam"));
    // Nothing moved.
    EXPECT_EQ(GetInt(s, P::Status), 0x05000000);
    EXPECT_EQ(GetDouble(s, P::CarrierRBW), 1e6);
    EXPECT_EQ(GetDouble(s, P::CarrierStartTime), 0.0);
    EXPECT_EQ(GetDouble(s, P::PulseStopTime), 1.0);
    EXPECT_EQ(GetString(s, P::CarrierPruningInputFile), " ");
    EXPECT_EQ(GetInt(s, P::CarrierPruningFreqBoundaryType), 0);
    EXPECT_EQ(GetInt(s, P::LTEBandwidthType), 3);

    // Words with a step, or above the major-state range, are taken as they are.
    for (int word : {0x00000005, 0x01000000, 0x7F000000}) {
        // Storing a word is no promise that it can run. 0x00000005 is accepted here, and it is the
        // next Execute that raises "Invalid session status." for it.
        Set(s, P::Status, word);
        EXPECT_EQ(GetInt(s, P::Status), word);
    }
    Set(s, P::CarrierPruningInputFile, "C:\\results\\a.carsrch");
    EXPECT_EQ(GetString(s, P::CarrierPruningInputFile), "C:\\results\\a.carsrch");
    // 4 is the highest boundary type. It is read back from the pruning object instead of through
    // GetParam, which shows that the set has reached the object that applies the criterion.
    Set(s, P::CarrierPruningFreqBoundaryType, 4);
    EXPECT_EQ(s.GetCarrierPruning()->GetFreqBoundaryType(), BoundaryAbsGreaterEqual);
}

// Two pairs may stay on together: the carrier search with carrier pruning, and the pulse search
// with pulse pruning. The waveform and standard kinds stand alone. Each row starts with all six
// flags on and lists what is left after one of them is turned on.
TEST(SearchSessionConfig, TurningAKindOnTurnsTheOthersOffAsThePatternAllows)
{
    lvtest::TempFolder dir;
    // The flags come from a file because no order of sets could produce this state: turning on any
    // one kind switches others off, while recall stores the flags as they are read.
    const std::string allOn = dir.File("all on.config");
    lvtest::WriteWholeFile(allOn, "Search:Carrier:On = 1\nSearch:Waveform:On = 1\nSearch:Standard:On = 1\n"
                                  "Search:Pulse:On = 1\nSearch:CarrierPruning:On = 1\nSearch:PulsePruning:On = 1\n");
    // The order is the one of the "after" lists, since a single index runs through both.
    const P flags[6] = {P::CarrierOn, P::WaveformOn, P::StandardOn, P::PulseOn, P::CarrierPruningOn,
                        P::PulsePruningOn};
    struct Case {
        P on;
        std::vector<bool> after; // carrier, waveform, standard, pulse, carrier pruning, pulse pruning
    };
    const Case cases[] = {
        {P::CarrierOn, {true, false, false, false, true, false}},
        {P::WaveformOn, {false, true, false, false, false, false}},
        {P::StandardOn, {false, false, true, false, false, false}},
        {P::PulseOn, {false, false, false, true, false, true}},
        {P::CarrierPruningOn, {true, false, false, false, true, false}},
        {P::PulsePruningOn, {false, false, false, true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.on));
        Session s;
        {
            CKAppState::ScopedFile file(allOn);
            s.RecallSettings();
        }
        for (P f : flags)
            ASSERT_TRUE(GetBool(s, f)) << "recall applies no exclusion";
        // The flag is already on after the recall, so it goes off first to make the later set a
        // real change. The other five have to stay on here, or there would be less left for the
        // exclusion to switch off.
        Set(s, c.on, false);
        for (P f : flags)
            EXPECT_EQ(GetBool(s, f), f != c.on) << "turning off has no side effect";
        Set(s, c.on, true);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(GetBool(s, flags[i]), c.after[static_cast<std::size_t>(i)]) << i;
    }
}

// The fixture is read from the source tree, whose path is compiled in as LV_SOURCE_DIR, so that
// tree must be there when the test runs. The text is compared whole: a change to a key's name, to
// the order, to a number format or to a saved default has to be made in the fixture as well.
std::string Golden()
{
    return lvtest::ReadWholeFile(std::string(LV_SOURCE_DIR) + "/tests/search/fixtures/search_settings.golden");
}

TEST(SearchSessionConfig, SavedKeysMatchTheGoldenFile)
{
    lvtest::TempFolder dir;
    const std::string file = dir.File("saved.config");
    Session s;
    // A few values that show each line form.
    Set(s, P::CarrierPowerDbm, -42.5f);
    Set(s, P::CarrierStopTime, 0.001);
    Set(s, P::StandardType, 9);
    Set(s, P::CarrierPruningInputType, 2);
    // The path holds a blank, so the fixture also fixes how a string with a blank in it is
    // written.
    Set(s, P::CarrierPruningInputFile, "/data/old carriers.carsrch");
    Set(s, P::CarrierPruningPowerBoundaryType, 2);
    Set(s, P::CarrierPruningPowerBoundaryValue, -60.25f);
    Set(s, P::PulsePruningPRIRangeMax, 2.5e-3);
    {
        CKAppState::ScopedFile target(file);
        // The reset comes before the save, because keys left from earlier use would end up in the
        // file and spoil the comparison.
        CKAppState::ResetContents();
        s.SaveSettings();
    }
    EXPECT_EQ(lvtest::ReadWholeFile(file), Golden());
}

// Every item that has a key, set away from its default.
void SetEverything(Session& s)
{
    Set(s, P::CarrierOn, false);
    Set(s, P::CarrierUsePowerDbm, false);
    Set(s, P::CarrierPowerDbm, -33.25f);
    Set(s, P::CarrierPowerOverFloor, 12.5f);
    Set(s, P::CarrierAutoRBW, false);
    // This value has no exact binary form, so it comes back equal only if the file holds enough
    // digits. Everything compares doubles to 17 digits and would show a shortened one.
    Set(s, P::CarrierRBW, 12345.678);
    Set(s, P::CarrierAutoTime, false);
    Set(s, P::CarrierStartTime, 0.125);
    Set(s, P::CarrierStopTime, 0.75);
    Set(s, P::StandardType, 6);
    Set(s, P::StandardConfidence, 77.5f);
    // Carrier frequencies may be negative, unlike the times and the RBW, so the sign has to
    // survive the file too.
    Set(s, P::StandardCarrierFreq, -2.5e6);
    Set(s, P::StandardStepOn, true);
    Set(s, P::StandardStepRange, 3e6);
    Set(s, P::StandardStepIncrement, 5e5);
    Set(s, P::StandardAutoTime, false);
    Set(s, P::StandardStartTime, 1e-3);
    Set(s, P::StandardStopTime, 2e-3);
    Set(s, P::WaveformRigorousNorm, true);
    Set(s, P::WaveformConfidence, 66.0f);
    Set(s, P::WaveformCarrierFreq, 1.5e6);
    Set(s, P::WaveformAutoTime, false);
    Set(s, P::WaveformStartTime, 2.0);
    Set(s, P::WaveformStopTime, 3.0);
    // The pulse search and its pruning are a pair that may be on together. Turning on the
    // waveform, standard or carrier pruning kind as well would switch this pair off again, so
    // those three flags are left alone.
    Set(s, P::PulseOn, true);
    Set(s, P::PulseThreshold, -55.5f);
    Set(s, P::PulseAutoTime, false);
    Set(s, P::PulseStartTime, 4.0);
    Set(s, P::PulseStopTime, 5.0);
    Set(s, P::PulsePruningOn, true);
    Set(s, P::CarrierPruningInputType, 2);
    Set(s, P::CarrierPruningInputFile, "/tmp/c.carsrch");
    Set(s, P::PulsePruningInputType, 2);
    Set(s, P::PulsePruningInputFile, "/tmp/p.pulsrch");
    // Every criterion item, each with its own value.
    int k = 0;
    // The flags alternate: frequency on, bandwidth off, start on, and so on to PRI off. Two
    // neighbouring criteria whose keys were swapped would therefore come back different.
    for (P id : {P::CarrierPruningFreqOn, P::CarrierPruningBWOn, P::CarrierPruningStartOn, P::CarrierPruningDurationOn,
                 P::CarrierPruningPowerOn, P::PulsePruningPeakPowerOn, P::PulsePruningAvgPowerOn,
                 P::PulsePruningStartOn, P::PulsePruningWidthOn, P::PulsePruningPRIOn})
        Set(s, id, (k++ % 2) == 0);
    k = 0;
    // Gives the types 1, 2, 3, 4, 1, 2 and so on. Starting at 1 avoids the default 0, and k % 4
    // keeps the value at 4 or below, the highest type that a set accepts.
    for (P id : {P::CarrierPruningFreqBoundaryType, P::CarrierPruningBWBoundaryType, P::CarrierPruningStartBoundaryType,
                 P::CarrierPruningDurationBoundaryType, P::CarrierPruningPowerBoundaryType,
                 P::PulsePruningPeakPowerBoundaryType, P::PulsePruningAvgPowerBoundaryType,
                 P::PulsePruningStartBoundaryType, P::PulsePruningWidthBoundaryType, P::PulsePruningPRIBoundaryType})
        Set(s, id, 1 + (k++ % 4));
    for (P id : {P::CarrierPruningFreqRangeOn, P::CarrierPruningDurationRangeOn, P::PulsePruningPRIRangeOn,
                 P::PulsePruningAvgPowerRangeOn})
        Set(s, id, true);
    // The frequency and width flags are not in this list and keep their default of true, so both
    // values pass through the file.
    for (P id : {P::CarrierPruningBWRangeInside, P::CarrierPruningPowerRangeInside, P::PulsePruningPRIRangeInside,
                 P::PulsePruningStartRangeInside})
        Set(s, id, false);
    // The product is formed before it is passed on, so the first item gets 1.5 * 1.37 = 2.055 and
    // the next 2.81535. The values keep growing, so no two items share one and a mix-up of two
    // keys cannot go unseen.
    double v = 1.5;
    for (P id : {P::CarrierPruningFreqBoundaryValue, P::CarrierPruningFreqRangeMax, P::CarrierPruningFreqRangeMin,
                 P::CarrierPruningBWBoundaryValue, P::CarrierPruningBWRangeMax, P::CarrierPruningBWRangeMin,
                 P::CarrierPruningStartBoundaryValue, P::CarrierPruningStartRangeMax, P::CarrierPruningStartRangeMin,
                 P::CarrierPruningDurationBoundaryValue, P::CarrierPruningDurationRangeMax,
                 P::CarrierPruningDurationRangeMin, P::PulsePruningStartBoundaryValue, P::PulsePruningStartRangeMax,
                 P::PulsePruningStartRangeMin, P::PulsePruningWidthBoundaryValue, P::PulsePruningWidthRangeMax,
                 P::PulsePruningWidthRangeMin, P::PulsePruningPRIBoundaryValue, P::PulsePruningPRIRangeMax,
                 P::PulsePruningPRIRangeMin})
        Set(s, id, v *= 1.37);
    // The same idea for the powers, this time by subtraction: -13.3, -16.6 and so on down to about
    // -39.7 for the ninth item.
    float f = -10.0f;
    for (P id : {P::CarrierPruningPowerBoundaryValue, P::CarrierPruningPowerRangeMax, P::CarrierPruningPowerRangeMin,
                 P::PulsePruningPeakPowerBoundaryValue, P::PulsePruningPeakPowerRangeMax,
                 P::PulsePruningPeakPowerRangeMin, P::PulsePruningAvgPowerBoundaryValue,
                 P::PulsePruningAvgPowerRangeMax, P::PulsePruningAvgPowerRangeMin})
        Set(s, id, f -= 3.3f);
}

// Every item that has a key, as one text (ids and values).
std::string Everything(Session& s)
{
    std::string out;
    // Walks through the numbers and not through a list of names, so an item added inside this span
    // is compared without a change here. One added past 0x109 needs a new bound.
    for (int id = 3; id <= 0x109; ++id) {
        // A new object for each id keeps a field that one get has filled from showing up in the
        // line of the next.
        CKGetSetData r;
        r.paramType = id;
        try {
            s.GetParam(&r);
        } catch (CKError* e) {
            // Errors are thrown as pointers to heap objects, so the handler owns this one and has
            // to delete it. A refused id is a gap in the numbering and is left out of the text.
            delete e;
            continue;
        }
        char line[128];
        // 9 digits tell any two floats apart and 17 any two doubles, so equal texts mean equal
        // values. The string is appended outside the buffer, since a path may be longer than the
        // 128 characters.
        std::snprintf(line, sizeof line, "%d:%d:%d:%d:%.9g:%.17g:", id, static_cast<int>(r.dataType), r.boolValue,
                      r.intValue, r.floatValue, r.doubleValue);
        out += line + r.stringValue + "\n";
    }
    return out;
}

TEST(SearchSessionConfig, RecallRestoresEverySavedItem)
{
    lvtest::TempFolder dir;
    const std::string file = dir.File("round trip.config");
    Session saved;
    SetEverything(saved);
    {
        CKAppState::ScopedFile target(file);
        CKAppState::ResetContents();
        saved.SaveSettings();
    }
    Session recalled;
    // Guards the test itself: if the two sessions were already equal, the comparison after the
    // recall would prove nothing.
    ASSERT_NE(Everything(recalled), Everything(saved));
    {
        CKAppState::ScopedFile target(file);
        recalled.RecallSettings();
    }
    EXPECT_EQ(Everything(recalled), Everything(saved));
    // Preset reads the same keys.
    Session preset;
    {
        CKAppState::ScopedFile target(file);
        preset.Preset();
    }
    EXPECT_EQ(Everything(preset), Everything(saved));
}

TEST(SearchSessionConfig, RecallEdgeCases)
{
    lvtest::TempFolder dir;
    // Each call overwrites the same file and recalls it into the session it is given. When the
    // recall raises an error, the unwinding still ends the ScopedFile, so the next call starts
    // with its own target.
    auto recall = [&](Session& s, const std::string& text) {
        const std::string file = dir.File("edge.config");
        lvtest::WriteWholeFile(file, text);
        CKAppState::ScopedFile target(file);
        s.RecallSettings();
    };

    // A file input without its file name is the current search's results.
    {
        Session s;
        // Both inputs ask for a file, but only the pulse side names one. The carrier side falls
        // back to type 1, and the pulse side keeps type 2 with its name.
        recall(s, "Search:CarrierPruning:Input type = 2\nSearch:PulsePruning:Input type = 2\n"
                  "Search:PulsePruning:Input file name = \"/x/p.pulsrch\"\n");
        EXPECT_EQ(GetInt(s, P::CarrierPruningInputType), 1);
        EXPECT_EQ(GetString(s, P::CarrierPruningInputFile), " ");
        EXPECT_EQ(GetInt(s, P::PulsePruningInputType), 2);
        EXPECT_EQ(GetString(s, P::PulsePruningInputFile), "/x/p.pulsrch");
    }
    // A bad boundary type ends the recall: the keys before it are in, the
    // ones after it are not; missing keys leave their items.
    {
        Session s;
        // The text below has no key for this item, so -12 must still be there afterwards; a recall
        // that first went back to the defaults would give -40.
        Set(s, P::PulseThreshold, -12.0f);
        EXPECT_TRUE(RaisesError(
            [&] {
                recall(s, "Search:Carrier:On = 0\nSearch:CarrierPruning:On = 1\n"
                          "Search:CarrierPruning:Freq on = 1\nSearch:CarrierPruning:Freq boundary type = 7\n"
                          "Search:CarrierPruning:Freq boundary value = 5\nSearch:PulsePruning:On = 1\n");
            },
            "Unknown pruning boundary type.", "CKLVSearchSession::RecallSettings"));
        EXPECT_FALSE(GetBool(s, P::CarrierOn));
        EXPECT_TRUE(GetBool(s, P::CarrierPruningOn));
        EXPECT_TRUE(GetBool(s, P::CarrierPruningFreqOn));
        EXPECT_EQ(GetInt(s, P::CarrierPruningFreqBoundaryType), 0);
        EXPECT_EQ(GetDouble(s, P::CarrierPruningFreqBoundaryValue), 0.0);
        EXPECT_FALSE(GetBool(s, P::PulsePruningOn));
        EXPECT_EQ(GetFloat(s, P::PulseThreshold), -12.0f);
    }
    // Recall takes values as they are and ends a running search at once,
    // without its final steps.
    {
        Session s;
        // The read step counts as running. Recall takes the session from there straight to idle,
        // whereas ResetForNewFile leaves it in the finishing state for one more step.
        Set(s, P::Status, static_cast<int>(Session::kStatusReadBlock));
        recall(s, "Search:Carrier:RBW = -5\nSearch:Carrier:Stop time = -1\n");
        EXPECT_EQ(s.GetStatus(), Session::kStatusIdle);
        // A set would refuse both values. A recalled RBW is checked when a search is set up, so a
        // bad one in a file shows as an error at the start of the search and not here.
        EXPECT_EQ(GetDouble(s, P::CarrierRBW), -5.0);
        EXPECT_EQ(GetDouble(s, P::CarrierStopTime), -1.0);
    }
}

TEST(SearchSessionConfig, ANewFileEndsARunningSearchAndChoosesTheTimesAgain)
{
    Session s;
    for (P id : {P::CarrierAutoTime, P::WaveformAutoTime, P::StandardAutoTime, P::PulseAutoTime})
        Set(s, id, false);
    s.ResetForNewFile(true);
    EXPECT_EQ(s.GetStatus(), Session::kStatusIdle) << "an idle session stays idle";
    EXPECT_FALSE(GetBool(s, P::PulseAutoTime));
    // The second call needs a running search: from the read step it goes to the finishing state
    // and turns the four automatic flags on again.
    Set(s, P::Status, static_cast<int>(Session::kStatusReadBlock));
    s.ResetForNewFile(false);
    EXPECT_EQ(s.GetStatus(), Session::kStatusFinishing);
    for (P id : {P::CarrierAutoTime, P::WaveformAutoTime, P::StandardAutoTime, P::PulseAutoTime})
        EXPECT_TRUE(GetBool(s, id));
    // The first step takes the session from finishing to idle and returns true, as it had work to
    // do. The second finds an idle session and returns false, which is what the step loops use to
    // stop.
    EXPECT_TRUE(s.Execute());
    EXPECT_EQ(s.GetStatus(), Session::kStatusIdle);
    EXPECT_FALSE(s.Execute());
}

} // namespace
