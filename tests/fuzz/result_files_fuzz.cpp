// One search result file, as the user may hand it to File > Read Search
// Results File: read as a binary carrier file and a binary pulse file (count,
// records, pages, an in-memory sort, copies in both forms), and imported as
// the text form of each.

#include "FuzzSupport.h"

#include "search/CKCarrierSearchResultFile.h"
#include "search/CKPulseSearchResultFile.h"

#include <climits>

namespace {

template <typename File>
void ReadEveryWay(const std::string& name, std::size_t size)
{
    File file;
    file.SetFileName(name);
    int count = -1;
    if (lvfuzz::Attempt([&] { count = file.GetNumItems(); })) {
        // A count is only believed when the file holds its records.
        LV_FUZZ_CHECK(count >= 0);
        LV_FUZZ_CHECK(8 + static_cast<std::size_t>(count) * File::TraitsType::kRecordBytes <= size);
        lvfuzz::Attempt([&] {
            auto last = file.GetItem(count > 0 ? count - 1 : 0);
            LV_FUZZ_CHECK(last.has_value() == (count > 0));
            LV_FUZZ_CHECK(!file.GetItem(count).has_value());
        });
        lvfuzz::Attempt([&] {
            auto page = file.GetList(0, INT_MAX - 1);
            LV_FUZZ_CHECK(page == nullptr ? count == 0 : page->GetCount() == count);
        });
        lvfuzz::Attempt([&] { file.WriteToTextFile((name + ".txt").c_str()); });
        lvfuzz::Attempt([&] { file.WriteToBinaryFile((name + ".copy").c_str()); });
        lvfuzz::Attempt([&] { file.SortInMemory(static_cast<int>(size % 5), size % 2); });
        int sorted = -1;
        if (lvfuzz::Attempt([&] { sorted = file.GetNumItems(); }))
            LV_FUZZ_CHECK(sorted == count);
    }
    lvfuzz::Attempt([&] { File::IsValidFile(name.c_str(), true); });
    lvfuzz::Attempt([&] { File::IsValidFile(name.c_str(), false); });

    File imported;
    imported.SetFileName(name + ".imported");
    if (lvfuzz::Attempt([&] { imported.ReadFromTextFile(name.c_str()); }))
        lvfuzz::Attempt([&] { LV_FUZZ_CHECK(imported.GetNumItems() >= 0); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string name = lvfuzz::WriteScratchFile("results", data, size);
    ReadEveryWay<CKCarrierSearchResultFile>(name, size);
    // The carrier pass may have sorted the file in place: start again from
    // the input's own bytes.
    lvfuzz::WriteScratchFile("results", data, size);
    ReadEveryWay<CKPulseSearchResultFile>(name, size);
    return 0;
}
