#pragma once
// "Carrier Search Pruning" and "Pulse Search Pruning": whether pruning runs
// (off, after the next search of its kind, or on a result file chosen with
// Browse) and which results it removes, in ten rows: a threshold row (its
// box, a boundary list, a value) followed by a range row (its box, "Inside"
// or "Outside", a minimum and a maximum) for each of five criteria.
//
// Showing fills every control from the session (the "filled" flag is false
// meanwhile, so filling checks no box); afterwards a change of a row's value
// or of its unit checks the row's box. Apply sends, with blocking sets:
//   Off: pruning on false.
//   After the next search: the carrier search on (the pulse search on, the
//     others off), pruning on, input type 1.
//   A result file: a name that is empty (or only blanks) shows "Please select
//     a ... search file." and sends nothing; else the searches off, pruning
//     on, input type 2 and the name.
//   Then each row from the top: checked, a threshold row sends on, the
//     boundary type (list position + 1, 0 without a selection) and the value;
//     a range row sends range on, inside, the minimum and then the maximum;
//     unchecked, only its on (or range on) false.

#include "search/CKLVSearchDlg.h"

#include <array>
#include <memory>

class CKUnitsButton;

class CKLVSearchPruningDlg : public CKLVSearchDlg {
public:
    // One row: its SearchParam ids (a threshold row: on, boundary type,
    // value; a range row: range on, inside, min, max), whether its values
    // are floats in dBm, and the unit of its buttons.
    struct Row {
        bool range;
        bool power;
        UnitsType units;
        SearchParam ids[4];
        int listEntries; // 4: "<=", ">=", "Abs() <=", "Abs() >="; 2: "<=", ">="
    };
    struct Kind {
        bool pulse;
        const char* className;
        const char* noFileText;
        const char* filter;
        SearchParam pruningOn, inputType, inputFile;
        std::array<Row, 10> rows;
    };

    explicit CKLVSearchPruningDlg(const Kind& kind);
    ~CKLVSearchPruningDlg() override;

    void OnApplyButton();
    void OnBrowseButton();
    bool IsFilled() const { return filled; }
    // The units button of a row's value (or minimum, max false) edit; null
    // for the power rows.
    CKUnitsButton* GetUnits(int row, bool max) const;

protected:
    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    void OnOK() override { OnApplyButton(); }

private:
    void OnValueChange(int row, int item);
    void ShowRow(int row);
    void ApplyRow(int row);
    void ApplySearchChoice(bool& proceed);

    const Kind& kind_;
    bool filled = false;
    // Per row: the value (or minimum) and the maximum units buttons.
    std::array<std::unique_ptr<CKUnitsButton>, 10> valueUnits;
    std::array<std::unique_ptr<CKUnitsButton>, 10> maxUnits;
};

class CKLVCarrierSearchPruningDlg : public CKLVSearchPruningDlg {
public:
    static constexpr const char* kNoFile = "Please select a carrier search file.";
    CKLVCarrierSearchPruningDlg();
};

class CKLVPulseSearchPruningDlg : public CKLVSearchPruningDlg {
public:
    static constexpr const char* kNoFile = "Please select a pulse search file.";
    CKLVPulseSearchPruningDlg();
};
