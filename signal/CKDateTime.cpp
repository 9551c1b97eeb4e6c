/*
 * Parses, formats, compares and normalizes dates and times of day. The parsers read into local
 * values and assign the fields at the end, so a refused text leaves the object as it was.
 * Normalizing runs from the small unit to the large: seconds carry into minutes, hours and a count
 * of days, which CKDateTime adds to the day before the date is walked into range. A date of all
 * zeros means that no date is set, and then the time wraps at midnight alone. Formatting works on
 * copies and can carry a rounded-up second into the date shown.
 */
#include "signal/CKDateTime.h"

#include "framework/CKError.h"
#include "framework/CKNumberText.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Seconds beyond this are no time of day that any recording can carry; they
// are refused rather than carried through billions of minutes.
constexpr double kMaxNormalizeSeconds = 1e12;

// Days in any 48 consecutive months: every fourth February has 29 days.
constexpr std::int64_t kDaysPerFourYears = 4 * 365 + 1;

[[noreturn]] void Raise(const char* message, const char* method)
{
    throw new CKError(message, method);
}

bool IsBlank(char c)
{
    return CKNumberText::IsBlank(c);
}

const char* SkipBlanks(const char* p)
{
    while (*p && IsBlank(*p))
        ++p;
    return p;
}

// The leading integer of a field, as a "%d" scan reads it.
bool ScanField(const std::string& field, int& value)
{
    const char* p = field.c_str();
    return CKNumberText::ScanInt(p, value);
}

// Division that rounds down, where C++ rounds towards zero. For -1 / 60 the quotient is 0 with a
// remainder and unlike signs, so the result is -1, which the borrowing below relies on.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Every fourth year is a leap year here, the same rule that kDaysPerFourYears rests on; the two
// must agree or the cycle skipping would shift dates.
std::int64_t DaysIn(std::int64_t month, std::int64_t year)
{
    switch (month) {
    case 2: return (year % 4 == 0) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    default: return 31;
    }
}

bool IsValidDate(std::int64_t d, std::int64_t m, std::int64_t y)
{
    // The month is tested before DaysIn is asked, as DaysIn answers 31 for a month that does not
    // exist.
    return y > 0 && m >= 1 && m <= 12 && d >= 1 && d <= DaysIn(m, y);
}

// Walks the date month by month into range: a day below 1 borrows the length
// of the preceding month, a day beyond the month gives its length to the next,
// and a year below 1 becomes 1. Far-out days skip whole four-year cycles (1461
// days) where the walk would pass them unchanged, so it ends promptly.
void NormalizeFields(std::int64_t& d, std::int64_t& m, std::int64_t& y)
{
    while (!IsValidDate(d, m, y)) {
        // Folds the month into 1 to 12 first, since the steps below look up month lengths. Month
        // 14 becomes month 2 of the next year, and month 0 becomes month 12 of the year before.
        if (m < 1 || m > 12) {
            std::int64_t q = FloorDiv(m - 1, 12);
            y += q;
            m -= 12 * q;
        }
        if (y >= 1 && d > kDaysPerFourYears) {
            // Day 3000 gives k = 2, so day 78 eight years later. The -1 keeps the day at 1 or
            // more: 2922 gives k = 1 and leaves 1461, where a plain division would leave 0.
            std::int64_t k = (d - 1) / kDaysPerFourYears;
            d -= k * kDaysPerFourYears;
            y += 4 * k;
        } else if (d <= -kDaysPerFourYears && y >= 5) {
            std::int64_t k = -d / kDaysPerFourYears;
            // Limits the jump so that the year stays at 1 or above: from year 6 at most one cycle
            // is taken, ending in year 2.
            std::int64_t maxK = (y - 1) / 4;
            if (k > maxK)
                k = maxK;
            d += k * kDaysPerFourYears;
            y -= 4 * k;
        } else if (d <= -365 && y == 1) {
            // Below year 1 the walk keeps returning to year 1, whose February
            // has 28 days: twelve months back always add 365 days.
            d += (-d / 365) * 365;
        }
        // One month per pass. Day 0 of March 2023 borrows 28 and becomes 28 February. In January
        // the month drops to 0, and the next pass folds it into December of the year before.
        if (d < 1) {
            std::int64_t preceding = (m == 1) ? 31 : DaysIn(m - 1, y);
            d += preceding;
            m -= 1;
        } else if (d > DaysIn(m, y)) {
            // The length must be taken off before the month moves on: 31 April less 30 is 1 May.
            d -= DaysIn(m, y);
            m += 1;
        }
        // Done at the end of the pass, so the day before 1 January of year 1 comes out as 31
        // December of year 1.
        if (y < 1)
            y = 1;
    }
}

// The time text with seconds rounded to the decimals; dayCarry is 1 when the
// rounding carried past 23:59.
std::string FormatTimeText(CKTime t, int decimals, int& dayCarry)
{
    dayCarry = 0;
    std::string secondsText = CKNumberText::FormatFixed(t.seconds, decimals);
    if (std::isfinite(t.seconds)) {
        // With six decimals 59.9999999 prints as 60.000000, which is turned into 00.000000 and a
        // minute more. Seconds that are already 60 or above are not rounding effects and are shown
        // as they are.
        if (t.seconds >= 0.0 && t.seconds < 60.0 && secondsText.compare(0, 2, "60") == 0) {
            // Rounded up to a full minute.
            secondsText = CKNumberText::FormatFixed(0.0, decimals);
            if (++t.minute == 60) {
                t.minute = 0;
                if (++t.hour == 24) {
                    t.hour = 0;
                    dayCarry = 1;
                }
            }
        } else if (!secondsText.empty() && secondsText[0] == '-' &&
                   secondsText.find_first_of("123456789") == std::string::npos) {
            // A tiny negative remainder rounds to zero; show it without a sign.
            secondsText.erase(0, 1);
        }
    }
    // Two integer digits for the seconds.
    std::size_t point = secondsText.find('.');
    // Without decimals there is no point and the whole text counts as integer digits. A single
    // digit gets a leading zero, so 5.25 becomes 05.25.
    std::size_t integerDigits = point == std::string::npos ? secondsText.size() : point;
    if (integerDigits == 1 && secondsText[0] >= '0' && secondsText[0] <= '9')
        secondsText.insert(0, 1, '0');

    char head[40];
    std::snprintf(head, sizeof head, "%.02d:%.02d:", t.hour, t.minute);
    return head + secondsText;
}

// Cuts text that does not fit and still ends it with a null: a buffer of 5 receives the first 4
// characters. A null buffer or a size below 1 is left alone.
void CopyBounded(const std::string& text, char* buffer, int bufferSize)
{
    if (!buffer || bufferSize < 1)
        return;
    std::size_t room = static_cast<std::size_t>(bufferSize) - 1;
    std::size_t n = text.size() < room ? text.size() : room;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

} // namespace

// ---------------------------------------------------------------- CKDate

int CKDate::DaysInMonth(int m, int y)
{
    return static_cast<int>(DaysIn(m, y));
}

const char* CKDate::GetMonthName(int m)
{
    // A month outside 1 to 12 yields the first name, so formatting an unset date never indexes
    // outside the table.
    return (m >= 1 && m <= 12) ? kMonthNames[m - 1] : kMonthNames[0];
}

void CKDate::Set(const char* text)
{
    const char* method = "CKDate::Set";
    if (!text)
        Raise("Null pointer to date string.", method);
    if (!*text)
        Raise("Zero length date string.", method);
    const char* p = SkipBlanks(text);
    if (!*p)
        Raise("Invalid date string.", method);

    // Day, up to the first '-' or '/'.
    const char* sep1 = std::strpbrk(p, "-/");
    if (!sep1 || sep1 - p > 31)
        Raise("Invalid date format.", method);
    int newDay = 0;
    // The day is checked against 31 only, whatever the month; IsValid and Normalize take the
    // month's length into account.
    if (!ScanField(std::string(p, sep1), newDay) || newDay < 1 || newDay > 31)
        Raise("Invalid day number in the date.", method);
    if (!sep1[1])
        Raise("Invalid date format.", method);

    // Month name, up to the next '-' or '/'.
    const char* monthStart = sep1 + 1;
    const char* sep2 = std::strpbrk(monthStart, "-/");
    if (!sep2 || sep2 - monthStart > 31)
        Raise("Invalid date format.", method);
    std::string monthField(monthStart, sep2);
    int newMonth = 0;
    // The name may stand anywhere in the field and case matters, so both Mar and March give 3,
    // while mar is refused.
    for (int i = 0; i < 12 && newMonth == 0; ++i) {
        if (monthField.find(kMonthNames[i]) != std::string::npos)
            newMonth = i + 1;
    }
    if (newMonth == 0)
        Raise("Invalid month in the date.", method);
    if (!sep2[1])
        Raise("Invalid date format.", method);

    // Year, up to white space or the end.
    const char* yearStart = sep2 + 1;
    const char* yearEnd = yearStart;
    while (*yearEnd && !IsBlank(*yearEnd))
        ++yearEnd;
    if (yearEnd - yearStart > 31)
        Raise("Invalid date format.", method);
    int newYear = 0;
    if (!ScanField(std::string(yearStart, yearEnd), newYear) || newYear <= 0)
        Raise("Invalid year number in the date.", method);

    day = newDay;
    month = newMonth;
    year = newYear;
}

std::string CKDate::Format() const
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d-%s-%04d", day, GetMonthName(month), year);
    return buf;
}

void CKDate::Format(char* buffer) const
{
    // The caller must provide at least 32 characters. The longest text, with two 11-character
    // numbers, a 3-letter name and two dashes, takes 27 and the terminator.
    Format(buffer, 32);
}

void CKDate::Format(char* buffer, int bufferSize) const
{
    CopyBounded(Format(), buffer, bufferSize);
}

bool CKDate::IsValid() const
{
    return IsValidDate(day, month, year);
}

void CKDate::Normalize()
{
    // Without this exit the walk would turn the unset date into a real one, 30 November of year 1.
    if (day == 0 && month == 0 && year == 0)
        return;
    // The walk runs in 64 bits, so fields near the ends of int do not overflow; the year is
    // checked before it is narrowed again.
    std::int64_t d = day, m = month, y = year;
    NormalizeFields(d, m, y);
    if (y > INT_MAX)
        Raise("Invalid year number in the date.", "CKDate::Normalize");
    day = static_cast<int>(d);
    month = static_cast<int>(m);
    year = static_cast<int>(y);
}

// ---------------------------------------------------------------- CKTime

void CKTime::Set(const char* text)
{
    const char* method = "CKTime::Set";
    if (!text)
        Raise("Null pointer to time string.", method);
    if (!*text)
        Raise("Zero length time string.", method);
    const char* p = SkipBlanks(text);
    if (!*p)
        Raise("Invalid time string.", method);

    const char* colon1 = std::strchr(p, ':');
    if (!colon1 || colon1 - p >= 32)
        Raise("Invalid time format.", method);
    int newHour = 0;
    if (!ScanField(std::string(p, colon1), newHour) || newHour < 0 || newHour > 23)
        Raise("Invalid hour number in the time.", method);
    if (!colon1[1])
        Raise("Invalid time format.", method);

    const char* minuteStart = colon1 + 1;
    const char* colon2 = std::strchr(minuteStart, ':');
    if (!colon2 || colon2 - minuteStart >= 32)
        Raise("Invalid time format.", method);
    int newMinute = 0;
    if (!ScanField(std::string(minuteStart, colon2), newMinute) || newMinute < 0 ||
        newMinute > 59)
        Raise("Invalid minute number in the time.", method);

    const char* secondsStart = colon2 + 1;
    const char* secondsEnd = secondsStart;
    // Stops after 32 characters, so a longer seconds field is cut rather than refused as the hour
    // and minute fields are.
    while (*secondsEnd && !IsBlank(*secondsEnd) && secondsEnd - secondsStart < 32)
        ++secondsEnd;
    std::string secondsField(secondsStart, secondsEnd);
    double newSeconds = 0.0;
    const char* s = secondsField.c_str();
    CKNumberText::ScanDouble(s, newSeconds);
    // The negated test also refuses not-a-number, which fails every comparison.
    if (!(newSeconds >= 0.0 && newSeconds < 60.0))
        Raise("Invalid second number in the time.", method);

    hour = newHour;
    minute = newMinute;
    seconds = newSeconds + 0.0; // no negative zero
}

std::string CKTime::Format(int decimals) const
{
    int dayCarry = 0;
    return FormatTimeText(*this, decimals, dayCarry);
}

void CKTime::Format(int decimals, int bufferSize, char* buffer) const
{
    if (!buffer)
        return;
    CopyBounded(Format(decimals), buffer, bufferSize);
}

int CKTime::Normalize()
{
    double s = seconds;
    // Must precede the conversions to integer below, which are undefined for values that are not
    // finite or are too large.
    if (!std::isfinite(s) || std::fabs(s) > kMaxNormalizeSeconds)
        Raise("Invalid second number in the time.", "CKTime::Normalize");

    // Whole minutes borrowed for negative seconds, then carried out of the
    // seconds. Each step of 60 is exact for these magnitudes, so taking many
    // at once gives what stepping one minute at a time would.
    std::int64_t minutes = minute;
    if (s < 0.0) {
        // Finds the fewest minutes that bring s to 0 or above: -125 needs 3 and leaves 55. The two
        // loops correct k by single steps if the division was rounded across a whole number.
        std::int64_t k = static_cast<std::int64_t>(std::ceil(-s / 60.0));
        while (s + 60.0 * static_cast<double>(k) < 0.0)
            ++k;
        while (k > 0 && s + 60.0 * static_cast<double>(k - 1) >= 0.0)
            --k;
        s += 60.0 * static_cast<double>(k);
        minutes -= k;
    }
    // Runs after the borrow, which can itself end on 60: -1e-30 plus 60 rounds to 60.0 and is
    // carried straight back. The 1e-9 lets 59.9999999995 count as a full minute, leaving about
    // -5e-10, which FormatTimeText prints without its sign.
    if (s + 1e-9 >= 60.0) {
        std::int64_t j = static_cast<std::int64_t>(std::floor((s + 1e-9) / 60.0));
        if (j < 1)
            j = 1;
        // As with k, these loops settle j so that the remainder plus 1e-9 lies below 60.
        while ((s - 60.0 * static_cast<double>(j)) + 1e-9 >= 60.0)
            ++j;
        while (j > 1 && (s - 60.0 * static_cast<double>(j - 1)) + 1e-9 < 60.0)
            --j;
        s -= 60.0 * static_cast<double>(j);
        minutes += j;
    }
    // Hours take their carry before the minutes are reduced. Minute -3 of hour 0 becomes minute 57
    // of hour -1, then hour 23 with -1 returned as the day carry.
    std::int64_t hours = static_cast<std::int64_t>(hour) + FloorDiv(minutes, 60);
    minutes -= 60 * FloorDiv(minutes, 60);
    std::int64_t days = FloorDiv(hours, 24);
    hours -= 24 * days;

    seconds = s;
    minute = static_cast<int>(minutes);
    hour = static_cast<int>(hours);
    return static_cast<int>(days);
}

bool CKTime::IsEqual(const CKTime& a, const CKTime& b, double tolerance)
{
    // Fields are compared one by one, so times on either side of a minute change differ however
    // large the tolerance is.
    return a.hour == b.hour && a.minute == b.minute &&
           std::fabs(a.seconds - b.seconds) <= tolerance;
}

// ---------------------------------------------------------------- CKDateTime

void CKDateTime::Set(int d, int m, int y, int h, int min, double s)
{
    date = CKDate(d, m, y);
    time = CKTime(h, min, s);
}

void CKDateTime::Set(const CKDateTime* source)
{
    if (!source)
        Raise("Null pointer to input date and time.", "CKDateTime::Set");
    date = source->date;
    time = source->time;
}

void CKDateTime::Set(const char* text)
{
    const char* method = "CKDateTime::Set";
    if (!text)
        Raise("Null pointer to date-time string.", method);
    if (!*text)
        Raise("Zero length date-time string.", method);
    const char* p = SkipBlanks(text);
    if (!*p)
        Raise("Invalid date-time string.", method);

    const char* dateEnd = p;
    while (*dateEnd && !IsBlank(*dateEnd))
        ++dateEnd;
    // Text that ends right after the date has no time part and is refused here.
    if (dateEnd - p >= 64 || !*dateEnd)
        Raise("Invalid date format.", method);
    CKDate newDate;
    try {
        // The field is copied out because CKDate::Set expects a terminated string; the temporary
        // lives until the call returns.
        newDate.Set(std::string(p, dateEnd).c_str());
    } catch (CKError* e) {
        e->AddFunctionName(method);
        throw;
    }

    const char* timeStart = SkipBlanks(dateEnd);
    if (!*timeStart)
        Raise("Invalid time format.", method);
    const char* timeEnd = timeStart;
    while (*timeEnd && !IsBlank(*timeEnd))
        ++timeEnd;
    if (timeEnd - timeStart >= 64)
        Raise("Invalid time format.", method);
    CKTime newTime;
    try {
        newTime.Set(std::string(timeStart, timeEnd).c_str());
    } catch (CKError* e) {
        e->AddFunctionName(method);
        throw;
    }

    date = newDate;
    time = newTime;
}

std::string CKDateTime::Format() const
{
    int dayCarry = 0;
    std::string timeText = FormatTimeText(time, 6, dayCarry);
    CKDate shown = date;
    // 31-Dec-2023 23:59:59.9999999 is shown as 01-Jan-2024 00:00:00.000000, while the stored date
    // stays unchanged.
    if (dayCarry != 0 && !IsZero()) {
        std::int64_t d = static_cast<std::int64_t>(shown.day) + dayCarry;
        std::int64_t m = shown.month, y = shown.year;
        NormalizeFields(d, m, y);
        if (y <= INT_MAX)
            shown = CKDate(static_cast<int>(d), static_cast<int>(m), static_cast<int>(y));
    }
    return shown.Format() + " " + timeText;
}

void CKDateTime::Format(char* buffer, int bufferSize) const
{
    if (!buffer)
        return;
    CopyBounded(Format(), buffer, bufferSize);
}

bool CKDateTime::IsZero() const
{
    // Looks at the date alone, so a time of day without a date still counts as zero.
    return date.day == 0 && date.month == 0 && date.year == 0;
}

void CKDateTime::AddSeconds(double s)
{
    // May leave the seconds far outside 0 to 60 until Normalize is called.
    time.seconds += s;
}

void CKDateTime::Normalize()
{
    const char* method = "CKDateTime::Normalize";
    CKTime newTime = time;
    CKDate newDate = date;
    try {
        // Adding 3600 seconds to 23:30:00 gives minute 90, then hour 24, so the time becomes
        // 00:30:00 with a carry of 1 day.
        int dayCarry = newTime.Normalize();
        // A time of day alone (no date set) wraps at midnight.
        if (!IsZero()) {
            std::int64_t d = static_cast<std::int64_t>(newDate.day) + dayCarry;
            std::int64_t m = newDate.month, y = newDate.year;
            NormalizeFields(d, m, y);
            if (y > INT_MAX)
                Raise("Invalid year number in the date.", "CKDate::Normalize");
            newDate = CKDate(static_cast<int>(d), static_cast<int>(m), static_cast<int>(y));
        }
    } catch (CKError* e) {
        e->AddFunctionName(method);
        throw;
    }
    // Assigned together after both parts have succeeded, so an error leaves the old date and time
    // in place.
    time = newTime;
    date = newDate;
}

bool CKDateTime::IsEqual(const CKDateTime& a, const CKDateTime& b, double tolerance)
{
    return a.date.day == b.date.day && a.date.month == b.date.month &&
           a.date.year == b.date.year && CKTime::IsEqual(a.time, b.time, tolerance);
}
