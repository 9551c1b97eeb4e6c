/*
 * Builds the layouts of the program's dialogs as data: a title, a size and a list of controls,
 * each with its id, kind, rectangle, text and style. Each public function fills its template once,
 * on the first call, and later calls return a reference to the same constant object. Rectangles
 * are measured from the dialog's corner, not from the group box drawn round them, so moving a box
 * means moving its contents too. List order matters, since a radio group runs from a control with
 * st::Group to the next one that has it. Dialogs with long titles pass through WidenTo last.
 */
#include "resources/LVDialogTemplates.h"

#include "resources/LVResourceIds.h"

namespace res {

using plat::ControlKind;
namespace st = plat::style;

namespace {

// Widens a dialog whose title would not stand whole in a window manager's
// title bar: group boxes that span the dialog span it still, the buttons stay
// centred, and the rest keeps its place.
void WidenTo(plat::DialogTemplate& d, int cx)
{
    // The callers here ask for a larger width by an even amount (36, 26, 26 and 28), so the
    // halving below loses nothing; an odd amount would leave the buttons half a unit off centre.
    const int extra = cx - d.cx;
    // A box spans the dialog when both its edges lie within 10 units of the dialog's. Going from
    // 220 to 246, a box at 7 with width 206 ends at 213, past the limit of 210, so it grows by 26
    // to 232 and keeps its margin of 7 on both sides. A button at 50 moves by 13 to 63. A
    // UnitsButton is a kind of its own and does not move, so it stays beside its edit.
    for (plat::ControlTemplate& c : d.controls) {
        if (c.kind == ControlKind::GroupBox && c.x <= 10 && c.x + c.cx >= d.cx - 10)
            c.cx += extra;
        else if (c.kind == ControlKind::PushButton || c.kind == ControlKind::DefaultButton)
            c.x += extra / 2;
    }
    // Set after the loop, because the span test above needs the old width.
    d.cx = cx;
}

} // namespace

const plat::DialogTemplate& ExportDlgTemplate()
{
    // The lambda runs during the initialisation of a local static, which C++ performs once even if
    // several threads arrive together. The reference handed out stays valid until the program
    // ends, so callers may keep it; being const, the template cannot be adapted for one showing
    // without a copy. The other functions here work the same way.
    static const plat::DialogTemplate t = [] {
        plat::DialogTemplate d;
        d.title = "Export IQ Data to a File";
        d.cx = 244;
        d.cy = 183;
        d.style = plat::wstyle::Centered;
        d.fontFace = "MS Shell Dlg";
        d.pointSize = 8;
        // The second group box is nested in the first: "Time Limits" covers y 66 to 150 and "This
        // time range" 96 to 144, with the start and stop rows inside both. "All time" sits between
        // the two top edges, so it belongs to the outer box only. The file name edit is read-only,
        // which leaves Browse as the user's way to change it here. The two units statics start
        // hidden and blank, each 6 units to the right of its time edit.
        d.controls = {
            {plat::kNoId, ControlKind::StaticText, 12, 6, 36, 12, "Output File", st::Right},
            {IDC_EXPORT_FILE_NAME, ControlKind::Edit, 54, 6, 180, 12, "", st::ReadOnly},
            {IDC_EXPORT_BROWSE, ControlKind::PushButton, 96, 24, 54, 18, "Browse"},
            {IDC_EXPORT_AGILENT_FORMAT, ControlKind::CheckBox, 54, 48, 174, 12,
             "Use Agilent file format for txt and mat files"},
            {plat::kNoId, ControlKind::GroupBox, 6, 66, 228, 84, "Time Limits"},
            {IDC_EXPORT_ALL_TIME, ControlKind::CheckBox, 54, 78, 60, 12, "All time"},
            {plat::kNoId, ControlKind::GroupBox, 12, 96, 216, 48, "This time range"},
            {plat::kNoId, ControlKind::StaticText, 36, 108, 54, 12, "Start", st::Right},
            {IDC_EXPORT_START_TIME, ControlKind::Edit, 96, 108, 54, 12, ""},
            {IDC_EXPORT_START_UNITS_FRAME, ControlKind::StaticText, 156, 108, 30, 12, "", st::Hidden},
            {plat::kNoId, ControlKind::StaticText, 36, 126, 54, 12, "Stop", st::Right},
            {IDC_EXPORT_STOP_TIME, ControlKind::Edit, 96, 125, 54, 12, ""},
            {IDC_EXPORT_STOP_UNITS_FRAME, ControlKind::StaticText, 156, 126, 30, 12, "", st::Hidden},
            {IDC_EXPORT_EXPORT, ControlKind::DefaultButton, 48, 156, 54, 18, "Export"},
            {IDC_EXPORT_CANCEL, ControlKind::PushButton, 144, 156, 54, 18, "Cancel"},
        };
        return d;
    }();
    return t;
}

const plat::DialogTemplate& AboutBoxTemplate()
{
    static const plat::DialogTemplate t = [] {
        plat::DialogTemplate d;
        d.title = "About Lumivra";
        d.cx = 202;
        d.cy = 147;
        // This is the one template here that adds Topmost to its style.
        d.style = plat::wstyle::Centered | plat::wstyle::Topmost;
        d.fontFace = "MS Shell Dlg";
        d.pointSize = 8;
        // The icon, the picture and the version text are blank here and carry ids, so that code
        // can reach them and supply the content. The fixed text has no id; its two line breaks
        // make three lines, which share the height of 24 at 8 units each, so a fourth line needs a
        // taller control and a lower OK button. OK uses the platform's plat::IdOk, where the other
        // dialogs give their buttons ids from the resource header.
        d.controls = {
            {IDC_ABOUT_ICON, ControlKind::Picture, 12, 6, 20, 20, "", st::Icon},
            {IDC_ABOUT_PICTURE, ControlKind::Picture, 78, 6, 48, 42, "", st::CenterImage},
            {IDC_ABOUT_VERSION, ControlKind::StaticText, 40, 54, 119, 24, "",
             st::Center | st::NoPrefix},
            {plat::kNoId, ControlKind::StaticText, 36, 84, 132, 24,
             "Analysis of recorded I/Q signals.\n"
             "Playback, spectra and searches.\n"
             "(C) The Lumivra developers.",
             st::Center | st::NoPrefix},
            {plat::IdOk, ControlKind::DefaultButton, 78, 120, 48, 18, "OK"},
        };
        return d;
    }();
    return t;
}

const plat::DialogTemplate& InputDlgTemplate()
{
    static const plat::DialogTemplate t = [] {
        plat::DialogTemplate d;
        d.title = "Input";
        d.cx = 306;
        d.cy = 345;
        d.style = plat::wstyle::Centered;
        d.fontFace = "MS Shell Dlg";
        d.pointSize = 8;
        // One name for the style of the four file name edits, so they change together.
        const std::uint32_t nameEdit = st::ReadOnly;
        // The three radio buttons form one group although they sit in two group boxes: only the
        // first has st::Group, and no later control starts another. Choosing "WARP files"
        // therefore excludes both IQ choices, and giving it st::Group would break that. Every edit
        // in this dialog is read-only, so the names, the rate, the times and the point count are
        // there to be shown, not typed. In the browse rows the edit is 13 high and its button 14,
        // which is why the button starts one unit higher, as with 43 and 42.
        d.controls = {
            {plat::kNoId, ControlKind::GroupBox, 7, 7, 292, 142, "IQ Input"},
            {IDC_INPUT_SEPARATE_FILES, ControlKind::RadioButton, 14, 19, 200, 10,
             "IQ files are in different directories", st::Group},
            {plat::kNoId, ControlKind::StaticText, 24, 33, 80, 8, "I File Name"},
            {IDC_INPUT_I_FILE_NAME, ControlKind::Edit, 24, 43, 212, 13, "", nameEdit},
            {IDC_INPUT_BROWSE_I_FILE, ControlKind::PushButton, 242, 42, 50, 14, "Browse"},
            {plat::kNoId, ControlKind::StaticText, 24, 60, 80, 8, "Q File Name"},
            {IDC_INPUT_Q_FILE_NAME, ControlKind::Edit, 24, 70, 212, 13, "", nameEdit},
            {IDC_INPUT_BROWSE_Q_FILE, ControlKind::PushButton, 242, 69, 50, 14, "Browse"},
            {IDC_INPUT_BROWSE_Q_FOLDER, ControlKind::PushButton, 186, 87, 106, 14, "Browse for Q Folder"},
            {IDC_INPUT_SAME_FOLDER, ControlKind::RadioButton, 14, 107, 200, 10,
             "IQ files are in the same directory"},
            {plat::kNoId, ControlKind::StaticText, 24, 121, 80, 8, "File Name"},
            {IDC_INPUT_FILE_NAME, ControlKind::Edit, 24, 131, 212, 13, "", nameEdit},
            {IDC_INPUT_BROWSE_FILE, ControlKind::PushButton, 242, 130, 50, 14, "Browse"},
            {plat::kNoId, ControlKind::GroupBox, 7, 154, 292, 66, "WARP Input"},
            {IDC_INPUT_WARP_FILES, ControlKind::RadioButton, 14, 166, 200, 10, "WARP files"},
            {plat::kNoId, ControlKind::StaticText, 24, 180, 80, 8, "File Name"},
            {IDC_INPUT_WARP_FILE_NAME, ControlKind::Edit, 24, 190, 212, 13, "", nameEdit},
            {IDC_INPUT_BROWSE_WARP_FILE, ControlKind::PushButton, 242, 189, 50, 14, "Browse"},
            {IDC_INPUT_WARP_DC_OFFSET, ControlKind::CheckBox, 24, 206, 160, 10, "Compensate for the DC offset"},
            {plat::kNoId, ControlKind::GroupBox, 7, 225, 292, 88, "File Contents"},
            {plat::kNoId, ControlKind::StaticText, 16, 240, 70, 8, "Sample Rate"},
            {IDC_INPUT_SAMPLE_RATE, ControlKind::Edit, 92, 238, 100, 13, "", st::ReadOnly | st::Right},
            {IDC_INPUT_SAMPLE_RATE_UNITS, ControlKind::StaticText, 198, 240, 40, 8, ""},
            {plat::kNoId, ControlKind::StaticText, 16, 258, 70, 8, "Total Time"},
            {IDC_INPUT_TOTAL_TIME, ControlKind::Edit, 92, 256, 100, 13, "", st::ReadOnly | st::Right},
            {IDC_INPUT_TOTAL_TIME_UNITS, ControlKind::StaticText, 198, 258, 40, 8, ""},
            {plat::kNoId, ControlKind::StaticText, 16, 276, 70, 8, "Number of Points"},
            {IDC_INPUT_NUM_POINTS, ControlKind::Edit, 92, 274, 100, 13, "", st::ReadOnly | st::Right},
            {plat::kNoId, ControlKind::StaticText, 16, 294, 70, 8, "File Time Origin"},
            {IDC_INPUT_TIME_ORIGIN, ControlKind::Edit, 92, 292, 146, 13, "", st::ReadOnly},
            {IDC_INPUT_KEEP_SETTINGS, ControlKind::CheckBox, 7, 322, 120, 10, "Keep current settings"},
            {IDC_INPUT_APPLY, ControlKind::DefaultButton, 186, 322, 50, 14, "Apply"},
            {IDC_INPUT_CANCEL, ControlKind::PushButton, 242, 322, 50, 14, "Cancel"},
        };
        return d;
    }();
    return t;
}

const plat::DialogTemplate& TextFileDlgTemplate()
{
    static const plat::DialogTemplate t = [] {
        plat::DialogTemplate d;
        d.title = "Text File Format";
        d.cx = 184;
        d.cy = 123;
        d.style = plat::wstyle::Centered;
        d.fontFace = "MS Shell Dlg";
        d.pointSize = 8;
        // The height of a drop-down list includes its opened part. The field starts at 48 and is
        // 60 high, so its rectangle reaches 108, across the sample rate row and the Apply button,
        // which it covers only while open. The "Sample Rate" label has an id, unlike the "Data
        // format" one, so code can address it along with its edit. Apply is the only button: 67 to
        // 117 is centred in the width of 184.
        d.controls = {
            {plat::kNoId, ControlKind::StaticText, 7, 7, 170, 34,
             "Please select a format for the data in the txt or csv file. If the file does not have a "
             "column of sample times, also enter a sample rate."},
            {plat::kNoId, ControlKind::StaticText, 7, 50, 58, 8, "Data format"},
            {IDC_TEXT_DATA_FORMAT, ControlKind::DropDownList, 68, 48, 109, 60, ""},
            {IDC_TEXT_SAMPLE_RATE_LABEL, ControlKind::StaticText, 7, 72, 58, 8, "Sample Rate"},
            {IDC_TEXT_SAMPLE_RATE, ControlKind::Edit, 68, 70, 64, 13, ""},
            {IDC_TEXT_RATE_UNITS_FRAME, ControlKind::StaticText, 136, 70, 41, 13, "", st::Hidden},
            {IDC_TEXT_APPLY, ControlKind::DefaultButton, 67, 100, 50, 14, "Apply"},
        };
        return d;
    }();
    return t;
}

const plat::DialogTemplate& MarkerDlgTemplate()
{
    static const plat::DialogTemplate t = [] {
        plat::DialogTemplate d;
        d.title = "Markers";
        d.cx = 316;
        d.cy = 213;
        d.style = plat::wstyle::Centered;
        // The only template here with this font; the others name "MS Shell Dlg" or leave the font
        // at the default of DialogTemplate.
        d.fontFace = "Microsoft Sans Serif";
        d.pointSize = 8;
        // The list scrolls by itself through st::VScroll, unlike the one in SearchResultsTemplate,
        // which has a separate scroll bar. The count is read-only. List and Cancel button both end
        // at x 309, which leaves a margin of 7 in the width of 316, so a change of width has to
        // move both.
        d.controls = {
            {plat::kNoId, ControlKind::StaticText, 7, 9, 70, 8, "Number of markers"},
            {IDC_MARKER_COUNT, ControlKind::Edit, 80, 7, 50, 13, "", st::ReadOnly},
            {IDC_MARKER_LIST, ControlKind::ListBox, 7, 26, 302, 160, "", st::VScroll | st::Border},
            {IDC_MARKER_APPLY, ControlKind::DefaultButton, 199, 192, 50, 14, "Apply"},
            {IDC_MARKER_CANCEL, ControlKind::PushButton, 259, 192, 50, 14, "Cancel"},
        };
        return d;
    }();
    return t;
}

// The Y axis block repeats the X axis block 62 units lower, control for control: the box goes from
// 4 to 66, the title from 16 to 78, the minimum edit from 29 to 91. A change in one block belongs
// in the other as well. The frame, label, edit and units of the bar width all carry ids, so code
// can address the whole row, frame included, where the two axis boxes have none.
const plat::DialogTemplate& AxesLimitsTemplate()
{
    static const plat::DialogTemplate t = [] {
        // No font is set here, so the face and size stay at the defaults of DialogTemplate.
        plat::DialogTemplate d;
        d.title = "Axes Limits";
        d.cx = 250;
        d.cy = 184;
        d.style = plat::wstyle::Centered;
        // Each radio pair is a group of its own: the control after it starts
        // the next group.
        d.controls = {
            {plat::kNoId, ControlKind::GroupBox, 7, 4, 236, 58, "X Axis"},
            {IDC_X_TITLE, ControlKind::StaticText, 14, 16, 220, 9, "", st::NoPrefix},
            {IDC_X_AUTO_SCALE, ControlKind::RadioButton, 14, 30, 64, 10, "Auto Scale", st::Group},
            {IDC_X_MANUAL_SCALE, ControlKind::RadioButton, 14, 44, 64, 10, "Manual Scale"},
            {plat::kNoId, ControlKind::StaticText, 92, 31, 18, 9, "Min", st::Group},
            {IDC_X_MIN, ControlKind::Edit, 112, 29, 80, 13, ""},
            {plat::kNoId, ControlKind::StaticText, 92, 45, 18, 9, "Max"},
            {IDC_X_MAX, ControlKind::Edit, 112, 43, 80, 13, ""},
            {plat::kNoId, ControlKind::GroupBox, 7, 66, 236, 58, "Y Axis"},
            {IDC_Y_TITLE, ControlKind::StaticText, 14, 78, 220, 9, "", st::NoPrefix},
            {IDC_Y_AUTO_SCALE, ControlKind::RadioButton, 14, 92, 64, 10, "Auto Scale", st::Group},
            {IDC_Y_MANUAL_SCALE, ControlKind::RadioButton, 14, 106, 64, 10, "Manual Scale"},
            {plat::kNoId, ControlKind::StaticText, 92, 93, 18, 9, "Min", st::Group},
            {IDC_Y_MIN, ControlKind::Edit, 112, 91, 80, 13, ""},
            {plat::kNoId, ControlKind::StaticText, 92, 107, 18, 9, "Max"},
            {IDC_Y_MAX, ControlKind::Edit, 112, 105, 80, 13, ""},
            {IDC_BAR_WIDTH_FRAME, ControlKind::GroupBox, 7, 128, 236, 28, ""},
            {IDC_BAR_WIDTH_LABEL, ControlKind::StaticText, 14, 141, 40, 9, "Bar width"},
            {IDC_BAR_WIDTH, ControlKind::Edit, 58, 139, 80, 13, ""},
            {IDC_BAR_WIDTH_UNITS, ControlKind::StaticText, 142, 141, 60, 9, "", st::NoPrefix},
            {IDC_LIMITS_ACCEPT, ControlKind::DefaultButton, 62, 162, 50, 14, "Accept"},
            {IDC_LIMITS_CANCEL, ControlKind::PushButton, 138, 162, 50, 14, "Cancel"},
        };
        return d;
    }();
    return t;
}

const plat::DialogTemplate& TdInputTemplate()
{
    static const plat::DialogTemplate t = [] {
        plat::DialogTemplate d;
        d.title = "New Playback Time Overview Start/Stop Dialog";
        d.cx = 220;
        d.cy = 84;
        d.style = plat::wstyle::Centered;
        // The start and stop times are static texts with ids, not edits: the user sees the range
        // but cannot change it here. Both are st::NoPrefix, the style that keeps an ampersand in
        // the text from being taken as a shortcut mark.
        d.controls = {
            {plat::kNoId, ControlKind::StaticText, 10, 10, 50, 9, "Start Time:"},
            {IDC_TD_START_TIME, ControlKind::StaticText, 64, 10, 120, 9, "", st::NoPrefix},
            {plat::kNoId, ControlKind::StaticText, 10, 24, 50, 9, "Stop Time:"},
            {IDC_TD_STOP_TIME, ControlKind::StaticText, 64, 24, 120, 9, "", st::NoPrefix},
            {IDC_TD_PLAY_ALL, ControlKind::CheckBox, 10, 40, 150, 10, "Play All Samples- No Spacing"},
            {IDC_TD_ACCEPT, ControlKind::DefaultButton, 44, 60, 56, 14, "ACCEPT"},
            {IDC_TD_CANCEL, ControlKind::PushButton, 120, 60, 56, 14, "Cancel"},
        };
        // WidenTo sees only the controls already in the list, so it has to follow the assignment
        // above. The extra width is 36, so the buttons go from 44 and 120 to 62 and 138, which
        // leaves 62 units free on either side. The texts and the check box stay at their places on
        // the left.
        WidenTo(d, 256);
        return d;
    }();
    return t;
}

const plat::DialogTemplate& SearchResultsTemplate()
{
    static const plat::DialogTemplate t = [] {
        // The style is not set, so unlike most dialogs here this one does not ask for Centered;
        // ReadSearchFileTemplate does the same.
        plat::DialogTemplate d;
        d.title = "Search Results";
        d.cx = 420;
        d.cy = 232;
        d.fontFace = "MS Shell Dlg";
        d.pointSize = 8;
        // List and scroll bar are two controls that must look like one, so both start at 26 and
        // are 150 high; change them together. The bar starts disabled and does nothing until code
        // enables it. The count edit, the scroll bar and the save button all end at x 412.
        // "Increasing" opens the radio group and "Decreasing" closes the pair simply because no
        // radio button follows. The drop-down heights of 60 and 100 cover the opened lists, the
        // second reaching past the dialog's lower edge: 194 + 100 is 294, against a height of 232.
        d.controls = {
            {plat::kNoId, ControlKind::StaticText, 7, 9, 44, 8, "Search Type"},
            {IDC_RESULT_TYPE, ControlKind::DropDownList, 54, 7, 90, 60, ""},
            {plat::kNoId, ControlKind::StaticText, 258, 9, 66, 8, "Number of results"},
            {IDC_RESULT_COUNT, ControlKind::Edit, 326, 7, 86, 13, "", st::ReadOnly},
            // The list never holds more than a page: paging is the scroll
            // bar's, beside it.
            {IDC_RESULT_LIST, ControlKind::ListBox, 7, 26, 392, 150, "", st::Border},
            {IDC_RESULT_SCROLL, ControlKind::ScrollBar, 401, 26, 11, 150, "", st::Disabled},
            {plat::kNoId, ControlKind::GroupBox, 7, 182, 300, 44, "Sort"},
            {plat::kNoId, ControlKind::StaticText, 14, 196, 40, 8, "Parameter"},
            {IDC_RESULT_PARAMETER, ControlKind::DropDownList, 54, 194, 94, 100, ""},
            {plat::kNoId, ControlKind::StaticText, 156, 193, 36, 8, "Direction"},
            {IDC_RESULT_INCREASING, ControlKind::RadioButton, 194, 192, 56, 10, "Increasing", st::Group},
            {IDC_RESULT_DECREASING, ControlKind::RadioButton, 194, 207, 56, 10, "Decreasing"},
            {IDC_RESULT_SORT, ControlKind::PushButton, 256, 191, 44, 14, "Sort"},
            {IDC_RESULT_UNDO, ControlKind::PushButton, 256, 208, 44, 14, "Undo"},
            {IDC_RESULT_SAVE, ControlKind::PushButton, 340, 208, 72, 14, "Save To File"},
        };
        return d;
    }();
    return t;
}

const plat::DialogTemplate& ReadSearchFileTemplate()
{
    static const plat::DialogTemplate t = [] {
        plat::DialogTemplate d;
        d.title = "Read a Search Results File";
        d.cx = 320;
        d.cy = 62;
        d.fontFace = "MS Shell Dlg";
        d.pointSize = 8;
        // The path edit is not read-only, unlike the file name edits of the export and input
        // dialogs, so a path can be typed as well as browsed for. Code that reads it must
        // therefore expect any text, an empty one included. "Read File" is the default button, and
        // there is no Cancel.
        d.controls = {
            {plat::kNoId, ControlKind::StaticText, 7, 9, 120, 8, "Search results file"},
            {IDC_SEARCH_FILE_PATH, ControlKind::Edit, 7, 20, 250, 13, ""},
            {IDC_SEARCH_FILE_BROWSE, ControlKind::PushButton, 263, 19, 50, 14, "Browse"},
            {IDC_SEARCH_FILE_READ, ControlKind::DefaultButton, 263, 41, 50, 14, "Read File"},
        };
        return d;
    }();
    return t;
}

const plat::DialogTemplate& RemoteDlgTemplate()
{
    static const plat::DialogTemplate t = [] {
        plat::DialogTemplate d;
        // The port-in-use text in CKTCPServerSocket::Create sends the user to a menu entry of this
        // name, so keep the two in step.
        d.title = "Remote Connection";
        d.cx = 200;
        d.cy = 118;
        d.style = plat::wstyle::Centered;
        d.fontFace = "MS Shell Dlg";
        d.pointSize = 8;
        // Host name and address are shown read-only; the port is the one edit that takes typing.
        // Nothing in the template limits it to digits or to the range of a TCP port, so that check
        // falls to the code that reads it.
        d.controls = {
            {IDC_REMOTE_ALLOW, ControlKind::CheckBox, 10, 8, 120, 10, "Allow remote connections"},
            {plat::kNoId, ControlKind::GroupBox, 7, 24, 186, 66, "My LAN Parameters"},
            {plat::kNoId, ControlKind::StaticText, 14, 38, 44, 8, "Host name"},
            {IDC_REMOTE_HOST_NAME, ControlKind::Edit, 62, 36, 124, 13, "", st::ReadOnly},
            {plat::kNoId, ControlKind::StaticText, 14, 55, 44, 8, "IP address"},
            {IDC_REMOTE_IP_ADDRESS, ControlKind::Edit, 62, 53, 124, 13, "", st::ReadOnly},
            {plat::kNoId, ControlKind::StaticText, 14, 72, 44, 8, "IP port"},
            {IDC_REMOTE_PORT, ControlKind::Edit, 62, 70, 50, 13, ""},
            {IDC_REMOTE_APPLY, ControlKind::DefaultButton, 75, 98, 50, 14, "Apply"},
        };
        return d;
    }();
    return t;
}

const plat::DialogTemplate& ViewSpgmSettingsTemplate()
{
    static const plat::DialogTemplate t = [] {
        plat::DialogTemplate d;
        d.title = "View Spectrogram Settings";
        d.cx = 220;
        d.cy = 276;
        d.style = plat::wstyle::Centered;
        // A labelled edit with its units button (when it has one) on a row.
        auto row = [&d](const char* label, int y, int edit, int units) {
            // The label is 9 high and the edit 13, so 2 units down centres the one on the other.
            d.controls.push_back({plat::kNoId, ControlKind::StaticText, 16, y + 2, 44, 9, label});
            d.controls.push_back({edit, ControlKind::Edit, 62, y, 80, 13, ""});
            // kNoId stands for "no units" here, while elsewhere it marks a control without an id.
            // A row for a plain number, such as "Points", passes it and gets just the label and
            // the edit.
            if (units != plat::kNoId)
                d.controls.push_back({units, ControlKind::UnitsButton, 146, y, 34, 13, ""});
        };
        d.controls.push_back({plat::kNoId, ControlKind::GroupBox, 7, 4, 206, 76, "Frequency"});
        d.controls.push_back({IDC_VSPGM_AUTO_FREQ, ControlKind::CheckBox, 16, 16, 180, 10,
                              "Automatically choose frequencies"});
        // Rows are 16 apart, which leaves 3 units between edits 13 high. The last row of this box
        // starts at 62 and ends at 75, inside the box that ends at 80. A further row would need a
        // taller box and a shift of everything below it. "Start" and "Points" occur again under
        // "Time", so the ids, not the labels, tell the edits apart.
        row("Start", 30, IDC_VSPGM_START_FREQ, IDC_VSPGM_START_FREQ_UNITS);
        row("Stop", 46, IDC_VSPGM_STOP_FREQ, IDC_VSPGM_STOP_FREQ_UNITS);
        row("Points", 62, IDC_VSPGM_FREQ_POINTS, plat::kNoId);
        d.controls.push_back({plat::kNoId, ControlKind::GroupBox, 7, 84, 206, 44, "Resolution Bandwidth"});
        d.controls.push_back({IDC_VSPGM_AUTO_RBW, ControlKind::CheckBox, 16, 96, 180, 10,
                              "Automatically choose RBW"});
        row("RBW", 110, IDC_VSPGM_RBW, IDC_VSPGM_RBW_UNITS);
        // The boxes follow each other 4 units apart: the one above ends at 84 + 44 = 128 and this
        // one starts at 132. The power box ends at 256, 3 units above the buttons.
        d.controls.push_back({plat::kNoId, ControlKind::GroupBox, 7, 132, 206, 76, "Time"});
        row("Start", 144, IDC_VSPGM_TIME_START, IDC_VSPGM_TIME_START_UNITS);
        row("Range", 160, IDC_VSPGM_TIME_RANGE, IDC_VSPGM_TIME_RANGE_UNITS);
        row("Padding", 176, IDC_VSPGM_PADDING, IDC_VSPGM_PADDING_UNITS);
        row("Points", 192, IDC_VSPGM_TIME_POINTS, plat::kNoId);
        d.controls.push_back({plat::kNoId, ControlKind::GroupBox, 7, 212, 206, 44, "Power Scale (dBm)"});
        row("Maximum", 224, IDC_VSPGM_POWER_MAX, plat::kNoId);
        row("Minimum", 240, IDC_VSPGM_POWER_MIN, plat::kNoId);
        // The buttons are placed for the dialog's width of 220: they run from 50 to 170, with 50
        // units free on either side.
        d.controls.push_back({IDC_VSPGM_ACCEPT, ControlKind::DefaultButton, 50, 259, 50, 14, "Accept"});
        d.controls.push_back({IDC_VSPGM_CANCEL, ControlKind::PushButton, 120, 259, 50, 14, "Cancel"});
        return d;
    }();
    return t;
}

namespace {

// The level part both power histogram dialogs share, from row y on.
void AddLevelExclusions(plat::DialogTemplate& d, int y, int lessBox, int lessEdit, int greaterBox,
                        int greaterEdit)
{
    // The box is 48 high whatever y is, so the caller's next control belongs at y + 48 or lower;
    // with y 4 the box ends at 52. Its 7 and 206 also have to satisfy the span test in WidenTo, or
    // the box would keep its width when the dialog grows. The four ids are plain ints, so two of
    // them swapped would still compile and tie a check box to the wrong level.
    d.controls.push_back({plat::kNoId, ControlKind::GroupBox, 7, y, 206, 48, "Power Levels"});
    d.controls.push_back({lessBox, ControlKind::CheckBox, 16, y + 14, 110, 10, "Exclude power less than"});
    // Edits start 2 units above their check box, so that a 13-high field and a 10-high box line up
    // by eye; the second pair repeats the first 16 units lower.
    d.controls.push_back({lessEdit, ControlKind::Edit, 130, y + 12, 50, 13, ""});
    d.controls.push_back({plat::kNoId, ControlKind::StaticText, 184, y + 14, 24, 9, "dBm"});
    d.controls.push_back({greaterBox, ControlKind::CheckBox, 16, y + 30, 110, 10, "Exclude power greater than"});
    d.controls.push_back({greaterEdit, ControlKind::Edit, 130, y + 28, 50, 13, ""});
    d.controls.push_back({plat::kNoId, ControlKind::StaticText, 184, y + 30, 24, 9, "dBm"});
}

} // namespace

const plat::DialogTemplate& TDPwrHistTemplate()
{
    static const plat::DialogTemplate t = [] {
        plat::DialogTemplate d;
        d.title = "Time Domain Power Histogram Options";
        d.cx = 220;
        d.cy = 80;
        d.style = plat::wstyle::Centered;
        AddLevelExclusions(d, 4, IDC_TDHIST_EXCLUDE_LESS, IDC_TDHIST_LESS_LEVEL, IDC_TDHIST_EXCLUDE_GREATER,
                           IDC_TDHIST_GREATER_LEVEL);
        d.controls.push_back({IDC_TDHIST_ACCEPT, ControlKind::DefaultButton, 50, 60, 50, 14, "Accept"});
        d.controls.push_back({IDC_TDHIST_CANCEL, ControlKind::PushButton, 120, 60, 50, 14, "Cancel"});
        // Last, once the box and both buttons are in the list: the box grows from 206 to 232, and
        // the buttons move from 50 and 120 to 63 and 133. The level edits and their units keep
        // their places, so the room gained in the box is on its right.
        WidenTo(d, 246);
        return d;
    }();
    return t;
}

const plat::DialogTemplate& FDPwrHistTemplate()
{
    static const plat::DialogTemplate t = [] {
        plat::DialogTemplate d;
        d.title = "Frequency Domain Power Histogram Options";
        d.cx = 220;
        d.cy = 166;
        d.style = plat::wstyle::Centered;
        AddLevelExclusions(d, 4, IDC_FDHIST_EXCLUDE_LESS, IDC_FDHIST_LESS_LEVEL, IDC_FDHIST_EXCLUDE_GREATER,
                           IDC_FDHIST_GREATER_LEVEL);
        // Starts 4 units below the level box, which ends at 4 + 48 = 52. If AddLevelExclusions
        // gets taller, this box, its contents, the buttons and the dialog's height must all move
        // with it.
        d.controls.push_back({plat::kNoId, ControlKind::GroupBox, 7, 56, 206, 86, "Frequencies"});
        // The three band choices form one group, since only this one has st::Group; the other two
        // must follow it with no new group between them. They exclude each other, so including and
        // excluding a band cannot both be chosen.
        d.controls.push_back({IDC_FDHIST_BAND_NONE, ControlKind::RadioButton, 16, 68, 180, 10,
                              "No inclusion or exclusion", st::Group});
        d.controls.push_back({IDC_FDHIST_BAND_INCLUDE, ControlKind::RadioButton, 16, 80, 180, 10,
                              "Include only these frequencies"});
        d.controls.push_back({IDC_FDHIST_BAND_EXCLUDE, ControlKind::RadioButton, 16, 92, 180, 10,
                              "Exclude these frequencies"});
        d.controls.push_back({plat::kNoId, ControlKind::StaticText, 16, 108, 40, 9, "Start"});
        d.controls.push_back({IDC_FDHIST_START_FREQ, ControlKind::Edit, 62, 106, 80, 13, ""});
        // A UnitsButton, unlike the hidden static that holds the units' place in
        // PersSpecMarkerTemplate. WidenTo leaves this kind alone, so it remains 4 units to the
        // right of its edit.
        d.controls.push_back({IDC_FDHIST_START_FREQ_UNITS, ControlKind::UnitsButton, 146, 106, 34, 13, ""});
        d.controls.push_back({plat::kNoId, ControlKind::StaticText, 16, 124, 40, 9, "Stop"});
        d.controls.push_back({IDC_FDHIST_STOP_FREQ, ControlKind::Edit, 62, 122, 80, 13, ""});
        d.controls.push_back({IDC_FDHIST_STOP_FREQ_UNITS, ControlKind::UnitsButton, 146, 122, 34, 13, ""});
        d.controls.push_back({IDC_FDHIST_ACCEPT, ControlKind::DefaultButton, 50, 146, 50, 14, "Accept"});
        d.controls.push_back({IDC_FDHIST_CANCEL, ControlKind::PushButton, 120, 146, 50, 14, "Cancel"});
        // Both group boxes reach from 7 to 213 and pass the span test, so they widen alike and
        // their right edges stay in line.
        WidenTo(d, 246);
        return d;
    }();
    return t;
}

const plat::DialogTemplate& PersSpecMarkerTemplate()
{
    static const plat::DialogTemplate t = [] {
        plat::DialogTemplate d;
        d.title = "Persistence Spectrum Trace Marker";
        d.cx = 186;
        d.cy = 74;
        d.style = plat::wstyle::Centered;
        // The units static next to the frequency edit is hidden and blank but takes a place of 34
        // by 13, the same size as the visible units buttons in the histogram and spectrogram
        // dialogs. It starts at 140, 6 units after the edit.
        d.controls = {
            {IDC_PERS_MARKER_ON, ControlKind::CheckBox, 10, 8, 80, 10, "Marker on"},
            {plat::kNoId, ControlKind::StaticText, 10, 27, 40, 9, "Frequency"},
            {IDC_PERS_MARKER_FREQ, ControlKind::Edit, 54, 25, 80, 13, ""},
            {IDC_PERS_MARKER_UNITS_FRAME, ControlKind::StaticText, 140, 25, 34, 13, "", st::Hidden},
            {IDC_PERS_MARKER_ACCEPT, ControlKind::DefaultButton, 30, 50, 50, 14, "Accept"},
            {IDC_PERS_MARKER_CANCEL, ControlKind::PushButton, 106, 50, 50, 14, "Cancel"},
        };
        // The extra 28 units shift the buttons by 14, from 30 and 106 to 44 and 120, so both
        // margins become 44. There is no group box to stretch, and the frequency row stays where
        // it is.
        WidenTo(d, 214);
        return d;
    }();
    return t;
}

} // namespace res
