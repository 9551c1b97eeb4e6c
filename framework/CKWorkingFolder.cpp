#include "framework/CKWorkingFolder.h"

#include "framework/CKError.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::mutex gLock;
std::string gFolder; // empty until made

// Removes the folder at the end of the process (a normal exit).
struct RemoveAtExit {
    ~RemoveAtExit() { CKWorkingFolder::Remove(); }
};

bool UsableParent(const fs::path& dir)
{
    std::error_code ec;
    return !dir.empty() && fs::is_directory(dir, ec) && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

std::string MakeFolder()
{
    std::vector<fs::path> parents;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        parents.emplace_back(runtime);
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (!ec)
        parents.push_back(temp);
    parents.emplace_back("/tmp");
    for (const fs::path& parent : parents) {
        if (!UsableParent(parent))
            continue;
        std::string pattern = (parent / ("lumivra-" + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()))
            return pattern;
    }
    return {};
}

} // namespace

std::string CKWorkingFolder::Get()
{
    static RemoveAtExit remover;
    std::lock_guard<std::mutex> hold(gLock);
    if (gFolder.empty()) {
        gFolder = MakeFolder();
        if (gFolder.empty())
            throw new CKError("Unable to create a working folder for temporary files.", "CKWorkingFolder::Get");
    }
    return gFolder;
}

std::string CKWorkingFolder::File(const std::string& fileName)
{
    return Get() + "/" + fileName;
}

void CKWorkingFolder::Remove()
{
    std::lock_guard<std::mutex> hold(gLock);
    if (gFolder.empty())
        return;
    std::error_code ec;
    fs::remove_all(gFolder, ec);
    gFolder.clear();
}
