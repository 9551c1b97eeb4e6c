// Result lists and files: appending pulse records to a result file in the
// search session's blocks, reading a 20-record page (the result dialog's
// page) from a file of 10^6 records, sorting 10^6 records in memory by the
// vector library's index sort next to std::sort of the same records, and
// pruning a file of 10^6 carriers.
//
//   cmake -B build/rel -DCMAKE_BUILD_TYPE=Release -DLV_BUILD_BENCH=ON -DLV_BUILD_TESTS=OFF
//   cmake --build build/rel --target bench_search_results && build/rel/bench/bench_search_results
//
// The files live in the system's temporary folder and are read from the page
// cache. "fopen_fwrite_fclose" appends the same bytes block by block with
// nothing else, for the cost of the file system itself. Times are wall-clock
// (UseRealTime).

#include <benchmark/benchmark.h>

#include "search/CKCarrierSearchPruning.h"
#include "search/CKCarrierSearchResultFile.h"
#include "search/CKPulseSearchResultFile.h"
#include "search/CKResultKeySort.h"
#include "vector/vlCore.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRecords = 1000000;

struct Folder {
    std::filesystem::path path;
    Folder()
    {
        vlSelectCpuVariant(); // as the program does at start-up
        path = std::filesystem::temp_directory_path() / ("lumivra-bench-search-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
    }
    ~Folder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string File(const char* name) const { return (path / name).string(); }
};

Folder& TheFolder()
{
    static Folder folder;
    return folder;
}

std::vector<PulseSearchResult> RandomPulses(int n)
{
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> any(0.0, 100.0);
    std::vector<PulseSearchResult> v(static_cast<std::size_t>(n));
    for (PulseSearchResult& p : v) {
        p.peakPower = static_cast<float>(-any(random));
        p.averagePower = p.peakPower - 3.0f;
        p.startTime = any(random);
        p.width = any(random) * 1e-6;
        p.riseTime = p.width / 10;
        p.fallTime = p.width / 8;
        p.pri = any(random) * 1e-3;
    }
    return v;
}

const std::string& PulseFile()
{
    static const std::string name = [] {
        const std::string n = TheFolder().File("pages.binpulsrch");
        CKPulseSearchResultFile f;
        f.SetFileName(n);
        CKPulseSearchResultList list;
        for (const PulseSearchResult& p : RandomPulses(kRecords))
            list.AddItem(p);
        f.WriteList(list);
        return n;
    }();
    return name;
}

void Append(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    CKPulseSearchResultList list;
    for (const PulseSearchResult& p : RandomPulses(block))
        list.AddItem(p);
    CKPulseSearchResultFile f;
    f.SetFileName(TheFolder().File("append.binpulsrch"));
    int64_t total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.Reset();
        state.ResumeTiming();
        for (int done = 0; done < kRecords; done += block)
            f.AddList(list);
        total += kRecords;
    }
    state.SetItemsProcessed(total);
}

// The floor of an append: per block, open the file, write the block's bytes
// at its end and close it again.
void RawAppend(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    std::vector<unsigned char> bytes(static_cast<std::size_t>(block) * 48, 1);
    const std::string name = TheFolder().File("raw.bin");
    int64_t total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::fclose(std::fopen(name.c_str(), "wb"));
        state.ResumeTiming();
        for (int done = 0; done < kRecords; done += block) {
            std::FILE* out = std::fopen(name.c_str(), "ab");
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
        total += kRecords;
    }
    state.SetItemsProcessed(total);
}

void PageRead(benchmark::State& state)
{
    CKPulseSearchResultFile f;
    f.SetFileName(PulseFile());
    std::mt19937 random(2);
    std::uniform_int_distribution<int> first(0, kRecords - 20);
    for (auto _ : state) {
        const int at = first(random);
        auto page = f.GetList(at, at + 19);
        benchmark::DoNotOptimize(page->GetItem(19)->pri);
    }
}

// Both sorts start each iteration from a copy of the same unsorted records
// and leave the records themselves in start-time order.
void KeySort(benchmark::State& state)
{
    const std::vector<PulseSearchResult> unsorted = RandomPulses(kRecords);
    CKPulseSearchResultList list;
    for (auto _ : state) {
        list.Items().assign(unsorted.begin(), unsorted.end());
        CKSortRecordsByKey(list.Items(), 2, true);
        benchmark::DoNotOptimize(list.Items().data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
}

void StdSort(benchmark::State& state)
{
    const std::vector<PulseSearchResult> unsorted = RandomPulses(kRecords);
    CKPulseSearchResultList list;
    for (auto _ : state) {
        list.Items().assign(unsorted.begin(), unsorted.end());
        std::sort(list.Items().begin(), list.Items().end(),
                  [](const PulseSearchResult& a, const PulseSearchResult& b) { return a.startTime < b.startTime; });
        benchmark::DoNotOptimize(list.Items().data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
}

// The result dialog's sort of a whole file: read, sort, write back.
void FileSortInMemory(benchmark::State& state)
{
    const std::string name = TheFolder().File("sort.binpulsrch");
    std::filesystem::copy_file(PulseFile(), name, std::filesystem::copy_options::overwrite_existing);
    CKPulseSearchResultFile f;
    f.SetFileName(name);
    bool ascending = true;
    for (auto _ : state) {
        f.SortInMemory(2, ascending);
        ascending = !ascending;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
}

void Pruning(benchmark::State& state)
{
    const std::string input = TheFolder().File("prune.bincarsrch");
    {
        std::mt19937_64 random(3);
        std::uniform_real_distribution<double> any(-1e6, 1e6);
        CKCarrierSearchResultList list;
        for (int i = 0; i < kRecords; ++i) {
            CarrierSearchResult c;
            c.frequency = any(random);
            c.bandwidth = std::abs(any(random)) / 100;
            c.startTime = i * 1e-3;
            c.duration = 1e-2;
            c.power = static_cast<float>(any(random) / 1e4 - 100);
            list.AddItem(c);
        }
        CKCarrierSearchResultFile f;
        f.SetFileName(input);
        f.WriteList(list);
    }
    CKCarrierSearchPruning pruning;
    pruning.SetInputFileName(input.c_str());
    pruning.SetOutputFileName(TheFolder().File("pruned.bincarsrch").c_str());
    // About half the carriers go: those within 500 kHz of the centre.
    pruning.frequency.thresholdOn = true;
    pruning.frequency.threshold = 5e5;
    pruning.SetFreqBoundaryType(BoundaryAbsLessEqual);
    for (auto _ : state)
        pruning.Compute();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
}

BENCHMARK(Append)->Name("append/AddList/block")->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RawAppend)->Name("append/fopen_fwrite_fclose/block")->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PageRead)->Name("page_read_20/GetList")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(KeySort)->Name("sort_1e6/index_sort")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StdSort)->Name("sort_1e6/std::sort")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FileSortInMemory)->Name("sort_1e6/file_SortInMemory")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Pruning)->Name("prune_1e6/Compute")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
