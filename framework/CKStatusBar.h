#pragma once
// The main window's status bar: three text panes, each followed by a pane
// with an embedded progress bar, and a last pane that takes the rest. Long
// jobs in worker threads drive it directly: every call may come from any
// thread and never waits for the GUI (the state lives in plat::StatusPanes,
// which the view follows).
//
// A job's use of a slot: SetProgressRange(slot, 100), ResetProgress,
// SetPaneText with its caption, SetProgress after each step, and at the end a
// caption of one blank and ResetProgress.

#include "platform/FrameWindow.h"
#include "platform/StatusPanes.h"

#include <atomic>
#include <memory>

// Who uses which caption-and-progress pair.
enum class StatusBarSlot : int {
    Reading = 1,  // file reading, spectrogram computation, demodulation
    Playback = 2, // "Playback progress"
    Session = 3,  // "Export progress", "Search progress"
};

class CKStatusBar {
public:
    // Right edges of the seven panes, in pixels from the bar's left.
    static constexpr int kPaneEdges[7] = {400, 600, 800, 1000, 1200, 1400, -1};
    static constexpr int kNumSlots = 3;

    CKStatusBar();
    virtual ~CKStatusBar();
    CKStatusBar(const CKStatusBar&) = delete;
    CKStatusBar& operator=(const CKStatusBar&) = delete;

    // Sets up the panes and the three progress bars (colour RGB 0, 200, 0)
    // and hands them to the parent frame, which shows them. Without a parent
    // the bar keeps its state only. False when created before.
    virtual bool Create(plat::FrameWindow* parent, unsigned style = 0, int id = 0);

    // Any thread. A null text does nothing; " " clears the pane visibly.
    void SetPaneText(int slot, const char* text);
    // Sets the slot's bar to 0..maximum and keeps the maximum as its range.
    void SetProgressRange(int slot, int maximum);
    // A negative position shows 0. A position equal to the last one sent is
    // not sent again; others are sent limited to the range. Positions are
    // compared before the limit, so one above the range is sent each time.
    void SetProgress(int slot, int position);
    // Position 0, always sent.
    void ResetProgress(int slot);
    void SetPaneText(StatusBarSlot slot, const char* text) { SetPaneText(static_cast<int>(slot), text); }
    void SetProgressRange(StatusBarSlot slot, int maximum) { SetProgressRange(static_cast<int>(slot), maximum); }
    void SetProgress(StatusBarSlot slot, int position) { SetProgress(static_cast<int>(slot), position); }
    void ResetProgress(StatusBarSlot slot) { ResetProgress(static_cast<int>(slot)); }

    // The percentage after `step` of `steps`: (step / steps)^1.7 x 100,
    // rounded; slow at first, faster towards the end. 0 for steps <= 0.
    static int CalcPercentComplete(int step, int steps);

    // Panes of a slot (counted from 0).
    static int TextPane(int slot) { return 2 * slot - 2; }
    static int ProgressPane(int slot) { return 2 * slot - 1; }

    // The main window's bar, for a worker that takes it itself when a job
    // starts (the search session, at each search start); null while there is
    // none. The main window registers its bar once it is made and withdraws
    // it when the window object goes, which is after every worker has ended,
    // so a pointer taken from here stays valid while its worker runs.
    static void SetMain(CKStatusBar* bar);
    static CKStatusBar* GetMain();

    std::shared_ptr<plat::StatusPanes> GetPanes() const { return panes_; }
    int GetRange(int slot) const;
    int GetLastPos(int slot) const;

private:
    struct Slot {
        std::atomic<int> range{0};
        std::atomic<int> lastPos{0};
    };
    Slot* SlotOf(int slot);
    const Slot* SlotOf(int slot) const;

    Slot slots_[kNumSlots];
    std::shared_ptr<plat::StatusPanes> panes_;
    std::atomic<bool> created_{false};
};
