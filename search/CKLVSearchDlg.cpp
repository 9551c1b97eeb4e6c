/*
 * Moves values between a dialog's edits and the search session's thread: typed gets and sets of
 * session items, and the parsing and formatting of numbers with their unit factor. Edit reads
 * throw a heap-allocated CKError naming the field, which Reported catches and ReportError reports
 * and deletes. Apart from GetFloat, the session accessors use the session pointer unchecked, so a
 * handler tests Session() before it calls them.
 */
#include "search/CKLVSearchDlg.h"

#include "framework/CKError.h"
#include "framework/CKNumberText.h"
#include "framework/CKUIThread.h"
#include "framework/CKUnitsButton.h"

#include <cmath>

namespace {

int Id(SearchParam id)
{
    return static_cast<int>(id);
}

// The template rectangle of a control, for what is made in its place.
plat::Rect TemplateRect(const plat::DialogTemplate& tpl, int id)
{
    // The template gives a position and a size, the result holds edges: x 10 with cx 40 gives a
    // right edge of 50. An id that is not in the template yields a default rectangle, not an
    // error.
    for (const plat::ControlTemplate& c : tpl.controls)
        if (c.id == id)
            return plat::Rect{c.x, c.y, c.x + c.cx, c.y + c.cy};
    return plat::Rect{};
}

CKError* NotANumber(const char* field)
{
    const std::string text = std::string("\"") + field + "\" is not a number. Please enter a valid number.";
    return new CKError(text.c_str());
}

} // namespace

CKLVSearchDlg::CKLVSearchDlg(plat::DialogTemplate tpl, const char* className)
    : CKLVModelessDlg(std::move(tpl)), className_(className)
{
}

CKUIThread* CKLVSearchDlg::Session()
{
    return gSearchSessionThread;
}

void CKLVSearchDlg::ReportError(CKError* e, const char* method) const
{
    e->AddFunctionName((std::string(className_) + "::" + method).c_str());
    e->ReportAndDelete();
}

std::unique_ptr<CKUnitsButton> CKLVSearchDlg::MakeUnits(int frameId, int buttonId, UnitsType initial)
{
    auto button = std::make_unique<CKUnitsButton>(initial);
    button->Create(this, TemplateRect(Template(), frameId), buttonId);
    return button;
}

void CKLVSearchDlg::Set(SearchParam id, bool value)
{
    Session()->SetParam(value, Id(id), 0);
}

void CKLVSearchDlg::Set(SearchParam id, int value)
{
    Session()->SetParam(value, Id(id), 0);
}

void CKLVSearchDlg::Set(SearchParam id, float value)
{
    Session()->SetParam(value, Id(id));
}

// This request takes the item first and the value last, unlike the other overloads.
void CKLVSearchDlg::Set(SearchParam id, double value)
{
    Session()->SetParam(Id(id), 0, value);
}

// Pass a real std::string: a bare literal or a char pointer would convert to bool in preference to
// std::string and pick the bool overload.
void CKLVSearchDlg::Set(SearchParam id, const std::string& value)
{
    Session()->SetParam(value.c_str(), Id(id), 0);
}

bool CKLVSearchDlg::GetBool(SearchParam id)
{
    bool value = false;
    Session()->GetParam(value, Id(id), 0);
    return value;
}

int CKLVSearchDlg::GetInt(SearchParam id)
{
    int value = 0;
    Session()->GetParam(value, Id(id), 0);
    return value;
}

float CKLVSearchDlg::GetFloat(SearchParam id)
{
    // The float get is bound to the search session's thread.
    float value = 0.0f;
    CKUIThread::GetParam(value, Id(id));
    return value;
}

double CKLVSearchDlg::GetDouble(SearchParam id)
{
    double value = 0.0;
    Session()->GetParam(value, Id(id), 0);
    return value;
}

std::string CKLVSearchDlg::GetText(SearchParam id)
{
    std::string value;
    Session()->GetParam(value, Id(id));
    return value;
}

double CKLVSearchDlg::ReadDouble(int editId, const CKUnitsButton* button, const char* field) const
{
    double value = 0.0;
    const double factor = button ? button->GetUnitsFactor() : 1.0;
    // The product is tested, not just the number typed: 1e308 parses, but with a factor of 1000 it
    // overflows to infinity and is refused.
    if (!CKNumberText::ParseDouble(GetItemText(editId), value) || !std::isfinite(value * factor))
        throw NotANumber(field);
    return value * factor;
}

float CKLVSearchDlg::ReadFloat(int editId, const char* field) const
{
    float value = 0.0f;
    if (!CKNumberText::ParseFloat(GetItemText(editId), value) || !std::isfinite(value))
        throw NotANumber(field);
    return value;
}

void CKLVSearchDlg::ShowValue(int editId, CKUnitsButton& button, double value)
{
    // The unit has to be chosen first because it decides the factor used below: 0.0025 with a
    // factor of 0.001 shows as 2.500.
    button.SelectUnitsForValue(value);
    SetItemText(editId, CKNumberText::FormatFixed(value / button.GetUnitsFactor(), 3));
}

void CKLVSearchDlg::ShowFloat(int editId, float value, int decimals)
{
    SetItemText(editId, CKNumberText::FormatFixed(value, decimals));
}

void CKLVSearchDlg::RefreshTimes()
{
    const std::optional<TimeFields> f = Times();
    if (!f || !f->startUnits || !f->stopUnits || !Session() || !IsWindowVisible())
        return;
    Reported("RefreshTimes", [&] {
        // The edits before the box: a changed edit clears it.
        ShowValue(f->startId, *f->startUnits, GetDouble(f->start));
        ShowValue(f->stopId, *f->stopUnits, GetDouble(f->stop));
        SetCheck(f->autoId, GetBool(f->autoTime) ? 1 : 0);
    });
}

bool CKLVSearchDlg::StopAfterStart(double start, double stop) const
{
    // Equal times are refused too, and so is a NaN, for which the comparison is false.
    if (stop > start)
        return true;
    WarningBox(kStopNotAfterStart, className_);
    return false;
}
