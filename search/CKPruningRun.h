#pragma once
// The flow the carrier and pulse pruning share: the records of the input
// result file are read a page at a time, each is tested, and the kept ones go
// to the output file in batches of 100 (the first batch replacing the file,
// the later ones appended), so a file of any length is pruned in bounded
// memory and the output holds the kept records in input order.
//
// A text input (its name ends in the text extension, in any letter case) is
// first converted into a private working file of its own, which goes away
// afterwards; the user's files are only read. An output that is the input
// file itself is refused before anything is written.

#include "framework/CKError.h"
#include "framework/CKStatusBar.h"
#include "search/CKBinaryResultFile.h"
#include "search/CKPrivateTempFile.h"
#include "search/CKPruningTypes.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace cksearch {

constexpr int kPruningBatch = 100;
constexpr int kPruningPage = 4096;

inline bool HasExtension(const std::string& fileName, const char* extension)
{
    std::string ext = std::filesystem::path(fileName).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == extension;
}

// Runs one pruning. keep(record) says whether a record stays, and may change
// what is written of it. Errors are raised to the caller.
template <typename File, typename Keep>
void RunPruning(const File& input, const File& output, const std::string& workingFolder, CKStatusBar* bar,
                const char* textExtension, const char* binaryExtension, Keep keep)
{
    using List = typename File::List;
    const std::string inputName = input.GetFileName();
    const std::string outputName = output.GetFileName();
    if (SameFile(inputName.c_str(), outputName.c_str()))
        throw new CKError("The pruning output file is the same as its input file.");

    File source;
    std::unique_ptr<CKPrivateTempFile> converted;
    if (HasExtension(inputName, textExtension)) {
        converted = std::make_unique<CKPrivateTempFile>(workingFolder, binaryExtension);
        source.SetFileName(converted->Name());
        source.ReadFromTextFile(inputName.c_str());
    } else {
        source.SetFileName(inputName);
    }

    List kept;
    const int n = source.GetNumItems();
    output.Reset();
    if (bar) {
        bar->SetProgressRange(StatusBarSlot::Session, 100);
        bar->ResetProgress(StatusBarSlot::Session);
        bar->SetPaneText(StatusBarSlot::Session, "Search Pruning progress");
    }
    bool written = false;
    auto flush = [&] {
        if (written) {
            output.AddList(&kept);
        } else {
            output.WriteList(&kept);
            written = true;
        }
        kept.Clear();
    };
    int position = 0;
    for (int first = 0; first < n; first += kPruningPage) {
        const int last = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(first) + kPruningPage, n) - 1);
        std::unique_ptr<List> page = source.GetList(first, last);
        if (!page)
            break;
        for (int j = 0; j < page->GetCount(); ++j) {
            auto& record = page->Items()[static_cast<std::size_t>(j)];
            if (keep(record)) {
                kept.AddItem(record);
                if (kept.GetCount() == kPruningBatch)
                    flush();
            }
            const int at = static_cast<int>((static_cast<int64_t>(first) + j + 1) * 100 / n);
            if (bar && at != position) {
                position = at;
                bar->SetProgress(StatusBarSlot::Session, position);
            }
        }
    }
    if (kept.GetCount() > 0)
        flush();
}

// The status bar's slot as the pruning leaves it, after success or failure.
inline void ClearPruningProgress(CKStatusBar* bar)
{
    if (!bar)
        return;
    bar->ResetProgress(StatusBarSlot::Session);
    bar->SetPaneText(StatusBarSlot::Session, " ");
}

} // namespace cksearch

namespace cksearch {

inline void SetBoundaryType(PruningBoundaryType& member, int type, const char* method)
{
    if (type < BoundaryNone || type > BoundaryAbsGreaterEqual)
        throw new CKError("Unknown pruning boundary type.", method);
    member = static_cast<PruningBoundaryType>(type);
}

// Runs the pruning, reporting an error instead of raising it.
template <typename File, typename Keep>
void ComputeAndReport(const char* method, const File& input, const File& output, const std::string& workingFolder,
                      CKStatusBar* bar, const char* textExtension, const char* binaryExtension, Keep keep)
{
    try {
        RunPruning(input, output, workingFolder, bar, textExtension, binaryExtension, keep);
        ClearPruningProgress(bar);
    } catch (CKError* e) {
        ClearPruningProgress(bar);
        e->AddFunctionName(method);
        e->ReportAndDelete();
    }
}

} // namespace cksearch
