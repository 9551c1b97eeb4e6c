/*
 * Builds the byte images of carrier and pulse result files, places them where the result dialogs
 * look for them, and drives those dialogs from a test. A fixture file passes from a record vector
 * through `CarrierBinary` or `PulseBinary` to `WriteFile`; reading back goes through the real file
 * classes instead, so the two directions check each other. The fixture publishes its threads
 * through process-wide pointers, which have to be set before the result thread starts and cleared
 * after it stops. Dialog contents are read on the result thread, while clicks and selections come
 * from the test thread.
 */
#include "ResultDialogRig.h"

#include "framework/CKWorkingFolder.h"
#include "platform/Dialog.h"
#include "recording/CKLVDataMgr.h"
#include "resources/LVResourceIds.h"
#include "search/CKCarrierSearchResultFile.h"
#include "search/CKLVPulseSearchResultDlg.h"
#include "search/CKLVSearchResultDlg.h"
#include "search/CKPulseSearchResultFile.h"
#include "search/CKSearchResultType.h"

#include <cstring>
#include <fstream>

namespace lvtest {

namespace {

// Copies the raw bytes of `value` in host order and checks no bounds, so `out` must already reach
// `at + sizeof value`. `Header` sizes the string for that.
template <class T>
void Put(std::string& out, std::size_t at, T value)
{
    std::memcpy(out.data() + at, &value, sizeof value);
}

// Returns the whole file zero-filled, not just its first 8 bytes, so records can be put by offset.
// Two records of 40 bytes give 88 bytes, with the second at 48.
std::string Header(int32_t version, int32_t count, std::size_t recordBytes)
{
    std::string out(8 + recordBytes * static_cast<std::size_t>(count), '\0');
    Put(out, 0, version);
    Put(out, 4, count);
    return out;
}

std::string CarrierFileName(int type)
{
    return type == SearchResultCarrier ? CKLVDataMgr::MakeCarrierSearchTempFileName()
                                       : CKLVDataMgr::MakePruningTempFileName();
}

} // namespace

// Version 2: flag, active, two reserved bytes, power (float) at 4, then
// frequency, bandwidth, start time and duration (doubles) from 8. Version 1
// has the same doubles and nothing that is read before them.
std::string CarrierBinary(int version, const std::vector<CarrierSearchResult>& records)
{
    std::string out = Header(version, static_cast<int32_t>(records.size()), 40);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::size_t at = 8 + 40 * i;
        const CarrierSearchResult& r = records[i];
        if (version == 2) {
            out[at] = static_cast<char>(r.flag);
            out[at + 1] = static_cast<char>(r.active);
            Put(out, at + 4, r.power);
        } else {
            // The `flag`, `active` and `power` of a record are not stored in version 1, so a test
            // cannot expect them back.
            out[at] = 1;
            out[at + 1] = 1;
        }
        Put(out, at + 8, r.frequency);
        Put(out, at + 16, r.bandwidth);
        Put(out, at + 24, r.startTime);
        Put(out, at + 32, r.duration);
    }
    return out;
}

// Version 1: peak and average power (floats), then start time, width, rise
// time, fall time and PRI (doubles).
std::string PulseBinary(const std::vector<PulseSearchResult>& records)
{
    std::string out = Header(1, static_cast<int32_t>(records.size()), 48);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::size_t at = 8 + 48 * i;
        const PulseSearchResult& r = records[i];
        Put(out, at, r.peakPower);
        Put(out, at + 4, r.averagePower);
        Put(out, at + 8, r.startTime);
        Put(out, at + 16, r.width);
        Put(out, at + 24, r.riseTime);
        Put(out, at + 32, r.fallTime);
        Put(out, at + 40, r.pri);
    }
    return out;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The unnamed stream is destroyed at the semicolon, which flushes and closes the file before a
    // dialog can open it.
    std::ofstream(path, std::ios::binary) << bytes;
}

void WriteCarrierResults(int type, const std::vector<CarrierSearchResult>& records)
{
    WriteFile(CarrierFileName(type), CarrierBinary(2, records));
}

void WritePulseResults(int type, const std::vector<PulseSearchResult>& records)
{
    WriteFile(CKLVPulseSearchResultDlg::ResultFileName(type), PulseBinary(records));
}

namespace {

template <class File, class Record>
std::vector<Record> ReadAll(const std::string& name)
{
    File file;
    file.SetFileName(name);
    std::vector<Record> out;
    // An empty file has to return here, as its last index would be 0 - 1 = -1.
    if (file.GetNumItems() == 0)
        return out;
    if (auto list = file.GetList(0, file.GetNumItems() - 1))
        for (int i = 0; i < list->GetCount(); ++i)
            out.push_back(*list->GetItem(i));
    return out;
}

} // namespace

std::vector<CarrierSearchResult> ReadCarrierResults(int type)
{
    return ReadAll<CKCarrierSearchResultFile, CarrierSearchResult>(CarrierFileName(type));
}

std::vector<PulseSearchResult> ReadPulseResults(int type)
{
    return ReadAll<CKPulseSearchResultFile, PulseSearchResult>(CKLVPulseSearchResultDlg::ResultFileName(type));
}

// ---- FileDlgHost ----

bool FileDlgHost::InitInstance()
{
    dlg = new CKLVSearchFileDlg;
    return dlg->Create(parent_);
}

// The window goes before the object that owns it. Clearing `dlg` keeps a later look at the public
// pointer from reaching a deleted dialog.
void FileDlgHost::ExitInstance()
{
    if (dlg)
        dlg->DestroyWindow();
    delete dlg;
    dlg = nullptr;
}

// ---- ResultDialogTest ----

void ResultDialogTest::SetUp()
{
    ShellTest::SetUp();
    plat::Gui::Install(&backend);
    frame.Create("Lumivra", plat::Rect{0, 0, 1200, 900}, plat::wstyle::Visible);
    gViewSpgmMgrThread = &viewSpgm;
    gDataMgrThread = &data;
    // The answer is registered before either the data worker or the result thread runs, so no
    // request can come ahead of it.
    data.AnswerText(static_cast<int>(DataMgrParam::BaseFileName), "");
    ASSERT_TRUE(viewSpgm.StartThread());
    ASSERT_TRUE(data.StartThread());
    results = std::make_unique<CKLVSearchResultThread>(&frame);
    gSearchResultThread = results.get();
    ASSERT_TRUE(results->StartThread());
    Sync();
    ASSERT_TRUE(results->GetResultDlg() && results->GetPulseResultDlg());
}

// The result thread stops first, while the workers it talks to still run. The global pointers are
// cleared only when no thread is left to use them, and the frame outlives `results`, which was
// given its address.
void ResultDialogTest::TearDown()
{
    results->StopThread();
    viewSpgm.StopThread();
    data.StopThread();
    gSearchResultThread = nullptr;
    gViewSpgmMgrThread = nullptr;
    gDataMgrThread = nullptr;
    results.reset();
    frame.DestroyWindow();
    plat::Gui::ProcessPending();
    plat::Gui::Uninstall();
    ShellTest::TearDown();
}

void ResultDialogTest::Sync()
{
    // Twice: a dialog may have asked its thread for more behind the first.
    SyncWith(*results);
    SyncWith(*results);
}

// A failed `ASSERT_TRUE` leaves only this helper, not the calling test, and then nothing is waited
// for.
void ResultDialogTest::Put(int32_t id, intptr_t type, intptr_t param2)
{
    ASSERT_TRUE(results->PutMessage(id, type, param2));
    Sync();
}

void ResultDialogTest::OnResults(const std::function<void()>& fn)
{
    ASSERT_TRUE(results->Thread().Call(fn));
}

std::vector<std::string> ResultDialogTest::Lines(plat::Dialog& dlg)
{
    std::vector<std::string> lines;
    OnResults([&] { lines = dlg.GetItems(res::IDC_RESULT_LIST); });
    return lines;
}

std::string ResultDialogTest::Count(plat::Dialog& dlg)
{
    std::string text;
    OnResults([&] { text = dlg.GetItemText(res::IDC_RESULT_COUNT); });
    return text;
}

std::string ResultDialogTest::Selected(plat::Dialog& dlg, int id)
{
    std::string text;
    OnResults([&] { text = dlg.GetItemText(id); });
    return text;
}

void ResultDialogTest::SelectLine(plat::Dialog& dlg, int line)
{
    ASSERT_TRUE(dlg.SimulateSelect(res::IDC_RESULT_LIST, line));
    // The empty call is a barrier: it returns once the result thread has got past what the
    // selection queued before it.
    OnResults([] {});
}

void ResultDialogTest::Click(plat::Dialog& dlg, int id)
{
    ASSERT_TRUE(dlg.SimulateClick(id));
    OnResults([] {});
}

std::vector<Served> ResultDialogTest::ViewSpgm()
{
    viewSpgm.Sync();
    return viewSpgm.Take();
}

std::vector<std::string> ResultDialogTest::Boxes() const
{
    std::vector<std::string> out;
    for (const auto& c : prompter.Calls()) {
        if (c.kind != plat::ScriptedPrompter::Call::Box)
            continue;
        std::string text = c.box.text;
        // A text of "Cannot read\n\nWould you like..." under the caption "Error" becomes "Error:
        // Cannot read"; a text without the offer is kept whole.
        const std::size_t cut = text.find("\n\nWould you like");
        out.push_back(c.box.caption + ": " + (cut == std::string::npos ? text : text.substr(0, cut)));
    }
    return out;
}

} // namespace lvtest
