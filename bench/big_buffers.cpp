// Big buffers: whole-file and chunk reads, the playback-size Set and the
// spectrogram, each next to its plain peer in the same run.
//
//  - Cat/kiq1GiB: `cat` of a 1 GiB kiq file from the page cache (a child
//    process, wall time); the reads below report "x_cat", their throughput in
//    file bytes per second over cat's.
//  - KiqWhole/fresh: CKKIQFile::ReadFromFile of the whole file by a new reader
//    (the data manager makes one per read), 536,862,720 samples;
//    KiqWhole/reused: the same by a reader that already holds them.
//  - KiqPairChunk: a playback chunk of 33,554,432 samples of a kiq pair (I and
//    Q reader, each reused, then joined into a CKCArrayTD that already holds a
//    chunk), chunk after chunk through the file.
//  - TiqChunk: the same chunk size from a tiq file into a CKTIQFile that
//    already holds one.
//  - Memcpy/chunk and CKCArrayTD_Set/chunk: 33,554,432 samples into a buffer
//    (an array) that already holds that many; "x_memcpy" is the time over
//    memcpy's.
//  - TDSpgm/twice: CKTDSpgm::ComputeFromTD of 2^22 samples (1024 columns,
//    window 1025, 512 samples between rows: 8190 rows, a 64 MiB grid), two
//    calls in a row on the same grid; "allocs_2nd" counts the allocations of
//    the second call (C++ new and the vector library's allocator).
//
// Run: build with -DLV_BUILD_BENCH=ON (Release), then bench/bench_big_buffers.
// It writes 1.5 GiB of recordings to the temporary folder and removes them.

#include "dsp/CKTDSpgm.h"
#include "recording/CKFileInfo.h"
#include "recording/CKKIQFile.h"
#include "recording/CKTIQFile.h"
#include "signal/CKArrayMath.h"
#include "signal/CKCArray.h"
#include "signal/CKSignalBuffer.h"
#include "vector/vlCore.h"

#include "BenchSignals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>
#include <unistd.h>

// ------------------------------------------------------------------ allocation count

namespace {
std::atomic<long> gAllocations{0};

void* Counted(std::size_t n)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n == 0 ? 1 : n);
}
} // namespace

void* operator new(std::size_t n)
{
    if (void* p = Counted(n))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n)
{
    if (void* p = Counted(n))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

void* CountedVl(std::size_t n)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n);
}

const int gLevel = [] {
    vlSelectCpuVariant(); // as the program does at start-up
    vlAllocatorTable.allocate = CountedVl;
    return vlActiveCpuVariant;
}();

constexpr int64_t kKiqPoints = (int64_t(1) << 29) - 8192; // 1 GiB with its header
constexpr int32_t kChunk = 33554432;
constexpr int32_t kWriteBlock = 1 << 20;
constexpr std::size_t kChunkBytes = std::size_t(kChunk) * sizeof(CKComplex);

struct Files {
    std::filesystem::path folder;
    std::string kiq;
    std::string tiq;
    int64_t kiqBytes = 0;

    Files()
    {
        folder = std::filesystem::temp_directory_path() / ("lumivra-bench-big-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        kiq = (folder / "big.kiq").string();
        tiq = (folder / "big.tiq").string();

        CKFileInfo info;
        info.numPoints = kKiqPoints;
        info.sampleRate = 3125000.0;
        info.scaleFactor = 1.0f / (32767.0f * 65536.0f);
        CKKIQFile writer;
        writer.CreateOutputFile(&info, kiq.c_str());
        std::vector<float> block(kWriteBlock);
        for (int64_t done = 0; done < kKiqPoints; done += kWriteBlock) {
            const int32_t n = static_cast<int32_t>(std::min<int64_t>(kWriteBlock, kKiqPoints - done));
            for (int32_t i = 0; i < n; ++i)
                block[static_cast<std::size_t>(i)] = static_cast<float>((done + i) % 65521) / 65521.0f - 0.5f;
            writer.AppendToOutputFile(n, block.data(), info.scaleFactor);
        }
        writer.CloseOutputFile();
        kiqBytes = static_cast<int64_t>(std::filesystem::file_size(kiq));

        // Two chunks of tiq samples.
        const std::vector<CKComplex> x = benchsignals::Noise(kChunk, 3u);
        CKTIQFile t;
        t.Set(kChunk, x.data(), 3125000.0, 0.0);
        t.scaling = 1.0f / 2147483647.0f;
        t.WriteToFile(tiq.c_str());
        t.AppendToFile(tiq.c_str());
        Cat(kiq); // into the page cache
        Cat(tiq);
    }
    ~Files()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    static void Cat(const std::string& name)
    {
        const std::string command = "cat '" + name + "' > /dev/null";
        if (std::system(command.c_str()) != 0)
            std::abort();
    }
};

Files& TheFiles()
{
    static Files files;
    return files;
}

// Throughput and time of the peers, measured first in the same run.
double gCatBytesPerSecond = 0.0;
double gMemcpySeconds = 0.0;

void ReportAgainstCat(benchmark::State& state, double seconds, int64_t bytes)
{
    const double rate = static_cast<double>(bytes) / seconds;
    state.counters["MB/s"] = rate / 1e6;
    if (gCatBytesPerSecond > 0.0)
        state.counters["x_cat"] = rate / gCatBytesPerSecond;
}

double Seconds(benchmark::State& state, double total)
{
    return total / static_cast<double>(state.iterations());
}

// ------------------------------------------------------------------ cat, memcpy

void BM_Cat(benchmark::State& state)
{
    Files& f = TheFiles();
    double total = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Files::Cat(f.kiq);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    gCatBytesPerSecond = static_cast<double>(f.kiqBytes) / Seconds(state, total);
    state.counters["MB/s"] = gCatBytesPerSecond / 1e6;
}
BENCHMARK(BM_Cat)->Name("Cat/kiq1GiB")->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

const std::vector<CKComplex>& ChunkSamples()
{
    static const std::vector<CKComplex> chunk = benchsignals::Noise(kChunk, 1u);
    return chunk;
}

void BM_Memcpy(benchmark::State& state)
{
    const std::vector<CKComplex>& src = ChunkSamples();
    std::vector<CKComplex> dst(kChunk);
    double total = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(dst.data(), src.data(), kChunkBytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    gMemcpySeconds = Seconds(state, total);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kChunkBytes));
}
BENCHMARK(BM_Memcpy)->Name("Memcpy/chunk")->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_CKCArrayTD_Set(benchmark::State& state)
{
    const std::vector<CKComplex>& src = ChunkSamples();
    CKCArrayTD a;
    a.Set(kChunk, src.data(), 1e6, 0.0);
    double total = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        a.Set(kChunk, src.data(), 1e6, 0.0);
        benchmark::DoNotOptimize(a.data);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kChunkBytes));
    if (gMemcpySeconds > 0.0)
        state.counters["x_memcpy"] = Seconds(state, total) / gMemcpySeconds;
}
BENCHMARK(BM_CKCArrayTD_Set)->Name("CKCArrayTD_Set/chunk")->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// ------------------------------------------------------------------ reads

void WholeKiq(benchmark::State& state, bool reuse)
{
    Files& f = TheFiles();
    std::unique_ptr<CKKIQFile> kept;
    if (reuse) {
        kept = std::make_unique<CKKIQFile>();
        kept->ReadFromFile(f.kiq.c_str());
    }
    double total = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (reuse) {
            kept->ReadFromFile(f.kiq.c_str());
            benchmark::DoNotOptimize(kept->data);
        } else {
            CKKIQFile kiq;
            kiq.ReadFromFile(f.kiq.c_str());
            benchmark::DoNotOptimize(kiq.data);
            if (kiq.numPoints != kKiqPoints)
                state.SkipWithError("short read");
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    ReportAgainstCat(state, Seconds(state, total), f.kiqBytes);
}
BENCHMARK_CAPTURE(WholeKiq, fresh, false)->Name("KiqWhole/fresh")->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(WholeKiq, reused, true)->Name("KiqWhole/reused")->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void ReadChunk(CKKIQFile& r, const std::string& name, int64_t skip, int32_t count = kChunk)
{
    r.partialRead = 1;
    r.skipByPoints = 1;
    r.skipPoints = skip;
    r.readByPoints = 1;
    r.readPoints = count;
    r.ReadFromFile(name.c_str());
}

void BM_KiqPairChunk(benchmark::State& state)
{
    Files& f = TheFiles();
    // The same file serves as I and Q: the bytes read are what counts.
    CKKIQFile i, q;
    CKCArrayTD chunk;
    ReadChunk(i, f.kiq, 0);
    ReadChunk(q, f.kiq, 0);
    chunk.Set(i.numPoints, i.data, q.data, i.sampleRate, i.startTime);
    int64_t skip = 0;
    double total = 0.0;
    int64_t bytes = 0;
    for (auto _ : state) {
        skip = (skip + kChunk) % (kKiqPoints - kChunk);
        const auto t0 = std::chrono::steady_clock::now();
        ReadChunk(i, f.kiq, skip);
        ReadChunk(q, f.kiq, skip);
        chunk.Set(i.numPoints, i.data, q.data, i.sampleRate, i.startTime);
        benchmark::DoNotOptimize(chunk.data);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        bytes += 2 * int64_t(2) * chunk.numPoints;
    }
    ReportAgainstCat(state, total, bytes);
}
BENCHMARK(BM_KiqPairChunk)->Name("KiqPairChunk/whole")->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same chunk read in pieces of 2^18 samples by both readers, each piece
// joined straight into its place in the chunk: no full-size float copy of
// either channel, so the chunk is written once.
void BM_KiqPairChunkPieces(benchmark::State& state)
{
    Files& f = TheFiles();
    constexpr int32_t kPiece = 1 << 18;
    CKKIQFile i, q;
    CKCArrayTD chunk;
    int64_t skip = 0;
    double total = 0.0;
    int64_t bytes = 0;
    for (auto _ : state) {
        skip = (skip + kChunk) % (kKiqPoints - kChunk);
        const auto t0 = std::chrono::steady_clock::now();
        cksignal::MakeRoom(chunk.data, chunk.numPoints, kChunk);
        for (int32_t done = 0; done < kChunk; done += kPiece) {
            ReadChunk(i, f.kiq, skip + done, kPiece);
            ReadChunk(q, f.kiq, skip + done, kPiece);
            CKArrayMath::CopyArray(i.data, q.data, i.numPoints, chunk.data + done);
        }
        chunk.sampleRate = i.sampleRate;
        benchmark::DoNotOptimize(chunk.data);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        bytes += 2 * int64_t(2) * chunk.numPoints;
    }
    ReportAgainstCat(state, total, bytes);
}
BENCHMARK(BM_KiqPairChunkPieces)->Name("KiqPairChunk/pieces")->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TiqChunk(benchmark::State& state)
{
    Files& f = TheFiles();
    CKTIQFile t;
    t.partialRead = 1;
    t.skipByPoints = 1;
    t.readByPoints = 1;
    t.readPoints = kChunk;
    t.ReadFromFile(f.tiq.c_str());
    double total = 0.0;
    int64_t bytes = 0;
    for (auto _ : state) {
        t.skipPoints = t.skipPoints == 0 ? kChunk : 0;
        const auto t0 = std::chrono::steady_clock::now();
        t.ReadFromFile(f.tiq.c_str());
        benchmark::DoNotOptimize(t.data);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        bytes += int64_t(8) * t.numPoints;
    }
    ReportAgainstCat(state, total, bytes);
}
BENCHMARK(BM_TiqChunk)->Name("TiqChunk")->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ------------------------------------------------------------------ spectrogram

constexpr int kSpgmInput = 1 << 22;

void BM_TDSpgmTwice(benchmark::State& state)
{
    const std::vector<CKComplex> x = benchsignals::Noise(kSpgmInput, 2u);
    double first = 0.0, second = 0.0;
    long allocs = 0;
    for (auto _ : state) {
        CKTDSpgm s;
        s.SetInputData(kSpgmInput, x.data(), 1e6, 0.0);
        s.SetTimeStepIncrement(512);
        s.maxRows = 8190;
        s.numFreqPoints = 1024;
        s.requestedStartFreq = -500000.0;
        s.requestedStopFreq = 500000.0 - 1e6 / 1024.0;
        s.requestedStartTime = -1.0;
        s.rbw = 1.839e6 / 1024.0; // 1024 samples, made odd: 1025
        auto t0 = std::chrono::steady_clock::now();
        s.ComputeFromTD();
        auto t1 = std::chrono::steady_clock::now();
        const long before = gAllocations.load();
        s.ComputeFromTD();
        allocs = gAllocations.load() - before;
        auto t2 = std::chrono::steady_clock::now();
        first += std::chrono::duration<double>(t1 - t0).count();
        second += std::chrono::duration<double>(t2 - t1).count();
        if (s.numRows != 8190 || s.numCols != 1024 || s.windowLength != 1025)
            state.SkipWithError("unexpected grid");
        benchmark::DoNotOptimize(s.output);
    }
    state.counters["first_ms"] = 1e3 * Seconds(state, first);
    state.counters["second_ms"] = 1e3 * Seconds(state, second);
    state.counters["allocs_2nd"] = static_cast<double>(allocs);
}
BENCHMARK(BM_TDSpgmTwice)->Name("TDSpgm/twice")->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
