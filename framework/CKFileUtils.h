#pragma once
// Splitting a file name at its last '/' and its last point. The results are
// strings of any length. Errors are heap CKErrors thrown by pointer:
// "Null pointer to file name string." and "Invalid length for file name string."
// (empty name), with "CKFileUtils::<Method>" on the call stack.

#include <string>

class CKFileUtils {
public:
    CKFileUtils() = delete;

    // The folder part, up to and including the last '/'. False when the name
    // has no '/'; path is then left as it was.
    static bool GetPath(const char* fileName, std::string& path);
    // The name after the last '/', without its extension (the last point and
    // what follows it). Always true.
    static bool GetName(const char* fileName, std::string& name);
    // The name after the last '/', or the whole text when there is none.
    // Always true.
    static bool GetNameWithExtension(const char* fileName, std::string& name);
};
