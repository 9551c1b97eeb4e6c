/*
 * Keeps one current unit and its caption in step, driven by a static table with the caption,
 * factor, menu command, family and typed letter of each kind. Look-ups by kind go through Row,
 * which gives null outside the table, and each caller turns that null into its own default. The
 * unit can be set by kind, menu command, size of a value or typed letter, and every such change
 * ends in UpdateCaption. Only SetUnitsType raises an error for a bad input.
 */
#include "framework/CKUnits.h"

#include "framework/CKError.h"

#include <cmath>
#include <cstring>

namespace {

// The order of the rows must match the numbers of UnitsType, because an index plus 1 is cast back
// to a kind. A letter is unique only inside its family: 'M' selects msec among times but MHz among
// frequencies.
struct UnitsRow {
    const char* caption;
    double factor;
    int menuId;
    UnitsFamily family;
    char letter; // the typed letter that selects the kind within its family
};

// Indexed by kind - 1.
const UnitsRow kUnits[] = {
    {"sec", 1.0, 36200, UnitsFamily::Time, 'S'},
    {"msec", 1e-3, 36201, UnitsFamily::Time, 'M'},
    {"usec", 1e-6, 36202, UnitsFamily::Time, 'U'},
    {"nsec", 1e-9, 36203, UnitsFamily::Time, 'N'},
    {"psec", 1e-12, 36204, UnitsFamily::Time, 'P'},
    {"Hz", 1.0, 36208, UnitsFamily::Frequency, 'H'},
    {"kHz", 1e3, 36207, UnitsFamily::Frequency, 'K'},
    {"MHz", 1e6, 36206, UnitsFamily::Frequency, 'M'},
    {"GHz", 1e9, 36205, UnitsFamily::Frequency, 'G'},
    {"sps", 1.0, 36212, UnitsFamily::SampleRate, 'S'},
    {"ksps", 1e3, 36211, UnitsFamily::SampleRate, 'K'},
    {"Msps", 1e6, 36210, UnitsFamily::SampleRate, 'M'},
    {"Gsps", 1e9, 36209, UnitsFamily::SampleRate, 'G'},
    {"Points", 1.0, 36216, UnitsFamily::Points, 'P'},
    {"kPoints", 1e3, 36215, UnitsFamily::Points, 'K'},
    {"MPoints", 1e6, 36214, UnitsFamily::Points, 'M'},
    {"GPoints", 1e9, 36213, UnitsFamily::Points, 'G'},
};
constexpr int kNumUnits = static_cast<int>(sizeof kUnits / sizeof kUnits[0]);

const UnitsRow* Row(UnitsType type)
{
    int kind = static_cast<int>(type);
    return (kind >= 1 && kind <= kNumUnits) ? &kUnits[kind - 1] : nullptr;
}

// The family's kinds from the base unit up (each a factor 1000 or, for time,
// 1/1000 of the one before).
UnitsType FamilyBase(UnitsFamily family)
{
    switch (family) {
    case UnitsFamily::Time: return UnitsType::Sec;
    case UnitsFamily::Frequency: return UnitsType::Hz;
    case UnitsFamily::SampleRate: return UnitsType::Sps;
    case UnitsFamily::Points: return UnitsType::Points;
    default: return UnitsType::Sec;
    }
}

// Relies on a family's kinds having consecutive numbers from the base unit up: Hz is 6, so two
// steps give 8, which is MHz.
UnitsType Offset(UnitsType base, int steps)
{
    return static_cast<UnitsType>(static_cast<int>(base) + steps);
}

} // namespace

CKUnits::CKUnits(UnitsType initial)
{
    // An invalid initial kind is not an error here; the member's default, Sec, stays.
    if (IsValidType(initial))
        unitsType = initial;
    UpdateCaption();
}

bool CKUnits::IsValidType(UnitsType type)
{
    return Row(type) != nullptr;
}

const char* CKUnits::GetCaption(UnitsType type)
{
    const UnitsRow* row = Row(type);
    return row ? row->caption : nullptr;
}

double CKUnits::GetFactor(UnitsType type)
{
    const UnitsRow* row = Row(type);
    return row ? row->factor : 1.0;
}

int CKUnits::GetMenuId(UnitsType type)
{
    const UnitsRow* row = Row(type);
    return row ? row->menuId : 0;
}

UnitsFamily CKUnits::GetFamily(UnitsType type)
{
    const UnitsRow* row = Row(type);
    return row ? row->family : UnitsFamily::None;
}

bool CKUnits::GetTypeFromMenuId(int menuId, UnitsType& type)
{
    for (int i = 0; i < kNumUnits; ++i) {
        if (kUnits[i].menuId == menuId) {
            type = static_cast<UnitsType>(i + 1);
            return true;
        }
    }
    return false;
}

std::vector<UnitsType> CKUnits::GetFamilyMenu(UnitsFamily family)
{
    std::vector<UnitsType> kinds;
    // Walking the ids instead of the table gives the menu's order: 36205 to 36208 yield GHz, MHz,
    // kHz, Hz, while the table runs from Hz up.
    for (int id = kFirstUnitsMenuId; id <= kLastUnitsMenuId; ++id) {
        UnitsType type;
        if (GetTypeFromMenuId(id, type) && GetFamily(type) == family)
            kinds.push_back(type);
    }
    return kinds;
}

void CKUnits::SetUnitsType(UnitsType type)
{
    // Checked before the assignment, so the old unit and caption still stand after the error.
    if (!IsValidType(type))
        throw new CKError("Invalid units type.", "CKUnits::SetUnitsType");
    unitsType = type;
    UpdateCaption();
}

bool CKUnits::SetUnitsFromMenuId(int menuId)
{
    UnitsType type;
    if (!GetTypeFromMenuId(menuId, type))
        return false;
    unitsType = type;
    UpdateCaption();
    return true;
}

void CKUnits::UpdateCaption()
{
    if (const char* text = GetCaption(unitsType))
        caption = text;
}

void CKUnits::SelectUnitsForValue(double value)
{
    UnitsFamily family = GetFamily(unitsType);
    if (family != UnitsFamily::None) {
        // The limits belong to the larger unit: exactly 1000 Hz gives kHz, and 2.5e6 Hz takes two
        // steps to MHz. A time of 0 gives psec. A value that is not a number fails every
        // comparison and ends in the last branch, sec or the family's largest unit.
        double a = std::fabs(value);
        UnitsType base = FamilyBase(family);
        if (family == UnitsFamily::Time) {
            if (a < 1e-9)
                unitsType = UnitsType::PSec;
            else if (a < 1e-6)
                unitsType = UnitsType::NSec;
            else if (a < 1e-3)
                unitsType = UnitsType::USec;
            else if (a < 1.0)
                unitsType = UnitsType::MSec;
            else
                unitsType = UnitsType::Sec;
        } else if (a < 1e3) {
            unitsType = base;
        } else if (a < 1e6) {
            unitsType = Offset(base, 1);
        } else if (a < 1e9) {
            unitsType = Offset(base, 2);
        } else {
            unitsType = Offset(base, 3);
        }
    }
    UpdateCaption();
}

int CKUnits::GetNumDecimals(double resolution) const
{
    // Also catches a negative resolution and one that is not a number, whose
    // logarithm could not be rounded to an integer.
    if (!(resolution > 0.0))
        return 0;
    // The ratio is the number of resolution steps in one unit, and its power of ten is the
    // decimals needed. In msec a resolution of 1e-6 s gives 1000 and so 3 decimals; 5e-6 s gives
    // 200, whose logarithm 2.3 rounds to 2.
    double decimals = std::round(std::log10(GetUnitsFactor() / resolution));
    if (!(decimals > 0.0))
        return 0;
    // Limited before the cast, since an infinite ratio from a tiny resolution would not fit an
    // int.
    if (decimals > 12.0)
        return 12;
    return static_cast<int>(decimals);
}

bool CKUnits::ParseUnitsLetter(std::string& text)
{
    static const char kLetters[] = "PNUKMGSH";
    std::string upper = text;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    if (upper.empty())
        return false;
    // The earliest letter in the text wins, whatever its place in kLetters. With a frequency unit,
    // "2.5k" becomes "2.5" and selects kHz.
    std::size_t at = upper.find_first_of(kLetters);
    if (at == std::string::npos)
        return false;
    char letter = upper[at];
    std::string cleaned;
    for (char c : upper) {
        if (c != letter)
            cleaned.push_back(c);
    }
    text = cleaned;

    UnitsFamily family = GetFamily(unitsType);
    for (int i = 0; i < kNumUnits; ++i) {
        if (kUnits[i].family == family && family != UnitsFamily::None &&
            kUnits[i].letter == letter) {
            unitsType = static_cast<UnitsType>(i + 1);
            break;
        }
    }
    UpdateCaption();
    return true;
}
