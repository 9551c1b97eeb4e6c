#pragma once
// Numbers as text in files, settings and protocols. Qt sets the process locale
// from the environment, so printf("%f") and sscanf("%lf") may use ',' as the
// decimal point; everything here uses '.' whatever the locale.

#include <string>
#include <string_view>

class CKNumberText {
public:
    // Like "%.*f". A negative count of decimals means 6, as in printf; counts
    // above 100 are cut to 100.
    static std::string FormatFixed(double value, int decimals);

    // Like "%.*g". "%.17g" of a double and "%.9g" of a float read back bit for bit.
    static std::string FormatGeneral(double value, int digits);
    static std::string FormatGeneral(float value, int digits);

    // Like "%.*e" (or "%.*E" when upperCase) with the exponent written in at
    // least three digits, as the program's files carry it: 1.000000e+000,
    // 6.666666667E-009. A value that is not finite gives "inf", "-inf" or "nan"
    // ("INF", "-INF", "NAN" when upperCase).
    static std::string FormatScientific(double value, int decimals, bool upperCase);
    // The same, appended to out (for writers of many numbers).
    static void AppendScientific(std::string& out, double value, int decimals, bool upperCase);

    // Scanners that behave like sscanf's "%d", "%lf" and "%f" at *text: leading
    // blanks are skipped, then an optional sign and the number. On success the
    // value is stored, *text is moved past the number and true is returned; on
    // failure (no number, or one out of the type's range) nothing changes. The
    // text ends at its terminating zero.
    static bool ScanInt(const char*& text, int& value);
    static bool ScanDouble(const char*& text, double& value);
    static bool ScanFloat(const char*& text, float& value);

    // The same scanners for a number that must be read whole: after it comes
    // the end of the text, a blank or one of the characters of `ends` (such as
    // the '<' that closes an element). Anything else after the digits ("2,5",
    // "0x10", "1.2.3", "5abc", "2e") makes the text no number, where the
    // scanners above take its leading digits; then nothing changes.
    static bool ScanWholeInt(const char*& text, int& value, std::string_view ends = {});
    static bool ScanWholeDouble(const char*& text, double& value, std::string_view ends = {});
    static bool ScanWholeFloat(const char*& text, float& value, std::string_view ends = {});

    // Whether `text` is one number and nothing else but blanks around it,
    // which then goes to `value` ("12", " -1.5e3 "; not "2,5", "12 Hz" or "").
    static bool ParseInt(std::string_view text, int& value);
    static bool ParseDouble(std::string_view text, double& value);
    static bool ParseFloat(std::string_view text, float& value);

    // The blank characters of the "C" locale, independent of the process locale.
    static bool IsBlank(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }
};
