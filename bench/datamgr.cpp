// The data manager's block reads (ReadFileData through its thread, as the
// engines ask for them) from the page cache, against `cat` of the same bytes.
//
//   cmake -B build/rel -DCMAKE_BUILD_TYPE=Release -DLV_BUILD_BENCH=ON -DLV_BUILD_TESTS=OFF
//   cmake --build build/rel --target bench_datamgr && build/rel/bench/bench_datamgr
//
// Every recording holds one playback chunk, 33,554,432 points. Two read sizes:
// the whole chunk in one request (playback; its first read, into fresh
// memory, is not timed), and the file in blocks of
// 100,000 points (export), each with one request object kept for all reads as
// the engines keep theirs. MB/s counts the recording's bytes on disk; the
// counter `vs_cat` is that rate over the rate of `cat` of the same files,
// timed in the same run just before.

#include <benchmark/benchmark.h>

#include "framework/CKUIThread.h"
#include "recording/CKAgilentBinFile.h"
#include "recording/CKKIQFile.h"
#include "recording/CKLVDataMgr.h"
#include "recording/CKLVDataMgrThread.h"
#include "recording/CKTIQFile.h"
#include "recording/CKWARPFile.h"
#include "recording/DataReadRequest.h"
#include "vector/vlCore.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

constexpr int32_t kChunk = 33554432; // the playback chunk
constexpr int32_t kExportBlock = 100000;

struct Recording {
    std::string input;              // the name the data manager is given
    std::vector<std::string> files; // what lies on disk
    int64_t bytes = 0;
    int textFormat = 0;             // a text layout, 0 for the binary formats
    double catSeconds = 0.0;
};

void WriteRaw(const std::string& name, const void* data, std::size_t bytes, bool append = false)
{
    std::FILE* f = std::fopen(name.c_str(), append ? "ab" : "wb");
    if (!f || std::fwrite(data, 1, bytes, f) != bytes || std::fclose(f) != 0)
        std::abort();
}

double SecondsOf(const std::function<void()>& fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Cat(const Recording& r)
{
    std::string command = "cat";
    for (const std::string& f : r.files)
        command += " '" + f + "'";
    command += " > /dev/null";
    if (std::system(command.c_str()) != 0)
        std::abort();
}

class Bench {
public:
    Bench()
    {
        vlSelectCpuVariant(); // as the program does at start-up
        folder = std::filesystem::temp_directory_path() / ("lumivra-bench-datamgr-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        MakeKIQ();
        MakeTIQ();
        MakeAgilent();
        MakeWARP();
        MakeCSV();
        for (auto& [name, r] : recordings) {
            for (const std::string& f : r.files)
                r.bytes += static_cast<int64_t>(std::filesystem::file_size(f));
            Cat(r); // into the page cache
            double best = 1e30;
            for (int k = 0; k < 3; ++k)
                best = std::min(best, SecondsOf([&] { Cat(r); }));
            r.catSeconds = best;
        }
        thread = std::make_unique<CKLVDataMgrThread>(nullptr);
        gDataMgrThread = thread.get();
        if (!thread->StartThread())
            std::abort();
    }
    ~Bench()
    {
        thread->StopThread();
        gDataMgrThread = nullptr;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    const Recording& Select(const std::string& name)
    {
        const Recording& r = recordings.at(name);
        if (r.textFormat) {
            thread->SetParam(static_cast<int>(DataMgrParam::TextSampleRate), 0, 1e6);
            thread->SetParam(r.textFormat, static_cast<int>(DataMgrParam::TextDataFormat), 0);
        }
        thread->SetParam(false, static_cast<int>(DataMgrParam::UseSeparateIQFiles), 0);
        thread->SetParam(r.input.c_str(), static_cast<int>(DataMgrParam::InputFile), 0);
        // The text scan happens at the first request, outside the timing.
        int status = 0;
        thread->GetParam(status, static_cast<int>(DataMgrParam::TestReadFile), 0);
        return r;
    }

private:
    std::string Path(const std::string& name) const { return (folder / name).string(); }

    void MakeKIQ()
    {
        Recording r;
        r.input = Path("bench.kiq");
        std::vector<int16_t> samples(kChunk);
        for (const char* channel : {"_I.kiq", "_Q.kiq"}) {
            const std::string name = Path(std::string("bench") + channel);
            std::vector<uint8_t> header(CKKIQFile::kHeaderSize);
            CKKIQFile::ComposeHeader(header.data(), channel[1] == 'I', 3125000.0, 2.4e9, 10e3, 1.0f / (32767.0f * 65536.0f));
            for (int32_t i = 0; i < kChunk; ++i)
                samples[static_cast<std::size_t>(i)] = static_cast<int16_t>((i * 7 + (channel[1] == 'I' ? 0 : 3)) % 30000);
            WriteRaw(name, header.data(), header.size());
            WriteRaw(name, samples.data(), samples.size() * 2, true);
            r.files.push_back(name);
        }
        recordings["kiq pair"] = r;
    }

    void MakeTIQ()
    {
        Recording r;
        r.input = Path("bench.tiq");
        CKTIQFile tiq;
        tiq.sampleRate = 3125000.0;
        tiq.scaling = 1.0f / 65536.0f;
        tiq.centerFreq = 2.4e9;
        tiq.numPoints = kChunk;
        const std::string header = tiq.HeaderText();
        std::vector<int32_t> pairs(static_cast<std::size_t>(kChunk) * 2);
        for (std::size_t i = 0; i < pairs.size(); ++i)
            pairs[i] = static_cast<int32_t>((i * 13) % 100000) - 50000;
        WriteRaw(r.input, header.data(), header.size());
        WriteRaw(r.input, pairs.data(), pairs.size() * 4, true);
        tiq.numPoints = 0; // it owns no samples
        r.files.push_back(r.input);
        recordings["tiq"] = r;
    }

    void MakeAgilent()
    {
        Recording r;
        CKAgilentBinFile bin;
        bin.SetFileName(Path("bench.bin").c_str());
        bin.sampleRate = 3125000.0;
        bin.centerFreq = 2.4e9;
        bin.span = 2.5e6;
        bin.yScale = 1.0f / 32768.0f;
        bin.WriteHeader();
        r.input = Path("bench.bin");
        std::vector<int16_t> values(static_cast<std::size_t>(kChunk) * 2);
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<int16_t>((i * 5) % 60000 - 30000);
        WriteRaw(r.input, values.data(), values.size() * 2);
        r.files = {r.input, Path("bench.bin.txt")};
        recordings["Agilent bin"] = r;
    }

    void MakeWARP()
    {
        Recording r;
        CKWARPFile warp;
        warp.SetFileName(Path("bench.wdf").c_str());
        warp.sampleRate = 3125000.0;
        warp.scaleFactor = 1.0f;
        warp.WriteHeader();
        r.input = Path("bench.wdf");
        std::vector<uint8_t> bytes(kChunk);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 3);
        WriteRaw(r.input, bytes.data(), bytes.size());
        r.files = {r.input, Path("bench.whr")};
        recordings["WARP"] = r;
    }

    void MakeCSV()
    {
        Recording r;
        r.input = Path("bench.csv");
        r.textFormat = 3; // "I Q"
        std::FILE* f = std::fopen(r.input.c_str(), "wb");
        std::fputs("I,Q\r\n", f);
        for (int32_t k = 0; k < kChunk; ++k)
            std::fprintf(f, "%d,%d\r\n", k % 1000, -(k % 777));
        std::fclose(f);
        r.files.push_back(r.input);
        recordings["CSV"] = r;
    }

    std::filesystem::path folder;
    std::map<std::string, Recording> recordings;
    std::unique_ptr<CKLVDataMgrThread> thread;
};

Bench& TheBench()
{
    static Bench bench;
    return bench;
}

void Report(benchmark::State& state, const Recording& r)
{
    state.SetBytesProcessed(state.iterations() * r.bytes);
    state.counters["vs_cat"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * r.catSeconds, benchmark::Counter::kIsRate);
    state.counters["cat_MBps"] = static_cast<double>(r.bytes) / r.catSeconds / 1e6;
}

void BM_ReadChunk(benchmark::State& state, const char* format)
{
    const Recording& r = TheBench().Select(format);
    DataReadRequest request;
    // Whole files of one chunk: the same request as playback's. Playback keeps
    // its request, so every chunk after its first lands in memory touched
    // before: the first read (fresh memory) stays out of the timing.
    auto read = [&] {
        request.partialRead = 1;
        request.skipByPoints = 1;
        request.skipPoints = 0;
        request.readByPoints = 1;
        request.readPoints = kChunk;
        CKUIThread::SetParam(&request, static_cast<int>(DataMgrParam::ReadData));
        benchmark::DoNotOptimize(request.data->data);
    };
    read();
    for (auto _ : state)
        read();
    if (request.data->numPoints != kChunk)
        state.SkipWithError("short read");
    Report(state, r);
}

void BM_ReadExportBlocks(benchmark::State& state, const char* format)
{
    const Recording& r = TheBench().Select(format);
    DataReadRequest request;
    request.partialRead = 1;
    request.skipByPoints = 1;
    request.readByPoints = 1;
    request.readPoints = kExportBlock;
    int64_t points = 0;
    for (auto _ : state) {
        points = 0;
        for (int64_t skip = 0; skip < kChunk; skip += kExportBlock) {
            request.skipPoints = skip;
            CKUIThread::SetParam(&request, static_cast<int>(DataMgrParam::ReadData));
            points += request.data->numPoints;
            benchmark::DoNotOptimize(request.data->data);
        }
    }
    if (points != kChunk)
        state.SkipWithError("short read");
    Report(state, r);
}

#define LV_FORMAT_BENCH(label)                                                                            \
    BENCHMARK_CAPTURE(BM_ReadChunk, label, label)->UseRealTime()->Unit(benchmark::kMillisecond);          \
    BENCHMARK_CAPTURE(BM_ReadExportBlocks, label, label)->UseRealTime()->Unit(benchmark::kMillisecond)

const char* const kKIQ = "kiq pair";
const char* const kTIQ = "tiq";
const char* const kAgilent = "Agilent bin";
const char* const kWARP = "WARP";
const char* const kCSV = "CSV";
LV_FORMAT_BENCH(kKIQ);
LV_FORMAT_BENCH(kTIQ);
LV_FORMAT_BENCH(kAgilent);
LV_FORMAT_BENCH(kWARP);
BENCHMARK_CAPTURE(BM_ReadChunk, kCSV, kCSV)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_ReadExportBlocks, kCSV, kCSV)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
