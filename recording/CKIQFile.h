#pragma once
// Exported recordings as tab-separated text of time, I and Q, every line ended
// by CR LF:
//
//   Time (sec)<TAB>I<TAB>Q
//   2.000000000E+000<TAB>5.000000000E-001<TAB>-2.500000000E-001
//
// The time of sample i of a block is i * (1 / sample rate) + the block's start
// time, so the column of an exported span runs on unbroken from block to
// block. I and Q carry ten significant digits whatever their size, so weak
// signals keep their values.
//
// Errors are heap CKErrors (code 0, code 1 for a failed allocation) with
// "CKIQFile::<Method>" on the call stack; the file is closed before an error
// leaves. A failure part way leaves the lines written so far.

#include "signal/CKCArray.h"

#include <string>

class CKIQFile : public CKCArrayTD {
public:
    std::string fileName; // the last output name, empty until set

    CKIQFile() = default;

    // "Null pointer to file name." for null.
    void SetFileName(const char* name);

    // Stores the name and the samples (CKCArrayTD::Set: "Null pointer to
    // data.", "Invalid number of input points.", "Invalid sample rate."),
    // then creates (or empties) the file and writes the heading and one line
    // per sample (WriteToFile), or appends the lines to the file, created when
    // missing (AppendToFile). "Error opening output file.", "Error writing to
    // tab text file." (also when the last bytes do not reach the file at the
    // close).
    void WriteToFile(const CKComplex* samples, int count, double sampleRate, double startTime, const char* name);
    void AppendToFile(const CKComplex* samples, int count, double sampleRate, double startTime, const char* name);

private:
    void Write(const CKComplex* samples, int count, double sampleRate, double startTime, const char* name,
               bool append);
};
