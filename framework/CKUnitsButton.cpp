/*
 * Ties a unit to a button control in a dialog: each change of the unit is written back as the
 * control's text. Create adds the control and hands over to Attach, which hooks the click; a click
 * then runs the menu and passes the choice to OnUnitsCommand. Only that path notifies the dialog,
 * while units set by code, by value or by a typed letter just update the text.
 */
#include "framework/CKUnitsButton.h"

#include "framework/CKError.h"
#include "platform/Prompter.h"

CKUnitsButton::CKUnitsButton(UnitsType initial) : units_(initial) {}

CKUnitsButton::~CKUnitsButton()
{
    if (parent_ && parent_->HasControl(id_))
        parent_->SetClickFollowUp(id_, nullptr);
}

bool CKUnitsButton::Create(plat::Window* parent, const plat::Rect& rect, int id)
{
    if (!parent || id == plat::kNoId || parent->HasControl(id))
        return false;
    plat::ControlTemplate t;
    t.id = id;
    t.kind = plat::ControlKind::UnitsButton;
    t.x = rect.left;
    t.y = rect.top;
    t.cx = rect.Width();
    t.cy = rect.Height();
    t.text = GetCaption();
    if (!parent->AddControl(t))
        return false;
    return Attach(parent, id);
}

bool CKUnitsButton::Attach(plat::Window* parent, int id)
{
    if (!parent || !parent->HasControl(id))
        return false;
    parent_ = parent;
    id_ = id;
    // The callback holds this object's address, so the object must stay where it is while the hook
    // is set.
    parent_->SetClickFollowUp(id_, [this] { OnLButtonUp(); });
    UpdateWindowText();
    return true;
}

void CKUnitsButton::SetUnitsType(UnitsType type)
{
    try {
        units_.SetUnitsType(type);
    } catch (CKError* e) {
        // Adds this level to the error's call stack and passes the same object on; the button's
        // text is not touched.
        e->AddFunctionName("CKUnitsButton::SetUnitsType");
        throw;
    }
    UpdateWindowText();
}

void CKUnitsButton::SelectUnitsForValue(double value)
{
    units_.SelectUnitsForValue(value);
    UpdateWindowText();
}

bool CKUnitsButton::ParseUnitsLetter(std::string& text)
{
    if (!units_.ParseUnitsLetter(text))
        return false;
    UpdateWindowText();
    return true;
}

void CKUnitsButton::CheckEditForUnits(CKUnitsButton* button, plat::Window* dialog, int editId)
{
    if (!button || !dialog || !dialog->HasControl(editId))
        return;
    // The whole text: cutting it to a buffer's size would lose what the user
    // typed beyond it.
    std::string text = dialog->GetItemText(editId);
    // Without a unit letter the edit is not rewritten, so ordinary typing keeps its caret and its
    // letter case.
    if (!button->ParseUnitsLetter(text))
        return;
    dialog->SetItemText(editId, text);
    int end = static_cast<int>(text.size());
    dialog->SetEditSel(editId, end, end);
}

std::vector<plat::MenuItem> CKUnitsButton::BuildMenu() const
{
    std::vector<plat::MenuItem> items;
    // Built from the current kind each time, so a button moved to another
    // family never offers the old family's units.
    for (UnitsType type : CKUnits::GetFamilyMenu(CKUnits::GetFamily(GetUnitsType()))) {
        plat::MenuItem item = plat::MenuItem::Command(CKUnits::GetMenuId(type), CKUnits::GetCaption(type));
        item.checked = type == GetUnitsType();
        items.push_back(item);
    }
    return items;
}

void CKUnitsButton::OnLButtonUp()
{
    plat::PopupMenuRequest request;
    request.items = BuildMenu();
    if (request.items.empty())
        return;
    std::optional<int> chosen = plat::Prompter::Current().PopupMenu(request);
    // No value means that nothing was chosen, so the unit stays and the dialog hears nothing.
    if (chosen)
        OnUnitsCommand(*chosen);
}

void CKUnitsButton::OnUnitsCommand(int menuId)
{
    if (!units_.SetUnitsFromMenuId(menuId))
        return;
    // The unit and text change before the notification, so a dialog that reads the factor while
    // handling the click gets the new one.
    UpdateWindowText();
    if (parent_)
        parent_->SendNotify(id_, plat::Notify::Clicked);
}

void CKUnitsButton::UpdateWindowText()
{
    if (parent_)
        parent_->SetItemText(id_, GetCaption());
}
