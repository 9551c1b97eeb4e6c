#pragma once
// Recording markers: points in the sample stream that the recording instrument
// flagged. The own kiq format stores them as 26-byte records with the date as
// year and day of year; WARP headers list bare sample indexes. Both convert into
// the format-neutral CKFileMarker, which the data manager hands out in a
// CKFileMarkerList that the requester owns.
//
// Errors are heap CKErrors (code 0 with the texts below, code 1 for a failed
// allocation), each with the method's name on the call stack.

#include "signal/CKDateTime.h"

#include <cstdint>

// The own format's marker as read from its record (all fields decoded).
class CKKIQMarker {
public:
    // Size of one on-disk record.
    static constexpr int kRecordSize = 26;
    // Samples per block of the own format; a marker's sample index is
    // blockIndex * kBlockSamples + offsetInBlock.
    static constexpr int kBlockSamples = 4088;

    int16_t offsetInBlock = 0; // the record's value plus 8
    int32_t blockIndex = 0;
    int16_t year = 0;          // the record's value plus 2000
    int16_t dayOfYear = 0;     // 1 = 1 January
    int16_t hour = 0;
    int16_t minute = 0;
    int16_t second = 0;
    int16_t millisecond = 0;
    int16_t microsecond = 0;
    int16_t nanosecond = 0;

    // Decodes a 26-byte little-endian record (any alignment). Null changes
    // nothing.
    void Set(const void* record);

    // The calendar date of year and dayOfYear. Leap years are every fourth year;
    // a day past the end of the year gives 31 December.
    CKDate GetDate() const;
    // hour, minute and the seconds with their fraction.
    CKTime GetTime() const;
    CKDateTime GetDateTime() const;
};

class CKFileMarker {
public:
    int64_t sampleIndex = 0; // from the start of the recording
    CKTime time;             // all zero when the format gives none
    CKDate date;             // all zero when the format gives none

    // From an own-format marker; null changes nothing.
    void Set(const CKKIQMarker* m);
    CKTime GetTime() const { return time; }
    CKDate GetDate() const { return date; }
    // A new copy that the caller owns.
    CKFileMarker* MakeCopy() const;
};

class CKKIQMarkerList {
public:
    int count = 0;
    CKKIQMarker* items = nullptr; // owned, count items

    CKKIQMarkerList() = default;
    ~CKKIQMarkerList();
    CKKIQMarkerList(const CKKIQMarkerList&) = delete;
    CKKIQMarkerList& operator=(const CKKIQMarkerList&) = delete;

    // Appends a copy; "NULL pointer to item to add to list." for null.
    void AddItem(const CKKIQMarker* m);
    // The stored item, valid until the next AddItem; "Invalid item index.".
    CKKIQMarker* GetItem(int index) const;
};

class CKWARPMarkerList {
public:
    int count = 0;
    int64_t* items = nullptr; // owned, count sample indexes

    CKWARPMarkerList() = default;
    ~CKWARPMarkerList();
    CKWARPMarkerList(const CKWARPMarkerList&) = delete;
    CKWARPMarkerList& operator=(const CKWARPMarkerList&) = delete;

    void AddItem(const int64_t* sampleIndex);
    int64_t* GetItem(int index) const;
};

class CKFileMarkerList {
public:
    int count = 0;
    CKFileMarker* items = nullptr; // owned, count markers

    CKFileMarkerList() = default;
    ~CKFileMarkerList();
    CKFileMarkerList(const CKFileMarkerList&) = delete;
    CKFileMarkerList& operator=(const CKFileMarkerList&) = delete;

    void AddItem(const CKFileMarker* m);
    // A marker with this index and zero time and date (WARP markers have none).
    void AddItem(int64_t sampleIndex);
    // Converts with CKFileMarker::Set.
    void AddItem(const CKKIQMarker* m);
    // Appends every marker of the list in order; null adds nothing. Stops at
    // the first failing item, keeping those appended before it.
    void AddList(const CKWARPMarkerList* list);
    void AddList(const CKKIQMarkerList* list);
    CKFileMarker* GetItem(int index) const;
    // A new copy of the stored marker, owned by the caller.
    CKFileMarker* GetCopyOfItem(int index) const;
};
