#include "resources/LVDialogTemplates.h"

#include "resources/LVResourceIds.h"

namespace res {

using plat::ControlKind;
namespace st = plat::style;

const plat::DialogTemplate& ExportDlgTemplate()
{
    static const plat::DialogTemplate t = [] {
        plat::DialogTemplate d;
        d.title = "Export IQ Data to a File";
        d.cx = 244;
        d.cy = 183;
        d.style = plat::wstyle::Centered;
        d.fontFace = "MS Shell Dlg";
        d.pointSize = 8;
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

} // namespace res
