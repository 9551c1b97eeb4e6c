#include "framework/CKVersion.h"

#include "lv_version.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    EXPECT_EQ(CKVersion::CutVersion(nullptr), "");
}

TEST(CKVersionTest, ComesFromTheBuild)
{
    CKVersion v;
    EXPECT_EQ(v.GetProductName(), "");
    v.Initialize();
    EXPECT_EQ(v.GetProductName(), "Lumivra");
    std::string full = LV_VERSION_STRING;
    const std::string& shown = v.GetVersion();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(full.compare(0, shown.size(), shown), 0) << full << " shown as " << shown;
    EXPECT_LE(std::count(shown.begin(), shown.end(), '.'), 2);
    EXPECT_STREQ(CKVersion::GetProgramFileName(), "lumivra");
}

} // namespace
