// The scrolling spectrogram's data files (".scrlspgm"): writing the picture
// and its row times, reading them back, and the names of periodic saves.

#include "plots/CKErrorTrail.h"
#include "plots/CKScrollingSpgmWndw.h"
#include "plots/CKSpgmDataFile.h"

#include "framework/CKError.h"

namespace {

constexpr const char* kFilter = "Scrolling Spectrogram Files (*.scrlspgm)|*.scrlspgm||";

using CKErrorTrail::Traced;
using CKErrorTrail::Reported;

// The time of the highest row that holds a spectrum; `none` without one. In
// forward play that is the row just below the write position; after reverse
// play (rows written at row 0, the picture scrolling up) the top row.
double NewestRowTime(const CKDArray& times, double none)
{
    for (int i = times.numPoints - 1; i >= 0; --i)
        if (times.data[i] != CKScrollingSpgmWndw::kNoTime)
            return times.data[i];
    return none;
}

} // namespace

void CKScrollingSpgmWndw::WriteToFile(const char* path)
{
    Traced("CKScrollingSpgmWndw::WriteToFile", [&] {
        CKScrlSpgmFileHeader h;
        h.freqOrigin = freqOrigin;
        h.startFreq = startFreq;
        h.stopFreq = stopFreq;
        h.points = points;
        h.globalTimeOrigin = globalTimeOrigin;
        h.plotTimeOrigin = timeOrigin;
        const double first = rowTimes.numPoints > 0 ? rowTimes.data[0] : kNoTime;
        h.relTimeFirst = first != kNoTime ? first - timeOrigin : 0.0;
        const double last = NewestRowTime(rowTimes, kNoTime);
        h.relTimeLast = last != kNoTime ? last - timeOrigin : h.relTimeFirst;
        h.rows = rows;
        // A recalled picture is written with the range it was read with.
        h.powerMin = showingRecalledData ? fileScaleMin : scaleMin;
        h.powerMax = showingRecalledData ? fileScaleMax : scaleMax;
        CKSpgmDataFile::WriteScrolling(path, h, [&](int row) { return raster.GetRowPointer(row); });
    });
}

void CKScrollingSpgmWndw::ReadFromFile(const char* path)
{
    Traced("CKScrollingSpgmWndw::ReadFromFile", [&] {
        CKScrlSpgmFileHeader h;
        CKSpgmDataFile::ReadScrolling(
            path,
            [&](const CKScrlSpgmFileHeader& header) {
                h = header;
                SetSize(h.rows, h.points);
                freqOrigin = h.freqOrigin;
                startFreq = h.startFreq;
                stopFreq = h.stopFreq;
                globalTimeOrigin = h.globalTimeOrigin;
                timeOrigin = h.plotTimeOrigin;
                fileScaleMin = h.powerMin;
                fileScaleMax = h.powerMax;
                for (int i = 0; i < rowTimes.numPoints; ++i)
                    rowTimes.data[i] = kNoTime;
                rowTimes.top = 0;
                hasData = true;
                showingRecalledData = true;
                holdRecalled_ = true;
            },
            [&](int row, const plat::Rgb* words, int count) {
                raster.SetRow(row, words, count);
                // Row times spread evenly from the first to the last; a
                // single row has the first.
                const double step = h.rows > 1 ? (h.relTimeLast - h.relTimeFirst) * row / (h.rows - 1) : 0.0;
                rowTimes.AddValueForward(h.relTimeFirst + step + h.plotTimeOrigin);
                currentRow = row + 1;
            });
    });
    Invalidate();
}

std::string CKScrollingSpgmWndw::MakeSaveFileName() const
{
    CKDateTime stamp = globalTimeOrigin;
    stamp.AddSeconds(NewestRowTime(rowTimes, 0.0));
    return CKSpgmDataFile::SaveFileName(CKSpgmFileKind::Scrolling, saveFilesDirectory, rootFileName, stamp);
}

void CKScrollingSpgmWndw::MakeFileNameAndWriteToFile()
{
    Traced("CKScrollingSpgmWndw::MakeFileNameAndWriteToFile",
          [&] { WriteToFile(MakeSaveFileName().c_str()); });
}

void CKScrollingSpgmWndw::SaveData()
{
    Reported("CKScrollingSpgmWndw::OnPopupMenuDataToFile", [&] {
        const std::string name = rootFileName.empty() ? std::string("Playback Spectrogram.scrlspgm")
                                                       : rootFileName + " Spectrogram.scrlspgm";
        const std::optional<std::string> path = CKSpgmDataFile::ChooseFileToWrite(name, kFilter);
        if (path)
            WriteToFile(path->c_str());
    });
}

void CKScrollingSpgmWndw::RecallData()
{
    Reported("CKScrollingSpgmWndw::OnPopupMenuDataFromFile", [&] {
        const std::optional<std::string> path = CKSpgmDataFile::ChooseFileToRead(kFilter);
        if (!path)
            return;
        OnStopPlayback();
        ReadFromFile(path->c_str());
    });
}
