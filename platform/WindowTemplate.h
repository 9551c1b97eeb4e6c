#pragma once
// Templates from which window models are built: the controls of a dialog with
// their ids, kinds, rectangles (in dialog units, or pixels), texts and styles.
// They stand where resource scripts stood, and are plain data.

#include "platform/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Control ids with a fixed meaning.
constexpr int kNoId = -1; // a control nobody addresses (static labels, frames)
constexpr int IdOk = 1;
constexpr int IdCancel = 2;
constexpr int IdApply = 12321; // a property sheet's Apply button

enum class ControlKind {
    StaticText,
    Edit,
    PushButton,
    DefaultButton,
    CheckBox,
    RadioButton,
    GroupBox,
    DropDownList, // a list to choose from, no typing
    ComboBox,     // an edit field with a drop-down list
    ListBox,      // items with tab stops
    ProgressBar,
    Picture,
    UnitsButton, // a push button that names a unit and opens a unit menu
    ScrollBar,   // a vertical scroll bar; its owner moves it (SetRange, SetPos)
};

// Control styles; kinds ignore what does not apply to them.
namespace style {
constexpr std::uint32_t Center = 1u << 0;      // text centred
constexpr std::uint32_t Right = 1u << 1;       // text right-aligned
constexpr std::uint32_t NoPrefix = 1u << 2;    // '&' is shown, not a mnemonic
constexpr std::uint32_t ReadOnly = 1u << 3;    // edit
constexpr std::uint32_t Multiline = 1u << 4;   // edit
constexpr std::uint32_t Disabled = 1u << 5;    // starts disabled
constexpr std::uint32_t Hidden = 1u << 6;      // starts hidden
constexpr std::uint32_t Group = 1u << 7;       // first control of a radio group
constexpr std::uint32_t Sort = 1u << 8;        // list and combo items kept sorted
constexpr std::uint32_t CenterImage = 1u << 9; // picture centred in its rectangle
constexpr std::uint32_t Password = 1u << 10;   // edit
constexpr std::uint32_t Number = 1u << 11;     // edit takes digits only
constexpr std::uint32_t NoWrap = 1u << 12;     // static text on one line
constexpr std::uint32_t VScroll = 1u << 13;    // vertical scroll bar
constexpr std::uint32_t Border = 1u << 14;     // a thin frame
constexpr std::uint32_t Sunken = 1u << 15;     // a sunken frame
constexpr std::uint32_t Icon = 1u << 16;       // picture is the window's icon
} // namespace style

// Window styles.
namespace wstyle {
constexpr std::uint32_t Centered = 1u << 0;   // centred on the parent (or the screen)
constexpr std::uint32_t Topmost = 1u << 1;    // stays above other windows
constexpr std::uint32_t NoCaption = 1u << 2;  // no title bar (a frame only)
constexpr std::uint32_t Resizable = 1u << 3;  // sizing border
constexpr std::uint32_t Visible = 1u << 4;    // shown when created
constexpr std::uint32_t MinMaxBoxes = 1u << 5;
constexpr std::uint32_t NoSysMenu = 1u << 6;  // no close box
// Lives inside its parent: in a frame's child area (wstyle::ChildArea) as a
// window with a caption, over any other window's client area as a small
// pop-up that never takes the focus or the mouse. Its rectangles are in the
// parent's client (child area) pixels instead of the screen's.
constexpr std::uint32_t Child = 1u << 7;
// A frame whose central area holds child windows.
constexpr std::uint32_t ChildArea = 1u << 8;
} // namespace wstyle

struct ControlTemplate {
    int id = kNoId;
    ControlKind kind = ControlKind::StaticText;
    // Left, top, width and height, in the template's units.
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    std::string text;
    std::uint32_t style = 0;
};

struct DialogTemplate {
    std::string title;
    // Position (ignored when centred) and client size, in the template's units.
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    std::uint32_t style = 0;
    std::string fontFace = "MS Shell Dlg";
    int pointSize = 8;
    // Rectangles in pixels instead of dialog units.
    bool pixelUnits = false;
    std::vector<ControlTemplate> controls;
};

// Pixels per 4 horizontal and per 8 vertical dialog units: the average
// character width and the character height of the dialog font.
struct BaseUnits {
    int x = 6;
    int y = 13;
    friend bool operator==(const BaseUnits&, const BaseUnits&) = default;
};

// Dialog units to pixels, rounding to the nearest pixel.
int DluToPixelsX(int dlu, BaseUnits units);
int DluToPixelsY(int dlu, BaseUnits units);
Rect DluRectToPixels(int x, int y, int cx, int cy, BaseUnits units);
// The base units of a font with the typical desktop metrics (6 x 13 at 8
// points), for when no display measures them.
BaseUnits NominalBaseUnits(int pointSize);

} // namespace plat
