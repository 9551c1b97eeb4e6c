// Reading side of CKKIQFile: file information and markers.

#include "recording/CKKIQFile.h"

#include "framework/CKError.h"
#include "recording/CKErrorTrace.h"
#include "recording/CKKIQHeaderParse.h"
#include "signal/CKFileMarker.h"

#include <utility>
#include <vector>

using namespace kiqheader;

namespace {

// The list's own destructor frees its items, however they were allocated.
void EmptyList(CKKIQMarkerList& list)
{
    CKKIQMarkerList old;
    std::swap(old.count, list.count);
    std::swap(old.items, list.items);
}

} // namespace

void CKKIQFile::GetFileInfo(const char* fileName, CKFileInfo* info)
{
    CKTraced("CKKIQFile::GetFileInfo", [&] {
        if (!fileName)
            throw new CKError("Null pointer to input file name.");
        if (!info)
            throw new CKError("Null pointer to file info.");
        CKFileStream file;
        if (!file.Open(fileName, "rb"))
            throw new CKError("Error opening input file.");
        HeaderBytes header;
        ReadHeaderBytes(file, header, "Error reading from kiq file.");
        HeaderFields f = ParseFields(header);

        double sampleRate = 0.0;
        double span = 0.0;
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
        if (MarkersUsable(f)) {
            uint8_t record[kMarkerRecordSize];
            if (!file.Seek(kMarkerAreaStart) || !file.Read(record, sizeof record))
                throw new CKError("Error reading markers from kiq file.");
            CKKIQMarker marker;
            marker.Set(record);
            timeOrigin = marker.GetDateTime();
        }
        int64_t points = PointsInFile(file, header.headerLength);

        info->isComplex = 1;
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
        EmptyList(*list);
        CKFileStream file;
        if (!file.Open(fileName, "rb"))
            throw new CKError("Error opening input file.");
        HeaderBytes header;
        ReadHeaderBytes(file, header, "Error reading from kiq file.");
        HeaderFields f = ParseFields(header);
        if (f.markerCount > kMaxMarkers || f.markerCount < 0)
            throw new CKError("Invalid number of markers in kiq file.");
        if (f.markerCount != 0 && f.markerSize != kMarkerRecordSize)
            throw new CKError("Invalid marker size in kiq file.");
        if (f.markerCount == 0)
            return;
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

