#pragma once
// Exported recordings as MATLAB MAT-files of level 5 (version 0x0100,
// little-endian, uncompressed): a few scalar double matrices that describe
// the recording and one complex single-precision column matrix with all its
// samples.
//
// The export hands the recording over block by block and never holds it
// whole, so the file is first written complete with a matrix of zeros of the
// final size; the positions where its real and imaginary parts begin are
// kept, and each block is written in place there by reopening the file. A
// failure part way leaves a well-formed file whose matrix is zero from the
// first point not written.
//
//   plain layout (CreateFile):          "SampleRate", "NumSamples", "IQData"
//   Agilent layout (CreateAgilentFile): "XDelta", "Y"
//
// Calling order: SetTotalNumPoints (the whole export), the first block's
// samples into the array part, CreateFile or CreateAgilentFile; then for each
// later block its samples and AddToFile.
//
// Errors are heap CKErrors (code 0 with the texts named here, code 1 for a
// failed allocation) with "CKMATFile::<Method>" on the call stack; a method
// closes the file it opened before an error leaves it.

#include "signal/CKCArray.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CKFileStream;

class CKMATFile : public CKCArrayTD {
public:
    // Data types of the element tags.
    static constexpr int32_t miINT8 = 1;
    static constexpr int32_t miINT32 = 5;
    static constexpr int32_t miUINT32 = 6;
    static constexpr int32_t miSINGLE = 7;
    static constexpr int32_t miDOUBLE = 9;
    static constexpr int32_t miMATRIX = 14;
    static constexpr int kHeaderSize = 128;
    static constexpr int32_t kMaxPoints = 0x3FFFFFFF;

    int32_t totalNumPoints = 0; // points of the whole matrix
    int64_t iDataPos = 0;       // where the next real part goes
    int64_t qDataPos = 0;       // where the next imaginary part goes

    CKMATFile() = default;

    // "The number of points is too large for a mat file." above kMaxPoints;
    // otherwise the count becomes totalNumPoints (one not above 0 is refused
    // when the file is made).
    void SetTotalNumPoints(int64_t points);

    // A new file of the layout with a zero matrix of totalNumPoints points,
    // then AddToFile with the samples the object holds. "Null pointer to
    // output file name.", "Invalid total number of points.\nThe total number
    // of points must be set before calling this function." (total not above 0
    // or below the samples held), "The number of points is too large for a
    // mat file." (a total whose matrix would not fit the 32-bit size field of
    // its tag: above 536,870,902 points in the plain layout, 536,870,904 in
    // the Agilent one), "Error opening output file.", the element writers'
    // texts. The checks come before the file is made.
    void CreateFile(const char* fileName);
    void CreateAgilentFile(const char* fileName);

    // Writes the samples the object holds at iDataPos and qDataPos and moves
    // both on. "Null pointer to file name for appending.", "The points to add
    // exceed the total number of points of the mat file.", "Error opening
    // output file.", "Error seeking to beginning of I data element when adding
    // to existing mat file.", "Error seeking to beginning of Q data element
    // when adding to existing mat file.", "Error writing value to mat file."
    // (also when the close fails).
    void AddToFile(const char* fileName);
    // AddToFile in two halves, for a caller that writes one block while it
    // converts the next. StoreParts puts the real and the imaginary parts of
    // the samples the object holds into `real` and `imag` (numPoints values
    // each, in the file's byte order), gives the places they go and moves
    // iDataPos and qDataPos on past them (at once: the caller ends its
    // writing at the first failure); "The points to add exceed the total
    // number of points of the mat file.". WriteStoredToFile writes them
    // there with AddToFile's other texts.
    struct Placement {
        int64_t iPos = 0;
        int64_t qPos = 0;
        int64_t points = 0;
    };
    Placement StoreParts(float* real, float* imag);
    static void WriteStoredToFile(const char* fileName, const float* real, const float* imag, const Placement& at);
    // WriteStoredToFile's writing on a file open for update.
    static void WriteStored(CKFileStream& file, const float* real, const float* imag, const Placement& at);

    // True when the last path component, upper-cased, contains ".MAT".
    static bool IsMATFile(const char* fileName);

    // The size field of the complex matrix's tag for n points and a name of
    // nameLength characters (64 bits, so a count it cannot hold shows).
    static uint64_t ComplexMatrixSize(int64_t n, std::size_t nameLength);

    // Element writers on an open file ("Null pointer to output file." for a
    // null or closed one).
    // The 128-byte header. "Error writing header to mat file.".
    static void WriteHeader(CKFileStream* file);
    // Zero bytes up to the next multiple of 8. "Error writing padding to mat
    // file.".
    static void PadForDataElement(CKFileStream* file);
    // Padding, then a tag of type and size. "Error writing data element to
    // mat file.".
    static void WriteDataElement(CKFileStream* file, int32_t type, uint32_t size);
    // Padding, then a small element: int16 type, int16 size, 4 data bytes.
    static void WriteCompressedDataElement(CKFileStream* file, int16_t type, int16_t size, const void* data);
    // "Error writing matrix flags to mat file.".
    static void WriteFlags(CKFileStream* file, uint32_t flags, uint32_t reserved);
    // "Error writing matrix dimensions to mat file.".
    static void WriteDimensions(CKFileStream* file, int32_t rows, int32_t columns);
    // A 1 x 1 double matrix. "Null pointer to output matrix.", "Invalid matrix
    // name.", "Error writing matrix name to mat file.", "Error writing matrix
    // data to mat file.".
    static void WriteMatrix(CKFileStream* file, const double* value, const char* name);
    // An n x 1 complex single matrix of zeros; the positions of its real and
    // imaginary data go to realPos and imagPos. "Invalid number of output
    // points.", "Null pointer to output matrix.", "Invalid matrix name.", "The
    // number of points is too large for a mat file.", "Error writing matrix
    // data to mat file.".
    static void WriteZeroComplexMatrix(CKFileStream* file, int64_t* realPos, int64_t* imagPos, int32_t n,
                                       const char* name);

private:
    void Create(const char* fileName, bool agilent);
    // "The points to add exceed the total number of points of the mat file."
    // when n more points would run past the real part.
    void CheckRoom(int64_t n) const;
    int64_t iDataEnd_ = 0; // one past the real data of the file made last; 0 when unknown
};

// WriteStoredToFile for an export that writes block after block: the file is
// opened once, at the first Write, and stays open until Close or the object
// goes; each Write has WriteStoredToFile's texts (and is flushed before it
// returns). Close: "Error writing value to mat file." when the file does not
// close cleanly. One thread at a time.
class CKMATPartsWriter {
public:
    explicit CKMATPartsWriter(std::string fileName);
    ~CKMATPartsWriter();
    CKMATPartsWriter(const CKMATPartsWriter&) = delete;
    CKMATPartsWriter& operator=(const CKMATPartsWriter&) = delete;

    void Write(const float* real, const float* imag, const CKMATFile::Placement& at);
    void Close();

private:
    std::string name_;
    std::unique_ptr<CKFileStream> file_;
};
