/*
 * Pins down how a file name string is cut into folder, bare name and name with extension. The
 * result comes back through a string reference; for the folder, the return value also tells
 * whether the input had one. Null and empty input raise errors that carry the method's name.
 */
#include "framework/CKFileUtils.h"

#include "common/ExpectError.h"

#include <gtest/gtest.h>

namespace {

using lvtest::RaisesError;

TEST(CKFileUtilsTest, SplitsAtTheLastSlashAndPoint)
{
    struct Case {
        const char* input;
        bool hasPath;
        const char* path;
        const char* name;
        const char* nameWithExtension;
    };
    // Only a point after the last slash starts an extension: "/my.dir/rec" keeps its name whole,
    // "rec.bin.txt" loses just ".txt", and ".hidden" is all extension, which leaves an empty name.
    const Case cases[] = {
        {"/data/rec.tiq", true, "/data/", "rec", "rec.tiq"},
        {"/my.dir/rec", true, "/my.dir/", "rec", "rec"},
        {"rec.bin.txt", false, "unchanged", "rec.bin", "rec.bin.txt"},
        {"/", true, "/", "", ""},
        {"/data/name.", true, "/data/", "name", "name."},
        {"rel/sub/a b.kiq", true, "rel/sub/", "a b", "a b.kiq"},
        {"/data/.hidden", true, "/data/", "", ".hidden"},
    };
    for (const Case& c : cases) {
        // The preset shows that an input without a slash leaves the caller's string untouched.
        std::string path = "unchanged";
        std::string name = "x";
        std::string full = "x";
        EXPECT_EQ(CKFileUtils::GetPath(c.input, path), c.hasPath) << c.input;
        EXPECT_EQ(path, c.path) << c.input;
        EXPECT_TRUE(CKFileUtils::GetName(c.input, name));
        EXPECT_EQ(name, c.name) << c.input;
        EXPECT_TRUE(CKFileUtils::GetNameWithExtension(c.input, full));
        EXPECT_EQ(full, c.nameWithExtension) << c.input;
    }
}

TEST(CKFileUtilsTest, LongNamesHaveNoLimit)
{
    // The folder is 5002 characters long and the bare name 300, beyond the usual Linux limits of
    // 4096 and 255, so a fixed buffer of such a size would fail here.
    std::string folder = "/" + std::string(5000, 'f') + "/";
    std::string input = folder + std::string(300, 'n') + ".config";
    std::string path, name;
    EXPECT_TRUE(CKFileUtils::GetPath(input.c_str(), path));
    EXPECT_EQ(path, folder);
    EXPECT_TRUE(CKFileUtils::GetName(input.c_str(), name));
    EXPECT_EQ(name, std::string(300, 'n'));
}

TEST(CKFileUtilsTest, RejectsNullAndEmptyNames)
{
    std::string out;
    struct Case {
        bool (*function)(const char*, std::string&);
        const char* method;
    };
    const Case cases[] = {
        {CKFileUtils::GetPath, "CKFileUtils::GetPath"},
        {CKFileUtils::GetName, "CKFileUtils::GetName"},
        {CKFileUtils::GetNameWithExtension, "CKFileUtils::GetNameWithExtension"},
    };
    for (const Case& c : cases) {
        // Null and empty input have different messages, so each is checked separately for every
        // method.
        EXPECT_TRUE(RaisesError([&] { c.function(nullptr, out); },
                                "Null pointer to file name string.", c.method));
        EXPECT_TRUE(RaisesError([&] { c.function("", out); },
                                "Invalid length for file name string.", c.method));
    }
}

} // namespace
