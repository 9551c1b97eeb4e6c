// The program's file-dialog filters as Qt reads them: every filter string of
// the program goes through the conversion into the real Qt file dialog
// (offscreen), which lists a folder holding one file of each kind; each
// entry of the file-type box has to list exactly the files its patterns name.
#include "OffscreenApp.h"
#include "common/TempFolder.h"
#include "platform/Gui.h"
#include "platform/Prompter.h"
#include "platform/testsupport/QtFileDialogProbe.h"
#include "platform/QtPrompter.h"
#include "platform/UiThread.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// One file of each kind the program reads or writes, a name without an
// extension, and a sub-folder (which every dialog lists, to go into it).
const std::vector<std::string> kFiles = {
    "a.kiq",       "b.tiq",       "c.bin",      "c.bin.txt",   "d.mat",       "e.wdf",
    "e.whr",       "f.txt",       "g.csv",      "h.config",    "i.png",       "j.bmp",
    "k.jpg",       "l.gif",       "m.carsrch",  "n.bincarsrch", "o.stdsrch",  "p.wavsrch",
    "q.pulsrch",   "r.binpulsrch", "s.scrlspgm", "t.persspec",  "recording"};
// The trailing slash has to match how the probe names a folder, since listings are compared as
// whole strings; SetUp creates the folder itself as plain "sub".
const char* const kFolder = "sub/";

// The files whose names end in one of `endings`, and the sub-folder; all of
// them for none.
std::vector<std::string> Ending(std::initializer_list<const char*> endings)
{
    // The set puts the names in byte order, with "sub/" between "s.scrlspgm" and "t.persspec".
    // Order matters, because the result is compared with the dialog's list element by element.
    std::set<std::string> out{kFolder};
    for (const std::string& f : kFiles) {
        // Without endings the match starts out true, so the call returns the whole folder,
        // "recording" included.
        bool match = endings.size() == 0;
        for (const char* e : endings) {
            const std::string end = e;
            // Only the end of the name counts: "c.bin.txt" matches ".txt" and not ".bin". The
            // leading dot of an ending matters too, as it keeps "n.bincarsrch" out of ".carsrch".
            // A name has to be longer than the ending to match.
            match = match || (f.size() > end.size() && f.compare(f.size() - end.size(), end.size(), end) == 0);
        }
        if (match)
            out.insert(f);
    }
    return {out.begin(), out.end()};
}

// What one line of the file-type box should read and what the dialog should list while it is
// chosen.
struct Entry {
    // As the file-type box shows it.
    std::string shown;
    std::vector<std::string> listed;
};

// One browse of the program. Its entries stand in the order of the file-type box and must not be
// empty, because the timer below indexes them without a check; a dialog without a filter therefore
// still has one entry, with an empty label.
struct Case {
    // Only labels failures.
    const char* browse;
    // Label and pattern alternate between single bars, several patterns are parted by semicolons,
    // and a double bar ends the string.
    const char* filter;
    // Also decides the request's flags: opening demands an existing file, saving asks before
    // overwriting.
    bool save;
    std::vector<Entry> entries;
};

// What the user saw of one dialog.
struct Seen {
    // Read once, at the first tick that finds the dialog open.
    std::vector<std::string> filters;
    // One listing for each entry of the case, in the same order.
    std::vector<std::vector<std::string>> listed;
};

class FileDialogFiltersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::Gui::Install(&lvtest::OffscreenBackend());
        // Bounds the whole test: a run that hangs quits with 99, where the worker's normal end
        // gives 0. As an entry may wait 5 seconds for its list, 24 entries that never settle
        // already use up these 120 seconds.
        QTimer::singleShot(120000, [] { plat::Gui::Quit(99); });
        for (const std::string& f : kFiles)
            lvtest::WriteWholeFile(dir.File(f), "x\n");
        std::filesystem::create_directory(dir.File("sub"));
    }
    void TearDown() override { plat::Gui::Uninstall(); }

    lvtest::TempFolder dir;
};

// The worker thread opens the dialogs one after another while a timer on the GUI thread plays the
// user. Nothing but the order ties the two together: the nth dialog seen is taken for the nth
// case.
TEST_F(FileDialogFiltersTest, EveryBrowseListsTheFilesItsFilterNames)
{
    const std::vector<std::string> all = Ending({});
    // The program's "*.*" has to arrive as "*", so that "recording", which has no dot, is listed
    // as well.
    const std::vector<Entry> allFiles = {{"All Files (*)", all}};
    const std::vector<Entry> images = {{"Bitmap Files (*.bmp)", Ending({".bmp"})},
                                       {"JPEG Files (*.jpg)", Ending({".jpg"})},
                                       {"GIF Files (*.gif)", Ending({".gif"})},
                                       {"PNG Files (*.png)", Ending({".png"})}};
    // The expected labels carry the patterns parted by spaces, whatever the program's label had:
    // "(*.carsrch, *.bincarsrch)" loses its comma, and a bare "Standard Search Files" gains
    // "(*.stdsrch)".
    const std::vector<Case> cases = {
        {"Input: single file", "IQ Files (*.kiq;*.tiq;*.bin)|*.kiq;*.tiq;*.bin|All Files (*.*)|*.*||", false,
         {{"IQ Files (*.kiq *.tiq *.bin)", Ending({".kiq", ".tiq", ".bin"})}, allFiles[0]}},
        {"Input: I file, Q file, Q folder", "IQ Files (*.kiq)|*.kiq||", false,
         {{"IQ Files (*.kiq)", Ending({".kiq"})}}},
        {"Input: WARP", "WARP Files (*.wdf)|*.wdf||", false, {{"WARP Files (*.wdf)", Ending({".wdf"})}}},
        {"Export",
         "All Files (*.kiq;*.tiq;*.mat;*.wdf;*.bin;*.txt)|*.kiq;*.tiq;*.mat;*.wdf;*.bin;*.txt|"
         "KIQ Files (*.kiq)|*.kiq|TIQ Files (*.tiq)|*.tiq|MAT Files (*.mat)|*.mat|WARP Files (*.wdf)|*.wdf|"
         "Agilent bin Files (*.bin)|*.bin|Text Files (*.txt)|*.txt||",
         true,
         {{"All Files (*.kiq *.tiq *.mat *.wdf *.bin *.txt)", Ending({".kiq", ".tiq", ".mat", ".wdf", ".bin", ".txt"})},
          {"KIQ Files (*.kiq)", Ending({".kiq"})},
          {"TIQ Files (*.tiq)", Ending({".tiq"})},
          {"MAT Files (*.mat)", Ending({".mat"})},
          {"WARP Files (*.wdf)", Ending({".wdf"})},
          {"Agilent bin Files (*.bin)", Ending({".bin"})},
          {"Text Files (*.txt)", Ending({".txt"})}}},
        {"Waveform Search", "IQ Files (*.kiq;*.tiq)|*.kiq;*.tiq|All Files (*.*)|*.*||", false,
         {{"IQ Files (*.kiq *.tiq)", Ending({".kiq", ".tiq"})}, allFiles[0]}},
        {"Read Search Results",
         "All Search Files|*.carsrch;*.bincarsrch;*.stdsrch;*.wavsrch;*.pulsrch;*.binpulsrch|"
         "Carrier Search Files|*.carsrch;*.bincarsrch|Standard Search Files|*.stdsrch|"
         "Waveform Search Files|*.wavsrch|Pulse Search Files|*.pulsrch;*.binpulsrch||",
         false,
         {{"All Search Files (*.carsrch *.bincarsrch *.stdsrch *.wavsrch *.pulsrch *.binpulsrch)",
           Ending({".carsrch", ".bincarsrch", ".stdsrch", ".wavsrch", ".pulsrch", ".binpulsrch"})},
          {"Carrier Search Files (*.carsrch *.bincarsrch)", Ending({".carsrch", ".bincarsrch"})},
          {"Standard Search Files (*.stdsrch)", Ending({".stdsrch"})},
          {"Waveform Search Files (*.wavsrch)", Ending({".wavsrch"})},
          {"Pulse Search Files (*.pulsrch *.binpulsrch)", Ending({".pulsrch", ".binpulsrch"})}}},
        {"Carrier Search Pruning", "Carrier Search Files (*.carsrch, *.bincarsrch)|*.carsrch;*.bincarsrch||", false,
         {{"Carrier Search Files (*.carsrch *.bincarsrch)", Ending({".carsrch", ".bincarsrch"})}}},
        {"Pulse Search Pruning", "Pulse Search Files (*.pulsrch, *.binpulsrch)|*.pulsrch;*.binpulsrch||", false,
         {{"Pulse Search Files (*.pulsrch *.binpulsrch)", Ending({".pulsrch", ".binpulsrch"})}}},
        {"Save and Recall Settings", "Settings Files (*.config)|*.config|All Files (*.*)|*.*||", false,
         {{"Settings Files (*.config)", Ending({".config"})}, allFiles[0]}},
        // A folder is chosen through a file name; the dialog has no filter.
        {"Save Playback Files folder", "", true, {{"", all}}},
        {"Save Image of a plot", "Bitmap Files (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg|GIF Files (*.gif)|*.gif|"
                                 "PNG Files (*.png)|*.png||",
         true, images},
        {"Save Data of a plot", "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||", true,
         {{"Text Files (*.txt)", Ending({".txt"})}, allFiles[0]}},
        {"Save Data of the current time domain", "KIQ Files (*.kiq)|*.kiq|Text Files (*.txt)|*.txt|All Files (*.*)|*.*||",
         true, {{"KIQ Files (*.kiq)", Ending({".kiq"})}, {"Text Files (*.txt)", Ending({".txt"})}, allFiles[0]}},
        {"Spectrogram data", "Scrolling Spectrogram Files (*.scrlspgm)|*.scrlspgm||", false,
         {{"Scrolling Spectrogram Files (*.scrlspgm)", Ending({".scrlspgm"})}}},
        {"Persistence data", "Persistence Spectrum Files (*.persspec)|*.persspec||", false,
         {{"Persistence Spectrum Files (*.persspec)", Ending({".persspec"})}}},
        {"Save carrier results",
         "Carrier Search Text Files (*.carsrch)|*.carsrch|Carrier Search Binary Files (*.bincarsrch)|*.bincarsrch||",
         true,
         {{"Carrier Search Text Files (*.carsrch)", Ending({".carsrch"})},
          {"Carrier Search Binary Files (*.bincarsrch)", Ending({".bincarsrch"})}}},
        {"Save pulse results",
         "Pulse Search Text Files (*.pulsrch)|*.pulsrch|Pulse Search Binary Files (*.binpulsrch)|*.binpulsrch||",
         true,
         {{"Pulse Search Text Files (*.pulsrch)", Ending({".pulsrch"})},
          {"Pulse Search Binary Files (*.binpulsrch)", Ending({".binpulsrch"})}}},
        {"Save waveform results", "Waveform Search Files (*.wavsrch)|*.wavsrch||", true,
         {{"Waveform Search Files (*.wavsrch)", Ending({".wavsrch"})}}},
        {"Save standard results", "Standard Search Files (*.stdsrch)|*.stdsrch||", true,
         {{"Standard Search Files (*.stdsrch)", Ending({".stdsrch"})}}},
        {"Error report", "Text Files (*.txt)|*.txt||", true, {{"Text Files (*.txt)", Ending({".txt"})}}},
    };

    // The user: in each dialog, picks each entry of the file-type box in turn
    // and reads what the list shows once it has settled on what the entry
    // names (or after a while, when it never does), then cancels.
    std::vector<Seen> seen;
    // The case and the entry the user has reached; they move on only in the timer's handler.
    std::size_t dialog = 0, entry = 0;
    // Ticks in a row on which the list was as expected.
    int steady = 0;
    auto deadline = std::chrono::steady_clock::now();
    bool picked = false;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        std::optional<plat::probe::FileDialogView> view = plat::probe::ShownFileDialog();
        // Between two dialogs there is nothing to do, and after the last case there is no case
        // left to index.
        if (!view || dialog >= cases.size())
            return;
        const Case& c = cases[dialog];
        if (seen.size() <= dialog)
            seen.push_back({view->filters, {}});
        if (!picked) {
            // The box counts from one, hence the + 1. With an empty filter there is no entry to
            // pick, and the list is read as it stands.
            if (!c.entries.empty() && c.filter[0])
                plat::probe::FileDialogChooseFilter(static_cast<int>(entry) + 1);
            picked = true;
            steady = 0;
            deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            // This view was taken before the pick, so the list is judged from the next tick on.
            return;
        }
        // A list that fills in the background may pass through what is
        // expected; it has to stay so.
        steady = view->listed == c.entries[entry].listed ? steady + 1 : 0;
        // Ten matching ticks of 20 ms make about 200 ms of calm; a mismatch on the fifth starts
        // the count again. Past the deadline the list is recorded as it is, and the comparison at
        // the end reports it.
        if (steady < 10 && std::chrono::steady_clock::now() < deadline)
            return;
        seen[dialog].listed.push_back(view->listed);
        picked = false;
        if (++entry < c.entries.size())
            return;
        // Both move on before the cancel, so the next dialog to appear is held against the next
        // case.
        entry = 0;
        ++dialog;
        plat::probe::FileDialogCancel();
    });
    user.start();

    plat::QtPrompter prompter;
    std::vector<bool> cancelled;
    plat::UiThread worker;
    ASSERT_TRUE(worker.Start({}));
    // Posted, not called and waited for: this thread has to go on to Run, which serves the
    // dialogs. The locals captured by reference outlive the task because of the Join below.
    worker.Post([&] {
        for (const Case& c : cases) {
            plat::FileDialogRequest request;
            request.save = c.save;
            request.filter = c.filter;
            request.filterIndex = 1;
            request.pathMustExist = true;
            request.fileMustExist = !c.save;
            request.overwritePrompt = c.save;
            request.initialFolder = dir.path;
            // A cancelled dialog gives no value, so true is expected for each case.
            cancelled.push_back(!prompter.ChooseFile(request).has_value());
        }
        plat::Gui::Quit(0);
    });
    EXPECT_EQ(plat::Gui::Run(), 0);
    worker.PostQuit();
    // The worker fills `cancelled` without a lock; it may be read only after this.
    worker.Join();

    // Stops here on a mismatch, since the loop indexes `seen` by case.
    ASSERT_EQ(seen.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.browse);
        EXPECT_TRUE(cancelled[i]);
        // The empty label of the dialog without a filter is left out, so that dialog has to show
        // no filters at all.
        std::vector<std::string> shown;
        for (const Entry& e : c.entries)
            if (!e.shown.empty())
                shown.push_back(e.shown);
        EXPECT_EQ(seen[i].filters, shown);
        ASSERT_EQ(seen[i].listed.size(), c.entries.size());
        for (std::size_t e = 0; e < c.entries.size(); ++e)
            EXPECT_EQ(seen[i].listed[e], c.entries[e].listed) << "entry " << e + 1;
    }
}

} // namespace
