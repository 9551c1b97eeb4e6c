#pragma once
// The small button beside a numeric edit field that names the field's unit
// ("msec", "kHz"). A click opens a pop-up menu of the units of the same family
// (through the Prompter); typing a unit letter into the edit switches the unit
// too. The button only keeps the unit: the dialog converts with
// GetUnitsFactor and learns of every unit change as a click of the button.
//
// The button belongs to its dialog's owner thread and is used only there.

#include "framework/CKUnits.h"
#include "platform/Menu.h"
#include "platform/Window.h"

#include <string>
#include <vector>

class CKUnitsButton {
public:
    explicit CKUnitsButton(UnitsType initial = UnitsType::Sec);
    ~CKUnitsButton();
    CKUnitsButton(const CKUnitsButton&) = delete;
    CKUnitsButton& operator=(const CKUnitsButton&) = delete;

    // Adds the button to `parent` at `rect` (left, top, right, bottom in the
    // parent's template units) with the control id; the button must outlive
    // the parent's window. False without a parent or when the id is taken.
    bool Create(plat::Window* parent, const plat::Rect& rect, int id);
    // Takes over a units button of the parent's template.
    bool Attach(plat::Window* parent, int id);

    // A kind outside 1..17 raises "Invalid units type.".
    void SetUnitsType(UnitsType type);
    UnitsType GetUnitsType() const { return units_.GetUnitsType(); }
    double GetUnitsFactor() const { return units_.GetUnitsFactor(); }
    const std::string& GetCaption() const { return units_.GetCaption(); }
    int GetControlId() const { return id_; }

    void SelectUnitsForValue(double value);
    int GetNumDecimals(double resolution) const { return units_.GetNumDecimals(resolution); }
    // Removes the first unit letter found (and its repeats) from `text`, which
    // comes back in upper case, and switches the unit within its family.
    bool ParseUnitsLetter(std::string& text);

    // Called by the dialogs whenever the text of an edit changes: a unit letter
    // in it switches the button's unit and disappears from the edit, whose
    // caret goes to the end. Nothing happens without a button or an edit.
    static void CheckEditForUnits(CKUnitsButton* button, plat::Window* dialog, int editId);

    // The pop-up menu: the units of the current family, largest first, the
    // current one checked.
    std::vector<plat::MenuItem> BuildMenu() const;
    // A menu choice: the unit changes and the dialog gets a click of the
    // button.
    void OnUnitsCommand(int menuId);

private:
    // After the dialog has had its click: the menu.
    void OnLButtonUp();
    void UpdateWindowText();

    CKUnits units_;
    plat::Window* parent_ = nullptr;
    int id_ = plat::kNoId;
};
