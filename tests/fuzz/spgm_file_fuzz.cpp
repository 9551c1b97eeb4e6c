// A spectrogram data file, read as each of the two kinds (".scrlspgm" and
// ".persspec"); what a reader accepts is written back and must give the same
// rows again (the header's numbers are text with six decimals, so only its
// sizes are compared). Every header value a reader accepts must be what the
// word of its line gives read whole.

#include "FuzzSupport.h"
#include "WholeNumbers.h"

#include "plots/CKPersBitmap.h"
#include "plots/CKSpgmDataFile.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The header's lines as the reader takes them (fgets into its buffer): each
// through its '\n' or up to kMaxLine characters, as C text.
class HeaderLines {
public:
    // Splits the raw input the way the reader's line calls would, so that the checks below can
    // look at the same words without going through the reader. The text is copied, zero bytes
    // included; Values cuts at the first zero later.
    HeaderLines(const uint8_t* data, std::size_t size)
    {
        std::size_t at = 0;
        // Eight lines are enough, as the highest index asked for is 6. Any bytes after the header
        // are split as well, but no check looks at them.
        while (at < size && lines_.size() < 8) {
            std::size_t end = at;
            while (end < size && end - at < static_cast<std::size_t>(CKSpgmDataFile::kMaxLine) && data[end] != '\n')
                ++end;
            // A '\n' belongs to the line only if it fits within the limit. After exactly kMaxLine
            // characters without one, the line ends there and a '\n' that follows starts the next
            // line, which shifts every later index by one, just as repeated fgets calls would.
            if (end < size && data[end] == '\n' && end - at < static_cast<std::size_t>(CKSpgmDataFile::kMaxLine))
                ++end;
            lines_.emplace_back(reinterpret_cast<const char*>(data) + at, end - at);
            at = end;
        }
    }

    // The words after the keyword's length from the start of line `index`.
    std::vector<std::string_view> Values(std::size_t index, const char* keyword, std::size_t count) const
    {
        LV_FUZZ_CHECK(index < lines_.size());
        const std::string_view line = lvfuzz::UpToZero(lines_[index]);
        const std::size_t skip = std::strlen(keyword);
        const std::vector<std::string_view> words =
            lvfuzz::Words(line.size() >= skip ? line.substr(skip) : std::string_view(), "", count);
        LV_FUZZ_CHECK(words.size() == count);
        return words;
    }

private:
    std::vector<std::string> lines_;
};

void CheckDouble(std::string_view word, double value)
{
    double whole = 0.0;
    // Compared exactly, with no tolerance. A NaN fails too, because it is not equal to itself.
    LV_FUZZ_CHECK(CKNumberText::ParseDouble(word, whole) && whole == value);
}

void CheckFloat(std::string_view word, float value)
{
    float whole = 0.0f;
    // The word is parsed as a float, not a double, because the two round differently: 0.1 read as
    // a double is not equal to 0.1f.
    LV_FUZZ_CHECK(CKNumberText::ParseFloat(word, whole) && whole == value);
}

void CheckInt(std::string_view word, int value)
{
    int whole = 0;
    LV_FUZZ_CHECK(CKNumberText::ParseInt(word, whole) && whole == value);
}

void CheckFreq(const HeaderLines& lines, double origin, double start, double stop, int points)
{
    CheckDouble(lines.Values(1, "FreqOrigin", 1)[0], origin);
    const auto rel = lines.Values(2, "RelFreq", 3);
    CheckDouble(rel[0], start);
    CheckDouble(rel[1], stop);
    CheckInt(rel[2], points);
}

void CheckDateTime(const HeaderLines& lines, std::size_t index, const char* keyword, const CKDateTime& t)
{
    const auto w = lines.Values(index, keyword, 6);
    CheckInt(w[0], t.date.year);
    CheckInt(w[1], t.date.month);
    CheckInt(w[2], t.date.day);
    CheckInt(w[3], t.time.hour);
    CheckInt(w[4], t.time.minute);
    CheckDouble(w[5], t.time.seconds);
}

void CheckWhole(const HeaderLines& lines, const CKScrlSpgmFileHeader& h)
{
    CheckFreq(lines, h.freqOrigin, h.startFreq, h.stopFreq, h.points);
    CheckDateTime(lines, 3, "GlobalTimeOrigin", h.globalTimeOrigin);
    CheckDouble(lines.Values(4, "PlotTimeOrigin", 1)[0], h.plotTimeOrigin);
    const auto rel = lines.Values(5, "RelTime", 3);
    CheckDouble(rel[0], h.relTimeFirst);
    CheckDouble(rel[1], h.relTimeLast);
    CheckInt(rel[2], h.rows);
    const auto power = lines.Values(6, "Power", 2);
    CheckFloat(power[0], h.powerMin);
    CheckFloat(power[1], h.powerMax);
}

// This kind has no plot origin or relative time lines, so the power line is at index 4 instead of
// 6 and carries the row count as its third word.
void CheckWhole(const HeaderLines& lines, const CKPersSpecFileHeader& h)
{
    CheckFreq(lines, h.freqOrigin, h.startFreq, h.stopFreq, h.points);
    CheckDateTime(lines, 3, "TimeOrigin", h.timeOrigin);
    const auto power = lines.Values(4, "Power", 3);
    CheckFloat(power[0], h.powerMin);
    CheckFloat(power[1], h.powerMax);
    CheckInt(power[2], h.rows);
}

// Collects what a reader delivers, row after row in one flat vector. Start must come before the
// first Add, as it sets the width that Add and Row count with.
struct Rows {
    int points = 0;
    int rows = 0;
    std::vector<plat::Rgb> words;

    void Start(int p, int r)
    {
        LV_FUZZ_CHECK(p >= 1 && p <= CKSpgmDataFile::kMaxPoints);
        LV_FUZZ_CHECK(r >= 1 && r <= CKSpgmDataFile::kMaxRows);
        points = p;
        rows = r;
        words.clear();
    }
    void Add(int row, const plat::Rgb* w, int count)
    {
        LV_FUZZ_CHECK(count == points);
        // Rows must come in order, each once, from 0: with 10 points, row 2 is accepted only when
        // 20 words are already held.
        LV_FUZZ_CHECK(static_cast<std::size_t>(row) * points == words.size());
        words.insert(words.end(), w, w + count);
    }
    // The pointer goes into words, so a later Start or Add may invalidate it. The row number is
    // not checked.
    const plat::Rgb* Row(int r) const { return &words[static_cast<std::size_t>(r) * points]; }
};

void Scrolling(const std::string& file, const HeaderLines& lines, std::size_t size)
{
    Rows got;
    CKScrlSpgmFileHeader header;
    if (!lvfuzz::Attempt([&] {
            CKSpgmDataFile::ReadScrolling(
                file.c_str(),
                [&](const CKScrlSpgmFileHeader& h) {
                    // Copied because the header is needed again for writing, after the read has
                    // returned.
                    header = h;
                    got.Start(h.points, h.rows);
                    // Each word takes 4 bytes in the file, so 100 points by 50 rows need at least
                    // 20000 bytes of input. Start has already bounded both counts, and the cast
                    // makes the product size_t rather than int.
                    LV_FUZZ_CHECK(static_cast<std::size_t>(h.points) * h.rows * 4 <= size);
                    CheckWhole(lines, h);
                },
                [&](int r, const plat::Rgb* w, int n) { got.Add(r, w, n); });
        }))
        return;
    // Add catches rows out of order, but only this total shows that the last ones are missing.
    LV_FUZZ_CHECK(got.words.size() == static_cast<std::size_t>(got.points) * got.rows);
    const std::string copy = file + ".copy";
    CKSpgmDataFile::WriteScrolling(copy.c_str(), header, [&](int r) { return got.Row(r); });
    Rows again;
    CKScrlSpgmFileHeader header2;
    // Not wrapped in Attempt: refusing the input is allowed, but a file just written from accepted
    // data has to be readable.
    CKSpgmDataFile::ReadScrolling(
        copy.c_str(),
        [&](const CKScrlSpgmFileHeader& h) {
            header2 = h;
            again.Start(h.points, h.rows);
        },
        [&](int r, const plat::Rgb* w, int n) { again.Add(r, w, n); });
    LV_FUZZ_CHECK(again.words == got.words);
    LV_FUZZ_CHECK(header2.points == header.points && header2.rows == header.rows);
}

void Persistence(const std::string& file, const HeaderLines& lines, std::size_t size)
{
    // Into a raster, as the window reads it.
    CKPersBitmap raster;
    Rows got;
    CKPersSpecFileHeader header;
    if (!lvfuzz::Attempt([&] {
            CKSpgmDataFile::ReadPersistence(
                file.c_str(),
                [&](const CKPersSpecFileHeader& h) {
                    header = h;
                    got.Start(h.points, h.rows);
                    LV_FUZZ_CHECK(static_cast<std::size_t>(h.points) * h.rows * 4 <= size);
                    CheckWhole(lines, h);
                    // Sized only after the counts have passed the checks against the input's size,
                    // and before the first row is delivered to SetRow.
                    raster.SetSize(h.points, h.rows);
                },
                [&](int r, const plat::Rgb* w, int n) {
                    got.Add(r, w, n);
                    raster.SetRow(r, w, n);
                });
        }))
        return;
    const std::string copy = file + ".copy";
    // Written from the raster, not from got, so the comparison below also covers the way through
    // SetRow and GetRowPointer.
    CKSpgmDataFile::WritePersistence(copy.c_str(), header,
                                     [&](int r) { return raster.GetRowPointer(r); });
    Rows again;
    CKPersSpecFileHeader header2;
    CKSpgmDataFile::ReadPersistence(
        copy.c_str(),
        [&](const CKPersSpecFileHeader& h) {
            header2 = h;
            again.Start(h.points, h.rows);
        },
        [&](int r, const plat::Rgb* w, int n) { again.Add(r, w, n); });
    LV_FUZZ_CHECK(again.words == got.words);
    LV_FUZZ_CHECK(header2.points == header.points && header2.rows == header.rows);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string file = lvfuzz::WriteScratchFile("spgm.data", data, size);
    const HeaderLines lines(data, size);
    // Both kinds are tried on the same bytes whatever they hold; a reader that refuses them ends
    // its own pass only. The input needs no rewriting in between, as each pass writes only to the
    // ".copy" name.
    Scrolling(file, lines, size);
    Persistence(file, lines, size);
    return 0;
}
