#include "app/CKLVMainWndw.h"

#include "app/CKLVAboutDlg.h"
#include "app/CKLVApp.h"
#include "app/CKLVUIMgr.h"
#include "framework/CKAppState.h"
#include "framework/CKDialogType.h"
#include "framework/CKError.h"
#include "framework/CKMainWndwLink.h"
#include "framework/CKSettingsMessage.h"
#include "framework/CKSettingsSave.h"
#include "framework/CKStatusBar.h"
#include "framework/CKUIThread.h"
#include "platform/Arrange.h"
#include "platform/Gui.h"
#include "platform/Picture.h"
#include "platform/Prompter.h"
#include "platform/Sys.h"
#include "playback/CKLVFrameMgrWndw.h"
#include "playback/CKLVPlaybackSession.h"
#include "playback/CKLVPlotFrame.h"
#include "playback/CKLVPlotMgrWndw.h"
#include "playback/CKLVSpgmMgrWndw.h"
#include "plots/CKPlotType.h"
#include "recording/CKLVDataMgr.h"
#include "recording/CKLVDataMgrThread.h"
#include "recording/CKLVExportSession.h"
#include "resources/LVImages.h"
#include "resources/LVMenus.h"
#include "resources/LVResourceIds.h"
#include "resources/LVToolBarImages.h"
#include "search/CKSearchResultType.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

CKLVMainWndw* gMainWndw = nullptr;

namespace {

// Puts a message only when the worker exists; a worker that has stopped
// serving refuses it, which is no error for a command.
bool Put(CKUIThread* to, int32_t id, intptr_t param1 = 0, intptr_t param2 = 0)
{
    return to && to->PutMessage(id, param1, param2);
}

// A frame manager's MsgSetWindowPosition with a rectangle of its own, which
// the receiver deletes (so does a queue that drops it).
void PutFramePosition(CKUIThread* to, const CKRect& rect)
{
    auto owned = std::make_unique<CKRect>(rect);
    to->PutMessage(CKQueueMessage(MsgSetWindowPosition, reinterpret_cast<intptr_t>(owned.release()), 0,
                                  &CKQueueMessage::DeleteParam1<CKRect>));
}

// Search Start and Stop go to the session behind what the search dialogs are
// still sending. Their Apply runs on the UI manager, which owns them, as one
// blocking set after another; a command put straight into the session's queue
// could be served before or between those sets (a Start seeing the standard
// search on and no standard chosen yet). Passed on from the UI manager's
// events, it comes after every Apply clicked before it has finished. Without
// a UI manager that serves, it goes straight to the session.
void PutBehindSearchDialogs(int32_t id)
{
    CKUIThread* ui = gUIMgrThread;
    if (ui && ui->Thread().Post([id] { Put(gSearchSessionThread, id); }))
        return;
    Put(gSearchSessionThread, id);
}

// The workers that keep settings, in the order of the main window's startup
// and factory settings commands; Preset skips the remote manager.
std::vector<CKUIThread*> StartupSettingsReceivers(bool withRemote)
{
    std::vector<CKUIThread*> receivers = {gPlaybackSessionThread, gDataMgrThread};
    if (withRemote)
        receivers.push_back(gRemoteMgrThread);
    for (CKUIThread* w : {gSearchSessionThread, gExportSessionThread, gSpgmMgrThread, gPlotMgrThread,
                          gViewSpgmMgrThread})
        receivers.push_back(w);
    return receivers;
}

void Broadcast(int32_t id, const std::string& file, bool withRemote, intptr_t param2 = 0)
{
    for (CKUIThread* w : StartupSettingsReceivers(withRemote))
        CKSettingsMessage::Post(w, id, file, param2);
}

// A recall or preset that selects an input makes the data manager post the
// new-input reset to the others; served after their own recall, it would take
// back what they recalled (the view spectrogram's start time, playback's
// file information). The UI manager hands it to the data manager first and
// to the others once it has served it, which needs a wait this thread must
// not make. Without a UI manager that serves, every worker gets it at once.
// True when the UI manager took it.
bool RecallThroughUIMgr(int32_t id, const std::string& file, bool withRemote, intptr_t param2 = 0)
{
    if (CKSettingsMessage::Post(gUIMgrThread, id, file, param2))
        return true;
    if (CKLVUIMgr::RefuseForeignSettingsFile(file))
        return false;
    Broadcast(id, file, withRemote, param2);
    return false;
}

std::string FileInProgramFolder(const char* name)
{
    return CKAppState::GetProgramFolder() + "/" + name;
}

// The main window's own box, over it.
void ShowMissingFileBox(const char* text, std::uint64_t mainWindow)
{
    plat::MessageBoxRequest box;
    box.owner = mainWindow;
    box.text = text;
    box.caption = "CKLVMainWndw";
    box.buttons = plat::Buttons::Ok;
    box.icon = plat::Icon::Warning;
    box.topmost = true;
    plat::Prompter::Current().MessageBox(box);
}

// Points the store at `file` and tells whether it can be read.
bool PointStoreAt(const std::string& file)
{
    CKAppState::SetFileName(file.c_str());
    CKAppState::ScopedFile target(file);
    return CKAppState::FileExists();
}

// Set before start-up by the program's factory-settings run.
std::atomic<bool> gSaveFactorySettings{false};

constexpr int kPlaybackForward = 1;
constexpr int kPlaybackReverse = 2;
constexpr int kPlaybackTimeOverview = 3;

} // namespace

// ---- the command table ----

struct CKLVMainWndw::Command {
    int id;
    // The handler's name, for the error trail.
    const char* name;
    void (CKLVMainWndw::*handler)();
    // Without a handler: the dialog the command shows.
    DialogType show;
};

const CKLVMainWndw::Command* CKLVMainWndw::FindCommand(int id)
{
    using M = CKLVMainWndw;
    static const Command commands[] = {
        // File
        {res::ID_FILE_INPUT_FILE, "CKLVMainWndw::OnFileInputFile", nullptr, DialogType::InputFile},
        {res::ID_FILE_MARKERS, "CKLVMainWndw::OnFileMarkers", nullptr, DialogType::Markers},
        {res::ID_FILE_EXPORT_IQ_DATA, "CKLVMainWndw::OnFileExportIQData", nullptr, DialogType::ExportIQData},
        {res::ID_FILE_READ_SEARCH_RESULTS, "CKLVMainWndw::OnFileReadSearchResults", nullptr,
         DialogType::ReadSearchResults},
        {res::ID_FILE_SAVE_SETTINGS, "CKLVMainWndw::OnFileSaveSettings", &M::OnFileSaveSettings, {}},
        {res::ID_FILE_SAVE_STARTUP_SETTINGS, "CKLVMainWndw::DoMenuFileSaveStartupSettings",
         &M::DoMenuFileSaveStartupSettings, {}},
        {res::ID_FILE_RECALL_SETTINGS, "CKLVMainWndw::OnFileRecallSettings", nullptr,
         DialogType::RecallSettings},
        {res::ID_FILE_RECALL_STARTUP_SETTINGS, "CKLVMainWndw::DoMenuFileRecallStartupSettings",
         &M::DoMenuFileRecallStartupSettings, {}},
        {res::ID_FILE_PRESET, "CKLVMainWndw::DoMenuFilePreset", &M::DoMenuFilePreset, {}},
        {res::ID_FILE_REMOTE_CONNECTION, "CKLVMainWndw::OnFileRemoteConnection", nullptr,
         DialogType::RemoteConnection},
        {res::ID_APP_EXIT, "CKLVMainWndw::OnAppExit", &M::OnAppExit, {}},
        // Playback
        {res::ID_PLAYBACK_CONTROL, "CKLVMainWndw::DoMenuPlaybackControl", &M::DoMenuPlaybackControl, {}},
        {res::ID_PLAYBACK_SAVE_PLAYBACK_FILES, "CKLVMainWndw::OnPlaybackSavePlaybackFiles", nullptr,
         DialogType::SavePlaybackFiles},
        {res::ID_PLAYBACK_ACTIVE_PLOTS, "CKLVMainWndw::OnPlaybackActivePlots", nullptr, DialogType::ActivePlots},
        {res::ID_PLAYBACK_ARRANGE_PLOTS, "CKLVMainWndw::DoMenuPlaybackArrangePlots",
         &M::DoMenuPlaybackArrangePlots, {}},
        {res::ID_PLAYBACK_SHOW_PLOTS, "CKLVMainWndw::OnPlaybackShowPlots", &M::OnPlaybackShowPlots, {}},
        // Search
        {res::ID_SEARCH_CARRIER_SEARCH, "CKLVMainWndw::OnSearchCarrierSearch", nullptr, DialogType::CarrierSearch},
        {res::ID_SEARCH_STANDARD_SEARCH, "CKLVMainWndw::OnSearchStandardSearch", nullptr,
         DialogType::StandardSearch},
        {res::ID_SEARCH_WAVEFORM_SEARCH, "CKLVMainWndw::OnSearchWaveformSearch", nullptr,
         DialogType::WaveformSearch},
        {res::ID_SEARCH_PULSE_SEARCH, "CKLVMainWndw::OnSearchPulseSearch", nullptr, DialogType::PulseSearch},
        {res::ID_SEARCH_CARRIER_SEARCH_PRUNING, "CKLVMainWndw::OnSearchCarrierSearchPruning", nullptr,
         DialogType::CarrierSearchPruning},
        {res::ID_SEARCH_PULSE_SEARCH_PRUNING, "CKLVMainWndw::OnSearchPulseSearchPruning", nullptr,
         DialogType::PulseSearchPruning},
        {res::ID_SEARCH_SHOW_RESULTS, "CKLVMainWndw::OnSearchShowResults", &M::OnSearchShowResults, {}},
        {res::ID_SEARCH_SHOW_PULSE_RESULTS, "CKLVMainWndw::OnSearchShowPulseResults",
         &M::OnSearchShowPulseResults, {}},
        // View and Help
        {res::ID_VIEW_SHOW_SPECTROGRAM, "CKLVMainWndw::OnViewShowSpectrogram", &M::OnViewShowSpectrogram, {}},
        {res::ID_HELP_HELP, "CKLVMainWndw::OnHelpHelp", &M::OnHelpHelp, {}},
        {res::ID_APP_ABOUT, "CKLVMainWndw::OnAppAbout", &M::OnAppAbout, {}},
        // Toolbar
        {res::ID_START_TIME_OVERVIEW, "CKLVMainWndw::OnStartTimeOverview", &M::OnStartTimeOverview, {}},
        {res::ID_PLAYBACK_PLAY_FORWARD, "CKLVMainWndw::OnPlaybackPlayForward", &M::OnPlaybackPlayForward, {}},
        {res::ID_PLAYBACK_PLAY_REVERSE, "CKLVMainWndw::OnPlaybackPlayReverse", &M::OnPlaybackPlayReverse, {}},
        {res::ID_PLAYBACK_STOP, "CKLVMainWndw::DoPlaybackStop", &M::DoPlaybackStop, {}},
        {res::ID_PLAYBACK_PAUSE, "CKLVMainWndw::DoPlaybackPause", &M::DoPlaybackPause, {}},
        {res::ID_PLAYBACK_JUMP_FORWARD, "CKLVMainWndw::OnPlaybackJumpForward", &M::OnPlaybackJumpForward, {}},
        {res::ID_PLAYBACK_JUMP_REVERSE, "CKLVMainWndw::OnPlaybackJumpReverse", &M::OnPlaybackJumpReverse, {}},
        {res::ID_REPLAY, "CKLVMainWndw::OnReplay", &M::OnReplay, {}},
        {res::ID_DOUBLE_TIME_INCREMENT, "CKLVMainWndw::OnDoubleTimeIncrement", &M::OnDoubleTimeIncrement, {}},
        {res::ID_HALVE_TIME_INCREMENT, "CKLVMainWndw::OnHalveTimeIncrement", &M::OnHalveTimeIncrement, {}},
        {res::ID_ZOOM_IN, "CKLVMainWndw::OnZoomIn", &M::OnZoomIn, {}},
        {res::ID_ZOOM_OUT, "CKLVMainWndw::OnZoomOut", &M::OnZoomOut, {}},
        {res::ID_UNZOOM, "CKLVMainWndw::OnUnzoom", &M::OnUnzoom, {}},
        {res::ID_AUTOSCALE, "CKLVMainWndw::OnAutoscale", &M::OnAutoscale, {}},
        {res::ID_ARRANGE_PLAYBACK_PLOTS, "CKLVMainWndw::DoMenuPlaybackArrangePlots",
         &M::DoMenuPlaybackArrangePlots, {}},
        {res::ID_SEARCH_START, "CKLVMainWndw::OnSearchStart", &M::OnSearchStart, {}},
        {res::ID_SEARCH_STOP, "CKLVMainWndw::OnSearchStop", &M::OnSearchStop, {}},
    };
    for (const Command& c : commands)
        if (c.id == id)
            return &c;
    return nullptr;
}

// ---- creation ----

CKLVMainWndw::CKLVMainWndw() : FrameWindow(plat::Owner::GuiThread()) {}

CKLVMainWndw::~CKLVMainWndw()
{
    CKMainWndwLink::Install({});
    alive.reset();
    if (statusBar && CKStatusBar::GetMain() == statusBar.get())
        CKStatusBar::SetMain(nullptr);
    DestroyWindow();
}

bool CKLVMainWndw::CreateFrame()
{
    if (!Create("Lumivra", kInitialRect, plat::wstyle::Visible | plat::wstyle::Resizable | plat::wstyle::MinMaxBoxes))
        return false;
    SetMenuBar(res::MainMenu());
    // What the playback session reaches directly: the paused flag, read at
    // the end of a display refill, and the commands it posts (Play Forward,
    // Unzoom, Start Time Overview), the plot area the plot frames keep
    // within, and the status bar the remote server hands to the playback it
    // starts, and the Pause command the playback control pages run.
    // Workers are joined before this window goes.
    CKMainWndwLink::Install({[this] { return paused.load(); },
                             [this](int id) { return SimulateCommand(id); },
                             [this] {
                                 CKRect area;
                                 GetPlotArea(&area);
                                 return area;
                             },
                             [this] { return statusBar.get(); },
                             [this] { DoPlaybackPause(); },
                             this,
                             [this, living = std::weak_ptr<bool>(alive)] {
                                 GetOwner().Post([this, living] {
                                     if (living.lock())
                                         LayOutShownFrames(std::nullopt);
                                 });
                             },
                             [this, living = std::weak_ptr<bool>(alive)] {
                                 GetOwner().Post([this, living] {
                                     if (living.lock())
                                         FitShownFrames();
                                 });
                             },
                             [this, living = std::weak_ptr<bool>(alive)] {
                                 GetOwner().Post([this, living] {
                                     if (living.lock())
                                         PlaybackRunEnded();
                                 });
                             }});
    return OnCreate();
}

bool CKLVMainWndw::OnCreate()
{
    // The client area is white: a picture as large as the screen, made once.
    const plat::Rect screen = plat::Gui::ScreenArea();
    static std::shared_ptr<const plat::Picture> white;
    if (!white || white->Width() != screen.Width() || white->Height() != screen.Height())
        white = std::make_shared<const plat::Picture>(std::max(screen.Width(), 1), std::max(screen.Height(), 1),
                                                      plat::MakeRgb(255, 255, 255));
    Present(white);
    SetIcon(std::make_shared<const plat::Picture>(res::DrawProductIcon(32)));

    const std::vector<int>& slots = res::MainToolBarSlots();
    const std::vector<int>& separators = res::MainToolBarSeparatorSlots();
    std::vector<plat::ToolButton> buttons;
    for (int slot = 0; slot < static_cast<int>(slots.size()); ++slot) {
        plat::ToolButton b;
        if (std::find(separators.begin(), separators.end(), slot) != separators.end()) {
            b.separator = true;
        } else {
            b.id = slots[slot];
            b.toolTip = ToolTipText(b.id).value_or(std::string());
            b.image = std::make_shared<const plat::Picture>(res::ToolBarImage(b.id));
        }
        buttons.push_back(std::move(b));
    }
    if (buttons.size() != 24)
        return false;
    SetToolBar(std::move(buttons));
    toolBarCreated = true;

    statusBar = std::make_unique<CKStatusBar>();
    if (!statusBar->Create(this))
        return false;
    // The search session takes it from here at each search start.
    CKStatusBar::SetMain(statusBar.get());
    return true;
}

std::optional<std::string> CKLVMainWndw::ToolTipText(int id)
{
    if (id == 0)
        return std::nullopt;
    const char* text = res::LoadString(id);
    if (!text)
        return std::nullopt;
    std::string tip = text;
    if (tip.size() > 79)
        tip.resize(79);
    return tip;
}

// ---- plot area ----

void CKLVMainWndw::GetPlotArea(CKRect* rect) const
{
    if (!rect)
        return;
    const plat::Rect area = GetCentralRect();
    *rect = CKRect{area.left, area.top, area.right, area.bottom};
}

CKLVMainWndw::FramePlaces CKLVMainWndw::ArrangeFrames(const CKRect& area, bool with2D, bool with3D)
{
    const int split = area.left + (area.right - area.left) / 3;
    auto inside = [](int left, int top, int right, int bottom) {
        return CKRect{left + 1, top + 1, right - 1, bottom - 1};
    };
    FramePlaces places;
    if (with2D)
        places.frame2D = inside(area.left, area.top, with3D ? split : area.right, area.bottom);
    if (with3D)
        places.frame3D = inside(with2D ? split : area.left, area.top, area.right, area.bottom);
    return places;
}

void CKLVMainWndw::SizePlotWindows()
{
    if (!gPlotMgrThread || !gSpgmMgrThread)
        return;
    try {
        // The plot manager publishes whether a plot is active: its thread may
        // sit in a plot's dialog, and this thread does not wait for it.
        const bool any2D = CKLVPlotMgrWndw::AnyPlotActive();
        bool any3D = false;
        gSpgmMgrThread->GetParam(any3D, SpgmMgrParamPlotExists, PlotAny);
        // The plot area as it is once the answer is in: while this thread
        // waited it served the window system's reports (a window manager
        // maximising the window as it starts), and the frames followed the
        // area then; placed in the one before, they would stay there.
        CKRect area;
        GetPlotArea(&area);
        // Each frame gets its place before it is shown. A frame shown first
        // goes on the screen where it was made and is moved a moment later,
        // while the window manager is still placing it; its late word of
        // that first place could win, and leave a frame where it was made
        // with the width of its new place (past the screen's edge).
        const FramePlaces places = ArrangeFrames(area, any2D, any3D);
        if (places.frame2D)
            PutFramePosition(gPlotMgrThread, *places.frame2D);
        Put(gPlotMgrThread, MsgPlotShowPlot, Plot2DFrame, any2D ? 1 : 0);
        if (places.frame3D)
            PutFramePosition(gSpgmMgrThread, *places.frame3D);
        Put(gSpgmMgrThread, MsgPlotShowPlot, Plot3DFrame, any3D ? 1 : 0);
    } catch (...) {
        ReportCaught(std::current_exception(), "CKLVMainWndw::SizePlotWindows");
    }
}

void CKLVMainWndw::LayOutShownFrames(const std::optional<CKRect>& from)
{
    LayOutFrames([&from](const CKFramePlacement& placed, const plat::Rect&) {
        return !from || plat::Overlaps(CKLVPlotFrame::ToRect(placed.rect), CKLVPlotFrame::ToRect(*from));
    });
}

void CKLVMainWndw::FitShownFrames()
{
    const plat::Rect screen = plat::Gui::ScreenArea();
    auto takesPart = [screen](const CKFramePlacement& placed, const plat::Rect& area) {
        const plat::Rect r = CKLVPlotFrame::ToRect(placed.rect);
        return plat::Overlaps(r, area) || !plat::Inside(r, screen);
    };
    LayOutFrames(takesPart, [takesPart](const CKFramePlacement& placed, const plat::Rect& area) {
        return takesPart(placed, area) && !plat::Inside(CKLVPlotFrame::ToRect(placed.rect), area);
    });
}

void CKLVMainWndw::LayOutFrames(const FrameTest& takesPart, const FrameTest& wanted)
{
    if (!framesFollow || shutDownBegun || !gPlotMgrThread || !gSpgmMgrThread)
        return;
    try {
        CKRect area;
        GetPlotArea(&area);
        if (area.right <= area.left || area.bottom <= area.top)
            return;
        const plat::Rect plotArea = CKLVPlotFrame::ToRect(area);
        // What the managers published: their threads may sit in a plot's
        // dialog, and this thread does not wait for them.
        const std::optional<CKFramePlacement> placed2D = CKLVFrameMgrWndw::PublishedFrame(Plot2DFrame);
        const std::optional<CKFramePlacement> placed3D = CKLVFrameMgrWndw::PublishedFrame(Plot3DFrame);
        // A frame the user has maximised or minimised keeps its share, so
        // the other one does not cover it once restored, and stays as it is
        // (Arrange Plots places it again).
        auto part = [&](const std::optional<CKFramePlacement>& placed) {
            return placed && placed->shown && takesPart(*placed, plotArea);
        };
        auto moves = [](const std::optional<CKFramePlacement>& placed) { return !placed->maximizedOrMinimized; };
        if (wanted) {
            auto wants = [&](const std::optional<CKFramePlacement>& placed) {
                return part(placed) && moves(placed) && wanted(*placed, plotArea);
            };
            if (!wants(placed2D) && !wants(placed3D))
                return;
        }
        const FramePlaces places = ArrangeFrames(area, part(placed2D), part(placed3D));
        if (places.frame2D && moves(placed2D))
            PutFramePosition(gPlotMgrThread, *places.frame2D);
        if (places.frame3D && moves(placed3D))
            PutFramePosition(gSpgmMgrThread, *places.frame3D);
    } catch (...) {
        ReportCaught(std::current_exception(), "CKLVMainWndw::LayOutFrames");
    }
}

void CKLVMainWndw::DispatchEvent(const plat::ViewEvent& event)
{
    const plat::Rect before = GetCentralRect();
    FrameWindow::DispatchEvent(event);
    if (event.type != plat::ViewEvent::Geometry || !framesFollow || GetCentralRect() == before)
        return;
    if (followPosted)
        return;
    followPosted = true;
    followFrom = before;
    std::weak_ptr<bool> living = alive;
    GetOwner().Post([this, living] {
        if (!living.lock())
            return;
        followPosted = false;
        const plat::Rect from = followFrom;
        LayOutShownFrames(CKRect{from.left, from.top, from.right, from.bottom});
    });
}

// ---- ready notices ----

void CKLVMainWndw::OnThreadReady(CKUIThread* worker)
{
    // After shut-down nothing more is started.
    if (!worker || !IsCreated())
        return;
    CKUIThread* const awaited[9] = {gViewSpgmMgrThread, gDataMgrThread,         gPlotMgrThread,
                                    gPlaybackSessionThread, gSearchResultThread, gSearchSessionThread,
                                    gSpgmMgrThread,     gUIMgrThread,           gExportSessionThread};
    for (int i = 0; i < 9; ++i)
        if (worker == awaited[i])
            ready[i] = true;

    if (worker == gDataMgrThread) {
        // The data manager shows the input's name in the first pane from the
        // start, also for a recording named on the command line.
        try {
            gDataMgrThread->SetParam(static_cast<void*>(statusBar.get()),
                                     static_cast<int>(DataMgrParam::StatusBar), 0);
        } catch (CKError* e) {
            e->AddFunctionName("CKLVMainWndw::OnThreadReady");
            e->ReportAndDelete();
        }
    }
    if (worker == gExportSessionThread) {
        // The export thread holds the status bar before any export can start.
        // A failure is reported and does not keep the startup recall back.
        try {
            gExportSessionThread->SetParam(static_cast<void*>(statusBar.get()),
                                           static_cast<int>(ExportParam::StatusBar), 0);
        } catch (...) {
            ReportCaught(std::current_exception(), "CKLVMainWndw::OnThreadReady");
        }
    }

    if (startupRecallBegun || !std::all_of(std::begin(ready), std::end(ready), [](bool r) { return r; }))
        return;
    startupRecallBegun = true;
    if (gSaveFactorySettings.load()) {
        startupRecallDone = true;
        SaveFactorySettingsAndExit();
        return;
    }
    // The frames are laid out and recalled in the plot area the main window
    // has once maximised. A window manager gives it the screen's size a
    // while after it was shown, and where the workers were ready sooner, the
    // frames followed the area from wherever the startup recall had put
    // them by then: one start left them as saved, another laid out, another
    // one of each, over the other.
    // (Bounded: a window manager may keep a window from the screen's size.)
    if (plat::Gui::WindowManagerPlaces())
        plat::Gui::PumpUntil([this] { return ShowsMaximized() || shutDownBegun; }, kMaximizedBoundMs);
    if (shutDownBegun || !IsCreated())
        return;
    // The two frames share the whole plot area from the start, as Arrange
    // Plots lays them; a startup file that places them puts them back where
    // they were saved. From now on they follow the plot area, also through
    // a change that comes while the layout waits for the spectrogram manager.
    framesFollow = true;
    SizePlotWindows();
    // Not before: the layout waits for the spectrogram manager while serving
    // requests, and what runs then must not take the recall, or its box, for
    // shown.
    startupRecallDone = true;
    RecallStartupSettings(true);
}

bool CKLVMainWndw::ShowsMaximized() const
{
    const plat::Rect screen = plat::Gui::ScreenArea();
    const plat::Rect shown = GetWindowRect();
    return IsZoomed() && shown.Width() >= screen.Width() && shown.Height() >= screen.Height();
}

void CKLVMainWndw::SaveFactorySettingsInstead()
{
    gSaveFactorySettings = true;
}

void CKLVMainWndw::SaveFactorySettingsAndExit()
{
    // Nobody is at the screen: a failure goes to the standard error and the
    // exit code, never into a box that would wait for an answer.
    int code = 1;
    const std::string file = FileInProgramFolder(CKAppState::kFactorySettingsFileName);
    const std::string part = file + ".part";
    try {
        CKAppState::SetFileName(part.c_str());
        {
            CKAppState::ScopedFile target(part);
            CKAppState::ResetContents();
        }
        // The workers Preset reaches (not the remote manager).
        for (CKUIThread* w : StartupSettingsReceivers(false)) {
            if (!CKSettingsMessage::Post(w, MsgSaveSettings, part))
                throw new CKError("A worker does not serve.");
            w->WaitUntilServed();
        }
        // Whole or not at all: Preset never reads half a file.
        std::error_code ec;
        std::filesystem::rename(part, file, ec);
        if (ec)
            std::fprintf(stderr, "Cannot write \"%s\": %s\n", file.c_str(), ec.message().c_str());
        else
            code = 0;
    } catch (CKError* e) {
        std::fprintf(stderr, "Saving the factory settings failed: %s\n", e->GetMessage() ? e->GetMessage() : "");
        delete e;
    }
    CKLVApp::ShutDown(code);
}

// ---- settings commands ----

void CKLVMainWndw::DoMenuFileSaveStartupSettings()
{
    try {
        // Replaced whole once every worker has written its lines.
        CKSettingsSave::SaveStartupSettings(StartupSettingsReceivers(true));
    } catch (...) {
        ReportCaught(std::current_exception(), "CKLVMainWndw::DoMenuFileSaveStartupSettings");
    }
}

void CKLVMainWndw::RecallStartupSettings(bool atStartup)
{
    // At start-up the recording named on the command line comes after the
    // recall, as if the user opened it then: it wins over the startup file's
    // input, and its reset follows every thread's recall. The UI manager
    // sends it behind the recall it passes on; otherwise it is sent here
    // once nothing is left to recall before it (without a startup file,
    // while its box is up).
    const auto openStartupInput = [atStartup] {
        if (atStartup)
            CKLVDataMgrThread::PostOpenStartupInput(gDataMgrThread);
    };
    try {
        const std::string file = FileInProgramFolder(CKAppState::kStartupSettingsFileName);
        if (!PointStoreAt(file)) {
            openStartupInput();
            ShowMissingFileBox("Unable to find the startup settings file.", Handle());
            return;
        }
        if (RecallThroughUIMgr(MsgRecallSettings, file, true, atStartup ? CKSettingsMessage::kRecallAtStartup : 0))
            return;
    } catch (...) {
        ReportCaught(std::current_exception(), "CKLVMainWndw::DoMenuFileRecallStartupSettings");
    }
    openStartupInput();
}

void CKLVMainWndw::DoMenuFilePreset()
{
    try {
        const std::string file = FileInProgramFolder(CKAppState::kFactorySettingsFileName);
        if (!PointStoreAt(file)) {
            ShowMissingFileBox("Unable to find the factory default settings file.", Handle());
            return;
        }
        RecallThroughUIMgr(MsgPreset, file, false);
    } catch (...) {
        ReportCaught(std::current_exception(), "CKLVMainWndw::DoMenuFilePreset");
    }
}

// ---- menu commands ----

void CKLVMainWndw::OnMenuCommand(int id)
{
    const Command* command = FindCommand(id);
    if (!command) {
        FrameWindow::OnMenuCommand(id);
        return;
    }
    try {
        if (command->handler)
            (this->*command->handler)();
        else
            ShowDialog(static_cast<int>(command->show));
    } catch (...) {
        ReportCaught(std::current_exception(), command->name);
    }
}

bool CKLVMainWndw::BeginShutDown()
{
    if (shutDownBegun)
        return false;
    shutDownBegun = true;
    return true;
}

void CKLVMainWndw::OnClose()
{
    CKLVApp::ShutDown();
}

void CKLVMainWndw::ShowDialog(int dialogType, int argument)
{
    Put(gUIMgrThread, MsgShowDialog, dialogType, argument);
}

bool CKLVMainWndw::InputDialogInstead()
{
    if (CKLVDataMgrThread::IsFileSelected(gDataMgrThread))
        return false;
    ShowDialog(static_cast<int>(DialogType::InputFile));
    return true;
}

void CKLVMainWndw::OnFileSaveSettings()
{
    if (InputDialogInstead())
        return;
    ShowDialog(static_cast<int>(DialogType::SaveSettings));
}

void CKLVMainWndw::OnAppExit()
{
    CKLVApp::ShutDown();
}

void CKLVMainWndw::DoMenuPlaybackControl()
{
    if (InputDialogInstead())
        return;
    ShowDialog(static_cast<int>(DialogType::PlaybackControl));
}

void CKLVMainWndw::DoMenuPlaybackArrangePlots()
{
    try {
        if (gPlotMgrThread)
            gPlotMgrThread->SetParam(1, PlotMgrParamArrangement, 0);
        if (gSpgmMgrThread)
            gSpgmMgrThread->SetParam(1, SpgmMgrParamArrangement, 0);
    } catch (...) {
        ReportCaught(std::current_exception(), "CKLVMainWndw::DoMenuPlaybackArrangePlots");
        return;
    }
    SizePlotWindows();
}

void CKLVMainWndw::OnPlaybackShowPlots()
{
    Put(gPlotMgrThread, MsgPlotShowPlot, PlotAll, 1);
    Put(gSpgmMgrThread, MsgPlotShowPlot, PlotAll, 1);
}

void CKLVMainWndw::OnSearchShowResults()
{
    Put(gSearchResultThread, MsgSearchResultShowWindow, SearchResultCarrier, 1);
}

void CKLVMainWndw::OnSearchShowPulseResults()
{
    Put(gSearchResultThread, MsgSearchResultShowWindow, SearchResultPulse, 1);
}

void CKLVMainWndw::OnViewShowSpectrogram()
{
    Put(gViewSpgmMgrThread, MsgPlotShowPlot, 0, 1);
}

void CKLVMainWndw::OnHelpHelp()
{
    // The manual lies beside the program, whatever the current folder is.
    const std::string folder = plat::Sys::ProgramFolder();
    const std::string guide = folder + "/920-LUMIVRA.pdf";
    if (plat::Prompter::Current().OpenDocument(guide, folder))
        return;
    // Without a viewer the desktop says nothing: the user learns where the
    // guide is, to open it some other way.
    ShowMissingFileBox(("Unable to open the user guide\n\"" + guide +
                        "\".\nPlease open it with a program that shows PDF files.")
                           .c_str(),
                       Handle());
}

void CKLVMainWndw::OnAppAbout()
{
    CKLVAboutDlg about;
    aboutDlg = &about;
    struct Clear {
        CKLVAboutDlg*& dlg;
        ~Clear() { dlg = nullptr; }
    } clear{aboutDlg};
    about.DoModal(this);
}

// ---- toolbar commands ----

void CKLVMainWndw::HandOverStatusBar()
{
    if (statusBarGiven)
        return;
    void* bar = statusBar.get();
    if (gDataMgrThread)
        gDataMgrThread->SetParam(bar, static_cast<int>(DataMgrParam::StatusBar), 0);
    if (gPlaybackSessionThread)
        gPlaybackSessionThread->SetParam(bar, static_cast<int>(PlaybackParam::StatusBar), 0);
    statusBarGiven = true;
}

void CKLVMainWndw::PlayOrResume(int direction)
{
    if (InputDialogInstead())
        return;
    bool resumed = false;
    {
        std::lock_guard<std::recursive_mutex> hold(pauseLock);
        if (paused) {
            paused = false;
            Put(gPlaybackSessionThread, MsgSessionPause, 0, direction);
            resumed = true;
        }
    }
    if (resumed) {
        RefreshToolStates();
        return;
    }
    HandOverStatusBar();
    Put(gPlaybackSessionThread, MsgSessionStart, direction, 0);
}

void CKLVMainWndw::OnStartTimeOverview()
{
    PlayOrResume(kPlaybackTimeOverview);
}

void CKLVMainWndw::OnPlaybackPlayForward()
{
    PlayOrResume(kPlaybackForward);
}

void CKLVMainWndw::OnPlaybackPlayReverse()
{
    PlayOrResume(kPlaybackReverse);
}

void CKLVMainWndw::DoPlaybackStop()
{
    {
        std::lock_guard<std::recursive_mutex> hold(pauseLock);
        if (paused) {
            paused = false;
            Put(gPlaybackSessionThread, MsgSessionPause, 0, 0);
        }
        Put(gPlaybackSessionThread, MsgSessionStop, 0, 0);
    }
    RefreshToolStates();
}

void CKLVMainWndw::PlaybackRunEnded()
{
    // The session has left its pause already: nothing goes back to it.
    {
        std::lock_guard<std::recursive_mutex> hold(pauseLock);
        paused = false;
    }
    RefreshToolStates();
}

void CKLVMainWndw::DoPlaybackPause()
{
    if (InputDialogInstead())
        return;
    {
        std::lock_guard<std::recursive_mutex> hold(pauseLock);
        const bool nowPaused = !paused.load();
        paused = nowPaused;
        Put(gPlaybackSessionThread, MsgSessionPause, nowPaused ? 1 : 0, 0);
    }
    RefreshToolStates();
}

void CKLVMainWndw::OnPlaybackJumpForward()
{
    if (InputDialogInstead() || !gPlaybackSessionThread)
        return;
    CKUIThread::SetParamNoWait(true, static_cast<int>(PlaybackParam::JumpForward), 0);
    Put(gPlaybackSessionThread, MsgSessionPause, 0, kPlaybackForward);
}

void CKLVMainWndw::OnPlaybackJumpReverse()
{
    if (InputDialogInstead() || !gPlaybackSessionThread)
        return;
    CKUIThread::SetParamNoWait(true, static_cast<int>(PlaybackParam::JumpReverse), 0);
    Put(gPlaybackSessionThread, MsgSessionPause, 0, kPlaybackReverse);
}

void CKLVMainWndw::OnReplay()
{
    if (InputDialogInstead() || !gPlaybackSessionThread)
        return;
    CKUIThread::SetParamNoWait(true, static_cast<int>(PlaybackParam::Replay), 0);
    Put(gPlaybackSessionThread, MsgSessionPause, 0, 0);
}

void CKLVMainWndw::OnDoubleTimeIncrement()
{
    if (InputDialogInstead() || !gPlaybackSessionThread)
        return;
    CKUIThread::SetParamNoWait(2.0f, static_cast<int>(PlaybackParam::TimeIncrementFactor));
}

void CKLVMainWndw::OnHalveTimeIncrement()
{
    if (InputDialogInstead() || !gPlaybackSessionThread)
        return;
    CKUIThread::SetParamNoWait(0.5f, static_cast<int>(PlaybackParam::TimeIncrementFactor));
}

void CKLVMainWndw::SetZoomMode(int mode)
{
    zoomMode = mode;
    RefreshToolStates();
    if (gPlaybackSessionThread)
        CKUIThread::SetParamNoWait(mode);
}

void CKLVMainWndw::OnZoomIn()
{
    SetZoomMode(1);
}

void CKLVMainWndw::OnZoomOut()
{
    SetZoomMode(-1);
}

void CKLVMainWndw::OnUnzoom()
{
    SetZoomMode(0);
}

void CKLVMainWndw::OnAutoscale()
{
    if (!gPlaybackSessionThread)
        return;
    zoomMode = 0;
    RefreshToolStates();
    CKUIThread::SetParamNoWait(true, static_cast<int>(PlaybackParam::Autoscale), 1);
}

void CKLVMainWndw::OnSearchStart()
{
    if (InputDialogInstead())
        return;
    PutBehindSearchDialogs(MsgSessionStart);
}

void CKLVMainWndw::OnSearchStop()
{
    PutBehindSearchDialogs(MsgSessionStop);
}

// ---- pressed states ----

void CKLVMainWndw::UpdateToolStates()
{
    CheckToolButton(res::ID_PLAYBACK_PAUSE, paused.load());
    CheckToolButton(res::ID_ZOOM_IN, zoomMode.load() == 1);
    CheckToolButton(res::ID_ZOOM_OUT, zoomMode.load() == -1);
}

void CKLVMainWndw::RefreshToolStates()
{
    if (GetOwner().IsCurrent()) {
        UpdateToolStates();
        return;
    }
    std::weak_ptr<bool> living = alive;
    GetOwner().Post([this, living] {
        if (living.lock())
            UpdateToolStates();
    });
}
