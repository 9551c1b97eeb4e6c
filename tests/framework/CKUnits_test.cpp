/*
 * Tests the units logic without a window: the fixed table that ties each kind of unit to its
 * caption, factor, menu id and family, and the object that holds one current kind. That kind can
 * be set directly, by menu id, by the size of a value or by a typed letter; the last two stay
 * within the current family. The caption has to follow the kind on each of these ways, so the
 * tests keep comparing both.
 */
#include "framework/CKUnits.h"

#include "common/ExpectError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using lvtest::RaisesError;

TEST(CKUnitsTest, TableOfKinds)
{
    struct Row {
        UnitsType type;
        const char* caption;
        double factor;
        int menuId;
        UnitsFamily family;
    };
    // The factor is the size of one unit in the base unit of its family, so 1 kHz is 1e3 Hz. Menu
    // ids rise from the largest unit to the smallest within a family: sec is 36200 and psec 36204,
    // GHz is 36205 and Hz 36208.
    const Row rows[] = {
        {UnitsType::Sec, "sec", 1, 36200, UnitsFamily::Time},
        {UnitsType::MSec, "msec", 1e-3, 36201, UnitsFamily::Time},
        {UnitsType::USec, "usec", 1e-6, 36202, UnitsFamily::Time},
        {UnitsType::NSec, "nsec", 1e-9, 36203, UnitsFamily::Time},
        {UnitsType::PSec, "psec", 1e-12, 36204, UnitsFamily::Time},
        {UnitsType::Hz, "Hz", 1, 36208, UnitsFamily::Frequency},
        {UnitsType::KHz, "kHz", 1e3, 36207, UnitsFamily::Frequency},
        {UnitsType::MHz, "MHz", 1e6, 36206, UnitsFamily::Frequency},
        {UnitsType::GHz, "GHz", 1e9, 36205, UnitsFamily::Frequency},
        {UnitsType::Sps, "sps", 1, 36212, UnitsFamily::SampleRate},
        {UnitsType::KSps, "ksps", 1e3, 36211, UnitsFamily::SampleRate},
        {UnitsType::MSps, "Msps", 1e6, 36210, UnitsFamily::SampleRate},
        {UnitsType::GSps, "Gsps", 1e9, 36209, UnitsFamily::SampleRate},
        {UnitsType::Points, "Points", 1, 36216, UnitsFamily::Points},
        {UnitsType::KPoints, "kPoints", 1e3, 36215, UnitsFamily::Points},
        {UnitsType::MPoints, "MPoints", 1e6, 36214, UnitsFamily::Points},
        {UnitsType::GPoints, "GPoints", 1e9, 36213, UnitsFamily::Points},
    };
    for (const Row& r : rows) {
        int kind = static_cast<int>(r.type);
        EXPECT_STREQ(CKUnits::GetCaption(r.type), r.caption) << kind;
        // The comparison is exact, so a factor must be the very double written in the table, not a
        // product that comes close.
        EXPECT_EQ(CKUnits::GetFactor(r.type), r.factor) << kind;
        EXPECT_EQ(CKUnits::GetMenuId(r.type), r.menuId) << kind;
        EXPECT_EQ(CKUnits::GetFamily(r.type), r.family) << kind;
        UnitsType fromMenu;
        // The way back from the menu id must give the same kind, which fails if two kinds share an
        // id.
        ASSERT_TRUE(CKUnits::GetTypeFromMenuId(r.menuId, fromMenu));
        EXPECT_EQ(fromMenu, r.type);
        CKUnits units(r.type);
        EXPECT_EQ(units.GetCaption(), r.caption);
        EXPECT_EQ(units.GetUnitsFactor(), r.factor);
    }
    // 0 and 18 lie just outside the valid kinds. The lookups answer them with neutral values
    // instead of an error, and the constructor falls back to seconds.
    for (int other : {0, 18, -1}) {
        UnitsType t = static_cast<UnitsType>(other);
        EXPECT_EQ(CKUnits::GetCaption(t), nullptr);
        EXPECT_EQ(CKUnits::GetFactor(t), 1.0);
        EXPECT_EQ(CKUnits::GetFamily(t), UnitsFamily::None);
        EXPECT_EQ(CKUnits(t).GetUnitsType(), UnitsType::Sec);
    }
    UnitsType unused;
    // The ids directly below and above the range 36200 to 36216 that the table uses.
    EXPECT_FALSE(CKUnits::GetTypeFromMenuId(36199, unused));
    EXPECT_FALSE(CKUnits::GetTypeFromMenuId(36217, unused));

    // Menus list the largest unit first.
    using U = UnitsType;
    EXPECT_EQ(CKUnits::GetFamilyMenu(UnitsFamily::Time),
              (std::vector<U>{U::Sec, U::MSec, U::USec, U::NSec, U::PSec}));
    EXPECT_EQ(CKUnits::GetFamilyMenu(UnitsFamily::Frequency),
              (std::vector<U>{U::GHz, U::MHz, U::KHz, U::Hz}));
    EXPECT_EQ(CKUnits::GetFamilyMenu(UnitsFamily::SampleRate),
              (std::vector<U>{U::GSps, U::MSps, U::KSps, U::Sps}));
    EXPECT_EQ(CKUnits::GetFamilyMenu(UnitsFamily::Points),
              (std::vector<U>{U::GPoints, U::MPoints, U::KPoints, U::Points}));
}

TEST(CKUnitsTest, SetUnitsTypeAndMenu)
{
    CKUnits units(UnitsType::Hz);
    units.SetUnitsType(UnitsType::MHz);
    EXPECT_EQ(units.GetCaption(), "MHz");
    // Unlike the constructor, the setter raises an error for an invalid kind, and the object keeps
    // the unit it had.
    EXPECT_TRUE(RaisesError([&] { units.SetUnitsType(static_cast<UnitsType>(18)); },
                            "Invalid units type.", "CKUnits::SetUnitsType"));
    EXPECT_TRUE(RaisesError([&] { units.SetUnitsType(static_cast<UnitsType>(0)); },
                            "Invalid units type.", "CKUnits::SetUnitsType"));
    EXPECT_EQ(units.GetUnitsType(), UnitsType::MHz);
    EXPECT_TRUE(units.SetUnitsFromMenuId(36207));
    EXPECT_EQ(units.GetUnitsType(), UnitsType::KHz);
    EXPECT_EQ(units.GetCaption(), "kHz");
    // An unknown menu id is reported by the return value alone and leaves the unit unchanged.
    EXPECT_FALSE(units.SetUnitsFromMenuId(1));
    EXPECT_EQ(units.GetUnitsType(), UnitsType::KHz);
}

TEST(CKUnitsTest, SelectUnitsForValue)
{
    struct Case {
        UnitsType start;
        double value;
        UnitsType chosen;
    };
    using U = UnitsType;
    // Values are in the base unit whatever the current unit is: 2.0 means 2 sec even when msec is
    // set. The choice is the largest unit in which the magnitude is at least 1, so 999.9 stays in
    // Hz and 1000.0 moves to kHz. When no unit qualifies, as for zero, the smallest of the family
    // is taken: 0.0 sec gives psec.
    const Case cases[] = {
        {U::Sec, 0.0005, U::USec},     {U::Sec, 0.0, U::PSec},         {U::MSec, 2.0, U::Sec},
        {U::Sec, 5e-10, U::PSec},      {U::Sec, 5e-7, U::NSec},        {U::Sec, -0.5, U::MSec},
        {U::Hz, 999.9, U::Hz},         {U::Hz, 1000.0, U::KHz},        {U::Hz, 2.5e9, U::GHz},
        {U::GHz, -2.5e6, U::MHz},      {U::Sps, 30.72e6, U::MSps},     {U::MSps, 1.0, U::Sps},
        {U::Points, 4096, U::KPoints}, {U::Points, 2e9, U::GPoints},   {U::GPoints, 12, U::Points},
    };
    for (const Case& c : cases) {
        CKUnits units(c.start);
        units.SelectUnitsForValue(c.value);
        EXPECT_EQ(units.GetUnitsType(), c.chosen) << c.value;
        EXPECT_EQ(units.GetCaption(), CKUnits::GetCaption(c.chosen));
    }
    CKUnits units(UnitsType::Hz);
    // NaN fails every ordered comparison, so no particular unit is required, only that the family
    // stays the same.
    units.SelectUnitsForValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(CKUnits::GetFamily(units.GetUnitsType()), UnitsFamily::Frequency);
}

TEST(CKUnitsTest, GetNumDecimals)
{
    struct Case {
        UnitsType type;
        double resolution;
        int decimals;
    };
    using U = UnitsType;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The resolution is converted to the current unit and its power of ten is rounded to the
    // nearest whole number. 0.5 Hz is 0.0005 kHz, about 10 to the -3.3, giving 3; 0.02 Hz is
    // 0.00002 kHz, about 10 to the -4.7, giving 5. Twelve decimals are the limit, which also
    // covers the smallest double. Zero, negative and non-finite resolutions give 0.
    const Case cases[] = {
        {U::MSec, 1e-6, 3}, {U::MHz, 1.0, 6},  {U::Sec, 1e-15, 12}, {U::Sec, 10.0, 0},
        {U::Sec, 0.0, 0},   {U::Sec, -1e-3, 0}, {U::Sec, nan, 0},    {U::Sec, inf, 0},
        {U::Sec, 4.9e-324, 12}, {U::KHz, 0.5, 3}, {U::KHz, 0.02, 5},
    };
    for (const Case& c : cases) {
        CKUnits units(c.type);
        EXPECT_EQ(units.GetNumDecimals(c.resolution), c.decimals) << c.resolution;
    }
}

TEST(CKUnitsTest, ParseUnitsLetter)
{
    struct Case {
        UnitsType start;
        const char* typed;
        bool found;
        const char* left;
        UnitsType after;
    };
    using U = UnitsType;
    // The family decides what a letter means: "k" gives kHz from Hz, but from sec it is only
    // removed. The result tells whether a letter was found, not whether the unit changed. Each
    // occurrence of that letter goes, so "n1n2n" becomes "12". The rest turns to upper case only
    // when a letter was found: "1e-3u" leaves "1E-3", while "1e3" stays as typed, since "e"
    // belongs to an exponent and is no unit letter.
    const Case cases[] = {
        {U::Sec, "3m", true, "3", U::MSec},
        {U::Sec, "3M", true, "3", U::MSec},
        {U::Hz, "2.5k", true, "2.5", U::KHz},
        {U::Hz, "915.25mhz", true, "915.25HZ", U::MHz}, // only the first letter found goes
        {U::Sec, "12k", true, "12", U::Sec},            // no such unit of time
        {U::Sec, "1e-3u", true, "1E-3", U::USec},
        {U::Sps, "30s", true, "30", U::Sps},
        {U::MSps, "30g", true, "30", U::GSps},
        {U::KPoints, "8p", true, "8", U::Points},
        {U::Sec, "1e3", false, "1e3", U::Sec},
        {U::Sec, "", false, "", U::Sec},
        {U::Hz, "n1n2n", true, "12", U::Hz},
    };
    for (const Case& c : cases) {
        CKUnits units(c.start);
        // The parser edits its argument in place, so each row works on a copy of the typed text.
        std::string text = c.typed;
        EXPECT_EQ(units.ParseUnitsLetter(text), c.found) << c.typed;
        EXPECT_EQ(text, c.left) << c.typed;
        EXPECT_EQ(units.GetUnitsType(), c.after) << c.typed;
        EXPECT_EQ(units.GetCaption(), CKUnits::GetCaption(c.after)) << c.typed;
    }
}

} // namespace
