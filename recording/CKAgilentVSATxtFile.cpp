/*
 * Turns the sample array into tab-separated text. WriteToFile replaces the file, writes the two
 * leading lines, closes it and hands over to AppendToFile, which opens it afresh at its end for
 * the samples; later blocks go straight to AppendToFile. Both run inside CKTraced, so an error in
 * the samples of the first block carries both method names.
 */
#include "recording/CKAgilentVSATxtFile.h"

#include "framework/CKError.h"
#include "framework/CKNumberText.h"
#include "recording/CKErrorTrace.h"
#include "recording/CKFileStream.h"
#include "recording/CKTextPiece.h"

#include <string>

void CKAgilentVSATxtFile::WriteToFile(const char* fileName)
{
    CKTraced("CKAgilentVSATxtFile::WriteToFile", [&] {
        if (!fileName)
            throw new CKError("Null pointer to output file name.");
        if (numPoints <= 0 || !data)
            throw new CKError("Invalid number of points to write to an Agilent VSA txt file.");
        CKFileStream file;
        if (!file.Open(fileName, "wb"))
            file.RaiseFailure("Error opening output file.");
        // The spacing is the reciprocal of the rate: a sampleRate of 1000 gives 1.0 / 1000,
        // written as 1.000000e-003.
        const std::string head =
            "XDelta\t" + CKNumberText::FormatScientific(1.0 / sampleRate, 6, false) + "\r\nY\r\n";
        if (!file.Write(head.data(), head.size()) || !file.Close())
            file.RaiseFailure("Error writing to Agilent VSA txt file.");
        // The head must be closed by now, as AppendToFile opens the same name through a stream of
        // its own.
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
            file.RaiseFailure("Error opening output file.");
        const char* writeError = "Error writing value to Agilent VSA txt file.";
        CKTextPiece piece;
        // A block without an array appends no lines and is no error here, unlike in WriteToFile.
        const int n = data ? numPoints : 0;
        for (int i = 0; i < n; ++i) {
            CKNumberText::AppendScientific(piece.text, static_cast<double>(data[i].re), 6, false);
            piece.text += '\t';
            CKNumberText::AppendScientific(piece.text, static_cast<double>(data[i].im), 6, false);
            piece.text += "\r\n";
            if (!piece.Drain(file, false))
                file.RaiseFailure(writeError);
        }
        if (!piece.Drain(file, true) || !file.Close())
            file.RaiseFailure(writeError);
    });
}
