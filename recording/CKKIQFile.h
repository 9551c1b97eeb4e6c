#pragma once
// The system's own I/Q recording format. A recording is a pair of files, one
// channel each (the I file and the Q file), each a 16384-byte header followed
// by little-endian int16 samples; a sample's value is the stored integer times
// SCF times 65536.
//
// A CKKIQFile reads or writes one such file. After a read its float array
// holds the samples of the one channel with the file's sample rate and the
// start time of the first sample read. The data manager reads both files of a
// recording with CKKIQPairReader, which parses each header with ReadHeader and
// joins the samples of both straight into one complex array.
//
// Header layout (offsets in bytes): 0 the header length (int16, the offset of
// the first sample); 2..209 ten text fields "Key = value" at fixed offsets,
// each blank-padded (see kField* below); 3072 up to 512 marker records of 26
// bytes. Readers take any positive header length and the samples from it on,
// but always read the fields and markers at these offsets (fields beyond a
// header that ends inside the text area are absent).
//
// Errors are heap CKErrors (code 0 with the texts named here, code 1 for a
// failed allocation), each with "CKKIQFile::<Method>" on its call stack; every
// method closes the file it opened before an error leaves it.

#include "recording/CKFileInfo.h"
#include "recording/CKFileStream.h"
#include "recording/CKPartialRead.h"
#include "signal/CKFArray.h"

#include <cstdint>
#include <string>

class CKKIQMarkerList;

// The outcome of a header read. One value: each later finding overwrites an
// earlier one, in the order rate and span, scale factor, centre frequency,
// markers.
enum class KIQHeaderStatus : int {
    Complete = 0,
    NoRateNoSpan = 3,  // neither a usable sample rate nor span: no samples are read
    RateFromSpan = 4,  // rate missing: taken from the span table
    SpanFromRate = 5,  // span missing: taken from the table
    NoScaleFactor = 6, // SCF missing: the default is used
    NoCenterFreq = 7,  // centre frequency missing: 0 Hz
    BadMarkers = 9,    // marker count or size unusable: no markers counted
};

class CKKIQFile : public CKFArrayTD, public CKReadOptions {
public:
    static constexpr int kHeaderSize = 16384;
    static constexpr int kTextAreaStart = 2;
    static constexpr int kTextAreaEnd = 210; // one past the last text byte
    static constexpr int kMarkerAreaStart = 3072;
    static constexpr int kMaxMarkers = 512;
    static constexpr int kMarkerRecordSize = 26;

    // Field offsets and widths.
    static constexpr int kFieldKavro = 2, kWidthKavro = 16;
    static constexpr int kFieldSpan = 18, kWidthSpan = 16;
    static constexpr int kFieldCenterFreq = 34, kWidthCenterFreq = 32;
    static constexpr int kFieldRBW = 66, kWidthRBW = 16;
    static constexpr int kFieldScaleFactor = 82, kWidthScaleFactor = 32;
    static constexpr int kFieldFileFormat = 114, kWidthFileFormat = 16;
    static constexpr int kFieldMarkerSize = 130, kWidthMarkerSize = 18;
    static constexpr int kFieldMarkerCount = 148, kWidthMarkerCount = 18;
    static constexpr int kFieldProtect = 166, kWidthProtect = 12;
    static constexpr int kFieldSampleRate = 178, kWidthSampleRate = 32;

    // The float nearest 1 / (32767 * 65536): a stored 32767 reads as 1.0.
    static const float kDefaultScaleFactor;

    // Set by a read that took in the last sample.
    uint8_t endOfFile = 0;
    // Channel of a file being written: 1 I, 0 Q.
    uint8_t isIFile = 1;
    // Marker records when the header's count is usable, else 0.
    int32_t markerCount = 0;
    // Samples in the file, from the last header read.
    int64_t pointsInFile = 0;
    // SCF of the last header read (or the default); WriteToFile stores the
    // SCF it chose here.
    float scaleFactor = 0.0f;
    // Header values; the writers take centerFreq and rbw from here.
    double centerFreq = 0.0;
    double rbw = 0.0;
    double span = 0.0;
    // Offset of the first sample in the last file read.
    int16_t headerLength = 0;

    CKKIQFile() = default;
    // Frees the buffers and closes an output file still open (without
    // reporting).
    ~CKKIQFile() override;
    CKKIQFile(const CKKIQFile&) = delete;
    CKKIQFile& operator=(const CKKIQFile&) = delete;

    // Frees the samples and the read buffer; the data manager calls it once it
    // has taken the samples of a read.
    void FreeData();

    // True when the last path component ends in ".kiq" in any case; null
    // gives false.
    static bool IsKIQFile(const char* fileName);

    // The names of the I and Q files of the pair that a kiq name belongs to.
    // The name must end in ".kiq" or ".KIQ" (a ".kiq" further in is part of
    // the name: "cap.kiq_I.kiq" pairs with "cap.kiq_Q.kiq"), and the letter
    // before that ending decides: the channel's own letter keeps the name,
    // the other channel's letter is exchanged (same case), any other
    // character gets "_I.kiq" ("_Q.kiq") in place of the ending.
    // "Null pointer to input file name string.", "Invalid length for input
    // file name string.", ".kiq extension not found in file name string.",
    // "No name before the .kiq extension in file name string.".
    static void CreateIFileName(std::string& destination, const char* source);
    static void CreateQFileName(std::string& destination, const char* source);

    // The span and sample-rate table of the format: 20 spans from 100 Hz to
    // 110 MHz with their fixed rates. A row matches within 1 Hz. Two spans
    // share a rate: 36 and 40 MHz both give 50 MHz, and 50 MHz gives 40 MHz.
    // With no match the output is the input itself and the result false.
    static bool SpanToSampleRate(double& sampleRate, double span);
    static bool SampleRateToSpan(double& span, double sampleRate);

    // Reads the header of the named file into info: isComplex 1, markerCount
    // as read, numPoints, scaleFactor, sampleRate, centerFreq, rbw, span and
    // the time of the first marker as timeOrigin; other fields stay. "Null
    // pointer to input file name.", "Null pointer to file info.", "Error
    // opening input file.", "Error reading from kiq file.", "Invalid header
    // length in kiq file.", "Error parsing for sample rate and span from the
    // kiq file.", "Error reading markers from kiq file.".
    static void GetFileInfo(const char* fileName, CKFileInfo* info);

    // Empties the list and fills it with the file's marker records in file
    // order. Besides GetFileInfo's texts: "Null pointer to marker list.",
    // "Invalid number of markers in kiq file.", "Invalid marker size in kiq
    // file.".
    static void GetFileMarkers(const char* fileName, CKKIQMarkerList* list);

    // Reads and parses the header of an open file into the members
    // (sampleRate, span, scaleFactor, centerFreq, rbw, markerCount,
    // headerLength, pointsInFile; startTime 0) and tells what was missing.
    // Rates and spans below 1 Hz, values that are not finite and values
    // beyond any recording count as missing; with neither rate nor span the
    // read stops at KIQHeaderStatus::NoRateNoSpan. "Error reading from kiq
    // file.", "Invalid header length in kiq file.", "Error reading header from
    // kiq file.".
    KIQHeaderStatus ReadHeader(CKFileStream& file);

    // Reads the samples that the read options select (whole file, or skip and
    // count by points or time) into the object, after the header. With
    // KIQHeaderStatus::NoRateNoSpan no samples are read. Besides the header's
    // and the partial read's texts: "Null pointer to input file name.",
    // "Error opening input file.", "Error reading from kiq file." (too few
    // samples), "Invalid number of input points." (a count of 0). The samples
    // are read in bounded pieces into the buffer of the samples read before
    // when it fits (as the arrays keep theirs); a failed read leaves none.
    KIQHeaderStatus ReadFromFile(const char* fileName);

    // Writes the object's samples as one complete file: SCF chosen so that the
    // largest magnitude is stored as +-32767 (all-zero samples: SCF 0 and
    // zeros), kept in scaleFactor; sampleRate, centerFreq, rbw and isIFile go
    // into the header. "Null pointer to output file name.", "No data to write
    // to file.", the field writers' texts (checked before the file is made;
    // samples that are not finite leave no usable SCF and are refused so),
    // "Error opening output file.", "Error writing the header to kiq file.",
    // "Error writing to kiq file." (also when the last bytes do not reach the
    // disk at the close). Only a regular file, never through a symbolic link,
    // and whole or not at all: the bytes go to a new file beside it, which
    // takes its place once complete; a failure leaves it as it was.
    void WriteToFile(const char* fileName);

    // Field writers on a header buffer of kHeaderSize bytes. Each text is
    // written without a terminating zero and must be shorter than its field;
    // a value whose text would not fit, or that is not a finite number (a
    // negative rate, span or RBW neither), raises "Value does not fit its field
    // in the kiq file header.". A null buffer raises "Null pointer to header
    // string.".
    static void WriteKavroText(uint8_t* header);
    static void WriteFileFormat(uint8_t* header, bool isIFile);
    static void WriteMarkerSize(uint8_t* header);
    static void WriteMarkerCount(uint8_t* header);
    static void WriteProtect(uint8_t* header);
    static void WriteSpan(uint8_t* header, double span);
    static void WriteCenterFreq(uint8_t* header, double centerFreq);
    static void WriteRBW(uint8_t* header, double rbw);
    static void WriteScaleFactor(uint8_t* header, float scaleFactor);
    // Whole hertz as "%.0f"; other rates with the decimals that give the same
    // double back (as many as the field holds).
    static void WriteSampleRate(uint8_t* header, double sampleRate);

    // The complete header of a new file: length 16384, the fields in the
    // order kavro, format, marker size and count, protect, span (from the
    // rate), centre frequency, RBW, SCF, sample rate; zero bytes of the text
    // area made blanks, everything from byte 210 on zero.
    static void ComposeHeader(uint8_t* header, bool isIFile, double sampleRate,
                              double centerFreq, double rbw, float scaleFactor);

    // Streamed writing, one block at a time, for exports that never hold the
    // recording in memory. The header comes from the recording's information
    // (its isIFile says the channel, its scaleFactor goes into SCF) and is
    // never rewritten: the sample count follows from the file size.
    //
    // Creates (or truncates) the file, writes the header and keeps the file
    // open. "Null pointer to output file name.", "Null pointer to file
    // info.", "No data to write to file." (info with 0 points), the field
    // writers' texts (checked before the file is made), "Error opening output
    // file.", "Error writing the header to kiq file.".
    void CreateOutputFile(const CKFileInfo* info, const char* fileName);
    // Converts count samples with the factor 1 / (scaleFactor * 65536) (each
    // limited to +-32767 and rounded to nearest, ties to even; values that are
    // not a number become 0; a factor that is not finite stores zeros),
    // appends them and flushes. "Null pointer to data.", "Null pointer to
    // output file.", "Invalid number of input points." (count below 1),
    // "Error writing to kiq file.".
    void AppendToOutputFile(int count, const float* samples, float scaleFactor);
    // The same for samples already converted (with StoreFactor, by
    // CKSampleConvert::StoreInt16): count integers in the file's byte order.
    // "Null pointer to data.", "Null pointer to output file.", "Invalid
    // number of input points.", "Error writing to kiq file.".
    void AppendStoredToOutputFile(int count, const int16_t* stored);
    // The factor that turns a sample into its stored integer at this scale
    // factor: 1 / (scaleFactor * 65536).
    static float StoreFactor(float scaleFactor)
    {
        return static_cast<float>(1.0 / (static_cast<double>(scaleFactor) * 65536.0));
    }
    // Opens an existing file for appending. "Null pointer to output file
    // name.", "Error opening output file.".
    void ReopenOutputFile(const char* fileName);
    // Closes the output file, if one is open; "Error writing to kiq file."
    // when the last bytes could not be written.
    void CloseOutputFile();
    bool IsOutputFileOpen() const { return outputFile_.IsOpen(); }

    // Any error of the three streamed operations above closes the output file
    // before it leaves, so a failed block leaves no file open. A file left by
    // a failed write is not removed.

private:
    void FreeReadBuffer();
    // Writes count stored integers to the output file and flushes.
    void WriteStored(int count, const int16_t* stored);

    int16_t* readBuffer_ = nullptr; // raw samples of one piece of a read
    std::size_t readBufferBytes_ = 0;
    CKFileStream outputFile_;
};
