// Reading side of CKKIQFile: file information, markers, the header and samples.

#include "recording/CKKIQFile.h"

#include "framework/CKError.h"
#include "recording/CKErrorTrace.h"
#include "recording/CKKIQHeaderParse.h"
#include "recording/CKSampleBuffer.h"
#include "recording/CKSampleConvert.h"
#include "signal/CKFileMarker.h"
#include "signal/CKSignalAlloc.h"
#include "signal/CKSignalBuffer.h"

#include <algorithm>
#include <utility>
#include <vector>

using namespace kiqheader;

namespace {

// The list's own destructor frees its items, however they were allocated.
void EmptyList(CKKIQMarkerList& list)
{
    // The caller's list takes over the members of this fresh one, and the old items are freed when
    // this object goes out of scope.
    CKKIQMarkerList old;
    std::swap(old.count, list.count);
    std::swap(old.items, list.items);
}

// Samples per piece of a sample read: the raw piece stays in the cache
// between the read and its conversion.
constexpr std::size_t kReadPieceSamples = std::size_t{1} << 18;

// A marker's date and time is a time origin only when it is a moment of the
// calendar: a file's bytes may say day 0 of the year or hour 25, which would
// be carried on with every block and shown as a date. Such a marker leaves
// the origin unknown, as a header without usable markers does.
bool IsMoment(const CKDateTime& t)
{
    // Seconds that are not a number fail both comparisons and are rejected; a leap second written
    // as 60 is rejected too.
    return t.date.IsValid() && t.time.hour >= 0 && t.time.hour <= 23 && t.time.minute >= 0 && t.time.minute <= 59 &&
           t.time.seconds >= 0.0 && t.time.seconds < 60.0;
}

// The rate taken from the header (or from its span), for a recording of
// `points` samples.
void CheckRate(double rate, int64_t points)
{
    CKHeaderBounds::CheckRate(rate, points, "SAMPLE RATE", "kiq file");
}

} // namespace

CKKIQFile::~CKKIQFile()
{
    FreeReadBuffer();
    // A destructor must not throw, so a failure of the last bytes goes unreported here; a caller
    // who needs to know has to call CloseOutputFile first.
    outputFile_.Discard();
}

void CKKIQFile::FreeReadBuffer()
{
    cksignal::FreeBuffer(readBuffer_);
    // Pointer and size are reset together because ReadFromFile decides by the size alone whether
    // to reuse the buffer. If the allocation after this call fails, the object is left with a
    // consistent empty buffer.
    readBuffer_ = nullptr;
    readBufferBytes_ = 0;
}

void CKKIQFile::FreeData()
{
    DeleteData();
    FreeReadBuffer();
}

void CKKIQFile::GetFileInfo(const char* fileName, CKFileInfo* info)
{
    CKTraced("CKKIQFile::GetFileInfo", [&] {
        if (!fileName)
            throw new CKError("Null pointer to input file name.");
        if (!info)
            throw new CKError("Null pointer to file info.");
        CKFileStream file;
        file.OpenRecording(fileName, "Error opening input file.");
        HeaderBytes header;
        ReadHeaderBytes(file, header, "Error reading from kiq file.");
        HeaderFields f = ParseFields(header);

        double sampleRate = 0.0;
        double span = 0.0;
        // A rate in the header wins, and a span present beside it is taken as it stands, without
        // comparing the two. With only a span of 20 MHz the table supplies 25 MHz. Having neither
        // is an error here, whereas ReadHeader reports it as a status.
        if (f.sampleRate) {
            sampleRate = *f.sampleRate;
            if (f.span)
                span = *f.span;
            else
                SampleRateToSpan(span, sampleRate);
        } else if (f.span) {
            span = *f.span;
            SpanToSampleRate(sampleRate, span);
        } else {
            throw new CKError("Error parsing for sample rate and span from the kiq file.");
        }

        CKDateTime timeOrigin;
        // Only the first marker record is read, since it alone supplies the time origin. Unusable
        // markers are no error here; the origin then keeps its default value.
        if (MarkersUsable(f)) {
            uint8_t record[kMarkerRecordSize];
            if (!file.Seek(kMarkerAreaStart) || !file.Read(record, sizeof record))
                throw new CKError("Error reading markers from kiq file.");
            CKKIQMarker marker;
            marker.Set(record);
            if (const CKDateTime moment = marker.GetDateTime(); IsMoment(moment))
                timeOrigin = moment;
        }
        int64_t points = PointsInFile(file, header.headerLength);
        CheckRate(sampleRate, points);

        // The caller's info is filled only after every check has passed, so a failure leaves it
        // untouched.
        info->isComplex = 1;
        // The header's own count, even when the markers are unusable; ReadHeader stores 0 in that
        // case.
        info->markerCount = f.markerCount;
        info->numPoints = points;
        info->scaleFactor = f.scaleFactor.value_or(kDefaultScaleFactor);
        info->sampleRate = sampleRate;
        info->centerFreq = f.centerFreq.value_or(0.0);
        info->rbw = f.rbw.value_or(0.0);
        info->span = span;
        info->timeOrigin = timeOrigin;
    });
}

void CKKIQFile::GetFileMarkers(const char* fileName, CKKIQMarkerList* list)
{
    CKTraced("CKKIQFile::GetFileMarkers", [&] {
        if (!fileName)
            throw new CKError("Null pointer to input file name.");
        if (!list)
            throw new CKError("Null pointer to marker list.");
        // Emptied before the file is opened, so a file that cannot be read leaves an empty list
        // and not the markers of an earlier one.
        EmptyList(*list);
        CKFileStream file;
        file.OpenRecording(fileName, "Error opening input file.");
        HeaderBytes header;
        ReadHeaderBytes(file, header, "Error reading from kiq file.");
        HeaderFields f = ParseFields(header);
        // Has to come before the buffer is sized: a negative count would turn into a huge size in
        // the cast. The upper limit of 512 records of 26 bytes is 13312 bytes, which from offset
        // 3072 ends exactly at 16384, the standard header size.
        if (f.markerCount > kMaxMarkers || f.markerCount < 0)
            throw new CKError("Invalid number of markers in kiq file.");
        // The record size matters only when there are records, so a header with a count of 0 is
        // accepted whatever size it states.
        if (f.markerCount != 0 && f.markerSize != kMarkerRecordSize)
            throw new CKError("Invalid marker size in kiq file.");
        if (f.markerCount == 0)
            return;
        // All records are fetched in one read: 3 markers take 78 bytes from offset 3072.
        std::vector<uint8_t> records(static_cast<std::size_t>(f.markerCount) * kMarkerRecordSize);
        if (!file.Seek(kMarkerAreaStart) || !file.Read(records.data(), records.size()))
            throw new CKError("Error reading markers from kiq file.");
        for (int i = 0; i < f.markerCount; ++i) {
            CKKIQMarker marker;
            marker.Set(records.data() + static_cast<std::size_t>(i) * kMarkerRecordSize);
            list->AddItem(&marker);
        }
    });
}

KIQHeaderStatus CKKIQFile::ReadHeader(CKFileStream& file)
{
    return CKTraced("CKKIQFile::ReadHeader", [&] {
        // Defaults go in before anything can fail, so an error or the early return below does not
        // leave the rate, span or scale of a previous file. The missing-field branches further
        // down then only need to set the status.
        scaleFactor = kDefaultScaleFactor;
        markerCount = 0;
        headerLength = 0;
        sampleRate = 0.0;
        startTime = 0.0;
        centerFreq = 0.0;
        rbw = 0.0;
        span = 0.0;

        HeaderBytes header;
        ReadHeaderBytes(file, header, "Error reading header from kiq file.");
        headerLength = static_cast<int16_t>(header.headerLength);
        HeaderFields f = ParseFields(header);

        KIQHeaderStatus status = KIQHeaderStatus::Complete;
        double rate = f.sampleRate.value_or(0.0);
        double fileSpan = f.span.value_or(0.0);
        // Leaves before the sample count and the rate check, which both make sense only with a
        // rate; headerLength is already set at this point.
        if (!f.sampleRate && !f.span)
            return KIQHeaderStatus::NoRateNoSpan;
        if (!f.sampleRate) {
            SpanToSampleRate(rate, fileSpan);
            // Later findings replace this status, so a file that lacks both its rate and its
            // centre frequency reports NoCenterFreq, although its rate came from the table.
            status = KIQHeaderStatus::RateFromSpan;
        } else if (!f.span) {
            SampleRateToSpan(fileSpan, rate);
            status = KIQHeaderStatus::SpanFromRate;
        }
        sampleRate = rate;
        span = fileSpan;

        if (f.scaleFactor)
            scaleFactor = *f.scaleFactor;
        else
            status = KIQHeaderStatus::NoScaleFactor;
        if (f.centerFreq)
            centerFreq = *f.centerFreq;
        else
            status = KIQHeaderStatus::NoCenterFreq;
        rbw = f.rbw.value_or(0.0);
        // A count of 0 is a normal file without markers and leaves the status alone; only a
        // nonzero count that cannot be used is reported.
        if (MarkersUsable(f))
            markerCount = f.markerCount;
        else if (f.markerCount != 0)
            status = KIQHeaderStatus::BadMarkers;

        pointsInFile = PointsInFile(file, headerLength);
        CheckRate(sampleRate, pointsInFile);
        return status;
    });
}

KIQHeaderStatus CKKIQFile::ReadFromFile(const char* fileName)
{
    return CKTraced("CKKIQFile::ReadFromFile", [&] {
        // Created before the first check so that each way out ahead of samples.Read(), the status
        // return included, counts as a read without samples.
        CKSamplesUnlessRead<CKFArray> samples(*this);
        endOfFile = 0;
        if (!fileName)
            throw new CKError("Null pointer to input file name.");
        // Checks the read options before the file is opened.
        CheckPartialRead();
        CKFileStream file;
        file.OpenRecording(fileName, "Error opening input file.");
        KIQHeaderStatus status = ReadHeader(file);
        if (status == KIQHeaderStatus::NoRateNoSpan)
            return status;

        // Needs pointsInFile and sampleRate from ReadHeader, since skips and counts may be given
        // as times.
        CKReadPlan plan = CKReadPlan::Make(*this, pointsInFile, sampleRate, CKSkipRounding::To64Bits);
        startTime = plan.startTime;
        // Clears a date left from an earlier read into the same object.
        timeOrigin = CKDateTime();
        // No samples to convert: the conversion routines' own verdict.
        if (plan.count == 0)
            throw new CKError("Invalid number of input points.");

        // A piece at a time: raw values into the read buffer, then converted
        // and scaled straight into the samples, so no full-size raw copy is
        // ever held.
        const std::size_t count = static_cast<std::size_t>(plan.count);
        // A piece is at most 262144 samples, or 524288 raw bytes; a shorter read only gets a
        // buffer of its own length.
        const std::size_t piece = std::min(count, kReadPieceSamples);
        // The buffer is kept between reads and replaced only by a larger one. The old one is freed
        // first, so the two are never held together.
        if (readBufferBytes_ < 2 * piece) {
            FreeReadBuffer();
            readBuffer_ = cksignal::AllocBuffer<int16_t>(piece);
            readBufferBytes_ = 2 * piece;
        }
        // Each stored sample takes 2 bytes: with a header of 16384 bytes, point 1000 starts at
        // 18384. Widening to 64 bits first keeps the sum from overflowing in long files.
        if (!file.Seek(static_cast<int64_t>(headerLength) + 2 * plan.firstPoint))
            throw new CKError("Error reading from kiq file.");
        cksignal::MakeRoom(data, numPoints, plan.count);
        // With the default scale factor this is about 1 / 32767, so a stored 16384 reads as about
        // 0.5.
        const float factor = static_cast<float>(static_cast<double>(scaleFactor) * 65536.0);
        // Decided once from the size of the whole output, so every piece is converted in the same
        // mode.
        const bool stream = CKSampleConvert::StreamsBlock(count * sizeof(float));
        for (std::size_t done = 0; done < count; done += piece) {
            // The last piece may be shorter: 600000 samples are read as 262144, 262144 and 75712.
            const std::size_t n = std::min(piece, count - done);
            if (!file.Read(readBuffer_, 2 * n))
                throw new CKError("Error reading from kiq file.");
            CKSampleConvert::LoadInt16(readBuffer_, n, factor, data + done, stream);
        }
        // Must stay behind the loop: only a complete read may keep its samples.
        samples.Read();
        // Set last, so a read that fails leaves the 0 from the start of the method.
        endOfFile = plan.reachesEnd ? 1 : 0;
        return status;
    });
}
