/*
 * Defines the shared sort hook and a file identity test that turns filesystem errors into false.
 */
#include "search/CKBinaryResultFile.h"

#include "framework/CKProgressPopup.h"

#include <filesystem>

namespace cksearch {

std::function<void(CKProgressPopup&, int)> gSortPassHook;

bool SameFile(const char* a, const char* b)
{
    std::error_code ec;
    const bool same = std::filesystem::equivalent(a, b, ec);
    return !ec && same;
}

} // namespace cksearch
