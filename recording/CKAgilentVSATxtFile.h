#pragma once
// Exported recordings as Agilent VSA text: a sample-spacing line, a "Y" line,
// then one I/Q pair per line, every line ended by CR LF:
//
//   XDelta<TAB>1.000000e-003
//   Y
//   5.000000e-001<TAB>-2.500000e-001
//
// The samples, their count and the sample rate are the array part's. The
// export copies each block in, writes the first with WriteToFile and every
// later one with AppendToFile.
//
// Errors are heap CKErrors with "CKAgilentVSATxtFile::<Method>" on the call
// stack; the file is closed before an error leaves. A failure part way leaves
// the lines written so far.

#include "signal/CKCArray.h"

class CKAgilentVSATxtFile : public CKCArrayTD {
public:
    CKAgilentVSATxtFile() = default;

    // Creates (or replaces) the file with the two leading lines, then appends
    // the samples. "Null pointer to output file name.", "Invalid number of
    // points to write to an Agilent VSA txt file.", "Error opening output
    // file.", "Error writing to Agilent VSA txt file.", then AppendToFile's
    // texts.
    void WriteToFile(const char* fileName);
    // One line per sample, at the end of the file (created when missing).
    // "Null pointer to file name for appending.", "Error opening output
    // file.", "Error writing value to Agilent VSA txt file." (also when the
    // last bytes do not reach the file at the close).
    void AppendToFile(const char* fileName);
};
