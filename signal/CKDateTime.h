#pragma once
// Calendar date, time of day and their pair: the moment of a recording's first
// sample, carried on by every block, spectrum and marker. Times on a
// recording's axis are seconds relative to such a moment; code that shows an
// absolute time adds the seconds to a copy of it and normalises the copy.
//
// Text forms: a date is "05-Mar-2011" (day, month name, year, separated by '-'
// or '/'); a time is "09:04:07.25"; a date-time is a date, white space and a
// time. Numbers are read and written with '.' whatever the process locale.
// Parse errors are heap CKErrors thrown by pointer (code 0) with
// "CKDate::Set", "CKTime::Set" or "CKDateTime::Set" on the call stack; a failed
// parse changes nothing.
//
// Leap years are every fourth year, with no exception for century years.

#include <string>

class CKDate {
public:
    // All three 0 means that no date is set.
    int day = 0;   // 1..31 when valid
    int month = 0; // 1 (January)..12 when valid
    int year = 0;  // > 0 when valid

    CKDate() = default;
    CKDate(int d, int m, int y) : day(d), month(m), year(y) {}

    // Day, month name and year: "5-Mar-2011", "31/January/2011". The month is
    // the first of "Jan".."Dec" found anywhere in its field (case-sensitive).
    void Set(const char* text);

    // "%02d-%s-%04d" of day, month name and year ("Jan" for a month outside
    // 1..12). The one-argument form writes into a buffer of 32 characters,
    // which always holds the text.
    std::string Format() const;
    void Format(char* buffer) const;
    void Format(char* buffer, int bufferSize) const;

    bool IsValid() const;
    // Brings an overflowing or underflowing day or month into range, carrying
    // into the month and year; a year below 1 becomes 1. An all-zero date stays
    // unchanged. A year beyond the int range raises "Invalid year number in the
    // date." ("CKDate::Normalize").
    void Normalize();

    static int DaysInMonth(int month, int year);
    // "Jan".."Dec"; "Jan" outside 1..12.
    static const char* GetMonthName(int month);
};

class CKTime {
public:
    int hour = 0;         // 0..23
    int minute = 0;       // 0..59
    double seconds = 0.0; // 0 <= seconds < 60

    CKTime() = default;
    CKTime(int h, int m, double s) : hour(h), minute(m), seconds(s) {}

    // "hour:minute:seconds"; an empty or non-numeric seconds field reads as 0.
    void Set(const char* text);

    // "%.02d:%.02d:" and the seconds with the given decimals and two integer
    // digits ("10:20:09.500"). The seconds are rounded first, and a rounding up
    // to 60 carries into the minute and hour (23:59 wraps to 00:00), so the
    // text never shows 60 seconds or a negative zero. The buffer form writes at
    // most bufferSize - 1 characters and the end mark; a null buffer or a size
    // below 1 does nothing.
    std::string Format(int decimals) const;
    void Format(int decimals, int bufferSize, char* buffer) const;

    // Carries seconds into minutes and minutes into hours; returns the days
    // carried out of the hours (negative when borrowing). A value within 1e-9
    // below 60 counts as a full minute. Seconds that are not finite or beyond
    // 1e12 in size raise "Invalid second number in the time."
    // ("CKTime::Normalize") and change nothing.
    int Normalize();

    // Same hour and minute, and seconds within the tolerance.
    static bool IsEqual(const CKTime& a, const CKTime& b, double tolerance);
};

class CKDateTime {
public:
    CKDate date;
    CKTime time;

    CKDateTime() = default;

    // Stores the six fields without any check.
    void Set(int day, int month, int year, int hour, int minute, double seconds);
    // A null source raises "Null pointer to input date and time.".
    void Set(const CKDateTime* source);
    // A date word, white space and a time word; the rest is ignored. Date and
    // time are stored only when both parse.
    void Set(const char* text);

    CKDate GetDate() const { return date; }
    CKTime GetTime() const { return time; }

    // The date, one blank and the time with 6 decimals:
    // "05-Mar-2011 09:04:07.250000". A rounding up to the next day carries into
    // a set date.
    std::string Format() const;
    void Format(char* buffer, int bufferSize) const;

    // True when no date is set (the time is not looked at).
    bool IsZero() const;
    // Adds to the seconds without normalising.
    void AddSeconds(double s);
    // Normalises the time and carries its days into the date, then normalises
    // the date. A zero date stays zero: a time of day without a date wraps at
    // midnight. Errors as CKTime::Normalize and CKDate::Normalize, with
    // "CKDateTime::Normalize" appended; nothing changes on error.
    void Normalize();

    // Same date, hour and minute, and seconds within the tolerance.
    static bool IsEqual(const CKDateTime& a, const CKDateTime& b, double tolerance);
};
