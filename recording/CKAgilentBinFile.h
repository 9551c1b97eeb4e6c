#pragma once
// Agilent bin recordings: a pair of files with one base name, a text header
// "<base>.bin.txt" of tab-separated key and value lines, and a data file
// "<base>.bin" of interleaved little-endian int16 I and Q values (4 bytes a
// point, no header; a value is the integer times YScale). The header carries
// no time stamp: recordings read from it have an all-zero time origin.
//
// Any of the header name, the data name or the base may be given; the base is
// the name without the extension of its pair (CKRecordingName::PairBaseName:
// "gsm_2.5M.bin" has the base "gsm_2.5M"). Names may be of any length.
//
// Reading file information: SetFileName, GetFileInfo. Reading samples:
// SetFileName, ReadHeader, ReadNumDataPoints, the read options, ReadData.
// Writing, one object per block: SetFileName and yScale each block; for the
// first block sampleRate, centerFreq, span, SetTimeOrigin, WriteHeader and
// WriteData; AppendData for every later block.
//
// Errors are heap CKErrors (code 0 with the texts named here, code 1 for a
// failed allocation) with "CKAgilentBinFile::<Method>" on the call stack; a
// method closes the files it opened before an error leaves it.

#include "recording/CKFileInfo.h"
#include "recording/CKFilePair.h"
#include "recording/CKPartialRead.h"
#include "signal/CKCArray.h"

#include <cstdint>
#include <memory>
#include <string>

class CKFileStream;

class CKAgilentBinFile : public CKReadOptions, public CKFilePair {
public:
    uint8_t endOfFile = 0;  // set by ReadData when it took in the last point
    int64_t numPoints = 0;  // points in the data file (ReadNumDataPoints)
    float yScale = 0.0f;    // value of one integer step
    double sampleRate = 0.0;
    double centerFreq = 0.0;
    double span = 0.0;
    // timeOrigin and baseName: CKFilePair.

    CKAgilentBinFile() = default;
    CKAgilentBinFile(const CKAgilentBinFile&) = delete;
    CKAgilentBinFile& operator=(const CKAgilentBinFile&) = delete;

    // "Null poiinter to file name." for null.
    void SetFileName(const char* name);

    // isComplex 1, numPoints (data file size / 4), scaleFactor (YScale),
    // sampleRate, centerFreq, span and an all-zero timeOrigin; the other
    // fields stay. The object does not change. "Null pointer to file info.",
    // the header's texts (see ReadHeader), "Error opening Agilent bin data
    // file.".
    void GetFileInfo(CKFileInfo* info) const;

    // Reads sampleRate (1 / XDelta), centerFreq (InputCenter, else 0), yScale
    // and span (the valid-frequency band, else the sample rate) from the
    // header, and sets the time origin all zero. "Error opening Agilent bin
    // header file.", "The parameter \"XDelta\" was not found in the Agilent
    // bin file.", "The parameter \"YScale\" was not found in the Agilent bin
    // file.", and 'The parameter "<key>" in the Agilent bin file is invalid:
    // <why>' (CKHeaderBounds) for an XDelta whose inverse is no sample rate, a
    // YScale that is no scale factor (a negative one too) or an InputCenter
    // that is no centre frequency.
    void ReadHeader();
    // numPoints = data file size / 4. "Error opening Agilent bin data file.".
    void ReadNumDataPoints();
    // A new array (the caller owns it) with the points the read options
    // select, its sample rate, start time (skip / rate), time origin and
    // frequency origin (centerFreq). "Programming error: ReadHeader() must be
    // called before calling ReadData() for Agilent bin data files." (before
    // the option checks), the partial-read texts, "Error opening Agilent bin
    // data file.", "Error reading data from Agilent bin data file.".
    std::unique_ptr<CKCArrayTD> ReadData();
    // The same samples into `into`, in its own buffer when that may be kept
    // (a reader of block after block then takes no fresh memory); a failure
    // while reading samples leaves `into` empty, one before them leaves it as
    // it was, and a read of no points empties it.
    void ReadData(CKCArrayTD& into);

    // The nine header lines with CR LF ends. "Invalid sample rate." for a
    // rate that is not finite and positive (XDelta would not read back),
    // "Error creating Agilent bin header file.", "Error writing to Agilent bin
    // header file." (also when the close fails).
    void WriteHeader();
    // Creates the data file with the block (WriteData) or appends the block
    // to it (AppendData): each part times the float nearest 1 / yScale,
    // limited to +-32767, rounded to nearest (ties to even). An empty block
    // writes nothing. "Null pointer to input data.", "Programming error:
    // Scale factor must be set before calling WriteData() for Agilent bin
    // data files." (AppendData() in the append text), "Error creating Agilent
    // bin data file.", "Error opening Agilent bin data file for appending.",
    // "Error writing data to Agilent bin data file.", "Error appending data to
    // Agilent bin data file.".
    void WriteData(const CKCArrayTD* block);
    void AppendData(const CKCArrayTD* block);
    // AppendData in two halves, for a caller that appends one block while it
    // converts the next: StoreData converts the block's parts into `stored`
    // (2 x numPoints integers, as AppendData stores them; needs yScale, not
    // the name), AppendStored appends `points` points of them. The texts of
    // AppendData.
    void StoreData(const CKCArrayTD* block, int16_t* stored) const;
    void AppendStored(const int16_t* stored, int64_t points);

    // Name tests on the last path component, upper-cased: ".BIN.TXT",
    // ".BIN"; false for null.
    static bool IsAgilentBinFile(const char* fileName);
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
        double centerFreq = 0.0;
        double span = 0.0;
        float yScale = 0.0f;
    };
    Header ParseHeader() const;
    int64_t DataFileSize() const;
    void WriteBlock(const CKCArrayTD* block, bool append);
    // The integers' factor, or the error of a missing scale factor for `method`.
    float StoreFactor(const char* method) const;
    void OpenData(CKFileStream& file, bool append) const;
    static const char* WriteError(bool append);
};
