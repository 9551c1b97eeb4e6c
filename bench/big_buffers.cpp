// Big buffers: whole-file and chunk reads, the playback-size Set and the
// spectrogram. Every read and copy is timed side by side with its peer in the
// same iterations (this machine is shared and its load swings): `cat` of the
// 1 GiB kiq file from the page cache (a child process, wall time) for the
// reads, memcpy into a buffer that holds the chunk already for Set.
//
//  - KiqWhole/fresh: CKKIQFile::ReadFromFile of the whole 1 GiB file
//    (536,862,720 samples) by a new reader, as the data manager makes one per
//    read; KiqWhole/reused: by a reader that holds the samples of the last read.
//  - KiqPairChunk/whole: a playback chunk of 33,554,432 samples of a kiq pair:
//    the I and the Q reader (each reused) read the chunk, then it is joined into
//    a CKCArrayTD that holds a chunk already. KiqPairChunk/pieces: the same
//    chunk read by both readers in pieces of 2^18 samples, each piece joined
//    straight into its place, so the chunk is written once.
//  - KiqPairChunk/pairReader: the same chunk as the data manager reads it:
//    CKKIQPairReader with both files kept open, pieces joined straight into
//    the chunk array.
//  - TiqChunk: the same chunk size from a tiq file into a CKTIQFile that holds
//    one already.
//  - CKCArrayTD_Set/chunk: 33,554,432 samples into an array that holds that
//    many.
//  - TDSpgm/twice: CKTDSpgm::ComputeFromTD of 2^22 samples (1024 columns,
//    window 1025, 512 samples between rows: 8190 rows, a 64 MiB grid), two
//    calls in a row on the same grid; "allocs_2nd" counts the allocations of
//    the second call (C++ new and the vector library's allocator).
//
// Counters: "MB/s" file bytes read per second, "peer_MB/s" cat's, "x_cat" the
// ratio; for the whole-file reads also "numpy_MB/s" (numpy.fromfile of the
// samples and their conversion to float32, run by /usr/bin/python3 in the same
// iterations), "x_numpy" (numpy's time over ours) and "x_fromfile" (the time
// of numpy.fromfile alone, int16 without the conversion, over ours); "x_memcpy" Set's time over memcpy's.
//
// Run: build with -DLV_BUILD_BENCH=ON (Release), then bench/bench_big_buffers.
// It writes 1.5 GiB of recordings to the temporary folder and removes them.

#include "dsp/CKTDSpgm.h"
#include "recording/CKFileInfo.h"
#include "recording/CKKIQFile.h"
#include "recording/CKKIQPairReader.h"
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
#include <cstdio>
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
// The replacements above take their blocks from malloc, so free is their
// match (GCC cannot see that through the replacement).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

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
    // Seconds numpy takes for the same whole-file read as CKKIQFile's: the
    // samples after the header as int16 (numpy.fromfile; its part alone in
    // rawSeconds), then as float32 times the conversion factor; timed inside
    // the Python process, so its start-up does not count.
    static double NumpyWhole(const std::string& name, float factor, double& rawSeconds)
    {
        const std::string command =
            "/usr/bin/python3 -c \"import numpy as np, time, sys; t = time.perf_counter(); "
            "a = np.fromfile(sys.argv[1], dtype='<i2', offset=16384); r = time.perf_counter() - t; "
            "b = np.multiply(a, np.float32(sys.argv[2]), dtype=np.float32); "
            "print(time.perf_counter() - t, r)\" '" + name + "' " + std::to_string(factor);
        std::FILE* p = ::popen(command.c_str(), "r");
        double seconds = 0.0;
        if (!p || std::fscanf(p, "%lf %lf", &seconds, &rawSeconds) != 2 || ::pclose(p) != 0)
            return 0.0;
        return seconds;
    }
};

Files& TheFiles()
{
    static Files files;
    return files;
}

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Each case times its peer in the same iterations, interleaved with its own
// work, so that a ratio compares the two under the same load of this shared
// machine. The case's own time is what the benchmark reports.
struct SideBySide {
    double own = 0.0;
    double peer = 0.0;
    int64_t ownBytes = 0;
    int64_t peerBytes = 0;

    template <typename Work>
    void Own(benchmark::State& state, Work&& work, int64_t bytes)
    {
        const auto t0 = Clock::now();
        work();
        const double t = Since(t0);
        own += t;
        ownBytes += bytes;
        state.SetIterationTime(t);
    }
    template <typename Work>
    void Peer(Work&& work, int64_t bytes)
    {
        const auto t0 = Clock::now();
        work();
        peer += Since(t0);
        peerBytes += bytes;
    }
    // Throughput in MB/s of both and their ratio.
    void ReportRates(benchmark::State& state, const char* ratioName) const
    {
        const double ownRate = static_cast<double>(ownBytes) / own;
        const double peerRate = static_cast<double>(peerBytes) / peer;
        state.counters["MB/s"] = ownRate / 1e6;
        state.counters["peer_MB/s"] = peerRate / 1e6;
        state.counters[ratioName] = ownRate / peerRate;
    }
};

const std::vector<CKComplex>& ChunkSamples()
{
    static const std::vector<CKComplex> chunk = benchsignals::Noise(kChunk, 1u);
    return chunk;
}

// ------------------------------------------------------------------ Set

// "x_memcpy": the time of Set over that of memcpy into a buffer that holds
// the chunk already (its pages mapped).
void BM_CKCArrayTD_Set(benchmark::State& state)
{
    const std::vector<CKComplex>& src = ChunkSamples();
    std::vector<CKComplex> dst(kChunk);
    CKCArrayTD a;
    a.Set(kChunk, src.data(), 1e6, 0.0);
    SideBySide t;
    for (auto _ : state) {
        t.Peer([&] {
            std::memcpy(dst.data(), src.data(), kChunkBytes);
            benchmark::DoNotOptimize(dst.data());
            benchmark::ClobberMemory();
        }, int64_t(kChunkBytes));
        t.Own(state, [&] {
            a.Set(kChunk, src.data(), 1e6, 0.0);
            benchmark::DoNotOptimize(a.data);
        }, int64_t(kChunkBytes));
    }
    state.counters["memcpy_ms"] = 1e3 * t.peer / static_cast<double>(state.iterations());
    state.counters["x_memcpy"] = t.own / t.peer;
}
BENCHMARK(BM_CKCArrayTD_Set)->Name("CKCArrayTD_Set/chunk")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// ------------------------------------------------------------------ reads

// "x_cat": file bytes read per second over those of `cat` of the whole file.
void WholeKiq(benchmark::State& state, bool reuse)
{
    Files& f = TheFiles();
    std::unique_ptr<CKKIQFile> kept;
    if (reuse) {
        kept = std::make_unique<CKKIQFile>();
        kept->ReadFromFile(f.kiq.c_str());
    }
    SideBySide t;
    double numpySeconds = 0.0, numpyRawSeconds = 0.0;
    const float factor = static_cast<float>(static_cast<double>(1.0f / (32767.0f * 65536.0f)) * 65536.0);
    for (auto _ : state) {
        t.Peer([&] { Files::Cat(f.kiq); }, f.kiqBytes);
        double raw = 0.0;
        numpySeconds += Files::NumpyWhole(f.kiq, factor, raw);
        numpyRawSeconds += raw;
        t.Own(state, [&] {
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
        }, f.kiqBytes);
    }
    t.ReportRates(state, "x_cat");
    if (numpySeconds > 0.0) {
        state.counters["numpy_MB/s"] = static_cast<double>(t.ownBytes) / numpySeconds / 1e6;
        state.counters["x_numpy"] = numpySeconds / t.own;
        state.counters["x_fromfile"] = numpyRawSeconds / t.own;
    }
}
BENCHMARK_CAPTURE(WholeKiq, fresh, false)->Name("KiqWhole/fresh")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(WholeKiq, reused, true)->Name("KiqWhole/reused")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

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
    SideBySide t;
    for (auto _ : state) {
        skip = (skip + kChunk) % (kKiqPoints - kChunk);
        t.Peer([&] { Files::Cat(f.kiq); }, f.kiqBytes);
        t.Own(state, [&] {
            ReadChunk(i, f.kiq, skip);
            ReadChunk(q, f.kiq, skip);
            chunk.Set(i.numPoints, i.data, q.data, i.sampleRate, i.startTime);
            benchmark::DoNotOptimize(chunk.data);
        }, 2 * int64_t(2) * kChunk);
    }
    t.ReportRates(state, "x_cat");
}
BENCHMARK(BM_KiqPairChunk)->Name("KiqPairChunk/whole")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
    SideBySide t;
    for (auto _ : state) {
        skip = (skip + kChunk) % (kKiqPoints - kChunk);
        t.Peer([&] { Files::Cat(f.kiq); }, f.kiqBytes);
        t.Own(state, [&] {
            cksignal::MakeRoom(chunk.data, chunk.numPoints, kChunk);
            for (int32_t done = 0; done < kChunk; done += kPiece) {
                ReadChunk(i, f.kiq, skip + done, kPiece);
                ReadChunk(q, f.kiq, skip + done, kPiece);
                CKArrayMath::CopyArray(i.data, q.data, i.numPoints, chunk.data + done);
            }
            chunk.sampleRate = i.sampleRate;
            benchmark::DoNotOptimize(chunk.data);
        }, 2 * int64_t(2) * kChunk);
    }
    t.ReportRates(state, "x_cat");
}
BENCHMARK(BM_KiqPairChunkPieces)->Name("KiqPairChunk/pieces")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The data manager's way: CKKIQPairReader keeps both files open and reads
// the chunk in pieces straight into the chunk array that holds one already.
void BM_KiqPairReader(benchmark::State& state)
{
    Files& f = TheFiles();
    CKKIQPairReader reader;
    CKReadOptions options;
    options.partialRead = 1;
    options.skipByPoints = 1;
    options.readByPoints = 1;
    options.readPoints = kChunk;
    CKCArrayTD chunk;
    reader.Read(f.kiq, f.kiq, options, chunk);
    int64_t skip = 0;
    SideBySide t;
    for (auto _ : state) {
        skip = (skip + kChunk) % (kKiqPoints - kChunk);
        options.skipPoints = skip;
        t.Peer([&] { Files::Cat(f.kiq); }, f.kiqBytes);
        t.Own(state, [&] {
            reader.Read(f.kiq, f.kiq, options, chunk);
            benchmark::DoNotOptimize(chunk.data);
        }, 2 * int64_t(2) * kChunk);
        if (chunk.numPoints != kChunk)
            state.SkipWithError("short read");
    }
    t.ReportRates(state, "x_cat");
}
BENCHMARK(BM_KiqPairReader)->Name("KiqPairChunk/pairReader")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TiqChunk(benchmark::State& state)
{
    Files& f = TheFiles();
    CKTIQFile tiq;
    tiq.partialRead = 1;
    tiq.skipByPoints = 1;
    tiq.readByPoints = 1;
    tiq.readPoints = kChunk;
    tiq.ReadFromFile(f.tiq.c_str());
    SideBySide t;
    for (auto _ : state) {
        tiq.skipPoints = tiq.skipPoints == 0 ? kChunk : 0;
        t.Peer([&] { Files::Cat(f.kiq); }, f.kiqBytes);
        t.Own(state, [&] {
            tiq.ReadFromFile(f.tiq.c_str());
            benchmark::DoNotOptimize(tiq.data);
        }, int64_t(8) * kChunk);
    }
    t.ReportRates(state, "x_cat");
}
BENCHMARK(BM_TiqChunk)->Name("TiqChunk")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
        const auto t0 = Clock::now();
        s.ComputeFromTD();
        first += Since(t0);
        const long before = gAllocations.load();
        const auto t1 = Clock::now();
        s.ComputeFromTD();
        second += Since(t1);
        allocs = gAllocations.load() - before;
        if (s.numRows != 8190 || s.numCols != 1024 || s.windowLength != 1025)
            state.SkipWithError("unexpected grid");
        benchmark::DoNotOptimize(s.output);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["first_ms"] = 1e3 * first / n;
    state.counters["second_ms"] = 1e3 * second / n;
    state.counters["allocs_2nd"] = static_cast<double>(allocs);
}
BENCHMARK(BM_TDSpgmTwice)->Name("TDSpgm/twice")->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
