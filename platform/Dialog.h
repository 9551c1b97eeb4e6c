#pragma once
// Dialogs built from templates: modeless ones (created once, hidden, then only
// shown and hidden; closing hides) and modal ones (DoModal runs a nested loop
// on the owner thread until EndDialog). Property sheets show pages as tabs
// with OK, Close and Apply.

#include "platform/Window.h"

#include <vector>

namespace plat {

class Dialog : public Window {
public:
    explicit Dialog(DialogTemplate tpl);
    Dialog(DialogTemplate tpl, Owner owner);

    const DialogTemplate& Template() const { return tpl_; }

    // Creates the modeless dialog and its controls, hidden unless the template
    // says wstyle::Visible, then runs OnInitDialog. Centred templates are
    // centred on the parent's window (or the screen); others are placed at
    // their position in the parent's client area (or on the screen). False
    // when it exists already.
    bool Create(Window* parent = nullptr);

    // On the owner thread: creates the dialog, shows it modal and serves the
    // owner's events until EndDialog; the window is destroyed afterwards, so
    // the next DoModal starts afresh. Returns EndDialog's value, or -1 when
    // the dialog could not be created or the owner's loop was asked to quit.
    int DoModal(Window* parent = nullptr);
    // Ends a modal dialog with `result`; a modeless one is hidden.
    void EndDialog(int result);
    bool IsModal() const { return modalRunning_; }

protected:
    // After the controls exist; true lets the first control take the focus.
    virtual bool OnInitDialog() { return true; }
    // OK and Cancel (the buttons IdOk and IdCancel, Enter and Escape): a modal
    // dialog ends with IdOk or IdCancel, a modeless one hides.
    virtual void OnOK();
    virtual void OnCancel();
    // Bound handlers first; unbound IdOk and IdCancel clicks go to OnOK and
    // OnCancel.
    void OnCommand(int id, plat::Notify code) override;
    // The close box is Cancel.
    void OnClose() override;
    WindowKind Kind() const override { return WindowKind::Dialog; }

private:
    friend class PropertySheet;
    Rect PlaceWindow(Window* parent) const;
    void FocusFirstControl();

    DialogTemplate tpl_;
    bool modalRunning_ = false;
    bool ended_ = false;
    int result_ = -1;
};

class PropertySheet;

// One tab of a property sheet; its template's title is the tab's caption.
class PropertyPage : public Dialog {
public:
    explicit PropertyPage(DialogTemplate tpl) : Dialog(std::move(tpl)) {}
    PropertyPage(DialogTemplate tpl, Owner owner) : Dialog(std::move(tpl), owner) {}

    // Marks the page changed, which enables the sheet's Apply button.
    void SetModified(bool changed = true);
    PropertySheet* GetSheet() const { return sheet_; }

protected:
    friend class PropertySheet;
    // The page is about to be shown.
    virtual bool OnSetActive() { return true; }
    // The page is about to be left (another tab, OK, Apply); false keeps it.
    virtual bool OnKillActive() { return true; }
    // OK or Apply; false stops and shows this page.
    virtual bool OnApply() { return true; }
    // Close.
    virtual void OnReset() {}
    WindowKind Kind() const override { return WindowKind::Page; }

private:
    PropertySheet* sheet_ = nullptr;
};

class PropertySheet : public Window {
public:
    explicit PropertySheet(std::string title, std::uint32_t style = wstyle::Centered);
    PropertySheet(std::string title, std::uint32_t style, Owner owner);

    // Before Create; the pages are not owned and must outlive the sheet's window.
    void AddPage(PropertyPage* page);
    // Creates the sheet hidden, with every page (OnInitDialog of each), and
    // activates the first page.
    bool Create(Window* parent = nullptr);

    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    PropertyPage* GetPage(int index) const;
    int GetActiveIndex() const { return active_; }
    PropertyPage* GetActivePage() const { return GetPage(active_); }
    // Leaves the active page (if it agrees) and shows another; false when
    // refused or out of range.
    bool SetActivePage(int index);
    bool IsApplyEnabled() const { return applyEnabled_; }

    // The sheet's buttons and tabs as a view posts them (any thread).
    bool SimulateButton(int id) { return SimulateDialogCommand(id); }
    bool SimulatePage(int index);

protected:
    // OK: applies every page, then hides. Close: resets every page, then
    // hides. Apply: applies every page and disables Apply.
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnApplyNow();
    // Applies all pages; false when one refused.
    bool ApplyAll();

    void OnCommand(int id, plat::Notify code) override;
    void OnClose() override { OnCancel(); }
    WindowKind Kind() const override { return WindowKind::Sheet; }
    void FillSnapshot(WindowSnapshot& snapshot) const override;
    void DispatchEvent(const ViewEvent& event) override;
    Window* FindTarget(std::uint64_t target) override;

private:
    friend class PropertyPage;
    void PageModified();

    std::uint32_t sheetStyle_;
    std::vector<PropertyPage*> pages_;
    int active_ = 0;
    bool applyEnabled_ = false;
};

} // namespace plat
