// Writing side of CKKIQFile: whole files and the streamed export.

#include "recording/CKKIQFile.h"

#include "framework/CKError.h"
#include "framework/CKFileFailure.h"
#include "recording/CKErrorTrace.h"
#include "recording/CKSampleBuffer.h"
#include "recording/CKSampleConvert.h"
#include "signal/CKArrayMath.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Stored integers of n samples (see CKSampleConvert::StoreInt16).
void ToStored(const float* samples, int n, float factor, int16_t* stored)
{
    // Checked before the cast below: a negative n would become a huge size_t.
    if (n <= 0)
        throw new CKError("Invalid number of input points.");
    CKSampleConvert::StoreInt16(samples, static_cast<std::size_t>(n), factor, stored);
}

} // namespace

// Everything that can refuse the data (arguments, header, conversion) runs in memory before the
// output is opened.
void CKKIQFile::WriteToFile(const char* fileName)
{
    CKTraced("CKKIQFile::WriteToFile", [&] {
        if (!fileName)
            throw new CKError("Null pointer to output file name.");
        if (numPoints <= 0 || !data)
            throw new CKError("No data to write to file.");
        // Chosen so that the largest magnitude is stored as 32767. SCF keeps that step divided by
        // 65536: a peak of 0.5 gives a step of 0.5 / 32767.
        float scf = static_cast<float>(static_cast<double>(CKArrayMath::FindMaxAbs(data, numPoints)) / 32767.0 *
                                       (1.0 / 65536.0));
        // No scale factor maps a sample that is not finite: the SCF field
        // refuses the file.
        for (int i = 0; i < numPoints; ++i) {
            if (!std::isfinite(data[i])) {
                scf = std::numeric_limits<float>::quiet_NaN();
                break;
            }
        }
        // The header first: a value it cannot hold leaves no file behind.
        std::vector<uint8_t> header(kHeaderSize);
        ComposeHeader(header.data(), isIFile != 0, sampleRate, centerFreq, rbw, scf);
        CKSampleBuffer<int16_t> stored(static_cast<std::size_t>(numPoints));
        // The inverse of the reading factor SCF * 65536. With the peak of 0.5 it is 32767 / 0.5 =
        // 65534, so a sample of 0.5 is stored as 32767.
        ToStored(data, numPoints, static_cast<float>((1.0 / 65536.0) / static_cast<double>(scf)), stored.get());
        // Set only after the header and the samples were formed, so a refusal up to here keeps the
        // previous value.
        scaleFactor = scf;

        // Whole or not at all, and only as a regular file: a save that fails
        // leaves the file it would have replaced as it was.
        CKFileStream file;
        std::string why;
        if (!file.OpenRegular(fileName, plat::FileAccess::Write, &why))
            throw new CKError(CKFileFailure::Named("Error opening output file.", fileName, why).c_str());
        if (!file.Write(header.data(), header.size()))
            file.RaiseFailure("Error writing the header to kiq file.");
        // Closing is part of the test because buffered bytes may fail to reach the disk only then.
        // Each sample takes two bytes.
        if (!file.Write(stored.get(), static_cast<std::size_t>(numPoints) * 2) || !file.Close())
            file.RaiseFailure("Error writing to kiq file.");
    });
}

// Starts a streamed export: the header goes out now, the append methods add samples behind it, and
// CloseOutputFile ends it.
void CKKIQFile::CreateOutputFile(const CKFileInfo* info, const char* fileName)
{
    CKTraced("CKKIQFile::CreateOutputFile", [&] {
        // An export still in progress is dropped first, even when the arguments are then refused.
        outputFile_.Discard();
        if (!fileName)
            throw new CKError("Null pointer to output file name.");
        if (!info)
            throw new CKError("Null pointer to file info.");
        if (info->numPoints == 0)
            throw new CKError("No data to write to file.");
        std::vector<uint8_t> header(kHeaderSize);
        // The point count is not handed to the header. PointsInFile derives it from the file size,
        // so blocks can be appended without coming back to the header.
        ComposeHeader(header.data(), info->isIFile != 0, info->sampleRate, info->centerFreq, info->rbw,
                      info->scaleFactor);
        if (!outputFile_.Open(fileName, "wb"))
            outputFile_.RaiseFailure("Error opening output file.");
        try {
            // Flushed at once so that a full disk shows up here and not in a later append.
            if (!outputFile_.Write(header.data(), header.size()) || !outputFile_.Flush())
                outputFile_.RaiseFailure("Error writing the header to kiq file.");
        } catch (CKError*) {
            outputFile_.Discard();
            throw;
        }
    });
}

// The header's SCF was fixed when the export began and applies to the whole file, so each block
// needs the same scf; a different one would read back at the wrong level.
void CKKIQFile::AppendToOutputFile(int count, const float* samples, float scf)
{
    CKTraced("CKKIQFile::AppendToOutputFile", [&] {
        try {
            if (!samples)
                throw new CKError("Null pointer to data.");
            if (!outputFile_.IsOpen())
                throw new CKError("Null pointer to output file.");
            // A count of -1 cast directly would ask for an enormous buffer. With 0 the call
            // reaches ToStored, which raises the error for the count.
            CKSampleBuffer<int16_t> stored(count > 0 ? static_cast<std::size_t>(count) : 0);
            ToStored(samples, count, StoreFactor(scf), stored.get());
            WriteStored(count, stored.get());
        } catch (CKError*) {
            // Any failure ends the export, a bad argument included: a skipped block would leave a
            // gap that the file cannot show. The bare throw passes on the same heap error.
            outputFile_.Discard();
            throw;
        }
    });
}

// Takes integers already scaled to the header's SCF and writes them unchanged. It checks count
// itself because ToStored is not on this path.
void CKKIQFile::AppendStoredToOutputFile(int count, const int16_t* stored)
{
    CKTraced("CKKIQFile::AppendStoredToOutputFile", [&] {
        try {
            if (!stored)
                throw new CKError("Null pointer to data.");
            if (!outputFile_.IsOpen())
                throw new CKError("Null pointer to output file.");
            if (count <= 0)
                throw new CKError("Invalid number of input points.");
            WriteStored(count, stored);
        } catch (CKError*) {
            outputFile_.Discard();
            throw;
        }
    });
}

// Relies on its callers for an open file and a positive count, and for discarding the output when
// it throws. The flush makes a write error surface with the block that caused it.
void CKKIQFile::WriteStored(int count, const int16_t* stored)
{
    if (!outputFile_.Write(stored, static_cast<std::size_t>(count) * 2) || !outputFile_.Flush())
        outputFile_.RaiseFailure("Error writing to kiq file.");
}

// Resumes an export: append mode keeps the existing bytes and puts every write at the end. No
// header is written or checked here, so the file must already have one.
void CKKIQFile::ReopenOutputFile(const char* fileName)
{
    CKTraced("CKKIQFile::ReopenOutputFile", [&] {
        outputFile_.Discard();
        if (!fileName)
            throw new CKError("Null pointer to output file name.");
        if (!outputFile_.Open(fileName, "a+b"))
            outputFile_.RaiseFailure("Error opening output file.");
    });
}

void CKKIQFile::CloseOutputFile()
{
    CKTraced("CKKIQFile::CloseOutputFile", [&] {
        // Closing can still report a write error, so its result decides whether the export
        // succeeded.
        if (!outputFile_.Close())
            outputFile_.RaiseFailure("Error writing to kiq file.");
    });
}
