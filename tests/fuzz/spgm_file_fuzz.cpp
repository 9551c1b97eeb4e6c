// A spectrogram data file, read as each of the two kinds (".scrlspgm" and
// ".persspec"); what a reader accepts is written back and must give the same
// rows again (the header's numbers are text with six decimals, so only its
// sizes are compared).

#include "FuzzSupport.h"

#include "plots/CKPersBitmap.h"
#include "plots/CKSpgmDataFile.h"

#include <string>
#include <vector>

namespace {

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
        LV_FUZZ_CHECK(static_cast<std::size_t>(row) * points == words.size());
        words.insert(words.end(), w, w + count);
    }
    const plat::Rgb* Row(int r) const { return &words[static_cast<std::size_t>(r) * points]; }
};

void Scrolling(const std::string& file, std::size_t size)
{
    Rows got;
    CKScrlSpgmFileHeader header;
    if (!lvfuzz::Attempt([&] {
            CKSpgmDataFile::ReadScrolling(
                file.c_str(),
                [&](const CKScrlSpgmFileHeader& h) {
                    header = h;
                    got.Start(h.points, h.rows);
                    LV_FUZZ_CHECK(static_cast<std::size_t>(h.points) * h.rows * 4 <= size);
                },
                [&](int r, const plat::Rgb* w, int n) { got.Add(r, w, n); });
        }))
        return;
    LV_FUZZ_CHECK(got.words.size() == static_cast<std::size_t>(got.points) * got.rows);
    const std::string copy = file + ".copy";
    CKSpgmDataFile::WriteScrolling(copy.c_str(), header, [&](int r) { return got.Row(r); });
    Rows again;
    CKScrlSpgmFileHeader header2;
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

void Persistence(const std::string& file, std::size_t size)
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
                    raster.SetSize(h.points, h.rows);
                },
                [&](int r, const plat::Rgb* w, int n) {
                    got.Add(r, w, n);
                    raster.SetRow(r, w, n);
                });
        }))
        return;
    const std::string copy = file + ".copy";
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
    Scrolling(file, size);
    Persistence(file, size);
    return 0;
}
