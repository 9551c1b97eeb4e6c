// The text parsers of dates, times and numbers: the settings and header
// number scanners, and the date and time forms of the recordings' markers and
// dialogs.

#include "FuzzSupport.h"

#include "framework/CKNumberText.h"
#include "recording/CKHeaderText.h"
#include "signal/CKDateTime.h"

#include <cmath>

namespace {

// A scanner that succeeds moves within the text; one that fails stays put.
template <typename T, typename Scan>
void CheckScan(const std::string& text, Scan scan)
{
    const char* p = text.c_str();
    T value{};
    if (scan(p, value))
        LV_FUZZ_CHECK(p > text.c_str() && p <= text.c_str() + text.size());
    else
        LV_FUZZ_CHECK(p == text.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string text = lvfuzz::AsText(data, size);

    CheckScan<int>(text, [](const char*& p, int& v) { return CKNumberText::ScanInt(p, v); });
    CheckScan<double>(text, [](const char*& p, double& v) { return CKNumberText::ScanDouble(p, v); });
    CheckScan<float>(text, [](const char*& p, float& v) { return CKNumberText::ScanFloat(p, v); });

    int64_t whole = 0;
    double d = 0.0;
    float f = 0.0f;
    // A header value read whole is a finite number, and one the whole text
    // gives when it holds nothing else.
    // (WholeNumber and DecimalNumber take no vertical tab or form feed for a
    // blank.)
    using CKHeaderText::Whole;
    const bool plainBlanks = text.find_first_of("\v\f") == std::string::npos;
    if (CKHeaderText::SignedIntegerWhole(text, 0, whole) == Whole::Read && plainBlanks) {
        int64_t alone = 0;
        LV_FUZZ_CHECK(CKHeaderText::WholeNumber(text, alone) && alone == whole);
    }
    if (CKHeaderText::SignedDoubleWhole(text, 0, d) == Whole::Read) {
        double alone = 0.0;
        LV_FUZZ_CHECK(std::isfinite(d));
        LV_FUZZ_CHECK(!plainBlanks || (CKHeaderText::DecimalNumber(text, alone) && alone == d));
    }
    if (CKHeaderText::SignedFloatWhole(text, 0, f, ">", true) == Whole::Read)
        LV_FUZZ_CHECK(std::isfinite(f) && text.find('>') != std::string::npos);
    // A whole number is all the text holds but blanks: its digits are there.
    if (CKHeaderText::WholeNumber(text, whole))
        LV_FUZZ_CHECK(text.find_first_of("0123456789") != std::string::npos &&
                      text.find_first_of(".eEnN") == std::string::npos);

    CKDate date;
    if (lvfuzz::Attempt([&] { date.Set(text.c_str()); })) {
        char buffer[32];
        date.Format(buffer);
        lvfuzz::Attempt([&] { date.Normalize(); });
    }
    CKTime time;
    if (lvfuzz::Attempt([&] { time.Set(text.c_str()); })) {
        char small[8];
        time.Format(3, sizeof small, small);
        lvfuzz::Attempt([&] { time.Normalize(); });
    }
    CKDateTime moment;
    if (lvfuzz::Attempt([&] { moment.Set(text.c_str()); })) {
        moment.Format();
        if (lvfuzz::Attempt([&] { moment.Normalize(); }) && !moment.IsZero())
            LV_FUZZ_CHECK(moment.date.IsValid());
    }
    return 0;
}
