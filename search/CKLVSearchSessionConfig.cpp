// The search session's configuration: its requests, its settings keys and the
// reaction to a new input file.
#include "search/CKLVSearchSession.h"

#include "framework/CKAppState.h"
#include "framework/CKError.h"
#include "framework/CKGetSetData.h"
#include "framework/CKDialogType.h"
#include "framework/CKUIThread.h"
#include "recording/CKErrorTrace.h"
#include "recording/CKLVDataMgrThread.h"
#include "search/CKSearchResultType.h"
#include "search/CKLTEInfo.h"
#include "search/CKLVCarrierSearchPruning.h"
#include "search/CKLVPulseSearchPruning.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// One pruning criterion as get, set, save and recall see it: its ids, its settings-key stem and
// the way to its values. An id's position in the array is its meaning, so the order must stay in
// step with the item switches in SetCriterionItem and GetCriterionItem. An entry lives only while
// ForEachCriterion runs, so a visitor must not keep a reference to it.
struct CKLVSearchSession::Criterion {
    // on, boundary type, boundary value, range on, range inside, range max,
    // range min
    SearchParam ids[7];
    // The keys' common part, "Search:CarrierPruning:Freq".
    const char* key;
    // Exactly one of d and f is set in each table entry, and the users test d and otherwise take f
    // unchecked. The three power criteria use f, the rest d; the choice also decides whether a
    // value travels in the record's float or double slot.
    CKPruningCriterion<double>* d;
    CKPruningCriterion<float>* f;
    // The boundary type goes through the pruning's own accessors instead of a member pointer, so
    // that its setter can refuse an unknown type on a set and on a recall alike.
    std::function<int()> getType;
    std::function<void(int)> setType;
};

namespace {

using P = SearchParam;

// Leaves by throwing, so the checks that call it need no else or return after it. Called before a
// value is stored, it leaves the setting as it was.
void Refuse(const char* text)
{
    // The error is thrown as a pointer to a heap object, so a handler has to catch it by pointer.
    throw new CKError(text);
}

// A value within the tolerance of the stored one leaves it as it was.
template <typename T>
bool Differs(T value, T stored, double tolerance)
{
    // The test is written as "not within" so that a NaN on either side counts as different, since
    // any comparison with NaN is false. With a stored power of -40 dBm and a tolerance of 0.01, a
    // new value of -40.005 is ignored and -40.02 is taken.
    return !(std::fabs(static_cast<double>(value) - static_cast<double>(stored)) <= tolerance);
}

// Checks all three LTE types together, although a request carries only one. The caller passes the
// new value in its own place and the stored ones in the others; as the stored ones start valid and
// are replaced only after this check, the text raised names the new value.
void CheckLteTypes(int bandwidth, int cyclicPrefix, int modulation)
{
    if (bandwidth < 1 || bandwidth > 6)
        Refuse("Unknown bandwidth type.");
    if (cyclicPrefix < 1 || cyclicPrefix > 2)
        Refuse("Unknown cyclic prefix (CP) type.");
    if (modulation < 1 || modulation > 4)
        Refuse("Unknown modulation type.");
}

} // namespace

// The one table that ties the pruning ids and settings keys to the members of the two pruning
// objects. A criterion added here is served by get, set, save and recall at once. There is no
// early exit: each call visits the whole table, so a visitor that looks for one entry must ignore
// the rest itself.
void CKLVSearchSession::ForEachCriterion(const std::function<void(const Criterion&)>& visit)
{
    // Both pruning objects must exist before any get, set, save or recall of a pruning item, also
    // when neither pruning is switched on, because the table is built from both.
    CKLVCarrierSearchPruning& c = *carrierPruning;
    CKLVPulseSearchPruning& p = *pulsePruning;
    // The five carrier criteria come first and the five pulse criteria after them. PruningSettings
    // tells the two groups apart by position alone, so an entry inserted, removed or moved across
    // that border would be saved under the wrong pruning's turn.
    const Criterion all[] = {
        {{P::CarrierPruningFreqOn, P::CarrierPruningFreqBoundaryType, P::CarrierPruningFreqBoundaryValue,
          P::CarrierPruningFreqRangeOn, P::CarrierPruningFreqRangeInside, P::CarrierPruningFreqRangeMax,
          P::CarrierPruningFreqRangeMin},
         "Search:CarrierPruning:Freq", &c.frequency, nullptr, [&] { return int(c.GetFreqBoundaryType()); },
         [&](int t) { c.SetFreqBoundaryType(t); }},
        {{P::CarrierPruningBWOn, P::CarrierPruningBWBoundaryType, P::CarrierPruningBWBoundaryValue,
          P::CarrierPruningBWRangeOn, P::CarrierPruningBWRangeInside, P::CarrierPruningBWRangeMax,
          P::CarrierPruningBWRangeMin},
         "Search:CarrierPruning:BW", &c.bandwidth, nullptr, [&] { return int(c.GetBWBoundaryType()); },
         [&](int t) { c.SetBWBoundaryType(t); }},
        {{P::CarrierPruningStartOn, P::CarrierPruningStartBoundaryType, P::CarrierPruningStartBoundaryValue,
          P::CarrierPruningStartRangeOn, P::CarrierPruningStartRangeInside, P::CarrierPruningStartRangeMax,
          P::CarrierPruningStartRangeMin},
         "Search:CarrierPruning:Start", &c.startTime, nullptr, [&] { return int(c.GetStartBoundaryType()); },
         [&](int t) { c.SetStartBoundaryType(t); }},
        {{P::CarrierPruningDurationOn, P::CarrierPruningDurationBoundaryType, P::CarrierPruningDurationBoundaryValue,
          P::CarrierPruningDurationRangeOn, P::CarrierPruningDurationRangeInside, P::CarrierPruningDurationRangeMax,
          P::CarrierPruningDurationRangeMin},
         "Search:CarrierPruning:Duration", &c.duration, nullptr, [&] { return int(c.GetDurationBoundaryType()); },
         [&](int t) { c.SetDurationBoundaryType(t); }},
        {{P::CarrierPruningPowerOn, P::CarrierPruningPowerBoundaryType, P::CarrierPruningPowerBoundaryValue,
          P::CarrierPruningPowerRangeOn, P::CarrierPruningPowerRangeInside, P::CarrierPruningPowerRangeMax,
          P::CarrierPruningPowerRangeMin},
         "Search:CarrierPruning:Power", nullptr, &c.power, [&] { return int(c.GetPowerBoundaryType()); },
         [&](int t) { c.SetPowerBoundaryType(t); }},
        {{P::PulsePruningPeakPowerOn, P::PulsePruningPeakPowerBoundaryType, P::PulsePruningPeakPowerBoundaryValue,
          P::PulsePruningPeakPowerRangeOn, P::PulsePruningPeakPowerRangeInside, P::PulsePruningPeakPowerRangeMax,
          P::PulsePruningPeakPowerRangeMin},
         "Search:PulsePruning:Peak power", nullptr, &p.peakPower, [&] { return int(p.GetPeakPowerBoundaryType()); },
         [&](int t) { p.SetPeakPowerBoundaryType(t); }},
        {{P::PulsePruningAvgPowerOn, P::PulsePruningAvgPowerBoundaryType, P::PulsePruningAvgPowerBoundaryValue,
          P::PulsePruningAvgPowerRangeOn, P::PulsePruningAvgPowerRangeInside, P::PulsePruningAvgPowerRangeMax,
          P::PulsePruningAvgPowerRangeMin},
         "Search:PulsePruning:Avg power", nullptr, &p.averagePower,
         [&] { return int(p.GetAveragePowerBoundaryType()); }, [&](int t) { p.SetAveragePowerBoundaryType(t); }},
        {{P::PulsePruningStartOn, P::PulsePruningStartBoundaryType, P::PulsePruningStartBoundaryValue,
          P::PulsePruningStartRangeOn, P::PulsePruningStartRangeInside, P::PulsePruningStartRangeMax,
          P::PulsePruningStartRangeMin},
         "Search:PulsePruning:Start", &p.startTime, nullptr, [&] { return int(p.GetStartBoundaryType()); },
         [&](int t) { p.SetStartBoundaryType(t); }},
        {{P::PulsePruningWidthOn, P::PulsePruningWidthBoundaryType, P::PulsePruningWidthBoundaryValue,
          P::PulsePruningWidthRangeOn, P::PulsePruningWidthRangeInside, P::PulsePruningWidthRangeMax,
          P::PulsePruningWidthRangeMin},
         "Search:PulsePruning:Duration", &p.duration, nullptr, [&] { return int(p.GetDurationBoundaryType()); },
         [&](int t) { p.SetDurationBoundaryType(t); }},
        {{P::PulsePruningPRIOn, P::PulsePruningPRIBoundaryType, P::PulsePruningPRIBoundaryValue,
          P::PulsePruningPRIRangeOn, P::PulsePruningPRIRangeInside, P::PulsePruningPRIRangeMax,
          P::PulsePruningPRIRangeMin},
         "Search:PulsePruning:PRI", &p.pri, nullptr, [&] { return int(p.GetPRIBoundaryType()); },
         [&](int t) { p.SetPRIBoundaryType(t); }},
    };
    // The table order is also the order in which the criteria's keys are saved and recalled.
    for (const Criterion& criterion : all)
        visit(criterion);
}

// ---- requests ----

bool CKLVSearchSession::SetCriterionItem(const CKGetSetData& r)
{
    // Stays false when no entry has the id, which is how SetParam learns that the id is unknown.
    // It also stops the inner loop for the entries visited after the match.
    bool found = false;
    ForEachCriterion([&](const Criterion& c) {
        for (int item = 0; item < 7 && !found; ++item) {
            // For example, id 0x42 matches the carrier frequency entry at item 5, so the record's
            // double slot goes into its rangeMax. Id 0x70 also lands on item 5, but in the carrier
            // power entry, and is taken from the float slot.
            if (static_cast<int>(c.ids[item]) != r.paramType)
                continue;
            found = true;
            // Values go in as given: the pruning reads them when it runs.
            auto value = [&](auto& member) {
                using T = std::remove_reference_t<decltype(member)>;
                // The slot follows from the member's type, not from the record's dataType: a
                // sender that fills the double slot for a power criterion would have its value
                // passed over.
                member = std::is_same_v<T, float> ? static_cast<T>(r.floatValue) : static_cast<T>(r.doubleValue);
            };
            // Generic because the double and float criteria are different types with the same
            // member names; one body serves both.
            auto apply = [&](auto* criterion) {
                switch (item) {
                case 0: criterion->thresholdOn = r.boolValue; break;
                // The only item that can be refused. The setter gets the raw number and an error
                // from it passes through SetParam to the requester.
                case 1: c.setType(r.intValue); break;
                case 2: value(criterion->threshold); break;
                case 3: criterion->rangeOn = r.boolValue; break;
                case 4: criterion->rangeInside = r.boolValue; break;
                case 5: value(criterion->rangeMax); break;
                // Item 6, the range minimum; the loop bound keeps any other number from coming
                // here.
                default: value(criterion->rangeMin); break;
                }
            };
            if (c.d)
                apply(c.d);
            else
                apply(c.f);
        }
    });
    return found;
}

// The reading counterpart of SetCriterionItem, with the same item numbers. The record is written
// only on a match, so an unknown id leaves it as it came.
bool CKLVSearchSession::GetCriterionItem(CKGetSetData& r)
{
    bool found = false;
    ForEachCriterion([&](const Criterion& c) {
        for (int item = 0; item < 7 && !found; ++item) {
            if (static_cast<int>(c.ids[item]) != r.paramType)
                continue;
            found = true;
            // Takes the member by value so that its deduced type is plain float or double. With a
            // reference parameter the comparison with float would fail and a power would be
            // returned in the double slot.
            auto value = [&](auto member) {
                if constexpr (std::is_same_v<decltype(member), float>) {
                    r.floatValue = member;
                    r.dataType = GetSetDataType::Float;
                } else {
                    r.doubleValue = member;
                    r.dataType = GetSetDataType::Double;
                }
            };
            auto flag = [&](bool b) {
                r.boolValue = b;
                r.dataType = GetSetDataType::Bool;
            };
            auto apply = [&](auto* criterion) {
                switch (item) {
                case 0: flag(criterion->thresholdOn); break;
                case 1:
                    // The type is read through the accessor and returned as a plain int, the same
                    // form in which a set delivers it.
                    r.intValue = c.getType();
                    r.dataType = GetSetDataType::Int;
                    break;
                case 2: value(criterion->threshold); break;
                case 3: flag(criterion->rangeOn); break;
                case 4: flag(criterion->rangeInside); break;
                case 5: value(criterion->rangeMax); break;
                default: value(criterion->rangeMin); break;
                }
            };
            if (c.d)
                apply(c.d);
            else
                apply(c.f);
        }
    });
    return found;
}

// Each case checks first and stores afterwards. A changed search setting only raises
// settingsChanged here; the restart itself is left to the running steps, so several sets in a row
// can lead to a single restart. Pruning items do not raise it.
void CKLVSearchSession::SetParam(CKGetSetData* record)
{
    CKTraced("CKLVSearchSession::SetParam", [&] {
        if (!record)
            Refuse("Null pointer to input data.");
        const CKGetSetData& r = *record;
        // An enable flag or a search setting: stored when different, and a
        // running search starts again.
        auto flag = [&](bool& member) {
            // Sending the value a flag already has is no change, so a dialog that sends all its
            // items again does not restart the search through them.
            if (r.boolValue != member) {
                member = r.boolValue;
                settingsChanged = true;
            }
        };
        // The caller says whether this change matters to the running search. The flag is combined
        // with "or", so an item that does not restart cannot take back a restart asked for by an
        // earlier one.
        auto number = [&](auto& member, auto value, double tolerance, bool restarts) {
            if (Differs(value, member, tolerance)) {
                member = value;
                settingsChanged = settingsChanged || restarts;
            }
        };
        auto time = [&](double& member, const char* refusal) {
            // The negated comparison also catches NaN; the second test catches infinity. Zero is
            // accepted as the first sample's time. Start and stop arrive in separate requests and
            // are not compared with each other here.
            if (!(r.doubleValue >= 0.0) || !std::isfinite(r.doubleValue))
                Refuse(refusal);
            // A change of up to one microsecond is treated as the same time.
            number(member, r.doubleValue, 1e-6, true);
        };
        auto lteType = [&](int32_t& member, int bandwidth, int cyclicPrefix, int modulation) {
            // Runs before the member is touched. Setting the bandwidth to 7 with the default
            // prefix 1 and modulation 2 checks (7, 1, 2), is refused, and leaves the stored
            // bandwidth at 3.
            CheckLteTypes(bandwidth, cyclicPrefix, modulation);
            if (r.intValue != member) {
                member = r.intValue;
                settingsChanged = true;
            }
        };
        // SearchParam has a fixed underlying type, so casting any int to it is well defined; an id
        // with no case of its own, Done among them, reaches the default branch.
        switch (static_cast<SearchParam>(r.paramType)) {
        case P::Status: {
            const uint32_t value = static_cast<uint32_t>(r.intValue);
            // Refuses a word whose low 16 bits are all zero unless something above bit 23 is set:
            // 0 and 0x00020000 are refused, 0x00020001 passes.
            if ((value & 0xFFFFu) == 0 && value <= 0x00FFFFFFu)
                Refuse("Invalid session status.");
            // The word takes effect directly, so a client can start or move the step machine by
            // setting it.
            SetStatus(value);
            return;
        }
        case P::CarrierOn:
            // Switching a kind on switches the competing kinds off; switching it off touches no
            // other flag. Carrier pruning is left as it is here because it may follow a carrier
            // search.
            flag(carrierOn);
            if (r.boolValue)
                waveformOn = standardOn = pulseOn = pulsePruningOn = false;
            return;
        case P::CarrierUsePowerDbm: flag(carrierUsePowerDbm); return;
        // A level restarts the search only while it is the one in use. The absolute power counts
        // when carrierUsePowerDbm is set and the margin over the floor when it is not; the other
        // is stored for later without disturbing the run.
        case P::CarrierPowerDbm: number(carrierPower, r.floatValue, 0.01, carrierUsePowerDbm); return;
        case P::CarrierPowerOverFloor: number(carrierMargin, r.floatValue, 0.01, !carrierUsePowerDbm); return;
        case P::CarrierAutoRBW: flag(carrierAutoRBW); return;
        case P::CarrierRBW:
            // Zero is refused too, unlike for the time limits, along with negative, NaN and
            // infinite widths.
            if (!(r.doubleValue > 0.0) || !std::isfinite(r.doubleValue))
                Refuse("Invalid resolution bandwidth.");
            // Widths within 1 Hz of each other count as equal: 1000000.5 leaves 1000000 in place.
            number(carrierRBW, r.doubleValue, 1.0, true);
            return;
        case P::CarrierAutoTime: flag(carrierTime.autoTime); return;
        case P::CarrierStartTime: time(carrierTime.start, "Invalid start time."); return;
        case P::CarrierStopTime: time(carrierTime.stop, "Invalid stop time."); return;
        case P::WaveformOn:
            // Neither pruning can follow a waveform search, so both go off with the other kinds.
            // The standard search does the same.
            flag(waveformOn);
            if (r.boolValue)
                carrierOn = standardOn = pulseOn = carrierPruningOn = pulsePruningOn = false;
            return;
        case P::WaveformConfidence: number(waveformConfidence, r.floatValue, 0.01, true); return;
        case P::WaveformRigorousNorm: flag(waveformRigorousNorm); return;
        case P::WaveformCarrierFreq: number(waveformCarrierFreq, r.doubleValue, 1.0, true); return;
        case P::WaveformAutoTime: flag(waveformTime.autoTime); return;
        case P::WaveformStartTime: time(waveformTime.start, "Invalid start time."); return;
        case P::WaveformStopTime: time(waveformTime.stop, "Invalid stop time."); return;
        case P::StandardOn:
            flag(standardOn);
            if (r.boolValue)
                carrierOn = waveformOn = pulseOn = carrierPruningOn = pulsePruningOn = false;
            return;
        case P::StandardType:
            // Compared exactly, since it is a set of bits and not a measured value; the bits are
            // not checked here.
            if (r.intValue != standardTypes) {
                standardTypes = r.intValue;
                settingsChanged = true;
            }
            return;
        case P::StandardConfidence: number(standardConfidence, r.floatValue, 0.01, true); return;
        case P::StandardCarrierFreq: number(standardCarrierFreq, r.doubleValue, 1.0, true); return;
        case P::StandardAutoTime: flag(standardTime.autoTime); return;
        case P::StandardStartTime: time(standardTime.start, "Invalid start time."); return;
        case P::StandardStopTime: time(standardTime.stop, "Invalid stop time."); return;
        case P::StandardStepOn: flag(standardStepOn); return;
        case P::StandardStepRange: number(standardStepRange, r.doubleValue, 1.0, true); return;
        case P::StandardStepIncrement: number(standardStepIncrement, r.doubleValue, 1.0, true); return;
        case P::PulseOn:
            // Pulse pruning stays as it is, because it may follow the pulse search; carrier
            // pruning is switched off.
            flag(pulseOn);
            if (r.boolValue)
                carrierOn = waveformOn = standardOn = carrierPruningOn = false;
            return;
        case P::PulseThreshold: number(pulseThreshold, r.floatValue, 0.01, true); return;
        case P::PulseAutoTime: flag(pulseTime.autoTime); return;
        case P::PulseStartTime: time(pulseTime.start, "Invalid start time."); return;
        case P::PulseStopTime: time(pulseTime.stop, "Invalid stop time."); return;
        case P::CarrierPruningOn:
            // Stored without asking for a restart, and carrierOn is left alone: with it on, the
            // pruning follows the search, with it off, the pruning runs by itself on a result
            // file.
            carrierPruningOn = r.boolValue;
            if (r.boolValue)
                waveformOn = standardOn = pulseOn = pulsePruningOn = false;
            return;
        case P::CarrierPruningInputType: carrierPruningInputType = r.intValue; return;
        case P::CarrierPruningInputFile:
            // A set that carries no text is the null name of the request.
            if (r.dataType != GetSetDataType::String)
                Refuse("Null pointer to carrier pruning input file name.");
            carrierPruningInputFile = r.stringValue;
            return;
        case P::PulsePruningOn:
            // The mirror of the carrier pruning switch: pulseOn is the one search flag left
            // untouched.
            pulsePruningOn = r.boolValue;
            if (r.boolValue)
                carrierOn = waveformOn = standardOn = carrierPruningOn = false;
            return;
        case P::PulsePruningInputType: pulsePruningInputType = r.intValue; return;
        case P::PulsePruningInputFile:
            if (r.dataType != GetSetDataType::String)
                Refuse("Null pointer to pulse_pruning input file name.");
            pulsePruningInputFile = r.stringValue;
            return;
        case P::LTEBandwidthType:
            // The new value stands in the bandwidth place and the two stored types fill the
            // others. The next two cases move it to their own place.
            lteType(lteBandwidthType, r.intValue, lteCyclicPrefixType, lteModulationType);
            return;
        case P::LTECyclicPrefixType:
            lteType(lteCyclicPrefixType, lteBandwidthType, r.intValue, lteModulationType);
            return;
        case P::LTEModulationType:
            lteType(lteModulationType, lteBandwidthType, lteCyclicPrefixType, r.intValue);
            return;
        default:
            // The ids left over are either pruning criteria, which the table finds, or unknown.
            if (!SetCriterionItem(r))
                Refuse("Unknown parameter type.");
        }
    });
}

// Fills the slot that fits the item's type and writes that type into the record, so the requester
// can tell from dataType which slot to read.
void CKLVSearchSession::GetParam(CKGetSetData* record)
{
    CKTraced("CKLVSearchSession::GetParam", [&] {
        if (!record)
            Refuse("Null pointer to input data.");
        CKGetSetData& r = *record;
        // The slot is chosen by exact type at compile time, and whatever is not bool, int32_t,
        // float or double goes to the text slot. A new item of another numeric type therefore
        // needs a cast at its case.
        auto put = [&](auto value) {
            using T = decltype(value);
            if constexpr (std::is_same_v<T, bool>) {
                r.boolValue = value;
                r.dataType = GetSetDataType::Bool;
            } else if constexpr (std::is_same_v<T, int32_t>) {
                r.intValue = value;
                r.dataType = GetSetDataType::Int;
            } else if constexpr (std::is_same_v<T, float>) {
                r.floatValue = value;
                r.dataType = GetSetDataType::Float;
            } else if constexpr (std::is_same_v<T, double>) {
                r.doubleValue = value;
                r.dataType = GetSetDataType::Double;
            } else {
                r.stringValue = value;
                r.dataType = GetSetDataType::String;
            }
        };
        switch (static_cast<SearchParam>(r.paramType)) {
        // The cast is needed: the status word is unsigned, which matches none of the numeric
        // branches, and it would otherwise be handed to the text slot.
        case P::Status: put(static_cast<int32_t>(status.load())); return;
        case P::Done: put(IsDone()); return;
        case P::CarrierOn: put(carrierOn); return;
        case P::CarrierUsePowerDbm: put(carrierUsePowerDbm); return;
        case P::CarrierPowerDbm: put(carrierPower); return;
        case P::CarrierPowerOverFloor: put(carrierMargin); return;
        case P::CarrierAutoRBW: put(carrierAutoRBW); return;
        case P::CarrierRBW: put(carrierRBW); return;
        case P::CarrierAutoTime: put(carrierTime.autoTime); return;
        case P::CarrierStartTime: put(carrierTime.start); return;
        case P::CarrierStopTime: put(carrierTime.stop); return;
        case P::WaveformOn: put(waveformOn); return;
        case P::WaveformConfidence: put(waveformConfidence); return;
        case P::WaveformRigorousNorm: put(waveformRigorousNorm); return;
        case P::WaveformCarrierFreq: put(waveformCarrierFreq); return;
        case P::WaveformAutoTime: put(waveformTime.autoTime); return;
        case P::WaveformStartTime: put(waveformTime.start); return;
        case P::WaveformStopTime: put(waveformTime.stop); return;
        case P::StandardOn: put(standardOn); return;
        case P::StandardType: put(standardTypes); return;
        case P::StandardConfidence: put(standardConfidence); return;
        case P::StandardCarrierFreq: put(standardCarrierFreq); return;
        case P::StandardAutoTime: put(standardTime.autoTime); return;
        case P::StandardStartTime: put(standardTime.start); return;
        case P::StandardStopTime: put(standardTime.stop); return;
        case P::StandardStepOn: put(standardStepOn); return;
        case P::StandardStepRange: put(standardStepRange); return;
        case P::StandardStepIncrement: put(standardStepIncrement); return;
        case P::PulseOn: put(pulseOn); return;
        case P::PulseThreshold: put(pulseThreshold); return;
        case P::PulseAutoTime: put(pulseTime.autoTime); return;
        case P::PulseStartTime: put(pulseTime.start); return;
        case P::PulseStopTime: put(pulseTime.stop); return;
        case P::CarrierPruningOn: put(carrierPruningOn); return;
        case P::CarrierPruningInputType: put(carrierPruningInputType); return;
        case P::CarrierPruningInputFile: put(carrierPruningInputFile); return;
        case P::PulsePruningOn: put(pulsePruningOn); return;
        case P::PulsePruningInputType: put(pulsePruningInputType); return;
        case P::PulsePruningInputFile: put(pulsePruningInputFile); return;
        case P::LTEBandwidthType: put(lteBandwidthType); return;
        case P::LTECyclicPrefixType: put(lteCyclicPrefixType); return;
        case P::LTEModulationType: put(lteModulationType); return;
        default:
            if (!GetCriterionItem(r))
                Refuse("Unknown parameter type.");
        }
    });
}

// ---- settings ----

struct CKLVSearchSession::Key {
    // The full key as stored. Changing a name here means that values saved under the old one are
    // no longer found.
    const char* name;
    // Points at the session's own member. The pointer's type selects the matching SetValue or
    // GetValue overload through std::visit, so saving and recalling share one list.
    std::variant<bool*, int32_t*, float*, double*> member;
};

// Builds the list of search settings in the order they are saved. The pointers refer to this
// session and are good for as long as it lives. The pruning keys are not here; PruningSettings
// handles them, as some depend on others.
std::vector<CKLVSearchSession::Key> CKLVSearchSession::SessionKeys()
{
    return {
        {"Search:Carrier:On", &carrierOn},
        {"Search:Carrier:Use power dBm", &carrierUsePowerDbm},
        {"Search:Carrier:Power dBm", &carrierPower},
        {"Search:Carrier:Power dB over floor", &carrierMargin},
        {"Search:Carrier:Auto RBW", &carrierAutoRBW},
        {"Search:Carrier:RBW", &carrierRBW},
        {"Search:Carrier:Auto time limits", &carrierTime.autoTime},
        {"Search:Carrier:Start time", &carrierTime.start},
        {"Search:Carrier:Stop time", &carrierTime.stop},
        {"Search:Standard:On", &standardOn},
        {"Search:Standard:Confidence limit", &standardConfidence},
        {"Search:Standard:Carrier frequency", &standardCarrierFreq},
        {"Search:Standard:Standard type", &standardTypes},
        {"Search:Standard:Carrier step on", &standardStepOn},
        {"Search:Standard:Carrier step range", &standardStepRange},
        {"Search:Standard:Carrier step increment", &standardStepIncrement},
        {"Search:Standard:Auto time limits", &standardTime.autoTime},
        {"Search:Standard:Start time", &standardTime.start},
        {"Search:Standard:Stop time", &standardTime.stop},
        {"Search:Waveform:On", &waveformOn},
        {"Search:Waveform:Rigorous norm on", &waveformRigorousNorm},
        {"Search:Waveform:Confidence limit", &waveformConfidence},
        {"Search:Waveform:Carrier frequency", &waveformCarrierFreq},
        {"Search:Waveform:Auto time limits", &waveformTime.autoTime},
        {"Search:Waveform:Start time", &waveformTime.start},
        {"Search:Waveform:Stop time", &waveformTime.stop},
        {"Search:Pulse:On", &pulseOn},
        {"Search:Pulse:Threshold power dBm", &pulseThreshold},
        {"Search:Pulse:Auto time limits", &pulseTime.autoTime},
        {"Search:Pulse:Start time", &pulseTime.start},
        {"Search:Pulse:Stop time", &pulseTime.stop},
    };
}

namespace {

// Saves or recalls one value under "<base> <item>".
template <typename T>
void Exchange(bool save, const std::string& base, const char* item, T& member)
{
    // For example "Search:CarrierPruning:Freq" and "range on" give "Search:CarrierPruning:Freq
    // range on".
    const std::string key = base + " " + item;
    if (save)
        CKAppState::SetValue(key.c_str(), member);
    else
        CKAppState::GetValue(key.c_str(), member);
}

} // namespace

// One routine for both directions keeps the key names and their order the same for save and
// recall. Each pruning's switch, input type and file name come first, then its five criteria.
void CKLVSearchSession::PruningSettings(bool save)
{
    struct Pruning {
        const char* prefix;
        // References, so a recall writes into the session's members even though the entries
        // themselves are const.
        bool& on;
        int32_t& inputType;
        std::string& inputFile;
    };
    const Pruning prunings[2] = {
        {"Search:CarrierPruning:", carrierPruningOn, carrierPruningInputType, carrierPruningInputFile},
        {"Search:PulsePruning:", pulsePruningOn, pulsePruningInputType, pulsePruningInputFile},
    };
    for (int which = 0; which < 2; ++which) {
        const Pruning& p = prunings[which];
        const std::string base = p.prefix;
        const std::string onKey = base + "On", typeKey = base + "Input type", fileKey = base + "Input file name";
        if (save) {
            CKAppState::SetValue(onKey.c_str(), p.on);
            // The file name is stored only with a file input; for the current search's results it
            // would have no use.
            CKAppState::SetValue(typeKey.c_str(), static_cast<int>(p.inputType));
            if (p.inputType == PruningInputFile)
                CKAppState::SetValue(fileKey.c_str(), p.inputFile);
        } else {
            CKAppState::GetValue(onKey.c_str(), p.on);
            int type = 0;
            // Read into a local first: without this key neither the stored input type nor the file
            // name is touched.
            if (CKAppState::GetValue(typeKey.c_str(), type)) {
                p.inputType = type;
                // A file input without its file name is the current search's.
                if (type == PruningInputFile && !CKAppState::GetValue(fileKey.c_str(), p.inputFile))
                    p.inputType = PruningInputCurrentSearch;
            }
        }
        int index = 0;
        ForEachCriterion([&](const Criterion& c) {
            // The index counts on for skipped entries as well. Entries 0 to 4 divide to 0, the
            // carrier pruning, and 5 to 9 to 1, the pulse pruning.
            if (index++ / 5 != which)
                return;
            auto keys = [&](auto& criterion) {
                Exchange(save, c.key, "on", criterion.thresholdOn);
                const std::string typeName = std::string(c.key) + " boundary type";
                if (save) {
                    CKAppState::SetValue(typeName.c_str(), c.getType());
                } else {
                    // Through the setter: a bad type ends the recall here.
                    int type = 0;
                    if (CKAppState::GetValue(typeName.c_str(), type))
                        c.setType(type);
                }
                // The same name reaches a double or a float member, depending on the criterion,
                // and Exchange picks the overload by that type.
                Exchange(save, c.key, "boundary value", criterion.threshold);
                Exchange(save, c.key, "range on", criterion.rangeOn);
                Exchange(save, c.key, "range inside", criterion.rangeInside);
                Exchange(save, c.key, "range min", criterion.rangeMin);
                Exchange(save, c.key, "range max", criterion.rangeMax);
            };
            if (c.d)
                keys(*c.d);
            else
                keys(*c.f);
        });
    }
}

void CKLVSearchSession::SaveSettings()
{
    CKTraced("CKLVSearchSession::SaveSettings", [&] {
        for (const Key& key : SessionKeys())
            std::visit([&](auto* member) { CKAppState::SetValue(key.name, *member); }, key.member);
        // Pruning keys follow the search keys, the order in which RecallAll reads them back.
        PruningSettings(true);
    });
}

void CKLVSearchSession::RecallAll(bool keepResults)
{
    // A running search stops here, before any setting changes under it: its
    // results finished as Stop finishes them when they stay, else dropped
    // with what waits for a pruning.
    if (keepResults) {
        // Closes the run while the settings it was made with are still in force.
        StopNow();
    } else {
        // With the results dropped there is nothing left to announce, so no final message may stay
        // waiting for a pruning.
        carrierFinalAfterPruning = pulseFinalAfterPruning = false;
        EndNow();
    }
    // Straight into the members: no checks, no restart.
    for (const Key& key : SessionKeys())
        std::visit([&](auto* member) { CKAppState::GetValue(key.name, *member); }, key.member);
    // Comes last, so a bad boundary type that ends the recall leaves the search settings and the
    // criteria before it already recalled.
    PruningSettings(false);
}

void CKLVSearchSession::RecallSettings()
{
    // Keeps what the search has found so far, in contrast to Preset.
    CKTraced("CKLVSearchSession::RecallSettings", [&] { RecallAll(true); });
}

void CKLVSearchSession::Preset()
{
    CKTraced("CKLVSearchSession::Preset", [&] {
        RecallAll(false);
        // Preset closes the recording: what was found in it goes too.
        PostResult(MsgSearchResultReset, SearchResultAllKinds, 0);
    });
}

void CKLVSearchSession::ResetForNewFile(bool keepSettings)
{
    // Only moves the step machine; the closing work is done by the next Execute. An idle session
    // stays idle.
    if (!IsDone())
        SetStatus(kStatusFinishing);
    // The results belong to the recording searched. Posted from here, the
    // reset follows whatever this session sent of them before, and a final
    // message waiting for a pruning that will not run is not sent after it.
    carrierFinalAfterPruning = pulseFinalAfterPruning = false;
    // One message for all kinds, since results of earlier searches may still be on show besides
    // those of the last run.
    PostResult(MsgSearchResultReset, SearchResultAllKinds, 0);
    if (!keepSettings)
        carrierTime.autoTime = waveformTime.autoTime = standardTime.autoTime = pulseTime.autoTime = true;
    // Must follow the line that sets autoTime: the span goes only to kinds with automatic limits,
    // so in the other order a kind with limits given by the user would keep its old times while
    // being marked automatic.
    TakeRecordingSpan();
}

void CKLVSearchSession::TakeRecordingSpan()
{
    const std::optional<double> end = CKLVDataMgrThread::OpenRecordingEnd();
    // Without an open recording the limits keep their last values.
    if (!end)
        return;
    for (TimeLimits* limits : {&carrierTime, &waveformTime, &standardTime, &pulseTime}) {
        // With a recording that ends at 2.5 s, an automatic kind gets 0 to 2.5, while a kind set
        // by the user to 0.5 to 1 keeps those times.
        if (!limits->autoTime)
            continue;
        // Written directly and not through SetParam, so settingsChanged is not raised and no
        // search restarts because of it.
        limits->start = 0.0;
        limits->stop = *end;
    }
    // An open set-up dialog shows the new span at once; a hidden one reads
    // it when it is next shown.
    if (gUIMgrThread)
        for (DialogType type : {DialogType::CarrierSearch, DialogType::StandardSearch, DialogType::WaveformSearch,
                                DialogType::PulseSearch})
            gUIMgrThread->PutMessageNoWait(CKQueueMessage(MsgRefreshDialog, static_cast<intptr_t>(type), 0));
}
