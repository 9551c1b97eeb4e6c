/*
 * Fills the modal box as it opens, pictures first and version text last, so a version that cannot
 * be read costs only that one line.
 */
#include "app/CKLVAboutDlg.h"

#include "framework/CKError.h"
#include "framework/CKVersion.h"
#include "resources/LVDialogTemplates.h"
#include "resources/LVImages.h"
#include "resources/LVResourceIds.h"

#include <memory>

CKLVAboutDlg::CKLVAboutDlg() : Dialog(res::AboutBoxTemplate()) {}

std::string CKLVAboutDlg::FormatVersionLine(const CKVersion& version)
{
    return version.GetProductName() + "\nVersion " + version.GetVersion() + " (beta)";
}

bool CKLVAboutDlg::OnInitDialog()
{
    CKVersion version;
    SetItemPicture(res::IDC_ABOUT_ICON,
                   std::make_shared<const plat::Picture>(res::DrawProductIcon(32)));
    // The drawing takes the item's size, capped at 72 by 64: an item 100 wide and 50 high gets 72
    // by 50.
    const plat::Rect picture = GetItemRect(res::IDC_ABOUT_PICTURE);
    SetItemPicture(res::IDC_ABOUT_PICTURE, std::make_shared<const plat::Picture>(res::DrawAboutPicture(
                                               std::min(picture.Width(), 72), std::min(picture.Height(), 64))));
    SetIcon(std::make_shared<const plat::Picture>(res::DrawProductIcon(32)));
    SetItemText(res::IDC_ABOUT_VERSION, " ");
    try {
        version.Initialize();
        SetItemText(res::IDC_ABOUT_VERSION, FormatVersionLine(version));
    } catch (...) {
        // The exception stops here, so the handler still returns true with the pictures already
        // set.
        ReportCaught(std::current_exception(), nullptr);
    }
    return true;
}
