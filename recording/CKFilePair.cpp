/*
 * Works out the names of a recording's two files and builds the blocks a read returns. SetBaseName
 * comes first: it keeps the name as given and the base cut from it, and NeedName raises an error
 * while there is no base. ReadName looks on the disk for the file, while the write names never do
 * and give way to those set by WriteInto. The origin copied by SetTimeOrigin is stamped on each
 * block from NewBlock.
 */
#include "recording/CKFilePair.h"

#include "framework/CKError.h"
#include "recording/InputFileType.h"
#include "signal/CKSignalAlloc.h"

#include <filesystem>
#include <system_error>
#include <utility>

void CKFilePair::SetTimeOrigin(const CKDateTime* origin)
{
    if (!origin)
        return;
    if (!timeOrigin)
        timeOrigin = std::make_unique<CKDateTime>();
    *timeOrigin = *origin;
}

void CKFilePair::WriteInto(std::string headerName, std::string dataName)
{
    headerWriteName_ = std::move(headerName);
    dataWriteName_ = std::move(dataName);
}

std::string CKFilePair::HeaderWriteName(std::string_view ending) const
{
    return headerWriteName_.empty() ? baseName + std::string(ending) : headerWriteName_;
}

std::string CKFilePair::DataWriteName(std::string_view ending) const
{
    return dataWriteName_.empty() ? baseName + std::string(ending) : dataWriteName_;
}

void CKFilePair::SetBaseName(const char* name)
{
    if (!name)
        throw new CKError("Null poiinter to file name.");
    baseName = CKRecordingName::PairBaseName(name);
    givenName = name;
}

std::string CKFilePair::ReadName(std::string_view ending) const
{
    const std::string_view given = CKRecordingName::PairEnding(givenName);
    // The lengths must agree too, since a longer ending such as ".BIN.TXT" also ends with ".txt"
    // but belongs to the other file.
    if (CKRecordingName::EndsWithNoCase(given, ending) && given.size() == ending.size())
        return givenName;
    // A name given without an ending counts as lower case. Only the ending changes case, never the
    // base.
    const bool upperFirst = !given.empty() && CKRecordingName::IsUpperCase(given);
    const std::string lower = baseName + std::string(ending);
    const std::string upper = baseName + CKRecordingName::UpperCase(ending);
    const std::string& first = upperFirst ? upper : lower;
    const std::string& second = upperFirst ? lower : upper;
    std::error_code ec;
    // The second name is chosen only when it alone exists; with neither there, the caller gets the
    // first and its open reports that one. Passing ec keeps a failed lookup from throwing: it
    // counts as not existing.
    if (std::filesystem::exists(first, ec) || !std::filesystem::exists(second, ec))
        return first;
    return second;
}

void CKFilePair::NeedName(const char* method) const
{
    if (baseName.empty())
        throw new CKError(
            (std::string("Programming error: file name must be set before calling ") + method + "().").c_str());
}

std::string CKFilePair::BaseOf(const char* fileName)
{
    if (!fileName)
        throw new CKError("Null pointer to file name.");
    return CKRecordingName::PairBaseName(fileName);
}

std::unique_ptr<CKCArrayTD> CKFilePair::NewBlock(CKComplex* samples, int count, double sampleRate, double startTime,
                                                 double centerFreq) const
{
    std::unique_ptr<CKCArrayTD> block;
    try {
        block.reset(cksignal::NewObject<CKCArrayTD>());
    } catch (CKError*) {
        // The samples belong to this method from the call on, so they are freed even when no block
        // can be made, and a caller must not free them after an error.
        cksignal::FreeBuffer(samples);
        throw;
    }
    if (samples && count > 0) {
        block->data = samples;
        block->numPoints = count;
    } else {
        // A buffer that comes with a count of 0 or less is freed here, and the block still carries
        // the rate, start time and origins.
        cksignal::FreeBuffer(samples);
    }
    block->sampleRate = sampleRate;
    block->startTime = startTime;
    if (timeOrigin)
        block->timeOrigin = *timeOrigin;
    block->freqOrigin = centerFreq;
    return block;
}
