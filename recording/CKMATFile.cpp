/*
 * Writes level 5 MAT-files that hold a recording as one complex single-precision column plus one
 * or two scalars describing it. Create lays out the whole file for totalNumPoints, with zeros in
 * place of samples, and records where the real and imaginary values begin. Blocks are then written
 * over the zeros, and iDataPos and qDataPos move along with them. AddToFile does this in one call;
 * StoreParts instead splits a block in memory and reserves its place, so that CKMATPartsWriter can
 * write it later. SetTotalNumPoints has to come before Create, since the matrix cannot grow
 * afterwards.
 */
#include "recording/CKMATFile.h"

#include "framework/CKError.h"
#include "recording/CKErrorTrace.h"
#include "recording/CKFileStream.h"
#include "recording/CKSampleBuffer.h"
#include "recording/CKSampleConvert.h"
#include "recording/InputFileType.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

namespace {

constexpr char kHeaderText[] = "MATLAB 5.0 MAT-file, Platform: PCWIN, Created on: Tue Mar 29 15:58:24 2011";
// WriteHeader copies exactly these characters, without the closing null, into a text field of 124
// bytes, so a longer text must still fit there.
static_assert(sizeof kHeaderText - 1 == 74, "the header text is 74 characters");

// The class fills the low byte of the flags word and the complex mark is a bit above it: complex
// single is 0x0800 | 7 = 0x0807.
constexpr uint32_t kDoubleClass = 6;
constexpr uint32_t kSingleClass = 7;
constexpr uint32_t kComplexFlag = 0x0800;
// Values per write of a block's parts.
constexpr std::size_t kPieceValues = 1 << 16;

// Indexed by part: 0 for the real values, 1 for the imaginary ones.
const char* const kSeekErrors[2] = {
    "Error seeking to beginning of I data element when adding to existing mat file.",
    "Error seeking to beginning of Q data element when adding to existing mat file.",
};
const char* const kAddError = "Error writing value to mat file.";
const char* const kTooLarge = "The number of points is too large for a mat file.";
const char* const kInvalidTotal =
    "Invalid total number of points.\nThe total number of points must be set before calling this function.";

// Stores a value in little-endian order on any host: int16 0x0100 becomes the bytes 00 01. The
// copy goes through memcpy, so out needs no alignment.
template <typename T>
void PutLE(unsigned char* out, T value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(out, &value, sizeof value);
    if constexpr (std::endian::native == std::endian::big)
        std::reverse(out, out + sizeof value);
}

void NeedFile(CKFileStream* file)
{
    if (!file || !file->IsOpen())
        throw new CKError("Null pointer to output file.");
}

// Two 32-bit words, which make up a tag or a small payload. Eight bytes at a time keep an aligned
// stream aligned.
void Write8(CKFileStream* file, uint32_t first, uint32_t second, const char* error)
{
    unsigned char bytes[8];
    PutLE(bytes, first);
    PutLE(bytes + 4, second);
    if (!file->Write(bytes, sizeof bytes))
        file->RaiseFailure(error);
}

std::size_t Padded8(std::size_t n)
{
    // Rounds up to a multiple of 8: 0 stays 0, 1 gives 8, 8 stays 8 and 13 gives 16.
    return (n + 7) / 8 * 8;
}

// Bytes of a name element: the small form for 1 to 4 characters.
uint64_t NameElementSize(std::size_t nameLength)
{
    // Must agree byte for byte with WriteName, because the matrix size is written before the name:
    // "Y" takes 8 bytes, "IQData" takes 8 + 8 = 16.
    return nameLength <= 4 ? 8 : 8 + Padded8(nameLength);
}

// The name element, after the flags and dimensions of its matrix.
void WriteName(CKFileStream* file, const char* name, std::size_t n)
{
    // Up to four characters fit into the tag itself, beside a 16-bit type and a 16-bit length.
    if (n <= 4) {
        CKMATFile::WriteCompressedDataElement(file, static_cast<int16_t>(CKMATFile::miINT8), static_cast<int16_t>(n),
                                              name);
        return;
    }
    CKMATFile::WriteDataElement(file, CKMATFile::miINT8, static_cast<uint32_t>(n));
    static const char zeros[8] = {};
    // The tag states the true length and the zeros fill up to the next multiple of 8: "IQData" is
    // followed by two.
    if (!file->Write(name, n) || !file->Write(zeros, Padded8(n) - n))
        file->RaiseFailure("Error writing matrix name to mat file.");
}

void CheckName(const char* name, const char* nullText)
{
    // The null test has to come first, as the two checks after it read the characters. The caller
    // supplies the text for null, the other failures share one.
    if (!name)
        throw new CKError(nullText);
    if (!*name)
        throw new CKError("Invalid matrix name.");
    // Every size field of the matrix stays well inside 32 bits.
    if (std::strlen(name) > 4096)
        throw new CKError("Invalid matrix name.");
}

} // namespace

bool CKMATFile::IsMATFile(const char* fileName)
{
    // Goes by the name alone; the file is not opened.
    return CKRecordingName::LastComponentEndsWith(fileName, ".MAT");
}

// The size that goes into the matrix's tag, not counting that tag. For 3 points named "IQData" it
// is 32 + 16 + 2 * (8 + 16) = 96, the 12 bytes of each part being padded to 16. It is computed in
// 64 bits so that callers can compare it with the 32-bit limit before narrowing it.
uint64_t CKMATFile::ComplexMatrixSize(int64_t n, std::size_t nameLength)
{
    const uint64_t points = n > 0 ? static_cast<uint64_t>(n) : 0;
    // Flags and dimensions, the name, then the two parts with their tags.
    return 32 + NameElementSize(nameLength) + 2 * (8 + Padded8(4 * points));
}

void CKMATFile::SetTotalNumPoints(int64_t points)
{
    CKTraced("CKMATFile::SetTotalNumPoints", [&] {
        // Only the upper limit is checked here. Zero and negative totals are stored and then
        // refused by Create.
        if (points > kMaxPoints)
            throw new CKError(kTooLarge);
        totalNumPoints = static_cast<int32_t>(points);
    });
}

void CKMATFile::WriteHeader(CKFileStream* file)
{
    CKTraced("CKMATFile::WriteHeader", [&] {
        NeedFile(file);
        unsigned char header[kHeaderSize];
        // The text field is filled with blanks first, so what follows the header text is spaces
        // and not stray stack bytes.
        std::memset(header, ' ', 124);
        std::memcpy(header, kHeaderText, sizeof kHeaderText - 1);
        // The version and the letters IM close the 128-byte header. IM marks the file as
        // little-endian, which is the order PutLE produces on every host.
        PutLE(header + 124, static_cast<int16_t>(0x0100));
        header[126] = 'I';
        header[127] = 'M';
        if (!file->Write(header, sizeof header))
            file->RaiseFailure("Error writing header to mat file.");
    });
}

void CKMATFile::PadForDataElement(CKFileStream* file)
{
    CKTraced("CKMATFile::PadForDataElement", [&] {
        NeedFile(file);
        int64_t position = 0;
        if (!file->Tell(position))
            file->RaiseFailure("Error writing padding to mat file.");
        static const char zeros[8] = {};
        // Position 131 has remainder 3 and gets 5 zeros. The outer remainder turns the 8 of an
        // aligned position into 0.
        const std::size_t pad = static_cast<std::size_t>((8 - position % 8) % 8);
        if (!file->Write(zeros, pad))
            file->RaiseFailure("Error writing padding to mat file.");
    });
}

// Writes only the 8-byte tag, aligned first. The caller must follow it with exactly size bytes of
// data, and the next element's call supplies the padding after them.
void CKMATFile::WriteDataElement(CKFileStream* file, int32_t type, uint32_t size)
{
    CKTraced("CKMATFile::WriteDataElement", [&] {
        NeedFile(file);
        PadForDataElement(file);
        Write8(file, static_cast<uint32_t>(type), size, "Error writing data element to mat file.");
    });
}

void CKMATFile::WriteCompressedDataElement(CKFileStream* file, int16_t type, int16_t size, const void* data)
{
    CKTraced("CKMATFile::WriteCompressedDataElement", [&] {
        NeedFile(file);
        PadForDataElement(file);
        unsigned char bytes[8] = {};
        PutLE(bytes, type);
        PutLE(bytes + 2, size);
        // At most four bytes are copied, so the data cannot run past the element; what is not
        // filled stays zero, as it does for null data.
        if (data)
            std::memcpy(bytes + 4, data, static_cast<std::size_t>(std::clamp<int16_t>(size, 0, 4)));
        if (!file->Write(bytes, sizeof bytes))
            file->RaiseFailure("Error writing data element to mat file.");
    });
}

// Sixteen bytes, a tag and two words. It does not pad, so it relies on coming straight after the
// matrix tag, which ends on a multiple of 8.
void CKMATFile::WriteFlags(CKFileStream* file, uint32_t flags, uint32_t reserved)
{
    CKTraced("CKMATFile::WriteFlags", [&] {
        NeedFile(file);
        Write8(file, static_cast<uint32_t>(miUINT32), 8, "Error writing matrix flags to mat file.");
        Write8(file, flags, reserved, "Error writing matrix flags to mat file.");
    });
}

// Must follow WriteFlags directly: a reader identifies the parts of a matrix by their order.
void CKMATFile::WriteDimensions(CKFileStream* file, int32_t rows, int32_t columns)
{
    CKTraced("CKMATFile::WriteDimensions", [&] {
        NeedFile(file);
        Write8(file, static_cast<uint32_t>(miINT32), 8, "Error writing matrix dimensions to mat file.");
        Write8(file, static_cast<uint32_t>(rows), static_cast<uint32_t>(columns),
               "Error writing matrix dimensions to mat file.");
    });
}

void CKMATFile::WriteMatrix(CKFileStream* file, const double* value, const char* name)
{
    CKTraced("CKMATFile::WriteMatrix", [&] {
        NeedFile(file);
        if (!value)
            throw new CKError("Null pointer to output matrix.");
        CheckName(name, "Null pointer to output matrix.");
        // For "SampleRate", 10 characters, the name takes 8 + 16 = 24 bytes and the size below
        // becomes 32 + 24 + 16 = 72.
        const std::size_t n = std::strlen(name);
        // Flags 16, dimensions 16, the name, the value with its tag 16.
        WriteDataElement(file, miMATRIX, static_cast<uint32_t>(32 + NameElementSize(n) + 16));
        WriteFlags(file, kDoubleClass, 0);
        WriteDimensions(file, 1, 1);
        WriteName(file, name, n);
        WriteDataElement(file, miDOUBLE, 8);
        unsigned char bytes[8];
        PutLE(bytes, *value);
        if (!file->Write(bytes, sizeof bytes))
            file->RaiseFailure("Error writing matrix data to mat file.");
    });
}

// Writes a complete n by 1 matrix of zeros and returns the file offsets of its first real and
// first imaginary value, so that samples can be written over them later.
void CKMATFile::WriteZeroComplexMatrix(CKFileStream* file, int64_t* realPos, int64_t* imagPos, int32_t n,
                                       const char* name)
{
    CKTraced("CKMATFile::WriteZeroComplexMatrix", [&] {
        NeedFile(file);
        if (n <= 0)
            throw new CKError("Invalid number of output points.");
        CheckName(name, "Null pointer to output matrix.");
        if (!realPos || !imagPos)
            throw new CKError("Null pointer to output matrix.");
        const std::size_t nameLength = std::strlen(name);
        const uint64_t size = ComplexMatrixSize(n, nameLength);
        // Tested before the first byte goes out, because the size field has 32 bits and a cut-off
        // value would mislead every reader of the file.
        if (size > std::numeric_limits<uint32_t>::max())
            throw new CKError(kTooLarge);
        WriteDataElement(file, miMATRIX, static_cast<uint32_t>(size));
        WriteFlags(file, kSingleClass | kComplexFlag, 0);
        WriteDimensions(file, n, 1);
        WriteName(file, name, nameLength);

        // The zeros are the file system's: the stream moves past all values
        // but the last, which is written, and what it passed over reads as
        // zeros (a hole where the file system keeps them). An export of
        // gigabytes thus writes its samples once, not zeros first.
        const float zero = 0.0f;
        int64_t* positions[2] = {realPos, imagPos};
        for (int64_t* position : positions) {
            WriteDataElement(file, miSINGLE, static_cast<uint32_t>(4 * static_cast<uint64_t>(n)));
            // For n = 3 and a part starting at P, the seek goes to P + 8 and the last zero ends at
            // P + 12, the full length of the part.
            if (!file->Tell(*position) || !file->Seek(*position + 4 * (static_cast<int64_t>(n) - 1)) ||
                !file->Write(&zero, sizeof zero))
                file->RaiseFailure("Error writing matrix data to mat file.");
            // Needed after the imaginary part too: the matrix size counts the padding of both
            // parts.
            PadForDataElement(file);
        }
    });
}

void CKMATFile::Create(const char* fileName, bool agilent)
{
    if (!fileName)
        throw new CKError("Null pointer to output file name.");
    // The total must also cover the block held now, since that is written as soon as the file is
    // laid out.
    if (totalNumPoints <= 0 || totalNumPoints < numPoints)
        throw new CKError(kInvalidTotal);
    // The Agilent layout names the samples Y and gives the sample spacing as XDelta; the other
    // uses IQData with SampleRate and NumSamples.
    const char* matrixName = agilent ? "Y" : "IQData";
    // Repeats the matrix's own size check before Open, because "wb" empties an existing file. A
    // request that is too large leaves such a file untouched.
    if (ComplexMatrixSize(totalNumPoints, std::strlen(matrixName)) > std::numeric_limits<uint32_t>::max())
        throw new CKError(kTooLarge);

    CKFileStream file;
    if (!file.Open(fileName, "wb"))
        file.RaiseFailure("Error opening output file.");
    WriteHeader(&file);
    if (agilent) {
        // Spacing is the inverse of the rate: 1,000,000 samples per second give 0.000001 seconds.
        const double xDelta = 1.0 / sampleRate;
        WriteMatrix(&file, &xDelta, "XDelta");
    } else {
        const double total = static_cast<double>(totalNumPoints);
        WriteMatrix(&file, &sampleRate, "SampleRate");
        WriteMatrix(&file, &total, "NumSamples");
    }
    int64_t realPos = 0, imagPos = 0;
    WriteZeroComplexMatrix(&file, &realPos, &imagPos, totalNumPoints, matrixName);
    // Closed before AddToFile opens the same name again, so that the buffered layout is in the
    // file by then.
    if (!file.Close())
        file.RaiseFailure("Error writing matrix data to mat file.");
    // Taken over only after the layout was written and closed, so a failure on the way leaves the
    // previous positions.
    iDataPos = realPos;
    qDataPos = imagPos;
    // The end of the real values without their padding, which is the limit CheckRoom tests
    // against.
    iDataEnd_ = realPos + 4 * static_cast<int64_t>(totalNumPoints);
    AddToFile(fileName);
}

void CKMATFile::CreateFile(const char* fileName)
{
    CKTraced("CKMATFile::CreateFile", [&] { Create(fileName, false); });
}

void CKMATFile::CreateAgilentFile(const char* fileName)
{
    CKTraced("CKMATFile::CreateAgilentFile", [&] { Create(fileName, true); });
}

void CKMATFile::AddToFile(const char* fileName)
{
    CKTraced("CKMATFile::AddToFile", [&] {
        if (!fileName)
            throw new CKError("Null pointer to file name for appending.");
        // Without data this becomes an append of no points: the file is opened and closed and the
        // positions stay.
        const int64_t n = data ? numPoints : 0;
        // Checked before the file is opened, so a block that does not fit is not written in part.
        CheckRoom(n);
        CKFileStream file;
        // "r+b" keeps the contents and demands an existing file; a mode that truncates would lose
        // the layout and the earlier blocks.
        if (!file.Open(fileName, "r+b"))
            file.RaiseFailure("Error opening output file.");
        CKSampleBuffer<float> values(kPieceValues);
        // The positions move only once both parts are in the file.
        int64_t positions[2] = {iDataPos, qDataPos};
        for (int part = 0; part < 2; ++part) {
            if (!file.Seek(positions[part]))
                file.RaiseFailure(kSeekErrors[part]);
            for (int64_t done = 0; done < n; done += static_cast<int64_t>(kPieceValues)) {
                // The last piece takes the remainder: 100,000 points go out as 65,536 and then
                // 34,464.
                const int64_t m = std::min<int64_t>(kPieceValues, n - done);
                // One part at a time in a plain loop (the compiler's
                // vectors), brought to the file's order after.
                const CKComplex* z = data + done;
                float* out = values.get();
                if (part == 0)
                    for (int64_t i = 0; i < m; ++i)
                        out[i] = z[i].re;
                else
                    for (int64_t i = 0; i < m; ++i)
                        out[i] = z[i].im;
                if constexpr (std::endian::native == std::endian::big)
                    for (int64_t i = 0; i < m; ++i)
                        PutLE(reinterpret_cast<unsigned char*>(out + i), out[i]);
                if (!file.Write(out, static_cast<std::size_t>(4 * m)))
                    file.RaiseFailure(kAddError);
            }
            // Flushed here, so a failed write is not taken for a failed seek.
            if (!file.Flush())
                file.RaiseFailure(kAddError);
            // Four bytes a value: 100,000 points move each part on by 400,000 bytes, to where the
            // next block begins.
            positions[part] += 4 * n;
        }
        if (!file.Close())
            file.RaiseFailure(kAddError);
        iDataPos = positions[0];
        qDataPos = positions[1];
    });
}

// Testing the real part is enough, as both parts advance by the same amount. With a total of 1000
// and 900 written, 100 more end exactly at iDataEnd_ and pass, while 101 are refused. An iDataEnd_
// of zero means no layout was recorded, and then there is no limit.
void CKMATFile::CheckRoom(int64_t n) const
{
    // More points than the matrix holds would overwrite the tag of its
    // imaginary part.
    if (iDataEnd_ > 0 && iDataPos + 4 * n > iDataEnd_)
        throw new CKError("The points to add exceed the total number of points of the mat file.");
}

// Splits the current block into the caller's two buffers, which need room for numPoints floats
// each, and reserves its place in the file. No file is touched. The positions move on right away,
// so the returned Placement has to be written by someone, or its range keeps the zeros from
// Create.
CKMATFile::Placement CKMATFile::StoreParts(float* real, float* imag)
{
    Placement at;
    CKTraced("CKMATFile::StoreParts", [&] {
        const int64_t n = data ? std::max(numPoints, 0) : 0;
        CheckRoom(n);
        // The parts go to the thread that writes them, so a block's worth is
        // written past the cache.
        const std::size_t points = static_cast<std::size_t>(n);
        CKSampleConvert::SplitParts(reinterpret_cast<const float*>(data), points, real, imag,
                                    CKSampleConvert::StreamsBlock(points * sizeof(CKComplex)));
        // Taken before the positions advance, so it names where this block starts.
        at = {iDataPos, qDataPos, n};
        iDataPos += 4 * n;
        qDataPos += 4 * n;
    });
    return at;
}

// Opens and closes the file for this single block; CKMATPartsWriter keeps it open over many.
void CKMATFile::WriteStoredToFile(const char* fileName, const float* real, const float* imag, const Placement& at)
{
    CKTraced("CKMATFile::WriteStoredToFile", [&] {
        if (!fileName)
            throw new CKError("Null pointer to file name for appending.");
        CKFileStream file;
        if (!file.Open(fileName, "r+b"))
            file.RaiseFailure("Error opening output file.");
        WriteStored(file, real, imag, at);
        if (!file.Close())
            file.RaiseFailure(kAddError);
    });
}

// Seeks to the offsets in the Placement and uses none of the object's running positions, so stored
// blocks can be written after further ones were reserved, and in any order.
void CKMATFile::WriteStored(CKFileStream& file, const float* real, const float* imag, const Placement& at)
{
    const std::pair<int64_t, const float*> parts[2] = {{at.iPos, real}, {at.qPos, imag}};
    for (int part = 0; part < 2; ++part) {
        if (!file.Seek(parts[part].first))
            file.RaiseFailure(kSeekErrors[part]);
        if (at.points > 0 && !file.Write(parts[part].second, static_cast<std::size_t>(4 * at.points)))
            file.RaiseFailure(kAddError);
        // Flushed here, so a failed write is not taken for a failed seek.
        if (!file.Flush())
            file.RaiseFailure(kAddError);
    }
}

// Just keeps the name. The file is opened by the first Write, so it may be created after this
// object.
CKMATPartsWriter::CKMATPartsWriter(std::string fileName) : name_(std::move(fileName)) {}

CKMATPartsWriter::~CKMATPartsWriter() = default;

void CKMATPartsWriter::Write(const float* real, const float* imag, const CKMATFile::Placement& at)
{
    CKTraced("CKMATPartsWriter::Write", [&] {
        if (!file_) {
            auto file = std::make_unique<CKFileStream>();
            if (!file->Open(name_.c_str(), "r+b"))
                file->RaiseFailure("Error opening output file.");
            // Whole parts at a time: a buffer would only fill itself from the
            // file at every seek.
            std::setvbuf(file->Get(), nullptr, _IONBF, 0);
            // The real and the imaginary part are two runs.
            file->StreamLongRuns(CKFileStream::kExportReserveStep);
            // Kept only once it is fully set up. If opening throws, file_ stays null and the next
            // Write tries again.
            file_ = std::move(file);
        }
        CKMATFile::WriteStored(*file_, real, imag, at);
    });
}

// Does nothing if no block was written. Call it explicitly, since a failure to close is reported
// here as an error. It must be the last call: file_ stays set, so a later Write would not open the
// file again.
void CKMATPartsWriter::Close()
{
    CKTraced("CKMATPartsWriter::Close", [&] {
        if (file_ && !file_->Close())
            file_->RaiseFailure(kAddError);
    });
}
