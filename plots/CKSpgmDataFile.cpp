/*
 * Saves and loads a picture as a text header followed by raw colour rows. Both writers build the
 * complete header with HeaderText and give it to Write, which pulls the rows from the caller one
 * at a time and commits the file at the end. Both readers take one HeaderReader through the lines
 * in file order, so the order of their calls is the format and must match HeaderText.
 * HeaderReader::Data checks the sizes against the file's length before the caller gets the header,
 * and then ReadRows hands on the rows through one reused buffer. A File owns the stream being
 * read, so an exception, also one from a callback, closes it.
 */
#include "plots/CKSpgmDataFile.h"

#include "framework/CKError.h"
#include "framework/CKFileFailure.h"
#include "framework/CKNumberText.h"
#include "platform/Prompter.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "the files hold little-endian words, written and read as they lie in memory");
// Rows go to and from the file as arrays of Rgb, and HeaderReader::Data counts 4 bytes for each
// point; another size would break both.
static_assert(sizeof(plat::Rgb) == 4);

namespace {

struct KindTexts {
    const char* what; // in the create, open and write messages
    const char* format;
    const char* read;
};

// The texts are static, so the reference stays valid for as long as a HeaderReader or an error
// path keeps it. A kind other than Scrolling gets the persistence texts.
const KindTexts& Texts(CKSpgmFileKind kind)
{
    static const KindTexts scrolling{
        "scrolling spectrogram", "File is not a correctly formatted scrolling spectrogram file.",
        "Error reading data from scrolling spectrogram file."};
    static const KindTexts persistence{
        "persistence spectrum", "File is not a correctly formatted persistence spectrum file.",
        "Error reading data from persistence spectrum file."};
    return kind == CKSpgmFileKind::Scrolling ? scrolling : persistence;
}

// unique_ptr skips its deleter for a null pointer, so fclose is not called for a file that did not
// open.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// "<verb> <what> data file\n \"<path>\": <why>.": why the name is no regular
// file (or a link to write through), or the system's reason (`error`).
[[noreturn]] void RaiseForName(const char* verb, const char* what, const char* path, plat::FileRefusal refusal,
                               int error)
{
    const std::string why = CKFileFailure::Why(refusal, error);
    // A null path shows as an empty name between the quotes; a std::string must not be built from
    // a null pointer.
    const std::string text =
        std::string(verb) + " " + what + " data file\n \"" + (path ? path : "") + "\": " + why + ".";
    throw new CKError(text.c_str());
}

// Only a regular file, never written through a symbolic link: the names
// come from file dialogs and from settings files (the periodic saves).
File OpenNamed(const char* path, plat::FileAccess access, const char* verb, const char* what)
{
    // Preset because a null path never reaches OpenRegularStream, and the message still needs a
    // reason. For the same case EINVAL stands in for errno, which no call has set.
    plat::FileRefusal refusal = plat::FileRefusal::CannotOpen;
    File file(path ? plat::OpenRegularStream(path, access, refusal) : nullptr);
    if (!file)
        RaiseForName(verb, what, path, refusal, path ? errno : EINVAL);
    return file;
}

// ------------------------------------------------------------------ writing

void AppendE(std::string& out, double v)
{
    // The blank in front parts the number from the keyword or number before it. With six decimals
    // a value keeps seven significant digits: 1234567890 is written as 1.234568e+009 and reads
    // back as 1234568000.
    out += ' ';
    CKNumberText::AppendScientific(out, v, 6, false);
}

// The format must take exactly one int. The buffer holds the longest int (11 characters) with the
// blank and line end that the formats here add, and snprintf would cut a longer text rather than
// overrun.
void AppendInt(std::string& out, const char* format, int v)
{
    char text[32];
    std::snprintf(text, sizeof text, format, v);
    out += text;
}

// The time as a file writes it: normalised, the seconds in range. A time
// within a nanosecond below the next minute is normalised into that minute
// with a remainder a few picoseconds below zero, which the reader refuses
// and a name would show as "-0.000000".
CKDateTime ForFile(CKDateTime t)
{
    t.Normalize();
    // This must follow Normalize, which can itself produce the tiny negative remainder: -3e-12
    // becomes 0.0 while the minute already carried stays.
    t.time.seconds = std::max(t.time.seconds, 0.0);
    return t;
}

// Works on its own copy, so the caller's header keeps its time as it was. Short fields are padded
// with blanks, which the reader takes as separators, and the line is ended here.
void AppendDateTime(std::string& out, CKDateTime t)
{
    t = ForFile(t);
    AppendInt(out, " %4d", t.date.year);
    AppendInt(out, " %2d", t.date.month);
    AppendInt(out, " %2d", t.date.day);
    AppendInt(out, " %2d", t.time.hour);
    AppendInt(out, " %2d", t.time.minute);
    AppendE(out, t.time.seconds);
    out += '\n';
}

// HeaderReader::Freq reads these two lines back in the same order, so a change here needs the same
// change there.
void AppendFreqLines(std::string& out, double origin, double start, double stop, int points)
{
    out += "FreqOrigin";
    AppendE(out, origin);
    out += "\nRelFreq";
    AppendE(out, start);
    AppendE(out, stop);
    AppendInt(out, " %d\n", points);
}

// The source must give at least `points` words for each row, valid until the next row is asked
// for. The sizes are written as given: the caller keeps them from 1 up to kMaxPoints and kMaxRows,
// and their product within kMaxWords, or HeaderReader::Data refuses the file.
void Write(CKSpgmFileKind kind, const char* path, const std::string& header, int points, int rows,
           const CKSpgmRowSource& source)
{
    const KindTexts& texts = Texts(kind);
    // Whole or not at all: a periodic save that fails, or a reader of the
    // file meanwhile, never finds it cut short.
    plat::FileRefusal refusal = plat::FileRefusal::CannotOpen;
    // Lives until Write returns or throws; only the Commit at the end puts the new file in place.
    plat::FileReplacement out;
    std::FILE* file = path ? out.BeginStream(path, refusal) : nullptr;
    if (!file)
        RaiseForName("Error creating", texts.what, path, refusal, path ? errno : EINVAL);
    char writeError[96];
    std::snprintf(writeError, sizeof writeError, "Error writing %s data to file.", texts.what);
    auto writeFailed = [&] {
        // Taken before anything else, as building the message can itself change errno.
        const int error = errno;
        throw new CKError(
            CKFileFailure::Named(writeError, path, CKFileFailure::SystemWords(error) + out.RoomWords(error)).c_str());
    };
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size())
        writeFailed();
    for (int r = 0; r < rows; ++r) {
        // A picture without the row is the writer's fault, not the file's.
        const plat::Rgb* row = source(r);
        if (!row)
            throw new CKError(CKFileFailure::Named(writeError, path, "the picture has no such row").c_str());
        if (std::fwrite(row, sizeof(plat::Rgb), static_cast<std::size_t>(points), file) !=
            static_cast<std::size_t>(points))
            writeFailed();
    }
    // fwrite may have done no more than fill the stream's buffer, so rows written without an error
    // do not yet prove that the data is on the disk. Only a successful Commit counts as a saved
    // file.
    if (!out.Commit())
        writeFailed();
}

// ------------------------------------------------------------------ reading

class HeaderReader {
public:
    // Neither the stream nor the texts are owned. The readers declare their File before the
    // HeaderReader, so the stream outlives it.
    HeaderReader(std::FILE* f, const KindTexts& texts) : file_(f), texts_(texts) {}

    [[noreturn]] void Fail() const { throw new CKError(texts_.format); }

    // The next line (up to kMaxLine characters) must contain the keyword;
    // returns the text after the keyword's length from the line's start.
    const char* Line(const char* keyword)
    {
        // A longer line is not skipped: its rest is what the next call reads. The result points
        // into line_ and holds only until the next call. As the skip counts from the line's start,
        // "RelFreq 1" leaves " 1", while " RelFreq 1" leaves "q 1", which is then refused as a
        // number.
        if (!std::fgets(line_, sizeof line_, file_) || !std::strstr(line_, keyword))
            Fail();
        const std::size_t skip = std::strlen(keyword);
        return std::strlen(line_) >= skip ? line_ + skip : line_ + std::strlen(line_);
    }

    // Each number is read whole: the writer puts a blank or the line's end
    // after it, so one that runs on into anything else ("1,5e+009", "0x10",
    // "7.5" rows, "-90dBm") is a format error rather than its leading digits.
    void Double(const char*& p, double& v) const
    {
        // p is taken by reference and moves past the number, so repeated calls walk along one
        // line. The finite test keeps infinities and NaN out of everything computed later from the
        // header.
        if (!CKNumberText::ScanWholeDouble(p, v) || !std::isfinite(v))
            Fail();
    }
    void Float(const char*& p, float& v) const
    {
        if (!CKNumberText::ScanWholeFloat(p, v) || !std::isfinite(v))
            Fail();
    }
    void Int(const char*& p, int32_t& v) const
    {
        // Scanned into a local first, so v changes only when the scan succeeds.
        int i = 0;
        if (!CKNumberText::ScanWholeInt(p, i))
            Fail();
        v = i;
    }

    // The number of points is only parsed here; its range is checked in Data, once the number of
    // rows is known too.
    void Freq(double& origin, double& start, double& stop, int32_t& points)
    {
        const char* p = Line("FreqOrigin");
        Double(p, origin);
        p = Line("RelFreq");
        Double(p, start);
        Double(p, stop);
        Int(p, points);
    }

    // Date and time as written: the date all zero or a calendar date, the
    // time of day in range (a normalised time; 60 s for a leap second).
    void DateTime(const char* keyword, CKDateTime& t)
    {
        const char* p = Line(keyword);
        int32_t year, month, day, hour, minute;
        double seconds;
        Int(p, year);
        Int(p, month);
        Int(p, day);
        Int(p, hour);
        Int(p, minute);
        Double(p, seconds);
        // Only three zeros together count as no date; a single zero, as in year 0, month 3, day 5,
        // is refused.
        const bool zeroDate = year == 0 && month == 0 && day == 0;
        // The month's range is tested before DaysInMonth is called, so that call gets a month from
        // 1 to 12 and a year from 1 to 9999. It refuses 30 February, for example.
        if (!zeroDate && (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
                          day > CKDate::DaysInMonth(month, year)))
            Fail();
        // The negated comparisons would fail a NaN as well. 60.5 seconds passes and 61.0 does not.
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || !(seconds >= 0.0) ||
            !(seconds < 61.0))
            Fail();
        // Set takes the day first, while the file has the year first.
        t.Set(day, month, year, hour, minute, seconds);
    }

    // After the "Data" line: the sizes must be sane and every row must be in
    // the rest of the file.
    void Data(int32_t points, int32_t rows)
    {
        if (!std::fgets(line_, sizeof line_, file_) || !std::strstr(line_, "Data"))
            Fail();
        // Each size is checked before the product, which is formed in 64 bits because 65536 *
        // 65536 does not fit in 32. The total allows exactly 4096 * 4096 words; 4096 * 4097 is
        // refused.
        if (points < 1 || points > CKSpgmDataFile::kMaxPoints || rows < 1 ||
            rows > CKSpgmDataFile::kMaxRows ||
            int64_t{points} * rows > CKSpgmDataFile::kMaxWords)
            Fail();
        // The stream now stands at the first row. It goes to the end to measure what is left and
        // must come back here, or ReadRows would find nothing to read.
        const long long here = ftello(file_);
        if (here < 0 || fseeko(file_, 0, SEEK_END) != 0)
            Fail();
        const long long end = ftello(file_);
        if (end < here || fseeko(file_, static_cast<off_t>(here), SEEK_SET) != 0)
            Fail();
        const long long need = static_cast<long long>(points) * rows * 4;
        // Bytes beyond the last row are accepted and never read.
        if (end - here < need)
            Fail();
    }

private:
    std::FILE* file_;
    const KindTexts& texts_;
    // One more than kMaxLine for the terminating zero that fgets adds.
    char line_[CKSpgmDataFile::kMaxLine + 1];
};

File Open(CKSpgmFileKind kind, const char* path)
{
    return OpenNamed(path, plat::FileAccess::Read, "Error opening", Texts(kind).what);
}

// The buffer is overwritten by each row, so a sink copies whatever it wants to keep. Data has
// already limited `points`, so the buffer takes at most 256 KiB. A short read here means that the
// file changed or failed after its length was checked.
void ReadRows(std::FILE* f, const KindTexts& texts, int points, int rows, const CKSpgmRowSink& onRow)
{
    std::vector<plat::Rgb> row(static_cast<std::size_t>(points));
    for (int r = 0; r < rows; ++r) {
        if (std::fread(row.data(), sizeof(plat::Rgb), row.size(), f) != row.size())
            throw new CKError(texts.read);
        onRow(r, row.data(), points);
    }
}

} // namespace

const char* CKSpgmDataFile::Extension(CKSpgmFileKind kind)
{
    return kind == CKSpgmFileKind::Scrolling ? ".scrlspgm" : ".persspec";
}

// AppendFreqLines and AppendDateTime end their own lines and AppendE does not, which is why some
// of the keywords below carry a line break in front.
std::string CKSpgmDataFile::HeaderText(const CKScrlSpgmFileHeader& h)
{
    std::string out = "scrlspgm v1\n";
    AppendFreqLines(out, h.freqOrigin, h.startFreq, h.stopFreq, h.points);
    out += "GlobalTimeOrigin";
    AppendDateTime(out, h.globalTimeOrigin);
    out += "PlotTimeOrigin";
    AppendE(out, h.plotTimeOrigin);
    out += "\nRelTime";
    AppendE(out, h.relTimeFirst);
    AppendE(out, h.relTimeLast);
    AppendInt(out, " %d\n", h.rows);
    out += "Power";
    AppendE(out, h.powerMin);
    AppendE(out, h.powerMax);
    out += "\nData\n";
    return out;
}

// Here the number of rows closes the Power line, so the line break comes from its format.
std::string CKSpgmDataFile::HeaderText(const CKPersSpecFileHeader& h)
{
    std::string out = "persspec v1\n";
    AppendFreqLines(out, h.freqOrigin, h.startFreq, h.stopFreq, h.points);
    out += "TimeOrigin";
    AppendDateTime(out, h.timeOrigin);
    out += "Power";
    AppendE(out, h.powerMin);
    AppendE(out, h.powerMax);
    AppendInt(out, " %d\n", h.rows);
    out += "Data\n";
    return out;
}

void CKSpgmDataFile::WriteScrolling(const char* path, const CKScrlSpgmFileHeader& header,
                                    const CKSpgmRowSource& rows)
{
    Write(CKSpgmFileKind::Scrolling, path, HeaderText(header), header.points, header.rows, rows);
}

void CKSpgmDataFile::WritePersistence(const char* path, const CKPersSpecFileHeader& header,
                                      const CKSpgmRowSource& rows)
{
    Write(CKSpgmFileKind::Persistence, path, HeaderText(header), header.points, header.rows, rows);
}

void CKSpgmDataFile::ReadScrolling(const char* path,
                                   const std::function<void(const CKScrlSpgmFileHeader&)>& onHeader,
                                   const CKSpgmRowSink& onRow)
{
    const KindTexts& texts = Texts(CKSpgmFileKind::Scrolling);
    File file = Open(CKSpgmFileKind::Scrolling, path);
    HeaderReader in(file.get(), texts);
    CKScrlSpgmFileHeader h;
    // Only the keyword is looked for; the rest of this line plays no part.
    in.Line("scrlspgm");
    in.Freq(h.freqOrigin, h.startFreq, h.stopFreq, h.points);
    in.DateTime("GlobalTimeOrigin", h.globalTimeOrigin);
    const char* p = in.Line("PlotTimeOrigin");
    in.Double(p, h.plotTimeOrigin);
    p = in.Line("RelTime");
    in.Double(p, h.relTimeFirst);
    in.Double(p, h.relTimeLast);
    in.Int(p, h.rows);
    p = in.Line("Power");
    in.Float(p, h.powerMin);
    in.Float(p, h.powerMax);
    // Has to come last, when both sizes are known, and before onHeader, so that the receiver can
    // allocate by them. The header is local to this call, so the receiver copies what it needs.
    in.Data(h.points, h.rows);
    onHeader(h);
    ReadRows(file.get(), texts, h.points, h.rows, onRow);
}

void CKSpgmDataFile::ReadPersistence(const char* path,
                                     const std::function<void(const CKPersSpecFileHeader&)>& onHeader,
                                     const CKSpgmRowSink& onRow)
{
    const KindTexts& texts = Texts(CKSpgmFileKind::Persistence);
    File file = Open(CKSpgmFileKind::Persistence, path);
    HeaderReader in(file.get(), texts);
    CKPersSpecFileHeader h;
    in.Line("persspec");
    in.Freq(h.freqOrigin, h.startFreq, h.stopFreq, h.points);
    in.DateTime("TimeOrigin", h.timeOrigin);
    const char* p = in.Line("Power");
    in.Float(p, h.powerMin);
    in.Float(p, h.powerMax);
    // The rows follow the power range on the same line, so p simply carries on.
    in.Int(p, h.rows);
    in.Data(h.points, h.rows);
    onHeader(h);
    ReadRows(file.get(), texts, h.points, h.rows, onRow);
}

std::string CKSpgmDataFile::SaveFileName(CKSpgmFileKind kind, const std::string& directory,
                                         const std::string& rootFileName, const CKDateTime& stamp)
{
    std::string name = directory;
    if (!name.empty() && name.back() != '/')
        name += '/';
    name += rootFileName;
    name += kind == CKSpgmFileKind::Scrolling ? " Spectrogram at T=" : " Persistence Spectrum at T=";
    // The same normalising as in the header, so the name and the file's content give the same
    // time.
    const CKDateTime t = ForFile(stamp);
    char text[96];
    if (t.IsZero())
        std::snprintf(text, sizeof text, "%02d_%02d_", t.time.hour, t.time.minute);
    else
        std::snprintf(text, sizeof text, "%04d_%02d_%02d_%02d_%02d_", t.date.year, t.date.month,
                      t.date.day, t.time.hour, t.time.minute);
    name += text;
    // A point at index 1 means a single digit before it, and a zero is put in front: 5.25 becomes
    // "05.250000", while 12.5 has its point at index 2 and stays "12.500000". A stamp of 5 March
    // 2024, 07:08 and 5.25 s thus gives "2024_03_05_07_08_05.250000".
    const std::string seconds = CKNumberText::FormatFixed(t.time.seconds, 6);
    if (seconds.find('.') == 1)
        name += '0';
    name += seconds;
    name += Extension(kind);
    return name;
}

std::optional<std::string> CKSpgmDataFile::ChooseFileToWrite(const std::string& defaultName, const char* filter)
{
    plat::FileDialogRequest request;
    request.save = true;
    request.defaultName = defaultName;
    request.filter = filter;
    request.overwritePrompt = true;
    request.pathMustExist = true;
    const std::optional<plat::FileChoice> choice = plat::Prompter::Current().ChooseFile(request);
    if (!choice)
        return std::nullopt;
    return choice->path;
}

std::optional<std::string> CKSpgmDataFile::ChooseFileToRead(const char* filter)
{
    plat::FileDialogRequest request;
    request.filter = filter;
    request.pathMustExist = true;
    // The dialog's check does not replace the one in OpenNamed: the file can change or vanish
    // before it is read.
    request.fileMustExist = true;
    const std::optional<plat::FileChoice> choice = plat::Prompter::Current().ChooseFile(request);
    if (!choice)
        return std::nullopt;
    return choice->path;
}
