/*
 * Sorts recordings by the ending of their last path component and derives the base name that the
 * files of a pair share. The format tests all go through LastComponentEndsWith, and
 * InputFileTypeOfName tries them in a fixed order. PairBaseName cuts what PairEnding finds and
 * falls back to the last extension. No state is kept; the views returned point into the caller's
 * text, which must outlive them.
 */
#include "recording/InputFileType.h"

#include <cstring>
#include <string>

namespace CKRecordingName {

std::string_view LastComponent(std::string_view path)
{
    std::size_t slash = path.rfind('/');
    // For a path ending in '/', slash + 1 equals the size, which substr accepts: the component is
    // empty and passes no format test.
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

namespace {

char UpperChar(char c)
{
    // Only ASCII letters change, whatever the locale, so the bytes of a UTF-8 name stay intact.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpperChar(a[i]) != UpperChar(b[i]))
            return false;
    }
    return true;
}

// The endings that name one file of a pair, longest first where one ends
// another ("_I.kiq" before ".kiq", ".bin.txt" before ".txt").
constexpr std::string_view kPairEndings[] = {".bin.txt", ".bin", ".whr", ".wdf", "_I.kiq", "_Q.kiq", ".kiq"};

} // namespace

bool EndsWithNoCase(std::string_view text, std::string_view ending)
{
    // The size test comes first: for a shorter text the unsigned subtraction would wrap and substr
    // would throw.
    return text.size() >= ending.size() && EqualNoCase(text.substr(text.size() - ending.size()), ending);
}

bool LastComponentEndsWith(const char* path, std::string_view ending)
{
    // Null is tested before the conversion to string_view, which is undefined for a null pointer.
    return path && EndsWithNoCase(LastComponent(path), ending);
}

bool IsKIQName(const char* path) { return LastComponentEndsWith(path, ".KIQ"); }
bool IsTIQName(const char* path) { return LastComponentEndsWith(path, ".TIQ"); }
bool IsWARPHeaderName(const char* path) { return LastComponentEndsWith(path, ".WHR"); }
bool IsWARPDataName(const char* path) { return LastComponentEndsWith(path, ".WDF"); }
bool IsAgilentHeaderName(const char* path) { return LastComponentEndsWith(path, ".BIN.TXT"); }
bool IsAgilentDataName(const char* path) { return LastComponentEndsWith(path, ".BIN"); }

bool IsTextName(const char* path)
{
    return LastComponentEndsWith(path, ".TXT") || LastComponentEndsWith(path, ".CSV");
}

std::string_view PairEnding(std::string_view path)
{
    const std::string_view last = LastComponent(path);
    for (std::string_view ending : kPairEndings) {
        if (EndsWithNoCase(last, ending))
            return last.substr(last.size() - ending.size());
    }
    return {};
}

bool IsUpperCase(std::string_view text)
{
    for (char c : text) {
        if (c >= 'a' && c <= 'z')
            return false;
    }
    // Digits, points and an empty text count as upper case too.
    return true;
}

std::string UpperCase(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        c = UpperChar(c);
    return upper;
}

std::string PairBaseName(std::string_view path)
{
    const std::string_view ending = PairEnding(path);
    if (!ending.empty())
        return std::string(path.substr(0, path.size() - ending.size()));
    // No ending of a pair: the last extension goes, as it names no file of
    // the pair ("rec.anything" stands for "rec"); a point that begins the
    // last component starts no extension.
    const std::string_view last = LastComponent(path);
    const std::size_t point = last.rfind('.');
    if (point == std::string_view::npos || point == 0)
        return std::string(path);
    // The point counts from the start of the last component, so the folder's length is added:
    // "d.1/rec.dat" gives 11 - 7 + 3 = 7 characters, "d.1/rec".
    return std::string(path.substr(0, path.size() - last.size() + point));
}

} // namespace CKRecordingName

InputFileType InputFileTypeOfName(const char* fileName)
{
    using namespace CKRecordingName;
    if (IsKIQName(fileName))
        return InputFileType::KIQ;
    if (IsTIQName(fileName))
        return InputFileType::TIQ;
    if (IsWARPHeaderName(fileName) || IsWARPDataName(fileName))
        return InputFileType::WARP;
    if (IsAgilentHeaderName(fileName) || IsAgilentDataName(fileName))
        return InputFileType::AgilentBin;
    if (IsTextName(fileName))
        return InputFileType::Text;
    return InputFileType::Unknown;
}

InputFileType InputFileTypeOfPair(const char* iFileName, const char* qFileName)
{
    // One kiq name beside a null or any other name is not enough.
    if (CKRecordingName::IsKIQName(iFileName) && CKRecordingName::IsKIQName(qFileName))
        return InputFileType::KIQ;
    return InputFileType::Unknown;
}
