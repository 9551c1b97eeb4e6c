#pragma once
// Tektronix .tiq recordings: an XML header followed directly by the samples
// as pairs of little-endian int32 (I then Q); a part's value is the integer
// times the header's "Scaling". The header's first line holds the offset of
// the first sample; the header ends with "</DataFile>".
//
// The reader does not parse the XML as a document: it reads the header line
// by line and picks out the elements it needs by their opening text anywhere
// in a line (so instrument files with an XML declaration, indentation and
// other element orders read too), and the number from the first digit after
// it. Frequencies may carry a "units" attribute of "Hz", "kHz" or "MHz".
// The writer produces a fixed template with a few values filled in, and the
// appending writer patches its sample count in place.
//
// After a read the array part holds the samples with the file's sample rate
// and the start time of the first sample read. File positions are 64-bit:
// reads beyond 2 GB take the right samples.
//
// Errors are heap CKErrors (code 0 with the texts named here, code 1 for a
// failed allocation) with "CKTIQFile::<Method>" on the call stack; a method
// closes the file it opened before an error leaves it.

#include "recording/CKFileInfo.h"
#include "recording/CKFileStream.h"
#include "recording/CKPartialRead.h"
#include "signal/CKCArray.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>


class CKTIQFile : public CKCArrayTD, public CKReadOptions {
public:
    static constexpr int kMaxLineChars = 1023;
    // The sample count line that WriteHeaderToFile writes sixth and
    // AppendToFile rewrites.
    static constexpr int kNumberSamplesLine = 6;

    uint8_t endOfFile = 0;     // the last read took in the last sample
    int64_t pointsInFile = 0;  // "NumberSamples" of the last file read
    float scaling = 0.0f;      // read from the header, or set before writing
    double centerFreq = 0.0;   // "Frequency" read, or the value to write
    double span = 0.0;         // "AcquisitionBandwidth" read (else the rate); set from the span table when writing

    CKTIQFile() = default;
    CKTIQFile(const CKTIQFile&) = delete;
    CKTIQFile& operator=(const CKTIQFile&) = delete;

    // True when the last path component, upper-cased, contains ".TIQ"; null
    // gives false.
    static bool IsTIQFile(const char* fileName);

    // Fills isComplex 1, numPoints, scaleFactor, sampleRate, centerFreq (0
    // when absent), span (the rate when absent) and an all-zero timeOrigin
    // from the header; other fields stay. "Null pointer to input file name.",
    // "Null pointer to file info.", "Error opening input file.", "Error
    // reading from tiq file.", "The parameter \"NumberSamples\" was not found
    // in the tiq file.", "The parameter \"SamplingFrequency\" was not found
    // in the tiq file.", "The parameter \"Scaling\" was not found in the tiq
    // file.", and 'The parameter "<element>" in the tiq file is invalid:
    // <why>' (CKHeaderBounds) for a count, a rate, a Scaling (a negative one
    // too) or a Frequency beyond what a recording can be.
    static void GetFileInfo(CKFileInfo* info, const char* fileName);

    // Reads the samples the read options select into the object. Besides the
    // texts above and the partial-read texts: "Unsupported type in the
    // \"SamplesType\" field of the tiq file.", "Unsupported type in the
    // \"NumberFormat\" field of the tiq file.", "The parameter
    // \"SamplesType\" was not found in the tiq file.", "The parameter
    // \"NumberFormat\" was not found in the tiq file.", "Error reading from
    // tiq file." (the samples run past the end of the file).
    void ReadFromFile(const char* fileName);

    // A new file: the header template, then every sample of the object, each
    // part divided by scaling and rounded half away from zero to an int32
    // (quotients beyond the int32 range saturate to it). The sample rate must
    // be one of the kiq span table's; it sets span. "Null pointer to output
    // file name.", "The sample rate is not supported by tiq files.", "Invalid
    // scaling for a tiq file." (scaling negative or not finite: the header
    // would not give the samples back), "Error opening output file.", "Error
    // writing to tiq file." (also when the last bytes do not reach the file at
    // the close). Nothing is written when a check fails.
    void WriteToFile(const char* fileName);

    // Appends every sample of the object to a file that WriteToFile made
    // (after its counted samples), then raises its "NumberSamples" line in
    // place, so a failed append leaves the count of the samples before it.
    // "Null pointer to file name for appending.", "Invalid scaling for a tiq
    // file.", "Error opening output file.", "Error reading from tiq file
    // before appending to it." (no "NumberSamples" line of the template's
    // form sixth, no data offset, or fewer samples than it counts), "Invalid
    // number of points in tiq file before appending to it.", "The number of
    // points is too large for a tiq file." (above 2,147,483,647 in all),
    // "Error writing to tiq file.".
    void AppendToFile(const char* fileName);
    // AppendToFile in two halves, for a caller that appends one block while
    // it converts the next: StoreSamples converts the object's samples into
    // `stored` (2 x numPoints integers, as AppendToFile stores them; "Invalid
    // scaling for a tiq file."), AppendStoredToFile appends `points` samples
    // of them with AppendToFile's checks and texts.
    void StoreSamples(int32_t* stored) const;
    static void AppendStoredToFile(const char* fileName, const int32_t* stored, int64_t points);

    // Creates (or truncates) the file and writes the header template.
    // "Null pointer to output file name.", "Error opening output file.",
    // "Error writing to tiq file.".
    void WriteHeaderToFile(const char* fileName);

    // The header template for the object's values: every line ends in CR LF
    // except the last ("</DataFile>"); the first line holds its own length
    // as the data offset.
    std::string HeaderText() const;

private:
    friend class CKTIQAppender;
    // Where an append goes, from the first lines of the file.
    struct AppendPlace {
        int64_t dataOffset = 0;
        int64_t counted = 0; // the samples the count line holds
        int64_t countAt = 0; // where that line begins
        std::size_t countLineSize = 0;
    };

    void CheckScaling() const;
    void WriteSamples(CKFileStream& file) const;
    // AppendToFile's work, `added` samples written by `writeSamples` at the
    // end of those counted.
    static void Append(const char* fileName, int64_t added, const std::function<void(CKFileStream&)>& writeSamples);
    // The place of the next append in a file open for update, with
    // AppendToFile's texts for a header it cannot use.
    static AppendPlace ReadAppendPlace(CKFileStream& file);
    // Writes `added` samples after those counted (the file's size looked at
    // first when `checkSize`), flushes, then rewrites the count line and
    // flushes it; the place then counts them.
    static void AppendAt(CKFileStream& file, AppendPlace& place, int64_t added, bool checkSize,
                         const std::function<void(CKFileStream&)>& writeSamples);
};

// AppendStoredToFile for an export that appends block after block: the file
// is opened and its first lines read once, at the first Append, and it stays
// open until Close or the object goes. Each Append writes its samples after
// those counted, then raises the count in place, with AppendStoredToFile's
// checks and texts, so the file always counts the samples of the appends that
// ended. Close: "Error writing to tiq file." when the file does not close
// cleanly. One thread at a time.
class CKTIQAppender {
public:
    explicit CKTIQAppender(std::string fileName);
    ~CKTIQAppender();
    CKTIQAppender(const CKTIQAppender&) = delete;
    CKTIQAppender& operator=(const CKTIQAppender&) = delete;

    void Append(const int32_t* stored, int64_t points);
    void Close();

private:
    std::string name_;
    CKFileStream file_;
    CKTIQFile::AppendPlace place_;
    bool checked_ = false;
};

// The instrument set-up record that the header template carries after the
// description of the data: fixed text with the recording's values filled in.
std::string CKTIQSetupBlock(double centerFreq, double span, double sampleRate, double analysisLength);
