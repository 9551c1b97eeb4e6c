/*
 * Ties a scratch folder to an object's lifetime and reads or writes whole files by full path, such
 * as one File builds.
 */
#pragma once
// A fresh folder under the system's temporary folder, removed with everything
// in it when the object ends.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace lvtest {

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumivra-test-XXXXXX").string();
        // mkdtemp fills in the X's in place; if it fails, path stays empty.
        if (::mkdtemp(pattern.data()))
            path = pattern;
    }
    ~TempFolder()
    {
        // With an error_code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
    // A copy's end would remove the folder under the other object.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string File(const std::string& name) const { return path + "/" + name; }

    std::string path;
};

inline std::string ReadWholeFile(const std::string& fileName)
{
    // An unopenable file gives "", just like an empty one.
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteWholeFile(const std::string& fileName, const std::string& text)
{
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace lvtest
