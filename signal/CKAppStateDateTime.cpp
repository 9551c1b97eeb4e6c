// The settings store's date-time value, built with the date-time type: the
// line holds year, month, day, hour, minute, whole seconds and microseconds,
// then a blank.
#include "framework/CKAppState.h"

#include "framework/CKError.h"
#include "framework/CKNumberText.h"
#include "signal/CKDateTime.h"

#include <cmath>
#include <string>

void CKAppState::SetValue(const CKDateTime& value)
{
    const char* method = "CKAppState::SetValue";
    CKDateTime shown = value;
    double s = shown.time.seconds;
    if (!std::isfinite(s) || std::fabs(s) >= 2147483647.0)
        throw new CKError("Invalid second number in the time.", method);
    try {
        // Microseconds are rounded, not cut, so a value read back from the
        // file is the nearest microsecond. Rounding a time just below a full
        // minute up to 60 seconds carries into the minute.
        long long total = std::llround(s * 1e6);
        if (total >= 60000000LL && s < 60.0) {
            shown.time.seconds = 60.0;
            shown.Normalize();
            total = std::llround(shown.time.seconds * 1e6);
        }
        long long whole = total / 1000000;
        long long micro = total % 1000000;
        std::string text = std::to_string(shown.date.year) + " " +
                           std::to_string(shown.date.month) + " " +
                           std::to_string(shown.date.day) + " " +
                           std::to_string(shown.time.hour) + " " +
                           std::to_string(shown.time.minute) + " " + std::to_string(whole) +
                           " " + std::to_string(micro) + " ";
        SetRawValue(kTimeOriginKey, text);
    } catch (CKError* e) {
        e->AddFunctionName(method);
        throw;
    }
}

bool CKAppState::GetValue(CKDateTime& value)
{
    std::string rest;
    try {
        if (!FindValueString(kTimeOriginKey, rest))
            return false;
    } catch (CKError* e) {
        e->AddFunctionName("CKAppState::GetValue");
        throw;
    }
    const char* p = rest.c_str();
    while (*p && *p != '=')
        ++p;
    if (*p == '=')
        ++p;
    while (*p && !((*p >= '0' && *p <= '9') || *p == '+' || *p == '-' || *p == '.'))
        ++p;
    int fields[7];
    for (int& field : fields) {
        if (!CKNumberText::ScanInt(p, field))
            return false;
    }
    value.Set(fields[2], fields[1], fields[0], fields[3], fields[4],
              fields[5] + fields[6] / 1000000.0);
    return true;
}
