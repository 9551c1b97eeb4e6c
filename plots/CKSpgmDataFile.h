#pragma once
// The data files of the playback spectrogram displays: ".scrlspgm" (the
// scrolling spectrogram) and ".persspec" (the persistence spectrum). Each is a
// few text lines, a keyword and its values per line, then a "Data" line and
// the picture's rows as raw colour words: 32-bit little-endian 0x00RRGGBB,
// row 0 (the picture's bottom line) first, each row `points` words, nothing
// after the last row.
//
//   scrlspgm v1
//   FreqOrigin %le
//   RelFreq %le %le %d                       start, stop (Hz), points
//   GlobalTimeOrigin %4d %2d %2d %2d %2d %le  year month day hour minute seconds
//   PlotTimeOrigin %le                       time of row 0 (s)
//   RelTime %le %le %d                       first and last row time minus it, rows
//   Power %e %e                              scale minimum, maximum (dBm)
//   Data
//
//   persspec v1
//   FreqOrigin %le
//   RelFreq %le %le %d
//   TimeOrigin %4d %2d %2d %2d %2d %le       the latest spectrum's date and time
//   Power %le %le %d                         scale minimum, maximum (dBm), rows
//   Data
//
// Numbers are written and read with '.' whatever the process locale; the
// exponents carry three digits, as the program's other files do. A reader
// finds each keyword anywhere in its line and reads the values that follow
// the keyword's length from the start of the line, each whole: a number
// followed by anything but a blank or the line's end is a format error.
//
// Names are untrusted too (file dialogs, and settings files for the periodic
// saves): only a regular file is read or written, a save never goes through
// a symbolic link, and a device, pipe or folder is refused at once with
// ": <why>." after the name in the open or create message.
//
// Files are untrusted: every header value is checked before anything is
// allocated or computed from it (sizes in range, the rows present in the
// file, numbers finite, the date and time in range); a file that fails a
// check is a format error and the reader has touched nothing.
//
// Errors are heap CKErrors (code 0) with the texts of each kind below; the
// callers (the windows) append their method names.

#include "platform/Geometry.h"
#include "signal/CKDateTime.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

enum class CKSpgmFileKind {
    Scrolling,   // ".scrlspgm"
    Persistence, // ".persspec"
};

struct CKScrlSpgmFileHeader {
    double freqOrigin = 0.0;        // Hz
    double startFreq = 0.0;         // Hz of the first column
    double stopFreq = 0.0;          // Hz of the last column
    int32_t points = 0;             // columns
    CKDateTime globalTimeOrigin;    // the recording's start
    double plotTimeOrigin = 0.0;    // time of row 0, s from the recording's start
    double relTimeFirst = 0.0;      // time of row 0 minus plotTimeOrigin
    double relTimeLast = 0.0;       // time of the newest row minus plotTimeOrigin
    int32_t rows = 0;
    float powerMin = 0.0f;          // dBm
    float powerMax = 0.0f;
};

struct CKPersSpecFileHeader {
    double freqOrigin = 0.0;
    double startFreq = 0.0;
    double stopFreq = 0.0;
    int32_t points = 0;
    CKDateTime timeOrigin;          // the latest spectrum's date and time
    float powerMin = 0.0f;          // dBm of the bottom row
    float powerMax = 0.0f;          // dBm of the top row
    int32_t rows = 0;               // levels
};

// Row `row`'s colour words (points of them), for a writer.
using CKSpgmRowSource = std::function<const plat::Rgb*(int row)>;
// Row `row` as read, `count` words, for a reader.
using CKSpgmRowSink = std::function<void(int row, const plat::Rgb* words, int count)>;

class CKSpgmDataFile {
public:
    // What a reader accepts. The sizes are far beyond any window's picture;
    // the total keeps a crafted file from asking for gigabytes.
    static constexpr int32_t kMaxPoints = 65536;
    static constexpr int32_t kMaxRows = 65536;
    static constexpr int64_t kMaxWords = int64_t{1} << 24; // 64 MiB of pixels
    // Header lines are read up to this many characters.
    static constexpr int kMaxLine = 1023;
    static const char* Extension(CKSpgmFileKind kind); // ".scrlspgm", ".persspec"

    // Writes a file; the date and time are normalised first. Rows come from
    // `rows` in order, row 0 first. "Error creating ... data file\n
    // \"path\": <why>." when the file cannot be made, "Error writing ... data
    // to file \"path\": <why>." when a line or row is not written completely.
    static void WriteScrolling(const char* path, const CKScrlSpgmFileHeader& header,
                               const CKSpgmRowSource& rows);
    static void WritePersistence(const char* path, const CKPersSpecFileHeader& header,
                                 const CKSpgmRowSource& rows);

    // Reads a file: `onHeader` runs once the header has passed every check
    // and before any row, then `onRow` for each row, row 0 first. "Error
    // opening ... data file\n \"path\".", "File is not a correctly formatted
    // ... file." (the header, its values or sizes, or rows missing from the
    // file), "Error reading data from ... file." (the file failed while its
    // rows were read: the rows before have been handed on).
    static void ReadScrolling(const char* path,
                              const std::function<void(const CKScrlSpgmFileHeader&)>& onHeader,
                              const CKSpgmRowSink& onRow);
    static void ReadPersistence(const char* path,
                                const std::function<void(const CKPersSpecFileHeader&)>& onHeader,
                                const CKSpgmRowSink& onRow);

    // The name of a periodically saved file: the folder (a '/' added when it
    // has none at its end), the root file name, then " Spectrogram at T=" or
    // " Persistence Spectrum at T=" and the normalised date and time as
    // "%04d_%02d_%02d_%02d_%02d_%09.6lf" (year, month, day, hour, minute,
    // seconds; only "%02d_%02d_%09.6lf" of the time when the date is all
    // zero) and the extension. Empty parts are left out. Zeros, not blanks,
    // fill the fields: a name holds no blank that a shell or a script would
    // split it at, and the names of one recording sort in time order.
    static std::string SaveFileName(CKSpgmFileKind kind, const std::string& directory,
                                    const std::string& rootFileName, const CKDateTime& stamp);
    // The file dialogs of a display's Data To File and Data From File
    // commands (`filter` lists the display's own file type): the path
    // chosen, or none when the user cancels.
    static std::optional<std::string> ChooseFileToWrite(const std::string& defaultName, const char* filter);
    static std::optional<std::string> ChooseFileToRead(const char* filter);
    // The header text of a file, "Data" line included.
    static std::string HeaderText(const CKScrlSpgmFileHeader& header);
    static std::string HeaderText(const CKPersSpecFileHeader& header);
};
