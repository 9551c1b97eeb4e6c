#include "recording/InputFileType.h"

#include <cstring>
#include <string>

namespace CKRecordingName {

std::string_view LastComponent(std::string_view path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool LastComponentContains(const char* path, std::string_view upperMark)
{
    if (!path)
        return false;
    std::string_view name = LastComponent(path);
    std::string upper(name);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper.find(upperMark) != std::string::npos;
}

bool IsKIQName(const char* path) { return LastComponentContains(path, ".KIQ"); }
bool IsTIQName(const char* path) { return LastComponentContains(path, ".TIQ"); }
bool IsWARPHeaderName(const char* path) { return LastComponentContains(path, ".WHR"); }
bool IsWARPDataName(const char* path) { return LastComponentContains(path, ".WDF"); }
bool IsAgilentHeaderName(const char* path) { return LastComponentContains(path, ".BIN.TXT"); }
bool IsAgilentDataName(const char* path) { return LastComponentContains(path, ".BIN"); }

bool IsTextName(const char* path)
{
    return LastComponentContains(path, ".TXT") || LastComponentContains(path, ".CSV");
}

namespace {

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

// The endings that name one file of a pair, longest first where one ends
// another ("_I.kiq" before ".kiq").
constexpr std::string_view kPairEndings[] = {".bin.txt", ".bin", ".whr", ".wdf", "_I.kiq", "_Q.kiq", ".kiq"};
// The marks of the paired formats, as the type tests look for them.
constexpr std::string_view kPairMarks[] = {".BIN", ".WHR", ".WDF", ".KIQ"};

} // namespace

std::string PairBaseName(std::string_view path)
{
    const std::string_view last = LastComponent(path);
    const std::size_t start = path.size() - last.size();
    // A name that ends in the extension of a pair loses that alone, so the
    // points before it stay: "gsm_2.5M.bin" is the base "gsm_2.5M".
    for (std::string_view ending : kPairEndings) {
        if (last.size() >= ending.size() && EqualNoCase(last.substr(last.size() - ending.size()), ending))
            return std::string(path.substr(0, path.size() - ending.size()));
    }
    // A name that holds a mark further in ("rec.bin.bak") is cut before its
    // last one.
    std::string upper(last);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    std::size_t cut = std::string::npos;
    for (std::string_view mark : kPairMarks) {
        const std::size_t at = upper.rfind(mark);
        if (at != std::string::npos && (cut == std::string::npos || at > cut))
            cut = at;
    }
    if (cut != std::string::npos)
        return std::string(path.substr(0, start + cut));
    // Any other name is cut at its first point; one without a point is the
    // base itself.
    const std::size_t point = path.find('.', start);
    return std::string(point == std::string_view::npos ? path : path.substr(0, point));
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
    if (CKRecordingName::IsKIQName(iFileName) && CKRecordingName::IsKIQName(qFileName))
        return InputFileType::KIQ;
    return InputFileType::Unknown;
}
