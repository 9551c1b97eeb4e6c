/*
 * Turns a block of complex samples into text lines of time, real part and imaginary part. The two
 * public methods differ only in the append flag they hand to Write, which first stores the name
 * and samples in the object and then formats from those stored members.
 */
#include "recording/CKIQFile.h"

#include "framework/CKError.h"
#include "framework/CKNumberText.h"
#include "recording/CKErrorTrace.h"
#include "recording/CKFileStream.h"
#include "recording/CKTextPiece.h"

#include <new>
#include <string>

void CKIQFile::SetFileName(const char* name)
{
    CKTraced("CKIQFile::SetFileName", [&] {
        if (!name)
            throw new CKError("Null pointer to file name.");
        try {
            fileName = name;
        } catch (const std::bad_alloc&) {
            throw new CKError(ErrorCode::AllocatingMemory);
        }
    });
}

void CKIQFile::Write(const CKComplex* samples, int count, double rate, double start, const char* name, bool append)
{
    SetFileName(name);
    Set(count, samples, rate, start);
    CKFileStream file;
    // Binary mode keeps the explicit CR LF from being expanded again where text mode translates
    // line ends.
    if (!file.Open(fileName.c_str(), append ? "ab" : "wb"))
        file.RaiseFailure("Error opening output file.");
    const char* writeError = "Error writing to tab text file.";
    CKTextPiece piece;
    // An append writes no heading, even when it has just created the file.
    if (!append)
        piece.text += "Time (sec)\tI\tQ\r\n";
    // Times come from the index instead of a running sum, so rounding does not build up: at 1000
    // Hz from 2 s, sample 3 gets 3 * 0.001 + 2 = 2.003.
    const double step = 1.0 / sampleRate;
    for (int i = 0; i < numPoints; ++i) {
        CKNumberText::AppendScientific(piece.text, static_cast<double>(i) * step + startTime, 9, true);
        piece.text += '\t';
        CKNumberText::AppendScientific(piece.text, static_cast<double>(data[i].re), 9, true);
        piece.text += '\t';
        CKNumberText::AppendScientific(piece.text, static_cast<double>(data[i].im), 9, true);
        piece.text += "\r\n";
        if (!piece.Drain(file, false))
            file.RaiseFailure(writeError);
    }
    if (!piece.Drain(file, true) || !file.Close())
        file.RaiseFailure(writeError);
}

void CKIQFile::WriteToFile(const CKComplex* samples, int count, double rate, double start, const char* name)
{
    CKTraced("CKIQFile::WriteToFile", [&] { Write(samples, count, rate, start, name, false); });
}

void CKIQFile::AppendToFile(const CKComplex* samples, int count, double rate, double start, const char* name)
{
    CKTraced("CKIQFile::AppendToFile", [&] { Write(samples, count, rate, start, name, true); });
}
