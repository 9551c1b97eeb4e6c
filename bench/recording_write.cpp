// Write throughput of every export format, block by block as the export
// session drives the writers (blocks of 100,000 points, each copied into the
// writer and appended), against `cat` copying a page-cached file of 128 MiB
// into a new file in the same folder (a child process, so wall time is
// compared). Bytes are those of the files written.
//
//   cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DLV_BUILD_BENCH=ON -DLV_BUILD_TESTS=OFF
//   cmake --build build/rel --target bench_recording_write && build/rel/bench/bench_recording_write
//
// The binary formats write 16 Mi points, the text formats 2 Mi points (their
// lines are about 30 and 50 bytes long).

#include <benchmark/benchmark.h>

#include "recording/CKAgilentBinFile.h"
#include "recording/CKAgilentVSATxtFile.h"
#include "recording/CKIQFile.h"
#include "recording/CKKIQFile.h"
#include "recording/CKMATFile.h"
#include "recording/CKTIQFile.h"
#include "recording/CKWARPFile.h"
#include "vector/vlCore.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

constexpr int kBlock = 100000;
// Not a multiple of kBlock: 16,777,216 points make 167 full blocks and a last one of 77,216.
constexpr int kBinaryPoints = 16 << 20;
// 2,097,152 points, so 20 full blocks and a last one of 97,152.
constexpr int kTextPoints = 2 << 20;
// Equal to 8 bytes for each of the kBinaryPoints points.
constexpr int64_t kCatBytes = int64_t{128} << 20;

// Holds what the benchmarks share: the output folder, the source file for cat and one signal in
// memory, made once so that its sines and cosines stay out of the timings. The text benchmarks use
// the first kTextPoints of the same samples.
struct Setup {
    std::filesystem::path folder;
    std::vector<CKComplex> samples;
    std::string catSource;

    Setup()
    {
        vlSelectCpuVariant(); // as the program does at start-up
        folder = std::filesystem::temp_directory_path() / ("lumivra-bench-write-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        samples.resize(kBinaryPoints);
        for (int i = 0; i < kBinaryPoints; ++i) {
            const double t = 0.001 * static_cast<double>(i);
            // Both parts stay within 0.7 of zero. In steps of 1/32767 that is at most about
            // 22,937, well short of 32,767.
            samples[static_cast<std::size_t>(i)] = CKComplex(static_cast<float>(0.7 * std::cos(t)),
                                                             static_cast<float>(0.7 * std::sin(t)));
        }
        catSource = File("cat-source.bin");
        std::FILE* f = std::fopen(catSource.c_str(), "wb");
        const std::vector<char> chunk(1 << 20, 'x');
        for (int64_t done = 0; done < kCatBytes; done += static_cast<int64_t>(chunk.size()))
            std::fwrite(chunk.data(), 1, chunk.size(), f);
        // Closing flushes the stdio buffer, so the cat below reads the complete file.
        std::fclose(f);
        Shell("cat '" + catSource + "' > /dev/null"); // into the page cache
    }
    ~Setup()
    {
        // With an error_code a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::string File(const std::string& name) const { return (folder / name).string(); }
    // Aborts on a non-zero exit status, so a failed copy cannot pass as a fast one.
    static void Shell(const std::string& command)
    {
        if (std::system(command.c_str()) != 0)
            std::abort();
    }
    // The bytes of the named files together.
    int64_t Bytes(std::initializer_list<std::string> names) const
    {
        int64_t total = 0;
        // This file_size overload throws when a file does not exist, so a benchmark whose writer
        // produced no file ends with an error instead of reporting a rate.
        for (const std::string& n : names)
            total += static_cast<int64_t>(std::filesystem::file_size(File(n)));
        return total;
    }
};

// The set-up is built on the first call, which each benchmark makes before its timing loop. The
// later calls from Blocks, inside the timing, just fetch the finished object.
Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

// Runs write(first, block, count, startTime) for each block of the points.
template <typename Write>
void Blocks(int points, Write write)
{
    const Setup& s = TheSetup();
    // The first flag is true at start 0 alone, where the callbacks create their file; later blocks
    // append to it. The start time counts 1e6 points to the second: the third block starts at
    // point 200,000 and gets 0.2. The block pointer refers to the shared samples, so nothing is
    // copied here.
    for (int start = 0; start < points; start += kBlock) {
        const int n = std::min(kBlock, points - start);
        write(start == 0, s.samples.data() + start, n, static_cast<double>(start) / 1e6);
    }
}

// Called after the timing loop, when the files exist and their sizes can be read. Both arguments
// are for one pass and are multiplied by the number of passes.
void Report(benchmark::State& state, int64_t bytes, int points)
{
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetItemsProcessed(state.iterations() * points);
}

void BM_Cat(benchmark::State& state)
{
    Setup& s = TheSetup();
    const std::string target = s.File("cat-target.bin");
    // The shell's > empties an existing target first, so the file does not grow from pass to pass.
    // The time includes starting the shell.
    for (auto _ : state)
        Setup::Shell("cat '" + s.catSource + "' > '" + target + "'");
    Report(state, kCatBytes, 0);
}
BENCHMARK(BM_Cat)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WriteKiqPair(benchmark::State& state)
{
    Setup& s = TheSetup();
    const std::string names[2] = {s.File("w_I.kiq"), s.File("w_Q.kiq")};
    // Scratch space for one channel of one block. It is allocated once outside the timing, and
    // kBlock is enough because Blocks passes no longer block.
    std::vector<float> part(kBlock);
    for (auto _ : state) {
        for (int channel = 0; channel < 2; ++channel) {
            CKFileInfo info;
            info.isIFile = channel == 0 ? 1 : 0;
            info.numPoints = kBinaryPoints;
            info.sampleRate = 1e6;
            info.scaleFactor = static_cast<float>(1.0 / 32767.0 / 65536.0);
            CKKIQFile kiq;
            Blocks(kBinaryPoints, [&](bool first, const CKComplex* block, int n, double) {
                // The file is closed after each block and reopened for the next, so a pass
                // includes 168 opens and closes per channel.
                if (first)
                    kiq.CreateOutputFile(&info, names[channel].c_str());
                else
                    kiq.ReopenOutputFile(names[channel].c_str());
                for (int i = 0; i < n; ++i)
                    part[static_cast<std::size_t>(i)] = channel == 0 ? block[i].re : block[i].im;
                kiq.AppendToOutputFile(n, part.data(), info.scaleFactor);
                kiq.CloseOutputFile();
            });
        }
    }
    // The bytes of both files count, but a complex point counts once although its two parts go to
    // different files.
    Report(state, s.Bytes({"w_I.kiq", "w_Q.kiq"}), kBinaryPoints);
}
BENCHMARK(BM_WriteKiqPair)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WriteTiq(benchmark::State& state)
{
    Setup& s = TheSetup();
    const std::string name = s.File("w.tiq");
    for (auto _ : state) {
        Blocks(kBinaryPoints, [&](bool first, const CKComplex* block, int n, double start) {
            // A new object for each block, so nothing carries over in memory between blocks, and
            // the scaling has to be set each time.
            CKTIQFile tiq;
            tiq.Set(n, block, 3125000.0, start);
            tiq.scaling = 1.0f / 2147483647.0f;
            if (first)
                tiq.WriteToFile(name.c_str());
            else
                tiq.AppendToFile(name.c_str());
        });
    }
    Report(state, s.Bytes({"w.tiq"}), kBinaryPoints);
}
BENCHMARK(BM_WriteTiq)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WriteAgilentBin(benchmark::State& state)
{
    Setup& s = TheSetup();
    const std::string name = s.File("w.bin");
    for (auto _ : state) {
        Blocks(kBinaryPoints, [&](bool first, const CKComplex* block, int n, double start) {
            CKAgilentBinFile bin;
            bin.SetFileName(name.c_str());
            bin.yScale = 1.0f / 32767.0f;
            CKCArrayTD array(n, block, 1e6, start);
            // The rate, centre frequency and span are set just for the first block, before
            // WriteHeader. Appending blocks use a new object that is given the name and yScale
            // alone.
            if (first) {
                bin.sampleRate = 1e6;
                bin.centerFreq = 1e9;
                bin.span = 8e5;
                bin.WriteHeader();
                bin.WriteData(&array);
            } else {
                bin.AppendData(&array);
            }
        });
    }
    // The companion text file is part of the output, so its bytes count as well.
    Report(state, s.Bytes({"w.bin", "w.bin.txt"}), kBinaryPoints);
}
BENCHMARK(BM_WriteAgilentBin)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WriteWarp(benchmark::State& state)
{
    Setup& s = TheSetup();
    const std::string name = s.File("w.wdf");
    for (auto _ : state) {
        Blocks(kBinaryPoints, [&](bool first, const CKComplex* block, int n, double start) {
            CKWARPFile warp;
            warp.SetFileName(name.c_str());
            warp.scaleFactor = 1.0f;
            CKCArrayTD array(n, block, 1e6, start);
            // As in BM_WriteAgilentBin, the header is written with the first block alone, and its
            // sample rate must be set before that.
            if (first) {
                warp.sampleRate = 1e6;
                warp.WriteHeader();
                warp.WriteData(&array);
            } else {
                warp.AppendData(&array);
            }
        });
    }
    // The output is a pair of files, and both must exist for Bytes to succeed.
    Report(state, s.Bytes({"w.wdf", "w.whr"}), kBinaryPoints);
}
BENCHMARK(BM_WriteWarp)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WriteMat(benchmark::State& state)
{
    Setup& s = TheSetup();
    const std::string name = s.File("w.mat");
    for (auto _ : state) {
        // One object serves the whole file, unlike in the TIQ benchmark. It is told the total
        // number of points before the first block, and Set then replaces its block each time.
        CKMATFile mat;
        mat.SetTotalNumPoints(kBinaryPoints);
        Blocks(kBinaryPoints, [&](bool first, const CKComplex* block, int n, double start) {
            mat.Set(n, block, 1e6, start);
            if (first)
                mat.CreateFile(name.c_str());
            else
                mat.AddToFile(name.c_str());
        });
    }
    Report(state, s.Bytes({"w.mat"}), kBinaryPoints);
}
BENCHMARK(BM_WriteMat)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WriteVsaText(benchmark::State& state)
{
    Setup& s = TheSetup();
    const std::string name = s.File("w_vsa.txt");
    for (auto _ : state) {
        Blocks(kTextPoints, [&](bool first, const CKComplex* block, int n, double start) {
            CKAgilentVSATxtFile vsa;
            // The block is handed over through Set before either call, so the timing covers this
            // step as well as the formatting.
            vsa.Set(n, block, 1e6, start);
            if (first)
                vsa.WriteToFile(name.c_str());
            else
                vsa.AppendToFile(name.c_str());
        });
    }
    Report(state, s.Bytes({"w_vsa.txt"}), kTextPoints);
}
BENCHMARK(BM_WriteVsaText)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WriteTabText(benchmark::State& state)
{
    Setup& s = TheSetup();
    const std::string name = s.File("w_tab.txt");
    for (auto _ : state) {
        CKIQFile iq;
        // This writer takes the block pointer with each call, so there is no separate Set step;
        // one object is used for all 21 blocks of a pass.
        Blocks(kTextPoints, [&](bool first, const CKComplex* block, int n, double start) {
            if (first)
                iq.WriteToFile(block, n, 1e6, start, name.c_str());
            else
                iq.AppendToFile(block, n, 1e6, start, name.c_str());
        });
    }
    Report(state, s.Bytes({"w_tab.txt"}), kTextPoints);
}
BENCHMARK(BM_WriteTabText)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
