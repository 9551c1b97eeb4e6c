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

std::string PairBaseName(std::string_view path)
{
    const std::size_t start = path.size() - LastComponent(path).size();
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
