// What the search result dialogs show when the recording changes, as a user
// meets it (LUMIVRA_RESULTS, a folder). The program starts with the long
// recording LUMIVRA_RESULTS_LONG on its command line. The user opens File >
// Input File... and browses LUMIVRA_RESULTS_SHORT, then starts a carrier
// search from the toolbar; once the Search Results dialog counts carriers
// ("Search in progress ..."), Apply opens the short recording. Then Search >
// Show Results, and Search > Carrier Search... (its Stop time). Then the
// medium recording LUMIVRA_RESULTS_MID is opened and searched to its end,
// its results saved with Save To File, and the short one opened again:
// what the dialog lists, and Save To File once more. File > Read Search
// Results File... reads the saved results back; sorted by start time,
// decreasing, the first row (after the short recording's end) is clicked.
// Last, the long recording is opened and searched again, and File > Preset
// chosen while the dialog counts.
//
// "<folder>/results.log" has a line per stage ("ok <stage> <ms>" or "FAILED
// <stage>: <why>"), what the dialog showed at each look ("<look>-rows:
// <row>|<row>...", "<look>-count: <text>"), whether the search still ran
// when the recording changed ("<look>-running: <0|1>"), the Carrier Search
// dialog's Stop ("carrier-stop: <text> <unit>"), every box ("box: <caption>:
// <text>"), and "done" at the end, with "NN-<stage>.png" screenshots beside
// it.
#include "results.h"
#include "stage.h"

#include "app/CKLVMainWndw.h"
#include "app/CKLVUIMgr.h"
#include "app/CKLVUIMgrThread.h"
#include "platform/Prompter.h"
#include "platform/StatusPanes.h"
#include "platform/testsupport/QtProbe.h"
#include "playback/CKLVViewSpgmMgrThread.h"
#include "playback/CKLVViewSpgmMgrWndw.h"
#include "recording/CKLVDataMgrThread.h"
#include "recording/CKLVInputDlg.h"
#include "resources/LVResourceIds.h"
#include "search/CKLVSearchFileDlg.h"
#include "search/CKLVSearchResultDlg.h"
#include "search/CKLVSearchResultThread.h"
#include "search/CKLVSearchSession.h"
#include "search/CKLVSearchSessionThread.h"
#include "search/CKLVSearchSetupDlgs.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

struct Probe {
    std::string folder;
    std::string longRecording, midRecording, shortRecording;
    std::ofstream log;
    std::mutex lock;
    int shots = 0;
    plat::ScriptedPrompter prompter;
    std::size_t boxesLogged = 0;
};

Probe& P()
{
    static Probe probe;
    return probe;
}

void Write(const std::string& line)
{
    std::lock_guard<std::mutex> hold(P().lock);
    P().log << line << "\n" << std::flush;
}

// Every box shown since the last call, one line each.
void LogBoxes()
{
    const std::vector<plat::ScriptedPrompter::Call> calls = P().prompter.Calls();
    std::size_t box = 0;
    for (const auto& c : calls) {
        if (c.kind != plat::ScriptedPrompter::Call::Box)
            continue;
        if (++box <= P().boxesLogged)
            continue;
        std::string text = c.box.text;
        for (char& ch : text)
            ch = ch == '\n' ? ' ' : ch;
        Write("box: " + c.box.caption + ": " + text);
    }
    P().boxesLogged = box;
}

std::size_t Boxes()
{
    std::size_t n = 0;
    for (const auto& c : P().prompter.Calls())
        n += c.kind == plat::ScriptedPrompter::Call::Box;
    return n;
}

void Exit()
{
    LogBoxes();
    Write("exit");
    if (gMainWndw)
        gMainWndw->SimulateCommand(res::ID_APP_EXIT);
}

void Shot(const std::string& stage)
{
    char name[80];
    std::snprintf(name, sizeof name, "%02d-%s.png", ++P().shots, stage.c_str());
    plat::probe::SaveScreen(P().folder + "/" + name);
}

CKLVUIMgr* UIMgr()
{
    auto* ui = dynamic_cast<CKLVUIMgrThread*>(gUIMgrThread);
    return ui ? ui->GetUIMgr() : nullptr;
}

std::uint64_t InputDlg()
{
    return UIMgr() && UIMgr()->inputDlg ? UIMgr()->inputDlg->Handle() : 0;
}

std::uint64_t ResultDlg()
{
    auto* results = dynamic_cast<CKLVSearchResultThread*>(gSearchResultThread);
    return results && results->GetResultDlg() ? results->GetResultDlg()->Handle() : 0;
}

bool SearchDone()
{
    auto* search = dynamic_cast<CKLVSearchSessionThread*>(gSearchSessionThread);
    return search && search->GetSession() && search->GetSession()->IsDone();
}

std::string ReadingPane()
{
    auto panes = gMainWndw ? gMainWndw->GetStatusPanes() : nullptr;
    return panes ? panes->Text(0) : std::string();
}

std::vector<std::string> Rows()
{
    return ResultDlg() ? plat::probe::ListItems(ResultDlg(), res::IDC_RESULT_LIST) : std::vector<std::string>{};
}

std::string RowsText()
{
    std::string out;
    for (const std::string& row : Rows())
        out += (out.empty() ? "" : "|") + row;
    return out;
}

std::string CountText()
{
    return ResultDlg() ? plat::probe::ControlText(ResultDlg(), res::IDC_RESULT_COUNT) : std::string();
}

bool InProgress()
{
    const std::string count = CountText();
    return Rows() == std::vector<std::string>{"Search in progress ..."} && !count.empty() && count != "0" &&
           count != " ";
}

bool Listed()
{
    const std::vector<std::string> rows = Rows();
    return rows.size() >= 2 && rows[0] == CKLVSearchResultDlg::kCarrierHeader;
}

// What the Search Results dialog shows, as `look`.
void LogDialog(const std::string& look)
{
    Write(look + "-visible: " + (ResultDlg() && plat::probe::IsVisible(ResultDlg()) ? "1" : "0"));
    Write(look + "-rows: " + RowsText());
    Write(look + "-count: " + CountText());
}

// A stage that logs "ok <name> <ms>" and runs `next`, or when `done` did
// not come logs the failure with what the dialog shows and exits.
void Stage(const std::string& name, int timeoutMs, std::function<void()> act, std::function<bool()> done,
           std::function<void()> next)
{
    RunStage(timeoutMs, act, std::move(done), [name, next](bool held, long long ms) {
        if (!held) {
            Write("FAILED " + name + ": not after " + std::to_string(ms) + " ms; the dialog lists \"" + RowsText() +
                  "\", count \"" + CountText() + "\"; search done " + (SearchDone() ? "1" : "0") +
                  "; the status bar names \"" + ReadingPane() + "\"");
            Shot("failed-" + name);
            Exit();
            return;
        }
        Write("ok " + name + " " + std::to_string(ms));
        next();
    });
}

// `title` > `item` on the main window's menu bar, clicked on the screen.
void Menu(const std::string& title, const std::string& item, std::function<void()> next)
{
    Stage(
        "menu-" + title, 20000,
        [title] { plat::probe::ClickMenuBarOnScreen(gMainWndw->Handle(), title); }, &plat::probe::IsPopupOpen,
        [item, next] {
            Stage(
                "menu-" + item, 20000, [item] { plat::probe::ClickMenuItemOnScreen(item); },
                [] { return !plat::probe::IsPopupOpen(); }, next);
        });
}

// A button of the toolbar, clicked on the screen.
void Tool(int id)
{
    const std::optional<std::string> tip = CKLVMainWndw::ToolTipText(id);
    if (!tip || !plat::probe::ClickToolOnScreen(gMainWndw->Handle(), *tip))
        Write("FAILED tool: " + std::to_string(id) + " could not be clicked");
}

// File > Input File..., `path` browsed; the dialog stays open.
void Browse(const std::string& prefix, const std::string& path, std::function<void()> next)
{
    Menu("File", "Input File...", [prefix, path, next] {
        Stage(
            prefix + "-dialog", 20000, [] {}, [] { return InputDlg() && plat::probe::IsVisible(InputDlg()); },
            [prefix, path, next] {
                P().prompter.PushPath(path);
                Stage(
                    prefix + "-browse", 20000, [] { plat::probe::Click(InputDlg(), res::IDC_INPUT_BROWSE_FILE); },
                    [path] { return plat::probe::ControlText(InputDlg(), res::IDC_INPUT_FILE_NAME) == path; },
                    next);
            });
    });
}

// Apply in the Input dialog: the stage ends once the status bar names `path`
// and the search is idle.
void Apply(const std::string& prefix, const std::string& path, std::function<void()> next)
{
    Stage(
        prefix + "-apply", 60000, [] { plat::probe::Click(InputDlg(), res::IDC_INPUT_APPLY); },
        [path] { return ReadingPane() == path && SearchDone() && !plat::probe::IsVisible(InputDlg()); }, next);
}

void Open(const std::string& prefix, const std::string& path, std::function<void()> next)
{
    Browse(prefix, path, [prefix, path, next] { Apply(prefix, path, next); });
}

// Search Start on the toolbar; the stage ends once the dialog counts the
// carriers of a search that runs.
void SearchUntilCounting(const std::string& name, std::function<void()> next)
{
    Stage(name, 120000, [] { Tool(res::ID_SEARCH_START); }, [] { return InProgress() && !SearchDone(); }, next);
}

// The look after a search was ended: the dialog no longer says that one
// runs (waited for, then logged whatever it shows).
void AfterEnd(const std::string& look, std::function<void()> next)
{
    Stage(look, 20000, [] {}, [] { return SearchDone() && !Rows().empty() && !InProgress(); },
          [look, next] {
              LogDialog(look);
              Shot(look);
              next();
          });
}

// Search > Show Results, then what the dialog shows.
void ShowResults(const std::string& look, std::function<void()> next)
{
    Menu("Search", "Show Results", [look, next] {
        Stage(look, 20000, [] {}, [] { return ResultDlg() && plat::probe::IsExposed(ResultDlg()); },
              [look, next] {
                  LogDialog(look);
                  next();
              });
    });
}

void PresetWhileSearching()
{
    Open("long-again", P().longRecording, [] {
        SearchUntilCounting("search-long-again", [] {
            Write(std::string("preset-running: ") + (SearchDone() ? "0" : "1"));
            Menu("File", "Preset", [] {
                AfterEnd("after-preset", [] {
                    ShowResults("preset-show", [] {
                        LogBoxes();
                        Write("done");
                        Exit();
                    });
                });
            });
        });
    });
}

// The saved results read back; sorted by start time, decreasing, the first
// row (after the short recording's end) clicked.
void ReadBackAndClick(const std::string& saved)
{
    Menu("File", "Read Search Results File...", [saved] {
        auto read = [] { return UIMgr() && UIMgr()->searchFileDlg ? UIMgr()->searchFileDlg->Handle() : 0; };
        Stage(
            "read-dialog", 20000, [] {}, [read] { return read() && plat::probe::IsVisible(read()); },
            [saved, read] {
                P().prompter.PushPath(saved);
                Stage(
                    "read-browse", 20000, [read] { plat::probe::Click(read(), res::IDC_SEARCH_FILE_BROWSE); },
                    [read, saved] { return plat::probe::ControlText(read(), res::IDC_SEARCH_FILE_PATH) == saved; },
                    [read] {
                        Stage(
                            "read-file", 20000, [read] { plat::probe::Click(read(), res::IDC_SEARCH_FILE_READ); },
                            [] { return Listed(); },
                            [] {
                                LogDialog("read-back");
                                const std::uint64_t h = ResultDlg();
                                plat::probe::ChooseComboRow(h, res::IDC_RESULT_PARAMETER, 2);
                                plat::probe::Click(h, res::IDC_RESULT_DECREASING);
                                const std::string before = RowsText();
                                Stage(
                                    "sort", 20000, [h] { plat::probe::Click(h, res::IDC_RESULT_SORT); },
                                    [before] { return Listed() && RowsText() != before; },
                                    [h] {
                                        Write("sorted-first: " + Rows()[1]);
                                        const std::size_t boxes = Boxes();
                                        Stage(
                                            "click-late", 20000,
                                            [h] { plat::probe::SelectRow(h, res::IDC_RESULT_LIST, 1); },
                                            [boxes] { return Boxes() > boxes; },
                                            [] {
                                                LogBoxes();
                                                Shot("late-clicked");
                                                PresetWhileSearching();
                                            });
                                    });
                            });
                    });
            });
    });
}

// The medium recording searched to its end and saved; the short one opened
// again; Show Results; Save To File once more; then the read back.
void AnotherRecordingsResults()
{
    Open("mid", P().midRecording, [] {
        Stage(
            "search-mid", 240000, [] { Tool(res::ID_SEARCH_START); },
            [] { return SearchDone() && Listed() && plat::probe::ControlText(ResultDlg(), res::IDC_RESULT_COUNT) != " "; },
            [] {
                LogDialog("mid-searched");
                const std::string saved = P().folder + "/mid.bincarsrch";
                P().prompter.PushPath(saved);
                Stage(
                    "save-mid", 20000, [] { plat::probe::Click(ResultDlg(), res::IDC_RESULT_SAVE); },
                    [saved] {
                        struct stat st;
                        return ::stat(saved.c_str(), &st) == 0 && st.st_size > 8;
                    },
                    [saved] {
                        Open("short-again", P().shortRecording, [saved] {
                            AfterEnd("after-short-again", [saved] {
                                ShowResults("short-again-show", [saved] {
                                    const std::string other = P().folder + "/after.bincarsrch";
                                    P().prompter.PushPath(other);
                                    const std::size_t boxes = Boxes();
                                    Stage(
                                        "save-none", 20000,
                                        [] { plat::probe::Click(ResultDlg(), res::IDC_RESULT_SAVE); },
                                        [boxes] { return Boxes() > boxes; },
                                        [saved, other] {
                                            struct stat st;
                                            Write(std::string("saved-after-short: ") +
                                                  (::stat(other.c_str(), &st) == 0 ? "1" : "0"));
                                            LogBoxes();
                                            ReadBackAndClick(saved);
                                        });
                                });
                            });
                        });
                    });
            });
    });
}

// Search > Carrier Search...: its Stop, then closed.
void CarrierStop(std::function<void()> next)
{
    Menu("Search", "Carrier Search...", [next] {
        auto dlg = [] { return UIMgr() && UIMgr()->carrierSearchDlg ? UIMgr()->carrierSearchDlg->Handle() : 0; };
        Stage(
            "carrier-dialog", 20000, [] {}, [dlg] { return dlg() && plat::probe::IsExposed(dlg()); },
            [dlg, next] {
                Write("carrier-stop: " + plat::probe::ControlText(dlg(), res::IDC_CS_STOP) + " " +
                      plat::probe::ControlText(dlg(), res::IDC_CS_STOP_UNITS));
                Stage(
                    "carrier-close", 20000, [dlg] { plat::probe::Close(dlg()); },
                    [dlg] { return !plat::probe::IsVisible(dlg()); }, next);
            });
    });
}

void NewRecordingWhileSearching()
{
    Browse("short", P().shortRecording, [] {
        SearchUntilCounting("search-long", [] {
            Write(std::string("new-running: ") + (SearchDone() ? "0" : "1"));
            Apply("short", P().shortRecording, [] {
                AfterEnd("after-new", [] {
                    ShowResults("new-show", [] { CarrierStop(&AnotherRecordingsResults); });
                });
            });
        });
    });
}

} // namespace

void ArmResults(const std::string& folder, const std::string& longRecording, const std::string& midRecording,
                const std::string& shortRecording)
{
    Probe& p = P();
    p.folder = folder;
    p.longRecording = longRecording;
    p.midRecording = midRecording;
    p.shortRecording = shortRecording;
    p.log.open(folder + "/results.log", std::ios::binary | std::ios::trunc);
    plat::Prompter::Install(&p.prompter);
    Stage(
        "start", 60000, [] {},
        [] {
            return gMainWndw && plat::probe::IsExposed(gMainWndw->Handle()) && gMainWndw->IsStartupRecallDone() &&
                   !CKLVDataMgrThread::HasStartupInput(gDataMgrThread) &&
                   CKLVDataMgrThread::IsFileSelected(gDataMgrThread);
        },
        &NewRecordingWhileSearching);
}
