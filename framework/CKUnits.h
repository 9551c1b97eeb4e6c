#pragma once
// Units of the numeric fields in the dialogs: the kinds, their captions,
// factors and menu commands, and the choice of a unit for a value. CKUnits
// holds one field's current unit; the units button beside the edit field keeps
// one and shows its caption.

#include <string>
#include <vector>

// Seventeen kinds in four families. Any other value has the factor 1 and no
// caption of its own.
enum class UnitsType : int {
    Sec = 1,
    MSec = 2,
    USec = 3,
    NSec = 4,
    PSec = 5,
    Hz = 6,
    KHz = 7,
    MHz = 8,
    GHz = 9,
    Sps = 10,
    KSps = 11,
    MSps = 12,
    GSps = 13,
    Points = 14,
    KPoints = 15,
    MPoints = 16,
    GPoints = 17,
};

enum class UnitsFamily : int { None = 0, Time, Frequency, SampleRate, Points };

// Pop-up menu commands of the kinds: 36200 ("sec") to 36216 ("Points").
constexpr int kFirstUnitsMenuId = 36200;
constexpr int kLastUnitsMenuId = 36216;

class CKUnits {
public:
    explicit CKUnits(UnitsType initial = UnitsType::Sec);

    // Table look-ups; kinds outside 1..17 give a null caption, the factor 1,
    // menu id 0 and UnitsFamily::None.
    static bool IsValidType(UnitsType type);
    static const char* GetCaption(UnitsType type);
    static double GetFactor(UnitsType type);
    static int GetMenuId(UnitsType type);
    static UnitsFamily GetFamily(UnitsType type);
    // The kind of a menu command; false for ids outside 36200..36216.
    static bool GetTypeFromMenuId(int menuId, UnitsType& type);
    // The kinds of the family in menu order, largest unit first.
    static std::vector<UnitsType> GetFamilyMenu(UnitsFamily family);

    UnitsType GetUnitsType() const { return unitsType; }
    // A kind outside 1..17 raises "Invalid units type." ("CKUnits::SetUnitsType").
    void SetUnitsType(UnitsType type);
    // The menu's choice; false (and no change) for an id outside the range.
    bool SetUnitsFromMenuId(int menuId);

    // The caption of the current kind; a kind outside 1..17 keeps the caption
    // it had (empty at first).
    const std::string& GetCaption() const { return caption; }
    // What a value shown in the current unit is multiplied by to give base
    // units (seconds, hertz, samples per second, points).
    double GetUnitsFactor() const { return GetFactor(unitsType); }

    // Picks the unit of the current family that suits |value| (in base units).
    void SelectUnitsForValue(double value);

    // Decimals (0..12) with which a value in the current unit shows the given
    // resolution in base units; 0 for a resolution of 0, negative or not a number.
    int GetNumDecimals(double resolution) const;

    // Looks for a unit letter ("PNUKMGSH", either case) in typed text. When one
    // is found, every occurrence of it is removed, the text comes back in upper
    // case, the kind switches within the family (a letter the family does not
    // use keeps it) and the result is true.
    bool ParseUnitsLetter(std::string& text);

private:
    void UpdateCaption();

    UnitsType unitsType = UnitsType::Sec;
    std::string caption;
};
