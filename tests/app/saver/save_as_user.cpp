// Runs one of the program's writers on a file named on the command line, as
// the user it is started as: the saves tests start it through setpriv as an
// unprivileged user, then look at what became of the file.
//
//     lv_save_as_user <writer> <file>
//
// Writers: settings, startup, results, plotdata, spgmdata, picture, export,
// kiq. Prints "saved" and exits 0, or prints the error's text and exits 1
// (2 for a wrong command line). The startup settings are saved as File >
// Save Startup Settings saves them, into the program's own folder: <file>
// must name "Lumivra Startup Settings.config" beside this program, which
// the tests place there. An error the program would show in a box (a save
// nobody waits for tells its failure so) is printed as "box: <text>" on one
// line, and the helper then exits 1.
//
// LV_SAVER_NAMED=1 makes the writer's file system one without unnamed files
// (O_TMPFILE); LV_SAVER_KILL=1 kills the process (SIGKILL) once the new file
// is written, before it is synced and takes the old one's place.
// LV_SAVER_TRACE=1 prints a line for each sync and move of the save before
// "saved": "SyncFile <inode>", "Place", "SyncFolder <inode>".
// LV_SAVER_FAIL=<step> makes that step of the save fail as a disk that
// fails does (EIO): WriteIn (the new content going over the old file, in
// place), Cut (the old file cut to it), SyncFile.

#include "framework/CKAppState.h"
#include "framework/CKError.h"
#include "framework/CKSettingsMessage.h"
#include "framework/CKSettingsSave.h"
#include "framework/CKUIThread.h"
#include "platform/ImageFile.h"
#include "platform/Picture.h"
#include "platform/Prompter.h"
#include "plots/CKPlot2D.h"
#include "plots/CKSpgmDataFile.h"
#include "recording/CKExportFiles.h"
#include "recording/CKFileInfo.h"
#include "recording/CKKIQFile.h"
#include "search/CKWaveformSearchResultList.h"

#include "platform/RegularFile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The writers' contents are each several blocks of a file system long (some
// kB), as real ones are: a save in place needs more room than a small old
// file holds.

// A settings thread as an engine is: it adds its lines when it serves a save.
class SettingsWorker : public CKUIThread {
public:
    explicit SettingsWorker(const char* key) : CKUIThread("SettingsWorker")
    {
        HandleMessage(MsgSaveSettings, [key](intptr_t p1, intptr_t) {
            CKSettingsMessage::Serve(p1, [key] {
                CKAppState::SetValue(key, 42);
                CKAppState::SetValue(key, std::string("a value"));
                for (int i = 0; i < 400; ++i)
                    CKAppState::SetValue((std::string(key) + " " + std::to_string(i)).c_str(), 1000.0 + i);
            });
        });
    }
    ~SettingsWorker() override { StopThread(); }
};

void SaveSettings(const std::string& file)
{
    // One thread: the lines of two would come in either order.
    SettingsWorker playback("Playback:key");
    if (!playback.StartThread())
        throw new CKError("The settings thread did not start.");
    CKAppState::SetFileName(file.c_str());
    CKSettingsSave save(file);
    save.Post({&playback});
    save.Wait(60000);
}

// The boxes the program would show, on one line each, answered as a user
// who wants no error details written.
class PrintingPrompter : public plat::Prompter {
public:
    plat::Answer MessageBox(const plat::MessageBoxRequest& request) override
    {
        std::string text = request.text;
        for (char& c : text)
            if (c == '\n')
                c = ' ';
        std::lock_guard<std::mutex> hold(lock_);
        std::printf("box: %s\n", text.c_str());
        std::fflush(stdout);
        ++shown_;
        return plat::Answer::Cancel;
    }
    std::optional<plat::FileChoice> ChooseFile(const plat::FileDialogRequest&) override { return std::nullopt; }
    std::optional<int> PopupMenu(const plat::PopupMenuRequest&) override { return std::nullopt; }

    int Shown()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return shown_;
    }

private:
    std::mutex lock_;
    int shown_ = 0;
};

// File > Save Startup Settings, as the main window runs it, with one
// settings thread; done once that thread has served the save.
void SaveStartupSettings(const std::string& file)
{
    if (file != CKAppState::GetProgramFolder() + "/" + CKAppState::kStartupSettingsFileName) {
        std::fprintf(stderr, "lv_save_as_user: the startup settings lie beside the program, not at %s\n",
                     file.c_str());
        std::exit(2);
    }
    SettingsWorker playback("Playback:key");
    if (!playback.StartThread())
        throw new CKError("The settings thread did not start.");
    try {
        CKSettingsSave::SaveStartupSettings({&playback});
    } catch (...) {
        ReportCaught(std::current_exception(), "lv_save_as_user");
    }
    playback.WaitUntilServed();
}

const std::vector<float>& Samples()
{
    static const std::vector<float> samples = {0.5f, -0.25f, 1.0f, 0.125f, -1.0f, 0.75f, 0.0f, -0.5f};
    return samples;
}

void SaveKiq(const std::string& file)
{
    CKKIQFile kiq;
    kiq.Set(static_cast<int>(Samples().size()), Samples().data(), 390625.0, 0.0);
    kiq.WriteToFile(file.c_str());
}

// The export's way: the writers open the file they are given by name, block
// by block, and the export commits it once the last block is in.
void Export(const std::string& file)
{
    CKExportFiles outputs;
    outputs.Begin({file});
    CKFileInfo info;
    info.isIFile = 1;
    info.numPoints = static_cast<int64_t>(Samples().size());
    info.sampleRate = 390625.0;
    info.scaleFactor = 1.0f / 65536.0f / 32767.0f;
    const int16_t stored[4] = {100, -200, 300, -400};
    CKKIQFile writer;
    try {
        writer.CreateOutputFile(&info, outputs.WriteName(0).c_str());
        writer.AppendStoredToOutputFile(4, stored);
        writer.CloseOutputFile();
        writer.ReopenOutputFile(outputs.WriteName(0).c_str());
        writer.AppendStoredToOutputFile(4, stored);
        writer.CloseOutputFile();
    } catch (CKError* e) {
        // As the export session tells a writer's failure: by the name chosen.
        outputs.ShowChosenNames(*e);
        throw;
    }
    outputs.Commit();
}

void SaveResults(const std::string& file)
{
    CKWaveformSearchResultList list;
    for (int i = 0; i < 300; ++i) {
        WaveformSearchResult r;
        r.shiftFrequency = 1.5e6 * i;
        r.correlationTime = 0.25 * i;
        r.confidence = 50.0f + static_cast<float>(i);
        list.AddItem(r);
    }
    list.WriteToFile(file.c_str());
}

void SavePlotData(const std::string& file)
{
    CKPlot2D plot;
    std::vector<double> t(600);
    std::vector<float> y(600);
    for (std::size_t i = 0; i < t.size(); ++i) {
        t[i] = 0.5 * static_cast<double>(i);
        y[i] = 0.25f * static_cast<float>(i % 7) - 1.5f;
    }
    plot.SetNumDatasets(1);
    plot.SetDatasetData(1, t.data(), y.data(), static_cast<int>(t.size()));
    plot.SaveDataToFile(file.c_str());
}

void SaveSpgmData(const std::string& file)
{
    CKPersSpecFileHeader header;
    header.startFreq = -1e6;
    header.stopFreq = 1e6;
    header.points = 64;
    header.rows = 64;
    header.powerMin = -100.0f;
    header.powerMax = 0.0f;
    const std::vector<plat::Rgb> words(64 * 64, plat::MakeRgb(10, 20, 30));
    CKSpgmDataFile::WritePersistence(file.c_str(), header, [&](int r) { return &words[r * 64]; });
}

void SavePicture(const std::string& file)
{
    std::string why;
    if (!plat::SaveImageFile(plat::Picture(64, 48, plat::MakeRgb(200, 30, 40)), file, plat::ImageFormat::Bmp, &why))
        throw new CKError(("The picture was not saved to \"" + file + "\": " + why).c_str());
}

} // namespace

int main(int argc, char** argv)
{
    const std::map<std::string, std::function<void(const std::string&)>> writers = {
        {"settings", SaveSettings}, {"startup", SaveStartupSettings},   {"results", SaveResults},
        {"plotdata", SavePlotData}, {"spgmdata", SaveSpgmData}, {"picture", SavePicture},
        {"export", Export},         {"kiq", SaveKiq},
    };
    if (argc != 3 || !writers.count(argv[1])) {
        std::fprintf(stderr, "usage: lv_save_as_user <writer> <file>\n");
        return 2;
    }
    const bool named = std::getenv("LV_SAVER_NAMED") != nullptr;
    const bool kill = std::getenv("LV_SAVER_KILL") != nullptr;
    const bool trace = std::getenv("LV_SAVER_TRACE") != nullptr;
    using Step = plat::FileReplacement::Step;
    const std::map<std::string, Step> failing = {
        {"WriteIn", Step::WriteIn}, {"Cut", Step::Cut}, {"SyncFile", Step::SyncFile}};
    const char* fail = std::getenv("LV_SAVER_FAIL");
    if (fail && !failing.count(fail)) {
        std::fprintf(stderr, "lv_save_as_user: no step %s to fail\n", fail);
        return 2;
    }
    if (named || kill || trace || fail) {
        const std::optional<Step> failed = fail ? std::optional<Step>(failing.at(fail)) : std::nullopt;
        plat::FileReplacement::SetProbe([named, kill, trace, failed](Step step, const std::string&, int fd) {
            if (named && step == Step::CreateUnnamed)
                return EOPNOTSUPP;
            if (failed == step)
                return EIO;
            if (kill && step == Step::SyncFile)
                std::raise(SIGKILL);
            struct stat st {};
            if (trace && step == Step::SyncFile && ::fstat(fd, &st) == 0)
                std::printf("SyncFile %llu\n", static_cast<unsigned long long>(st.st_ino));
            if (trace && step == Step::Place)
                std::printf("Place\n");
            if (trace && step == Step::SyncFolder && ::fstat(fd, &st) == 0)
                std::printf("SyncFolder %llu\n", static_cast<unsigned long long>(st.st_ino));
            return 0;
        });
    }
    PrintingPrompter boxes;
    plat::Prompter::Install(&boxes);
    try {
        writers.at(argv[1])(argv[2]);
    } catch (CKError* e) {
        std::printf("%s\n", e->GetMessage() ? e->GetMessage() : "(no message)");
        delete e;
        return 1;
    }
    if (boxes.Shown() > 0)
        return 1;
    std::printf("saved\n");
    return 0;
}
