/*
 * Checks that a version text is cut to its first three parts, and that the version declared in the
 * project file is the one compiled in and, once cut, the one shown.
 */
#include "framework/CKVersion.h"

#include "lv_version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

TEST(CKVersionTest, CutsBeforeTheThirdPoint)
{
    struct Case {
        const char* full;
        const char* shown;
    };
    const Case cases[] = {
        {"3.0.3.0", "3.0.3"}, {"3.0.3", "3.0.3"}, {"1.2", "1.2"},
        {"7", "7"},           {"1.2.3.4.5", "1.2.3"}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CKVersion::CutVersion(c.full), c.shown) << c.full;
    // A null text counts as an empty one.
    EXPECT_EQ(CKVersion::CutVersion(nullptr), "");
}

TEST(CKVersionTest, ComesFromTheBuild)
{
    // The version the project file declares is the one the program shows.
    std::ifstream in(std::string(LV_SOURCE_DIR) + "/CMakeLists.txt");
    std::stringstream project;
    project << in.rdbuf();
    std::smatch m;
    const std::string text = project.str();
    // If the project file could not be opened, the text is empty and the test stops here.
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(project\(Lumivra\s+VERSION\s+([0-9.]+))")));
    const std::string declared = m[1].str();
    EXPECT_EQ(std::string(LV_VERSION_STRING), declared);

    CKVersion v;
    // The names are empty until Initialize has run, so it has to come before any use of them.
    EXPECT_EQ(v.GetProductName(), "");
    v.Initialize();
    EXPECT_EQ(v.GetProductName(), "Lumivra");
    const std::string& shown = v.GetVersion();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown, CKVersion::CutVersion(declared.c_str()));
    EXPECT_EQ(declared.compare(0, shown.size(), shown), 0) << declared << " shown as " << shown;
    EXPECT_LE(std::count(shown.begin(), shown.end(), '.'), 2);
    EXPECT_STREQ(CKVersion::GetProgramFileName(), "lumivra");
}

} // namespace
