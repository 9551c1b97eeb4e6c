// The text export writers: Agilent VSA text and tab-separated time/I/Q text.

#include "recording/CKAgilentVSATxtFile.h"
#include "recording/CKIQFile.h"

#include "framework/CKError.h"
#include "framework/CKNumberText.h"
#include "recording/CKErrorTrace.h"
#include "recording/CKFileStream.h"

#include <new>
#include <string>

namespace {

// Lines are gathered and written in pieces of about this size.
constexpr std::size_t kPieceBytes = 1 << 16;

// Writes out when the piece is full (or, with force, whatever it holds).
bool Drain(CKFileStream& file, std::string& piece, bool force)
{
    // The callers test the size after adding a whole line, so a piece runs past 65536 bytes by at
    // most one line; the 256 extra bytes NewPiece reserves are for that line. A failed write also
    // empties the piece, so its lines are gone and the caller has to give up.
    if (piece.size() < kPieceBytes && !force)
        return true;
    const bool ok = file.Write(piece.data(), piece.size());
    piece.clear();
    return ok;
}

std::string NewPiece()
{
    std::string piece;
    try {
        piece.reserve(kPieceBytes + 256);
    } catch (const std::bad_alloc&) {
        throw new CKError(ErrorCodeAllocatingMemory);
    }
    return piece;
}

} // namespace

void CKAgilentVSATxtFile::WriteToFile(const char* fileName)
{
    CKTraced("CKAgilentVSATxtFile::WriteToFile", [&] {
        if (!fileName)
            throw new CKError("Null pointer to output file name.");
        // Checked before the open, since "wb" would already have emptied an existing file.
        if (numPoints <= 0 || !data)
            throw new CKError("Invalid number of points to write to an Agilent VSA txt file.");
        CKFileStream file;
        if (!file.Open(fileName, "wb"))
            throw new CKError("Error opening output file.");
        // The file holds the time step, not the rate: 1000000 samples a second give an XDelta of
        // 1e-6.
        const std::string head =
            "XDelta\t" + CKNumberText::FormatScientific(1.0 / sampleRate, 6, false) + "\r\nY\r\n";
        // The head must be written and closed before AppendToFile opens the same file through its
        // own stream; otherwise data lines could land ahead of a head still held in a buffer.
        if (!file.Write(head.data(), head.size()) || !file.Close())
            throw new CKError("Error writing to Agilent VSA txt file.");
        AppendToFile(fileName);
    });
}

void CKAgilentVSATxtFile::AppendToFile(const char* fileName)
{
    CKTraced("CKAgilentVSATxtFile::AppendToFile", [&] {
        if (!fileName)
            throw new CKError("Null pointer to file name for appending.");
        CKFileStream file;
        if (!file.Open(fileName, "ab"))
            throw new CKError("Error opening output file.");
        const char* writeError = "Error writing value to Agilent VSA txt file.";
        std::string piece = NewPiece();
        // Without data this adds no lines and raises no error, where WriteToFile refuses
        // beforehand.
        const int n = data ? numPoints : 0;
        for (int i = 0; i < n; ++i) {
            CKNumberText::AppendScientific(piece, static_cast<double>(data[i].re), 6, false);
            piece += '\t';
            CKNumberText::AppendScientific(piece, static_cast<double>(data[i].im), 6, false);
            piece += "\r\n";
            if (!Drain(file, piece, false))
                throw new CKError(writeError);
        }
        // Force writes the lines left over below the piece size. Close counts as part of the
        // writing, as buffered bytes may fail only then.
        if (!Drain(file, piece, true) || !file.Close())
            throw new CKError(writeError);
    });
}

void CKIQFile::SetFileName(const char* name)
{
    CKTraced("CKIQFile::SetFileName", [&] {
        if (!name)
            throw new CKError("Null pointer to file name.");
        try {
            fileName = name;
        } catch (const std::bad_alloc&) {
            throw new CKError(ErrorCodeAllocatingMemory);
        }
    });
}

void CKIQFile::Write(const CKComplex* samples, int count, double rate, double start, const char* name, bool append)
{
    // Both public writers call this inside their own CKTraced. SetFileName refuses a null name
    // before a file is touched, and the loop below reads the members, not the arguments, so Set
    // has to come first.
    SetFileName(name);
    Set(count, samples, rate, start);
    CKFileStream file;
    if (!file.Open(fileName.c_str(), append ? "ab" : "wb"))
        throw new CKError("Error opening output file.");
    const char* writeError = "Error writing to tab text file.";
    std::string piece = NewPiece();
    // An appended block follows the lines already there, without a second heading.
    if (!append)
        piece += "Time (sec)\tI\tQ\r\n";
    // A sample's time is worked out from its index rather than by adding up steps, so rounding
    // errors do not pile up: at rate 1000 and start 2, sample 3 stands at 2.003.
    const double step = 1.0 / sampleRate;
    for (int i = 0; i < numPoints; ++i) {
        CKNumberText::AppendScientific(piece, static_cast<double>(i) * step + startTime, 9, true);
        piece += '\t';
        CKNumberText::AppendScientific(piece, static_cast<double>(data[i].re), 9, true);
        piece += '\t';
        CKNumberText::AppendScientific(piece, static_cast<double>(data[i].im), 9, true);
        piece += "\r\n";
        if (!Drain(file, piece, false))
            throw new CKError(writeError);
    }
    if (!Drain(file, piece, true) || !file.Close())
        throw new CKError(writeError);
}

void CKIQFile::WriteToFile(const CKComplex* samples, int count, double rate, double start, const char* name)
{
    CKTraced("CKIQFile::WriteToFile", [&] { Write(samples, count, rate, start, name, false); });
}

void CKIQFile::AppendToFile(const CKComplex* samples, int count, double rate, double start, const char* name)
{
    CKTraced("CKIQFile::AppendToFile", [&] { Write(samples, count, rate, start, name, true); });
}
