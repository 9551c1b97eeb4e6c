#pragma once
// What the search set-up and pruning dialogs share. They are modeless dialogs
// of the UI manager thread, created once and hidden; showing one reads its
// values from the search session with blocking gets, Apply sends them with
// blocking sets in a fixed order (a refused set ends Apply, the sets before
// it stay), brings the main window to the front and hides the dialog.
// Closing hides it and sends nothing. Errors are reported with the handler's
// name ("CKLVCarrierSearchDlg::OnApplyButton").
//
// Numbers: an edit's whole text is one number (blanks around it allowed; a
// unit letter typed has already left the edit for its units button), which is
// multiplied by the button's factor; any other text ("abc", but also "0,5"
// or "5abc", whose leading digits are no value the user gave), or a product
// that is not finite, is refused with a message naming the field. Shown values
// with a unit take the unit that suits them and three decimals ("%.3lf" of
// value / factor).

#include "framework/CKError.h"
#include "framework/CKUnits.h"
#include "recording/CKLVModelessDlg.h"
#include "search/CKLVSearchSession.h"

#include <memory>
#include <optional>
#include <string>

class CKUIThread;
class CKUnitsButton;

class CKLVSearchDlg : public CKLVModelessDlg {
public:
    static constexpr const char* kStopNotAfterStart = "Stop time must be greater than start time.";

    CKLVSearchDlg(plat::DialogTemplate tpl, const char* className);

    // The search's start and stop times and its automatic-time box read
    // from the session again (a new recording brings its span); nothing
    // for a dialog without times or while hidden.
    void RefreshTimes();

protected:
    // The search session's thread, null when there is none.
    static CKUIThread* Session();

    // Runs a handler; an error it raises is reported with "<class>::<method>".
    template <class Fn>
    void Reported(const char* method, Fn&& fn)
    {
        try {
            fn();
        } catch (CKError* e) {
            ReportError(e, method);
        }
    }
    void ReportError(CKError* e, const char* method) const;

    // A units button made over the hidden frame `frameId`.
    std::unique_ptr<CKUnitsButton> MakeUnits(int frameId, int buttonId, UnitsType initial);

    // Blocking requests to the session.
    static void Set(SearchParam id, bool value);
    static void Set(SearchParam id, int value);
    static void Set(SearchParam id, float value);
    static void Set(SearchParam id, double value);
    static void Set(SearchParam id, const std::string& value);
    static bool GetBool(SearchParam id);
    static int GetInt(SearchParam id);
    static float GetFloat(SearchParam id);
    static double GetDouble(SearchParam id);
    static std::string GetText(SearchParam id);

    // The edit's number times the button's factor (no button: 1).
    double ReadDouble(int editId, const CKUnitsButton* button, const char* field) const;
    float ReadFloat(int editId, const char* field) const;
    // value / factor with three decimals, the unit chosen for the value.
    void ShowValue(int editId, CKUnitsButton& button, double value);
    void ShowFloat(int editId, float value, int decimals = 3);
    // With the automatic time limits off: stop must lie after start, else
    // the warning box (the class name as its caption) and false.
    bool StopAfterStart(double start, double stop) const;
    // The main window to the front, the dialog hidden.
    void Applied() { HideDialog(); }

    const char* ClassName() const { return className_; }

    // The time fields of the dialog and their session items.
    struct TimeFields {
        int startId, stopId, autoId;
        CKUnitsButton* startUnits;
        CKUnitsButton* stopUnits;
        SearchParam start, stop, autoTime;
    };
    // None by default.
    virtual std::optional<TimeFields> Times() const { return std::nullopt; }

private:
    const char* className_;
};
