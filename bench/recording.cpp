// Read throughput of the kiq and text readers from the page cache, against
// `cat` of the same file (a child process, so wall time is compared).
//
//   cmake -B build/bench -DCMAKE_BUILD_TYPE=Release -DLV_BUILD_BENCH=ON -DLV_BUILD_TESTS=OFF
//   cmake --build build/bench --target bench_recording && build/bench/bench/bench_recording
//
// The kiq file is read in chunks of 1 Mi samples by partial reads, as playback
// does; the text file is scanned once (count, largest value, offset table) and
// then read whole and in chunks.

#include <benchmark/benchmark.h>

#include "recording/CKKIQFile.h"
#include "recording/CKTxtIQInputFile.h"
#include "vector/vlCore.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// A multiple of kChunk, exactly 128 blocks, so neither the writing loop in Files nor the read loop
// in BM_KiqReadChunks has to handle a short last block.
constexpr int64_t kKiqPoints = 128 << 20; // 256 MiB of samples
constexpr int64_t kTextLines = 8 << 20; // about 180 MB
constexpr int32_t kChunk = 1 << 20;

// Owns the temporary folder, both input files and their sizes. The order in the constructor
// matters: each file is written and closed before its size is taken and before Cat reads it.
struct Files {
    std::filesystem::path folder;
    std::string kiq;
    std::string text;
    int64_t kiqBytes = 0;
    int64_t textBytes = 0;

    Files()
    {
        vlSelectCpuVariant(); // as the program does at start-up
        // The process id keeps two runs at the same time from writing into, or deleting, each
        // other's folder.
        folder = std::filesystem::temp_directory_path() / ("lumivra-bench-recording-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        kiq = (folder / "bench.kiq").string();
        text = (folder / "bench.csv").string();

        CKFileInfo info;
        info.numPoints = kKiqPoints;
        info.sampleRate = 3125000.0;
        // The append calls below pass this same factor, so the file information and the sample
        // blocks agree on the scale.
        info.scaleFactor = 1.0f / (32767.0f * 65536.0f);
        CKKIQFile writer;
        writer.CreateOutputFile(&info, kiq.c_str());
        std::vector<float> block(kChunk);
        // The sine argument counts from the start of the file, so the wave runs on across block
        // borders: the second block starts at sample 1,048,576, not at 0 again.
        for (int64_t done = 0; done < kKiqPoints; done += kChunk) {
            for (int32_t i = 0; i < kChunk; ++i)
                block[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(0.001 * static_cast<double>(done + i)));
            writer.AppendToOutputFile(kChunk, block.data(), info.scaleFactor);
        }
        writer.CloseOutputFile();

        std::FILE* f = std::fopen(text.c_str(), "wb");
        std::fputs("I,Q\r\n", f);
        for (int64_t k = 0; k < kTextLines; ++k)
            std::fprintf(f, "%.6f,%.6f\r\n", std::cos(0.001 * static_cast<double>(k)),
                         std::sin(0.001 * static_cast<double>(k)));
        std::fclose(f);
        // Taken from the files rather than computed from the point counts, so the readers are
        // credited with the same bytes that cat goes through.
        kiqBytes = static_cast<int64_t>(std::filesystem::file_size(kiq));
        textBytes = static_cast<int64_t>(std::filesystem::file_size(text));
        Cat(kiq); // into the page cache
        Cat(text);
    }
    ~Files()
    {
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the process.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // The single quotes keep a folder name with spaces in one piece for the shell. A failed cat
    // aborts, since its time would mean nothing; the folder then stays behind, because abort runs
    // no static destructors.
    static void Cat(const std::string& name)
    {
        std::string command = "cat '" + name + "' > /dev/null";
        if (std::system(command.c_str()) != 0)
            std::abort();
    }
};

// Builds the files on the first call, not at program start. Each benchmark calls it before its
// timing loop, so the long set-up is not measured.
Files& TheFiles()
{
    static Files files;
    return files;
}

void BM_CatKiq(benchmark::State& state)
{
    Files& f = TheFiles();
    for (auto _ : state)
        Files::Cat(f.kiq);
    state.SetBytesProcessed(state.iterations() * f.kiqBytes);
}
BENCHMARK(BM_CatKiq)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_KiqReadChunks(benchmark::State& state)
{
    Files& f = TheFiles();
    for (auto _ : state) {
        // A pass takes 128 reads, at skips 0, 1,048,576 and so on up to 133,169,152. Each read
        // uses a new reader, so its construction and destruction are timed too.
        for (int64_t skip = 0; skip < kKiqPoints; skip += kChunk) {
            CKKIQFile kiq;
            kiq.partialRead = 1;
            kiq.skipByPoints = 1;
            kiq.skipPoints = skip;
            kiq.readByPoints = 1;
            kiq.readPoints = kChunk;
            kiq.ReadFromFile(f.kiq.c_str());
            benchmark::DoNotOptimize(kiq.data);
        }
    }
    state.SetBytesProcessed(state.iterations() * f.kiqBytes);
}
BENCHMARK(BM_KiqReadChunks)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CatText(benchmark::State& state)
{
    Files& f = TheFiles();
    for (auto _ : state)
        Files::Cat(f.text);
    state.SetBytesProcessed(state.iterations() * f.textBytes);
}
BENCHMARK(BM_CatText)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TextScan(benchmark::State& state)
{
    Files& f = TheFiles();
    CKTxtIQInputFile reader;
    reader.SetDataFormat(3);
    reader.SetFileSampleRate(1e6);
    for (auto _ : state) {
        // The name is set again on each pass, so it is timed together with the scan; ReadData is
        // not called here.
        reader.SetFileName(f.text.c_str());
        reader.ReadFileParams();
    }
    state.SetBytesProcessed(state.iterations() * f.textBytes);
}
BENCHMARK(BM_TextScan)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TextReadWhole(benchmark::State& state)
{
    Files& f = TheFiles();
    CKTxtIQInputFile reader;
    reader.SetDataFormat(3);
    reader.SetFileSampleRate(1e6);
    reader.SetFileName(f.text.c_str());
    // The scan happens once, before the loop, which leaves ReadData alone in the timing;
    // BM_TextScan measures the scan.
    reader.ReadFileParams();
    for (auto _ : state) {
        reader.ReadData();
        benchmark::DoNotOptimize(reader.data);
    }
    state.SetBytesProcessed(state.iterations() * f.textBytes);
}
BENCHMARK(BM_TextReadWhole)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TextReadChunks(benchmark::State& state)
{
    Files& f = TheFiles();
    CKTxtIQInputFile reader;
    reader.SetDataFormat(3);
    reader.SetFileSampleRate(1e6);
    reader.SetFileName(f.text.c_str());
    reader.ReadFileParams();
    reader.partialRead = 1;
    reader.skipByPoints = 1;
    reader.readByPoints = 1;
    reader.readPoints = 100000;
    for (auto _ : state) {
        // The step is the reader's own readPoints, so skip and length cannot drift apart. The
        // 8,388,608 lines take 84 reads: the last starts at 8,300,000 and asks for 100,000
        // although 88,608 lines remain.
        for (int64_t skip = 0; skip < kTextLines; skip += reader.readPoints) {
            reader.skipPoints = skip;
            reader.ReadData();
            benchmark::DoNotOptimize(reader.data);
        }
    }
    state.SetBytesProcessed(state.iterations() * f.textBytes);
}
BENCHMARK(BM_TextReadChunks)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
