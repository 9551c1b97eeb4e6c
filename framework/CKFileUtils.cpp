/*
 * Splits a file name by searching backwards for its last '/' and, within what follows, its last
 * point. Each public method first runs CheckName, which throws on a null or empty name, and then
 * uses NameStart as the border between folder and name.
 */
#include "framework/CKFileUtils.h"

#include "framework/CKError.h"

#include <cstring>

namespace {

// The common checks; returns the length of the name.
std::size_t CheckName(const char* fileName, const char* method)
{
    if (!fileName)
        throw new CKError("Null pointer to file name string.", method);
    std::size_t length = std::strlen(fileName);
    if (length == 0)
        throw new CKError("Invalid length for file name string.", method);
    return length;
}

// Index of the first character after the last '/'.
std::size_t NameStart(const char* fileName)
{
    const char* slash = std::strrchr(fileName, '/');
    // Zero can only mean that there is no '/': "/a" gives 1 and "a/b.txt" gives 2.
    return slash ? static_cast<std::size_t>(slash - fileName) + 1 : 0;
}

} // namespace

bool CKFileUtils::GetPath(const char* fileName, std::string& path)
{
    CheckName(fileName, "CKFileUtils::GetPath");
    std::size_t start = NameStart(fileName);
    if (start == 0)
        return false;
    path.assign(fileName, start);
    return true;
}

bool CKFileUtils::GetName(const char* fileName, std::string& name)
{
    std::size_t length = CheckName(fileName, "CKFileUtils::GetName");
    std::size_t start = NameStart(fileName);
    // Searched from the name on, so a point in a folder does not count: "a.b/c" gives "c",
    // "x.tar.gz" gives "x.tar" and ".rc" gives an empty name.
    const char* point = std::strrchr(fileName + start, '.');
    std::size_t end = point ? static_cast<std::size_t>(point - fileName) : length;
    name.assign(fileName + start, end - start);
    return true;
}

bool CKFileUtils::GetNameWithExtension(const char* fileName, std::string& name)
{
    std::size_t length = CheckName(fileName, "CKFileUtils::GetNameWithExtension");
    std::size_t start = NameStart(fileName);
    name.assign(fileName + start, length - start);
    return true;
}
