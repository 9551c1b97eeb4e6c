#pragma once
// Which reader handles a recording, decided from its name alone.
//
// Every format test looks at the last component of the path only (the text
// after the last '/'), upper-cased, and passes when the format's mark occurs
// anywhere in it. A folder such as "run.kiq/" or "data.bin/" therefore never
// changes the type of the files inside it. Nothing here raises errors; a null
// name passes no test.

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

// True when the last component, upper-cased (ASCII letters only), contains
// upperMark. A null path gives false.
bool LastComponentContains(const char* path, std::string_view upperMark);

bool IsKIQName(const char* path);           // ".KIQ"
bool IsTIQName(const char* path);           // ".TIQ"
bool IsWARPHeaderName(const char* path);    // ".WHR"
bool IsWARPDataName(const char* path);      // ".WDF"
bool IsAgilentHeaderName(const char* path); // ".BIN.TXT"
bool IsAgilentDataName(const char* path);   // ".BIN"
bool IsTextName(const char* path);          // ".TXT" or ".CSV"

// The base name of a file pair (Agilent bin, WARP, kiq): the folder part as
// it is and the last component without the extension of its pair. A name
// that ends in ".bin.txt", ".bin", ".whr", ".wdf", "_I.kiq", "_Q.kiq" or
// ".kiq" (any case) loses that ending only, so points before it stay
// ("run.v2/gsm_2.5M.bin" has the base "run.v2/gsm_2.5M"); a name that holds
// one of the marks ".bin", ".whr", ".wdf", ".kiq" further in is cut before
// the last ("rec.2.bin.bak" gives "rec.2"); any other name is cut at its
// first point, and one without a point is the base unchanged.
std::string PairBaseName(std::string_view path);

} // namespace CKRecordingName

// The reader of one input name: the tests in the order kiq, tiq, WARP (header
// or data), Agilent (header or data), text; the first that passes decides. The
// order matters: "x.bin.txt" is an Agilent header, not a text recording.
InputFileType InputFileTypeOfName(const char* fileName);

// An input given as separately named I and Q files: only the own kiq format
// comes in such pairs, so both names must be kiq names.
InputFileType InputFileTypeOfPair(const char* iFileName, const char* qFileName);
