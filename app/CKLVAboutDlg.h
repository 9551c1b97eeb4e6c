#pragma once
// Help > About: the modal box with the program's icon and picture, a notice,
// and the product name and version. It belongs to the GUI thread:
//   CKLVAboutDlg dlg;
//   dlg.DoModal();

#include "platform/Dialog.h"

#include <string>

class CKVersion;

class CKLVAboutDlg : public plat::Dialog {
public:
    CKLVAboutDlg();
    // "%s\nVersion %s (beta)": the product name, a line break, the version.
    static std::string FormatVersionLine(const CKVersion& version);

protected:
    // Reads the version afresh each time the box opens; on failure the error
    // is reported and the version line stays blank.
    bool OnInitDialog() override;
};
