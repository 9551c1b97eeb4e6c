// The export of a 1 GiB kiq pair (2 x 512 MiB of samples, 268,435,456
// points) to each binary output format, through the real export and data
// manager threads as the program runs them, against `cp` of the same input.
//
//   cmake -B build/rel -DCMAKE_BUILD_TYPE=Release -DLV_BUILD_BENCH=ON -DLV_BUILD_TESTS=OFF
//   cmake --build build/rel --target bench_export && build/rel/bench/bench_export
//
// An export is done only once its files and their folder are synced, so its
// timing ends when the bytes are on the disk; the copy it is measured
// against is made as durable: `cp` of the input pair into the same folder,
// then fsync of both copies and of the folder, as the export's commit does.
// Every timing starts after a sync of the whole system, so none pays for the
// write-back of another.
//
// MB/s counts the input's bytes. Each of the three iterations times a copy
// just before an export; the counters take the best of the three of each.
// `vs_cp_sync`: the export's rate over the rate of the durable copy (the
// goal is 0.5 or more); `out_vs_cp_sync`, the same per byte written (tiq and
// MAT write twice the input's bytes); `vs_cp_cache`, the export's rate over
// the same copy's rate up to the end of `cp` alone, its bytes only in the
// page cache (what the export was compared with before it synced; a durable
// export cannot come near it wherever the disk is slower than the cache);
// `floor_vs_cp_sync`, the rate of the "floor" over the durable copy's: the
// output's bytes written alone from one buffer, in writes of the size and
// through the stream the tiq exports use, then the file and the folder
// synced (about the most an export of that size could reach with nothing to
// read or convert; tiq and MAT write twice the input's bytes, so theirs lies
// near 0.5 wherever the disk's speed is what the copy spends its time on);
// `vs_floor`, the export's rate over the floor's; `cp_sync_MBps`,
// `cp_cache_MBps` and `best_MBps`; `rss_over_idle_MiB`, the largest resident
// size sampled every 2 ms during the export less the resident size of the
// idle program just before it (the goal: within 64 MiB, the export's memory
// does not grow with the recording).

#include <benchmark/benchmark.h>

#include "framework/CKUIThread.h"
#include "recording/CKFileStream.h"
#include "recording/CKKIQFile.h"
#include "recording/CKLVDataMgr.h"
#include "recording/CKLVDataMgrThread.h"
#include "recording/CKLVExportSession.h"
#include "recording/CKLVExportSessionThread.h"
#include "vector/vlCore.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int64_t kPoints = int64_t{1} << 28; // 512 MiB of int16 per channel

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The resident size of this process in bytes.
int64_t ResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            int64_t kib = 0;
            status >> kib;
            return kib * 1024;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

class Bench {
public:
    Bench()
    {
        vlSelectCpuVariant(); // as the program does at start-up
        folder = std::filesystem::temp_directory_path() / ("lumivra-bench-export-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        input = Path("rec.kiq");
        MakeInput();
        data = std::make_unique<CKLVDataMgrThread>(nullptr);
        exporter = std::make_unique<CKLVExportSessionThread>();
        gDataMgrThread = data.get();
        gExportSessionThread = exporter.get();
        if (!data->StartThread() || !exporter->StartThread())
            std::abort();
        data->SetParam(false, static_cast<int>(DataMgrParam::UseSeparateIQFiles), 0);
        data->SetParam(input.c_str(), static_cast<int>(DataMgrParam::InputFile), 0);
    }
    ~Bench()
    {
        exporter->StopThread();
        data->StopThread();
        gExportSessionThread = nullptr;
        gDataMgrThread = nullptr;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::string Path(const std::string& name) const { return (folder / name).string(); }

    struct CopyTimes {
        double cache = 0; // until cp returns: the copies in the page cache
        double durable = 0; // until the copies and the folder are synced
    };

    // Seconds of `cp` of the input pair into the folder, and of the same
    // made durable (the copies removed).
    CopyTimes CopySeconds()
    {
        Sync();
        const std::string command = "cp '" + Path("rec_I.kiq") + "' '" + Path("copy_I.kiq") + "' && cp '" +
                                    Path("rec_Q.kiq") + "' '" + Path("copy_Q.kiq") + "'";
        CopyTimes times;
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            std::abort();
        times.cache = Seconds(start);
        SyncFile(Path("copy_I.kiq"));
        SyncFile(Path("copy_Q.kiq"));
        SyncFile(folder.string(), O_DIRECTORY);
        times.durable = Seconds(start);
        RemoveOutputs();
        return times;
    }

    // Seconds of writing `bytes` bytes into a new file in the folder from one
    // buffer, 1,600,000 bytes (the two blocks a tiq export appends at a time)
    // at a time, through the stream the tiq and MAT exports write with, then
    // syncing the file and the folder; the file removed.
    double WriteSeconds(int64_t bytes)
    {
        Sync();
        static std::vector<char> buffer(1600000, 1);
        const std::string name = Path("floor.bin");
        const auto start = std::chrono::steady_clock::now();
        CKFileStream f;
        if (!f.Open(name.c_str(), "wb"))
            std::abort();
        f.StreamLongRuns(CKFileStream::kExportReserveStep);
        for (int64_t done = 0; done < bytes; done += static_cast<int64_t>(buffer.size())) {
            const std::size_t n = static_cast<std::size_t>(std::min<int64_t>(bytes - done, buffer.size()));
            if (!f.Write(buffer.data(), n))
                std::abort();
        }
        if (!f.Close())
            std::abort();
        // As the export's commit: the file once its stream is closed (and
        // the room reserved past its end given back), then the folder.
        SyncFile(name);
        SyncFile(folder.string(), O_DIRECTORY);
        const double seconds = Seconds(start);
        std::filesystem::remove(name);
        return seconds;
    }

    // fsync of one file or folder.
    static void SyncFile(const std::string& name, int flags = 0)
    {
        const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | flags);
        if (fd < 0 || ::fsync(fd) != 0)
            std::abort();
        ::close(fd);
    }

    // Every write before reaches the disk (outside the timings), so no
    // timing pays for the write-back of another.
    static void Sync()
    {
        if (std::system("sync") != 0)
            std::abort();
    }

    // Exports the whole input to `name`; the seconds it took (until the
    // export is done, its files and their folder synced) and the largest
    // resident size over the idle one.
    std::pair<double, int64_t> Export(const std::string& name)
    {
        Sync();
        const int64_t idle = ResidentBytes();
        int64_t peak = idle;
        exporter->SetParam(name.c_str(), static_cast<int>(ExportParam::FileName), 0);
        exporter->SetParam(true, static_cast<int>(ExportParam::AllTime), 0);
        const auto start = std::chrono::steady_clock::now();
        exporter->PutMessage(MsgSessionStart);
        int status = 0;
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            peak = std::max(peak, ResidentBytes());
            exporter->GetParam(status, static_cast<int>(ExportParam::Status), 0);
        } while (status != CKLVExportSession::kStatusIdle);
        return {Seconds(start), peak - idle};
    }

    int64_t InputBytes() const
    {
        return static_cast<int64_t>(std::filesystem::file_size(Path("rec_I.kiq")) +
                                    std::filesystem::file_size(Path("rec_Q.kiq")));
    }

    // Bytes of every file the export wrote.
    int64_t OutputBytes() const
    {
        int64_t total = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().rfind("rec_", 0) != 0)
                total += static_cast<int64_t>(entry.file_size());
        return total;
    }

    void RemoveOutputs()
    {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string file = entry.path().filename().string();
            if (file.rfind("rec_", 0) != 0)
                std::filesystem::remove(entry.path());
        }
    }

private:
    void MakeInput()
    {
        // Written in pieces: the bench itself holds no recording.
        std::vector<int16_t> piece(1 << 20);
        for (int channel = 0; channel < 2; ++channel) {
            std::vector<uint8_t> header(CKKIQFile::kHeaderSize);
            CKKIQFile::ComposeHeader(header.data(), channel == 0, 3125000.0, 2.4e9, 10e3,
                                     1.0f / (32767.0f * 65536.0f));
            std::FILE* f = std::fopen(Path(channel == 0 ? "rec_I.kiq" : "rec_Q.kiq").c_str(), "wb");
            if (!f || std::fwrite(header.data(), 1, header.size(), f) != header.size())
                std::abort();
            for (int64_t done = 0; done < kPoints; done += static_cast<int64_t>(piece.size())) {
                for (std::size_t i = 0; i < piece.size(); ++i)
                    piece[i] = static_cast<int16_t>(((done + static_cast<int64_t>(i)) * (channel ? 7 : 11)) % 60001 -
                                                    30000);
                if (std::fwrite(piece.data(), 2, piece.size(), f) != piece.size())
                    std::abort();
            }
            if (std::fclose(f) != 0)
                std::abort();
        }
        piece = {};
    }

    std::filesystem::path folder;
    std::string input;
    std::unique_ptr<CKLVDataMgrThread> data;
    std::unique_ptr<CKLVExportSessionThread> exporter;
};

Bench& TheBench()
{
    static Bench bench;
    return bench;
}

void BM_Export(benchmark::State& state, const char* outputName)
{
    Bench& b = TheBench();
    const std::string output = b.Path(outputName);
    // Best of the iterations for each, each copy timed just before its
    // export: on a shared machine the least disturbed run of each is the
    // fair pair.
    double cpCacheSeconds = 1e30, cpSyncSeconds = 1e30, exportSeconds = 1e30, floorSeconds = 1e30;
    int64_t overIdle = 0, outputBytes = 0;
    for (auto _ : state) {
        const Bench::CopyTimes copy = b.CopySeconds();
        cpCacheSeconds = std::min(cpCacheSeconds, copy.cache);
        cpSyncSeconds = std::min(cpSyncSeconds, copy.durable);
        const auto [seconds, rss] = b.Export(output);
        exportSeconds = std::min(exportSeconds, seconds);
        overIdle = std::max(overIdle, rss);
        state.SetIterationTime(seconds);
        outputBytes = b.OutputBytes();
        b.RemoveOutputs();
        floorSeconds = std::min(floorSeconds, b.WriteSeconds(outputBytes));
    }
    const double bytes = static_cast<double>(b.InputBytes());
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    state.counters["cp_sync_MBps"] = bytes / cpSyncSeconds / 1e6;
    state.counters["cp_cache_MBps"] = bytes / cpCacheSeconds / 1e6;
    state.counters["best_MBps"] = bytes / exportSeconds / 1e6;
    state.counters["vs_cp_sync"] = cpSyncSeconds / exportSeconds;
    // The same per byte written: tiq and MAT write twice the input's bytes.
    state.counters["out_vs_cp_sync"] = static_cast<double>(outputBytes) / bytes * cpSyncSeconds / exportSeconds;
    state.counters["vs_cp_cache"] = cpCacheSeconds / exportSeconds;
    state.counters["floor_vs_cp_sync"] = cpSyncSeconds / floorSeconds;
    state.counters["vs_floor"] = floorSeconds / exportSeconds;
    state.counters["rss_over_idle_MiB"] = static_cast<double>(overIdle) / (1 << 20);
}

BENCHMARK_CAPTURE(BM_Export, kiq, "out.kiq")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Export, tiq, "out.tiq")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Export, mat, "out.mat")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Export, warp, "out.wdf")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Export, agilent_bin, "out.bin")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

} // namespace
