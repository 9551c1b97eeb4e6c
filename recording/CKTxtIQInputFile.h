#pragma once
// Recordings stored as plain text, one sample per line, in files whose last
// path component contains ".TXT" or ".CSV" (any case). Numbers in a line may be
// separated by blanks, tabs, commas or any mix; text after the last number is
// ignored, and a line that does not begin with its numbers (a heading, a blank
// line, a comment) is no sample and is passed over everywhere. A number is
// read whole: one followed by anything but a separator or the line's end
// ("0x10", "1.2.3", "5abc", "2,5;1") makes its line no sample.
//
// Column layouts (SetDataFormat): 1 "Value", 2 "Time Value", 3 "I Q", 4 "Time I
// Q". Without a time column the sample rate is the user's (SetFileSampleRate);
// with one it follows from the first and last time.
//
// There is no header: one scan of the whole file counts the samples, finds the
// largest value and notes, for every 10,000th data line, where the scan for it
// starts, so that a later read seeks near its first sample and parses at most
// 9,999 lines before it. The scan serves every request until the name is set
// again.
//
// Errors are heap CKErrors with "CKTxtIQInputFile::<Method>" on the call
// stack; the file is closed and the progress bar set back to 0 before an
// error leaves. The samples of the last read are the object's own (its
// CKCArrayTD base).

#include "recording/CKFileInfo.h"
#include "recording/CKPartialRead.h"
#include "recording/CKTextLineReader.h"
#include "signal/CKCArray.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CKStatusBar;

class CKTxtIQInputFile : public CKCArrayTD, public CKReadOptions {
public:
    static constexpr int kLinesPerOffset = 10000;

    uint8_t endOfFile = 0; // the last read took in the last sample
    uint8_t infoRead = 0;  // the current file has been scanned
    int64_t pointsInFile = 0;
    float maxAbsValue = 0.0f;     // largest |value| read as a sample (I or Q)
    double fileSampleRate = 0.0;  // the user's rate, or the one the time column gives
    double centerFreq = 0.0;      // always 0
    double span = 0.0;            // the sample rate found by the scan
    double firstTime = 0.0;       // time of the first data line (layouts 2 and 4)
    int dataFormat = 0;           // 1..4; 0 until chosen
    std::vector<int64_t> offsets; // where the scan for data line k * 10,000 starts
    std::string fileName;
    CKStatusBar* statusBar = nullptr; // not owned; progress bar 1 shows scans and reads

    CKTxtIQInputFile() = default;

    // True when the last path component, upper-cased, contains ".TXT" or
    // ".CSV".
    static bool IsTextFile(const char* fileName);

    // Stores the name and forgets the scan. "Null pointer to input file name.".
    void SetFileName(const char* name);
    // 1..4, else "Invalid data format for a txt or csv file.". The scan is
    // kept.
    void SetDataFormat(int format);
    // A rate that CKHeaderBounds::IsSampleRate takes, else "Sample rate being
    // set to an invalid value.". The scan is kept.
    void SetFileSampleRate(double rate);

    // Scans when needed, then fills isComplex (1 for layouts 3 and 4),
    // numPoints, sampleRate, span, centerFreq 0, timeOrigin (no date, the
    // first time as seconds of the day) and scaleFactor (largest value /
    // 32767 / 65536). "Null pointer to file info.".
    void GetFileInfo(CKFileInfo* info);

    // The scan. "Programming error: File name must be set before calling
    // GetFileInfo().", "Programming error: Data format be set before calling
    // GetFileInfo().", "Error opening input file.", "Error determining total
    // file size.", "Error reading data from file.", "The input file holds no
    // samples: no line begins with the numbers of the "<layout>" data
    // format." (a file of no sample lines), "Invalid time values in input
    // file." (times that do not rise), "The time values in the input file
    // are invalid: <why>" (a rate or a first time beyond the bounds of
    // CKHeaderBounds), "The sample rate is invalid for the input file:
    // <why>" (the set rate makes the recording too long).
    void ReadFileParams();

    // Reads the points the read options select into the object's samples,
    // scanning first when needed. Besides the partial-read texts and the
    // scan's: "Error opening input file.", "Invalid file offset indexing.",
    // "Error while seeking to the beginning of data in the file.", "Error
    // reading data from file." (the file ends before the count), "Error
    // allocating memory." (code 1).
    void ReadData();

    // One line in the current layout: true when all its numbers were read,
    // each whole. Commas count as blanks; numbers that are not finite do not
    // parse.
    // Values the layout lacks are 0.
    bool ParseLine(std::string_view line, double& time, float& first, float& second) const;

    void AddFileOffset(int64_t position);

private:
    // "The sample rate is invalid for the input file: <why>" when the rate
    // (other than 0, none set) would make `count` samples too long a
    // recording (CKHeaderBounds::RateFault).
    static void CheckRate(double rate, int64_t count);

    bool HasTimeColumn() const { return dataFormat == 2 || dataFormat == 4; }
    bool HasQColumn() const { return dataFormat == 3 || dataFormat == 4; }

    // The line buffer for a file of `fileBytes`: as long as the file (a
    // power of two, from 4 KiB) up to CKTextLineReader::kDefaultBufferBytes.
    // It only grows, so a reader of one file allocates it once.
    CKTextLineBuffer& LineBuffer(int64_t fileBytes);

    // The lines of every scan and read pass through this one buffer: a fresh
    // megabyte per pass cost more than parsing a small file.
    CKTextLineBuffer lineBuffer_;
    int64_t scannedBytes_ = 0; // the file's size at the last scan
};
