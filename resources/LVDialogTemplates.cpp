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

const plat::DialogTemplate& RemoteDlgTemplate()
{
    static const plat::DialogTemplate t = [] {
        plat::DialogTemplate d;
        d.title = "Remote Connection";
        d.cx = 200;
        d.cy = 118;
        d.style = plat::wstyle::Centered;
        d.fontFace = "MS Shell Dlg";
        d.pointSize = 8;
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

} // namespace res
