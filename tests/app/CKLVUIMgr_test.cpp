#include "AppHarness.h"

#include "app/CKLVUIMgr.h"
#include "app/CKLVUIMgrThread.h"
#include "common/TempFolder.h"
#include "framework/CKAppState.h"
#include "framework/CKSettingsMessage.h"
#include "platform/Event.h"
#include "platform/ImageFile.h"
#include "platform/Picture.h"
#include "playback/CKLVPlotMgrThread.h"
#include "playback/CKLVPlotMgrWndw.h"
#include "plots/CKPlotType.h"
#include "recording/CKKIQFile.h"
#include "recording/CKLVInputDlg.h"
#include "recording/CKLVMarkerDlg.h"
#include "search/CKLVSearchFileDlg.h"
#include "search/CKLVSearchSessionThread.h"
#include "remote/CKLVRemoteDlg.h"
#include "resources/LVResourceIds.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <utility>

namespace {

using namespace apptest;

// The UI manager's broadcast order; a recall goes to the data manager first.
std::vector<Posted> UIBroadcast(int32_t id, const std::string& file)
{
    std::vector<Posted> out;
    if (id == MsgRecallSettings)
        out.push_back(SettingsMsg("DataMgr", id, file));
    for (const char* to : {"Playback", "DataMgr", "RemoteMgr", "SearchSession", "SpgmMgr", "PlotMgr",
                           "ViewSpgmMgr", "Export"})
        if (id != MsgRecallSettings || std::string(to) != "DataMgr")
            out.push_back(SettingsMsg(to, id, file));
    return out;
}

// Every request and message put to the UI manager and the others so far has
// been served, the GUI's too.
void ServeAll(CKLVUIMgrThread& ui, Rig& rig)
{
    ui.SetParam(0, 1, 0);
    rig.SyncAll();
    plat::Gui::ProcessPending();
}

// The recalls, presets and new-input messages the UI manager has sent the
// other threads since the last call.
std::vector<Posted> RecallsSent(Rig& rig)
{
    std::vector<Posted> out;
    for (const Posted& p : rig.posts.Take())
        if (p.to != "UIMgr" && (p.id == MsgRecallSettings || p.id == MsgPreset || p.id == MsgResetForNewFile))
            out.push_back(p);
    return out;
}

// The boxes shown from the `from`th call of the prompter on, as
// "caption: text".
std::vector<std::string> BoxesSince(Rig& rig, std::size_t from)
{
    std::vector<std::string> out;
    const auto calls = rig.prompter.Calls();
    for (std::size_t i = from; i < calls.size(); ++i)
        if (calls[i].kind == plat::ScriptedPrompter::Call::Box)
            out.push_back(calls[i].box.caption + ": " + calls[i].box.text);
    return out;
}

// The real UI manager thread among fake workers.
class CKLVUIMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig = std::make_unique<Rig>(Rig::Options{"/data/rec.tiq", {"UIMgr"}, true});
        ui = std::make_unique<CKLVUIMgrThread>();
        gUIMgrThread = ui.get();
        ASSERT_TRUE(ui->StartThread());
    }
    void TearDown() override
    {
        ui->StopThread();
        gUIMgrThread = nullptr;
        ui.reset();
        rig.reset();
    }

    // Puts a message and waits until the UI manager has served it (and what
    // it sent on has been served too).
    void Serve(int32_t id, intptr_t p1 = 0, intptr_t p2 = 0)
    {
        ASSERT_TRUE(ui->PutMessage(id, p1, p2));
        SyncUI();
    }
    void SyncUI()
    {
        // A set request travels behind what was put before; the UI manager
        // completes it without a value.
        ui->SetParam(0, 1, 0);
        rig->SyncAll();
    }
    std::vector<Posted> Sent()
    {
        std::vector<Posted> out;
        for (const Posted& p : rig->posts.Take())
            if (p.to != "UIMgr")
                out.push_back(p);
        return out;
    }
    std::vector<std::string> BoxTexts()
    {
        std::vector<std::string> out;
        for (const auto& c : rig->prompter.Calls())
            if (c.kind == plat::ScriptedPrompter::Call::Box)
                out.push_back(c.box.text);
        return out;
    }

    std::unique_ptr<Rig> rig;
    std::unique_ptr<CKLVUIMgrThread> ui;
    lvtest::TempFolder dir;
};

std::string Report(const std::string& message)
{
    return message + "\n\nWould you like to write the error details to a file?";
}

TEST_F(CKLVUIMgrTest, UnknownTypesAreReportedAndTheThreadGoesOn)
{
    for (int type : {0, 3, 18})
        Serve(MsgShowDialog, type, 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>(3, Report("Unknown dialog type.")));
    EXPECT_TRUE(Sent().empty());

    // Every dialog type of the menus has its dialog, created hidden.
    CKLVUIMgr* mgr = ui->GetUIMgr();
    for (DialogType type : {DialogType::ActivePlots, DialogType::PlaybackControl, DialogType::SavePlaybackFiles}) {
        plat::Window* dlg = mgr->DialogFor(static_cast<int>(type));
        ASSERT_TRUE(dlg) << static_cast<int>(type);
        EXPECT_TRUE(dlg->IsCreated());
        EXPECT_FALSE(dlg->IsWindowVisible());
    }
}

TEST_F(CKLVUIMgrTest, EverySearchMenuDialogIsShownFilledFromTheSearchSession)
{
    // The real session in the place of the fake one: each dialog reads its
    // values from it when shown.
    CKLVSearchSessionThread session;
    ASSERT_TRUE(session.StartThread());
    CKUIThread* fake = gSearchSessionThread;
    gSearchSessionThread = &session;
    SyncUI();
    CKLVUIMgr* mgr = ui->GetUIMgr();
    for (DialogType type : {DialogType::CarrierSearch, DialogType::StandardSearch, DialogType::WaveformSearch,
                            DialogType::PulseSearch, DialogType::CarrierSearchPruning,
                            DialogType::PulseSearchPruning}) {
        SCOPED_TRACE(static_cast<int>(type));
        plat::Window* dlg = mgr->DialogFor(static_cast<int>(type));
        ASSERT_TRUE(dlg);
        EXPECT_FALSE(dlg->IsWindowVisible());
        Serve(MsgShowDialog, static_cast<int>(type), 0);
        EXPECT_TRUE(dlg->IsWindowVisible());
    }
    EXPECT_TRUE(BoxTexts().empty());
    gSearchSessionThread = fake;
    session.StopThread();
}

TEST_F(CKLVUIMgrTest, TheRemoteConnectionDialogIsCreatedHiddenAndShownOnRequest)
{
    SyncUI();
    ASSERT_NE(ui->GetUIMgr(), nullptr);
    CKLVRemoteDlg* dlg = ui->GetUIMgr()->remoteDlg;
    ASSERT_NE(dlg, nullptr);
    bool visible = true;
    ui->Thread().Call([&] { visible = dlg->IsWindowVisible(); });
    EXPECT_FALSE(visible);
    Serve(MsgShowDialog, static_cast<int>(DialogType::RemoteConnection), 0);
    ui->Thread().Call([&] {
        visible = dlg->IsWindowVisible();
        EXPECT_EQ(dlg->GetWindowText(), "Remote Connection");
    });
    EXPECT_TRUE(visible);
    // Shown, it asks the remote manager (here a stand-in that answers
    // without a value) for its settings.
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0].substr(0, BoxTexts()[0].find('\n')),
              "Returned data type was not boolean, which was expected.");
}

TEST_F(CKLVUIMgrTest, TheInputAndMarkersDialogsAreShownAndTheMarkersRefreshedWhileVisible)
{
    SyncUI(); // the dialogs are made when the thread starts
    CKLVUIMgr* mgr = ui->GetUIMgr();
    ASSERT_TRUE(mgr && mgr->inputDlg && mgr->markerDlg && mgr->searchFileDlg);
    // File > Read Search Results File... shows its dialog.
    EXPECT_FALSE(mgr->searchFileDlg->IsWindowVisible());
    Serve(MsgShowDialog, static_cast<int>(DialogType::ReadSearchResults), 0);
    EXPECT_TRUE(mgr->searchFileDlg->IsWindowVisible());
    EXPECT_FALSE(mgr->inputDlg->IsWindowVisible());
    Serve(MsgShowDialog, static_cast<int>(DialogType::InputFile), 0);
    EXPECT_TRUE(mgr->inputDlg->IsWindowVisible());
    // The dialog shows the data manager's input; its header cannot be read
    // (there is no such file), which is reported, naming it.
    EXPECT_EQ(mgr->inputDlg->fileName, "/data/rec.tiq");
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{Report("Error opening input file.\n/data/rec.tiq: No such file or directory")});

    // Hidden, the Markers dialog is not refreshed; shown, it is.
    auto markerRequests = [&] {
        int n = 0;
        for (const Posted& p : rig->posts.Take())
            n += p.to == "DataMgr" && p.id == MsgGetParam && p.param1 == 8 ? 1 : 0;
        return n;
    };
    markerRequests();
    Serve(MsgRefreshDialog, 17);
    EXPECT_EQ(markerRequests(), 0);
    Serve(MsgShowDialog, static_cast<int>(DialogType::Markers), 0);
    EXPECT_TRUE(mgr->markerDlg->IsWindowVisible());
    EXPECT_EQ(markerRequests(), 1);
    Serve(MsgRefreshDialog, 17);
    EXPECT_EQ(markerRequests(), 1);
    ui->Thread().Call([&] { EXPECT_EQ(mgr->markerDlg->GetItemText(1522), "0"); });
}

TEST_F(CKLVUIMgrTest, OnlyThePlaybackPagesMarkersExportAndSearchTimesAreRefreshed)
{
    // Hidden (here: not built) dialogs are not refreshed, and that is no error.
    for (int type : {5, 7, 8, 9, 10, 16, 17})
        Serve(MsgRefreshDialog, type);
    EXPECT_TRUE(BoxTexts().empty());
    for (int type : {0, 2, 13, 18})
        Serve(MsgRefreshDialog, type);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>(4, Report("Dialog does not handle the Refresh message.")));
}

TEST_F(CKLVUIMgrTest, RequestsCompleteWithoutAValue)
{
    EXPECT_NO_THROW(ui->SetParam(7, 3, 0));
    // Accepted and dropped: no box, no message to any worker.
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_TRUE(Sent().empty());
    try {
        bool value = false;
        ui->GetParam(value, 3, 0);
        ADD_FAILURE() << "a get has no value to return";
    } catch (CKError* e) {
        EXPECT_STREQ(e->GetMessage(), "Returned data type was not boolean, which was expected.");
        delete e;
    }
}

TEST_F(CKLVUIMgrTest, SaveSettingsAppendsTheExtensionAndBroadcastsTheFile)
{
    struct Case {
        std::string chosen, written;
    };
    const Case cases[] = {
        {dir.File("foo"), dir.File("foo.config")},
        {dir.File("bar.config"), dir.File("bar.config")},
        {dir.File("upper.CONFIG"), dir.File("upper.CONFIG.config")},
        {dir.File("notes.txt"), dir.File("notes.txt.config")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        rig->prompter.PushPath(c.chosen);
        Serve(MsgShowDialog, static_cast<int>(DialogType::SaveSettings), 0);
        EXPECT_EQ(Sent(), UIBroadcast(MsgSaveSettings, c.written));
        // Emptied first: only the data manager (the one real worker) wrote.
        EXPECT_EQ(lvtest::ReadWholeFile(c.written), DataMgrSettings("/data/rec.tiq"));
        EXPECT_EQ(CKAppState::GetFileName(), c.written);
        EXPECT_FALSE(c.chosen != c.written && std::ifstream(c.chosen).good()) << "nothing under the bare name";
    }
    const auto calls = rig->prompter.Calls();
    ASSERT_FALSE(calls.empty());
    const auto& request = calls[0].file;
    EXPECT_EQ(calls[0].kind, plat::ScriptedPrompter::Call::SaveFile);
    EXPECT_EQ(request.defaultName, "Lumivra Settings.config");
    EXPECT_EQ(request.filter, "Settings Files (*.config)|*.config|All Files (*.*)|*.*||");
    EXPECT_EQ(request.filterIndex, 1);
    EXPECT_TRUE(request.pathMustExist);
    EXPECT_FALSE(request.overwritePrompt) << "the prompt comes after the extension is added";
}

TEST_F(CKLVUIMgrTest, TheOverwritePromptNamesTheFinalFile)
{
    const std::string final = dir.File("foo.config");
    lvtest::WriteWholeFile(final, "Playback:RBW = 1000\n");

    // No: the dialog comes back with the final name; cancelling it keeps the file.
    rig->prompter.PushPath(dir.File("foo"));
    rig->prompter.PushAnswer(plat::Answer::No);
    Serve(MsgShowDialog, static_cast<int>(DialogType::SaveSettings), 0);
    auto calls = rig->prompter.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].box.text, final + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(calls[1].box.buttons, plat::Buttons::YesNo);
    EXPECT_EQ(calls[2].kind, plat::ScriptedPrompter::Call::SaveFile);
    EXPECT_EQ(calls[2].file.defaultName, final);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(lvtest::ReadWholeFile(final), "Playback:RBW = 1000\n");

    // Yes: the file is emptied and the broadcast goes out.
    rig->prompter.PushPath(dir.File("foo"));
    rig->prompter.PushAnswer(plat::Answer::Yes);
    Serve(MsgShowDialog, static_cast<int>(DialogType::SaveSettings), 0);
    EXPECT_EQ(Sent(), UIBroadcast(MsgSaveSettings, final));
    EXPECT_EQ(lvtest::ReadWholeFile(final), DataMgrSettings("/data/rec.tiq"));
}

TEST_F(CKLVUIMgrTest, RecallSettingsBroadcastsTheChosenFile)
{
    const std::string file = dir.File("chosen.config");
    lvtest::WriteWholeFile(file, "Playback:RBW = 1000\n");
    rig->prompter.PushPath(file);
    Serve(MsgShowDialog, static_cast<int>(DialogType::RecallSettings), 0);
    EXPECT_EQ(Sent(), UIBroadcast(MsgRecallSettings, file));
    EXPECT_EQ(CKAppState::GetFileName(), file);
    const auto calls = rig->prompter.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, plat::ScriptedPrompter::Call::OpenFile);
    EXPECT_TRUE(calls[0].file.fileMustExist);
    EXPECT_EQ(calls[0].file.defaultName, "Lumivra Settings.config");

    // Cancelled dialogs change nothing.
    Serve(MsgShowDialog, static_cast<int>(DialogType::RecallSettings), 0);
    Serve(MsgShowDialog, static_cast<int>(DialogType::SaveSettings), 0);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(CKAppState::GetFileName(), file);
}

TEST_F(CKLVUIMgrTest, SaveAndRecallMessagesOnlyBroadcast)
{
    // As the remote commands send them: the sender has set the store's file.
    const std::string current = dir.File("remote.config");
    lvtest::WriteWholeFile(current, "kept\n");
    CKAppState::SetFileName(current.c_str());
    Serve(MsgSaveSettings);
    EXPECT_EQ(Sent(), UIBroadcast(MsgSaveSettings, current));
    EXPECT_EQ(lvtest::ReadWholeFile(current), DataMgrSettings("/data/rec.tiq"))
        << "replaced whole by the lines the threads wrote";
    // A message that carries its file broadcasts that one.
    lvtest::WriteWholeFile(dir.File("other.config"), "Playback:RBW = 1000\n");
    ASSERT_TRUE(CKSettingsMessage::Post(ui.get(), MsgRecallSettings, dir.File("other.config")));
    SyncUI();
    EXPECT_EQ(Sent(), UIBroadcast(MsgRecallSettings, dir.File("other.config")));
    EXPECT_TRUE(rig->prompter.Calls().empty());
}

TEST_F(CKLVUIMgrTest, ARecallOrPresetThatSetsTheInputReachesEachThreadAfterTheResetForThatInput)
{
    // The reset for a new input puts the view spectrogram's start time and
    // markers back and makes playback take the new file's information: served
    // after a thread's recall it would take back what that thread recalled.
    // Every way a recall or a preset starts ends in the same order.
    SettingsFilesLock files;
    const std::string input = dir.File("recalled.tiq");
    lvtest::WriteWholeFile(input, std::string(64, '\0'));
    const std::string settings =
        "DataManager:Use separate IQ files = 0\nDataManager:Input file = \"" + input + "\"\n";
    const std::string chosen = dir.File("input.config");
    for (const std::string& f : {chosen, SettingsFilesLock::StartupFile(), SettingsFilesLock::FactoryFile()})
        lvtest::WriteWholeFile(f, settings);

    struct Case {
        const char* name;
        int32_t id;
        std::string file;
        intptr_t param2;
        std::function<void()> start;
    };
    const Case cases[] = {
        // File > Recall Settings... and a remote System:Recall put the recall
        // into the UI manager's queue.
        {"Recall Settings...", MsgRecallSettings, chosen, 0,
         [&] {
             CKAppState::SetFileName(chosen.c_str());
             Serve(MsgRecallSettings);
         }},
        {"Recall Startup Settings", MsgRecallSettings, SettingsFilesLock::StartupFile(), 0,
         [&] { rig->Command(res::ID_FILE_RECALL_STARTUP_SETTINGS); }},
        // The main window's own recall once every worker has started.
        {"the recall at start-up", MsgRecallSettings, SettingsFilesLock::StartupFile(),
         CKSettingsMessage::kRecallAtStartup,
         [&] {
             ASSERT_TRUE(CKSettingsMessage::Post(ui.get(), MsgRecallSettings, SettingsFilesLock::StartupFile(),
                                                 CKSettingsMessage::kRecallAtStartup));
         }},
        {"Preset", MsgPreset, SettingsFilesLock::FactoryFile(), 0, [&] { rig->Command(res::ID_FILE_PRESET); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sent();
        c.start();
        SyncUI();
        std::vector<Posted> order;
        for (const Posted& p : Sent())
            if (p.id == c.id || p.id == MsgResetForNewFile)
                order.push_back(p);
        std::vector<Posted> expected{SettingsMsg("DataMgr", c.id, c.file, c.param2)};
        for (const char* to : {"Playback", "SearchSession", "SpgmMgr", "PlotMgr", "ViewSpgmMgr", "Export"})
            expected.push_back(Msg(to, MsgResetForNewFile, 1, 0));
        for (const char* to : {"Playback", "RemoteMgr", "SearchSession", "SpgmMgr", "PlotMgr", "ViewSpgmMgr", "Export"})
            if (c.id != MsgPreset || std::string(to) != "RemoteMgr")
                expected.push_back(SettingsMsg(to, c.id, c.file, c.param2));
        EXPECT_EQ(order, expected);
    }
}

TEST_F(CKLVUIMgrTest, TwoBroadcastsIssuedBackToBackEachActOnTheirOwnFile)
{
    // Every receiver writes its key into the file its message names, and is
    // held until both broadcasts are out: by then the store's current file is
    // the second one.
    plat::Event gate;
    // The data manager is the real one and writes its own lines.
    const char* const fakes[] = {"Playback", "RemoteMgr", "SearchSession", "SpgmMgr", "PlotMgr", "ViewSpgmMgr",
                                 "Export"};
    for (const char* name : fakes) {
        FakeWorker* w = rig->Fake(name);
        w->settingsGate = &gate;
        w->settingsKey = name;
    }
    const std::string first = dir.File("first"), second = dir.File("second");
    rig->prompter.PushPath(first);
    rig->prompter.PushPath(second);
    ASSERT_TRUE(ui->PutMessage(MsgShowDialog, static_cast<int>(DialogType::SaveSettings), 0));
    ASSERT_TRUE(ui->PutMessage(MsgShowDialog, static_cast<int>(DialogType::SaveSettings), 0));
    ui->SetParam(0, 1, 0);
    EXPECT_EQ(CKAppState::GetFileName(), second + ".config");
    gate.Set();
    rig->SyncAll();
    for (const std::string& f : {first + ".config", second + ".config"}) {
        SCOPED_TRACE(f);
        // Each receiver's line once, nothing else.
        std::vector<std::string> lines;
        std::istringstream text(lvtest::ReadWholeFile(f));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        std::sort(lines.begin(), lines.end());
        std::vector<std::string> expected;
        for (const char* name : fakes)
            expected.push_back(std::string(name) + " = 1");
        std::istringstream data(DataMgrSettings("/data/rec.tiq"));
        for (std::string line; std::getline(data, line);)
            expected.push_back(line);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(lines, expected);
    }
}

TEST_F(CKLVUIMgrTest, ASaveRightBehindARecallReachesTheDisplaysAfterWhatPlaybackSentThemForIt)
{
    // Playback serves a recall (and the reset before it) by sending the
    // plot manager its scales. A save served right behind the recall has to
    // reach the plot manager after them, or the file gets the scale of the
    // reset in between. Playback is held in its settings handler a while:
    // the order must not follow from how soon it is let go.
    const std::string recalled = dir.File("recalled.config"), saved = dir.File("saved.config");
    lvtest::WriteWholeFile(recalled, "Playback:fd magnitude max = -7\n");
    plat::Event gate;
    FakeWorker* playback = rig->Fake("Playback");
    playback->settingsGate = &gate;
    playback->afterSettings = [](int32_t id) {
        if (id == MsgRecallSettings)
            ASSERT_TRUE(gPlotMgrThread->PutMessage(MsgRefreshDialog, 99, 0));
    };
    Sent();
    ASSERT_TRUE(CKSettingsMessage::Post(ui.get(), MsgRecallSettings, recalled));
    ASSERT_TRUE(CKSettingsMessage::Post(ui.get(), MsgSaveSettings, saved));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    gate.Set();
    SyncUI();
    rig->SyncAll();
    std::vector<Posted> toPlots;
    for (const Posted& p : Sent())
        if (p.to == "PlotMgr")
            toPlots.push_back(p);
    const Posted scales = Msg("PlotMgr", MsgRefreshDialog, 99, 0);
    EXPECT_EQ(toPlots, (std::vector<Posted>{SettingsMsg("PlotMgr", MsgRecallSettings, recalled), scales,
                                            SettingsMsg("PlotMgr", MsgSaveSettings, saved)}));
}

// A short kiq pair <stem>_I.kiq, <stem>_Q.kiq: 1,000 points at 1 MHz.
void WriteShortKiqPair(const std::string& stem)
{
    std::vector<float> v(1000, 0.125f);
    for (bool iChannel : {true, false}) {
        CKKIQFile kiq;
        kiq.Set(static_cast<int>(v.size()), v.data(), 1e6, 0.0);
        kiq.isIFile = iChannel ? 1 : 0;
        kiq.centerFreq = 100e6;
        kiq.WriteToFile((stem + (iChannel ? "_I.kiq" : "_Q.kiq")).c_str());
    }
}

// The recall at start-up is followed by the recording named on the command
// line, as if the user opened it right after: the data manager is asked to
// open it once every thread has its recall queued, so its reset reaches each
// thread after that thread's recall, and it replaces the input the file
// named. A startup file that is refused does not keep it back; a recall the
// user asks for does not open it.
TEST(CKLVUIMgrRecall, TheRecallAtStartUpIsFollowedByTheCommandLinesRecording)
{
    SettingsFilesLock files;
    lvtest::TempFolder dir;
    WriteShortKiqPair(dir.File("named"));
    WriteShortKiqPair(dir.File("startup"));
    const std::string named = dir.File("named.kiq"), recalled = dir.File("startup.kiq");
    const std::string startupFile = SettingsFilesLock::StartupFile();
    auto resets = [](intptr_t keep) {
        std::vector<Posted> out;
        for (const char* to : {"Playback", "SearchSession", "SpgmMgr", "PlotMgr", "ViewSpgmMgr", "Export"})
            out.push_back(Msg(to, MsgResetForNewFile, keep, 0));
        return out;
    };
    auto Concat = [](std::vector<std::vector<Posted>> parts) {
        std::vector<Posted> out;
        for (auto& part : parts)
            out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    auto recalls = [&](intptr_t param2) {
        std::vector<Posted> out;
        for (const char* to : {"Playback", "RemoteMgr", "SearchSession", "SpgmMgr", "PlotMgr", "ViewSpgmMgr", "Export"})
            out.push_back(SettingsMsg(to, MsgRecallSettings, startupFile, param2));
        return out;
    };

    struct Case {
        const char* what;
        std::string contents;
        intptr_t param2;
        std::function<std::vector<Posted>()> expected;
        std::string input; // the data manager's input afterwards
    };
    const Case cases[] = {
        {"a startup file that names another input", DataMgrSettings(recalled), CKSettingsMessage::kRecallAtStartup,
         [&] {
             return Concat({{SettingsMsg("DataMgr", MsgRecallSettings, startupFile,
                                         CKSettingsMessage::kRecallAtStartup)},
                            resets(1),
                            recalls(CKSettingsMessage::kRecallAtStartup),
                            {Msg("DataMgr", MsgOpenStartupInput)},
                            resets(0)});
         },
         named},
        {"a startup file that holds no setting", "nothing of this program\n", CKSettingsMessage::kRecallAtStartup,
         [&] { return Concat({{Msg("DataMgr", MsgOpenStartupInput)}, resets(0)}); }, named},
        {"Recall Startup Settings from the menu", DataMgrSettings(recalled), 0,
         [&] {
             return Concat({{SettingsMsg("DataMgr", MsgRecallSettings, startupFile)}, resets(1), recalls(0)});
         },
         recalled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lvtest::WriteWholeFile(startupFile, c.contents);
        Rig rig({"", {"UIMgr"}, true}, named);
        CKLVUIMgrThread ui;
        gUIMgrThread = &ui;
        ASSERT_TRUE(ui.StartThread());
        ASSERT_TRUE(CKSettingsMessage::Post(&ui, MsgRecallSettings, startupFile, c.param2));
        ui.SetParam(0, 1, 0);
        rig.SyncAll();
        rig.SyncAll();
        std::vector<Posted> sent;
        for (const Posted& p : rig.posts.Take())
            if (p.to != "UIMgr" &&
                (p.id == MsgRecallSettings || p.id == MsgResetForNewFile || p.id == MsgOpenStartupInput))
                sent.push_back(p);
        EXPECT_EQ(sent, c.expected());
        EXPECT_EQ(rig.data->GetDataMgr()->GetInputFileName(), c.input);
        EXPECT_EQ(rig.data->GetDataMgr()->HasStartupInput(), c.param2 == 0);
        ui.StopThread();
        gUIMgrThread = nullptr;
    }
}

// A picture renamed ".config" holds no key of this program. Read as settings,
// every setting would be missing, and a plot whose "plot active" is missing
// goes off. Every way a recall starts shows a message that names the file
// instead, and no thread is told to recall from it, so the plots stay as
// they were. A file with one key of the program among anything else is a
// settings file with the other keys missing, and is recalled as before.
TEST(CKLVUIMgrRecall, AFileWithoutAnyKeyOfTheProgramIsRefusedAndThePlotsStay)
{
    SettingsFilesLock files;
    Rig rig({"", {"UIMgr", "PlotMgr"}, true});
    CKLVPlotMgrThread plots;
    gPlotMgrThread = &plots;
    ASSERT_TRUE(plots.StartThread());
    CKLVUIMgrThread ui;
    gUIMgrThread = &ui;
    ASSERT_TRUE(ui.StartThread());

    lvtest::TempFolder dir;
    const std::string picture = dir.File("Lumivra Settings.config");
    ASSERT_TRUE(plat::SaveImageFile(plat::Picture(64, 48, plat::MakeRgb(20, 200, 40)), picture, plat::ImageFormat::Png));
    ASSERT_EQ(lvtest::ReadWholeFile(picture).substr(1, 3), "PNG");
    for (const std::string& f : {SettingsFilesLock::StartupFile(), SettingsFilesLock::FactoryFile()})
        std::filesystem::copy_file(picture, f, std::filesystem::copy_options::overwrite_existing);

    // Which plots of the "2D Plots" frame are there; the request is served
    // behind everything put before it.
    auto shownPlots = [&] {
        std::vector<int> out;
        for (int plot : {PlotTimeOverview, PlotCurrentTimeDomain, PlotCurrentSpectrum, PlotTDPowerHistogram,
                         PlotFDPowerHistogram}) {
            bool exists = false;
            plots.GetParam(exists, PlotMgrParamPlotExists, plot);
            if (exists)
                out.push_back(plot);
        }
        return out;
    };
    const std::vector<int> before = shownPlots();
    ASSERT_EQ(before, (std::vector<int>{PlotTimeOverview, PlotCurrentTimeDomain, PlotCurrentSpectrum}));

    struct Case {
        const char* name;
        std::string file;
        std::function<void()> start;
    };
    const Case cases[] = {
        {"Recall Settings...", picture,
         [&] {
             rig.prompter.PushPath(picture);
             ASSERT_TRUE(ui.PutMessage(MsgShowDialog, static_cast<int>(DialogType::RecallSettings), 0));
         }},
        {"a remote System:Recall", picture,
         [&] {
             CKAppState::SetFileName(picture.c_str());
             ASSERT_TRUE(CKSettingsMessage::Post(&ui, MsgRecallSettings, picture));
         }},
        {"Recall Startup Settings", SettingsFilesLock::StartupFile(),
         [&] { rig.Command(res::ID_FILE_RECALL_STARTUP_SETTINGS); }},
        {"the recall at start-up", SettingsFilesLock::StartupFile(),
         [&] {
             ASSERT_TRUE(CKSettingsMessage::Post(&ui, MsgRecallSettings, SettingsFilesLock::StartupFile(),
                                                 CKSettingsMessage::kRecallAtStartup));
         }},
        {"Preset", SettingsFilesLock::FactoryFile(), [&] { rig.Command(res::ID_FILE_PRESET); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecallsSent(rig);
        const std::size_t calls = rig.prompter.CallCount();
        c.start();
        ServeAll(ui, rig);
        EXPECT_EQ(BoxesSince(rig, calls), std::vector<std::string>{"Information: The file \"" + c.file +
                                                               "\" holds no Lumivra settings. Nothing was recalled."});
        EXPECT_EQ(RecallsSent(rig), std::vector<Posted>{});
        EXPECT_EQ(shownPlots(), before);
    }

    // One key of the program behind the picture's bytes: recalled, and the
    // plots whose keys are missing go off as they do for any settings file.
    lvtest::WriteWholeFile(picture, lvtest::ReadWholeFile(picture) + "\nPlotManager:Input plot active = 1\n");
    RecallsSent(rig);
    const std::size_t calls = rig.prompter.CallCount();
    ASSERT_TRUE(CKSettingsMessage::Post(&ui, MsgRecallSettings, picture));
    ServeAll(ui, rig);
    EXPECT_EQ(BoxesSince(rig, calls), std::vector<std::string>{});
    EXPECT_FALSE(RecallsSent(rig).empty());
    EXPECT_EQ(shownPlots(), std::vector<int>{PlotTimeOverview});

    ui.StopThread();
    plots.StopThread();
}

// A name that is no settings file at all: a FIFO nobody writes to, a
// folder, a device that never ends (/dev/zero, here also through a link in
// the program's folder). Read as settings, each held the reading thread,
// and the settings store's lock with it, for good. Every way a recall starts
// refuses it at once with a message that names it and what it is, and no
// thread is told to recall from it.
TEST(CKLVUIMgrRecall, ADevicePipeOrFolderIsRefusedAtOnceInEveryWayARecallStarts)
{
    SettingsFilesLock files;
    Rig rig({"", {"UIMgr"}, true});
    CKLVUIMgrThread ui;
    gUIMgrThread = &ui;
    ASSERT_TRUE(ui.StartThread());
    lvtest::TempFolder dir;
    const std::string pipeWhy = "it is a pipe (FIFO), not a regular file";
    const std::string folderWhy = "it is a folder, not a file";
    const std::string deviceWhy = "it is a device, not a regular file";
    const bool haveZero = std::filesystem::exists("/dev/zero");
    const std::string pipe = dir.File("pipe.config");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = dir.File("folder.config");
    std::filesystem::create_directory(folder);

    struct Case {
        std::string name;
        std::string file;
        std::string why;
        std::function<void()> plant; // puts the name into the program's folder
        std::function<void()> start;
    };
    std::vector<Case> cases;
    for (const auto& [chosen, why] : std::vector<std::pair<std::string, std::string>>{
             {pipe, pipeWhy}, {folder, folderWhy}, {haveZero ? "/dev/zero" : folder, haveZero ? deviceWhy : folderWhy}}) {
        cases.push_back({"Recall Settings... of " + chosen, chosen, why, nullptr, [&, chosen = chosen] {
                             rig.prompter.PushPath(chosen);
                             ASSERT_TRUE(ui.PutMessage(MsgShowDialog, static_cast<int>(DialogType::RecallSettings), 0));
                         }});
        cases.push_back({"a remote System:Recall of " + chosen, chosen, why, nullptr, [&, chosen = chosen] {
                             CKAppState::SetFileName(chosen.c_str());
                             ASSERT_TRUE(CKSettingsMessage::Post(&ui, MsgRecallSettings, chosen));
                         }});
    }
    const std::string startup = SettingsFilesLock::StartupFile();
    const std::string factory = SettingsFilesLock::FactoryFile();
    auto fifoAt = [](const std::string& f) {
        return [f] {
            SettingsFilesLock::RemoveFiles();
            ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
        };
    };
    auto zeroAt = [haveZero](const std::string& f) {
        return [f, haveZero] {
            SettingsFilesLock::RemoveFiles();
            if (haveZero)
                std::filesystem::create_symlink("/dev/zero", f);
            else
                std::filesystem::create_directory(f);
        };
    };
    cases.push_back({"Recall Startup Settings", startup, pipeWhy, fifoAt(startup),
                     [&] { rig.Command(res::ID_FILE_RECALL_STARTUP_SETTINGS); }});
    cases.push_back({"the recall at start-up", startup, haveZero ? deviceWhy : folderWhy, zeroAt(startup), [&] {
                         ASSERT_TRUE(CKSettingsMessage::Post(&ui, MsgRecallSettings, startup,
                                                             CKSettingsMessage::kRecallAtStartup));
                     }});
    cases.push_back({"Preset", factory, pipeWhy, fifoAt(factory), [&] { rig.Command(res::ID_FILE_PRESET); }});
    cases.push_back({"Preset of a link to /dev/zero", factory, haveZero ? deviceWhy : folderWhy, zeroAt(factory),
                     [&] { rig.Command(res::ID_FILE_PRESET); }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.plant)
            c.plant();
        RecallsSent(rig);
        const std::size_t calls = rig.prompter.CallCount();
        c.start();
        ServeAll(ui, rig);
        EXPECT_EQ(BoxesSince(rig, calls),
                  std::vector<std::string>{"Processing Error: Error opening state file \"" + c.file + "\": " + c.why +
                                           ".\n\nWould you like to write the error details to a file?"});
        EXPECT_EQ(RecallsSent(rig), std::vector<Posted>{});
    }
    SettingsFilesLock::RemoveFiles();
    ui.StopThread();
}

} // namespace
