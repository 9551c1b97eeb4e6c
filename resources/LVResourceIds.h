#pragma once
// Resource and control ids shared by the windows and their templates.

namespace res {

constexpr int IDD_ABOUTBOX = 100;
constexpr int IDR_MAINFRAME = 101; // the main menu
constexpr int IDI_APPICON = 102;
constexpr int IDR_TOOLBAR = 103;
constexpr int IDB_ABOUT = 108;

// About box controls.
constexpr int IDC_ABOUT_ICON = 1286;
constexpr int IDC_ABOUT_VERSION = 1133;
// The picture needs an id here so that it can be handed its image.
constexpr int IDC_ABOUT_PICTURE = 1287;

} // namespace res
