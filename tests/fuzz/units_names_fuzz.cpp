// The unit, name and number helpers that turn typed text, file names and any
// value into text: the units of the dialog fields (a unit letter in typed
// text, a unit for any value, decimals for any resolution), the display texts
// of times, frequencies, rates and powers in whole and in cut buffers, the
// thousands separators, the progress percentage, and the splitting and
// classing of file names.

#include "FuzzSupport.h"

#include "framework/CKFileUtils.h"
#include "framework/CKUnitFormat.h"
#include "framework/CKUnits.h"
#include "recording/InputFileType.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <vector>

namespace {

// A buffer form writes the string form's text, cut to the buffer, and stays
// inside it (the bytes past it are guards).
template <typename Whole, typename Cut>
void CheckBufferForm(std::size_t bufferSize, Whole whole, Cut cut)
{
    const std::string text = whole();
    std::vector<char> buffer(bufferSize + 8, '#');
    cut(buffer.data(), bufferSize);
    for (std::size_t k = bufferSize; k < buffer.size(); ++k)
        LV_FUZZ_CHECK(buffer[k] == '#');
    if (bufferSize == 0)
        return;
    const std::size_t length = strnlen(buffer.data(), bufferSize);
    LV_FUZZ_CHECK(length < bufferSize);
    LV_FUZZ_CHECK(text.compare(0, length, buffer.data(), length) == 0);
    LV_FUZZ_CHECK(length == std::min(text.size(), bufferSize - 1));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const double value = in.ConsumeFloatingPoint<double>();
    const double resolution = in.ConsumeFloatingPoint<double>();
    const float power = in.ConsumeFloatingPoint<float>();
    const std::size_t bufferSize = in.ConsumeIntegralInRange<std::size_t>(0, 40);
    const int unitsType = in.ConsumeIntegral<int>();
    const int menuId = in.ConsumeIntegralInRange<int>(kFirstUnitsMenuId - 2, kLastUnitsMenuId + 2);
    const int step = in.ConsumeIntegral<int>();
    const int steps = in.ConsumeIntegral<int>();
    const std::string text = in.ConsumeRemainingBytesAsString();

    CheckBufferForm(bufferSize, [&] { return FormatTime(value); },
                    [&](char* b, std::size_t n) { FormatTime(value, b, n); });
    CheckBufferForm(bufferSize, [&] { return FormatTimeWithResolution(value, resolution); },
                    [&](char* b, std::size_t n) { FormatTimeWithResolution(value, resolution, b, n); });
    CheckBufferForm(bufferSize, [&] { return FormatFrequency(value); },
                    [&](char* b, std::size_t n) { FormatFrequency(value, b, n); });
    CheckBufferForm(bufferSize, [&] { return FormatPower(power); },
                    [&](char* b, std::size_t n) { FormatPower(power, b, n); });
    const int decimals = GetDecimalsNeeded(value);
    LV_FUZZ_CHECK(decimals >= 0 && decimals <= 4);
    std::string number, unit;
    GetTimeText(value, number, unit);
    LV_FUZZ_CHECK(!number.empty() && !unit.empty());
    GetSampleRateText(value, number, unit);
    LV_FUZZ_CHECK(!number.empty() && !unit.empty());
    const int percent = CalcPercentComplete(step, steps);
    LV_FUZZ_CHECK(percent >= 0 && percent <= 100);

    // Separators: the text grows by one comma per group of three, and
    // dropping every fourth character from the right gives it back.
    std::string grouped = text;
    InsertThousandsSeparators(grouped);
    if (text.size() >= 4) {
        LV_FUZZ_CHECK(grouped.size() == text.size() + (text.size() - 1) / 3);
        std::string back;
        for (std::size_t k = 0; k < grouped.size(); ++k)
            if ((grouped.size() - k) % 4 != 0)
                back += grouped[k];
            else
                LV_FUZZ_CHECK(grouped[k] == ',');
        LV_FUZZ_CHECK(back == text);
    } else {
        LV_FUZZ_CHECK(grouped == text);
    }
    std::vector<char> cut(text.begin(), text.end());
    cut.push_back('\0');
    cut.resize(cut.size() + bufferSize, '\0');
    InsertThousandsSeparators(cut.data(), std::strlen(cut.data()) + 1 + bufferSize);

    // Units: any kind is taken or refused, any value gets a unit of the family.
    CKUnits units;
    const bool valid = CKUnits::IsValidType(static_cast<UnitsType>(unitsType));
    LV_FUZZ_CHECK(lvfuzz::Attempt([&] { units.SetUnitsType(static_cast<UnitsType>(unitsType)); }) == valid);
    UnitsType fromMenu = UnitsType::Sec;
    if (CKUnits::GetTypeFromMenuId(menuId, fromMenu)) {
        LV_FUZZ_CHECK(CKUnits::IsValidType(fromMenu) && CKUnits::GetMenuId(fromMenu) == menuId);
        LV_FUZZ_CHECK(units.SetUnitsFromMenuId(menuId));
    }
    const UnitsFamily family = CKUnits::GetFamily(units.GetUnitsType());
    units.SelectUnitsForValue(value);
    LV_FUZZ_CHECK(CKUnits::GetFamily(units.GetUnitsType()) == family);
    const int shown = units.GetNumDecimals(resolution);
    LV_FUZZ_CHECK(shown >= 0 && shown <= 12);
    std::string typed = text;
    if (units.ParseUnitsLetter(typed))
        LV_FUZZ_CHECK(typed.size() < text.size() && CKUnits::GetFamily(units.GetUnitsType()) == family);
    else
        LV_FUZZ_CHECK(typed == text);

    // Names: the folder and the name with its extension make the whole name
    // (up to the first zero, as the helpers see it), and the name without its
    // extension begins it.
    const char* name = text.c_str();
    std::string path = "unchanged", withExtension, bare;
    const bool named = lvfuzz::Attempt([&] {
        CKFileUtils::GetNameWithExtension(name, withExtension);
        CKFileUtils::GetName(name, bare);
    });
    if (named) {
        const std::string whole(name);
        if (lvfuzz::Attempt([&] {
                if (!CKFileUtils::GetPath(name, path))
                    path.clear();
            }))
            LV_FUZZ_CHECK(path + withExtension == whole);
        LV_FUZZ_CHECK(withExtension.compare(0, bare.size(), bare) == 0);
    } else {
        LV_FUZZ_CHECK(text.c_str()[0] == '\0');
    }
    const InputFileType type = InputFileTypeOfName(name);
    (void)type;
    (void)CKRecordingName::PairBaseName(text);
    (void)InputFileTypeOfPair(name, name);
    return 0;
}
