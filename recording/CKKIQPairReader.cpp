/*
 * Reads a block of samples from two files in step and joins them into one complex array. Read
 * first has Prepare bring each channel up to date and makes a plan per channel, then compares the
 * two, and only then touches the destination. The samples pass in pieces through each channel's
 * raw buffer, filled by ReadPiece, and are converted straight into place. Channels, buffers and
 * the cached time origin persist between calls and are changed without locking, so one object must
 * not serve two threads at once.
 */
#include "recording/CKKIQPairReader.h"

#include "framework/CKError.h"
#include "recording/CKErrorTrace.h"
#include "recording/CKFileInfo.h"
#include "recording/CKSampleBuffer.h"
#include "recording/CKSampleConvert.h"
#include "signal/CKSignalAlloc.h"
#include "signal/CKSignalBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kTrace = "CKKIQFile::ReadFromFile";
constexpr const char* kReadError = "Error reading from kiq file.";

// Samples per piece and channel: both raw pieces and their joined samples stay
// in the cache between the read and the conversion.
constexpr std::size_t kPieceSamples = std::size_t{1} << 16;

// The conversion factor of a header's SCF, as the kiq reader forms it.
float FactorOf(float scaleFactor)
{
    // Multiplied in double and rounded to float once. An SCF of 1/65536 gives a factor of exactly
    // 1.
    return static_cast<float>(static_cast<double>(scaleFactor) * 65536.0);
}

} // namespace

CKKIQPairReader::~CKKIQPairReader()
{
    cksignal::FreeBuffer(i_.raw);
    cksignal::FreeBuffer(q_.raw);
}

// The raw buffers stay allocated, since they depend on no particular file and the next read can
// use them again.
void CKKIQPairReader::Close()
{
    for (Channel* c : {&i_, &q_}) {
        c->file.Discard();
        c->name.clear();
        // The default id has size -1, which no existing file has, so it cannot match one.
        c->id = FileId();
    }
    originKnown_ = false;
}

void CKKIQPairReader::Prepare(Channel& channel, const std::string& name)
{
    struct stat st;
    // Asks by name, not by descriptor: after a replacement the open descriptor still refers to the
    // old file, while the name leads to the new one.
    if (channel.file.IsOpen() && channel.name == name && ::stat(name.c_str(), &st) == 0) {
        const FileId now{st.st_dev, st.st_ino, st.st_size,
                         static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
        if (now == channel.id)
            return;
    }
    // Opened and parsed again; until that succeeds the channel holds nothing.
    channel.file.Discard();
    // Cleared before opening, so a failed attempt cannot pass for an up-to-date channel on the
    // next call.
    channel.name.clear();
    channel.id = FileId();
    if (&channel == &i_)
        originKnown_ = false;
    // Opened close-on-exec: the file stays open between reads, and a
    // program started meanwhile must not inherit it.
    channel.file.OpenRecording(name, "Error opening input file.");
    const int fd = ::fileno(channel.file.Get());
    // Taken from the descriptor, so the id describes the file really opened even if the name is
    // replaced meanwhile. It also precedes the parse: a file that grows during it differs at the
    // next check and is parsed again.
    if (::fstat(fd, &st) != 0) {
        channel.file.Discard();
        throw new CKError("Error opening input file.");
    }
    try {
        channel.status = channel.header.ReadHeader(channel.file);
    } catch (CKError*) {
        channel.file.Discard();
        throw;
    }
    channel.id = FileId{st.st_dev, st.st_ino, st.st_size,
                        static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    channel.name = name;
}

// Uses pread at absolute offsets, so neither the stream's position nor its buffer matters, and
// loops because one call may return fewer bytes than asked.
void CKKIQPairReader::ReadPiece(Channel& channel, int64_t firstPoint, std::size_t count)
{
    const int fd = ::fileno(channel.file.Get());
    char* to = reinterpret_cast<char*>(channel.raw);
    std::size_t left = count * sizeof(int16_t);
    // Samples take two bytes each: with a header of 16384 bytes, point 1000 starts at byte 18384.
    int64_t at = static_cast<int64_t>(channel.header.headerLength) + 2 * firstPoint;
    while (left > 0) {
        const ssize_t got = ::pread(fd, to, left, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before the piece was full, for example because it was cut
        // short after its header was parsed.
        if (got <= 0)
            throw new CKError(kReadError);
        to += got;
        at += got;
        left -= static_cast<std::size_t>(got);
    }
}

CKKIQPairReader::Facts CKKIQPairReader::Read(const std::string& iName, const std::string& qName,
                                             const CKReadOptions& options, CKCArrayTD& into)
{
    Facts facts;
    // The header and the plan of one channel, as the kiq reader makes them.
    auto plan = [&](Channel& channel, const std::string& name, CKReadPlan& made) {
        return CKTraced(kTrace, [&] {
            options.CheckPartialRead();
            Prepare(channel, name);
            // Reported as a status, not an error, and before a plan is made, since the plan needs
            // the rate.
            if (channel.status == KIQHeaderStatus::NoRateNoSpan)
                return false;
            made = CKReadPlan::Make(options, channel.header.pointsInFile, channel.header.sampleRate,
                                    CKSkipRounding::To64Bits);
            if (made.count == 0)
                throw new CKError("Invalid number of input points.");
            return true;
        });
    };
    CKReadPlan iPlan, qPlan;
    if (!plan(i_, iName, iPlan)) {
        facts.status = KIQHeaderStatus::NoRateNoSpan;
        return facts;
    }
    if (!plan(q_, qName, qPlan)) {
        facts.status = KIQHeaderStatus::NoRateNoSpan;
        return facts;
    }
    const CKKIQFile& i = i_.header;
    const CKKIQFile& q = q_.header;
    // Each plan uses its own file's rate, so equal file lengths alone do not prove equal block
    // counts. The loop below uses one count for both channels.
    if (i.pointsInFile != q.pointsInFile || iPlan.count != qPlan.count)
        throw new CKError("Number of points in the I and Q .kiq input files are not the same.");
    if (std::fabs(i.sampleRate - q.sampleRate) > 1.0)
        throw new CKError("Sample rates in the I and Q .kiq input files are not the same.");
    // The negated comparison also refuses NaN. Two infinite rates pass the difference test above,
    // as their difference is NaN, and are caught here by isfinite.
    if (!(i.sampleRate > 0.0) || !std::isfinite(i.sampleRate))
        throw new CKError("Invalid sample rate.", "CKCArrayTD::Set");

    CKTraced(kTrace, [&] {
        const std::size_t count = static_cast<std::size_t>(iPlan.count);
        const std::size_t piece = std::min(count, kPieceSamples);
        for (Channel* c : {&i_, &q_}) {
            if (c->rawCount < piece) {
                cksignal::FreeBuffer(c->raw);
                // Cleared before allocating: if that throws, the destructor must not free the old
                // buffer a second time.
                c->raw = nullptr;
                c->rawCount = 0;
                c->raw = cksignal::AllocBuffer<int16_t>(piece);
                c->rawCount = piece;
            }
        }
        // Empties the destination if a read throws, until Read() below declares the samples
        // complete.
        CKSamplesUnlessRead<CKCArray> samples(into);
        cksignal::MakeRoom(into.data, into.numPoints, iPlan.count);
        const float iFactor = FactorOf(i.scaleFactor);
        const float qFactor = FactorOf(q.scaleFactor);
        // Decided from the size of the whole block, not of a piece, so all pieces are written the
        // same way.
        const bool stream = CKSampleConvert::StreamsBlock(count * sizeof(CKComplex));
        for (std::size_t done = 0; done < count; done += piece) {
            // The last piece may be shorter: 150000 samples go as 65536, 65536 and 18928.
            const std::size_t n = std::min(piece, count - done);
            ReadPiece(i_, iPlan.firstPoint + static_cast<int64_t>(done), n);
            ReadPiece(q_, qPlan.firstPoint + static_cast<int64_t>(done), n);
            CKSampleConvert::LoadInt16Pair(i_.raw, q_.raw, n, iFactor, qFactor, reinterpret_cast<float*>(into.data + done), stream);
        }
        samples.Read();
    });
    into.sampleRate = i.sampleRate;
    into.startTime = iPlan.startTime;

    facts.status = q_.status != KIQHeaderStatus::Complete ? q_.status : i_.status;
    facts.sampleRate = i.sampleRate;
    facts.centerFreq = i.centerFreq;
    facts.pointsInFile = i.pointsInFile;
    facts.endOfFile = iPlan.reachesEnd ? 1 : 0;
    return facts;
}

// The returned reference is to a member that a later lookup may overwrite.
const CKDateTime& CKKIQPairReader::FileTimeOrigin(const std::string& iName)
{
    if (!originKnown_ || i_.name != iName) {
        CKFileInfo info;
        CKKIQFile::GetFileInfo(iName.c_str(), &info);
        origin_ = info.timeOrigin;
        originKnown_ = i_.name == iName;
    }
    return origin_;
}
