#include "AppHarness.h"

#include "app/CKLVAboutDlg.h"
#include "app/CKLVApp.h"
#include "common/TempFolder.h"
#include "framework/CKAppState.h"
#include "framework/CKMainWndwLink.h"
#include "framework/CKSettingsMessage.h"
#include "framework/CKStatusBar.h"
#include "playback/CKLVFrameMgrWndw.h"
#include "playback/CKLVPlotMgrWndw.h"
#include "platform/Event.h"
#include "platform/FrameWindow.h"
#include "platform/Picture.h"
#include "platform/StatusPanes.h"
#include "platform/Sys.h"
#include "platform/WindowState.h"
#include "plots/CKPlotType.h"
#include "recording/CKLVDataMgr.h"
#include "resources/LVMenus.h"
#include "resources/LVResourceIds.h"
#include "resources/LVToolBarImages.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <thread>

namespace {

using namespace apptest;
using namespace res;

const char* const kStartupMissing = "Unable to find the startup settings file.";
const char* const kFactoryMissing = "Unable to find the factory default settings file.";

// The receivers of the startup and factory settings commands, in order.
std::vector<Posted> StartupBroadcast(int32_t id, const std::string& file, bool withRemote = true, intptr_t param2 = 0)
{
    std::vector<Posted> out;
    for (const char* to : {"Playback", "DataMgr", "RemoteMgr", "SearchSession", "Export", "SpgmMgr", "PlotMgr",
                           "ViewSpgmMgr"}) {
        if (!withRemote && std::string(to) == "RemoteMgr")
            continue;
        out.push_back(SettingsMsg(to, id, file, param2));
    }
    return out;
}

// The start layout of a program with no plot active yet: the frames stay
// hidden (the fakes answer that no 3-D plot exists).
std::vector<Posted> StartLayoutWithoutPlots()
{
    return {GetReq("SpgmMgr", 4, 11), Msg("PlotMgr", MsgPlotShowPlot, 1, 0), Msg("SpgmMgr", MsgPlotShowPlot, 7, 0)};
}

std::vector<Posted> HandOver()
{
    return {SetReq("DataMgr", 1, 0, "p:statusbar"), SetReq("Playback", 2, 0, "p:statusbar")};
}

std::vector<Posted> Concat(std::vector<std::vector<Posted>> parts)
{
    std::vector<Posted> out;
    for (auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<Posted> ArrangeWithoutPlots()
{
    // Whether a 2-D plot is active is read from what the plot manager published.
    return {SetReq("PlotMgr", 3, 0, "i:1"), SetReq("SpgmMgr", 3, 0, "i:1"),
            GetReq("SpgmMgr", 4, 11), Msg("PlotMgr", MsgPlotShowPlot, 1, 0), Msg("SpgmMgr", MsgPlotShowPlot, 7, 0)};
}

struct Row {
    const char* what;
    std::vector<int> commands;
    // Expected without and with an input file.
    std::vector<Posted> noFile;
    std::vector<Posted> withFile;
    // State after the commands, with a file.
    bool paused = false;
    int zoomMode = 0;
};

const Posted kInputDialog = ShowDlg(2);

std::vector<Row> Rows()
{
    const std::string startup = SettingsFilesLock::StartupFile();
    // Compared by receiver: the order is the application's.
    const std::vector<Posted> quits = EveryWorkersQuit();
    const Posted pause = Msg("Playback", MsgSessionPause, 1, 0);
    std::vector<Row> rows = {
        // File
        {"Input File...", {ID_FILE_INPUT_FILE}, {ShowDlg(2)}, {ShowDlg(2)}},
        {"Markers...", {ID_FILE_MARKERS}, {ShowDlg(17)}, {ShowDlg(17)}},
        {"Export IQ Data...", {ID_FILE_EXPORT_IQ_DATA}, {ShowDlg(16)}, {ShowDlg(16)}},
        {"Read Search Results File...", {ID_FILE_READ_SEARCH_RESULTS}, {ShowDlg(4)}, {ShowDlg(4)}},
        {"Save Settings...", {ID_FILE_SAVE_SETTINGS}, {kInputDialog}, {ShowDlg(13)}},
        {"Save Startup Settings", {ID_FILE_SAVE_STARTUP_SETTINGS}, StartupBroadcast(MsgSaveSettings, startup),
         StartupBroadcast(MsgSaveSettings, startup)},
        {"Recall Settings...", {ID_FILE_RECALL_SETTINGS}, {ShowDlg(14)}, {ShowDlg(14)}},
        {"Recall Startup Settings (missing)", {ID_FILE_RECALL_STARTUP_SETTINGS}, {}, {}},
        {"Preset (missing)", {ID_FILE_PRESET}, {}, {}},
        {"Remote Connection...", {ID_FILE_REMOTE_CONNECTION}, {ShowDlg(15)}, {ShowDlg(15)}},
        {"Exit", {ID_APP_EXIT}, quits, quits},
        // Playback
        {"Control...", {ID_PLAYBACK_CONTROL}, {kInputDialog}, {ShowDlg(5)}},
        {"Save Playback Files...", {ID_PLAYBACK_SAVE_PLAYBACK_FILES}, {ShowDlg(6)}, {ShowDlg(6)}},
        {"Active Plots...", {ID_PLAYBACK_ACTIVE_PLOTS}, {ShowDlg(1)}, {ShowDlg(1)}},
        {"Arrange Plots", {ID_PLAYBACK_ARRANGE_PLOTS}, ArrangeWithoutPlots(), ArrangeWithoutPlots()},
        {"Show Plots",
         {ID_PLAYBACK_SHOW_PLOTS},
         {Msg("PlotMgr", MsgPlotShowPlot, 10, 1), Msg("SpgmMgr", MsgPlotShowPlot, 10, 1)},
         {Msg("PlotMgr", MsgPlotShowPlot, 10, 1), Msg("SpgmMgr", MsgPlotShowPlot, 10, 1)}},
        // Search
        {"Carrier Search...", {ID_SEARCH_CARRIER_SEARCH}, {ShowDlg(7)}, {ShowDlg(7)}},
        {"Standard Search...", {ID_SEARCH_STANDARD_SEARCH}, {ShowDlg(8)}, {ShowDlg(8)}},
        {"Waveform Search...", {ID_SEARCH_WAVEFORM_SEARCH}, {ShowDlg(9)}, {ShowDlg(9)}},
        {"Pulse Search...", {ID_SEARCH_PULSE_SEARCH}, {ShowDlg(10)}, {ShowDlg(10)}},
        {"Carrier Search Pruning...", {ID_SEARCH_CARRIER_SEARCH_PRUNING}, {ShowDlg(11)}, {ShowDlg(11)}},
        {"Pulse Search Pruning...", {ID_SEARCH_PULSE_SEARCH_PRUNING}, {ShowDlg(12)}, {ShowDlg(12)}},
        {"Show Results",
         {ID_SEARCH_SHOW_RESULTS},
         {Msg("SearchResult", MsgSearchResultShowWindow, 1, 1)},
         {Msg("SearchResult", MsgSearchResultShowWindow, 1, 1)}},
        {"Show Pulse Results",
         {ID_SEARCH_SHOW_PULSE_RESULTS},
         {Msg("SearchResult", MsgSearchResultShowWindow, 4, 1)},
         {Msg("SearchResult", MsgSearchResultShowWindow, 4, 1)}},
        // View and Help
        {"Show Spectrogram",
         {ID_VIEW_SHOW_SPECTROGRAM},
         {Msg("ViewSpgmMgr", MsgPlotShowPlot, 0, 1)},
         {Msg("ViewSpgmMgr", MsgPlotShowPlot, 0, 1)}},
        {"Help", {ID_HELP_HELP}, {}, {}},
        {"About Lumivra...", {ID_APP_ABOUT}, {}, {}},
        // Toolbar
        {"Start Time Overview",
         {ID_START_TIME_OVERVIEW},
         {kInputDialog},
         Concat({HandOver(), {Msg("Playback", MsgSessionStart, 3, 0)}})},
        {"Play Forward",
         {ID_PLAYBACK_PLAY_FORWARD},
         {kInputDialog},
         Concat({HandOver(), {Msg("Playback", MsgSessionStart, 1, 0)}})},
        {"Play Reverse",
         {ID_PLAYBACK_PLAY_REVERSE},
         {kInputDialog},
         Concat({HandOver(), {Msg("Playback", MsgSessionStart, 2, 0)}})},
        {"the status bar is handed over once",
         {ID_PLAYBACK_PLAY_FORWARD, ID_START_TIME_OVERVIEW},
         {kInputDialog, kInputDialog},
         Concat({HandOver(), {Msg("Playback", MsgSessionStart, 1, 0), Msg("Playback", MsgSessionStart, 3, 0)}})},
        {"Stop", {ID_PLAYBACK_STOP}, {Msg("Playback", MsgSessionStop)}, {Msg("Playback", MsgSessionStop)}},
        {"Pause", {ID_PLAYBACK_PAUSE}, {kInputDialog}, {pause}, true},
        {"Pause twice resumes",
         {ID_PLAYBACK_PAUSE, ID_PLAYBACK_PAUSE},
         {kInputDialog, kInputDialog},
         {pause, Msg("Playback", MsgSessionPause, 0, 0)}},
        {"Stop while paused resumes, then stops",
         {ID_PLAYBACK_PAUSE, ID_PLAYBACK_STOP},
         {kInputDialog, Msg("Playback", MsgSessionStop)},
         {pause, Msg("Playback", MsgSessionPause, 0, 0), Msg("Playback", MsgSessionStop)}},
        {"Play Forward while paused resumes forward",
         {ID_PLAYBACK_PAUSE, ID_PLAYBACK_PLAY_FORWARD},
         {kInputDialog, kInputDialog},
         {pause, Msg("Playback", MsgSessionPause, 0, 1)}},
        {"Play Reverse while paused resumes in reverse",
         {ID_PLAYBACK_PAUSE, ID_PLAYBACK_PLAY_REVERSE},
         {kInputDialog, kInputDialog},
         {pause, Msg("Playback", MsgSessionPause, 0, 2)}},
        {"Time overview while paused resumes in time overview",
         {ID_PLAYBACK_PAUSE, ID_START_TIME_OVERVIEW},
         {kInputDialog, kInputDialog},
         {pause, Msg("Playback", MsgSessionPause, 0, 3)}},
        {"Jump Forward",
         {ID_PLAYBACK_JUMP_FORWARD},
         {kInputDialog},
         {NoWaitReq(30, 0, "b:1"), Msg("Playback", MsgSessionPause, 0, 1)}},
        {"Jump Forward while paused stays paused",
         {ID_PLAYBACK_PAUSE, ID_PLAYBACK_JUMP_FORWARD},
         {kInputDialog, kInputDialog},
         {pause, NoWaitReq(30, 0, "b:1"), Msg("Playback", MsgSessionPause, 0, 1)},
         true},
        {"Jump Reverse",
         {ID_PLAYBACK_JUMP_REVERSE},
         {kInputDialog},
         {NoWaitReq(31, 0, "b:1"), Msg("Playback", MsgSessionPause, 0, 2)}},
        {"Replay", {ID_REPLAY}, {kInputDialog}, {NoWaitReq(32, 0, "b:1"), Msg("Playback", MsgSessionPause, 0, 0)}},
        {"Double the Time Increment", {ID_DOUBLE_TIME_INCREMENT}, {kInputDialog}, {NoWaitReq(19, 0, "f:2")}},
        {"Halve the Time Increment", {ID_HALVE_TIME_INCREMENT}, {kInputDialog}, {NoWaitReq(19, 0, "f:0.5")}},
        {"Zoom In", {ID_ZOOM_IN}, {NoWaitReq(51, 1, "i:1")}, {NoWaitReq(51, 1, "i:1")}, false, 1},
        {"Zoom Out", {ID_ZOOM_OUT}, {NoWaitReq(51, 1, "i:-1")}, {NoWaitReq(51, 1, "i:-1")}, false, -1},
        {"Unzoom",
         {ID_ZOOM_IN, ID_UNZOOM},
         {NoWaitReq(51, 1, "i:1"), NoWaitReq(51, 1, "i:0")},
         {NoWaitReq(51, 1, "i:1"), NoWaitReq(51, 1, "i:0")}},
        {"Autoscale",
         {ID_ZOOM_OUT, ID_AUTOSCALE},
         {NoWaitReq(51, 1, "i:-1"), NoWaitReq(67, 1, "b:1")},
         {NoWaitReq(51, 1, "i:-1"), NoWaitReq(67, 1, "b:1")}},
        {"Arrange Playback Plots", {ID_ARRANGE_PLAYBACK_PLOTS}, ArrangeWithoutPlots(), ArrangeWithoutPlots()},
        {"Search Start", {ID_SEARCH_START}, {kInputDialog}, {Msg("SearchSession", MsgSessionStart, 0, 0)}},
        {"Search Stop",
         {ID_SEARCH_STOP},
         {Msg("SearchSession", MsgSessionStop, 0, 0)},
         {Msg("SearchSession", MsgSessionStop, 0, 0)}},
    };
    return rows;
}

TEST(CKLVMainWndwCommands, EveryMenuAndToolbarCommandSendsItsMessages)
{
    SettingsFilesLock files;
    std::vector<int> covered;
    for (const Row& row : Rows()) {
        for (bool withFile : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (withFile ? ", with an input file" : ", without an input file"));
            Rig::Options options;
            if (withFile)
                options.inputFile = "/data/recordings/capture one.tiq";
            Rig rig(options);
            for (int id : row.commands) {
                if (id == ID_APP_ABOUT) {
                    // The box is modal: the user closes it while it is up.
                    ASSERT_TRUE(rig.main->SimulateCommand(id));
                    bool closed = false;
                    plat::Gui::Post([&] {
                        if (CKLVAboutDlg* about = rig.main->GetAboutDlg())
                            closed = about->SimulateDialogCommand(plat::IdOk);
                    });
                    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return closed && !rig.main->GetAboutDlg(); }));
                } else {
                    rig.Command(id);
                }
                covered.push_back(id);
            }
            const std::vector<Posted> posted = rig.posts.Take();
            EXPECT_EQ(row.commands.front() == ID_APP_EXIT ? ByReceiver(posted) : posted,
                      withFile ? row.withFile : row.noFile);
            if (withFile) {
                EXPECT_EQ(rig.main->paused.load(), row.paused);
                EXPECT_EQ(rig.main->GetZoomMode(), row.zoomMode);
            }
            // Pressed states follow the state.
            auto pressed = [&](int id) {
                for (const plat::ToolButton& b : rig.main->GetToolBar())
                    if (b.id == id)
                        return b.checked;
                return false;
            };
            EXPECT_EQ(pressed(ID_PLAYBACK_PAUSE), rig.main->paused.load());
            EXPECT_EQ(pressed(ID_ZOOM_IN), rig.main->GetZoomMode() == 1);
            EXPECT_EQ(pressed(ID_ZOOM_OUT), rig.main->GetZoomMode() == -1);

            const int front = row.commands.front();
            if (front == ID_FILE_SAVE_STARTUP_SETTINGS) {
                rig.SyncAll();
                EXPECT_EQ(lvtest::ReadWholeFile(SettingsFilesLock::StartupFile()), DataMgrSettings(options.inputFile))
                    << "emptied before the workers write; the data manager's lines only";
                EXPECT_EQ(CKAppState::GetFileName(), SettingsFilesLock::StartupFile());
                SettingsFilesLock::RemoveFiles();
            }
            if (front == ID_FILE_RECALL_STARTUP_SETTINGS) {
                EXPECT_EQ(CountBoxes(rig.prompter, kStartupMissing), 1);
            }
            if (front == ID_FILE_PRESET) {
                EXPECT_EQ(CountBoxes(rig.prompter, kFactoryMissing), 1);
            }
            if (front == ID_HELP_HELP) {
                auto calls = rig.prompter.Calls();
                ASSERT_EQ(calls.size(), 1u);
                EXPECT_EQ(calls[0].kind, plat::ScriptedPrompter::Call::Document);
                EXPECT_EQ(calls[0].document, plat::Sys::ProgramFolder() + "/920-LUMIVRA.pdf");
                EXPECT_EQ(calls[0].folder, plat::Sys::ProgramFolder());
            }
            if (front == ID_APP_EXIT) {
                EXPECT_FALSE(rig.main->IsCreated()) << "the main window is destroyed";
                ExpectEveryWorkerEnded();
                std::vector<int> pauses(9, 100);
                pauses.push_back(500);
                EXPECT_EQ(rig.sleeps->Pauses(), pauses);
            }
            if (front != ID_APP_EXIT && front != ID_FILE_RECALL_STARTUP_SETTINGS && front != ID_FILE_PRESET &&
                front != ID_HELP_HELP) {
                EXPECT_EQ(rig.prompter.CallCount(), 0u) << "no error was reported";
            }
        }
    }
    // Every command of the menu and the toolbar is in the table.
    std::sort(covered.begin(), covered.end());
    auto all = [](const std::vector<plat::MenuItem>& items, auto& self, std::vector<int>& ids) -> void {
        for (const plat::MenuItem& m : items) {
            if (!m.separator && m.submenu.empty())
                ids.push_back(m.id);
            self(m.submenu, self, ids);
        }
    };
    std::vector<int> ids;
    {
        Rig rig({});
        all(rig.main->GetMenuBar(), all, ids);
        for (const plat::ToolButton& b : rig.main->GetToolBar())
            if (!b.separator)
                ids.push_back(b.id);
    }
    for (int id : ids)
        EXPECT_TRUE(std::binary_search(covered.begin(), covered.end(), id)) << "command " << id;
}

TEST(CKLVMainWndwCommands, StartupAndFactorySettingsBroadcastTheirFiles)
{
    SettingsFilesLock files;
    std::ofstream(SettingsFilesLock::StartupFile()) << "Playback:RBW = 1000\n";
    std::ofstream(SettingsFilesLock::FactoryFile()) << "Playback:RBW = 10\n";
    // The recall and the preset go to the UI manager, which hands them to the
    // data manager first (its own tests follow them on); without one that
    // serves, every worker gets them at once, and Preset never reaches the
    // remote manager.
    for (bool withUI : {true, false}) {
        SCOPED_TRACE(withUI ? "with the UI manager" : "without the UI manager");
        Rig rig({"", withUI ? std::vector<std::string>{} : std::vector<std::string>{"UIMgr"}, true});
        rig.Command(ID_FILE_RECALL_STARTUP_SETTINGS);
        EXPECT_EQ(rig.posts.Take(),
                  withUI ? std::vector<Posted>{SettingsMsg("UIMgr", MsgRecallSettings, SettingsFilesLock::StartupFile())}
                         : StartupBroadcast(MsgRecallSettings, SettingsFilesLock::StartupFile()))
            << "the user's recall is not marked as the one at start-up";
        rig.Command(ID_FILE_PRESET);
        EXPECT_EQ(rig.posts.Take(),
                  withUI ? std::vector<Posted>{SettingsMsg("UIMgr", MsgPreset, SettingsFilesLock::FactoryFile())}
                         : StartupBroadcast(MsgPreset, SettingsFilesLock::FactoryFile(), false));
        EXPECT_EQ(CKAppState::GetFileName(), SettingsFilesLock::FactoryFile());
        EXPECT_EQ(rig.prompter.CallCount(), 0u);
    }
    Rig rig({});

    // Saving empties the startup file before the workers append to it.
    rig.Command(ID_FILE_SAVE_STARTUP_SETTINGS);
    rig.SyncAll();
    EXPECT_EQ(lvtest::ReadWholeFile(SettingsFilesLock::StartupFile()), DataMgrSettings(""));
    EXPECT_EQ(rig.posts.Take(), StartupBroadcast(MsgSaveSettings, SettingsFilesLock::StartupFile()));
    EXPECT_EQ(CKAppState::GetFileName(), SettingsFilesLock::StartupFile());
}

TEST(CKLVMainWndwCommands, MissingSettingsFilesShowTheirBoxAndPostNothing)
{
    SettingsFilesLock files;
    Rig rig({});
    rig.Command(ID_FILE_RECALL_STARTUP_SETTINGS);
    rig.Command(ID_FILE_PRESET);
    EXPECT_TRUE(rig.posts.Take().empty());
    auto calls = rig.prompter.Calls();
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& c : calls) {
        EXPECT_EQ(c.box.caption, "CKLVMainWndw");
        EXPECT_EQ(c.box.buttons, plat::Buttons::Ok);
        EXPECT_EQ(c.box.icon, plat::Icon::Warning);
        EXPECT_TRUE(c.box.topmost);
        EXPECT_EQ(c.box.owner, rig.main->Handle()) << "owned by the main window, over it";
    }
    EXPECT_EQ(calls[0].box.text, kStartupMissing);
    EXPECT_EQ(calls[1].box.text, kFactoryMissing);
}

// A desktop without a program for PDF files: the document is asked for and
// does not open; the boxes shown are kept.
class NoViewer : public plat::Prompter {
public:
    std::vector<std::string> documents;
    std::vector<plat::MessageBoxRequest> boxes;

    plat::Answer MessageBox(const plat::MessageBoxRequest& request) override
    {
        boxes.push_back(request);
        return plat::Answer::Ok;
    }
    std::optional<plat::FileChoice> ChooseFile(const plat::FileDialogRequest&) override { return std::nullopt; }
    std::optional<int> PopupMenu(const plat::PopupMenuRequest&) override { return std::nullopt; }
    bool OpenDocument(const std::string& path, const std::string&) override
    {
        documents.push_back(path);
        return false;
    }
};

TEST(CKLVMainWndwCommands, HelpWithoutAViewerNamesTheGuidesPath)
{
    Rig rig({});
    NoViewer desktop;
    plat::Prompter::Install(&desktop);
    rig.Command(ID_HELP_HELP);
    plat::Prompter::Install(&rig.prompter);
    EXPECT_TRUE(rig.posts.Take().empty());
    const std::string guide = plat::Sys::ProgramFolder() + "/920-LUMIVRA.pdf";
    EXPECT_EQ(desktop.documents, std::vector<std::string>{guide});
    ASSERT_EQ(desktop.boxes.size(), 1u);
    EXPECT_EQ(desktop.boxes[0].caption, "CKLVMainWndw");
    EXPECT_EQ(desktop.boxes[0].icon, plat::Icon::Warning);
    EXPECT_EQ(desktop.boxes[0].owner, rig.main->Handle());
    EXPECT_NE(desktop.boxes[0].text.find("\"" + guide + "\""), std::string::npos) << desktop.boxes[0].text;
}

// ---- Arrange Plots ----

TEST(CKLVMainWndwCommands, ArrangePlotsSizesTheFramesByWhatIsActive)
{
    struct Case {
        bool any2D, any3D;
        std::vector<Posted> frames;
    };
    // A plot area 1000 pixels wide from x = 0, between the bars.
    const int top = plat::FrameWindow::kNominalToolBarHeight;
    const int bottom = 800 - plat::FrameWindow::kNominalStatusBarHeight;
    // A frame gets its place before it is shown: shown first, it would go on
    // the screen where it was made and be moved while the window manager is
    // still placing it.
    const Case cases[] = {
        {true, true,
         {PositionMsg("PlotMgr", 1, top + 1, 332, bottom - 1), Msg("PlotMgr", MsgPlotShowPlot, 1, 1),
          PositionMsg("SpgmMgr", 334, top + 1, 999, bottom - 1), Msg("SpgmMgr", MsgPlotShowPlot, 7, 1)}},
        {true, false,
         {PositionMsg("PlotMgr", 1, top + 1, 999, bottom - 1), Msg("PlotMgr", MsgPlotShowPlot, 1, 1),
          Msg("SpgmMgr", MsgPlotShowPlot, 7, 0)}},
        {false, true,
         {Msg("PlotMgr", MsgPlotShowPlot, 1, 0), PositionMsg("SpgmMgr", 1, top + 1, 999, bottom - 1),
          Msg("SpgmMgr", MsgPlotShowPlot, 7, 1)}},
        {false, false, {Msg("PlotMgr", MsgPlotShowPlot, 1, 0), Msg("SpgmMgr", MsgPlotShowPlot, 7, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "2-D " << c.any2D << ", 3-D " << c.any3D);
        Rig rig({});
        // The plot manager publishes whether a plot is active; the main
        // window does not ask its thread.
        CKLVPlotMgrWndw::PublishAnyPlotActive(c.any2D);
        rig.Fake("SpgmMgr")->plotExists = c.any3D;
        ASSERT_TRUE(rig.main->SimulateMove({0, 0, 1000, 800}));
        plat::Gui::ProcessPending();
        CKRect area;
        rig.main->GetPlotArea(&area);
        EXPECT_EQ(area, (CKRect{0, top, 1000, bottom}));
        rig.Command(ID_PLAYBACK_ARRANGE_PLOTS);
        std::vector<Posted> expected = {SetReq("PlotMgr", 3, 0, "i:1"), SetReq("SpgmMgr", 3, 0, "i:1"),
                                        GetReq("SpgmMgr", 4, 11)};
        expected.insert(expected.end(), c.frames.begin(), c.frames.end());
        EXPECT_EQ(rig.posts.Take(), expected);
        rig.SyncAll(); // the rectangles are freed by their receivers
    }
    CKLVPlotMgrWndw::PublishAnyPlotActive(false);
}

TEST(CKLVMainWndwCommands, GetPlotAreaFromAnotherThread)
{
    Rig rig({});
    ASSERT_TRUE(rig.main->SimulateMove({10, 20, 610, 520}));
    plat::Gui::ProcessPending();
    CKRect fromWorker;
    std::thread worker([&] {
        rig.main->GetPlotArea(&fromWorker);
        rig.main->GetPlotArea(nullptr);
    });
    worker.join();
    EXPECT_EQ(fromWorker, (CKRect{10, 20 + plat::FrameWindow::kNominalToolBarHeight, 610,
                                  520 - plat::FrameWindow::kNominalStatusBarHeight}));
}

// ---- workers missing ----

TEST(CKLVMainWndwCommands, CommandsForMissingWorkersDoNothing)
{
    Rig rig({"/data/rec.tiq", {"Playback", "PlotMgr"}, true});
    rig.Command(ID_PLAYBACK_JUMP_FORWARD);
    rig.Command(ID_DOUBLE_TIME_INCREMENT);
    rig.Command(ID_AUTOSCALE);
    EXPECT_TRUE(rig.posts.Take().empty());
    rig.Command(ID_ZOOM_IN);
    EXPECT_EQ(rig.main->GetZoomMode(), 1) << "Zoom In without a playback thread still sets the mode";
    rig.Command(ID_AUTOSCALE);
    EXPECT_EQ(rig.main->GetZoomMode(), 1) << "Autoscale without a playback thread changes nothing";
    rig.Command(ID_PLAYBACK_PAUSE);
    EXPECT_TRUE(rig.main->paused.load());
    // Arrange: the set to the spectrogram manager, then nothing to size.
    rig.Command(ID_PLAYBACK_ARRANGE_PLOTS);
    EXPECT_EQ(rig.posts.Take(), (std::vector<Posted>{SetReq("SpgmMgr", 3, 0, "i:1")}));
    rig.Command(ID_PLAYBACK_PLAY_FORWARD);
    EXPECT_TRUE(rig.posts.Take().empty()) << "resumes nobody";
    rig.Command(ID_PLAYBACK_PLAY_FORWARD);
    EXPECT_EQ(rig.posts.Take(), (std::vector<Posted>{SetReq("DataMgr", 1, 0, "p:statusbar")}));
    EXPECT_EQ(rig.prompter.CallCount(), 0u);
}

// ---- errors stay in the handlers ----

TEST(CKLVMainWndwCommands, HandlerErrorsAreReportedAndGoNoFurther)
{
    Rig rig({"/data/rec.tiq", {}, true});
    // The data manager has stopped serving: the status-bar hand-over fails.
    rig.data->StopThread();
    rig.Command(ID_PLAYBACK_PLAY_FORWARD);
    auto calls = rig.prompter.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].box.caption, "Processing Error");
    EXPECT_EQ(calls[0].box.text.rfind(CKThreadQueue::kNotServingText, 0), 0u) << calls[0].box.text;
    EXPECT_FALSE(rig.main->IsStatusBarGiven());
    // Nothing was started without the hand-over, and the window goes on.
    auto posts = rig.posts.Take();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0], SetReq("DataMgr", 1, 0, "p:statusbar"));
    rig.Command(ID_SEARCH_STOP);
    EXPECT_EQ(rig.posts.Take(), (std::vector<Posted>{Msg("SearchSession", MsgSessionStop)}));
}

// ---- pause from other threads ----

TEST(CKLVMainWndwCommands, PauseFromManyThreadsKeepsFlagAndMessagesInStep)
{
    Rig rig({"/data/rec.tiq", {}, true});
    constexpr int kThreads = 4, kEach = 50;
    std::vector<std::thread> threads;
    // Nothing in these calls needs the GUI thread: it may simply wait.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                rig.main->DoPlaybackPause();
                if (i % 10 == 9)
                    rig.main->DoPlaybackStop();
            }
        });
    for (auto& t : threads)
        t.join();
    rig.Fake("Playback")->Sync();
    plat::Gui::ProcessPending();
    // Replaying the messages gives the flag: each pause message says what the
    // flag became, and a stop first resumes a paused session.
    bool replayed = false;
    for (const Posted& p : rig.posts.Take()) {
        ASSERT_EQ(p.to, "Playback");
        if (p.id == MsgSessionPause) {
            EXPECT_NE(p.param1 == 1, replayed) << "a pause message that does not change the state";
            replayed = p.param1 == 1;
        } else if (p.id == MsgSessionStop) {
            EXPECT_FALSE(replayed) << "a stop while paused must resume first";
        }
    }
    EXPECT_EQ(replayed, rig.main->paused.load());
    // The pressed state reaches the toolbar through the GUI thread.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        for (const plat::ToolButton& b : rig.main->GetToolBar())
            if (b.id == ID_PLAYBACK_PAUSE)
                return b.checked == rig.main->paused.load();
        return false;
    }));
}

// ---- ready notices and the startup recall ----

std::vector<std::string> AwaitedNames()
{
    return {"ViewSpgmMgr", "DataMgr", "PlotMgr", "Playback", "SearchResult",
            "SearchSession", "SpgmMgr", "UIMgr", "Export"};
}

CKUIThread* Worker(Rig& rig, const std::string& name)
{
    if (name == "DataMgr")
        return rig.data.get();
    return rig.Fake(name);
}

TEST(CKLVMainWndwReady, StartupRecallRunsOnceAfterTheNinthNoticeInAnyOrder)
{
    SettingsFilesLock files;
    std::vector<std::vector<std::string>> orders;
    std::vector<std::string> names = AwaitedNames();
    orders.push_back(names);
    std::reverse(names.begin(), names.end());
    orders.push_back(names);
    // A few more orders, fixed so a failure can be repeated.
    std::vector<std::string> shuffled = AwaitedNames();
    for (int k = 0; k < 4; ++k) {
        std::rotate(shuffled.begin(), shuffled.begin() + 2 + k, shuffled.end());
        std::swap(shuffled[1], shuffled[7 - k]);
        orders.push_back(shuffled);
    }
    for (const auto& order : orders) {
        for (int remoteAt : {0, 4, 9}) {
            SCOPED_TRACE(testing::Message() << "order starting " << order[0] << ", remote at " << remoteAt);
            Rig rig({"", {}, true});
            for (int i = 0; i < 9; ++i) {
                if (i == remoteAt)
                    rig.main->OnThreadReady(rig.Fake("RemoteMgr"));
                EXPECT_EQ(CountBoxes(rig.prompter, kStartupMissing), 0) << "before the ninth";
                rig.main->OnThreadReady(Worker(rig, order[i]));
                // A repeated notice changes nothing.
                rig.main->OnThreadReady(Worker(rig, order[i]));
            }
            if (remoteAt == 9)
                rig.main->OnThreadReady(rig.Fake("RemoteMgr"));
            EXPECT_TRUE(rig.main->IsStartupRecallDone());
            EXPECT_EQ(CountBoxes(rig.prompter, kStartupMissing), 1);
            // The data manager and the export thread got the status bar at
            // their notices (twice: each reported twice here), the start
            // layout ran once, and nothing else was sent.
            auto posts = rig.posts.Take();
            const std::vector<Posted> handOvers = {SetReq("DataMgr", 1, 0, "p:statusbar"),
                                                   SetReq("Export", 2, 0, "p:statusbar")};
            const std::vector<Posted> layout = StartLayoutWithoutPlots();
            ASSERT_EQ(posts.size(), 2 * handOvers.size() + layout.size());
            for (const Posted& p : posts)
                EXPECT_EQ(std::count(handOvers.begin(), handOvers.end(), p) +
                              std::count(layout.begin(), layout.end(), p),
                          1)
                    << p;
            for (CKUIThread* w : {static_cast<CKUIThread*>(rig.Fake("RemoteMgr")), Worker(rig, "UIMgr")})
                rig.main->OnThreadReady(w);
            EXPECT_EQ(CountBoxes(rig.prompter, kStartupMissing), 1) << "once per process";
        }
    }
}

TEST(CKLVMainWndwReady, WithAStartupFileTheRecallIsBroadcast)
{
    SettingsFilesLock files;
    std::ofstream(SettingsFilesLock::StartupFile()) << "RemoteManager:TCP port number = 5025\n";
    Rig rig({});
    for (const std::string& name : AwaitedNames())
        rig.main->OnThreadReady(Worker(rig, name));
    auto expected = Concat({{SetReq("DataMgr", 1, 0, "p:statusbar"), SetReq("Export", 2, 0, "p:statusbar")},
                            StartLayoutWithoutPlots(),
                            {SettingsMsg("UIMgr", MsgRecallSettings, SettingsFilesLock::StartupFile(),
                                         CKSettingsMessage::kRecallAtStartup)}});
    EXPECT_EQ(rig.posts.Take(), expected) << "marked as the recall at start-up";
    EXPECT_EQ(rig.prompter.CallCount(), 0u);
}

// The recording named on the command line is opened after the startup
// recall. Without a startup file there is nothing to recall: the main window
// asks the data manager at once, beside the box; with one, the UI manager
// asks behind the recall it passes on (not the main window); without a UI
// manager that serves, the main window asks right after the recall it sent
// itself. Either way the data manager then opens it (here it is not there:
// one box says so).
TEST(CKLVMainWndwReady, TheCommandLinesRecordingIsOpenedAfterTheStartupRecall)
{
    const std::string named = "/data/named on the command line.tiq";
    const std::string startup = SettingsFilesLock::StartupFile();
    struct Case {
        const char* what;
        bool startupFile;
        bool withUI;
        std::vector<Posted> sent;
        std::vector<std::string> boxes;
    };
    const std::string refused =
        "CKLVDataMgr: Input file cannot be loaded.\nError opening input file.\n" + named + ": No such file or directory";
    // The UI manager refuses the recall, and it goes to every thread at once.
    std::vector<Posted> broadcast = {
        SettingsMsg("UIMgr", MsgRecallSettings, startup, CKSettingsMessage::kRecallAtStartup)};
    for (const char* to :
         {"Playback", "DataMgr", "RemoteMgr", "SearchSession", "Export", "SpgmMgr", "PlotMgr", "ViewSpgmMgr"})
        broadcast.push_back(SettingsMsg(to, MsgRecallSettings, startup, CKSettingsMessage::kRecallAtStartup));
    const Case cases[] = {
        {"no startup file", false, true, {Msg("DataMgr", MsgOpenStartupInput)},
         {std::string("CKLVMainWndw: ") + kStartupMissing, refused}},
        {"a startup file", true, true,
         {SettingsMsg("UIMgr", MsgRecallSettings, startup, CKSettingsMessage::kRecallAtStartup)}, {}},
        {"a startup file, no UI manager", true, false,
         Concat({broadcast, {Msg("DataMgr", MsgOpenStartupInput)}}), {refused}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsFilesLock files;
        if (c.startupFile)
            std::ofstream(startup) << "RemoteManager:TCP port number = 5025\n";
        Rig rig({"", {}, true}, named);
        if (!c.withUI)
            rig.Fake("UIMgr")->StopThread();
        for (const std::string& name : AwaitedNames())
            rig.main->OnThreadReady(Worker(rig, name));
        rig.data->WaitUntilServed();
        std::vector<Posted> sent;
        for (const Posted& p : rig.posts.Take())
            if (p.id == MsgRecallSettings || p.id == MsgOpenStartupInput)
                sent.push_back(p);
        EXPECT_EQ(sent, c.sent);
        // The two boxes without a startup file come from two threads.
        std::vector<std::string> boxes;
        for (const auto& call : rig.prompter.Calls())
            boxes.push_back(call.box.caption + ": " + call.box.text);
        std::sort(boxes.begin(), boxes.end());
        std::vector<std::string> expected = c.boxes;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(boxes, expected);
        EXPECT_EQ(rig.data->GetDataMgr()->HasStartupInput(), c.startupFile && c.withUI)
            << "the fake UI manager passes nothing on";
    }
}

TEST(CKLVMainWndwReady, TheRecallCountsAsDoneOnlyOnceItHasRun)
{
    // The start layout asks the spectrogram manager whether a plot exists,
    // and the GUI thread serves requests while it waits for the answer. What
    // such a request sees must not claim a startup recall whose box has not
    // come yet: a remote client let in at that moment would send the box to
    // the error log.
    SettingsFilesLock files;
    Rig rig({});
    std::vector<std::string> names = AwaitedNames();
    names.erase(std::find(names.begin(), names.end(), "UIMgr"));
    for (const std::string& name : names)
        rig.main->OnThreadReady(Worker(rig, name));
    plat::Gui::ProcessPending();
    ASSERT_FALSE(rig.main->IsStartupRecallDone());

    // The spectrogram manager answers only once the request has been served,
    // so the layout's wait is sure to be the time it is served in.
    plat::Event served;
    rig.Fake("SpgmMgr")->getGate = &served;
    std::optional<std::pair<bool, int>> seen;
    ASSERT_TRUE(plat::Gui::Post([&] {
        seen.emplace(rig.main->IsStartupRecallDone(), CountBoxes(rig.prompter, kStartupMissing));
        served.Set();
    }));
    rig.main->OnThreadReady(Worker(rig, "UIMgr"));
    rig.Fake("SpgmMgr")->getGate = nullptr;
    ASSERT_TRUE(seen.has_value()) << "served while the layout waited";
    EXPECT_EQ(seen->second, 0) << "the box comes with the recall";
    EXPECT_FALSE(seen->first) << "not done before its box";
    EXPECT_TRUE(rig.main->IsStartupRecallDone());
    EXPECT_EQ(CountBoxes(rig.prompter, kStartupMissing), 1);
}

TEST(CKLVMainWndwReady, AFailedExportHandOverIsReportedAndTheRecallStillRuns)
{
    SettingsFilesLock files;
    Rig rig({});
    rig.Fake("Export")->StopThread();
    for (const std::string& name : AwaitedNames())
        rig.main->OnThreadReady(Worker(rig, name));
    EXPECT_EQ(CountBoxes(rig.prompter, kStartupMissing), 1);
    auto calls = rig.prompter.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].box.caption, "Processing Error");
}

// ---- the frames follow the plot area ----

// Publishes where the two frames stand, as their managers do, for one test;
// withdrawn at its end.
struct PublishedFrames {
    PublishedFrames(std::optional<CKFramePlacement> frame2D, std::optional<CKFramePlacement> frame3D)
    {
        CKLVFrameMgrWndw::PublishFrame(Plot2DFrame, frame2D);
        CKLVFrameMgrWndw::PublishFrame(Plot3DFrame, frame3D);
    }
    ~PublishedFrames()
    {
        CKLVFrameMgrWndw::PublishFrame(Plot2DFrame, std::nullopt);
        CKLVFrameMgrWndw::PublishFrame(Plot3DFrame, std::nullopt);
    }
};

// Every worker's notice: the start layout and the startup recall (without a
// file: its box) have run; what they sent is taken.
void StartUp(Rig& rig)
{
    for (const std::string& name : AwaitedNames())
        rig.main->OnThreadReady(Worker(rig, name));
    plat::Gui::ProcessPending();
    rig.posts.Take();
}

// The main window at (0, 0) - (1000, 800): the plot area lies between the
// bars, (0, 28) - (1000, 778). Moved to (200, 100) - (1100, 700) it is
// (200, 128) - (1100, 678): 900 wide, the 2-D frame's third 300 wide.
constexpr plat::Rect kMainBefore{0, 0, 1000, 800};
constexpr plat::Rect kMainAfter{200, 100, 1100, 700};

TEST(CKLVMainWndwFrames, TheFramesInThePlotAreaFollowItAsArrangePlotsPlacesThem)
{
    ASSERT_EQ(plat::FrameWindow::kNominalToolBarHeight, 28);
    ASSERT_EQ(plat::FrameWindow::kNominalStatusBarHeight, 22);
    // Where Arrange Plots put them in the plot area before.
    const CKFramePlacement left{true, {1, 29, 332, 777}};
    const CKFramePlacement right{true, {334, 29, 999, 777}};
    const CKFramePlacement hidden{false, {334, 29, 999, 777}};
    // On another screen, beside the main window.
    const CKFramePlacement away{true, {1300, 0, 1900, 600}};
    struct Case {
        const char* what;
        std::optional<CKFramePlacement> frame2D, frame3D;
        plat::Rect movedTo;
        std::vector<Posted> expected;
    };
    const Case cases[] = {
        {"both shown",
         left,
         right,
         kMainAfter,
         {PositionMsg("PlotMgr", 201, 129, 499, 677), PositionMsg("SpgmMgr", 501, 129, 1099, 677)}},
        {"the 3-D frame closed", left, hidden, kMainAfter, {PositionMsg("PlotMgr", 201, 129, 1099, 677)}},
        {"the 2-D frame closed", CKFramePlacement{false, left.rect}, right, kMainAfter,
         {PositionMsg("SpgmMgr", 201, 129, 1099, 677)}},
        {"the 3-D frame on another screen", left, away, kMainAfter, {PositionMsg("PlotMgr", 201, 129, 1099, 677)}},
        {"both closed", CKFramePlacement{false, left.rect}, hidden, kMainAfter, {}},
        // Maximised or minimised by the user: left to the window system, its
        // share kept for when it is restored.
        {"the 2-D frame maximised", CKFramePlacement{true, {0, 0, 1280, 1024}, true}, right, kMainAfter,
         {PositionMsg("SpgmMgr", 501, 129, 1099, 677)}},
        {"the 3-D frame minimised", left, CKFramePlacement{true, right.rect, true}, kMainAfter,
         {PositionMsg("PlotMgr", 201, 129, 499, 677)}},
        {"the 3-D frame on another screen, minimised", left, CKFramePlacement{true, away.rect, true}, kMainAfter,
         {PositionMsg("PlotMgr", 201, 129, 1099, 677)}},
        {"no frames yet", std::nullopt, std::nullopt, kMainAfter, {}},
        {"the window moved nowhere", left, right, kMainBefore, {}},
        // Larger: maximised on the 1280 x 1024 screen, 426 for the third.
        {"maximised",
         left,
         right,
         {0, 0, 1280, 1024},
         {PositionMsg("PlotMgr", 1, 29, 425, 1001), PositionMsg("SpgmMgr", 427, 29, 1279, 1001)}},
    };
    SettingsFilesLock files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig({});
        ASSERT_TRUE(rig.main->SimulateMove(kMainBefore));
        plat::Gui::ProcessPending();
        StartUp(rig);
        PublishedFrames published(c.frame2D, c.frame3D);
        // As the window system reports the user's resize or move; the
        // layout follows in the GUI thread's next round.
        ASSERT_TRUE(rig.main->SimulateMove(c.movedTo));
        plat::Gui::ProcessPending();
        plat::Gui::ProcessPending();
        EXPECT_EQ(rig.posts.Take(), c.expected);
        rig.SyncAll(); // the rectangles are freed by their receivers
    }
}

TEST(CKLVMainWndwFrames, BeforeTheStartLayoutTheFramesStayWhereTheyAre)
{
    Rig rig({});
    PublishedFrames published(CKFramePlacement{true, {10, 100, 510, 750}},
                              CKFramePlacement{true, {520, 100, 1250, 750}});
    ASSERT_TRUE(rig.main->SimulateMove(kMainBefore));
    plat::Gui::ProcessPending();
    ASSERT_TRUE(rig.main->SimulateMove(kMainAfter));
    plat::Gui::ProcessPending();
    plat::Gui::ProcessPending();
    EXPECT_TRUE(rig.posts.Take().empty());
}

TEST(CKLVMainWndwFrames, ManyReportsInOneRoundLayTheFramesOutOnceInTheLastArea)
{
    SettingsFilesLock files;
    Rig rig({});
    ASSERT_TRUE(rig.main->SimulateMove(kMainBefore));
    plat::Gui::ProcessPending();
    StartUp(rig);
    PublishedFrames published(CKFramePlacement{true, {1, 29, 332, 777}},
                              CKFramePlacement{true, {334, 29, 999, 777}});
    // A drag reports many places before the GUI thread gets round.
    ASSERT_TRUE(rig.main->SimulateMove({50, 20, 1050, 820}));
    ASSERT_TRUE(rig.main->SimulateMove({100, 50, 1000, 650}));
    ASSERT_TRUE(rig.main->SimulateMove(kMainAfter));
    plat::Gui::ProcessPending();
    plat::Gui::ProcessPending();
    EXPECT_EQ(rig.posts.Take(), (std::vector<Posted>{PositionMsg("PlotMgr", 201, 129, 499, 677),
                                                     PositionMsg("SpgmMgr", 501, 129, 1099, 677)}));
    rig.SyncAll();
}

TEST(CKLVMainWndwFrames, AManagerAfterAPresetHasEveryShownFrameLaidOutWhereverItStood)
{
    SettingsFilesLock files;
    Rig rig({});
    ASSERT_TRUE(rig.main->SimulateMove(kMainAfter));
    plat::Gui::ProcessPending();
    StartUp(rig);
    // The factory rectangles: one wider than the plot area reaches, one
    // beyond it.
    PublishedFrames published(CKFramePlacement{true, {10, 100, 510, 750}},
                              CKFramePlacement{true, {1520, 100, 2250, 750}});
    // From a manager's thread; the layout waits for the GUI thread's round.
    std::thread manager([] { EXPECT_TRUE(CKMainWndwLink::LayOutFrames()); });
    manager.join();
    EXPECT_TRUE(rig.posts.Take().empty());
    plat::Gui::ProcessPending();
    EXPECT_EQ(rig.posts.Take(), (std::vector<Posted>{PositionMsg("PlotMgr", 201, 129, 499, 677),
                                                     PositionMsg("SpgmMgr", 501, 129, 1099, 677)}));
    rig.SyncAll();
    // A hidden frame stays where it is.
    CKLVFrameMgrWndw::PublishFrame(Plot3DFrame, CKFramePlacement{false, {1520, 100, 2250, 750}});
    ASSERT_TRUE(CKMainWndwLink::LayOutFrames());
    plat::Gui::ProcessPending();
    EXPECT_EQ(rig.posts.Take(), (std::vector<Posted>{PositionMsg("PlotMgr", 201, 129, 1099, 677)}));
    rig.SyncAll();
}

// ---- frame, menu and toolbar ----

TEST(CKLVMainWndwFrame, TitleMenuToolbarAndStatusBar)
{
    Rig rig({});
    EXPECT_EQ(rig.main->GetWindowText(), "Lumivra");
    const plat::WindowSnapshot* shown = rig.backend.Shown(rig.main->Handle());
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->visible);
    ASSERT_TRUE(shown->icon);
    ASSERT_TRUE(shown->picture);
    EXPECT_EQ(shown->picture->PixelAt(5, 5), plat::MakeRgb(255, 255, 255)) << "a white client area";

    // Menus: titles and every item's text and id, in order.
    std::vector<std::string> lines;
    for (const plat::MenuItem& menu : rig.main->GetMenuBar()) {
        lines.push_back(menu.text);
        for (const plat::MenuItem& item : menu.submenu)
            lines.push_back(item.separator ? "  -" : "  " + item.text + " " + std::to_string(item.id));
    }
    const std::vector<std::string> expected = {
        "File", "  Input File... 32800", "  Markers... 32846", "  Export IQ Data... 32823", "  -",
        "  Read Search Results File... 32821", "  -", "  Save Settings... 32801", "  Save Startup Settings 32802",
        "  -", "  Recall Settings... 32803", "  Recall Startup Settings 32805", "  Preset 32804", "  -",
        "  Remote Connection... 32806", "  -", "  Exit 32807",
        "Playback", "  Control... 32808", "  -", "  Save Playback Files... 32809", "  -",
        "  Active Plots... 32810", "  Arrange Plots 32811", "  Show Plots 32812",
        "Search", "  Carrier Search... 32813", "  Standard Search... 32814", "  Waveform Search... 32815",
        "  Pulse Search... 32849", "  -", "  Carrier Search Pruning... 32844", "  Pulse Search Pruning... 32845",
        "  -", "  Show Results 32816", "  Show Pulse Results 32850",
        "View", "  Show Spectrogram 32817",
        "Help", "  Help 32820", "  -", "  About Lumivra... 32818"};
    EXPECT_EQ(lines, expected);
    for (const plat::MenuItem& menu : rig.main->GetMenuBar())
        for (const plat::MenuItem& item : menu.submenu) {
            EXPECT_TRUE(item.enabled);
            EXPECT_FALSE(item.checked);
        }

    // The toolbar's 24 slots, with the tool tips of the string table.
    struct Slot {
        int id;
        const char* tip;
    };
    const Slot slots[24] = {{32855, "Start Time Overview"},
                            {0, nullptr},
                            {0, nullptr},
                            {0, nullptr},
                            {0, nullptr},
                            {32824, "Playback Play Forward"},
                            {32825, "Playback Play Reverse"},
                            {32826, "Playback Stop"},
                            {32827, "Playback Pause"},
                            {32839, "Playback Jump Forward"},
                            {32840, "Playback Jump Reverse"},
                            {32856, "Replay"},
                            {32829, "Double the Time Increment"},
                            {32830, "Halve the Time Increment"},
                            {0, nullptr},
                            {32851, "Zoom In"},
                            {32852, "Zoom Out"},
                            {32853, "Unzoom"},
                            {32854, "Autoscale"},
                            {0, nullptr},
                            {32828, "Arrange Playback Plots"},
                            {0, nullptr},
                            {32832, "Search Start"},
                            {32833, "Search Stop"}};
    const auto& tools = rig.main->GetToolBar();
    ASSERT_EQ(tools.size(), 24u);
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tools[i].separator, slots[i].id == 0);
        if (slots[i].id == 0)
            continue;
        EXPECT_EQ(tools[i].id, slots[i].id);
        EXPECT_EQ(tools[i].toolTip, slots[i].tip);
        EXPECT_TRUE(tools[i].enabled);
        ASSERT_TRUE(tools[i].image);
        EXPECT_EQ(tools[i].image->Width(), 16);
        EXPECT_EQ(tools[i].image->Height(), 15);
    }
    EXPECT_EQ(CKLVMainWndw::ToolTipText(0), std::nullopt);
    EXPECT_EQ(CKLVMainWndw::ToolTipText(ID_TOOLBAR_PLACEHOLDER), std::nullopt);
    EXPECT_EQ(CKLVMainWndw::ToolTipText(ID_APP_EXIT), std::nullopt);

    // Seven panes with three progress bars.
    ASSERT_TRUE(rig.main->GetStatusPanes());
    EXPECT_EQ(rig.main->GetStatusPanes()->PaneCount(), 7);
    int bars = 0;
    for (int pane = 0; pane < 7; ++pane)
        bars += rig.main->GetStatusPanes()->HasProgress(pane) ? 1 : 0;
    EXPECT_EQ(bars, 3);
    EXPECT_EQ(rig.main->GetStatusBar()->GetPanes(), rig.main->GetStatusPanes());
}

TEST(CKLVMainWndwFrame, EveryButtonHasItsOwnPictureDrawnInCode)
{
    // Headless there is no style: every picture is drawn here, and no two
    // buttons look alike.
    std::vector<plat::Picture> pictures;
    for (int id : res::MainToolBarSlots()) {
        if (id == ID_TOOLBAR_PLACEHOLDER)
            continue;
        SCOPED_TRACE(id);
        plat::Picture p = res::DrawToolBarImage(id);
        ASSERT_EQ(p.Width(), 16);
        ASSERT_EQ(p.Height(), 15);
        int inked = 0;
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 16; ++x)
                inked += p.PixelAt(x, y) != p.PixelAt(0, 0) ? 1 : 0;
        EXPECT_GT(inked, 8) << "a picture, not a blank";
        for (const plat::Picture& other : pictures) {
            bool same = true;
            for (int y = 0; y < 15 && same; ++y)
                for (int x = 0; x < 16 && same; ++x)
                    same = other.PixelAt(x, y) == p.PixelAt(x, y);
            EXPECT_FALSE(same);
        }
        pictures.push_back(p);
    }
    EXPECT_TRUE(res::DrawToolBarImage(ID_APP_EXIT).IsNull()) << "no button, no picture";
}

TEST(CKLVMainWndwFrame, ClosingTheWindowShutsDownLikeExit)
{
    Rig rig({});
    ASSERT_TRUE(rig.main->SimulateClose());
    plat::Gui::ProcessPending();
    EXPECT_EQ(ByReceiver(rig.posts.Take()), EveryWorkersQuit());
    EXPECT_FALSE(rig.main->IsCreated());
    ExpectEveryWorkerEnded();
    // A second shut-down changes nothing.
    CKLVApp::ShutDown();
    EXPECT_TRUE(rig.posts.Take().empty());
    std::vector<int> pauses(9, 100);
    pauses.push_back(500);
    EXPECT_EQ(rig.sleeps->Pauses(), pauses);
}

} // namespace
