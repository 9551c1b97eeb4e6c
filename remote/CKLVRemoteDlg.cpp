/*
 * Fills the dialog from the remote manager each time it is shown and sends the two settings back
 * on Apply, keeping no copy of them in between. Showing runs OnShowWindow, which reads through
 * gRemoteMgrThread; Apply passes the port text through ParsePort and sends nothing unless it
 * yields a port. While there is no manager thread, both return at once.
 */
#include "remote/CKLVRemoteDlg.h"

#include "framework/CKError.h"
#include "framework/CKUIThread.h"
#include "platform/Prompter.h"
#include "platform/TcpSocket.h"
#include "recording/CKReported.h"
#include "remote/CKLVRemoteMgr.h"
#include "resources/LVDialogTemplates.h"
#include "resources/LVResourceIds.h"

namespace {

using namespace res;

constexpr int kAllow = static_cast<int>(RemoteMgrParam::AllowConnections);
constexpr int kPort = static_cast<int>(RemoteMgrParam::TCPPortNumber);

} // namespace

CKLVRemoteDlg::CKLVRemoteDlg() : plat::Dialog(RemoteDlgTemplate())
{
    Bind(IDC_REMOTE_APPLY, plat::Notify::Clicked, [this] { OnApplyButton(); });
}

bool CKLVRemoteDlg::OnInitDialog()
{
    // Placeholders until OnShowWindow puts the current values in their place.
    SetItemText(IDC_REMOTE_HOST_NAME, " ");
    SetItemText(IDC_REMOTE_PORT, "0");
    SetCheck(IDC_REMOTE_ALLOW, 0);
    return true;
}

std::optional<int> CKLVRemoteDlg::ParsePort(const std::string& text)
{
    // Only the space character is trimmed: " 8080 " gives 8080, while a tab, a sign or a space
    // between digits fails the digit test below.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::nullopt;
    const std::size_t last = text.find_last_not_of(' ');
    int value = 0;
    for (std::size_t i = first; i <= last; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so value is at most 65535 before the next multiplication and
        // cannot overflow, however long the text. "99999" stops at its fifth digit; "00080" passes
        // as 80.
        if (value > 65535)
            return std::nullopt;
    }
    // The loop has capped the top of the range, so only zero, such as "0" or "000", is refused
    // here.
    if (!CKLVRemoteMgr::IsValidPort(value))
        return std::nullopt;
    return value;
}

void CKLVRemoteDlg::OnShowWindow(bool show)
{
    if (!show || !gRemoteMgrThread)
        return;
    CKReported("CKLVRemoteDlg::OnShowWindow", [this] {
        CenterWindow();
        bool allow = false;
        gRemoteMgrThread->GetParam(allow, kAllow, 0);
        int port = 0;
        gRemoteMgrThread->GetParam(port, kPort, 0);
        SetCheck(IDC_REMOTE_ALLOW, allow ? 1 : 0);
        SetItemText(IDC_REMOTE_PORT, std::to_string(port));
        const std::string host = plat::HostName();
        SetItemText(IDC_REMOTE_HOST_NAME, host);
        const std::string address = plat::FirstIPv4Address(host);
        SetItemText(IDC_REMOTE_IP_ADDRESS, address.empty() ? kUnknownAddress : address);
    });
}

void CKLVRemoteDlg::OnApplyButton()
{
    if (!gRemoteMgrThread)
        return;
    CKReported("CKLVRemoteDlg::OnApplyButton", [this] {
        // The whole text, however long: a port with something else far
        // behind it is no port.
        const std::optional<int> port = ParsePort(GetItemText(IDC_REMOTE_PORT));
        if (!port) {
            plat::MessageBoxRequest box;
            box.text = kInvalidPortText;
            box.caption = kCaption;
            box.buttons = plat::Buttons::Ok;
            box.icon = plat::Icon::Warning;
            box.topmost = true;
            plat::Prompter::Current().MessageBox(box);
            SetFocus(IDC_REMOTE_PORT);
            return;
        }
        // The port first: a first allow listens on the new one.
        gRemoteMgrThread->SetParam(*port, kPort, 0);
        // Should either request throw, HideDialog is skipped and the dialog stays open with what
        // was typed.
        gRemoteMgrThread->SetParam(GetCheck(IDC_REMOTE_ALLOW) == 1, kAllow, 0);
        HideDialog();
    });
}

void CKLVRemoteDlg::HideDialog()
{
    // The main window belongs to the GUI thread: it is asked, not touched.
    if (plat::Window* parent = GetParent())
        parent->RequestBringToTop();
    ShowWindow(false);
}
