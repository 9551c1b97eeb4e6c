#include "framework/CKError.h"
#include "framework/CKWorkingFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the length of a scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_.empty())
            ::unsetenv(name_);
        else
            ::setenv(name_, old_.c_str(), 1);
    }

private:
    const char* name_;
    std::string old_;
};

TEST(CKWorkingFolder, OnePrivateFolderPerInstanceRemovedWithItsFiles)
{
    CKWorkingFolder::Remove();
    const fs::path runtime = fs::temp_directory_path() / ("lv-runtime-" + std::to_string(::getpid()));
    fs::create_directories(runtime);
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.c_str());

    const std::string folder = CKWorkingFolder::Get();
    EXPECT_EQ(fs::path(folder).parent_path(), runtime) << "in the runtime folder when there is one";
    EXPECT_EQ(fs::path(folder).filename().string().rfind("lumivra-" + std::to_string(::getpid()) + "-", 0), 0u);
    EXPECT_EQ(CKWorkingFolder::Get(), folder) << "the same folder for the whole instance";
    struct stat st;
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "nobody else's";

    const std::string file = CKWorkingFolder::File("Carrier Search Results.bincarsrch");
    EXPECT_EQ(file, folder + "/Carrier Search Results.bincarsrch");
    std::ofstream(file) << "results";
    CKWorkingFolder::Remove();
    EXPECT_FALSE(fs::exists(folder)) << "removed with what it held";

    // A runtime folder that cannot be used: the temporary folder instead.
    ScopedEnv missing("XDG_RUNTIME_DIR", (runtime / "missing").c_str());
    const std::string second = CKWorkingFolder::Get();
    EXPECT_NE(second, folder);
    EXPECT_EQ(fs::path(second).parent_path(), fs::temp_directory_path());
    CKWorkingFolder::Remove();
    fs::remove_all(runtime);
}

} // namespace
