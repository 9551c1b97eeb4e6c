#pragma once
// "Axes Limits": the modal dialog of every 2-D plot in which the user sets
// each axis to auto or manual scale with its minimum and maximum, and the
// width of the bars when the plot draws bars. Values are in display units
// (the unit of the axis title). It runs on the plot window's owner thread:
//   CKPlot2DLimitsDlg dlg(...);
//   if (dlg.DoModal(window) == CKPlot2DLimitsDlg::kAccepted) ... dlg.xMin ...
//
// "Accept" (and Enter) checks the limits; refused limits keep the dialog open
// behind a message box "Incorrect limits in '<title>'". "Cancel", Escape and
// the close box end it with kCancelled and change nothing.

#include "platform/Dialog.h"

#include <string>

class CKPlot2DLimitsDlg : public plat::Dialog {
public:
    static constexpr int kCancelled = 0;
    static constexpr int kAccepted = 1;

    CKPlot2DLimitsDlg(double xMin, double xMax, bool xAuto, const std::string& xTitle,
                      bool xEditable, double yMin, double yMax, bool yAuto,
                      const std::string& yTitle, bool yEditable, bool barsPresent,
                      double barWidth, const std::string& xUnitText);

    // In: what the dialog shows. Out, after kAccepted: what the user set.
    bool xAuto, yAuto;
    bool xEditable, yEditable;
    bool barsPresent;
    double xMin, xMax, yMin, yMax;
    double barWidth;
    std::string xTitle, yTitle, xUnitText;

    // The texts of the edits, "%.6f".
    static std::string FormatValue(double value);

protected:
    bool OnInitDialog() override;
    // Enter is Accept; Escape and the close box are Cancel.
    void OnOK() override;
    void OnCancel() override;

private:
    void Accept();
    // Reads a limit pair; false (after the message box) when the pair is
    // refused: not numbers, not finite, minimum not below maximum, or a
    // negative time.
    bool ReadPair(int minId, int maxId, const std::string& title, bool timeAxis, double& lo,
                  double& hi);
    void Refuse(const std::string& title);
};
