/*
 * Checks the path from a raw little-endian record to a marker in a list. WriteRecord builds the
 * bytes, Decode has CKKIQMarker read them, and CKFileMarker::Set turns the result into an absolute
 * sample index with date and time. The three list types are then tested for order, conversion,
 * ownership of copies and errors. Null input is treated in two ways: a null record, marker or list
 * is ignored, while a null item given to AddItem raises an error.
 */
#include "signal/CKFileMarker.h"

#include "SignalTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

using sigtest::FailAllocation;
using sigtest::Raises;
using sigtest::Trail;

// The fields stand in record order, but the struct can't be copied to the buffer as it is: the
// compiler aligns block to 4 bytes, while the record has it at byte 6.
struct RecordFields {
    int16_t offset, unused1, unused2;
    int32_t block;
    int16_t year, day, hour, minute, second, ms, us, ns;
};

// Lays a record out byte by byte, little-endian, at any position of a buffer.
void WriteRecord(unsigned char* p, const RecordFields& f)
{
    auto put16 = [&](int at, int16_t v) {
        p[at] = static_cast<unsigned char>(v & 0xFF);
        p[at + 1] = static_cast<unsigned char>((static_cast<uint16_t>(v) >> 8) & 0xFF);
    };
    // The records are packed: three 16-bit fields, the 32-bit block at bytes 6 to 9, then eight
    // 16-bit fields, ending at byte 26. An offset of -10 is stored as F6 FF.
    put16(0, f.offset);
    put16(2, f.unused1);
    put16(4, f.unused2);
    const uint32_t b = static_cast<uint32_t>(f.block);
    for (int i = 0; i < 4; ++i)
        p[6 + i] = static_cast<unsigned char>(b >> (8 * i));
    put16(10, f.year);
    put16(12, f.day);
    put16(14, f.hour);
    put16(16, f.minute);
    put16(18, f.second);
    put16(20, f.ms);
    put16(22, f.us);
    put16(24, f.ns);
}

CKKIQMarker Decode(const RecordFields& f, int misalign = 1)
{
    // The 0xA5 filling makes a read outside the record show up as a wrong value, which zeros could
    // hide. The 8 spare bytes leave room for the shift by misalign.
    std::vector<unsigned char> buffer(CKKIQMarker::kRecordSize + 8, 0xA5);
    WriteRecord(buffer.data() + misalign, f);
    CKKIQMarker m;
    m.Set(buffer.data() + misalign);
    return m;
}

TEST(CKKIQMarkerTest, DecodesTheRecord)
{
    struct Case {
        RecordFields f;
        int64_t sampleIndex;
        int day, month, year, hour, minute;
        double seconds;
    };
    // The sample index is block * 4088 + offset + 8, so the first case gives 2 * 4088 + 108 =
    // 8284. Day 64 of 2011 is 5 March, as January and February take 59 days. The nonzero unused
    // fields of that case must not influence the result.
    const Case cases[] = {
        // A typical record: block 2, offset 100, 5 March 2011.
        {{100, 0x1234, -1, 2, 11, 64, 13, 45, 30, 250, 500, 0}, 8284, 5, 3, 2011, 13, 45, 30.2505},
        // A negative offset is sign-extended: 8 past the block start minus 10.
        {{-10, 0, 0, 3, 12, 1, 0, 0, 0, 0, 0, 999}, 3 * 4088 - 2, 1, 1, 2012, 0, 0, 999e-9},
        // Large block indexes need 64-bit arithmetic.
        {{0, 0, 0, 2000000000, 0, 366, 23, 59, 59, 999, 999, 999},
         int64_t(2000000000) * 4088 + 8, 31, 12, 2000, 23, 59, 59.999999999},
    };
    for (const Case& c : cases) {
        // Records may start at any address, so decoding can't rely on the alignment of 16-bit or
        // 32-bit fields.
        for (int misalign : {0, 1, 3}) {
            const CKKIQMarker m = Decode(c.f, misalign);
            EXPECT_EQ(m.offsetInBlock, c.f.offset + 8);
            EXPECT_EQ(m.blockIndex, c.f.block);
            EXPECT_EQ(m.year, c.f.year + 2000);
            EXPECT_EQ(m.dayOfYear, c.f.day);
            EXPECT_EQ(m.nanosecond, c.f.ns);

            CKFileMarker fm;
            fm.Set(&m);
            EXPECT_EQ(fm.sampleIndex, c.sampleIndex);
            EXPECT_EQ(fm.date.day, c.day);
            EXPECT_EQ(fm.date.month, c.month);
            EXPECT_EQ(fm.date.year, c.year);
            EXPECT_EQ(fm.time.hour, c.hour);
            EXPECT_EQ(fm.time.minute, c.minute);
            // The fractions have no exact binary form, hence a tolerance against the literal. The
            // two decoded times further down come from the same fields and must agree exactly.
            EXPECT_NEAR(fm.time.seconds, c.seconds, 1e-12);

            const CKDateTime dt = m.GetDateTime();
            EXPECT_EQ(dt.date.day, c.day);
            EXPECT_EQ(dt.time.seconds, fm.time.seconds);
        }
    }
}

TEST(CKKIQMarkerTest, NullRecordAndNullMarkerChangeNothing)
{
    CKKIQMarker m = Decode({1, 0, 0, 7, 11, 2, 3, 4, 5, 6, 7, 8});
    m.Set(nullptr);
    EXPECT_EQ(m.blockIndex, 7);
    EXPECT_EQ(m.hour, 3);

    CKFileMarker fm;
    fm.sampleIndex = 42;
    fm.Set(nullptr);
    EXPECT_EQ(fm.sampleIndex, 42);
    EXPECT_EQ(fm.date.year, 0);
}

TEST(CKKIQMarkerTest, SecondsAreSummedInTheirOrder)
{
    CKKIQMarker m;
    m.second = 59;
    m.millisecond = 123;
    m.microsecond = 456;
    m.nanosecond = 789;
    // The comparison is exact on purpose. Floating-point sums depend on their order, so adding the
    // parts in another order, say seconds first, could change the last bit.
    EXPECT_EQ(m.GetTime().seconds, 123 * 0.001 + 59 + 456 * 1e-6 + 789 * 1e-9);
}

// Day of year of the first and last day of every month, against the calendar of
// the standard library (which agrees with the every-fourth-year rule for these
// years, 2000 included).
TEST(CKKIQMarkerTest, DayOfYearAtEveryMonthBoundary)
{
    using namespace std::chrono;
    for (int y : {2011, 2012, 2000, 2013}) {
        const sys_days newYear{year{y} / January / 1};
        for (unsigned mo = 1; mo <= 12; ++mo) {
            const year_month ym{year{y}, month{mo}};
            // The std::chrono:: prefix is needed: the variable's own name is already in scope in
            // its initializer and hides the library's last.
            const unsigned last = static_cast<unsigned>((ym / std::chrono::last).day());
            for (unsigned d : {1u, last}) {
                // Day 1 is 1 January, hence the + 1: 29 February 2012 lies 59 days after New Year
                // and is day 60.
                const int doy = (sys_days{ym / day{d}} - newYear).count() + 1;
                CKKIQMarker m;
                m.year = static_cast<int16_t>(y);
                m.dayOfYear = static_cast<int16_t>(doy);
                const CKDate date = m.GetDate();
                EXPECT_EQ(date.day, static_cast<int>(d)) << y << " day " << doy;
                EXPECT_EQ(date.month, static_cast<int>(mo)) << y << " day " << doy;
                EXPECT_EQ(date.year, y);
            }
        }
    }
}

TEST(CKKIQMarkerTest, DayOfYearEdges)
{
    struct Case {
        int year, doy, day, month;
    };
    // Days beyond the end of the year stop at 31 December and do not run into the next year: 366
    // in a common year, 367 in a leap year and 999 all end there.
    const Case cases[] = {
        {2012, 60, 29, 2}, {2011, 60, 1, 3}, {2011, 366, 31, 12},
        {2012, 365, 30, 12}, {2012, 366, 31, 12}, {2012, 367, 31, 12}, {2011, 999, 31, 12},
    };
    for (const Case& c : cases) {
        CKKIQMarker m;
        m.year = static_cast<int16_t>(c.year);
        m.dayOfYear = static_cast<int16_t>(c.doy);
        const CKDate d = m.GetDate();
        EXPECT_EQ(d.day, c.day) << c.year << " day " << c.doy;
        EXPECT_EQ(d.month, c.month) << c.year << " day " << c.doy;
    }
}

// ------------------------------------------------------------------ lists

TEST(CKMarkerListTest, AppendsInOrderAndReadsBack)
{
    CKFileMarkerList list;
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.items, nullptr);

    CKFileMarker a;
    a.sampleIndex = 5;
    a.date = CKDate(1, 2, 2003);
    list.AddItem(&a);
    // A marker added by sample index alone has zero date and time fields, which is how such
    // entries can be told from dated ones.
    list.AddItem(int64_t(77));
    CKKIQMarker k = Decode({100, 0, 0, 2, 11, 64, 13, 45, 30, 250, 500, 0});
    list.AddItem(&k);

    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list.GetItem(0)->sampleIndex, 5);
    EXPECT_EQ(list.GetItem(0)->GetDate().year, 2003);
    EXPECT_EQ(list.GetItem(1)->sampleIndex, 77);
    EXPECT_EQ(list.GetItem(1)->GetTime().hour, 0);
    EXPECT_EQ(list.GetItem(1)->GetDate().year, 0);
    EXPECT_EQ(list.GetItem(2)->sampleIndex, 8284);
    EXPECT_EQ(list.GetItem(2), &list.items[2]);

    // The caller owns the copy and must delete it, while GetItem returns a pointer into the list's
    // own array.
    std::unique_ptr<CKFileMarker> copy(list.GetCopyOfItem(2));
    EXPECT_NE(copy.get(), list.GetItem(2));
    EXPECT_EQ(copy->sampleIndex, 8284);
    EXPECT_EQ(copy->date.month, 3);
    copy->sampleIndex = 1;
    EXPECT_EQ(list.GetItem(2)->sampleIndex, 8284);
}

TEST(CKMarkerListTest, AddListConvertsEveryMarkerInOrder)
{
    CKWARPMarkerList warp;
    // The address passed is that of a loop variable that is gone after each pass, so the list has
    // to store the value and not the pointer.
    for (int64_t v : {int64_t(10), int64_t(20)})
        warp.AddItem(&v);
    ASSERT_EQ(warp.count, 2);
    EXPECT_EQ(*warp.GetItem(1), 20);

    CKKIQMarkerList kiq;
    // Days 60 and 61 of leap year 2012 are 29 February and 1 March. The sample indexes become 1 *
    // 4088 + 8 and 4 + 8 = 12.
    CKKIQMarker k1 = Decode({0, 0, 0, 1, 12, 60, 1, 2, 3, 0, 0, 0});
    CKKIQMarker k2 = Decode({4, 0, 0, 0, 12, 61, 4, 5, 6, 0, 0, 0});
    kiq.AddItem(&k1);
    kiq.AddItem(&k2);
    EXPECT_EQ(kiq.GetItem(1)->offsetInBlock, 12);

    CKFileMarkerList list;
    list.AddList(&warp);
    list.AddList(&kiq);
    // A null list is skipped without an error. The casts choose the overload, as a bare nullptr
    // would fit both pointer types.
    list.AddList(static_cast<const CKWARPMarkerList*>(nullptr));
    list.AddList(static_cast<const CKKIQMarkerList*>(nullptr));
    ASSERT_EQ(list.count, 4);
    EXPECT_EQ(list.items[0].sampleIndex, 10);
    EXPECT_EQ(list.items[1].sampleIndex, 20);
    EXPECT_EQ(list.items[1].time.seconds, 0.0);
    EXPECT_EQ(list.items[1].date.day, 0);
    EXPECT_EQ(list.items[2].sampleIndex, 4088 + 8);
    EXPECT_EQ(list.items[2].date.day, 29);
    EXPECT_EQ(list.items[3].sampleIndex, 12);
    EXPECT_EQ(list.items[3].date.month, 3);
    EXPECT_EQ(list.items[3].time.minute, 5);
}

TEST(CKMarkerListTest, ErrorTextsAndTrails)
{
    CKFileMarkerList files;
    CKKIQMarkerList kiq;
    CKWARPMarkerList warp;
    const char* nullItem = "NULL pointer to item to add to list.";
    const char* badIndex = "Invalid item index.";
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* text;
        std::string trail;
    };
    // All index cases run while the lists are still empty, so even index 0 is invalid. A bad index
    // given to GetCopyOfItem is detected in GetItem, which therefore comes first in the trail.
    const Case cases[] = {
        {"file marker", [&] { files.AddItem(static_cast<const CKFileMarker*>(nullptr)); },
         nullItem, Trail({"CKFileMarkerList::AddItem"})},
        {"kiq marker into files", [&] { files.AddItem(static_cast<const CKKIQMarker*>(nullptr)); },
         nullItem, Trail({"CKFileMarkerList::AddItem"})},
        {"kiq", [&] { kiq.AddItem(nullptr); }, nullItem, Trail({"CKKIQMarkerList::AddItem"})},
        {"warp", [&] { warp.AddItem(nullptr); }, nullItem, Trail({"CKWARPMarkerList::AddItem"})},
        {"files 0 of empty", [&] { files.GetItem(0); }, badIndex, Trail({"CKFileMarkerList::GetItem"})},
        {"files -1", [&] { files.GetItem(-1); }, badIndex, Trail({"CKFileMarkerList::GetItem"})},
        {"copy of empty", [&] { files.GetCopyOfItem(0); }, badIndex,
         Trail({"CKFileMarkerList::GetItem", "CKFileMarkerList::GetCopyOfItem"})},
        {"kiq 0 of empty", [&] { kiq.GetItem(0); }, badIndex, Trail({"CKKIQMarkerList::GetItem"})},
        {"warp 0 of empty", [&] { warp.GetItem(0); }, badIndex, Trail({"CKWARPMarkerList::GetItem"})},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Raises(c.call, 0, c.text, c.trail)) << c.name;

    files.AddItem(int64_t(1));
    // An index equal to the count is already out of range; with one item only 0 is valid.
    EXPECT_TRUE(Raises([&] { files.GetItem(1); }, 0, badIndex, Trail({"CKFileMarkerList::GetItem"})));
    const CKFileMarker* item = files.GetItem(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->sampleIndex, 1);
    EXPECT_EQ(files.count, 1);
}

TEST(CKMarkerListTest, AllocationFailures)
{
    CKFileMarkerList list;
    list.AddItem(int64_t(3));
    {
        FailAllocation fail(1);
        EXPECT_TRUE(Raises([&] { list.AddItem(int64_t(4)); }, 1, "Error allocating memory.",
                           Trail({"CKFileMarkerList::AddItem"})));
    }
    // A failed append must leave the list as it was, so the larger storage has to be obtained
    // before the old one is given up.
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.items[0].sampleIndex, 3);

    // AddList keeps what it appended before the failing item.
    CKWARPMarkerList warp;
    for (int64_t v : {int64_t(10), int64_t(20), int64_t(30)})
        warp.AddItem(&v);
    {
        // Each append makes one allocation here, so the value 10 gets in and 20 fails; 30 is not
        // tried. The warp list is filled beforehand because its own appends would be counted too.
        FailAllocation fail(2);
        EXPECT_TRUE(Raises([&] { list.AddList(&warp); }, 1, "Error allocating memory.",
                           Trail({"CKFileMarkerList::AddItem", "CKFileMarkerList::AddList"})));
    }
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.items[1].sampleIndex, 10);

    {
        FailAllocation fail(1);
        // The delete is there for the case that no error is raised, so the copy would not leak.
        EXPECT_TRUE(Raises([&] { delete list.GetCopyOfItem(1); }, 1, "Error allocating memory.",
                           Trail({"CKFileMarker::MakeCopy", "CKFileMarkerList::GetCopyOfItem"})));
    }
}

} // namespace
