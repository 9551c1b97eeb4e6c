#include "recording/CKTxtIQInputFile.h"

#include "framework/CKError.h"
#include "recording/CKErrorTrace.h"
#include "recording/CKFileStream.h"
#include "recording/CKHeaderBounds.h"
#include "recording/CKReadProgress.h"
#include "recording/CKTextLineReader.h"
#include "recording/InputFileType.h"
#include "signal/CKSignalBuffer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr std::string_view kFirstTimeWhy = "the first time lies more than 1e+11 s from 0.";

// The layout as the Text File Format dialog lists it.
const char* LayoutName(int dataFormat)
{
    switch (dataFormat) {
    case 1: return "Value";
    case 2: return "Time Value";
    case 3: return "I Q";
    default: return "Time I Q";
    }
}

bool IsSeparator(char c)
{
    // The "C" locale's blanks; commas were blanks to the layouts from the start.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ',';
}

// Whether the text of a number too small or too large for its type is one
// that underflows (a negative exponent, or no non-zero digit before the point).
bool Underflows(const char* begin, const char* end)
{
    for (const char* p = begin; p < end; ++p) {
        if (*p == 'e' || *p == 'E')
            return p + 1 < end && p[1] == '-';
    }
    for (const char* p = begin; p < end && *p != '.'; ++p) {
        if (*p >= '1' && *p <= '9')
            return false;
    }
    return true;
}

// The number at [start, end) as a T: a value out of the type's range becomes a
// signed zero when it underflows and fails otherwise.
template <typename T>
bool FromChars(const char* start, const char* end, T& value, const char*& next)
{
    T parsed{};
    std::from_chars_result r = std::from_chars(start, end, parsed, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        if (!Underflows(start, r.ptr))
            return false;
        parsed = (*start == '-') ? -T(0) : T(0);
    } else if (r.ec != std::errc()) {
        return false;
    }
    value = parsed;
    next = r.ptr;
    return true;
}

// One number at p, read whole: leading separators, an optional sign, the
// number, then a separator or the end of the line. The leading digits of a
// longer text ("0x10", "1.2.3", "2,5;1", "5abc") are no number: a file a
// decimal-comma program or a hand edit wrote would otherwise give wrong
// samples without a word. A value that is not finite fails.
template <typename T>
bool ScanNumber(const char*& p, const char* end, T& value)
{
    while (p < end && IsSeparator(*p))
        ++p;
    const char* start = p;
    if (start < end && *start == '+') {
        ++start;
        if (start < end && (*start == '+' || *start == '-'))
            return false;
    }
    T parsed{};
    const char* next = nullptr;
    std::from_chars_result r = std::from_chars(start, end, parsed, std::chars_format::general);
    if (r.ec == std::errc()) {
        next = r.ptr;
    } else if (r.ec == std::errc::result_out_of_range) {
        // Subnormal floats may be reported out of range: the double, rounded
        // to T, is the value.
        double wide = 0.0;
        if (!FromChars(start, end, wide, next) || !(std::fabs(wide) <= std::numeric_limits<T>::max()))
            return false;
        parsed = static_cast<T>(wide);
    } else {
        return false;
    }
    if (!std::isfinite(parsed) || (next < end && !IsSeparator(*next)))
        return false;
    value = parsed;
    p = next;
    return true;
}

// The line reader reads in large pieces into its own buffer, so the stream's
// buffer would only be one more copy (and one more allocation per pass).
void OpenUnbuffered(CKFileStream& file, const std::string& name)
{
    file.OpenRecording(name, "Error opening input file.");
    std::setvbuf(file.Get(), nullptr, _IONBF, 0);
}

CKDateTime TimeOfDay(double seconds)
{
    CKDateTime origin;
    origin.Set(0, 0, 0, 0, 0, seconds);
    return origin;
}

int Percent(int64_t part, int64_t whole)
{
    if (whole <= 0)
        return 0;
    double p = static_cast<double>(part) * 100.0 / static_cast<double>(whole);
    return p >= 100.0 ? 100 : static_cast<int>(p);
}

} // namespace

bool CKTxtIQInputFile::IsTextFile(const char* fileName)
{
    return CKRecordingName::IsTextName(fileName);
}

void CKTxtIQInputFile::SetFileName(const char* name)
{
    CKTraced("CKTxtIQInputFile::SetFileName", [&] {
        if (!name)
            throw new CKError("Null pointer to input file name.");
        fileName = name;
        infoRead = 0;
    });
}

void CKTxtIQInputFile::SetDataFormat(int format)
{
    CKTraced("CKTxtIQInputFile::SetDataFormat", [&] {
        if (format < 1 || format > 4)
            throw new CKError("Invalid data format for a txt or csv file.");
        dataFormat = format;
    });
}

void CKTxtIQInputFile::SetFileSampleRate(double rate)
{
    CKTraced("CKTxtIQInputFile::SetFileSampleRate", [&] {
        if (!CKHeaderBounds::IsSampleRate(rate))
            throw new CKError("Sample rate being set to an invalid value.");
        fileSampleRate = rate;
    });
}

void CKTxtIQInputFile::AddFileOffset(int64_t position)
{
    CKTraced("CKTxtIQInputFile::AddFileOffset", [&] {
        try {
            offsets.push_back(position);
        } catch (const std::bad_alloc&) {
            throw new CKError(ErrorCode::AllocatingMemory);
        }
    });
}

CKTextLineBuffer& CKTxtIQInputFile::LineBuffer(int64_t fileBytes)
{
    constexpr std::size_t kMax = CKTextLineReader::kDefaultBufferBytes;
    std::size_t bytes = 4096;
    while (bytes < kMax && static_cast<int64_t>(bytes) <= fileBytes)
        bytes *= 2;
    lineBuffer_.Reserve(bytes);
    return lineBuffer_;
}

bool CKTxtIQInputFile::ParseLine(std::string_view line, double& time, float& first, float& second) const
{
    time = 0.0;
    first = 0.0f;
    second = 0.0f;
    const char* p = line.data();
    const char* end = p + line.size();
    double t = 0.0;
    float a = 0.0f, b = 0.0f;
    if (HasTimeColumn() && !ScanNumber(p, end, t))
        return false;
    if (!ScanNumber(p, end, a))
        return false;
    if (HasQColumn() && !ScanNumber(p, end, b))
        return false;
    time = t;
    first = a;
    second = b;
    return true;
}

void CKTxtIQInputFile::ReadFileParams()
{
    CKTraced("CKTxtIQInputFile::ReadFileParams", [&] {
        if (fileName.empty())
            throw new CKError("Programming error: File name must be set before calling GetFileInfo().");
        if (dataFormat < 1 || dataFormat > 4)
            throw new CKError("Programming error: Data format be set before calling GetFileInfo().");
        infoRead = 0;
        CKFileStream file;
        OpenUnbuffered(file, fileName);
        int64_t fileSize = 0;
        if (!file.Size(fileSize) || !file.Seek(0))
            throw new CKError("Error determining total file size.");
        offsets.clear();
        CKReadProgress progress(statusBar);
        progress.Start();

        float maxAbs = 0.0f;
        int64_t count = 0;
        double first = 0.0, last = 0.0;
        int64_t afterLastData = 0;
        scannedBytes_ = fileSize;
        CKTextLineReader reader(file, 0, LineBuffer(fileSize));
        std::string_view line;
        double time;
        float a, b;
        while (reader.Next(line)) {
            if (!ParseLine(line, time, a, b))
                continue;
            maxAbs = std::max(maxAbs, std::fabs(a));
            if (HasQColumn())
                maxAbs = std::max(maxAbs, std::fabs(b));
            if (count == 0)
                first = time;
            last = time;
            if (count % kLinesPerOffset == 0) {
                AddFileOffset(afterLastData);
                progress.Show(Percent(afterLastData, fileSize));
            }
            ++count;
            afterLastData = reader.Position();
        }
        if (reader.Failed())
            throw new CKError("Error reading data from file.");
        if (count == 0)
            throw new CKError(("The input file holds no samples: no line begins with the numbers of the \"" +
                               std::string(LayoutName(dataFormat)) + "\" data format.")
                                  .c_str());
        progress.Reset();
        // A value the float samples hold but playback cannot (1e30 overflows
        // the spectrum's transform) is refused as a header's scale is.
        if (!CKHeaderBounds::IsAmplitude(maxAbs))
            throw new CKError("The values in the input file are invalid: a value beyond 1e+14 is no sample "
                              "the program plays.");

        // The rate and the times are held to the bounds of the binary
        // formats' headers: a time step of 1e9 s or 1e-20 s opened and then
        // failed in play.
        double rate = fileSampleRate;
        if (HasTimeColumn()) {
            if (!(last > first))
                throw new CKError("Invalid time values in input file.");
            rate = static_cast<double>(count - 1) / (last - first);
            std::string_view why = CKHeaderBounds::RateFault(rate, count);
            // The first time is the origin's time of day.
            if (why.empty() && !(std::fabs(first) <= CKHeaderBounds::kMaxDurationSeconds))
                why = kFirstTimeWhy;
            if (!why.empty())
                throw new CKError(("The time values in the input file are invalid: " + std::string(why)).c_str());
        } else {
            first = 0.0;
            CheckRate(rate, count);
        }
        maxAbsValue = maxAbs;
        pointsInFile = count;
        fileSampleRate = rate;
        span = rate;
        centerFreq = 0.0;
        firstTime = first;
        infoRead = 1;
    });
}

void CKTxtIQInputFile::CheckRate(double rate, int64_t count)
{
    // 0: no rate was set, which the file information shows as such.
    if (std::string_view why = CKHeaderBounds::RateFault(rate, count); rate != 0.0 && !why.empty())
        throw new CKError(("The sample rate is invalid for the input file: " + std::string(why)).c_str());
}

void CKTxtIQInputFile::GetFileInfo(CKFileInfo* info)
{
    CKTraced("CKTxtIQInputFile::GetFileInfo", [&] {
        if (!info)
            throw new CKError("Null pointer to file info.");
        if (!infoRead)
            ReadFileParams();
        // A rate set after the scan meets the scan's count here.
        CheckRate(fileSampleRate, pointsInFile);
        info->isComplex = HasQColumn() ? 1 : 0;
        info->numPoints = pointsInFile;
        info->sampleRate = fileSampleRate;
        info->span = span;
        info->centerFreq = 0.0;
        info->timeOrigin = TimeOfDay(firstTime);
        info->scaleFactor = static_cast<float>(static_cast<double>(maxAbsValue) / 32767.0 / 65536.0);
    });
}

void CKTxtIQInputFile::ReadData()
{
    CKTraced("CKTxtIQInputFile::ReadData", [&] {
        endOfFile = 0;
        CheckPartialRead();
        if (!infoRead)
            ReadFileParams();
        CheckRate(fileSampleRate, pointsInFile);
        CKFileStream file;
        OpenUnbuffered(file, fileName);
        CKReadProgress progress(statusBar);
        progress.Start();

        sampleRate = fileSampleRate;
        freqOrigin = 0.0;
        timeOrigin = TimeOfDay(firstTime);
        CKReadPlan plan = CKReadPlan::Make(*this, pointsInFile, fileSampleRate, CKSkipRounding::To64Bits);
        startTime = plan.startTime;

        // The buffer of the last read is used again when it fits: reads of
        // equal chunks are the common case, and a fresh large buffer costs a
        // page fault per page on every read.
        if (plan.count > 0)
            cksignal::MakeRoom(data, numPoints, plan.count);
        else
            DeleteData();
        CKComplex* samples = data;
        std::fill(samples, samples + plan.count, CKComplex());

        int64_t block = plan.firstPoint / kLinesPerOffset;
        if (block >= static_cast<int64_t>(offsets.size()))
            throw new CKError("Invalid file offset indexing.");
        int64_t position = offsets[static_cast<std::size_t>(block)];
        if (!file.Seek(position))
            throw new CKError("Error while seeking to the beginning of data in the file.");
        CKTextLineReader reader(file, position, LineBuffer(scannedBytes_ - position));
        std::string_view line;
        double time;
        float a, b;
        // Lines before the first wanted sample: only data lines count, as
        // in the scan that placed the block's start.
        for (int64_t counter = block * kLinesPerOffset; counter < plan.firstPoint;) {
            if (!reader.Next(line))
                throw new CKError("Error reading data from file.");
            if (ParseLine(line, time, a, b))
                ++counter;
        }
        for (int32_t stored = 0; stored < plan.count;) {
            if (!reader.Next(line))
                throw new CKError("Error reading data from file.");
            if (!ParseLine(line, time, a, b))
                continue;
            samples[stored] = CKComplex(a, b);
            ++stored;
            progress.Show(Percent(stored, plan.count));
        }
        progress.Reset();
        endOfFile = plan.reachesEnd ? 1 : 0;
    });
}
