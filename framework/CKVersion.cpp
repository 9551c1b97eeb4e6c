/*
 * Supplies the product name and shortened version from build constants; both strings stay empty
 * until Initialize runs.
 */
#include "framework/CKVersion.h"

#include "lv_version.h"

void CKVersion::Initialize()
{
    productName = "Lumivra";
    version = CutVersion(LV_VERSION_STRING);
}

const char* CKVersion::GetProgramFileName()
{
    return LV_PROGRAM_FILE_NAME;
}

std::string CKVersion::CutVersion(const char* fullVersion)
{
    if (!fullVersion)
        return std::string();
    std::string text = fullVersion;
    std::size_t at = std::string::npos;
    for (int points = 0; points < 3; ++points) {
        at = text.find('.', at == std::string::npos ? 0 : at + 1);
        if (at == std::string::npos)
            return text;
    }
    return text.substr(0, at);
}
