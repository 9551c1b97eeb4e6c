#include "resources/LVDialogTemplates.h"

#include "resources/LVResourceIds.h"

namespace res {

using plat::ControlKind;
namespace st = plat::style;

const plat::DialogTemplate& AboutBoxTemplate()
{
    static const plat::DialogTemplate t = [] {
        plat::DialogTemplate d;
        d.title = "About Lumivra";
        d.cx = 202;
        d.cy = 147;
        d.style = plat::wstyle::Centered | plat::wstyle::Topmost;
        d.fontFace = "MS Shell Dlg";
        d.pointSize = 8;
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

const plat::DialogTemplate& AxesLimitsTemplate()
{
    static const plat::DialogTemplate t = [] {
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
        d.controls = {
            {plat::kNoId, ControlKind::StaticText, 10, 10, 50, 9, "Start Time:"},
            {IDC_TD_START_TIME, ControlKind::StaticText, 64, 10, 120, 9, "", st::NoPrefix},
            {plat::kNoId, ControlKind::StaticText, 10, 24, 50, 9, "Stop Time:"},
            {IDC_TD_STOP_TIME, ControlKind::StaticText, 64, 24, 120, 9, "", st::NoPrefix},
            {IDC_TD_PLAY_ALL, ControlKind::CheckBox, 10, 40, 150, 10, "Play All Samples- No Spacing"},
            {IDC_TD_ACCEPT, ControlKind::DefaultButton, 44, 60, 56, 14, "ACCEPT"},
            {IDC_TD_CANCEL, ControlKind::PushButton, 120, 60, 56, 14, "Cancel"},
        };
        return d;
    }();
    return t;
}

} // namespace res
