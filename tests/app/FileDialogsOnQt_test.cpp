// The Browse buttons of the Input and Export dialogs open the real Qt file
// dialog (offscreen) through the program's own prompter; the user goes to the
// folder of the demo recording that the program ships, and the dialog has to
// list both files of its kiq pair under the filter it starts with.
#include "AppHarness.h"

#include "app/CKLVUIMgr.h"
#include "app/CKLVUIMgrThread.h"
#include "platform/QtBackend.h"
#include "platform/testsupport/QtFileDialogProbe.h"
#include "platform/testsupport/QtProbe.h"
#include "platform/QtPrompter.h"
#include "recording/CKLVExportDlg.h"
#include "recording/CKLVExportSessionThread.h"
#include "recording/CKLVInputDlg.h"
#include "resources/LVResourceIds.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

using namespace apptest;

plat::QtBackend& Backend()
{
    static int argc = 1;
    static char name[] = "test_app";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: a QApplication destroyed among the
    // static destructors can outlive Qt's own globals and crash there.
    static plat::QtBackend* backend = new plat::QtBackend(argc, argv);
    return *backend;
}

const std::string kDemoFolder = std::string(LV_BINARY_DIR) + "/demo";
const std::vector<std::string> kDemoFiles = {"lumivra-demo_I.kiq", "lumivra-demo_Q.kiq"};

bool Lists(const plat::probe::FileDialogView& view, const std::vector<std::string>& names)
{
    return std::all_of(names.begin(), names.end(), [&](const std::string& n) {
        return std::find(view.listed.begin(), view.listed.end(), n) != view.listed.end();
    });
}

// What the user saw of a file dialog.
struct Browsed {
    bool wentThere = false;
    std::chrono::steady_clock::time_point deadline;
    std::optional<plat::probe::FileDialogView> seen;
    bool done = false;
};

// Plays the user in the next file dialog: goes to `folder`, reads what the
// dialog shows once it lists `names` (or after ten seconds), and cancels.
std::shared_ptr<Browsed> BrowseUser(const std::string& folder, const std::vector<std::string>& names)
{
    auto state = std::make_shared<Browsed>();
    plat::probe::PollUntil(
        20,
        [state, folder, names] {
            std::optional<plat::probe::FileDialogView> view = plat::probe::ShownFileDialog();
            if (!view)
                return false;
            if (!state->wentThere) {
                state->wentThere = plat::probe::FileDialogGoTo(folder);
                state->deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                return false;
            }
            if (!Lists(*view, names) && std::chrono::steady_clock::now() < state->deadline)
                return false;
            state->seen = view;
            return true;
        },
        [state] { state->done = plat::probe::FileDialogCancel(); });
    return state;
}

TEST(FileDialogsOnQt, InputAndExportBrowseListTheDemoRecording)
{
    struct stat st;
    for (const std::string& f : kDemoFiles)
        ASSERT_EQ(::stat((kDemoFolder + "/" + f).c_str(), &st), 0) << "the build writes the demo recording";

    plat::Gui::Install(&Backend());
    plat::probe::After(90000, [] { plat::Gui::Quit(99); });
    plat::QtPrompter prompter;
    plat::Prompter::Install(&prompter);
    CKUIThread::SetReadyNoticeTarget(nullptr);

    auto main = std::make_unique<CKLVMainWndw>();
    gMainWndw = main.get();
    ASSERT_TRUE(main->CreateFrame());
    auto workers = std::make_unique<QtWorkers>();
    ASSERT_TRUE(workers->Fake(
        {&gPlaybackSessionThread, &gSearchSessionThread, &gSpgmMgrThread, &gPlotMgrThread, &gViewSpgmMgrThread}));
    auto* data = workers->Add(&gDataMgrThread, std::make_unique<CKLVDataMgrThread>(nullptr));
    auto* ui = workers->Add(&gUIMgrThread, std::make_unique<CKLVUIMgrThread>());
    auto* exporter = workers->Add(&gExportSessionThread, std::make_unique<CKLVExportSessionThread>());
    ASSERT_TRUE(workers->Start());
    main->OnThreadReady(data);
    main->OnThreadReady(exporter);
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::probe::IsVisible(main->Handle()); }));
    // The UI manager's dialogs are made on its thread as it starts.
    ui->SetParam(0, 1, 0);

    struct Case {
        const char* what;
        int command;
        std::function<plat::Window*(CKLVUIMgr&)> dialog;
        int browse;
        std::string firstFilter;
    };
    const Case cases[] = {
        {"File > Input File... > Browse", res::ID_FILE_INPUT_FILE,
         [](CKLVUIMgr& m) -> plat::Window* { return m.inputDlg; }, res::IDC_INPUT_BROWSE_FILE,
         "IQ Files (*.kiq *.tiq *.bin)"},
        {"File > Export IQ Data... > Browse", res::ID_FILE_EXPORT_IQ_DATA,
         [](CKLVUIMgr& m) -> plat::Window* { return m.exportDlg; }, res::IDC_EXPORT_BROWSE,
         "All Files (*.kiq *.tiq *.mat *.wdf *.bin *.txt)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(main->SimulateCommand(c.command));
        plat::Window* dialog = nullptr;
        ASSERT_TRUE(plat::Gui::PumpUntil([&] {
            CKLVUIMgr* mgr = ui->GetUIMgr();
            dialog = mgr ? c.dialog(*mgr) : nullptr;
            return dialog && plat::probe::IsVisible(dialog->Handle());
        }));

        std::shared_ptr<Browsed> user = BrowseUser(kDemoFolder, kDemoFiles);
        ASSERT_TRUE(plat::probe::Click(dialog->Handle(), c.browse));
        ASSERT_TRUE(plat::Gui::PumpUntil([&] { return user->done; }));
        ASSERT_TRUE(user->seen.has_value());
        EXPECT_EQ(user->seen->filterIndex, 1);
        ASSERT_FALSE(user->seen->filters.empty());
        EXPECT_EQ(user->seen->filters[0], c.firstFilter);
        for (const std::string& f : kDemoFiles)
            EXPECT_NE(std::find(user->seen->listed.begin(), user->seen->listed.end(), f), user->seen->listed.end())
                << f << " is not listed in " << user->seen->folder;
        plat::probe::Close(dialog->Handle());
    }

    workers.reset();
    gMainWndw = nullptr;
    main.reset();
    plat::Gui::ProcessPending();
    plat::Prompter::Install(nullptr);
    plat::Gui::Uninstall();
}

} // namespace
