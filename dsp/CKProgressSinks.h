#pragma once
// The application's two ways of showing a computation's progress, as progress
// sinks the signal-processing code can be handed: a slot of the main window's
// status bar, or a progress pop-up with an Abort button.
//
// Both are used from the computing thread only (the status bar and the pop-up
// take their calls from any thread and never wait for the GUI).

#include "dsp/CKProgressSink.h"
#include "framework/CKStatusBar.h"

#include <string>

class CKProgressPopup;
namespace plat {
class Window;
}

// Drives the progress bar of one status-bar slot. It has no Abort of its own:
// an abort requested through the sink still stops the computation.
class CKStatusBarProgressSink final : public CKProgressSink {
public:
    // `statusBar` is not owned and must outlive the sink.
    CKStatusBarProgressSink(CKStatusBar* statusBar, StatusBarSlot slot);

    void SetProgressRange(int maximum) override;
    void SetProgress(int position) override;
    void ResetProgress() override;

private:
    CKStatusBar* statusBar_;
    StatusBarSlot slot_;
};

// Shows each computation in a progress pop-up of its own: the pop-up opens
// with the message when the computation sets its range and closes when it
// resets its progress (or when the sink goes). The pop-up's Abort reaches the
// sink's abort flag at the computation's next report, where it polls the flag,
// and also at the closing report, so an Abort during the last step is not
// lost.
class CKPopupProgressSink final : public CKProgressSink {
public:
    // The pop-up is centred on `parent`, or placed at a fixed spot without
    // one; a parent is not owned and must outlive the sink.
    explicit CKPopupProgressSink(std::string message, plat::Window* parent = nullptr);
    ~CKPopupProgressSink() override;

    // Opens the pop-up (once per computation) with a range of maximum steps;
    // a computation of no steps shows a range of one.
    void SetProgressRange(int maximum) override;
    void SetProgress(int position) override;
    // Closes the pop-up.
    void ResetProgress() override;

    // The open pop-up, or null.
    CKProgressPopup* GetPopup() const { return popup_; }

private:
    void TakeAbort();
    void Close();

    std::string message_;
    plat::Window* parent_;
    CKProgressPopup* popup_ = nullptr; // deletes itself after Close
};
