/*
 * Decodes the markers of the own format, converts them to the format-neutral kind and keeps
 * markers and WARP sample indexes in lists. Record bytes go through CKKIQMarker::Set into plain
 * fields; CKFileMarker::Set then derives the sample index, time and date from these, and
 * CKFileMarkerList calls it when it takes a CKKIQMarker. The three lists share two templates, one
 * that appends a copy and one that checks an index. Errors are heap objects: a method that catches
 * one adds its own name and rethrows the same object.
 */
#include "signal/CKFileMarker.h"

#include "signal/CKSignalAlloc.h"

#include <cstring>

namespace {

const char kNullItem[] = "NULL pointer to item to add to list.";
const char kBadIndex[] = "Invalid item index.";

// The bytes are joined low byte first, so neither the host's byte order nor alignment matters.
// Going through uint16_t brings back the sign: F8 FF gives 65528, then -8.
int16_t ReadI16(const unsigned char* p)
{
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

int32_t ReadI32(const unsigned char* p)
{
    // Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24 as an
    // int would run into the sign bit.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) |
                                (static_cast<uint32_t>(p[3]) << 24));
}

// Lists grow by exactly one item per append (one entry per marker, so they
// stay short). A failed allocation leaves the list as it was.
template <typename T>
void AppendOne(T*& items, int& count, const T& item)
{
    T* grown = cksignal::NewArray<T>(static_cast<std::size_t>(count) + 1);
    for (int i = 0; i < count; ++i)
        grown[i] = items[i];
    grown[count] = item;
    // The old array goes last, since item may refer into it, as when a marker from GetItem is
    // added to the same list.
    delete[] items;
    items = grown;
    ++count;
}

template <typename T>
T* ItemAt(T* items, int count, int index)
{
    // An empty list rejects each index here, so its null items pointer is not used.
    if (index < 0 || index >= count)
        throw new CKError(kBadIndex);
    return &items[index];
}

} // namespace

// ------------------------------------------------------------------ CKKIQMarker

void CKKIQMarker::Set(const void* record)
{
    if (!record)
        return;
    // No length is passed, so the caller must supply 26 readable bytes; the last field takes bytes
    // 24 and 25.
    const unsigned char* r = static_cast<const unsigned char*>(record);
    // Bytes 2 to 5 hold two words that nothing interprets.
    offsetInBlock = static_cast<int16_t>(ReadI16(r) + 8);
    blockIndex = ReadI32(r + 6);
    year = static_cast<int16_t>(ReadI16(r + 10) + 2000);
    dayOfYear = ReadI16(r + 12);
    hour = ReadI16(r + 14);
    minute = ReadI16(r + 16);
    second = ReadI16(r + 18);
    millisecond = ReadI16(r + 20);
    microsecond = ReadI16(r + 22);
    nanosecond = ReadI16(r + 24);
}

// January and February are settled first because the leap day falls within them. From 1 March the
// month lengths are the same in all years, so one table serves both kinds: day 60 is 29 February
// in 2024 but 1 March in 2023.
CKDate CKKIQMarker::GetDate() const
{
    const int d = dayOfYear;
    const int y = year;
    const bool leap = y % 4 == 0;
    if (d < 32)
        return CKDate(d, 1, y);
    if (leap ? d <= 60 : d < 60)
        return CKDate(d - 31, 2, y);
    // c = 1 is 1 March; each entry is the last c of its month.
    const int c = leap ? d - 60 : d - 59;
    static const int lastDay[] = {31, 61, 92, 122, 153, 184, 214, 245, 275};
    int month = 3;
    int before = 0;
    for (int last : lastDay) {
        // Day 100 of 2023 has c = 41, which is past 31, so before becomes 31 and month 4; 41 <= 61
        // then gives 10 April.
        if (c <= last)
            return CKDate(c - before, month, y);
        before = last;
        ++month;
    }
    // Past the table it is December: c = 276 is the 1st. Day 366 of a common year has c = 307,
    // which gives 32 and is cut to 31.
    const int day = c - 275;
    return CKDate(day > 31 ? 31 : day, 12, y);
}

CKTime CKKIQMarker::GetTime() const
{
    // The order of the sum is kept: it fixes the last bit of the seconds.
    const double s = millisecond * 0.001 + second + microsecond * 1e-6 + nanosecond * 1e-9;
    return CKTime(hour, minute, s);
}

CKDateTime CKKIQMarker::GetDateTime() const
{
    CKDateTime dt;
    dt.date = GetDate();
    dt.time = GetTime();
    return dt;
}

// ------------------------------------------------------------------ CKFileMarker

void CKFileMarker::Set(const CKKIQMarker* m)
{
    if (!m)
        return;
    // Block 2 with offset 10 is sample 8186. The widening comes before the product, which would
    // overflow 32 bits from block 525315 on.
    sampleIndex = static_cast<int64_t>(m->blockIndex) * CKKIQMarker::kBlockSamples +
                  static_cast<int64_t>(m->offsetInBlock);
    time = m->GetTime();
    date = m->GetDate();
}

CKFileMarker* CKFileMarker::MakeCopy() const
{
    try {
        return cksignal::NewObject<CKFileMarker>(*this);
    } catch (CKError* e) {
        e->AddFunctionName("CKFileMarker::MakeCopy");
        throw;
    }
}

// ------------------------------------------------------------------ CKKIQMarkerList

CKKIQMarkerList::~CKKIQMarkerList()
{
    delete[] items;
}

void CKKIQMarkerList::AddItem(const CKKIQMarker* m)
{
    try {
        // Thrown inside the try, so that this error gets the method's name just as a failed
        // allocation does.
        if (!m)
            throw new CKError(kNullItem);
        AppendOne(items, count, *m);
    } catch (CKError* e) {
        e->AddFunctionName("CKKIQMarkerList::AddItem");
        throw;
    }
}

CKKIQMarker* CKKIQMarkerList::GetItem(int index) const
{
    try {
        return ItemAt(items, count, index);
    } catch (CKError* e) {
        e->AddFunctionName("CKKIQMarkerList::GetItem");
        throw;
    }
}

// ------------------------------------------------------------------ CKWARPMarkerList

CKWARPMarkerList::~CKWARPMarkerList()
{
    delete[] items;
}

void CKWARPMarkerList::AddItem(const int64_t* sampleIndex)
{
    try {
        if (!sampleIndex)
            throw new CKError(kNullItem);
        AppendOne(items, count, *sampleIndex);
    } catch (CKError* e) {
        e->AddFunctionName("CKWARPMarkerList::AddItem");
        throw;
    }
}

int64_t* CKWARPMarkerList::GetItem(int index) const
{
    try {
        return ItemAt(items, count, index);
    } catch (CKError* e) {
        e->AddFunctionName("CKWARPMarkerList::GetItem");
        throw;
    }
}

// ------------------------------------------------------------------ CKFileMarkerList

CKFileMarkerList::~CKFileMarkerList()
{
    delete[] items;
}

void CKFileMarkerList::AddItem(const CKFileMarker* m)
{
    try {
        if (!m)
            throw new CKError(kNullItem);
        AppendOne(items, count, *m);
    } catch (CKError* e) {
        e->AddFunctionName("CKFileMarkerList::AddItem");
        throw;
    }
}

void CKFileMarkerList::AddItem(int64_t sampleIndex)
{
    CKFileMarker m;
    m.sampleIndex = sampleIndex;
    AddItem(&m);
}

void CKFileMarkerList::AddItem(const CKKIQMarker* m)
{
    try {
        // The test must come before the conversion: CKFileMarker::Set ignores null, and a marker
        // of zeros would be added instead.
        if (!m)
            throw new CKError(kNullItem);
    } catch (CKError* e) {
        e->AddFunctionName("CKFileMarkerList::AddItem");
        throw;
    }
    CKFileMarker converted;
    converted.Set(m);
    // This call stands outside the try because the overload it reaches already adds the same
    // method name.
    AddItem(&converted);
}

void CKFileMarkerList::AddList(const CKWARPMarkerList* list)
{
    if (!list)
        return;
    try {
        // The element is an int64_t, which selects the overload that leaves time and date zero.
        for (int i = 0; i < list->count; ++i)
            AddItem(list->items[i]);
    } catch (CKError* e) {
        e->AddFunctionName("CKFileMarkerList::AddList");
        throw;
    }
}

void CKFileMarkerList::AddList(const CKKIQMarkerList* list)
{
    if (!list)
        return;
    try {
        // The address of a CKKIQMarker selects the converting overload.
        for (int i = 0; i < list->count; ++i)
            AddItem(&list->items[i]);
    } catch (CKError* e) {
        e->AddFunctionName("CKFileMarkerList::AddList");
        throw;
    }
}

CKFileMarker* CKFileMarkerList::GetItem(int index) const
{
    try {
        return ItemAt(items, count, index);
    } catch (CKError* e) {
        e->AddFunctionName("CKFileMarkerList::GetItem");
        throw;
    }
}

CKFileMarker* CKFileMarkerList::GetCopyOfItem(int index) const
{
    try {
        return GetItem(index)->MakeCopy();
    } catch (CKError* e) {
        e->AddFunctionName("CKFileMarkerList::GetCopyOfItem");
        throw;
    }
}
