/*
 * Fills a modal dialog from the limits it was constructed with and, on acceptance, writes the
 * user's numbers back into the same public fields for the caller to read. OnInitDialog sets the
 * controls and then binds the handlers; from then on the accept button and the Enter key both lead
 * to Accept. Accept reads the texts into locals through ReadPair and ParseNumber and assigns the
 * fields only when every test has passed, so a refused or cancelled dialog leaves them untouched.
 */
#include "plots/CKPlot2DLimitsDlg.h"

#include "framework/CKNumberText.h"
#include "platform/Prompter.h"
#include "resources/LVDialogTemplates.h"
#include "resources/LVResourceIds.h"

#include <cmath>

namespace {

// The whole text is one finite number, blanks around it allowed.
bool ParseNumber(const std::string& text, double& value)
{
    double v = 0.0;
    // The finite test keeps infinities and NaN out of the limits whatever the parser accepts. The
    // output is written only on success.
    if (!CKNumberText::ParseDouble(text, v) || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

} // namespace

CKPlot2DLimitsDlg::CKPlot2DLimitsDlg(double xMin, double xMax, bool xAuto,
                                     const std::string& xTitle, bool xEditable, double yMin,
                                     double yMax, bool yAuto, const std::string& yTitle,
                                     bool yEditable, bool barsPresent, double barWidth,
                                     const std::string& xUnitText)
    : Dialog(res::AxesLimitsTemplate()), xAuto(xAuto), yAuto(yAuto), xEditable(xEditable),
      yEditable(yEditable), barsPresent(barsPresent), xMin(xMin), xMax(xMax), yMin(yMin),
      yMax(yMax), barWidth(barWidth), xTitle(xTitle), yTitle(yTitle), xUnitText(xUnitText)
{
}

std::string CKPlot2DLimitsDlg::FormatValue(double value)
{
    // Accept parses these texts back, so a limit returns rounded to six decimals even when the
    // user leaves it alone: 1/3 comes back as 0.333333.
    return CKNumberText::FormatFixed(value, 6);
}

bool CKPlot2DLimitsDlg::OnInitDialog()
{
    // The edits are filled before their change handlers exist: only typing
    // switches an axis to manual scale.
    SetItemText(res::IDC_X_MIN, FormatValue(xMin));
    SetItemText(res::IDC_X_MAX, FormatValue(xMax));
    SetItemText(res::IDC_Y_MIN, FormatValue(yMin));
    SetItemText(res::IDC_Y_MAX, FormatValue(yMax));
    SetItemText(res::IDC_X_TITLE, xTitle);
    SetItemText(res::IDC_Y_TITLE, yTitle);
    CheckRadioButton(res::IDC_X_AUTO_SCALE, res::IDC_X_MANUAL_SCALE,
                     xAuto ? res::IDC_X_AUTO_SCALE : res::IDC_X_MANUAL_SCALE);
    CheckRadioButton(res::IDC_Y_AUTO_SCALE, res::IDC_Y_MANUAL_SCALE,
                     yAuto ? res::IDC_Y_AUTO_SCALE : res::IDC_Y_MANUAL_SCALE);
    for (int id : {res::IDC_X_MIN, res::IDC_X_MAX, res::IDC_X_AUTO_SCALE, res::IDC_X_MANUAL_SCALE})
        EnableItem(id, xEditable);
    for (int id : {res::IDC_Y_MIN, res::IDC_Y_MAX, res::IDC_Y_AUTO_SCALE, res::IDC_Y_MANUAL_SCALE})
        EnableItem(id, yEditable);
    SetItemText(res::IDC_BAR_WIDTH, FormatValue(barWidth));
    SetItemText(res::IDC_BAR_WIDTH_UNITS, xUnitText);
    for (int id : {res::IDC_BAR_WIDTH_LABEL, res::IDC_BAR_WIDTH, res::IDC_BAR_WIDTH_UNITS,
                   res::IDC_BAR_WIDTH_FRAME})
        ShowItem(id, barsPresent);

    // Builds a handler that selects the last button of a radio pair, the manual one. The ids are
    // captured by value because the handler outlives this call.
    auto manual = [this](int first, int last) {
        return [this, first, last] { CheckRadioButton(first, last, last); };
    };
    for (int id : {res::IDC_X_MIN, res::IDC_X_MAX})
        Bind(id, plat::Notify::Changed, manual(res::IDC_X_AUTO_SCALE, res::IDC_X_MANUAL_SCALE));
    for (int id : {res::IDC_Y_MIN, res::IDC_Y_MAX})
        Bind(id, plat::Notify::Changed, manual(res::IDC_Y_AUTO_SCALE, res::IDC_Y_MANUAL_SCALE));
    Bind(res::IDC_LIMITS_ACCEPT, plat::Notify::Clicked, [this] { Accept(); });
    Bind(res::IDC_LIMITS_CANCEL, plat::Notify::Clicked, [this] { EndDialog(kCancelled); });
    return true;
}

void CKPlot2DLimitsDlg::OnOK()
{
    Accept();
}

void CKPlot2DLimitsDlg::OnCancel()
{
    EndDialog(kCancelled);
}

void CKPlot2DLimitsDlg::Refuse(const std::string& title)
{
    plat::MessageBoxRequest box;
    box.text = "Incorrect limits in '" + title + "'";
    box.caption = "CKPlot2DLimitsDlg";
    box.icon = plat::Icon::Warning;
    box.owner = Handle();
    plat::Prompter::Current().MessageBox(box);
}

bool CKPlot2DLimitsDlg::ReadPair(int minId, int maxId, const std::string& title, bool timeAxis,
                                 double& lo, double& hi)
{
    double a = 0.0, b = 0.0;
    const bool numbers = ParseNumber(GetItemText(minId), a) && ParseNumber(GetItemText(maxId), b);
    // Equal limits fail as well: 5 and 5 are refused, 5 and 5.1 pass. Testing only the minimum for
    // a negative time is enough, as the maximum must lie above it.
    if (!numbers || (timeAxis && a < 0.0) || !(a < b)) {
        Refuse(title);
        return false;
    }
    lo = a;
    hi = b;
    return true;
}

void CKPlot2DLimitsDlg::Accept()
{
    // The locals start from the current fields, so an axis that cannot be edited, or a bar width
    // without bars, passes through unchanged.
    double x0 = xMin, x1 = xMax, y0 = yMin, y1 = yMax, bar = barWidth;
    // The title alone decides whether x is a time axis, and the search for "Time" is
    // case-sensitive.
    if (xEditable &&
        !ReadPair(res::IDC_X_MIN, res::IDC_X_MAX, xTitle, xTitle.find("Time") != std::string::npos,
                  x0, x1))
        return;
    if (yEditable && !ReadPair(res::IDC_Y_MIN, res::IDC_Y_MAX, yTitle, false, y0, y1))
        return;
    if (barsPresent && !(ParseNumber(GetItemText(res::IDC_BAR_WIDTH), bar) && bar > 0.0)) {
        Refuse(GetItemText(res::IDC_BAR_WIDTH_LABEL));
        return;
    }
    // Nothing can be refused from here on, so the fields change together.
    xAuto = GetCheck(res::IDC_X_AUTO_SCALE) == 1;
    yAuto = GetCheck(res::IDC_Y_AUTO_SCALE) == 1;
    xMin = x0;
    xMax = x1;
    yMin = y0;
    yMax = y1;
    barWidth = bar;
    EndDialog(kAccepted);
}
