// One search result file, as the user may hand it to File > Read Search
// Results File: read as a binary carrier file and a binary pulse file (count,
// records, pages, an in-memory sort, copies in both forms), and imported as
// the text form of each. An import must take exactly the lines whose first
// words are numbers read whole, with the values they give, and the text check
// must call a file valid only when all its lines are such records.

#include "FuzzSupport.h"
#include "WholeNumbers.h"

#include "recording/CKFileStream.h"
#include "recording/CKTextLineReader.h"
#include "search/CKCarrierSearchResultFile.h"
#include "search/CKPulseSearchResultFile.h"

#include <climits>
#include <vector>

namespace {

// The line's first words as numbers read whole, `count` of them (a line's
// text ends at a zero byte, as the readers see it).
bool WholeNumbers(std::string_view line, std::size_t count, std::vector<double>& values)
{
    const std::vector<std::string_view> words = lvfuzz::Words(lvfuzz::UpToZero(line), "", count);
    if (words.size() < count)
        return false;
    values.assign(count, 0.0);
    for (std::size_t k = 0; k < count; ++k)
        if (!CKNumberText::ParseDouble(words[k], values[k]))
            return false;
    return true;
}

bool WholeFloat(std::string_view line, std::size_t index, float& value)
{
    const std::vector<std::string_view> words = lvfuzz::Words(lvfuzz::UpToZero(line), "", index + 1);
    return words.size() > index && CKNumberText::ParseFloat(words[index], value);
}

bool WholeRecord(std::string_view line, int version, CarrierSearchResult& r)
{
    std::vector<double> v;
    if (!WholeNumbers(line, 4, v))
        return false;
    r = CarrierSearchResult();
    r.frequency = v[0];
    r.bandwidth = v[1];
    r.startTime = v[2];
    r.duration = v[3];
    return version == 1 || WholeFloat(line, 4, r.power);
}

bool WholeRecord(std::string_view line, int, PulseSearchResult& r)
{
    std::vector<double> v;
    if (!WholeNumbers(line, 7, v) || !WholeFloat(line, 0, r.peakPower) || !WholeFloat(line, 1, r.averagePower))
        return false;
    r.startTime = v[2];
    r.width = v[3];
    r.riseTime = v[4];
    r.fallTime = v[5];
    r.pri = v[6];
    return true;
}

bool Same(const CarrierSearchResult& a, const CarrierSearchResult& b)
{
    using lvfuzz::SameValue;
    return SameValue(a.frequency, b.frequency) && SameValue(a.bandwidth, b.bandwidth) &&
           SameValue(a.startTime, b.startTime) && SameValue(a.duration, b.duration) && SameValue(a.power, b.power);
}

bool Same(const PulseSearchResult& a, const PulseSearchResult& b)
{
    using lvfuzz::SameValue;
    return SameValue(a.peakPower, b.peakPower) && SameValue(a.averagePower, b.averagePower) &&
           SameValue(a.startTime, b.startTime) && SameValue(a.width, b.width) && SameValue(a.riseTime, b.riseTime) &&
           SameValue(a.fallTime, b.fallTime) && SameValue(a.pri, b.pri);
}

// The records of the text form as their lines' words give them, and whether
// every line after the two heading lines is one (the text check's verdict).
template <typename File>
struct WholeText {
    std::vector<typename File::Record> records;
    bool valid = false;

    explicit WholeText(const std::string& name)
    {
        CKFileStream stream;
        if (!stream.Open(name.c_str(), "rb"))
            return;
        CKTextLineReader lines(stream, 0, 1 << 16);
        std::string_view line;
        int version = 0;
        if (!lines.Next(line) || !File::TraitsType::TextVersion(line, version))
            return;
        valid = lines.Next(line);
        typename File::Record r;
        while (lines.Next(line)) {
            if (WholeRecord(line, version, r))
                records.push_back(r);
            else
                valid = false;
        }
    }
};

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
    const WholeText<File> whole(name);
    lvfuzz::Attempt([&] { LV_FUZZ_CHECK(File::IsValidFile(name.c_str(), false) == whole.valid); });

    File imported;
    imported.SetFileName(name + ".imported");
    if (lvfuzz::Attempt([&] { imported.ReadFromTextFile(name.c_str()); }))
        lvfuzz::Attempt([&] {
            const int n = imported.GetNumItems();
            LV_FUZZ_CHECK(n >= 0 && static_cast<std::size_t>(n) == whole.records.size());
            if (n == 0)
                return;
            auto list = imported.GetList(0, n - 1);
            LV_FUZZ_CHECK(list != nullptr && list->GetCount() == n);
            for (int k = 0; k < n; ++k)
                LV_FUZZ_CHECK(Same(list->Items()[static_cast<std::size_t>(k)], whole.records[static_cast<std::size_t>(k)]));
        });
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
