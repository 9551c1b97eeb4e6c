#pragma once
// WARP recordings: a pair of files with one base name, a header "<base>.whr"
// holding a document in the XML form of java.beans.XMLEncoder (a warpMetadata
// bean: captureFileName, sampleRate, decimation, scaleFactor, startTime and
// optionally markers), and a data file "<base>.wdf" of one unsigned byte per
// sample. WARP recordings are real: every sample read has imaginary part 0.
// A sample's value is (byte - 128) * scaleFactor * 0.002, with 0.002 taken as
// the nearest float.
//
// Any of the header name, the data name or the base may be given; the base is
// the name without the extension of its pair (CKRecordingName::PairBaseName:
// "gsm_2.5M.bin" has the base "gsm_2.5M"). Names may be of any length.
//
// File information: SetFileName, GetFileInfo. Markers: SetFileName,
// ReadMarkers. Samples: SetFileName, ReadHeader, ReadNumDataPoints,
// nullDCOffset, the read options, ReadData. Writing, one object per block:
// SetFileName and scaleFactor each block; for the first block sampleRate,
// centerFreq, span, SetTimeOrigin, WriteHeader and WriteData; AppendData for
// every later block.
//
// Errors are heap CKErrors (code 0 with the texts named here, code 1 for a
// failed allocation) with "CKWARPFile::<Method>" on the call stack; a method
// closes the files it opened before an error leaves it.

#include "recording/CKFileInfo.h"
#include "recording/CKFilePair.h"
#include "recording/CKPartialRead.h"
#include "signal/CKCArray.h"
#include "signal/CKFileMarker.h"

#include <cstdint>
#include <memory>
#include <string>

class CKFileStream;

class CKWARPFile : public CKReadOptions, public CKFilePair {
public:
    // The float nearest 0.002: the value of one byte step at scale factor 1.
    static constexpr double kByteStep = 0.0020000000949949026;
    // A header larger than this is no WARP header.
    static constexpr int64_t kMaxHeaderBytes = 64 << 20;

    uint8_t nullDCOffset = 0; // ReadData subtracts the mean of the samples read
    uint8_t endOfFile = 0;    // set by ReadData when it took in the last point
    int64_t numPoints = 0;    // points in the data file (ReadNumDataPoints)
    float scaleFactor = 0.0f;
    double sampleRate = 0.0;
    double centerFreq = 0.0; // 0 when read from a header
    double span = 0.0;       // the sample rate when read from a header
    std::unique_ptr<CKWARPMarkerList> markers; // null until markers are read
    // timeOrigin and baseName: CKFilePair.

    CKWARPFile() = default;
    CKWARPFile(const CKWARPFile&) = delete;
    CKWARPFile& operator=(const CKWARPFile&) = delete;

    // "Null poiinter to file name." for null.
    void SetFileName(const char* name);

    // isComplex 0, numPoints (data file size), scaleFactor, sampleRate
    // (divided by a positive decimation), centerFreq 0, span = the rate,
    // timeOrigin (the startTime, else all zero); the other fields stay. The
    // object does not change. "Null pointer to file info.", the header's
    // texts (see ReadHeader), "Error opening WARP data file.", "Error while
    // seeking to the end of the WARP data file.".
    void GetFileInfo(CKFileInfo* info) const;

    // Reads sampleRate, scaleFactor, centerFreq (0), span (the rate) and the
    // time origin from the header. "Error opening input file.", "Error
    // reading from WARP header file.", "The sample rate was not found in the
    // WARP header file.", "The scale factor was not found in the WARP header
    // file.". A sample rate or scale factor that does not read as a finite
    // number counts as not found.
    void ReadHeader();
    // Replaces `markers` by the header's markers (sample index = the listed
    // hexadecimal number * 512) when it lists any; otherwise nothing changes.
    // A listed number whose index would not fit 64 bits ends the list there.
    void ReadMarkers();
    // numPoints = data file size in bytes. "Error opening WARP data file.".
    void ReadNumDataPoints();
    // A new array (the caller owns it) of real samples (complex flag 0), with
    // the sample rate, start time (skip / rate), time origin and frequency
    // origin (centerFreq). "Programming error: ReadHeader() must be called
    // before calling ReadData() for WARP data files." (before the option
    // checks), the partial-read texts, "Error opening WARP data file.",
    // "Error reading data from WARP data file.".
    std::unique_ptr<CKCArrayTD> ReadData();
    // The same samples into `into`, in its own buffer when that may be kept
    // (a reader of block after block then takes no fresh memory); a failure
    // while reading samples leaves `into` empty, one before them leaves it as
    // it was, and a read of no points empties it.
    void ReadData(CKCArrayTD& into);

    // The header, lines ending in CR LF: captureFileName (the data file's name
    // without its folder, escaped for XML), sampleRate rounded to a whole
    // number, decimation 1, scaleFactor, and startTime when a time origin
    // that is not all zero was set. "Invalid sample rate." for a rate that
    // does not round to at least 1 Hz (the header would not read back),
    // "Error creating WARP header file.", "Error writing to WARP header file."
    // (also when the close fails).
    void WriteHeader();
    // Creates the data file with the block's real parts (WriteData) or
    // appends them (AppendData): each times the float nearest 1 / (scaleFactor
    // * kByteStep), plus 128, limited to 0..255, rounded to nearest (ties to
    // even). "Null pointer to input data.", "Programming error: Scale factor
    // must be set before calling WriteData() for WARP data files."
    // (AppendData() in the append text), "Error creating WARP data file.",
    // "Error opening WARP data file for appending.", "Error writing data to
    // WARP data file.".
    void WriteData(const CKCArrayTD* block);
    void AppendData(const CKCArrayTD* block);
    // AppendData in two halves, for a caller that appends one block while it
    // converts the next: StoreData converts the block's real parts into
    // `stored` (numPoints bytes, as AppendData stores them; needs
    // scaleFactor, not the name), AppendStored appends `points` of them. The
    // texts of AppendData.
    void StoreData(const CKCArrayTD* block, uint8_t* stored) const;
    void AppendStored(const uint8_t* stored, int64_t points);

    // Name tests on the last path component, upper-cased: ".WHR", ".WDF";
    // false for null.
    static bool IsWARPFile(const char* fileName);
    static bool IsHeaderFile(const char* fileName);
    static bool IsDataFile(const char* fileName);
    // The base, header and data names of the pair a name belongs to. "Null
    // pointer to file name." for null.
    static std::string MakeBaseFileName(const char* fileName);
    static std::string MakeHeaderFileName(const char* fileName);
    static std::string MakeDataFileName(const char* fileName);

private:
    void Read(CKCArrayTD& into);
    struct Header {
        double sampleRate = 0.0;
        float scaleFactor = 0.0f;
        CKDateTime timeOrigin;
    };
    std::string ReadHeaderText() const;
    Header ParseHeader() const;
    void WriteBlock(const CKCArrayTD* block, bool append);
    // The bytes' factor, or the error of a missing scale factor for `method`.
    float StoreFactor(const char* method) const;
    void OpenData(CKFileStream& file, bool append) const;
};
