// A file dialog the user holds open while a remote client works
// (LUMIVRA_SAVE_DIALOG, a folder). Once the startup settings are recalled,
// the recording named on the command line is open and the test has made
// "<folder>/open-dialog" (its client connected), the user chooses File >
// Save Settings..., and the dialog stays up:
//   "<folder>/dialog-open"    is made once the dialog is on the screen;
//   "<folder>/close-dialog"   made by the test, makes the user cancel it, as
//                             its Cancel button does;
//   "<folder>/dialog-closed"  is made then, holding "shown" when the dialog
//                             was still up until then, else "gone".
#include "savedialog.h"

#include "app/CKLVMainWndw.h"
#include "platform/testsupport/QtFileDialogProbe.h"
#include "platform/testsupport/QtProbe.h"
#include "recording/CKLVDataMgrThread.h"
#include "resources/LVResourceIds.h"

#include <fstream>
#include <sys/stat.h>

namespace {

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

void ArmSaveDialog(const std::string& folder)
{
    plat::probe::PollUntil(
        50,
        [folder] {
            return gMainWndw && plat::probe::IsExposed(gMainWndw->Handle()) && gMainWndw->IsStartupRecallDone() &&
                   !CKLVDataMgrThread::HasStartupInput(gDataMgrThread) &&
                   CKLVDataMgrThread::IsFileSelected(gDataMgrThread) && Exists(folder + "/open-dialog");
        },
        [folder] {
            gMainWndw->SimulateCommand(res::ID_FILE_SAVE_SETTINGS);
            plat::probe::PollUntil(
                20, [] { return plat::probe::ShownFileDialog().has_value(); },
                [folder] {
                    std::ofstream(folder + "/dialog-open") << "open\n";
                    plat::probe::PollUntil(
                        20, [folder] { return Exists(folder + "/close-dialog"); },
                        [folder] {
                            const bool shown = plat::probe::ShownFileDialog().has_value();
                            plat::probe::FileDialogCancel();
                            std::ofstream(folder + "/dialog-closed") << (shown ? "shown\n" : "gone\n");
                        });
                });
        });
}
