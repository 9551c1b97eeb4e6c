#pragma once
// A small always-on-top window with a message, a progress bar and an Abort
// button, for long computations that run inside a worker's message handler.
//
// The window's state exists from Create on, in the computing thread's hands,
// so no call is lost while the view appears; the window itself belongs to the
// GUI thread, which always serves it, so Abort works however busy the
// computation is. Abort is an atomic flag that the computation polls.
//
// Use: new CKProgressPopup, Create, SetDisplayMessage, SetProgressRange with
// the number of steps, Show; after each step Increment and stop when
// IsAborted; finally Close. The caller never deletes the popup and must not
// touch it after Close.

#include "platform/Dialog.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class CKProgressWnd : public plat::Dialog {
public:
    static constexpr int kAbortId = 1001;
    static constexpr int kBarId = 1002;
    static constexpr int kMessageId = 1003;

    // Owned by the GUI thread.
    CKProgressWnd();
    ~CKProgressWnd() override;

    // Where the window goes: centred on the parent's window rectangle
    // (x - 112, y - 60, x + 113, y + 60), or (400, 200, 625, 320) without one.
    static plat::Rect PlaceWindow(const plat::Window* parent);

    // ---- any thread ----
    // A null text raises "Null pointer to input string.".
    void SetDisplayMessage(const char* text);
    // A maximum of 0 or less raises "Invalid range for progress values.";
    // the position and percentage stay as they are.
    void SetProgressRange(int maximum);
    // Keeps the position within the range and shows it as a percentage
    // (0..100, single precision, rounded half away from zero); a percentage
    // that has not changed is not sent again.
    void SetProgress(int position);
    void Increment();
    void RequestShow(bool show);

    bool IsAborted() const { return aborted_.load(); }
    int GetValue() const;
    int GetPercent() const;
    int GetMaxValue() const;
    std::string GetMessage() const;
    // How many distinct percentages were sent to the bar.
    int GetPercentUpdates() const;

    // ---- GUI thread ----
    // Creates the window at `rect`, hidden until shown, with the state so far.
    bool CreateAt(const plat::Rect& rect);

protected:
    // The close command only hides the window; Abort also sets the flag.
    void OnClose() override;
    void OnCancel() override;
    bool OnInitDialog() override;

private:
    void RequestRefresh();
    void Refresh();

    mutable std::mutex lock_;
    std::string message_;
    int minValue_ = 0;
    int maxValue_ = 100;
    int value_ = 0;
    int percent_ = 0;
    int percentUpdates_ = 0;
    bool showWanted_ = false;
    std::atomic<bool> aborted_{false};
    std::atomic<bool> created_{false};
    std::atomic<bool> refreshPosted_{false};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class CKProgressPopup {
public:
    CKProgressPopup();
    CKProgressPopup(const CKProgressPopup&) = delete;
    CKProgressPopup& operator=(const CKProgressPopup&) = delete;

    // The window state exists at once; the window appears when the GUI
    // thread gets to it, without the caller waiting. Failures are reported,
    // not raised.
    void Create(plat::Window* parent);
    void SetDisplayMessage(const char* text);
    void SetProgressRange(int maximum);
    void Increment();
    bool IsAborted() const;
    void Show();
    // Hides the window; the popup then goes away by itself.
    void Close();

    // The window, or null before Create. Its state getters work from any
    // thread; the rest belongs to the GUI thread.
    CKProgressWnd* GetWindow() const { return window_.get(); }

private:
    ~CKProgressPopup();
    std::unique_ptr<CKProgressWnd> window_;
};
