// A writer's long runs: the bytes are what was written (in pieces cut at
// the file's piece boundaries), the reservation runs ahead of the writes, and
// whatever way the stream ends, no block is left reserved past the file's end.

#include "recording/CKFileStream.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/falloc.h>
#endif

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int64_t kStep = int64_t{4} << 20;
// Not a multiple of the stream's pieces, so that writes are cut across them.
constexpr std::size_t kPiece = 300000;

int64_t AllocatedBytes(const std::string& name)
{
    struct stat st {};
    EXPECT_EQ(::stat(name.c_str(), &st), 0) << name;
    return static_cast<int64_t>(st.st_blocks) * 512;
}

int64_t SizeOf(const std::string& name)
{
    struct stat st {};
    EXPECT_EQ(::stat(name.c_str(), &st), 0) << name;
    return static_cast<int64_t>(st.st_size);
}

// Whether the folder's file system reserves blocks past a file's end.
bool CanReserve(const lvtest::TempFolder& dir)
{
#ifdef __linux__
    const std::string probe = dir.File("probe");
    const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 1 << 20) == 0;
    ::close(fd);
    ::unlink(probe.c_str());
    return ok;
#else
    (void)dir;
    return false;
#endif
}

// Distinct bytes for each piece, so a piece out of place shows.
std::vector<char> Piece(int k)
{
    std::vector<char> bytes(kPiece);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 131 + static_cast<std::size_t>(k) * 17) >> 3);
    return bytes;
}

// Rounded up to whole 4 KiB blocks, with one to spare for the file system's
// own bookkeeping.
int64_t AtMostBlocksOf(int64_t bytes)
{
    return (bytes + 4095) / 4096 * 4096 + 4096;
}

TEST(CKFileStreamTest, TwoRunsAreWrittenWholeReservedAheadAndClosingGivesBackWhatLiesPastTheEnd)
{
    // As a MAT file's parts are written: the real part's run from the
    // start, the imaginary part's from further on, a piece of each in turn.
    lvtest::TempFolder dir;
    if (!CanReserve(dir))
        GTEST_SKIP() << "the temporary folder's file system reserves no blocks";
    const std::string name = dir.File("runs.bin");
    constexpr int64_t kSecondRun = (int64_t{32} << 20) + 1234;
    constexpr int kPieces = 6;
    for (bool closed : {true, false}) {
        CKFileStream file;
        ASSERT_TRUE(file.Open(name.c_str(), "wb"));
        file.StreamLongRuns(kStep);
        for (int k = 0; k < kPieces; ++k) {
            for (int run = 0; run < 2; ++run) {
                ASSERT_TRUE(file.Seek(run * kSecondRun + k * static_cast<int64_t>(kPiece)));
                ASSERT_TRUE(file.Write(Piece(2 * k + run).data(), kPiece));
            }
            ASSERT_TRUE(file.Flush());
            // Each run is reserved at least half a step past its last write.
            EXPECT_GE(AllocatedBytes(name), 2 * ((k + 1) * static_cast<int64_t>(kPiece) + kStep / 2)) << k;
        }
        if (closed)
            ASSERT_TRUE(file.Close());
        else
            file.Discard(); // as an error path ends a stream

        // The first run's reservation lies inside the file and is kept;
        // nothing past the end is.
        const int64_t size = kSecondRun + kPieces * static_cast<int64_t>(kPiece);
        ASSERT_EQ(SizeOf(name), size);
        EXPECT_LE(AllocatedBytes(name), AtMostBlocksOf(kPieces * static_cast<int64_t>(kPiece) + kStep) +
                                            AtMostBlocksOf(kPieces * static_cast<int64_t>(kPiece) + 4096))
            << closed;
        const std::string bytes = lvtest::ReadWholeFile(name);
        for (int k = 0; k < kPieces; ++k)
            for (int run = 0; run < 2; ++run)
                EXPECT_EQ(std::memcmp(bytes.data() + run * kSecondRun + k * static_cast<int64_t>(kPiece),
                                      Piece(2 * k + run).data(), kPiece),
                          0)
                    << k << " " << run;
        EXPECT_EQ(bytes.find_first_not_of('\0', kPieces * kPiece), static_cast<std::size_t>(kSecondRun))
            << "what lies between the runs reads as zeros";
    }
}

TEST(CKFileStreamTest, SmallWritesAndStreamsNotAskedReserveNothing)
{
    lvtest::TempFolder dir;
    if (!CanReserve(dir))
        GTEST_SKIP() << "the temporary folder's file system reserves no blocks";
    const std::vector<char> line(CKFileStream::kLongWrite - 1, 'x');
    for (bool asked : {true, false}) {
        const std::string name = dir.File(asked ? "small.bin" : "plain.bin");
        CKFileStream file;
        ASSERT_TRUE(file.Open(name.c_str(), "wb"));
        if (asked)
            file.StreamLongRuns(kStep);
        for (int k = 0; k < 4; ++k)
            ASSERT_TRUE(file.Write(line.data(), line.size()));
        if (!asked) {
            ASSERT_TRUE(file.Write(Piece(0).data(), kPiece));
        }
        ASSERT_TRUE(file.Flush());
        EXPECT_LE(AllocatedBytes(name), AtMostBlocksOf(SizeOf(name))) << asked;
        ASSERT_TRUE(file.Close());
    }
}

TEST(CKFileStreamTest, AReservingStreamOnAFullDeviceFailsItsWritesAsAnyStream)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full on this system";
    CKFileStream file;
    ASSERT_TRUE(file.Open("/dev/full", "wb"));
    std::setvbuf(file.Get(), nullptr, _IONBF, 0);
    file.StreamLongRuns(kStep);
    EXPECT_FALSE(file.Write(Piece(0).data(), kPiece));
    EXPECT_FALSE(file.Close());
}

} // namespace
