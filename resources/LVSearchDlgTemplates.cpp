/*
 * Builds the control layouts of the search and pruning dialogs in code. Base sets the title, size
 * and font, Field and TimeLimits append the rows that recur, and the public functions add what is
 * particular to their dialog. TimeLimits returns its bottom edge, from which the controls below it
 * are placed, but the dialog heights are fixed numbers that must be changed by hand along with the
 * rows. Each template is built once in a function-local static and handed out by reference.
 */
#include "resources/LVSearchDlgTemplates.h"

#include "resources/LVResourceIds.h"

namespace res {

using plat::ControlKind;
namespace st = plat::style;

namespace {

plat::DialogTemplate Base(const char* title, int cx, int cy)
{
    plat::DialogTemplate d;
    d.title = title;
    d.cx = cx;
    d.cy = cy;
    d.style = plat::wstyle::Centered;
    d.fontFace = "MS Shell Dlg";
    d.pointSize = 8;
    return d;
}

// A label, an edit and, beside it, a units frame (frame > 0) or a unit text.
void Field(plat::DialogTemplate& d, int x, int y, const char* label, int edit, int frame, const char* unit = "",
           std::uint32_t editStyle = 0)
{
    // Only the label follows x; the edit and unit columns stay at 86 and 150, so fields indented
    // by a group box still line up with the others. Text sits 2 units lower to come level with the
    // edit's content.
    d.controls.push_back({plat::kNoId, ControlKind::StaticText, x, y + 2, 70, 9, label});
    d.controls.push_back({edit, ControlKind::Edit, 86, y, 60, 12, "", editStyle});
    // A frame takes the edit's top and height, since a units button is to go there, and carries an
    // id to be found by. Passing 0 picks the plain unit text.
    if (frame > 0)
        d.controls.push_back({frame, ControlKind::StaticText, 150, y, 36, 12, "", st::Hidden});
    else
        d.controls.push_back({plat::kNoId, ControlKind::StaticText, 150, y + 2, 36, 9, unit});
}

// "Automatically choose time limits" with Start and Stop; `manual` puts the
// two times in a group of their own. Returns the bottom.
int TimeLimits(plat::DialogTemplate& d, int y, int autoId, int start, int startFrame, int stop, int stopFrame,
               bool manual)
{
    // The heights follow from the rows below. Without the inner box Stop ends at y + 56 and the
    // group at y + 62; with it Stop ends at y + 66, the inner box at y + 72 and the group at y +
    // 76.
    const int height = manual ? 76 : 62;
    d.controls.push_back({plat::kNoId, ControlKind::GroupBox, 7, y, 200, height, "Time Limits"});
    d.controls.push_back({autoId, ControlKind::CheckBox, 14, y + 12, 180, 10, "Automatically choose time limits"});
    int row = y + 28;
    // The inner box starts at y + 26, so the rows move down 10 units to clear its caption.
    if (manual) {
        d.controls.push_back({plat::kNoId, ControlKind::GroupBox, 12, y + 26, 190, 46, "Manual"});
        row += 10;
    }
    Field(d, 18, row, "Start", start, startFrame);
    Field(d, 18, row + 16, "Stop", stop, stopFrame);
    return y + height;
}

} // namespace

const plat::DialogTemplate& CarrierSearchTemplate()
{
    // The lambda runs on the first call only, and C++ makes other threads wait until that
    // initialization is done.
    static const plat::DialogTemplate t = [] {
        plat::DialogTemplate d = Base("Carrier Search", 214, 198);
        d.controls.push_back({plat::kNoId, ControlKind::GroupBox, 7, 7, 200, 48, "Power Level"});
        // Group here and again on the first edit marks off the two radio buttons as one set, as in
        // Windows dialog templates. Field is not used because a radio button stands in the label's
        // place.
        d.controls.push_back({IDC_CS_POWER_LEVEL, ControlKind::RadioButton, 14, 20, 70, 10, "Power level", st::Group});
        d.controls.push_back({IDC_CS_ABOVE_FLOOR, ControlKind::RadioButton, 14, 36, 70, 10, "Above floor"});
        d.controls.push_back({IDC_CS_POWER_DBM, ControlKind::Edit, 86, 18, 60, 12, "", st::Group});
        d.controls.push_back({plat::kNoId, ControlKind::StaticText, 150, 20, 30, 9, "dBm"});
        d.controls.push_back({IDC_CS_POWER_DB, ControlKind::Edit, 86, 34, 60, 12, ""});
        d.controls.push_back({plat::kNoId, ControlKind::StaticText, 150, 36, 30, 9, "dB"});
        d.controls.push_back({plat::kNoId, ControlKind::GroupBox, 7, 60, 200, 46, "Resolution Bandwidth"});
        d.controls.push_back({IDC_CS_AUTO_RBW, ControlKind::CheckBox, 14, 72, 180, 10, "Automatically choose RBW"});
        Field(d, 14, 87, "RBW", IDC_CS_RBW, IDC_CS_RBW_UNITS_FRAME);
        // The group starts at 111 and is 62 high, so bottom is 173 and Apply spans 181 to 195
        // within the height of 198.
        const int bottom = TimeLimits(d, 111, IDC_CS_AUTO_TIME, IDC_CS_START, IDC_CS_START_UNITS_FRAME, IDC_CS_STOP,
                                      IDC_CS_STOP_UNITS_FRAME, false);
        d.controls.push_back({IDC_CS_APPLY, ControlKind::DefaultButton, 82, bottom + 8, 50, 14, "Apply"});
        return d;
    }();
    return t;
}

const plat::DialogTemplate& PulseSearchTemplate()
{
    static const plat::DialogTemplate t = [] {
        plat::DialogTemplate d = Base("Pulse Search", 214, 122);
        // Frame 0 selects the fixed dBm text, so this field has no units frame.
        Field(d, 7, 8, "Power Level", IDC_PS_POWER, 0, "dBm");
        const int bottom = TimeLimits(d, 28, IDC_PS_AUTO_TIME, IDC_PS_START, IDC_PS_START_UNITS_FRAME, IDC_PS_STOP,
                                      IDC_PS_STOP_UNITS_FRAME, false);
        d.controls.push_back({IDC_PS_APPLY, ControlKind::DefaultButton, 82, bottom + 8, 50, 14, "Apply"});
        return d;
    }();
    return t;
}

const plat::DialogTemplate& StandardSearchTemplate()
{
    static const plat::DialogTemplate t = [] {
        plat::DialogTemplate d = Base("Standard Search", 214, 260);
        Field(d, 7, 8, "Carrier Frequency", IDC_SS_CARRIER_FREQ, IDC_SS_CARRIER_FREQ_UNITS_FRAME);
        Field(d, 7, 24, "Confidence Limit", IDC_SS_CONFIDENCE, 0, "%");
        d.controls.push_back({plat::kNoId, ControlKind::GroupBox, 7, 42, 200, 60, "Carrier Stepping"});
        d.controls.push_back({IDC_SS_STEP_ON, ControlKind::CheckBox, 14, 54, 120, 10, "Carrier stepping on"});
        Field(d, 14, 68, "Frequency range", IDC_SS_STEP_RANGE, IDC_SS_STEP_RANGE_UNITS_FRAME);
        Field(d, 14, 84, "Frequency increment", IDC_SS_STEP_INCREMENT, IDC_SS_STEP_INCREMENT_UNITS_FRAME);
        d.controls.push_back({plat::kNoId, ControlKind::GroupBox, 7, 106, 200, 46, "Candidate Types"});
        d.controls.push_back({IDC_SS_GSM, ControlKind::CheckBox, 14, 119, 40, 10, "GSM"});
        d.controls.push_back({IDC_SS_EDGE, ControlKind::CheckBox, 60, 119, 40, 10, "EDGE"});
        d.controls.push_back({IDC_SS_80211AG, ControlKind::CheckBox, 106, 119, 60, 10, "802.11a/g"});
        d.controls.push_back({IDC_SS_LTE, ControlKind::CheckBox, 14, 135, 40, 10, "LTE"});
        // The button is 14 high against the check box's 10, so it starts 2 units higher to share
        // its middle at 140.
        d.controls.push_back({IDC_SS_LTE_PARAMS, ControlKind::PushButton, 60, 133, 70, 14, "LTE Parameters"});
        const int bottom = TimeLimits(d, 156, IDC_SS_AUTO_TIME, IDC_SS_START, IDC_SS_START_UNITS_FRAME, IDC_SS_STOP,
                                      IDC_SS_STOP_UNITS_FRAME, true);
        d.controls.push_back({IDC_SS_APPLY, ControlKind::DefaultButton, 82, bottom + 8, 50, 14, "Apply"});
        return d;
    }();
    return t;
}

const plat::DialogTemplate& WaveformSearchTemplate()
{
    static const plat::DialogTemplate t = [] {
        plat::DialogTemplate d = Base("Waveform Search", 214, 236);
        Field(d, 7, 8, "Frequency shift", IDC_WS_FREQ_SHIFT, IDC_WS_FREQ_SHIFT_UNITS_FRAME);
        Field(d, 7, 24, "Confidence Limit", IDC_WS_CONFIDENCE, 0, "%");
        d.controls.push_back({plat::kNoId, ControlKind::GroupBox, 7, 42, 200, 48, "Waveform"});
        d.controls.push_back({plat::kNoId, ControlKind::StaticText, 14, 54, 60, 9, "Input File"});
        // The edit starts at the left margin and ends at 146, leaving room for Browse. It is
        // read-only, so a name cannot be typed into it.
        d.controls.push_back({IDC_WS_FILE_NAME, ControlKind::Edit, 14, 67, 132, 12, "", st::ReadOnly});
        d.controls.push_back({IDC_WS_BROWSE, ControlKind::PushButton, 152, 66, 48, 14, "Browse"});
        // Not const, because bottom is moved past the Options box further down: 94 + 76 = 170, the
        // box covers 174 to 200, and adding 30 makes bottom 200, so Apply starts at 208.
        int bottom = TimeLimits(d, 94, IDC_WS_AUTO_TIME, IDC_WS_START, IDC_WS_START_UNITS_FRAME, IDC_WS_STOP,
                                IDC_WS_STOP_UNITS_FRAME, true);
        d.controls.push_back({plat::kNoId, ControlKind::GroupBox, 7, bottom + 4, 200, 26, "Options"});
        d.controls.push_back({IDC_WS_RIGOROUS, ControlKind::CheckBox, 14, bottom + 16, 190, 10,
                              "Rigorous normalization (more accurate, but slower)"});
        bottom += 30;
        d.controls.push_back({IDC_WS_APPLY, ControlKind::DefaultButton, 82, bottom + 8, 50, 14, "Apply"});
        return d;
    }();
    return t;
}

const plat::DialogTemplate& LTEParamsTemplate()
{
    static const plat::DialogTemplate t = [] {
        plat::DialogTemplate d = Base("LTE Parameters", 160, 70);
        // The list heights of 80 and 40 include room for the opened list, as for Windows drop-down
        // lists; the closed lists are only 18 units apart.
        d.controls = {
            {plat::kNoId, ControlKind::StaticText, 7, 9, 56, 9, "Bandwidth"},
            {IDC_LTE_BANDWIDTH, ControlKind::DropDownList, 66, 7, 80, 80, ""},
            {plat::kNoId, ControlKind::StaticText, 7, 27, 56, 9, "Cyclic Prefix"},
            {IDC_LTE_CYCLIC_PREFIX, ControlKind::DropDownList, 66, 25, 80, 40, ""},
            {IDC_LTE_ACCEPT, ControlKind::DefaultButton, 20, 48, 50, 14, "Accept"},
            {IDC_LTE_CANCEL, ControlKind::PushButton, 90, 48, 50, 14, "Cancel"},
        };
        return d;
    }();
    return t;
}

// Both layouts come from one lambda and share their control ids; they differ in title, captions
// and which rows are powers.
const plat::DialogTemplate& PruningTemplate(bool pulse)
{
    struct Row {
        const char* caption;
        bool power; // a dBm text in place of the units buttons
    };
    // The order matters: an even index is a single value and the odd one after it is its range,
    // and the index also fixes the row's control ids. Being static, the tables need no capture in
    // the lambda below.
    static const Row carrier[10] = {{"Frequency", false}, {"Frequency range", false}, {"Bandwidth", false},
                                    {"Bandwidth range", false}, {"Start Time", false}, {"Start time range", false},
                                    {"Duration", false}, {"Duration range", false}, {"Power", true},
                                    {"Power range", true}};
    static const Row pulses[10] = {{"Peak power", true}, {"Peak power range", true}, {"Average power", true},
                                   {"Avg power range", true}, {"Start Time", false}, {"Start time range", false},
                                   {"Width", false}, {"Width range", false}, {"PRI", false}, {"PRI range", false}};
    auto make = [](bool forPulses) {
        const Row* rows = forPulses ? pulses : carrier;
        plat::DialogTemplate d = Base(forPulses ? "Pulse Search Pruning" : "Carrier Search Pruning", 372, 304);
        d.controls = {
            {plat::kNoId, ControlKind::GroupBox, 7, 7, 358, 76, "Pruning"},
            {IDC_PRUNE_OFF, ControlKind::RadioButton, 14, 19, 200, 10, "Off", st::Group},
            {IDC_PRUNE_AFTER_SEARCH, ControlKind::RadioButton, 14, 33, 200, 10,
             forPulses ? "After the next Pulse Search" : "After the next Carrier Search"},
            {IDC_PRUNE_FROM_FILE, ControlKind::RadioButton, 14, 47, 200, 10,
             forPulses ? "Results in a Pulse Search file" : "Results in a Carrier Search file"},
            {IDC_PRUNE_FILE_NAME, ControlKind::Edit, 24, 62, 270, 12, "", st::Group},
            {IDC_PRUNE_BROWSE, ControlKind::PushButton, 300, 61, 56, 14, "Browse"},
            {plat::kNoId, ControlKind::GroupBox, 7, 88, 358, 188, "Remove a Result if"},
        };
        // The count must match the tables. For r = 3, y is 153 and the ids start at IDC_PRUNE_ROW
        // + 3 * kPruneRowStride; the offsets added to that must stay below the stride, or
        // neighbouring rows would share ids. The last row is at 255 and the box ends at 276, so an
        // eleventh would not fit.
        for (int r = 0; r < 10; ++r) {
            const int id = IDC_PRUNE_ROW + r * kPruneRowStride;
            const int y = 102 + r * 17;
            const bool range = r % 2 == 1;
            d.controls.push_back({id + kPruneCheck, ControlKind::CheckBox, 14, y, 80, 10, rows[r].caption});
            d.controls.push_back({id + kPruneList, ControlKind::DropDownList, 96, y - 2, 52, 60, ""});
            // Lays out label, edit and unit from x: with x = 154 the edit is at 172 and the unit
            // frame runs from 226 to 256, just short of the Max set at 258. A power row gets no
            // control with the frame id.
            auto value = [&](int x, int edit, int frame, const char* label) {
                d.controls.push_back({plat::kNoId, ControlKind::StaticText, x, y, 16, 9, label});
                d.controls.push_back({id + edit, ControlKind::Edit, x + 18, y - 2, 50, 12, ""});
                if (rows[r].power)
                    d.controls.push_back({plat::kNoId, ControlKind::StaticText, x + 72, y, 24, 9, "dBm"});
                else
                    d.controls.push_back({id + frame, ControlKind::StaticText, x + 72, y - 2, 30, 12, "", st::Hidden});
            };
            // A single value keeps an empty label so that its edit lines up with the Min edits.
            value(154, kPruneValue, kPruneValueFrame, range ? "Min" : "");
            if (range)
                value(258, kPruneMax, kPruneMaxFrame, "Max");
        }
        d.controls.push_back({IDC_PRUNE_APPLY, ControlKind::DefaultButton, 161, 282, 50, 14, "Apply"});
        return d;
    };
    // Both are built on the first call, whichever is asked for.
    static const plat::DialogTemplate carrierTemplate = make(false);
    static const plat::DialogTemplate pulseTemplate = make(true);
    return pulse ? pulseTemplate : carrierTemplate;
}

} // namespace res
