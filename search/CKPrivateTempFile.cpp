/*
 * Creates an empty file under a unique name and deletes it again with the object; no descriptor is
 * kept, so users open the file by its name.
 */
#include "search/CKPrivateTempFile.h"

#include "framework/CKError.h"
#include "framework/CKFileFailure.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <unistd.h>

CKPrivateTempFile::CKPrivateTempFile(const std::string& folder, const std::string& suffix)
{
    std::error_code ec;
    const std::filesystem::path where = folder.empty() ? std::filesystem::temp_directory_path(ec) : std::filesystem::path(folder);
    std::string pattern = (where / ("lumivra-XXXXXX" + suffix)).string();
    // mkstemps overwrites the X's in pattern, so pattern then holds the real name. After a failed
    // folder lookup it is not called, and errno is not consulted.
    const int fd = ec ? -1 : ::mkstemps(pattern.data(), static_cast<int>(suffix.size()));
    if (fd < 0) {
        const std::string why = ec ? ec.message() : CKFileFailure::SystemWords(errno);
        throw new CKError(("Error creating temporary working file\n \"" + where.string() + "\": " + why + ".").c_str(),
                          "CKPrivateTempFile::CKPrivateTempFile");
    }
    ::close(fd);
    name_ = pattern;
}

CKPrivateTempFile::~CKPrivateTempFile()
{
    std::error_code ec;
    // With ec a failed removal is ignored instead of throwing from the destructor.
    std::filesystem::remove(name_, ec);
}
