#pragma once
// Which reader handles a recording, decided from its name alone.
//
// Every format test looks at the ending of the last component of the path
// (the text after the last '/'), in any case: "run.kiq.v2.bin" is an Agilent
// data file and "rec.bin.bak" no recording at all. A folder such as "run.kiq/"
// or "data.bin/" therefore never changes the type of the files inside it.
// Nothing here raises errors; a null name passes no test.

#include <string>
#include <string_view>

enum class InputFileType : int {
    Unknown = 0,
    KIQ = 1,        // CKKIQFile, a pair of one-channel files
    TIQ = 2,        // Tektronix .tiq
    WARP = 3,       // WARP .whr header with .wdf data
    AgilentBin = 4, // Agilent .bin data with .bin.txt header
    Text = 5,       // CKTxtIQInputFile, .txt and .csv
};

namespace CKRecordingName {

// The text after the last '/', the whole text when there is none.
std::string_view LastComponent(std::string_view path);

// True when text ends in `ending`, ASCII letters compared in any case.
bool EndsWithNoCase(std::string_view text, std::string_view ending);

// True when the last component ends in `ending` (any case). A null path gives
// false.
bool LastComponentEndsWith(const char* path, std::string_view ending);

bool IsKIQName(const char* path);           // ".KIQ"
bool IsTIQName(const char* path);           // ".TIQ"
bool IsWARPHeaderName(const char* path);    // ".WHR"
bool IsWARPDataName(const char* path);      // ".WDF"
bool IsAgilentHeaderName(const char* path); // ".BIN.TXT"
bool IsAgilentDataName(const char* path);   // ".BIN"
bool IsTextName(const char* path);          // ".TXT" or ".CSV"

// The ending of a pair's file that the last component ends in, as it is
// written there: ".bin.txt", ".bin", ".whr", ".wdf", "_I.kiq", "_Q.kiq" or
// ".kiq" in any case; empty when it ends in none.
std::string_view PairEnding(std::string_view path);

// True when the text holds no lower-case ASCII letter.
bool IsUpperCase(std::string_view text);
std::string UpperCase(std::string_view text);

// The base name of a file pair (Agilent bin, WARP, kiq): the name without
// the ending of its pair (PairEnding), the points before it kept
// ("run.v2/gsm_2.5M.bin" has the base "run.v2/gsm_2.5M", "run.kiq.v2.bin"
// the base "run.kiq.v2"). A name that ends in no ending of a pair loses its
// last extension, the text from the last point of its last component on
// ("rec.anything" gives "rec", "my.binary.file.dat" gives "my.binary.file"):
// a mark such as ".bin" inside it never cuts it. A name without a point in
// its last component, or whose only point begins it (".hidden"), is the base
// unchanged.
std::string PairBaseName(std::string_view path);

} // namespace CKRecordingName

// The reader of one input name: the tests in the order kiq, tiq, WARP (header
// or data), Agilent (header or data), text; the first that passes decides. The
// order matters: "x.bin.txt" is an Agilent header, not a text recording.
InputFileType InputFileTypeOfName(const char* fileName);

// An input given as separately named I and Q files: only the own kiq format
// comes in such pairs, so both names must be kiq names.
InputFileType InputFileTypeOfPair(const char* iFileName, const char* qFileName);
