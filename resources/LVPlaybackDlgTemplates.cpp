/*
 * Builds the layouts of three playback settings pages and two small dialogs as plain data: a
 * title, a size, a style and a list of controls with positions and ids. Each public function fills
 * its template once, in a lambda that starts from Base and appends controls through Add or Field,
 * and afterwards hands out a reference to that same constant object. No window is created and no
 * value is filled in here. The order of the calls matters, because it becomes the order of the
 * control list, and the radio button groups depend on it.
 */
#include "resources/LVPlaybackDlgTemplates.h"

namespace res {

using plat::ControlKind;
using plat::kNoId;
namespace st = plat::style;

namespace {

// With `centred` false the style is 0, which is what the three settings pages use; the two dialogs
// with an Apply button pass true. The control list starts empty.
plat::DialogTemplate Base(const char* title, int cx, int cy, bool centred)
{
    plat::DialogTemplate d;
    d.title = title;
    d.cx = cx;
    d.cy = cy;
    d.style = centred ? plat::wstyle::Centered : 0;
    return d;
}

// Appends to the end of the list, so the call order is the control order. Nothing checks the id or
// the rectangle: the caller keeps ids other than kNoId unique within one template and the control
// inside cx by cy.
void Add(plat::DialogTemplate& d, int id, ControlKind kind, int x, int y, int cx, int cy, const char* text = "",
         std::uint32_t style = 0)
{
    d.controls.push_back({id, kind, x, y, cx, cy, text, style});
}

// A label, an edit and, when `units` is given, its units button.
void Field(plat::DialogTemplate& d, int x, int y, int labelWidth, const char* label, int edit, int units,
           int editWidth = 60)
{
    // The label sits 2 lower than the edit so that its 9-high text lines up with the middle of the
    // 12-high box.
    Add(d, kNoId, ControlKind::StaticText, x, y + 2, labelWidth, 9, label);
    Add(d, edit, ControlKind::Edit, x + labelWidth + 2, y, editWidth, 12);
    // The button starts 3 to the right of the edit. For x 14, label width 30 and edit width 60,
    // the edit spans 46 to 106 and the button 109 to 139. Passing kNoId leaves the button out, as
    // the point counts and dBm levels do.
    if (units != kNoId)
        Add(d, units, ControlKind::UnitsButton, x + labelWidth + editWidth + 5, y, 30, 12);
}

} // namespace

const plat::DialogTemplate& PlaybackFreqTemplate()
{
    // A function-local static is initialised on the first call only, even when threads race for
    // it, and lives until the program ends. Callers may therefore keep the reference, and all of
    // them see the same object.
    static const plat::DialogTemplate t = [] {
        plat::DialogTemplate d = Base("Frequency Settings", 330, 236, false);
        Add(d, kNoId, ControlKind::GroupBox, 7, 4, 316, 112, "Frequency Limits");
        Add(d, IDC_PBF_AUTO_LIMITS, ControlKind::CheckBox, 14, 16, 160, 10, "Automatically choose frequency limits");
        Field(d, 14, 32, 30, "Start", IDC_PBF_START, IDC_PBF_START_UNITS);
        Field(d, 14, 48, 30, "Stop", IDC_PBF_STOP, IDC_PBF_STOP_UNITS);
        Field(d, 14, 64, 30, "Center", IDC_PBF_CENTER, IDC_PBF_CENTER_UNITS);
        Field(d, 14, 80, 30, "Span", IDC_PBF_SPAN, IDC_PBF_SPAN_UNITS);
        // Group marks the first button of the absolute/relative pair, and the next control with
        // Group, the reference check box, starts a new group. A control added between them would
        // join the pair's group.
        Add(d, IDC_PBF_ABSOLUTE, ControlKind::RadioButton, 176, 16, 140, 10, "Use absolute frequency display",
            st::Group);
        Add(d, IDC_PBF_RELATIVE, ControlKind::RadioButton, 176, 30, 140, 10, "Use relative frequency display");
        Add(d, IDC_PBF_AUTO_REFERENCE, ControlKind::CheckBox, 176, 46, 140, 10, "Automatic Reference Frequency",
            st::Group);
        Field(d, 176, 62, 38, "Reference", IDC_PBF_REFERENCE, IDC_PBF_REFERENCE_UNITS, 56);
        Add(d, kNoId, ControlKind::StaticText, 14, 98, 62, 9, "Frequency Origin:");
        // The text is empty because the template holds only the place of the value; the id lets it
        // be found and set later.
        Add(d, IDC_PBF_FREQ_ORIGIN, ControlKind::StaticText, 78, 98, 80, 9, "", st::NoWrap);
        Add(d, kNoId, ControlKind::StaticText, 176, 98, 48, 9, "Sample Rate:");
        Add(d, IDC_PBF_SAMPLE_RATE, ControlKind::StaticText, 226, 98, 90, 9, "", st::NoWrap);

        Add(d, kNoId, ControlKind::GroupBox, 7, 120, 316, 80, "Resolution");
        Add(d, IDC_PBF_AUTO_FREQ_POINTS, ControlKind::CheckBox, 14, 132, 150, 10,
            "Automatically choose horizontal size");
        Field(d, 176, 131, 80, "Number of frequencies", IDC_PBF_FREQ_POINTS, kNoId, 50);
        Add(d, IDC_PBF_AUTO_RBW, ControlKind::CheckBox, 14, 152, 150, 10, "Automatically choose RBW");
        Field(d, 176, 151, 20, "RBW", IDC_PBF_RBW, IDC_PBF_RBW_UNITS, 60);
        Add(d, IDC_PBF_AUTO_POWER_POINTS, ControlKind::CheckBox, 14, 172, 150, 10,
            "Automatically choose vertical size");
        Field(d, 176, 171, 80, "Number of power points", IDC_PBF_POWER_POINTS, kNoId, 50);

        Add(d, kNoId, ControlKind::StaticText, 14, 210, 30, 9, "Repeat");
        // The height of 60 takes in the opened list, as for a Win32 combo box: 208 + 60 is 268,
        // beyond the page height of 236.
        Add(d, IDC_PBF_REPEAT, ControlKind::DropDownList, 46, 208, 80, 60);
        Add(d, kNoId, ControlKind::StaticText, 176, 210, 40, 9, "Persistence");
        Add(d, IDC_PBF_PERSISTENCE, ControlKind::DropDownList, 218, 208, 90, 70);
        return d;
    }();
    return t;
}

const plat::DialogTemplate& PlaybackTimeTemplate()
{
    static const plat::DialogTemplate t = [] {
        plat::DialogTemplate d = Base("Time Settings", 330, 236, false);
        Add(d, kNoId, ControlKind::GroupBox, 7, 4, 316, 42, "Time Origin");
        Add(d, IDC_PBT_FILE_ORIGIN, ControlKind::RadioButton, 14, 15, 110, 10, "Use time from input file", st::Group);
        Add(d, IDC_PBT_THIS_ORIGIN, ControlKind::RadioButton, 14, 30, 60, 10, "Use this time ");
        // Group on the date edit closes the pair of origin radio buttons before it.
        Add(d, IDC_PBT_DATE, ControlKind::Edit, 76, 29, 56, 12, "", st::Group);
        Add(d, IDC_PBT_TIME, ControlKind::Edit, 136, 29, 44, 12);
        Add(d, IDC_PBT_MSEC, ControlKind::Edit, 184, 29, 40, 12);
        Add(d, kNoId, ControlKind::StaticText, 228, 31, 20, 9, "msec");

        Add(d, kNoId, ControlKind::GroupBox, 7, 50, 316, 96, "Playback Time");
        Add(d, IDC_PBT_AUTO_START, ControlKind::CheckBox, 14, 61, 140, 10, "Automatically choose start time");
        Field(d, 14, 74, 22, "Start", IDC_PBT_START, IDC_PBT_START_UNITS);
        Add(d, IDC_PBT_AUTO_STOP, ControlKind::CheckBox, 14, 91, 140, 10, "Automatically choose stop time");
        Field(d, 14, 104, 22, "Stop", IDC_PBT_STOP, IDC_PBT_STOP_UNITS);
        Add(d, IDC_PBT_ABSOLUTE, ControlKind::RadioButton, 14, 120, 110, 10, "Use absolute time display",
            st::Group);
        Add(d, IDC_PBT_RELATIVE, ControlKind::RadioButton, 14, 132, 110, 10, "Use relative time display");
        // Added straight after the relative button, with Group, so that the absolute/relative pair
        // ends there.
        Add(d, IDC_PBT_APPLY_TO_OVERVIEW, ControlKind::CheckBox, 130, 126, 140, 10,
            "Also apply to overview start stop.", st::Group);
        Add(d, IDC_PBT_AUTO_INCREMENT, ControlKind::CheckBox, 170, 61, 150, 10, "Automatically choose time increment");
        // Label and edit widths add up to 104 here and in the other right-hand fields that have
        // units, so their buttons share one column: 170 + 104 + 5 = 279.
        Field(d, 170, 74, 56, "Time increment", IDC_PBT_INCREMENT, IDC_PBT_INCREMENT_UNITS, 48);
        Add(d, IDC_PBT_AUTO_JUMP, ControlKind::CheckBox, 170, 91, 150, 10, "Automatically choose jump time");
        Field(d, 170, 104, 56, "Jump time", IDC_PBT_JUMP, IDC_PBT_JUMP_UNITS, 48);

        Add(d, IDC_PBT_AUTO_TIME_POINTS, ControlKind::CheckBox, 14, 152, 140, 10,
            "Automatically choose vertical size");
        Field(d, 170, 151, 80, "Number of time points", IDC_PBT_TIME_POINTS, kNoId, 50);

        Add(d, kNoId, ControlKind::GroupBox, 7, 166, 316, 64, "Time Overview");
        // This id is 1287, the same number as IDC_PBF_AUTO_LIMITS on the frequency page, so a
        // control must be looked up in its own page's window.
        Field(d, 14, 178, 22, "Start", IDC_PBT_OVERVIEW_START, IDC_PBT_OVERVIEW_START_UNITS);
        Field(d, 14, 194, 22, "Stop", IDC_PBT_OVERVIEW_STOP, IDC_PBT_OVERVIEW_STOP_UNITS);
        Add(d, IDC_PBT_ALL_SAMPLES, ControlKind::CheckBox, 14, 212, 140, 10, "Play all samples-No spacing");
        Field(d, 170, 178, 52, "Sample Width", IDC_PBT_WIDTH, IDC_PBT_WIDTH_UNITS, 52);
        Field(d, 170, 194, 52, "Sample Spacing", IDC_PBT_SPACING, IDC_PBT_SPACING_UNITS, 52);
        return d;
    }();
    return t;
}

const plat::DialogTemplate& PlaybackScaleTemplate()
{
    static const plat::DialogTemplate t = [] {
        plat::DialogTemplate d = Base("Magnitude Scale Settings", 330, 236, false);
        struct Group {
            const char* title;
            int min, max;
        };
        // The initialisers are positional: the minimum id comes before the maximum, although the
        // maximum is drawn first.
        const Group groups[] = {{"Time Domain Magnitude Scale", IDC_PBS_TD_MIN, IDC_PBS_TD_MAX},
                                {"Frequency Domain Magnitude Scale", IDC_PBS_FD_MIN, IDC_PBS_FD_MAX},
                                {"Spectrogram Magnitude Scale", IDC_PBS_SPGM_MIN, IDC_PBS_SPGM_MAX}};
        // The boxes start at 4, 56 and 108; each is 46 high, which leaves a gap of 6.
        int y = 4;
        for (const Group& g : groups) {
            Add(d, kNoId, ControlKind::GroupBox, 7, y, 316, 46, g.title);
            Field(d, 14, y + 12, 60, "Maximum (dBm)", g.max, kNoId);
            Field(d, 14, y + 28, 60, "Minimum (dBm)", g.min, kNoId);
            y += 52;
        }
        // The fixed 122 puts this box inside the third group, which spans 108 to 154, to the right
        // of its edits. It does not follow `y`, so it must be moved by hand if the spacing
        // changes.
        Add(d, IDC_PBS_APPLY_TO_SPGM, ControlKind::CheckBox, 170, 122, 140, 10, "Also apply to Spectrograms");
        return d;
    }();
    return t;
}

const plat::DialogTemplate& ActivePlotsTemplate()
{
    static const plat::DialogTemplate t = [] {
        plat::DialogTemplate d = Base("Active Plots", 196, 150, true);
        struct Box {
            int id;
            const char* text;
        };
        const Box boxes[] = {{IDC_AP_TIME_OVERVIEW, "Time Overview"},
                             {IDC_AP_CURRENT_TD, "Current Time Domain"},
                             {IDC_AP_CURRENT_FD, "Current Frequency Domain"},
                             {IDC_AP_SPECTROGRAM, "Spectrogram"},
                             {IDC_AP_PERSISTENCE, "Persistence Spectrum"},
                             {IDC_AP_TD_HISTOGRAM, "Current Time Domain Power Histogram"},
                             {IDC_AP_FD_HISTOGRAM, "Current Frequency Domain Power Histogram"}};
        int y = 8;
        for (const Box& b : boxes) {
            Add(d, b.id, ControlKind::CheckBox, 12, y, 176, 10, b.text);
            y += 15;
        }
        // After seven boxes `y` is 8 + 7 * 15 = 113, so the button spans 121 to 135 of the 150
        // height. Another box moves it down by 15, and the dialog height must then grow too.
        Add(d, IDC_AP_APPLY, ControlKind::DefaultButton, 73, y + 8, 50, 14, "Apply");
        return d;
    }();
    return t;
}

const plat::DialogTemplate& SavePlaybackFilesTemplate()
{
    static const plat::DialogTemplate t = [] {
        plat::DialogTemplate d = Base("Save Playback Files", 250, 120, true);
        Add(d, kNoId, ControlKind::GroupBox, 7, 4, 236, 54, "Save during playback, every");
        Add(d, IDC_SPF_SPGM, ControlKind::CheckBox, 14, 18, 100, 10, "Scrolling spectrogram");
        // Placed by hand rather than with Field, because the check box takes the place of the
        // label.
        Add(d, IDC_SPF_SPGM_INTERVAL, ControlKind::Edit, 120, 16, 70, 12);
        Add(d, IDC_SPF_SPGM_UNITS, ControlKind::UnitsButton, 194, 16, 34, 12);
        Add(d, IDC_SPF_PERS, ControlKind::CheckBox, 14, 38, 100, 10, "Persistence spectrum");
        Add(d, IDC_SPF_PERS_INTERVAL, ControlKind::Edit, 120, 36, 70, 12);
        Add(d, IDC_SPF_PERS_UNITS, ControlKind::UnitsButton, 194, 36, 34, 12);
        Add(d, kNoId, ControlKind::StaticText, 7, 68, 40, 9, "Directory");
        Add(d, IDC_SPF_DIRECTORY, ControlKind::Edit, 48, 66, 146, 12);
        // Ends at 198 + 45 = 243, level with the right edge of the group box above.
        Add(d, IDC_SPF_BROWSE, ControlKind::PushButton, 198, 65, 45, 14, "Browse");
        Add(d, IDC_SPF_APPLY, ControlKind::DefaultButton, 100, 96, 50, 14, "Apply");
        return d;
    }();
    return t;
}

} // namespace res
